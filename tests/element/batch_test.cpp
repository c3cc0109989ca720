// Batches of a binder against the test servers: each statement form with its
// exact text and its effect read back through a second connection, key
// generation, the duplicate check, failures in the middle of a batch and a
// connection lost for real.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

#include "element/binder_fixture.h"
#include "support/diagnostics_recorder.h"

namespace {

using Statements = std::vector<std::string>;

// The test's table on one server, binders connecting to it as "Admin" with
// the test servers' password, and the trace of their batches.
template <class TestBase> class BinderFixture : public TestBase {
protected:
    // Skips (or fails) the test when the server is missing.
    void OpenTable(const qdbtest::BinderServerCase &server)
    {
        qdbtest::PrivateOdbcIni();
        m_table = std::make_unique<qdbtest::BinderTable>(server);
        if (!m_table->ok())
            QDB_SKIP_OR_FAIL(m_table->missing());
        CDBBind::SetPassword(qdbtest::AdminPassword().c_str());
    }

    void TearDown() override { CDBBind::SetPassword("tolvemar5831"); }

    // A binder on the test's TABLE1, connected as "Admin" (no message box).
    std::unique_ptr<CDBBind> MakeBinder(int autoIncrease = 0, const char *key = "E")
    {
        qdbtest::MessageBoxRecorder boxes;
        auto binder =
            std::make_unique<CDBBind>(m_table->dsn().c_str(), "Table1", m_table->jetFile().c_str(), key, autoIncrease);
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text;
        return binder;
    }

    // Runs a batch and returns the statements it built.
    Statements Batch(CDBBind &binder, int expected = TRUE)
    {
        m_trace.Clear();
        EXPECT_EQ(binder.ExecuteSQL(), expected);
        return m_trace.Statements();
    }

    double Number(const std::string &column, long key)
    {
        return std::strtod(m_table->Value(column, key).c_str(), nullptr);
    }

    std::vector<long> HeldBack(CDBBind &binder)
    {
        CLongArray held;
        binder.GetEqualDataIndex(held);
        std::vector<long> ids;
        for (int i = 0; i < held.GetSize(); ++i)
            ids.push_back(*held.GetAt(i));
        return ids;
    }

    std::unique_ptr<qdbtest::BinderTable> m_table;
    qdbtest::TraceRecorder m_trace;
};

class BinderOnServer : public BinderFixture<::testing::TestWithParam<qdbtest::BinderServerCase>> {
protected:
    void SetUp() override { OpenTable(GetParam()); }
};

// Tests that need one server's own features.
class BinderOnPostgres : public BinderFixture<::testing::Test> {
protected:
    void SetUp() override { OpenTable(qdbtest::BinderServerCases(false).front()); }
};

class BinderOnSqlite : public BinderFixture<::testing::Test> {
protected:
    void SetUp() override { OpenTable(qdbtest::BinderServerCases(false).back()); }
};

// Elements with a key E and a name A, registered in the order given.
struct KeyedElements {
    std::vector<std::unique_ptr<CString>> texts;

