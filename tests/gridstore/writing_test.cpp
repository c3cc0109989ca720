// Creating and dropping tables, writing rows, and listing the schema.

#include <functional>
#include <memory>

#include "store_fixture.h"

namespace gridtest {
namespace {

// A code list made from values.
std::unique_ptr<CLongArray> Codes(std::initializer_list<long> values)
{
    // The array stores pointers to long, so each value needs an allocation of its own.
    auto codes = std::make_unique<CLongArray>();
    for (long value : values)
        codes->Add(new long(value));
    return codes;
}

std::vector<long> CodeValues(const CLongArray &codes)
{
    std::vector<long> values;
    for (int i = 0; i < codes.GetSize(); ++i)
        values.push_back(*codes.GetAt(i));
    return values;
}

CStringArray Strings(std::initializer_list<const char *> texts)
{
    CStringArray strings;
    for (const char *text : texts)
        strings.Add(text);
    return strings;
}

std::string StoredSql(const std::string &path, const std::string &table)
{
    // The engine keeps the text of each CREATE statement in sqlite_master, which lets tests
    // compare the exact wording the store produced. The table name is pasted in unescaped, so it
    // must not contain a quote.
    const Rows rows = RawDb(path).Query("SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
    // The marker keeps a table that does not exist apart from one with an unexpected definition.
    return rows.empty() ? "<none>" : rows[0][0];
}

TEST_F(StoreTest, CreateDBTableWithDefinitionsReportsOnlyTheReload)
{
    Open();
    CStringArray definitions = Strings({"id INTEGER PRIMARY KEY", "label TEXT"});
    // The definitions are joined with a comma and a space and placed between the parentheses
    // unchanged.
    EXPECT_EQ(m_store.CreateDBTable("things", definitions), SQLITE_OK);
    EXPECT_EQ(StoredSql(m_path, "things"), "CREATE TABLE things(id INTEGER PRIMARY KEY, label TEXT)");
    // Creating it again fails unreported: the table is there to reload.
    EXPECT_EQ(m_store.CreateDBTable("things", definitions), SQLITE_OK);
    // This definition is a syntax error, so no table exists to reload afterwards. The reload's
    // error is returned, still without a box.
    CStringArray broken = Strings({"a b c d ("});
    EXPECT_EQ(m_store.CreateDBTable("bad", broken), SQLITE_ERROR);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, TypedCreateDBTableAppendsTheTypeWordOfEachCode)
{
    Open();
    CStringArray names = Strings({"a", "b", "c", "d", "e", "f", "g"});
    // Code 0 gives the primary key and 1 to 4 give INTEGER, FLOAT, TEXT and BLOB. Codes outside
    // that range, here 7 and -1, leave the bare name.
    auto codes = Codes({0, 1, 2, 3, 4, 7, -1});
    EXPECT_EQ(m_store.CreateDBTable("t", names, *codes), SQLITE_OK);
    EXPECT_EQ(StoredSql(m_path, "t"),
              "CREATE TABLE t(a INTEGER PRIMARY KEY, b INTEGER, c FLOAT, d TEXT, e BLOB, f, g)");
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, TypedCreateDBTableReadsAMissingCodeAsNoTypeWord)
{
    Open();
    CStringArray names = Strings({"a", "b"});
    // One code for two names: a takes TEXT from code 3, while b has no code and is declared
    // without a type instead of failing.
    auto codes = Codes({3});
    EXPECT_EQ(m_store.CreateDBTable("t", names, *codes), SQLITE_OK);
    EXPECT_EQ(StoredSql(m_path, "t"), "CREATE TABLE t(a TEXT, b)");
}

TEST_F(StoreTest, TypedCreateDBTableShowsTheEngineTextOnFailure)
{
    Open();
    CStringArray names = Strings({"name"});
    auto codes = Codes({3});
    // The fixture already created people. Unlike the form that takes definitions, this one returns
    // the engine's error and shows it.
    EXPECT_EQ(m_store.CreateDBTable("people", names, *codes), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "table people already exists");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
}

TEST_F(StoreTest, GetFiledTypeMapsTheDeclaredTypeExactly)
{
    Open();
    // The engine writes the standard names in capitals whatever the declared
    // case (integer reads INTEGER); other words keep theirs.
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec(
                             "CREATE TABLE typed(i INTEGER, f FLOAT, t TEXT, b BLOB, li integer, lf float, n NUMERIC, "
                             "v VARCHAR(20), none);"
                             "INSERT INTO typed VALUES(1, 1.5, 'x', x'00', 2, 2.5, 3, 'y', 4)"));
    // Loads the class-wide field names, through which GetFiledType turns an index into a column.
    // The row inserted above matters, since a table without rows yields no names.
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "typed", 0, ""), SQLITE_OK);
    // FLOAT gives 2 but float gives 3, because the comparison is by exact case and the engine
    // keeps that word as written. NUMERIC, VARCHAR(20) and a column without a type also fall to 3,
    // the code of TEXT.
    const std::vector<long> expected = {1, 2, 3, 4, 1, 3, 3, 3, 3};
    for (long i = 0; i < static_cast<long>(expected.size()); ++i)
        EXPECT_EQ(m_store.GetFiledType("typed", i), expected[static_cast<size_t>(i)]) << FieldNames()[i];
}

