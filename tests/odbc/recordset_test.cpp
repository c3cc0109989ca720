// CDBRs against each driver: typed reads of real column types with their NULL
// rules, long binary values both ways, and the statement's life.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <qdb/qdb.h>

#include "odbc/drivers.h"

using namespace qdbtest;

namespace {

// Byte i is (i * 131 + 7) mod 256: 7, 138, 13, 144, 19 and so on. As 131 is odd, any 256 bytes in
// a row hold each byte value once, zero included, so code that stopped at a zero byte or changed
// high bytes would show in the long values.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

} // namespace

// Runs the CDBRs checks against each driver case. m_conn is the library connection under test,
// while the tables are filled through a separate RawOdbc connection, so a wrong read cannot be
// hidden by an equally wrong write.
class RecordsetTest : public OdbcDriverTest {
protected:
    // One row of values and one row of NULLs, ordered by k.
    std::string NewValuesTable()
    {
        const OdbcDriverCase &driver = GetParam();
        const std::string table = NewTable(std::string("k integer, i integer, d ") + driver.doubleType + ", t " +
                                           driver.timestampType + ", s varchar(100), b " + driver.blobType);
        RawOdbc raw(m_server);
        EXPECT_TRUE(raw.Exec("INSERT INTO " + table +
                             " VALUES (1, 298, -2.5, '2010-12-29 13:45:10.5', 'abcdefghijklmnopqrst', NULL)"))
            << raw.error();
        // Only k is named, so the other columns of row 2 become NULL.
        EXPECT_TRUE(raw.Exec("INSERT INTO " + table + " (k) VALUES (2)")) << raw.error();
        return table;
    }
};

TEST_P(RecordsetTest, ReadsEachTypeOfValue)
{
    const std::string table = NewValuesTable();
    CDBRs rs(&m_conn);
    // Each column is read once: a second read of a column continues after what was read.
    const std::string sql = "SELECT i, i, d, d, t, t, s, s, i FROM " + table + " WHERE k = 1";
    ASSERT_TRUE(rs.Execute(sql.c_str()));
    // Both sides are const char pointers, so this compares addresses and not text: CDBRs hands
    // back the caller's own pointer, and sql has to outlive its use.
    EXPECT_EQ(sql.c_str(), rs.GetszSQL()) << "the caller's own text pointer";
    ASSERT_TRUE(rs.Fetch());

    int number = 0;
    char low = 0;
    double real = 0;
    float single = 0;
    EXPECT_TRUE(rs.GetValue(1, number));
    EXPECT_EQ(298, number);
    EXPECT_TRUE(rs.GetValue(2, low));
    // 298 is 0x12A, so a char receives 0x2A, which is 42.
    EXPECT_EQ(static_cast<char>(298 & 0xff), low) << "the low 8 bits";
    EXPECT_TRUE(rs.GetValue(3, real));
    EXPECT_DOUBLE_EQ(-2.5, real);
    EXPECT_TRUE(rs.GetValue(4, single));
    EXPECT_FLOAT_EQ(-2.5f, single);

    CTime time;
    EXPECT_TRUE(rs.GetValue(5, time));
    EXPECT_EQ(CTime(2010, 12, 29, 13, 45, 10).GetTime(), time.GetTime()) << "local time, fraction dropped";
    SYSTEMTIME parts;
    // The 0xff fill makes a field that GetValue leaves untouched show up. wDayOfWeek must be
    // written as 0 although the date is a Wednesday, which SYSTEMTIME numbers 3, so callers cannot
    // take the weekday from it.
    std::memset(&parts, 0xff, sizeof parts);
    EXPECT_TRUE(rs.GetValue(6, parts));
    EXPECT_EQ(2010, parts.wYear);
    EXPECT_EQ(12, parts.wMonth);
    EXPECT_EQ(29, parts.wDay);
    EXPECT_EQ(13, parts.wHour);
    EXPECT_EQ(45, parts.wMinute);
    EXPECT_EQ(10, parts.wSecond);
    EXPECT_EQ(0, parts.wMilliseconds);
    EXPECT_EQ(0, parts.wDayOfWeek);

    // Text is cut to the buffer, terminated, and still a success.
    char buffer[10];
    EXPECT_TRUE(rs.GetValue(7, buffer, sizeof buffer));
    EXPECT_STREQ("abcdefghi", buffer);
    CString text;
    // The limit counts the terminator here as well: 10 leaves 9 of the 20 characters.
    EXPECT_TRUE(rs.GetValue(8, text, 10));
    EXPECT_STREQ("abcdefghi", text);
    EXPECT_EQ(9, text.GetLength());

    // A column read again gives its value again or leaves the target alone,
    // never a made-up number.
    int again = 11;
    EXPECT_TRUE(rs.GetValue(9, number));
    // The start value 11 differs from the stored 298, which lets the check below tell an untouched
    // target from a repeated value and from anything else.
    EXPECT_TRUE(rs.GetValue(9, again));
    EXPECT_TRUE(again == 11 || again == 298) << again;

    // Executing again without Close starts a new result, so the columns can be read afresh; with
    // room for 100 the text arrives whole.
    ASSERT_TRUE(rs.Execute(sql.c_str()));
    ASSERT_TRUE(rs.Fetch());
    EXPECT_TRUE(rs.GetValue(7, text, 100));
    EXPECT_STREQ("abcdefghijklmnopqrst", text);
    EXPECT_FALSE(rs.Fetch());
    EXPECT_FALSE(rs.Fetch()) << "still no row after the last one";
}