    void Add(CDBBind &binder, unsigned long id, const std::string &key, const std::string &name,
             eELEMENTSTATUS status = ADD)
    {
        texts.push_back(std::make_unique<CString>(key.c_str()));
        EXPECT_TRUE(binder.SetRegistElementInfo(id, "E", texts.back().get(), status));
        texts.push_back(std::make_unique<CString>(name.c_str()));
        EXPECT_TRUE(binder.SetRegistElementInfo(id, "A", texts.back().get(), status));
    }
};

TEST_P(BinderOnServer, EachStatementFormHasItsTextAndItsEffect)
{
    auto binder = MakeBinder();
    CString a("Kim"), b("O'Brien"), c("2"), d("12.7"), e("7"), f("2.5"), g("2010-12-29"), h("3.5"), i("1");
    const struct {
        const char *column;
        CString *text;
    } data[] = {{"A", &a}, {"B", &b}, {"C", &c}, {"D", &d}, {"E", &e}, {"F", &f}, {"G", &g}, {"H", &h}, {"I", &i}};
    for (const auto &datum : data)
        ASSERT_TRUE(binder->SetRegistElementInfo(1, datum.column, datum.text, ADD));

    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (A,B,C,D,E,F,G,H,I) VALUES "
                                         "('Kim','O''Brien',2,12,7,2.500000,'2010-12-29',3.500000,'1')"});
    EXPECT_EQ(binder->GetEleStatus(1), ORIGINAL);
    EXPECT_EQ(m_table->Value("A", 7), "Kim");
    EXPECT_EQ(m_table->Value("B", 7), "O'Brien");
    EXPECT_EQ(m_table->Value("C", 7), "2");
    EXPECT_EQ(m_table->Value("D", 7), "12");
    EXPECT_EQ(Number("F", 7), 2.5);
    EXPECT_EQ(m_table->Value("G", 7), "2010-12-29");
    EXPECT_EQ(Number("H", 7), 3.5);
    EXPECT_EQ(Number("I", 7), 1);

    // An ORIGINAL element is not written again.
    EXPECT_TRUE(Batch(*binder).empty());

    a = "Lee";
    f = "0.0000001"; // "%f" would write 0.000000
    i = "0";
    ASSERT_TRUE(binder->SetChangeElementStatus(1, MODIFIED));
    EXPECT_EQ(Batch(*binder), Statements{"UPDATE TABLE1 SET A = 'Lee',B = 'O''Brien',C = 2,D = 12,F = 1e-07,"
                                         "G = '2010-12-29',H = 3.500000,I = '0' WHERE E = 7"});
    EXPECT_EQ(m_table->Value("A", 7), "Lee");
    EXPECT_EQ(Number("F", 7), 0.0000001);
    EXPECT_EQ(Number("I", 7), 0);

    ASSERT_TRUE(binder->SetChangeElementStatus(1, DELETED));
    EXPECT_EQ(Batch(*binder), Statements{"DELETE FROM TABLE1  WHERE E = 7"});
    EXPECT_EQ(binder->GetEleStatus(1), ERROR_);
    EXPECT_TRUE(m_table->Keys().empty());

    // The id registers again (it then holds two positions) and is written once.
    e = "8";
    ASSERT_TRUE(binder->SetRegistElementInfo(1, "E", &e, ADD));
    ASSERT_TRUE(binder->SetRegistElementInfo(1, "A", &a, ADD));
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A) VALUES (8,'Lee')"});
    ASSERT_TRUE(binder->SetChangeElementStatus(1, DELETED));
    EXPECT_EQ(Batch(*binder), Statements{"DELETE FROM TABLE1  WHERE E = 8"});

    // With key saving, the key read at registration addresses the row.
    binder->SetPKDataSave(1);
    CString key("42abc"), name("Park");
    ASSERT_TRUE(binder->SetRegistElementInfo(2, "E", &key, ADD));
    ASSERT_TRUE(binder->SetRegistElementInfo(2, "A", &name, ADD));
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A) VALUES (42,'Park')"});
    key = "43";
    name = "Choi";
    ASSERT_TRUE(binder->SetChangeElementStatus(2, MODIFIED));
    EXPECT_EQ(Batch(*binder), Statements{"UPDATE TABLE1 SET A = 'Choi' WHERE E = 42"});
    EXPECT_EQ(m_table->Value("A", 42), "Choi");
    ASSERT_TRUE(binder->SetChangeElementStatus(2, DELETED));
    EXPECT_EQ(Batch(*binder), Statements{"DELETE FROM TABLE1  WHERE E = 42"});
    EXPECT_TRUE(m_table->Keys().empty());

    // Both deleted elements left their positions behind; CleanUp passes over them.
    EXPECT_TRUE(binder->CleanUp());
}

