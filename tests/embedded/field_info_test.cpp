// CQDB::GetFieldInfo: each column as the engine describes it, on schemas the
// kept text parse (GetFieldNameAndTypes) gets wrong, and on Korean names
// under code page 949. The schemas are made through the raw engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

using qdbtest::RawDb;
using qdbtest::TempDir;

// A copy of QDBFIELDINFO in standard types, so that whole column lists can be compared with == and
// printed when they differ.
struct Column {
    std::string name;
    std::string type;
    // Follows the declared NOT NULL only: key columns without it, such as parts.id and pairs.a,
    // have false.
    bool notNull;
    // The default as SQL text, so a string keeps its quotes ('n/a') and the number 0 is "0"; empty
    // when the column has none.
    std::string defaultText;
    // The position within the primary key counted from 1, or 0 outside it. PRIMARY KEY (b, a)
    // gives b 1 and a 2, although a is declared first.
    int primaryKey;
    // 0 for an ordinary column, 2 for a VIRTUAL generated column and 3 for a STORED one.
    int hidden;

    bool operator==(const Column &o) const
    {
        return name == o.name && type == o.type && notNull == o.notNull && defaultText == o.defaultText &&
               primaryKey == o.primaryKey && hidden == o.hidden;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Column.
void PrintTo(const Column &c, std::ostream *out)
{
    *out << "{" << c.name << ", " << c.type << ", " << c.notNull << ", " << c.defaultText << ", " << c.primaryKey
         << ", " << c.hidden << "}";
}

// Keeps the order of the array, so the comparisons also check the order of the columns.
std::vector<Column> Columns(const CArray<QDBFIELDINFO, const QDBFIELDINFO &> &fields)
{
    std::vector<Column> columns;
    for (int i = 0; i < fields.GetSize(); ++i) {
        const QDBFIELDINFO &f = fields[i];
        columns.push_back({f.strName.str(), f.strType.str(), f.bNotNull, f.strDefault.str(), f.nPrimaryKey, f.nHidden});
    }
    return columns;
}

class FieldInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("f.db");
        // The raw connection closes when SetUp returns; its statements are committed by then, so
        // db sees the whole schema.
        RawDb raw(path);
        ASSERT_EQ(raw.Exec("CREATE TABLE parts(id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " rated_power NUMERIC(10,2) NOT NULL DEFAULT 0, name TEXT DEFAULT 'n/a', memo,"
                           " \"quoted name\" VARCHAR(20), [bracketed] INT, CONSTRAINT two UNIQUE (name, memo));"
                           "CREATE TABLE pairs(a TEXT, b INTEGER NOT NULL, c, PRIMARY KEY (b, a));"
                           "CREATE TABLE computed(x INTEGER, y INTEGER GENERATED ALWAYS AS (x * 2) VIRTUAL,"
                           " z AS (x + 1) STORED);"
                           "CREATE VIEW named AS SELECT id, name FROM parts;"),
                  SQLITE_OK);
        ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    }

    std::vector<Column> InfoOf(const char *table)
    {
        CArray<QDBFIELDINFO, const QDBFIELDINFO &> fields;
        // A failed lookup is reported but does not stop the helper, which then returns whatever
        // the array holds.
        EXPECT_TRUE(db.GetFieldInfo(table, fields)) << table;
        return Columns(fields);
    }

    // Members are destroyed in reverse order, so db goes before the directory that holds its file.
    TempDir dir;
    std::string path;
    CQDB db;
};