// GetValue answers TRUE for NULL, so its result does not reveal one. The targets start with
// recognisable values because the rules differ by type: numbers and single characters stay as they
// were, while times, text and binary values are emptied.
TEST_P(RecordsetTest, NullValuesFollowTheirRules)
{
    const std::string table = NewValuesTable();
    CDBRs rs(&m_conn);
    ASSERT_TRUE(rs.Execute(("SELECT i, i, d, d, t, t, s, s, b FROM " + table + " WHERE k = 2").c_str()));
    ASSERT_TRUE(rs.Fetch());

    int number = 17;
    char low = 'x';
    double real = 1.25;
    float single = 0.5f;
    EXPECT_TRUE(rs.GetValue(1, number));
    EXPECT_EQ(17, number) << "NULL leaves an int as it was";
    EXPECT_TRUE(rs.GetValue(2, low));
    EXPECT_EQ('x', low);
    EXPECT_TRUE(rs.GetValue(3, real));
    EXPECT_EQ(1.25, real);
    EXPECT_TRUE(rs.GetValue(4, single));
    EXPECT_EQ(0.5f, single);

    CTime time(1234567890);
    EXPECT_TRUE(rs.GetValue(5, time));
    EXPECT_EQ(0, time.GetTime()) << "NULL gives the zero time";
    SYSTEMTIME parts;
    std::memset(&parts, 0xff, sizeof parts);
    EXPECT_TRUE(rs.GetValue(6, parts));
    // The whole structure is compared, so each byte of the 0xff fill must have been overwritten.
    const SYSTEMTIME zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &parts, sizeof parts));

    char buffer[8] = "filled";
    EXPECT_TRUE(rs.GetValue(7, buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    CString text("filled");
    EXPECT_TRUE(rs.GetValue(8, text, 50));
    EXPECT_TRUE(text.IsEmpty());

    CLongBinary binary;
    EXPECT_TRUE(rs.GetValue(9, binary));
    EXPECT_EQ(nullptr, binary.m_hData);
    EXPECT_EQ(0u, binary.m_dwDataLength);
}

TEST_P(RecordsetTest, LongBinaryValuesTravelByteForByte)
{
    const std::string table = NewTable(std::string("k integer, b ") + GetParam().blobType);
    RawOdbc raw(m_server);
    ASSERT_TRUE(raw.ok()) << raw.error();
    // The sizes cover an empty value, a short one and 1572867 bytes. The last is 24 times the
    // 65536-byte buffer of RawOdbc::Column plus 3, so it cannot be read in one piece and does not
    // end on a buffer boundary.
    const size_t sizes[] = {0, 5, 1536 * 1024 + 3};
    int key = 0;
    for (size_t size : sizes) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const std::string bytes = Pattern(size);

        // Written by the library, read back with plain ODBC calls.
        const int written = ++key;
        CDBRs writer(&m_conn);
        const std::string insert = "INSERT INTO " + table + " VALUES (" + std::to_string(written) + ", ?)";
        ASSERT_TRUE(writer.WriteBinary(insert.c_str(), const_cast<char *>(bytes.data()), static_cast<long>(size)));
        const auto stored = raw.Column("SELECT b FROM " + table + " WHERE k = " + std::to_string(written), true);
        ASSERT_EQ(1u, stored.size()) << raw.error();
        // A write of zero bytes has to store an empty value, not NULL, which Column would return
        // as nullopt.
        ASSERT_TRUE(stored[0].has_value());
        // Comparing inside EXPECT_TRUE keeps a mismatch to the short message, where EXPECT_EQ
        // would print both values.
        EXPECT_TRUE(bytes == *stored[0]) << "stored " << stored[0]->size() << " bytes";

        // Written with plain ODBC calls, read by the library.
        const int prepared = ++key;
        ASSERT_TRUE(raw.ExecWithBinary("INSERT INTO " + table + " VALUES (" + std::to_string(prepared) + ", ?)", bytes))
            << raw.error();
        CDBRs reader(&m_conn);
        ASSERT_TRUE(reader.Execute(("SELECT b FROM " + table + " WHERE k = " + std::to_string(prepared)).c_str()));
        ASSERT_TRUE(reader.Fetch());
        CLongBinary value;
        ASSERT_TRUE(reader.GetValue(1, value));
        if (size == 0) {
            EXPECT_EQ(nullptr, value.m_hData) << "an empty value leaves the target empty";
            EXPECT_EQ(0u, value.m_dwDataLength);
            continue;
        }
        ASSERT_NE(nullptr, value.m_hData);
        ASSERT_EQ(size, value.m_dwDataLength);
        // The block is exactly as large as the value, with no spare byte or terminator after it.
        EXPECT_EQ(size, GlobalSize(value.m_hData));
        EXPECT_EQ(0, std::memcmp(bytes.data(), GlobalLock(value.m_hData), size));
        GlobalUnlock(value.m_hData);

        // Reading again into a filled target replaces its block.
        ASSERT_TRUE(reader.Execute(("SELECT b FROM " + table + " WHERE k = " + std::to_string(written)).c_str()));
        ASSERT_TRUE(reader.Fetch());
        ASSERT_TRUE(reader.GetValue(1, value));
        EXPECT_EQ(size, value.m_dwDataLength);
        EXPECT_EQ(0, std::memcmp(bytes.data(), GlobalLock(value.m_hData), size));
    }
}