TEST_P(BinderOnServer, GeneratedKeysCountRowsAddedInTheSameBatch)
{
    auto binder = MakeBinder(1);
    KeyedElements elements;
    for (unsigned long id = 1; id <= 3; ++id)
        elements.Add(*binder, id, "7", "k" + std::to_string(id));
    EXPECT_EQ(Batch(*binder),
              (Statements{"INSERT INTO TABLE1 (E,A) VALUES (0,'k1')", "INSERT INTO TABLE1 (E,A) VALUES (1,'k2')",
                          "INSERT INTO TABLE1 (E,A) VALUES (2,'k3')"}));
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{0, 1, 2}));

    m_table->Insert("E, A", "41, 'theirs'");
    elements.Add(*binder, 4, "7", "k4");
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A) VALUES (42,'k4')"});

    // An element of the key alone is a row with a new key and no other value.
    CString keyOnly("7");
    ASSERT_TRUE(binder->SetRegistElementInfo(5, "E", &keyOnly, ADD));
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E) VALUES (43)"});
    EXPECT_EQ(binder->GetEleStatus(5), ORIGINAL);
    EXPECT_EQ(m_table->Scalar("SELECT COUNT(*) FROM " + m_table->table() + " WHERE E = 43 AND A IS NULL"), "1");

    // Only the flag value 1 generates keys.
    auto own = MakeBinder(2);
    elements.Add(*own, 1, "7", "own");
    EXPECT_EQ(Batch(*own), Statements{"INSERT INTO TABLE1 (E,A) VALUES (7,'own')"});
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{0, 1, 2, 7, 41, 42, 43}));
}

TEST_P(BinderOnServer, DuplicateCheckHoldsBackOnlyWhenTwoStoredRowsMatch)
{
    m_table->Insert("E, A, F", "100, 'Kim', 2.5");
    m_table->Insert("E, A, F", "101, 'Kim', 2.5");
    m_table->Insert("E, A, F", "102, 'Lee', 2.5");
    auto binder = MakeBinder();
    binder->SetEqualDataNotCommit(1);
    CString k1("1"), k2("2"), k3("100"), kim("Kim"), lee("Lee"), w("2.5");
    binder->SetRegistElementInfo(1, "E", &k1, ADD);
    binder->SetRegistElementInfo(1, "A", &kim, ADD);
    binder->SetRegistElementInfo(1, "F", &w, ADD);
    binder->SetRegistElementInfo(2, "E", &k2, ADD);
    binder->SetRegistElementInfo(2, "A", &lee, ADD);
    binder->SetRegistElementInfo(2, "F", &w, ADD);
    // A DELETE is never held back, although its values are stored twice.
    binder->SetRegistElementInfo(3, "E", &k3, DELETED);
    binder->SetRegistElementInfo(3, "A", &kim, DELETED);
    binder->SetRegistElementInfo(3, "F", &w, DELETED);

    EXPECT_EQ(Batch(*binder).size(), 3u);
    EXPECT_EQ(binder->GetEleStatus(1), ADD);
    EXPECT_EQ(binder->GetEleStatus(2), ORIGINAL);
    EXPECT_EQ(binder->GetEleStatus(3), ERROR_);
    EXPECT_EQ(HeldBack(*binder), std::vector<long>{1});
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{2, 101, 102}));

    // Now one stored row matches: the held-back element is written.
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A,F) VALUES (1,'Kim',2.500000)"});
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2, 101, 102}));
    EXPECT_TRUE(HeldBack(*binder).empty());
}

TEST_P(BinderOnServer, HeldBackElementsAreListedInTheFrameworkMapOrder)
{
    m_table->Insert("E, A", "1000, 'dup'");
    m_table->Insert("E, A", "1001, 'dup'");
    auto binder = MakeBinder();
    binder->SetEqualDataNotCommit(1);
    KeyedElements elements;
    for (unsigned long id : {1ul, 16ul, 17ul, 300ul, 33ul})
        elements.Add(*binder, id, std::to_string(id), "dup");
    EXPECT_TRUE(binder->ExecuteSQL());
    // Buckets (id >> 4) % 17 from 0 up; in a bucket the id entered last comes first.
    EXPECT_EQ(HeldBack(*binder), (std::vector<long>{1, 300, 17, 16, 33}));
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1000, 1001}));

    EXPECT_TRUE(binder->CleanUp());
    EXPECT_TRUE(HeldBack(*binder).empty());
}

