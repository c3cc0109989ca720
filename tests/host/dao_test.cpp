// Column discovery from the shared Jet files through the DAO classes on libmdb.
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/host.h>

#include "support/jet_fixture.h"

namespace {

// Runs `operation` and returns the DAO error number it raised (0 when none),
// releasing the exception as a framework handler does.
long DaoErrorOf(const std::function<void()> &operation)
{
    // Catches CDaoException alone; an exception of another type passes through to the test.
    try {
        operation();
    } catch (CDaoException *e) {
        // The number is copied out first, because the exception must not be touched after Delete.
        long code = e->m_pErrorInfo->m_lErrorCode;
        char message[256];
        // Every error caught here must also carry a text that is not empty, so each expected
        // failure in these tests checks the message along with the number.
        EXPECT_TRUE(e->GetErrorMessage(message, sizeof message));
        EXPECT_STRNE(message, "");
        e->Delete();
        return code;
    }
    return 0;
}

// Opens the database afresh for each call and copies out what it learns of every field, so the
// result stays valid after both objects are gone. Element i is the answer for field index i. A
// failed open is not caught here: its exception ends the calling test.
std::vector<CDaoFieldInfo> AllFields(const std::string &path, const char *table)
{
    CDaoDatabase db;
    db.Open(path.c_str(), FALSE, FALSE, "");
    CDaoTableDef def(&db);
    def.Open(table);
    // Sized up front, since GetFieldInfo fills elements that already exist.
    std::vector<CDaoFieldInfo> fields(static_cast<size_t>(def.GetFieldCount()));
    for (size_t i = 0; i < fields.size(); ++i)
        def.GetFieldInfo(static_cast<int>(i), fields[i], AFX_DAO_ALL_INFO);
    return fields;
}

// The parameter is a fixture's file name. Each test gets its own copy of that file in its own
// folder, so no test depends on what another did to it.
class DaoOnEachFormat : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // Stands before the copy, which needs the fixture files.
        QDB_REQUIRE_JET_FIXTURES();
        m_path = qdbtest::CopyJetFixture(GetParam(), m_folder);
    }

    qdbtest::TempDir m_folder;
    std::string m_path;
};

TEST_P(DaoOnEachFormat, Table1ListsEveryFieldWithItsDaoTypeAndOrdinal)
{
    struct Expected {
        const char *name;
        short type;
    };
    // The order counts: entry i is compared with field i, and i is also the ordinal expected, so
    // ordinals start at 0. The nine columns cover eight types, A and B both being text.
    const Expected expected[] = {{"A", dbText},   {"B", dbText}, {"C", dbByte},     {"D", dbInteger}, {"E", dbLong},
                                 {"F", dbDouble}, {"G", dbDate}, {"H", dbCurrency}, {"I", dbBoolean}};
    // The name is matched without regard to letter case.
    std::vector<CDaoFieldInfo> fields = AllFields(m_path, "TABLE1");
    // Must stop the test on a mismatch, because the loop indexes expected by the number of fields
    // found.
    ASSERT_EQ(fields.size(), std::size(expected));
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(fields[i].m_strName, expected[i].name);
        EXPECT_EQ(fields[i].m_nType, expected[i].type);
        EXPECT_EQ(fields[i].m_nOrdinalPosition, static_cast<short>(i));
        // Access shows Boolean columns as NOT NULL, but none is Required.
        EXPECT_FALSE(fields[i].m_bRequired);
    }
}