TEST_F(FieldInfoTest, EveryColumnAsTheEngineKnowsIt)
{
    // The view's columns keep their types but not the table's other traits: id is no key there,
    // and name has no default although parts.name has 'n/a'.
    const struct {
        const char *table;
        std::vector<Column> columns;
    } cases[] = {
        {"parts",
         {{"id", "INTEGER", false, "", 1, 0},
          {"rated_power", "NUMERIC(10,2)", true, "0", 0, 0},
          {"name", "TEXT", false, "'n/a'", 0, 0},
          {"memo", "", false, "", 0, 0},
          {"quoted name", "VARCHAR(20)", false, "", 0, 0},
          {"bracketed", "INT", false, "", 0, 0}}},
        // A table constraint names the key's columns in its own order.
        {"pairs", {{"a", "TEXT", false, "", 2, 0}, {"b", "INTEGER", true, "", 1, 0}, {"c", "", false, "", 0, 0}}},
        {"computed",
         {{"x", "INTEGER", false, "", 0, 0}, {"y", "INTEGER", false, "", 0, 2}, {"z", "", false, "", 0, 3}}},
        {"named", {{"id", "INTEGER", false, "", 0, 0}, {"name", "TEXT", false, "", 0, 0}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InfoOf(c.table), c.columns) << c.table;
}

TEST_F(FieldInfoTest, TheTextParseStaysAsItWas)
{
    // The expected entries are those of a cut at every comma: NUMERIC(10,2) falls into a type
    // "NUMERIC(10" and a field named "2)", and the table constraint passes for a field named
    // CONSTRAINT. A change in that behaviour fails here.
    CMapStringToString map;
    ASSERT_TRUE(db.GetFieldNameAndTypes("parts", map));
    CString type;
    EXPECT_TRUE(map.Lookup("rated_power", type));
    EXPECT_EQ(type, "NUMERIC(10");
    EXPECT_TRUE(map.Lookup("2)", type));
    EXPECT_TRUE(map.Lookup("CONSTRAINT", type));
}

TEST_F(FieldInfoTest, OnlyTheMainDatabasesTablesAndNothingForAMissingOne)
{
    // A temporary table of the same name does not hide the stored one.
    ASSERT_EQ(db.ExecCommand(" CREATE TEMP TABLE parts(other); "), 0);
    // Six columns mean the stored table; the temporary one has a single column.
    EXPECT_EQ(InfoOf("parts").size(), 6u);
    CArray<QDBFIELDINFO, const QDBFIELDINFO &> fields;
    // A marker entry: if a failing call cleared or filled the array, the size below would no
    // longer be 1.
    fields.Add(QDBFIELDINFO());
    EXPECT_FALSE(db.GetFieldInfo("nosuch", fields));
    EXPECT_FALSE(db.GetFieldInfo("", fields));
    EXPECT_EQ(fields.GetSize(), 1); // untouched
    // A name with quotes is bound, never placed into SQL.
    EXPECT_FALSE(db.GetFieldInfo("parts'); DROP TABLE parts; --", fields));
    // Confirms that the DROP inside the name above was not run.
    EXPECT_TRUE(db.IsExistTable("parts"));
    // An object that never opened a database answers false as well, without raising.
    CQDB closed;
    EXPECT_FALSE(closed.GetFieldInfo("parts", fields));
}

TEST(FieldInfoKorean, NamesAreConvertedBetweenTheCodePageAndUtf8)
{
    TempDir dir;
    const std::string path = dir.file("k.db");
    // 부품 목록 (parts list), 품번 (part no.), 이름 (name), 없음 (none): in UTF-8.
    const std::string table = "\xEB\xB6\x80\xED\x92\x88 \xEB\xAA\xA9\xEB\xA1\x9D";
    const std::string number = "\xED\x92\x88\xEB\xB2\x88";
    const std::string name = "\xEC\x9D\xB4\xEB\xA6\x84";
    const std::string none = "\xEC\x97\x86\xEC\x9D\x8C";
    // The raw engine takes UTF-8, so the names go in unconverted. The connection is a temporary
    // that closes at the end of this statement, before the library opens the file.
    RawDb(path).Exec("CREATE TABLE \"" + table + "\"(\"" + number + "\" INTEGER PRIMARY KEY, \"" + name +
                     "\" TEXT NOT NULL DEFAULT '" + none + "')");

    // Has to be in force before GetFieldInfo, which converts the table name from the code page and
    // the results back into it.
    qdbtest::CodePageScope korean(949);
    CQDB db;
    ASSERT_TRUE(db.OpenDB(path.c_str(), false));
    CArray<QDBFIELDINFO, const QDBFIELDINFO &> fields;
    ASSERT_TRUE(db.GetFieldInfo(qdbtest::InCodePage(table, 949).c_str(), fields));
    // The default is converted like the names, and its SQL quotes stay around it.
    const std::vector<Column> expected{
        {qdbtest::InCodePage(number, 949), "INTEGER", false, "", 1, 0},
        {qdbtest::InCodePage(name, 949), "TEXT", true, "'" + qdbtest::InCodePage(none, 949) + "'", 0, 0}};
    EXPECT_EQ(Columns(fields), expected);
    // The UTF-8 form of the name is not the caller's text under 949.
    EXPECT_FALSE(db.GetFieldInfo(table.c_str(), fields));
}

} // namespace
