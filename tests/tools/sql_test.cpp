// qdb sql: the statements of a text in turn, queries written as CSV byte for
// byte as the sqlite3 shell writes them, as JSON and as a box; commands run
// and read back through the raw engine; failures in one line.
#include <fstream>

#include <gtest/gtest.h>

#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RawDb;
using qdbtest::RunProcess;
using qdbtest::RunQdb;

// The sqlite3 shell as `sqlite3 -csv -header` runs, without any start-up file.
qdbtest::ProcessRun Sqlite3Csv(const std::string &file, const std::string &sql)
{
    // The options stand before the file name and the SQL text. The arguments go to the program as
    // a list with no command shell between, so quotes and semicolons in the SQL need no escaping.
    return RunProcess("sqlite3", {"-batch", "-init", "/dev/null", "-csv", "-header", file, sql});
}

// Every test starts from a fresh folder and a newly filled parts table, so a test may change the
// file without affecting another.
class ToolSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rows gather values that are easy to write wrongly: NULL beside empty text and the
        // text 'NULL', quotes, commas, a line break and a tab inside text, a blob with a zero
        // byte, both ends of the 64-bit integer range, and 1e999, which overflows to infinity. The
        // unnamed RawDb object is gone by the end of the statement, before a test starts the tool.
        RawDb(m_file).Exec("CREATE TABLE parts(id INTEGER, name TEXT, note TEXT, weight REAL, data BLOB);"
                           "INSERT INTO parts VALUES"
                           " (1, NULL, '', 0.1, NULL),"
                           " (2, 'say \"hi\"', 'a,b', 1.0, x'41'),"
                           " (3, '한글 부품', 'O''Brien', 1e20, x''),"
                           " (4, ' lead', 'line1' || char(10) || 'line2', -2.5e-7, x'610062'),"
                           " (5, 'tab', 'x' || char(9) || 'y', 123456789.123456789, NULL),"
                           " (-9223372036854775808, 'min', NULL, 1.0 / 3, NULL),"
                           " (9223372036854775807, '€uro', '007', 1e999, NULL),"
                           " (8, 'NULL', 'plain', -1e999, NULL),"
                           " (9, 'ＡＢ', 'wide', 0.1 + 0.2, NULL);");
    }

    // m_dir must stay declared before m_file, because members are initialized in declaration order
    // and m_file's initializer calls m_dir.
    qdbtest::TempDir m_dir;
    const std::string m_file = m_dir.file("parts.qdb");
};

TEST_F(ToolSql, CsvIsByteForByteWhatTheSqlite3ShellWrites)
{
    // The queries cover stored values, computed columns with a comma in a heading, aggregates, and
    // several statements in one text, among them one with a quoted heading and one that finds no
    // rows.
    const char *queries[] = {
        "SELECT * FROM parts ORDER BY id",
        "SELECT id, weight * 2 AS \"double, weight\", x'610062', name || '!' FROM parts WHERE id > 2",
        "SELECT count(*), sum(weight), avg(id), group_concat(name, ';') FROM parts",
        "SELECT 1; SELECT 'two' AS \"a \"\"quoted\"\" name\"; SELECT * FROM parts WHERE 0; SELECT NULL, ''",
    };
    for (const char *sql : queries) {
        SCOPED_TRACE(sql);
        const auto shell = Sqlite3Csv(m_file, sql);
        // If the shell itself failed, its output would be no measure for the tool, so the test
        // stops here rather than compare.
        ASSERT_EQ(shell.status, 0) << shell.err;
        const auto tool = RunQdb({"sql", m_file, sql, "--format", "csv"});
        EXPECT_EQ(tool.status, 0) << tool.err;
        EXPECT_EQ(tool.err, "");
        EXPECT_EQ(tool.out, shell.out);
    }
    // CSV is what a pipe gets without asking.
    EXPECT_EQ(RunQdb({"sql", m_file, queries[0]}).out, Sqlite3Csv(m_file, queries[0]).out);
}