TEST_P(RecordsetTest, EachStatementReplacesTheLastOne)
{
    const std::string table = NewTable("a integer");
    RawOdbc raw(m_server);
    ASSERT_TRUE(raw.Exec("INSERT INTO " + table + " VALUES (1)") && raw.Exec("INSERT INTO " + table + " VALUES (2)"))
        << raw.error();

    CDBRs rs(&m_conn);
    EXPECT_EQ(&m_conn, rs.GetConnection());
    const std::string both = "SELECT a FROM " + table + " ORDER BY a";
    ASSERT_TRUE(rs.Execute(both.c_str()));
    ASSERT_TRUE(rs.Fetch());
    // A second statement while rows are still pending.
    const std::string second = "SELECT a FROM " + table + " WHERE a = 2";
    ASSERT_TRUE(rs.Execute(second.c_str()));
    EXPECT_EQ(second.c_str(), rs.GetszSQL());
    int value = 0;
    ASSERT_TRUE(rs.Fetch());
    ASSERT_TRUE(rs.GetValue(1, value));
    EXPECT_EQ(2, value);
    EXPECT_FALSE(rs.Fetch());

    // A refused WriteBinary still releases the statement before it.
    ASSERT_TRUE(rs.Execute(both.c_str()));
    ASSERT_TRUE(rs.Fetch());
    EXPECT_FALSE(rs.WriteBinary(nullptr, nullptr, 0));
    EXPECT_FALSE(rs.Fetch()) << "the second row went with the first statement";

    // A statement without rows, then a failing one that stays for its error.
    const std::string update = "UPDATE " + table + " SET a = 3 WHERE a = 2";
    ASSERT_TRUE(rs.Execute(update.c_str()));
    // An UPDATE yields no result set, so Fetch just answers FALSE; that the row did change is
    // confirmed by counting over the separate connection.
    EXPECT_FALSE(rs.Fetch());
    EXPECT_EQ("1", raw.Scalar("SELECT count(*) FROM " + table + " WHERE a = 3"));
    EXPECT_FALSE(rs.Execute("SELECT nothing FROM qdb_no_such_table"));
    // IsOpen reports the held statement, not success: it remains TRUE after the failed Execute
    // until Close.
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(update.c_str(), rs.GetszSQL()) << "only a successful Execute changes the text";
    EXPECT_FALSE(rs.Fetch());
    rs.Close();
    EXPECT_FALSE(rs.IsOpen());
}