TEST_P(BinderOnServer, FailingThirdOfFiveKeepsTheFirstTwoCommittedAndTheRestPending)
{
    m_table->Insert("E, A", "3, 'taken'");
    auto binder = MakeBinder();
    KeyedElements elements;
    for (unsigned long id = 1; id <= 5; ++id)
        elements.Add(*binder, id, std::to_string(id), "n" + std::to_string(id));
    EXPECT_EQ(Batch(*binder, FALSE).size(), 3u);
    for (unsigned long id = 1; id <= 5; ++id)
        EXPECT_EQ(binder->GetEleStatus(id), id <= 2 ? ORIGINAL : ADD) << id;
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(m_table->Value("A", 3), "taken");

    ASSERT_TRUE(m_table->raw().Exec("DELETE FROM " + m_table->table() + " WHERE E = 3"));
    EXPECT_EQ(Batch(*binder).size(), 3u);
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_table->Value("A", 3), "n3");
}

TEST_P(BinderOnServer, FailingFirstStatementLeavesLaterBatchesCommitting)
{
    m_table->Insert("E, A", "1, 'taken'");
    auto binder = MakeBinder();
    KeyedElements elements;
    elements.Add(*binder, 1, "1", "mine");
    EXPECT_EQ(Batch(*binder, FALSE).size(), 1u);
    EXPECT_EQ(binder->GetEleStatus(1), ADD);

    ASSERT_TRUE(m_table->raw().Exec("DELETE FROM " + m_table->table() + " WHERE E = 1"));
    elements.Add(*binder, 2, "2", "also mine");
    EXPECT_EQ(Batch(*binder).size(), 2u);
    // Read by another connection: committed, not left in an open transaction.
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2}));
    EXPECT_EQ(m_table->Value("A", 1), "mine");
}

// A batch answered by FALSE tells the diagnostics handler which statement
// failed and what the driver said; the password setting appears nowhere, in
// the failures nor in the statement trace.
TEST_P(BinderOnServer, AFailedBatchTellsItsStatementAndTheDriversWords)
{
    m_table->Insert("E, A", "1, 'taken'");
    // The SQLite driver takes any password: a recognisable one stands in.
    if (GetParam().kind == qdbtest::BinderServerCase::sqlite)
        CDBBind::SetPassword(qdbtest::FreshName("setting").c_str());
    const std::string password = CDBBind::GetPassword().str();
    ASSERT_FALSE(password.empty());
    auto binder = MakeBinder();
    KeyedElements elements;
    elements.Add(*binder, 1, "1", "mine");
    qdbtest::DiagnosticsRecorder recorder;
    recorder.StatementTrace(true);
    const Statements sent = Batch(*binder, FALSE);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<qdbtest::Diagnostic> told = recorder.failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, QDBDIAG_ERROR);
    EXPECT_EQ(told[0].family, QDBDIAG_ELEMENT);
    EXPECT_EQ(told[0].operation, "CDBBind::ExecuteSQL");
    EXPECT_EQ(told[0].state.size(), 5u) << told[0].state;
    EXPECT_FALSE(told[0].message.empty());
    EXPECT_EQ(told[0].sql, sent[0]);
    EXPECT_FALSE(recorder.statements().empty());
    EXPECT_FALSE(recorder.Mentions(password)) << "the password setting is never told";
}

TEST_P(BinderOnServer, QuotesAndBackslashesStayInsideTheirLiteral)
{
    auto binder = MakeBinder();
    const std::vector<std::string> names = {"C:\\dir\\file", "a\\' OR 1=1 -- ", "\\", "it's", "\\\\'\\"};
    KeyedElements elements;
    for (size_t k = 0; k < names.size(); ++k)
        elements.Add(*binder, k + 1, std::to_string(k + 1), names[k]);
    EXPECT_EQ(Batch(*binder).size(), names.size());
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(m_table->Value("A", static_cast<long>(k + 1)), names[k]);

    // The same texts in a condition: the duplicate check finds the one row.
    binder->SetEqualDataNotCommit(1);
    for (unsigned long id = 1; id <= names.size(); ++id)
        binder->SetChangeElementStatus(id, MODIFIED);
    EXPECT_EQ(Batch(*binder).size(), names.size());
    EXPECT_TRUE(HeldBack(*binder).empty());
    EXPECT_EQ(m_table->Scalar("SELECT COUNT(*) FROM " + m_table->table()), std::to_string(names.size()));
}