TEST_F(StoreTest, TypedCreateAndGetFiledTypeRoundTrip)
{
    Open();
    CStringArray names = Strings({"k", "n", "r", "s", "b"});
    auto codes = Codes({0, 1, 2, 3, 4});
    ASSERT_EQ(m_store.CreateDBTable("round", names, *codes), SQLITE_OK);
    // GetFieldNameAndType takes the names from a query result, so the new table needs a row before
    // it can be read back.
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("INSERT INTO round VALUES(1, 2, 3.5, 'x', x'01')"));
    CStringArray readNames;
    CLongArray readCodes;
    // The codes are the ones used for creation except the first: 0 becomes 1, as INTEGER PRIMARY
    // KEY and INTEGER share the same declared type.
    EXPECT_EQ(m_store.GetFieldNameAndType("round", readNames, readCodes), SQLITE_OK);
    ASSERT_EQ(readNames.GetSize(), 5);
    EXPECT_EQ(readNames.GetAt(4), "b");
    // The primary key is declared INTEGER, so it reads back as 1.
    EXPECT_EQ(CodeValues(readCodes), (std::vector<long>{1, 1, 2, 3, 4}));
}

TEST_F(StoreTest, GetFiledTypeOutsideTheFieldListOrOfAnUnknownFieldIsMinusOne)
{
    Open();
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK);
    // With two fields loaded, 0 and 1 are valid; 2 is the first index past the end.
    for (long index : {-1L, 2L, 1000L})
        EXPECT_EQ(m_store.GetFiledType("people", index), -1) << index;
    // Index 0 is in range here, so the -1 comes from the table and not from the index check.
    EXPECT_EQ(m_store.GetFiledType("missing", 0), -1);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(StoreTest, GetFieldNameAndTypeTypesTheNamesItJustRead)
{
    Open();
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec(
                             "CREATE TABLE other(blobby BLOB, number INTEGER); INSERT INTO other VALUES(x'00', 1)"));
    // Leaves another table's names in the class-wide list. If the types of other were looked up
    // through that list, it would be asked for name and age, which it does not have.
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK); // class-wide: name, age
    CStringArray names;
    names.Add("kept");
    CLongArray codes;
    EXPECT_EQ(m_store.GetFieldNameAndType("other", names, codes), SQLITE_OK);
    // The names are appended after "kept", so the caller's array is not cleared: 1 + 2 = 3.
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names.GetAt(1), "blobby");
    EXPECT_EQ(CodeValues(codes), (std::vector<long>{4, 1}));
    // Reading the fields of other leaves the class-wide list as it was, so later calls that depend
    // on it still see people.
    EXPECT_EQ(FieldNames(), (Names{"name", "age"}));
}