TEST_P(DaoOnEachFormat, LowerCaseNamesKeepTheirCaseAndWideTablesAreComplete)
{
    std::vector<CDaoFieldInfo> table3 = AllFields(m_path, "table3");
    ASSERT_EQ(table3.size(), 2u);
    EXPECT_EQ(table3[0].m_strName, "a");
    EXPECT_EQ(table3[0].m_nType, dbLong);
    EXPECT_EQ(table3[1].m_strName, "b");
    EXPECT_EQ(table3[1].m_nType, dbText);

    // Many columns, to show that none is dropped or moved.
    std::vector<CDaoFieldInfo> table2 = AllFields(m_path, "Table2");
    ASSERT_EQ(table2.size(), 89u);
    for (size_t i = 0; i < table2.size(); ++i) {
        CString name;
        // Names count from 1 and ordinals from 0: field 0 is column1, field 88 is column89.
        name.Format("column%zu", i + 1);
        EXPECT_EQ(table2[i].m_strName, name);
        EXPECT_EQ(table2[i].m_nType, dbText);
        EXPECT_EQ(table2[i].m_nOrdinalPosition, static_cast<short>(i));
    }

    std::vector<CDaoFieldInfo> table4 = AllFields(m_path, "Table4");
    ASSERT_EQ(table4.size(), 2u);
    EXPECT_EQ(table4[1].m_nType, dbGUID);
}

TEST_P(DaoOnEachFormat, MissingTableOrFieldRaisesAndLeavesTheDatabaseUsable)
{
    CDaoDatabase db;
    db.Open(m_path.c_str());
    CDaoTableDef def(&db);
    // A failed Open must leave the definition closed but reusable: the same object opens Table3
    // further down.
    EXPECT_EQ(DaoErrorOf([&] { def.Open("NoSuchTable"); }), DAOERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(DaoErrorOf([&] { def.Open(""); }), DAOERR_OBJECT_NOT_FOUND);
    EXPECT_FALSE(def.IsOpen());
    // A definition that is not open gives a different error from a name that is not found.
    EXPECT_EQ(DaoErrorOf([&] { def.GetFieldCount(); }), DAOERR_OBJECT_INVALID);
    EXPECT_TRUE(db.IsOpen());

    def.Open("Table3");
    CDaoFieldInfo info;
    // Table3 has fields 0 and 1, so 2 is the first index past the end and -1 the one just before
    // the start. An unknown field name raises the same error as a bad index.
    EXPECT_EQ(DaoErrorOf([&] { def.GetFieldInfo(2, info, AFX_DAO_ALL_INFO); }), DAOERR_ITEM_NOT_FOUND);
    EXPECT_EQ(DaoErrorOf([&] { def.GetFieldInfo(-1, info, AFX_DAO_ALL_INFO); }), DAOERR_ITEM_NOT_FOUND);
    EXPECT_EQ(DaoErrorOf([&] { def.GetFieldInfo("c", info, AFX_DAO_ALL_INFO); }), DAOERR_ITEM_NOT_FOUND);
    // Fields too are found without regard to letter case: asking for B gives the stored name b, at
    // ordinal 1.
    def.GetFieldInfo("B", info, AFX_DAO_ALL_INFO);
    EXPECT_EQ(info.m_strName, "b");
    EXPECT_EQ(info.m_nOrdinalPosition, 1);
}

TEST_P(DaoOnEachFormat, DefinitionOutlivesItsDatabaseAndPrimaryInfoLeavesTheRest)
{
    CDaoDatabase db;
    db.Open(m_path.c_str());
    CDaoTableDef def(&db);
    def.Open("Table1");
    // From here the definition has to answer without its database.
    db.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(def.GetFieldCount(), 9);

    CDaoFieldInfo info;
    // No real ordinal is negative, so the -7 survives only if the call leaves this member alone.
    info.m_nOrdinalPosition = -7;
    // Without the third argument only the primary details are asked for: name and type are filled
    // in, the ordinal is not.
    def.GetFieldInfo(5, info);
    EXPECT_EQ(info.m_strName, "F");
    EXPECT_EQ(info.m_nType, dbDouble);
    EXPECT_EQ(info.m_nOrdinalPosition, -7);

    // Table1 is still in the file, yet the error is not the one for a missing table: with the
    // database closed, opening is invalid whatever the name.
    EXPECT_EQ(DaoErrorOf([&] { def.Open("Table1"); }), DAOERR_OBJECT_INVALID);
}

// The list of tables: the file's own, in catalog order, and Jet's, flagged;
// each listed name opens as a definition.
TEST_P(DaoOnEachFormat, TheTableListHoldsEveryTableAndFlagsJetsOwn)
{
    CDaoDatabase db;
    // Even the count raises before a database is open; it does not answer 0.
    EXPECT_EQ(DaoErrorOf([&] { db.GetTableDefCount(); }), DAOERR_OBJECT_INVALID);
    db.Open(m_path.c_str());
    std::vector<std::string> tables, system;
    for (int i = 0; i < db.GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        db.GetTableDefInfo(i, info, AFX_DAO_ALL_INFO);
        EXPECT_FALSE(info.m_bUpdatable);
        // Jet's own tables are collected by name and go no further; the checks below are for the
        // file's own tables.
        if (info.m_lAttributes == dbSystemObject) {
            system.push_back(info.m_strName.str());
            continue;
        }
        EXPECT_EQ(info.m_lAttributes, 0) << info.m_strName;
        tables.push_back(info.m_strName.str());
        // Opened while the list is being walked, so opening a definition must not disturb the
        // database's table list.
        CDaoTableDef def(&db);
        def.Open(info.m_strName);
        EXPECT_EQ(def.GetName(), info.m_strName);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"Table1", "Table2", "Table3", "Table4"}));
    // Only the first system table is fixed here. at() throws if the list is empty, where [] would
    // read past its end.
    EXPECT_EQ(system.at(0), "MSysObjects");

    CDaoTableDefInfo info;
    // A marker that both failing calls below must leave in place: the index is checked before
    // anything is written.
    info.m_strName = "untouched";
    // Valid indexes end at the count less one, so the count itself is the first bad one.
    EXPECT_EQ(DaoErrorOf([&] { db.GetTableDefInfo(db.GetTableDefCount(), info); }), DAOERR_ITEM_NOT_FOUND);
    EXPECT_EQ(DaoErrorOf([&] { db.GetTableDefInfo(-1, info); }), DAOERR_ITEM_NOT_FOUND);
    EXPECT_EQ(info.m_strName, "untouched");
    db.Close();
    // Index 0 was valid while the database was open; once it is closed, that state decides the
    // error and not the index.
    EXPECT_EQ(DaoErrorOf([&] { db.GetTableDefInfo(0, info); }), DAOERR_OBJECT_INVALID);
}