// A statement that yields columns is a query, whatever its first word; the
// others are commands, which write nothing. Each is committed as it runs.
TEST_F(ToolSql, QueriesAreTheStatementsWithColumnsAndCommandsRunInTurn)
{
    // Table u goes from 1, 2 to 2, 3 with the UPDATE, and the DELETE leaves 2. The INSERT prints
    // because RETURNING gives it a column. Setting user_version prints nothing, while reading it
    // prints 7. The comment and the blanks after the last semicolon must not count as statements.
    const std::string sql = "CREATE TABLE u(a); INSERT INTO u VALUES (1), (2) RETURNING a * 10 AS tens;\n"
                            "-- a comment between statements\n"
                            "PRAGMA user_version = 7; PRAGMA user_version; UPDATE u SET a = a + 1;"
                            "VALUES (1, 'x'); SELECT a FROM u ORDER BY a; DELETE FROM u WHERE a = 3 ;  ";
    const auto tool = RunQdb({"sql", m_file, sql, "--format", "csv"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.out, "tens\n10\n20\nuser_version\n7\ncolumn1,column2\n1,x\na\n2\n3\n");

    // A second connection reads the file after the tool has ended, so it sees only what was really
    // committed.
    RawDb raw(m_file);
    EXPECT_EQ(raw.Query("SELECT a FROM u"), (qdbtest::Rows{{"2"}}));
    EXPECT_EQ(raw.Scalar("PRAGMA user_version"), 7);
}

TEST_F(ToolSql, TheFirstFailingStatementEndsTheRunAndWhatRanBeforeStays)
{
    // The unique column lets a case fail while a statement runs, next to cases that fail while one
    // is prepared.
    RawDb(m_file).Exec("CREATE TABLE k(a UNIQUE); INSERT INTO k VALUES (1);");
    const struct {
        const char *sql;
        const char *said;
    } cases[] = {
        {"INSERT INTO k VALUES (2); SELECT * FROM nosuch; INSERT INTO k VALUES (3)",
         "statement 2: no such table: nosuch"},
        {"INSERT INTO k VALUES (2); INSERT INTO k VALUES (1); INSERT INTO k VALUES (3)",
         "statement 2: UNIQUE constraint failed: k.a"},
        {"INSERT INTO k VALUES (2); SELEC 1; INSERT INTO k VALUES (3)", "statement 2: near \"SELEC\": syntax error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each case inserts 2 first, so the row left by the case before must go, or the first
        // statement would already break the unique constraint.
        RawDb(m_file).Exec("DELETE FROM k WHERE a > 1");
        const auto tool = RunQdb({"sql", m_file, c.sql});
        EXPECT_EQ(tool.status, 1);
        ASSERT_EQ(qdbtest::Lines(tool.err).size(), 1u) << tool.err;
        // Statements are counted from 1, so the failing one in the middle is number 2.
        EXPECT_NE(tool.err.find("qdb: sql: " + std::string(c.said)), std::string::npos) << tool.err;
        // Row 2 shows that the first statement was kept, even where the second is a syntax error,
        // so the text is not checked as a whole beforehand. The absence of 3 shows that nothing
        // after the failure ran.
        EXPECT_EQ(RawDb(m_file).Query("SELECT a FROM k ORDER BY a"), (qdbtest::Rows{{"1"}, {"2"}}));
    }
}

TEST_F(ToolSql, JsonHasEveryTypeAndStaysValidUtf8)
{
    // The second query's condition matches only the row with the largest id, whose weight is
    // infinite.
    const auto tool = RunQdb({"sql", m_file,
                              "SELECT id, name, note, weight, data FROM parts WHERE id IN (1, 2, 3, 4, 9) ORDER BY id;"
                              "SELECT weight FROM parts WHERE id > 9000 ORDER BY id",
                              "--format", "json"});
    EXPECT_EQ(tool.status, 0) << tool.err;
    // Each query gives one object on a line of its own. Blobs are written as hexadecimal text, so
    // x'41' becomes "41" and an empty blob looks like empty text. JSON has no infinity, so that
    // value appears as the oversized number 9.0e+999, and 0.1 + 0.2 is rounded to 0.3.
    EXPECT_EQ(tool.out, "{\"columns\":[\"id\",\"name\",\"note\",\"weight\",\"data\"],\"rows\":["
                        "[1,null,\"\",0.1,null],"
                        "[2,\"say \\\"hi\\\"\",\"a,b\",1.0,\"41\"],"
                        "[3,\"한글 부품\",\"O'Brien\",1.0e+20,\"\"],"
                        "[4,\" lead\",\"line1\\nline2\",-2.5e-07,\"610062\"],"
                        "[9,\"ＡＢ\",\"wide\",0.3,null]]}\n"
                        "{\"columns\":[\"weight\"],\"rows\":[[9.0e+999]]}\n");
}

// On a terminal: the drawn table, NULL dimmed and apart from the text "NULL"
// and from the empty text, control characters shown as escapes rather than
// sent to the terminal, wide characters two columns wide.
TEST_F(ToolSql, OnATerminalTheBoxTellsNullFromTextAndShowsControlsAsEscapes)
{
    // The last row holds a bell and a colour sequence; sent raw, they would sound and recolour the
    // terminal.
    RawDb(m_file).Exec("CREATE TABLE shown(a, b); INSERT INTO shown VALUES (NULL, ''), ('NULL', 'ＡＢ'),"
                       " ('bell' || char(7) || char(27) || '[31m', 3);");
    const auto run = qdbtest::RunQdbOnTerminal({"sql", m_file, "SELECT a, b FROM shown"});
    EXPECT_EQ(run.status, 0);
    // Column a is 16 wide: "bell" takes 4, the two escapes 4 each and "[31m" 4. The dimming codes
    // around NULL take no width, so 12 blanks follow its 4 letters. ＡＢ fills 4 columns with two
    // characters. Lines end in \r\n because the terminal adds the carriage return.
    EXPECT_EQ(run.out, "┌──────────────────┬──────┐\r\n"
                       "│ a                │ b    │\r\n"
                       "├──────────────────┼──────┤\r\n"
                       "│ \x1b[2mNULL\x1b[0m             │      │\r\n"
                       "│ NULL             │ ＡＢ │\r\n"
                       "│ bell\\x07\\x1b[31m │    3 │\r\n"
                       "└──────────────────┴──────┘\r\n");

    const auto piped = RunQdb({"sql", m_file, "SELECT a, b FROM shown", "--format", "box", "--null", "(null)"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(piped.out.find("│ (null)           │      │\n"), std::string::npos) << piped.out;
    // Neither dimming codes nor the escape character stored in the data may reach a pipe, even
    // when the box format is asked for.
    EXPECT_EQ(piped.out.find('\x1b'), std::string::npos);
}

TEST_F(ToolSql, AMissingFileIsNotCreatedAndAFileThatIsNoDatabaseIsSaidSo)
{
    const std::string missing = m_dir.file("missing.qdb");
    const auto none = RunQdb({"sql", missing, "SELECT 1"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "qdb: " + missing + ": no such file\n");
    // SQLite creates a missing file by default when it opens one, so the file's absence is checked
    // as well as the message.
    EXPECT_FALSE(qdbtest::FileExists(missing));

    const std::string text = m_dir.file("notes.qdb");
    const std::string bytes = "These are notes, not a database file, long enough to fill a header.\n";
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool reads it.
        std::ofstream(text) << bytes;
    }
    const auto notDatabase = RunQdb({"sql", text, "SELECT 1"});
    EXPECT_EQ(notDatabase.status, 1);
    EXPECT_NE(notDatabase.err.find("file is not a database"), std::string::npos) << notDatabase.err;
    EXPECT_EQ(qdbtest::Lines(notDatabase.err).size(), 1u);
    // The refused file must keep its exact bytes.
    EXPECT_EQ(qdbtest::FileBytes(text), bytes);

    // A folder does exist, so it needs an answer different from that for a missing file.
    const auto folder = RunQdb({"sql", m_dir.path(), "SELECT 1"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("a folder"), std::string::npos);
}

} // namespace