INSTANTIATE_TEST_SUITE_P(Servers, BinderOnServer, ::testing::ValuesIn(qdbtest::BinderServerCases(true)),
                         qdbtest::BinderCaseName);

// Texts whose double-byte characters the binder's code page and the server
// may split differently, under each code page and the encoding the data
// source declares. Each is written by an UPDATE of its own row and by an
// INSERT, must come back exactly as the binder was given it, and must leave
// every other row as it was. The first four are the values of the attack on
// a server reading UTF-8 while the application is in code page 949 or 932:
// "\xE2\x80" is one character there and "\x9A" a lead byte, so the quote or
// backslash after it looked like a trail byte.
const std::vector<std::string> kReadAsUtf8 = {
    "\xE2\x80\x9A', B = 'PWNED' WHERE 1=1 -- ",
    "\xE2\x80\x9A\\', B = 0x50574E4544 WHERE 1=1 -- ",
    "\xE2\x80\x9A', B = A WHERE 1=1 -- ",
    "\xE2\x80\x9A\\', B = A WHERE 1=1 -- ",
    "O'Brien",
    "C:\\dir\\file",
    "a\\' OR 1=1 -- ",
};
// Code page 932: the trail byte of \x83\x5C (katakana so) and \x95\x5C (the
// kanji for table) is a backslash's byte, and is no backslash.
const std::vector<std::string> kShiftJis = {
    "\x83\x5C",
    "\x95\x5C",
    "\x83\x5C'",
    "\x95\x5C\\",
    "\x83\x5C\\'\x95\x5C",
    "\x95\x5C', B = A WHERE 1=1 -- ",
    "\x83\x5C\\', B = A WHERE 1=1 -- ",
};
// Code page 949 ("han-geul" and a quote and a backslash between them).
const std::vector<std::string> kKorean = {"\xC7\xD1\xB1\xDB", "\xC7\xD1'\xB1\xDB\\",
                                          "\xC7\xD1\\', B = A WHERE 1=1 -- "};
