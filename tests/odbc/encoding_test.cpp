// Korean text in the caller's ANSI code page passes through PostgreSQL's ANSI
// driver unchanged when the data source declares the matching client encoding.
#include <gtest/gtest.h>

#include <string>

#include <qdb/qdb.h>

#include "odbc/drivers.h"

using namespace qdbtest;

namespace {

struct EncodingCase {
    const char *name;
    UINT codePage;
    OdbcServer (*server)();
    const char *text; // "한글똠" in the code page
};

void PrintTo(const EncodingCase &encoding, std::ostream *out) { *out << encoding.name; }

// 똠 exists in code page 949 but not in EUC-KR, so a narrower conversion shows.
const EncodingCase kCases[] = {
    {"CodePage949", 949, &PostgresUhcServer, "\xC7\xD1\xB1\xDB\x8C\x63"},
    {"CodePage65001", 65001, &PostgresUtf8Server, "\xED\x95\x9C\xEA\xB8\x80\xEB\x98\xA0"},
};
const char kUtf8Hex[] = "ed959ceab880eb98a0";

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

} // namespace

TEST_P(EncodingTest, KoreanTextIsStoredAndReadBackUnchanged)
{
    PrivateOdbcIni();
    const OdbcServer ansi = GetParam().server();
    const OdbcServer unicode = PostgresServer();
    QDB_REQUIRE_ODBC_SERVER(ansi);
    QDB_REQUIRE_ODBC_SERVER(unicode);
    CodePageScope codePage(GetParam().codePage);

    RawOdbc observer(unicode);
    ASSERT_TRUE(observer.ok()) << observer.error();
    const std::string table = FreshName("qdb_korean");
    ASSERT_TRUE(observer.Exec("CREATE TABLE " + table + " (k integer, v varchar(20))")) << observer.error();

    CDBConn conn;
    ASSERT_TRUE(conn.Connect(ansi.dsn.c_str(), ansi.user.c_str(), ansi.password.c_str(), 10));
    const std::string text = GetParam().text;
    EXPECT_TRUE(conn.Execute(("INSERT INTO " + table + " VALUES (1, '" + text + "')").c_str()));
    // The server holds the characters themselves, whatever the client's encoding.
    EXPECT_EQ(kUtf8Hex, observer.Scalar("SELECT encode(convert_to(v, 'UTF8'), 'hex') FROM " + table + " WHERE k = 1"));

    // A value stored by someone else comes back in the caller's code page.
    ASSERT_TRUE(
        observer.Exec("INSERT INTO " + table + " VALUES (2, convert_from(decode('" + kUtf8Hex + "', 'hex'), 'UTF8'))"))
        << observer.error();
    CDBRs rs(&conn);
    ASSERT_TRUE(rs.Execute(("SELECT v FROM " + table + " ORDER BY k").c_str()));
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(rs.Fetch());
        CString value;
        EXPECT_TRUE(rs.GetValue(1, value, 64));
        EXPECT_EQ(text, value.GetString());
    }
    rs.Close();
    conn.Cleanup();
    observer.Exec("DROP TABLE " + table);
}

INSTANTIATE_TEST_SUITE_P(PostgresAnsiDriver, EncodingTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EncodingCase> &info) { return info.param.name; });
