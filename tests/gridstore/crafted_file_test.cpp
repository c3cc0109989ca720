// Names that a file brings with it, as a crafted .qdb holds them: a column or
// table name that reads like SQL stays one name, and a statement the store
// builds as one statement runs as one. The caller's own SQL texts still run whole.

#include <filesystem>
#include <functional>
#include <string>

#include "store_fixture.h"

namespace gridtest {
namespace {

// A name that, placed into a statement unquoted, attaches (and so creates) `file`.
std::string Attaching(const std::string &prefix, const std::string &file)
{
    return prefix + "; ATTACH DATABASE '" + file + "' AS p; CREATE TABLE p.owned(x); --";
}

// The name in the engine's double-quote form, for the test's own SQL.
std::string Quoted(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

CStringArray Strings(std::initializer_list<const char *> texts)
{
    CStringArray strings;
    for (const char *text : texts)
        strings.Add(text);
    return strings;
}

class CraftedFile : public StoreTest {
protected:
    std::string m_pwned = m_dir.file("pwned.db");
};

TEST_F(CraftedFile, ColumnNamesStayOneNameInModifyDataAndGetFiledType)
{
    const std::string hostile = Attaching("k = k", m_pwned);
    ASSERT_EQ(SQLITE_OK,
              RawDb(m_path).Exec("CREATE TABLE T(k TEXT, " + Quoted(hostile) +
                                 " INTEGER, \"order\" FLOAT); INSERT INTO T VALUES ('1', 10, 1.5), ('2', 20, 2.5);"));
    Open();
    CGridCtrl grid;
    m_store.SinkWithTavGrid(&grid, "T", -1, 0, 0, 1, 0, "");
    ASSERT_EQ(FieldNames(), (Names{"k", hostile, "order"}));
    EXPECT_EQ(m_store.GetFiledType("T", 1), 1);
    EXPECT_EQ(m_store.GetFiledType("T", 2), 2);

    CStringArray values = Strings({"1", "42", "3.5"});
    StatementTrace trace(m_store.GetDBase());
    EXPECT_EQ(m_store.ModifyData("T", "k", "1", values), SQLITE_OK);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"update T set k = '1', " + Quoted(hostile) +
                                                     " = '42', \"order\" = '3.5' where k = '1'"});
    EXPECT_TRUE(m_boxes.boxes().empty());
    EXPECT_FALSE(std::filesystem::exists(m_pwned));
    EXPECT_EQ(RawDb(m_path).Query("SELECT * FROM T ORDER BY k"), (Rows{{"1", "42", "3.5"}, {"2", "20", "2.5"}}));
}

// A plain identifier keeps the text it always had; any other name, keywords
// included, takes the engine's double-quote form.
TEST_F(CraftedFile, OnlyNamesThatAreNoPlainIdentifiersAreQuoted)
{
    ASSERT_EQ(SQLITE_OK,
              RawDb(m_path).Exec(
                  "CREATE TABLE P(k, a$b, _x, \"\xED\x95\x9C\", rowid2, \"1st\", \"a\"\"b\", \"select\", \"$a\", "
                  "\"a b\", \"\"); INSERT INTO P(k) VALUES ('1');"));
    Open();
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "P", 0, ""), SQLITE_OK);
    CStringArray values = Strings({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"});
    StatementTrace trace(m_store.GetDBase());
    EXPECT_EQ(m_store.ModifyData("P", "k", "1", values), SQLITE_OK);
    EXPECT_EQ(trace.Take(), std::vector<std::string>{"update P set k = '1', a$b = '2', _x = '3', \xED\x95\x9C = '4', "
                                                     "rowid2 = '5', \"1st\" = '6', \"a\"\"b\" = '7', \"select\" = '8', "
                                                     "\"$a\" = '9', \"a b\" = '10', \"\" = '11' where k = '1'"});
    EXPECT_EQ(RawDb(m_path).Query("SELECT * FROM P"),
              (Rows{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}}));
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// A table name listed by GetTableName and handed back, as an application does.
TEST_F(CraftedFile, TableNamesRunNoSecondStatement)
{
    const std::string hostile = Attaching("G", m_pwned);
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE G(a); INSERT INTO G VALUES ('1'); CREATE TABLE " +
                                            Quoted(hostile) + "(a);"));
    Open();
    CStringArray names;
    m_store.GetTableName(names);
    bool listed = false;
    for (int i = 0; i < names.GetSize(); ++i)
        listed = listed || hostile == names.GetAt(i).GetString();
    ASSERT_TRUE(listed);

    const CString name = hostile.c_str();
    CDBControl target;
    const struct {
        const char *what;
        std::function<long()> run;
        long refused; // the operation's answer for a text it does not run
    } cases[] = {
        {"GetCountData", [&] { return m_store.GetCountData(name); }, -1},
        {"GetFieldNameAndType",
         [&] {
             CStringArray fields;
             CLongArray types;
             return static_cast<long>(m_store.GetFieldNameAndType(name, fields, types));
         },
         SQLITE_ERROR},
        {"GetDataOnFindDB",
         [&] { return static_cast<long>(m_store.GetDataOnFindDB(name, "a", "1", "a", 0, "").GetLength()); }, 0},
        {"DeleteDBData", [&] { return static_cast<long>(m_store.DeleteDBData(name, "a", "1")); }, SQLITE_ERROR},
        {"DeleteTable", [&] { return static_cast<long>(m_store.DeleteTable(name)); }, SQLITE_ERROR},
        {"GetDBDataAll", [&] { return static_cast<long>(m_store.GetDBDataAll(nullptr, name, 0, "")); }, SQLITE_ERROR},
        {"RunQueryDirectEx",
         [&] { return static_cast<long>(m_store.RunQueryDirectEx("select * from " + name, &target, 0)); },
         SQLITE_ERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        EXPECT_EQ(c.run(), c.refused);
        EXPECT_FALSE(std::filesystem::exists(m_pwned));
        EXPECT_EQ(RawDb(m_path).Query("SELECT a FROM G"), Rows{{"1"}});
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_NE(m_boxes.boxes()[0].text.find("more than one statement: ATTACH DATABASE"), std::string::npos)
            << m_boxes.boxes()[0].text;
        EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
    }
    // Where the store writes the name in brackets it is one name already.
    EXPECT_EQ(m_store.FindDBData(name, "a", "x", 0, "", 0), SQLITE_OK);
    EXPECT_FALSE(std::filesystem::exists(m_pwned));
}