// The five tests above run on each of the three files, fifteen cases in all, so whatever they
// expect has to hold for every format.
INSTANTIATE_TEST_SUITE_P(JetFiles, DaoOnEachFormat,
                         ::testing::Values("jet3-types.mdb", "jet4-types.mdb", "ace-types.accdb"),
                         qdbtest::JetFixtureCaseName);

TEST(DaoDatabase, MissingForeignAndEmptyFiles)
{
    QDB_REQUIRE_JET_FIXTURES();
    qdbtest::TempDir folder;
    CDaoDatabase db;
    EXPECT_EQ(DaoErrorOf([&] { db.Open(folder.file("missing.mdb").c_str()); }), DAOERR_FILE_NOT_FOUND);
    // A folder is reported like a missing file, not like a file of an unknown format.
    EXPECT_EQ(DaoErrorOf([&] { db.Open(folder.path().c_str()); }), DAOERR_FILE_NOT_FOUND);
    EXPECT_FALSE(db.IsOpen());

    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Open reads it.
    std::ofstream(folder.file("notes.mdb")) << "not a Jet database, just text that is long enough to look like one";
    EXPECT_EQ(DaoErrorOf([&] { db.Open(folder.file("notes.mdb").c_str()); }), DAOERR_UNRECOGNIZED_FORMAT);
    EXPECT_FALSE(db.IsOpen());

    // The same database object is used again after three failed opens.
    std::string empty = qdbtest::CopyJetFixture("jet4-empty.mdb", folder);
    db.Open(empty.c_str());
    EXPECT_TRUE(db.IsOpen());
    CDaoTableDef def(&db);
    EXPECT_EQ(DaoErrorOf([&] { def.Open("Table1"); }), DAOERR_OBJECT_NOT_FOUND);
    // Only Jet's own tables.
    ASSERT_GT(db.GetTableDefCount(), 0);
    for (int i = 0; i < db.GetTableDefCount(); ++i) {
        CDaoTableDefInfo info;
        db.GetTableDefInfo(i, info);
        EXPECT_EQ(info.m_lAttributes, dbSystemObject) << info.m_strName;
    }

    // A failed Open closes what was open before.
    EXPECT_EQ(DaoErrorOf([&] { db.Open(folder.file("missing.mdb").c_str()); }), DAOERR_FILE_NOT_FOUND);
    EXPECT_FALSE(db.IsOpen());
}