// A refused read leaves its target alone: number stays 5 and buffer stays "abc". The refused
// writes are a null data pointer with a length of 4 and a null statement.
TEST_P(RecordsetTest, ReadsBeforeARowOrWithoutRoomFail)
{
    const std::string table = NewValuesTable();
    CDBRs rs(&m_conn);
    ASSERT_TRUE(rs.Execute(("SELECT i, s FROM " + table + " WHERE k = 1").c_str()));
    int number = 5;
    EXPECT_FALSE(rs.GetValue(1, number)) << "before the first Fetch";
    EXPECT_EQ(5, number);
    ASSERT_TRUE(rs.Fetch());
    char buffer[4] = "abc";
    EXPECT_FALSE(rs.GetValue(2, buffer, 0)) << "no room even for the terminator";
    EXPECT_STREQ("abc", buffer);
    CString text("kept?");
    EXPECT_FALSE(rs.GetValue(2, text, 0));
    EXPECT_FALSE(rs.WriteBinary("INSERT INTO nowhere VALUES (?)", nullptr, 4)) << "no data for 4 bytes";
    EXPECT_FALSE(rs.WriteBinary(nullptr, buffer, 1));
}

// Each TEST_P above runs once for each entry of OdbcDriverCases().
INSTANTIATE_TEST_SUITE_P(Drivers, RecordsetTest, testing::ValuesIn(OdbcDriverCases()), DriverCaseName);

// A plain TEST, since it needs no driver: neither a missing connection nor one that was never
// connected may open a statement.
TEST(RecordsetWithoutConnection, OpensNothing)
{
    CDBRs rs;
    EXPECT_EQ(nullptr, rs.GetConnection());
    EXPECT_FALSE(rs.Execute("SELECT 1"));
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_FALSE(rs.Fetch());
    EXPECT_FALSE(rs.WriteBinary("INSERT INTO t VALUES (?)", nullptr, 0));
    int value = 3;
    EXPECT_FALSE(rs.GetValue(1, value));
    CLongBinary binary;
    EXPECT_FALSE(rs.GetValue(1, binary));

    CDBConn closed;
    rs.SetConnection(&closed);
    EXPECT_EQ(&closed, rs.GetConnection());
    EXPECT_FALSE(rs.Execute("SELECT 1"));
    CString text;
    // With no diagnostics to report, the call still succeeds and leaves both labels followed by
    // nothing.
    EXPECT_TRUE(rs.GetErrorString(text));
    EXPECT_STREQ("state : \nmessage : ", text);
}
