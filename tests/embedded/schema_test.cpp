/*
 * Checks what a CQDB connection reports about tables, columns and declared types, and how it adds
 * columns, on a real SQLite file. The fixture builds the schema through a raw engine connection
 * and then opens the same file through the library. Tests that change the schema through the
 * library read the result back on a fresh raw connection, so a wrong answer from the library
 * cannot confirm itself. Lookups that find nothing answer with a neutral value (false, 0, -1 or an
 * empty text), while SQL that the engine rejects raises its error code.
 */
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

using qdbtest::Raises;
using qdbtest::RawDb;

namespace {

// A database with the tables Full (two rows) and Empty (none) of the same
// columns, and Typed, which has every kind of column declaration.
class SchemaTest : public ::testing::Test {
protected:
    // The tables must exist before the library opens the file. Both steps are fatal assertions, so
    // a failure in either one keeps the test body from running on a half-built fixture.
    void SetUp() override
    {
        RawDb raw(m_path);
        // The index adds a row of type 'index' to sqlite_master. A table list that forgot to
        // filter by type would count 5 instead of 4 and fail TableListMatchesTheEngine.
        ASSERT_EQ(SQLITE_OK, raw.Exec("CREATE TABLE Full(Id INTEGER, Name TEXT);"
                                      "INSERT INTO Full VALUES (1, 'a'), (2, 'b');"
                                      "CREATE TABLE Empty(Id INTEGER, Name TEXT);"
                                      "CREATE TABLE Typed(Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                                      "Name TEXT, Memo);"
                                      "CREATE INDEX FullName ON Full(Name);"));
        ASSERT_TRUE(m_db.OpenDB(m_path.c_str(), false));
    }

    // Opens its own connection on each call, so it sees the schema as committed to the file. The
    // table name is pasted between single quotes, so it must not contain one.
    int RawColumnCount(const std::string &table)
    {
        return static_cast<int>(RawDb(m_path).Scalar("SELECT COUNT(*) FROM pragma_table_info('" + table + "')"));
    }

    // Copies into an ordered map so that two maps can be compared by value, whatever order the
    // hash map walks in. GetNextAssoc moves pos on and sets it to null after the last pair; an
    // empty map starts at null and gives an empty result.
    static std::map<std::string, std::string> ToMap(const CMapStringToString &map)
    {
        std::map<std::string, std::string> out;
        CString key, value;
        for (POSITION pos = map.GetStartPosition(); pos;) {
            map.GetNextAssoc(pos, key, value);
            out[key.GetString()] = value.GetString();
        }
        return out;
    }

    // The order of these members matters: m_path is built from m_dir, and m_db, declared last, is
    // destroyed first, so the connection ends before the directory object does.
    qdbtest::TempDir m_dir;
    std::string m_path = m_dir.file("schema.db");
    CQDB m_db;
};