TEST_F(StoreTest, GetFieldNameAndTypeOfATableWithoutRowsAppendsNothing)
{
    Open();
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE empty(a INTEGER)"));
    CStringArray names;
    CLongArray codes;
    // Having no rows is no error: the call succeeds but finds no names, although the table has a
    // column.
    EXPECT_EQ(m_store.GetFieldNameAndType("empty", names, codes), SQLITE_OK);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(codes.GetSize(), 0);

    // A table that does not exist is an error with a box, which tells it apart from the empty one
    // above.
    EXPECT_EQ(m_store.GetFieldNameAndType("missing", names, codes), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: missing");
    EXPECT_EQ(names.GetSize(), 0);
}

TEST_F(StoreTest, InsertDBDataFormatsTheValuesList)
{
    Open();
    // The format fills the inside of values (...), so the quotes around a text are the caller's
    // part.
    EXPECT_EQ(m_store.InsertDBData("people", "'%s', %d", "x", 5), SQLITE_OK);
    const char *sixtyFourBit = "'%s', %I64d"; // the framework's size prefix, unknown to the compiler's check
    // 1LL << 40 is 1099511627776, which does not fit in 32 bits, so a value cut short would show
    // in the stored age.
    EXPECT_EQ(m_store.InsertDBData("people", sixtyFourBit, "big", 1LL << 40), SQLITE_OK);
    // The four seeded people have rowids 1 to 4, so the condition picks out just the inserted
    // rows.
    EXPECT_EQ(RawDb(m_path).Query("SELECT name, age FROM people WHERE rowid > 4"),
              (Rows{{"x", "5"}, {"big", "1099511627776"}}));
}

TEST_F(StoreTest, InsertDBDataTakesAValuesListLongerThan2047Characters)
{
    Open();
    const std::string name(5000, 'n');
    // The finished list is 5006 characters: 5000 for the name, 2 quotes, a comma, a space and 2
    // digits.
    EXPECT_EQ(m_store.InsertDBData("people", "'%s', %d", name.c_str(), 77), SQLITE_OK);
    EXPECT_EQ(RawDb(m_path).Query("SELECT length(name), age FROM people WHERE age = 77"), (Rows{{"5000", "77"}}));
    const Rows stored = RawDb(m_path).Query("SELECT name FROM people WHERE age = 77");
    // Comparing the whole text as well as its length catches a name that was damaged but not
    // shortened.
    EXPECT_EQ(stored[0][0], name);
}

TEST_F(StoreTest, InsertDBDataShowsTheEngineTextOnFailure)
{
    Open();
    // One value for two columns passes the formatting step and is refused by the engine, so the
    // row count stays at 4.
    EXPECT_EQ(m_store.InsertDBData("people", "%d", 1), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "table people has 2 columns but 1 values were supplied");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(RawDb(m_path).Query("SELECT COUNT(*) FROM people"), (Rows{{"4"}}));
}

TEST_F(StoreTest, DeleteDBDataRemovesTheRowsWithTheKey)
{
    Open();
    // The key is passed as plain text; the store doubles the quote when it builds the statement.
    EXPECT_EQ(m_store.DeleteDBData("people", "name", "O'Brien"), SQLITE_OK);
    EXPECT_EQ(RawDb(m_path).Query("SELECT name FROM people ORDER BY name"), (Rows{{"Kim"}, {"Lee"}, {"Park"}}));
    EXPECT_EQ(m_store.DeleteDBData("missing", "name", "x"), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: missing");
}

TEST_F(StoreTest, ModifyDataSetsTheLoadedColumnsInOrder)
{
    Open();
    // Loading sets the class-wide field list to name, age, and ModifyData pairs its values with
    // that list by position. It has to run first.
    ASSERT_EQ(m_store.GetDBDataAll(&m_store, "people", 1, "name"), SQLITE_OK);
    CStringArray values = Strings({"D'Arcy", "52"});
    // The key is the old name although the same statement replaces it. The age is sent as the text
    // '52', which the INTEGER column converts to a number.
    EXPECT_EQ(m_store.ModifyData("people", "name", "O'Brien", values), SQLITE_OK);
    EXPECT_EQ(RawDb(m_path).Query("SELECT name, age FROM people ORDER BY name"),
              (Rows{{"D'Arcy", "52"}, {"Kim", "30"}, {"Lee", "25"}, {"Park", "35"}}));
    EXPECT_TRUE(m_boxes.boxes().empty());
}

class WrongValueCount : public StoreTest, public testing::WithParamInterface<UINT> {};

TEST_P(WrongValueCount, IsRefusedWithAStopBoxAndChangesNothing)
{
    qdbtest::CodePageScope codePage(GetParam());
    Open();
    // Sets two class-wide fields, so the single value below does not match their count.
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK);
    const Rows before = RawDb(m_path).Query("SELECT * FROM people");
    CStringArray values = Strings({"only one"});
    // SQLITE_RANGE and the store's own message mark a refusal by the count check, not an error
    // from the engine.
    EXPECT_EQ(m_store.ModifyData("people", "name", "Kim", values), SQLITE_RANGE);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, InCodePage("데이타 개수가 틀림 !", GetParam()));
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(RawDb(m_path).Query("SELECT * FROM people"), before);
}

INSTANTIATE_TEST_SUITE_P(CodePages, WrongValueCount, testing::Values(949u, 65001u));

TEST_F(StoreTest, ModifyDataShowsTheEngineTextOnFailure)
{
    Open();
    // The list still holds the two fields of people, so two values pass the count check and the
    // engine gets to report the missing table.
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK);
    CStringArray values = Strings({"a", "b"});
    EXPECT_EQ(m_store.ModifyData("missing", "name", "Kim", values), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: missing");
}

TEST_F(StoreTest, DeleteTableDropsTheTableOrShowsWhyNot)
{
    Open();
    EXPECT_EQ(m_store.DeleteTable("people"), SQLITE_OK);
    EXPECT_EQ(StoredSql(m_path, "people"), "<none>");
    // The second drop finds nothing to remove, which makes it the failing case.
    EXPECT_EQ(m_store.DeleteTable("people"), SQLITE_ERROR);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: people");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
}