// Code page 65001.
const std::vector<std::string> kUtf8 = {"\xE3\x82\xBD'\\", "\xED\x95\x9C\xEA\xB8\x80\\'"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> all;
    for (const auto &list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

struct HostileCase {
    const char *name;
    qdbtest::BinderServerCase::Kind kind;
    UINT codePage;
    const char *clientEncoding;
    std::vector<std::string> values;
};

void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

// MariaDB's columns take every character (the test server's default is latin1).
const char kMariaDbUnicodeColumns[] =
    "A varchar(100) CHARACTER SET utf8mb4, B varchar(100) CHARACTER SET utf8mb4, C tinyint unsigned, D smallint, "
    "E int PRIMARY KEY, F double, G date, H decimal(19,4), I tinyint";

std::vector<HostileCase> HostileCases()
{
    using Kind = qdbtest::BinderServerCase;
    return {
        {"PostgreSQL_949_UTF8", Kind::postgres, 949, "UTF8", kReadAsUtf8},
        {"PostgreSQL_949_UHC", Kind::postgres, 949, "UHC", kKorean},
        {"PostgreSQL_932_UTF8", Kind::postgres, 932, "UTF8", kReadAsUtf8},
        {"PostgreSQL_932_SJIS", Kind::postgres, 932, "SJIS", kShiftJis},
        {"PostgreSQL_65001_UTF8", Kind::postgres, 65001, "UTF8", Joined({kReadAsUtf8, kUtf8})},
        {"MariaDB_949_utf8mb4", Kind::mariadb, 949, "utf8mb4", kReadAsUtf8},
        {"MariaDB_949_euckr", Kind::mariadb, 949, "euckr", kKorean},
        {"MariaDB_932_utf8mb4", Kind::mariadb, 932, "utf8mb4", kReadAsUtf8},
        {"MariaDB_932_cp932", Kind::mariadb, 932, "cp932", kShiftJis},
        {"MariaDB_65001_utf8mb4", Kind::mariadb, 65001, "utf8mb4", Joined({kReadAsUtf8, kUtf8})},
        {"SQLite_949", Kind::sqlite, 949, nullptr, Joined({kReadAsUtf8, kKorean})},
        {"SQLite_932", Kind::sqlite, 932, nullptr, Joined({kReadAsUtf8, kShiftJis})},
        {"SQLite_65001", Kind::sqlite, 65001, nullptr, Joined({kReadAsUtf8, kUtf8})},
    };
}

class HostileValues : public BinderFixture<::testing::TestWithParam<HostileCase>> {
protected:
    void SetUp() override
    {
        m_codePage = std::make_unique<qdbtest::CodePageScope>(GetParam().codePage);
        for (qdbtest::BinderServerCase server : qdbtest::BinderServerCases(true)) {
            if (server.kind != GetParam().kind)
                continue;
            if (server.kind == qdbtest::BinderServerCase::mariadb)
                server.columns = kMariaDbUnicodeColumns;
            server.clientEncoding = GetParam().clientEncoding;
            OpenTable(server);
        }
    }

    std::unique_ptr<qdbtest::CodePageScope> m_codePage;
};

TEST_P(HostileValues, AreStoredExactlyAndChangeNoOtherRow)
{
    const std::vector<std::string> &values = GetParam().values;
    // Columns A and B of every row, by key: what the table must hold.
    std::map<long, std::pair<std::string, std::string>> expected;
    const auto expectTable = [&] {
        std::vector<std::optional<std::string>> a, b;
        for (const auto &row : expected) {
            a.push_back(row.second.first);
            b.push_back(row.second.second == "<null>" ? std::nullopt : std::optional<std::string>(row.second.second));
        }
        const std::string order = " FROM " + m_table->table() + " ORDER BY E";
        EXPECT_EQ(m_table->raw().Column("SELECT A" + order), a);
        EXPECT_EQ(m_table->raw().Column("SELECT B" + order), b);
    };
    for (long key = 1; key <= static_cast<long>(values.size()) + 1; ++key) {
        m_table->Insert("E, A, B", std::to_string(key) + ", 'before', 'kept'");
        expected[key] = {"before", "kept"};
    }
    // A binder and batches of their own for each value, so that each shows its own effect.
    for (size_t k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(values[k]);
        auto binder = MakeBinder();
        KeyedElements elements;
        const long modified = static_cast<long>(k + 1), added = static_cast<long>(k + 101);
        elements.Add(*binder, modified, std::to_string(modified), values[k], MODIFIED);
        EXPECT_EQ(Batch(*binder).size(), 1u);
        expected[modified].first = values[k];
        expectTable();
        elements.Add(*binder, added, std::to_string(added), values[k]);
        EXPECT_EQ(Batch(*binder).size(), 1u);
        expected[added] = {values[k], "<null>"};
        expectTable();
    }

    // The same texts in the duplicate check's condition find the two rows
    // that hold each, so every element is held back.
    auto binder = MakeBinder();
    binder->SetEqualDataNotCommit(1);
    KeyedElements elements;
    std::vector<long> ids;
    for (size_t k = 0; k < values.size(); ++k) {
        elements.Add(*binder, k + 101, std::to_string(k + 101), values[k], MODIFIED);
        ids.push_back(static_cast<long>(k + 101));
    }
    EXPECT_EQ(Batch(*binder).size(), values.size());
    std::vector<long> held = HeldBack(*binder);
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, ids);
    expectTable();
}

INSTANTIATE_TEST_SUITE_P(CodePagesAndEncodings, HostileValues, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &info) { return info.param.name; });