// Columns exist whether or not the table has rows.
TEST_F(SchemaTest, ColumnsAreSeenInTablesWithAndWithoutRows)
{
    for (const char *table : {"Full", "Empty"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(m_db.IsExistTable(table));
        EXPECT_EQ(2, m_db.GetFieldCount(table));
        EXPECT_STREQ("Id", m_db.GetFieldName(table, 0));
        EXPECT_STREQ("Name", m_db.GetFieldName(table, 1));
        EXPECT_EQ(1, m_db.GetFieldIndex(table, "Name"));
        EXPECT_TRUE(m_db.IsExistField(table, "Name"));
        EXPECT_TRUE(m_db.IsExistField(table, "Id"));
        EXPECT_FALSE(m_db.IsExistField(table, "Missing"));
        EXPECT_FALSE(m_db.IsExistField(table, ""));
        // The comparison includes the trailing blanks: flags that are not set still leave their
        // separators behind the type.
        EXPECT_STREQ("Name TEXT    ", m_db.GetFieldMetaData(table, "Name"));
        EXPECT_STREQ("", m_db.GetFieldMetaData(table, "Missing"));
    }
    EXPECT_EQ(2, m_db.GetRecordCount("Full"));
    EXPECT_EQ(0, m_db.GetRecordCount("Empty"));
}

TEST_F(SchemaTest, TableNamesAreExactColumnNamesIgnoreLetterCase)
{
    EXPECT_FALSE(m_db.IsExistTable("full"));
    EXPECT_FALSE(m_db.IsExistTable("FULL"));
    // The engine itself ignores case in table names and would count two rows in "full". The zeros
    // and -1 here show that the exact-name check comes before any such query.
    EXPECT_EQ(0, m_db.GetFieldCount("full"));
    EXPECT_EQ(-1, m_db.GetFieldIndex("full", "Name"));
    EXPECT_EQ(0, m_db.GetRecordCount("full"));

    EXPECT_EQ(1, m_db.GetFieldIndex("Full", "NAME"));
    EXPECT_EQ(0, m_db.GetFieldIndex("Empty", "id"));
    EXPECT_EQ(-1, m_db.GetFieldIndex("Full", "Nam"));
    EXPECT_TRUE(m_db.IsExistField("Empty", "nAmE"));
    EXPECT_STREQ("nAmE TEXT    ", m_db.GetFieldMetaData("Empty", "nAmE")) << "the caller's spelling is kept";
}

TEST_F(SchemaTest, MetaDataDescribesTypeAndFlags)
{
    EXPECT_STREQ("Id INTEGER  PRIMARY KEY   NOT NULL   AUTOINCREMENT  ", m_db.GetFieldMetaData("Typed", "Id"));
    EXPECT_STREQ("Name TEXT    ", m_db.GetFieldMetaData("Typed", "Name"));
    // With the type missing, the blank after the name and the four after the type run together,
    // which makes five.
    EXPECT_STREQ("Memo     ", m_db.GetFieldMetaData("Typed", "Memo")) << "no declared type";
}

TEST_F(SchemaTest, FieldNameOutsideTheColumnsIsEmpty)
{
    EXPECT_STREQ("Memo", m_db.GetFieldName("Typed", 2));
    // Typed has three columns, so 2 is the last valid index and 3 the first one past the end.
    EXPECT_STREQ("", m_db.GetFieldName("Typed", 3));
    EXPECT_STREQ("", m_db.GetFieldName("Typed", -1));
    EXPECT_STREQ("", m_db.GetFieldName("Missing", 0));
}

TEST_F(SchemaTest, TableListMatchesTheEngine)
{
    CStringArray names;
    // An entry put in beforehand shows that the list is replaced, not appended to; otherwise the
    // size would be 5.
    names.Add("left over");
    m_db.GetTableNames(names);
    // AUTOINCREMENT made the engine's own sqlite_sequence, which counts too.
    ASSERT_EQ(4, names.GetSize());
    EXPECT_STREQ("Full", names[0]);
    EXPECT_STREQ("Empty", names[1]);
    EXPECT_STREQ("Typed", names[2]);
    EXPECT_STREQ("sqlite_sequence", names[3]);
    EXPECT_EQ(RawDb(m_path).Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), m_db.GetTableCount());
    EXPECT_EQ(4, m_db.GetTableCount());

    CQDB empty;
    ASSERT_TRUE(empty.OpenDB(m_dir.file("empty.db").c_str(), true));
    // The array still holds the four names from above, so a size of 0 proves that it is emptied
    // even when there is nothing to add.
    empty.GetTableNames(names);
    EXPECT_EQ(0, names.GetSize());
    EXPECT_EQ(0, empty.GetTableCount());
}

struct ParseCase {
    const char *columns; // the column list of CREATE TABLE P(...)
    std::map<std::string, std::string> parsed;
};