TEST(DaoDatabase, AnsiPathIsConvertedBeforeTheFileIsOpened)
{
    QDB_REQUIRE_JET_FIXTURES();
    qdbtest::TempDir folder;
    // 한글 in UTF-8 on disk, in CP949 from the caller.
    qdbtest::CopyJetFixture("jet4-types.mdb", folder, "\xED\x95\x9C\xEA\xB8\x80.mdb");
    qdbtest::CodePageScope korean(949);
    // The same two characters as the bytes C7 D1 B1 DB. No file has these bytes as its name, so
    // Open succeeds only if the path is converted to UTF-8 first.
    std::string ansiPath = folder.path() + "/\xC7\xD1\xB1\xDB.mdb";
    CDaoDatabase db;
    db.Open(ansiPath.c_str());
    CDaoTableDef def(&db);
    def.Open("Table3");
    EXPECT_EQ(def.GetFieldCount(), 2);
}

// libmdb's name conversion follows MDBICONV and, for Jet 3 files,
// MDB_JET3_CHARSET, in the reader program as it did in the application: a
// conversion to UTF-16 hides every name from the lookup.
TEST(DaoDatabase, TheNameConversionSettingsReachTheReader)
{
    QDB_REQUIRE_JET_FIXTURES();
    qdbtest::TempDir folder;
    const std::string jet3 = qdbtest::CopyJetFixture("jet3-types.mdb", folder);
    const std::string jet4 = qdbtest::CopyJetFixture("jet4-types.mdb", folder);
    struct SettingCase {
        const char *variable;
        std::string file;
        long error;
    };
    // The last two rows differ only in the file: the Jet 3 setting hides the names of a Jet 3 file
    // and has no effect on a Jet 4 one.
    const SettingCase cases[] = {
        {"MDBICONV", jet4, DAOERR_OBJECT_NOT_FOUND},
        {"MDB_JET3_CHARSET", jet3, DAOERR_OBJECT_NOT_FOUND},
        {"MDB_JET3_CHARSET", jet4, 0},
    };
    for (const SettingCase &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " on " + c.file);
        CDaoDatabase db;
        // Opened before the variable is set, so the setting is in force only for the table lookup.
        db.Open(c.file.c_str());
        CDaoTableDef def(&db);
        ::setenv(c.variable, "UTF-16LE", 1);
        // Kept in a variable so that the environment is restored before anything is checked; a
        // setting left behind would spoil later tests.
        const long error = DaoErrorOf([&] { def.Open("Table1"); });
        ::unsetenv(c.variable);
        EXPECT_EQ(error, c.error);
        // The same objects find the table once the variable is gone, so an earlier lookup's
        // setting must not stick. In the last case the definition is already open and is simply
        // opened again.
        def.Open("Table1");
        EXPECT_EQ(def.GetFieldCount(), 9);
    }
}

} // namespace