// The binder's MariaDB session reads no backslash escapes, checked before
// every batch; B records the session that wrote a row.
class BinderOnMariaDb : public BinderFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        qdbtest::BinderServerCase server = qdbtest::BinderServerCases(true).back();
        server.columns = "A varchar(50), B varchar(100) DEFAULT (CONNECTION_ID()), C tinyint unsigned, D smallint, "
                         "E int PRIMARY KEY, F double, G date, H decimal(19,4), I tinyint";
        OpenTable(server);
    }

    // Ends the server session that wrote row `key`, as a server restart or an
    // administrator would.
    void EndSessionOf(long key)
    {
        qdbtest::OdbcServer admin = qdbtest::MariaDbServer();
        admin.user = "Admin";
        admin.password = qdbtest::AdminPassword();
        qdbtest::RawOdbc killer(admin);
        ASSERT_TRUE(killer.ok()) << killer.error();
        ASSERT_TRUE(killer.Exec("KILL CONNECTION " + m_table->Value("B", key))) << killer.error();
    }
};

TEST_F(BinderOnMariaDb, BackslashesAreOrdinaryCharactersInTheStatementTexts)
{
    auto binder = MakeBinder();
    KeyedElements elements;
    elements.Add(*binder, 1, "1", "a\\b'c");
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A) VALUES (1,'a\\b''c')"});
    elements.Add(*binder, 2, "2", "\\'; --");
    EXPECT_EQ(Batch(*binder), Statements{"INSERT INTO TABLE1 (E,A) VALUES (2,'\\''; --')"});
    EXPECT_EQ(m_table->Value("A", 1), "a\\b'c");
    EXPECT_EQ(m_table->Value("A", 2), "\\'; --");
}

// Without knowing how the session reads backslashes the binder writes nothing:
// no statement is even built.
TEST_F(BinderOnMariaDb, ASessionItCannotAskIsNotTakenForOneWithoutEscapes)
{
    auto binder = MakeBinder();
    KeyedElements elements;
    elements.Add(*binder, 1, "1", "first");
    ASSERT_EQ(Batch(*binder).size(), 1u);
    EndSessionOf(1);
    elements.Add(*binder, 2, "2", "a\\', B = A WHERE 1=1 -- ");
    EXPECT_TRUE(Batch(*binder, FALSE).empty());
    EXPECT_EQ(binder->GetEleStatus(2), ADD);
    EXPECT_EQ(m_table->Keys(), std::vector<long>{1});
}

TEST_F(BinderOnPostgres, ConnectionLostMidBatchKeepsCommittedRowsAndPendingElements)
{
    const std::string schema = m_table->table().substr(0, m_table->table().find('.'));
    // The server ends the session that inserts 'boom': the binder's own.
    ASSERT_TRUE(m_table->raw().Exec("CREATE FUNCTION " + schema +
                                    ".end_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "IF NEW.a = 'boom' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                                    "RETURN NEW; END $$"))
        << m_table->raw().error();
    ASSERT_TRUE(m_table->raw().Exec("CREATE TRIGGER end_session BEFORE INSERT ON " + m_table->table() +
                                    " FOR EACH ROW EXECUTE FUNCTION " + schema + ".end_session()"))
        << m_table->raw().error();

    auto binder = MakeBinder();
    qdbtest::MessageBoxRecorder boxes;
    KeyedElements elements;
    const char *names[] = {"a", "b", "boom", "d"};
    for (unsigned long id = 1; id <= 4; ++id)
        elements.Add(*binder, id, std::to_string(id), names[id - 1]);
    EXPECT_EQ(Batch(*binder, FALSE).size(), 3u);
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2}));
    for (unsigned long id = 1; id <= 4; ++id)
        EXPECT_EQ(binder->GetEleStatus(id), id <= 2 ? ORIGINAL : ADD) << id;

    // There is no reconnecting: later batches fail and change nothing.
    EXPECT_FALSE(binder->ExecuteSQL());
    EXPECT_EQ(binder->GetEleStatus(4), ADD);
    binder.reset();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2}));
}