TEST_F(StoreTest, GetTableNameAppendsTheTablesAndTemporaryTablesByName)
{
    Open();
    CString error;
    // Run on the store's own connection because a temporary table is visible only to the
    // connection that created it. The index is there to show that other schema entries are left
    // out.
    ASSERT_EQ(m_store.RunQueryDirect("CREATE TABLE alpha(a); CREATE TEMP TABLE scratch(s); "
                                     "CREATE INDEX people_age ON people(age)",
                                     error, TRUE),
              SQLITE_OK);
    CStringArray names;
    names.Add("kept");
    m_store.GetTableName(names);
    // One name kept from before plus three tables. The sort runs over permanent and temporary
    // tables together, after the existing entry.
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names.GetAt(0), "kept");
    EXPECT_EQ(names.GetAt(1), "alpha");
    EXPECT_EQ(names.GetAt(2), "people");
    EXPECT_EQ(names.GetAt(3), "scratch");
}

TEST_F(StoreTest, WritesAndListingsRunTheirStatementTexts)
{
    Open();
    ASSERT_EQ(m_store.GetDBDataAll(nullptr, "people", 0, ""), SQLITE_OK); // class-wide: name, age
    // The cases share one database and run in order: the update creates the D'Arcy that the delete
    // removes, and u must be created before it is dropped.
    const struct {
        std::function<void(CDBControl &)> run;
        std::vector<std::string> texts;
    } cases[] = {
        {[](CDBControl &s) { s.InsertDBData("people", "'%s', %d", "x", 5); }, {"insert into people values ('x', 5)"}},
        {[](CDBControl &s) {
             CStringArray values = Strings({"D'Arcy", "52"});
             s.ModifyData("people", "name", "O'Brien", values);
         },
         {"update people set name = 'D''Arcy', age = '52' where name = 'O''Brien'"}},
        {[](CDBControl &s) { s.DeleteDBData("people", "name", "D'Arcy"); },
         {"delete from people where name = 'D''Arcy'"}},
        {[](CDBControl &s) {
             // Creating a table is expected to run two statements, the CREATE and then the reload
             // of the new table.
             CStringArray names = Strings({"a", "b"});
             auto codes = Codes({0, 3});
             s.CreateDBTable("t", names, *codes);
         },
         {"CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT)", "select * from t"}},
        {[](CDBControl &s) {
             CStringArray definitions = Strings({"x REAL", "y"});
             s.CreateDBTable("u", definitions);
         },
         {"CREATE TABLE u(x REAL, y)", "select * from u"}},
        {[](CDBControl &s) { s.DeleteTable("u"); }, {"DROP TABLE u"}},
        {[](CDBControl &s) { s.GetCountData("people"); }, {"SELECT COUNT(*) FROM people"}},
        {[](CDBControl &s) {
             // One statement is expected although types are returned too, so finding them must not
             // run a second query.
             CStringArray names;
             CLongArray codes;
             s.GetFieldNameAndType("people", names, codes);
         },
         {"SELECT * FROM people"}},
        {[](CDBControl &s) {
             CStringArray names;
             s.GetTableName(names);
         },
         {"SELECT name FROM (SELECT * FROM sqlite_master UNION ALL SELECT * FROM sqlite_temp_master) "
          "WHERE type='table' ORDER BY name"}},
    };
    // Started after the load above so that its query is not recorded. As a local it ends before
    // the fixture's store is destroyed.
    StatementTrace trace(m_store.GetDBase());
    for (const auto &c : cases) {
        c.run(m_store);
        // Take empties the record, so each case is compared with its own statements alone, and an
        // extra statement fails as surely as a wrong one.
        EXPECT_EQ(trace.Take(), c.texts);
    }
}

TEST_F(StoreTest, GetCountDataCountsRowsAndIsMinusOneOnFailure)
{
    Open();
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE empty(a)"));
    EXPECT_EQ(m_store.GetCountData("people"), 4);
    // An empty table counts 0, which is why a failure needs the separate value -1.
    EXPECT_EQ(m_store.GetCountData("empty"), 0);
    EXPECT_TRUE(m_boxes.boxes().empty());
    EXPECT_EQ(m_store.GetCountData("missing"), -1);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, "no such table: missing");
    EXPECT_EQ(m_boxes.boxes()[0].style, MB_OK | MB_ICONSTOP);
}

TEST_F(StoreTest, ListingsWithoutAFileShowTheEngineMisuseText)
{
    // Open is deliberately not called, so both listings below run without a connection.
    CStringArray names;
    m_store.GetTableName(names);
    EXPECT_EQ(names.GetSize(), 0);
    EXPECT_EQ(m_store.GetCountData("people"), -1);
    // Each failing call shows its own box; the second belongs to GetCountData. GetTableName's
    // result is not checked here, so its box and the empty list are the signs of failure.
    ASSERT_EQ(m_boxes.boxes().size(), 2u);
    EXPECT_EQ(m_boxes.boxes()[1].text, sqlite3_errstr(SQLITE_MISUSE));
}

} // namespace
} // namespace gridtest