TEST_F(CraftedFile, TrailingBlanksSemicolonsAndCommentsAreNoSecondStatement)
{
    Open();
    CDBControl target;
    EXPECT_EQ(m_store.RunQueryDirectEx("select name from people where age = 30; ; -- done\n/* end */", &target, 0),
              SQLITE_OK);
    EXPECT_EQ(CellsOf(target), (Rows{{"Kim"}}));
    EXPECT_EQ(m_store.GetDataOnFindDB("people", "name", "a;b", "age", 0, ""), "");
    EXPECT_EQ(m_store.DeleteDBData("people", "name", "Lee';"), SQLITE_OK);
    EXPECT_EQ(m_store.GetCountData("people;"), 4);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// RunQueryDirect's text, InsertDBData's values list and the definitions of
// the untyped CreateDBTable are the caller's SQL, run as given.
TEST_F(CraftedFile, TheCallersOwnSqlRunsWhole)
{
    Open();
    CString error;
    EXPECT_EQ(m_store.RunQueryDirect("CREATE TABLE a(x); CREATE TABLE b(y)", error, TRUE), SQLITE_OK);
    EXPECT_EQ(m_store.InsertDBData("a", "%d); insert into b values (%d", 1, 2), SQLITE_OK);
    CStringArray definitions = Strings({"z); CREATE TABLE d(w"});
    EXPECT_EQ(m_store.CreateDBTable("c", definitions), SQLITE_OK);
    EXPECT_TRUE(m_boxes.boxes().empty());
    RawDb raw(m_path);
    EXPECT_EQ(raw.Query("SELECT x FROM a"), Rows{{"1"}});
    EXPECT_EQ(raw.Query("SELECT y FROM b"), Rows{{"2"}});
    EXPECT_EQ(raw.Query("SELECT name FROM sqlite_master WHERE name IN ('c', 'd') ORDER BY name"), (Rows{{"c"}, {"d"}}));
}

} // namespace
} // namespace gridtest