TEST_F(BinderOnPostgres, RefusedFirstCommitKeepsTheElementPending)
{
    // A name may occur once, checked only when the transaction commits.
    ASSERT_TRUE(m_table->raw().Exec("ALTER TABLE " + m_table->table() +
                                    " ADD CONSTRAINT one_name UNIQUE (a) DEFERRABLE INITIALLY DEFERRED"))
        << m_table->raw().error();
    m_table->Insert("E, A", "50, 'taken'");
    auto binder = MakeBinder();
    KeyedElements elements;
    elements.Add(*binder, 1, "1", "taken");
    elements.Add(*binder, 2, "2", "free");
    EXPECT_EQ(Batch(*binder, FALSE).size(), 1u);
    EXPECT_EQ(binder->GetEleStatus(1), ADD);
    EXPECT_EQ(binder->GetEleStatus(2), ADD);
    EXPECT_EQ(m_table->Keys(), std::vector<long>{50});

    ASSERT_TRUE(m_table->raw().Exec("UPDATE " + m_table->table() + " SET a = 'renamed' WHERE e = 50"));
    EXPECT_EQ(Batch(*binder).size(), 2u);
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{1, 2, 50}));
    EXPECT_EQ(m_table->Value("A", 1), "taken");
}

// The binder's own queries, read from the SQLite driver's trace: the key
// query before its INSERT is built, the duplicate query with and without a
// condition, none for an ORIGINAL or a DELETED element.
// A binder whose password setting the server refuses: the driver's state and
// message are told, named after the binder's constructor, and never the password.
TEST_F(BinderOnPostgres, ARefusedLoginTellsTheStateButNotThePasswordSetting)
{
    const std::string wrong = qdbtest::FreshName("wrong-setting");
    CDBBind::SetPassword(wrong.c_str());
    qdbtest::DiagnosticsRecorder recorder;
    qdbtest::MessageBoxRecorder boxes;
    CDBBind binder(m_table->dsn().c_str(), "Table1", m_table->jetFile().c_str(), "E", 0);
    ASSERT_FALSE(recorder.failures().empty());
    const qdbtest::Diagnostic told = recorder.failures().front();
    EXPECT_EQ(told.family, QDBDIAG_ELEMENT);
    EXPECT_EQ(told.operation, "CDBBind::CDBBind");
    EXPECT_EQ(told.state, "08001");
    EXPECT_FALSE(told.message.empty());
    EXPECT_FALSE(recorder.Mentions(wrong));
}

TEST_F(BinderOnSqlite, KeyAndDuplicateQueriesHaveTheirExactTextAndPlace)
{
    m_table->Insert("E, A, F", "100, 'Kim', 2.5");
    m_table->Insert("E, A, F", "101, 'Kim', 2.5");
    auto binder = MakeBinder(1);
    binder->SetEqualDataNotCommit(1);
    CString k1("7"), kim("Kim"), w("2.5"), k2("8"), k3("100"), k4("9");
    binder->SetRegistElementInfo(1, "E", &k1, ADD);
    binder->SetRegistElementInfo(1, "A", &kim, ADD);
    binder->SetRegistElementInfo(1, "F", &w, ADD);
    binder->SetRegistElementInfo(2, "E", &k2, ORIGINAL);
    binder->SetRegistElementInfo(2, "A", &kim, ORIGINAL);
    binder->SetRegistElementInfo(3, "E", &k3, DELETED);
    binder->SetRegistElementInfo(3, "A", &kim, DELETED);
    binder->SetRegistElementInfo(4, "E", &k4, ADD);

    const long offset = m_table->SentOffset();
    EXPECT_TRUE(binder->ExecuteSQL());
    EXPECT_EQ(
        m_table->SentSince(offset),
        (Statements{"Select Max(E) + 1 from TABLE1 ", "Select Count(*) from  TABLE1 Where A = 'Kim' and F = 2.500000 ",
                    "DELETE FROM TABLE1  WHERE E = 100", "Select Max(E) + 1 from TABLE1 ",
                    "Select Count(*) from  TABLE1 ", "INSERT INTO TABLE1 (E) VALUES (102)"}));
    EXPECT_EQ(binder->GetEleStatus(1), ADD);
    EXPECT_EQ(binder->GetEleStatus(4), ORIGINAL);
    EXPECT_EQ(m_table->Keys(), (std::vector<long>{101, 102}));
}

} // namespace