// The declared types are cut from the CREATE text at commas and blanks; a
// comma inside parentheses cuts too, which breaks NUMERIC(10,2) and table
// constraints into odd entries.
TEST_F(SchemaTest, NamesAndTypesAreCutFromTheCreateText)
{
    // In the NUMERIC case the comma inside the parentheses gives the pieces "Price NUMERIC(10",
    // "2)" and "Qty INT". The first blank in a piece parts name from type, and a piece without a
    // blank, such as "2)", gets the type TEXT. Outer blanks are trimmed, inner ones stay ("REAL
    // NOT NULL"), and quoting characters remain part of the name.
    const ParseCase cases[] = {
        {"Id INTEGER PRIMARY KEY, Name TEXT, Memo",
         {{"Id", "INTEGER PRIMARY KEY"}, {"Name", "TEXT"}, {"Memo", "TEXT"}}},
        {"Id INTEGER PRIMARY KEY AUTOINCREMENT,   Value   REAL  NOT NULL  ",
         {{"Id", "INTEGER PRIMARY KEY AUTOINCREMENT"}, {"Value", "REAL  NOT NULL"}}},
        {"Price NUMERIC(10,2), Qty INT", {{"Price", "NUMERIC(10"}, {"2)", "TEXT"}, {"Qty", "INT"}}},
        {"a INT, b INT, PRIMARY KEY (a, b)", {{"a", "INT"}, {"b", "INT"}, {"PRIMARY", "KEY (a"}, {"b)", "TEXT"}}},
        {"[Memo] TEXT, \"Quoted\" BLOB, `Tick` INT", {{"[Memo]", "TEXT"}, {"\"Quoted\"", "BLOB"}, {"`Tick`", "INT"}}},
        {"a INT, CHECK (a > 0), CHECK (a < 9)", {{"a", "INT"}, {"CHECK", "(a < 9)"}}}, // the later entry wins
        {"a INT, UNIQUE(a)", {{"a", "INT"}, {"UNIQUE(a)", "TEXT"}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.columns);
        RawDb raw(m_path);
        // P is rebuilt through another connection while m_db stays open, so each pass also
        // requires the library to notice a schema it did not change itself.
        ASSERT_EQ(SQLITE_OK, raw.Exec(std::string("DROP TABLE IF EXISTS P; CREATE TABLE P(") + c.columns + ")"));
        CMapStringToString map;
        map.SetAt("stale", "entry");
        EXPECT_TRUE(m_db.GetFieldNameAndTypes("P", map));
        EXPECT_EQ(c.parsed, ToMap(map));
    }
}

TEST_F(SchemaTest, NamesAndTypesOfAMissingTableLeaveTheMapAlone)
{
    CMapStringToString map;
    map.SetAt("kept", "yes");
    // The name differs from Full in case alone. On failure the map is not cleared, unlike the
    // successful call above, which drops the stale entry.
    EXPECT_FALSE(m_db.GetFieldNameAndTypes("full", map));
    EXPECT_EQ((std::map<std::string, std::string>{{"kept", "yes"}}), ToMap(map));
}

TEST_F(SchemaTest, AddFieldAddsOnlyNewColumns)
{
    EXPECT_TRUE(m_db.AddField("Empty", "Age INTEGER DEFAULT 3"));
    EXPECT_EQ(3, RawColumnCount("Empty"));
    EXPECT_EQ(2, m_db.GetFieldIndex("Empty", "Age"));
    EXPECT_TRUE(m_db.AddField("Full", "Note"));
    EXPECT_EQ(2, RawDb(m_path).Scalar("SELECT COUNT(*) FROM Full WHERE Note IS NULL")) << "rows are kept";

    // The whole text is compared with the existing column names. "Name" matches and is refused
    // quietly, whereas "Name TEXT" matches no column, reaches the engine and raises 1.
    EXPECT_FALSE(m_db.AddField("Full", "Name")) << "a bare name already present";
    EXPECT_FALSE(m_db.AddField("Full", "NAME"));
    EXPECT_FALSE(m_db.AddField("Full", ""));
    EXPECT_FALSE(m_db.AddField("Missing", "Age"));
    EXPECT_EQ(3, RawColumnCount("Full"));
    EXPECT_TRUE(Raises([&] { m_db.AddField("Full", "Name TEXT"); }, 1)) << "the engine refuses the duplicate";
    EXPECT_TRUE(Raises([&] { m_db.AddField("Full", "Bad ("); }, 1));
    EXPECT_EQ(3, RawColumnCount("Full"));
}

// A command that does not complete (here: another connection holds the write
// lock, so the engine answers 5) is not taken for success.
TEST_F(SchemaTest, AddFieldOnABusyDatabaseIsFalse)
{
    RawDb writer(m_path);
    ASSERT_EQ(SQLITE_OK, writer.Exec("BEGIN IMMEDIATE; INSERT INTO Full VALUES (3, 'c');"));
    // Without a wait the refusal comes at once. The lock is released further down on this same
    // thread, so waiting for it could not help.
    m_db.SetTimeout(0);
    EXPECT_FALSE(m_db.AddField("Full", "Age INTEGER"));
    ASSERT_EQ(SQLITE_OK, writer.Exec("COMMIT"));
    EXPECT_EQ(2, RawColumnCount("Full"));
    EXPECT_TRUE(m_db.AddField("Full", "Age INTEGER"));
    EXPECT_EQ(3, RawColumnCount("Full"));
}

TEST_F(SchemaTest, DropFieldRemovesNothing)
{
    // An existing column and a missing table get the same answer, false without a raise, so the
    // result does not tell the two apart.
    EXPECT_FALSE(m_db.DropField("Full", "Name"));
    EXPECT_FALSE(m_db.DropField("Missing", "Name"));
    EXPECT_EQ(2, RawColumnCount("Full"));
    EXPECT_EQ(1, m_db.GetFieldIndex("Full", "Name"));
}

TEST_F(SchemaTest, ClosedConnectionAnswersNoWithoutRaising)
{
    m_db.CloseDB();
    CStringArray names;
    names.Add("kept");
    CMapStringToString map;
    map.SetAt("kept", "yes");
    EXPECT_NO_THROW({
        EXPECT_FALSE(m_db.IsExistTable("Full"));
        EXPECT_EQ(0, m_db.GetTableCount());
        m_db.GetTableNames(names);
        EXPECT_FALSE(m_db.IsExistField("Full", "Name"));
        EXPECT_EQ(0, m_db.GetFieldCount("Full"));
        EXPECT_STREQ("", m_db.GetFieldName("Full", 0));
        EXPECT_EQ(-1, m_db.GetFieldIndex("Full", "Name"));
        EXPECT_STREQ("", m_db.GetFieldMetaData("Full", "Name"));
        EXPECT_FALSE(m_db.GetFieldNameAndTypes("Full", map));
        EXPECT_FALSE(m_db.AddField("Full", "Age"));
        EXPECT_FALSE(m_db.DropField("Full", "Name"));
        EXPECT_EQ(0, m_db.GetRecordCount("Full"));
    });
    // Output arguments are left as they were on a closed connection, whereas an open but empty
    // database clears the array.
    EXPECT_EQ(1, names.GetSize());
    EXPECT_EQ(1, map.GetCount());
}

// Names are compared as values (quotes doubled) but placed unchanged where
// the SQL needs an identifier.
TEST_F(SchemaTest, TableNameWithAQuote)
{
    // The double quotes make the apostrophe part of the table's name. Placed bare in a statement,
    // as GetFieldCount does, it opens a string that does not end, hence the error 1 below.
    ASSERT_EQ(SQLITE_OK, RawDb(m_path).Exec("CREATE TABLE \"it's\"(a)"));
    EXPECT_TRUE(m_db.IsExistTable("it's"));
    EXPECT_FALSE(m_db.IsExistField("it's", "a"));
    EXPECT_TRUE(Raises([&] { m_db.GetFieldCount("it's"); }, 1));
}

} // namespace
