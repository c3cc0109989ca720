// qdb info: the tables with their row counts, the views, and every column as
// the engine describes it, where a plain cut of the CREATE text goes wrong
// (NUMERIC(10,2), table constraints, quoted names, generated columns).
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "support/raw_db.h"
#include "tools/tool_process.h"

namespace {

using qdbtest::RunQdb;

class ToolInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // NUMERIC(10,2) has a comma inside its type, the CHECK is a list item that is no column,
        // and the doubled quote stands for a single one, so that column is called odd "name. The
        // table pairs adds columns without a type and a key made of two columns. The INSERT names
        // only id and price, because twice is computed and cannot be given a value.
        qdbtest::RawDb(m_file).Exec(
            "CREATE TABLE parts(id INTEGER PRIMARY KEY, price NUMERIC(10,2) NOT NULL DEFAULT 0, \"odd \"\"name\" TEXT,"
            " twice INT GENERATED ALWAYS AS (id * 2) VIRTUAL, CHECK (price >= 0));"
            "CREATE TABLE pairs(a, b, PRIMARY KEY (a, b));"
            "INSERT INTO parts(id, price) VALUES (1, 1.5), (2, 2);"
            "CREATE VIEW cheap AS SELECT id, price FROM parts WHERE price < 2;");
    }

    // m_dir has to be declared before m_file, whose initializer calls it; members are initialized
    // in order of declaration.
    qdbtest::TempDir m_dir;
    const std::string m_file = m_dir.file("info.qdb");
};

TEST_F(ToolInfo, EveryColumnIsDescribedAsTheEngineKeepsIt)
{
    const auto text = RunQdb({"info", m_file});
    EXPECT_EQ(text.status, 0) << text.err;
    // The number after PRIMARY KEY is the column's place in the key, so a and b of pairs show 1
    // and 2. The CHECK yields no line, an untyped column shows only its name, and the view's price
    // keeps the declared type but not NOT NULL or the default.
    EXPECT_EQ(text.out, m_file + ": 2 tables, 1 view\n"
                                 "table parts: 2 rows\n"
                                 "  id INTEGER PRIMARY KEY (1)\n"
                                 "  price NUMERIC(10,2) NOT NULL DEFAULT 0\n"
                                 "  odd \"name TEXT\n"
                                 "  twice INT GENERATED VIRTUAL\n"
                                 "table pairs: 0 rows\n"
                                 "  a PRIMARY KEY (1)\n"
                                 "  b PRIMARY KEY (2)\n"
                                 "view cheap\n"
                                 "  id INTEGER\n"
                                 "  price NUMERIC(10,2)\n");

    const auto json = RunQdb({"info", m_file, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The common tail of a column with no constraint, default or key, including the brace that
    // closes its object. It serves odd "name and both columns of the view.
    const std::string plain = ",\"not_null\":false,\"default\":null,\"primary_key\":0,\"hidden\":0}";
    // The default of price is the string "0" because SQLite reports a default as its SQL text, and
    // a column without a type gets an empty string. A hidden value of 2 is SQLite's mark for a
    // virtual generated column, here twice.
    EXPECT_EQ(json.out, "{\"file\":\"" + m_file +
                            "\",\"tables\":[{\"name\":\"parts\",\"rows\":2,\"columns\":["
                            "{\"name\":\"id\",\"type\":\"INTEGER\",\"not_null\":false,\"default\":null,"
                            "\"primary_key\":1,\"hidden\":0},"
                            "{\"name\":\"price\",\"type\":\"NUMERIC(10,2)\",\"not_null\":true,\"default\":\"0\","
                            "\"primary_key\":0,\"hidden\":0},"
                            "{\"name\":\"odd \\\"name\",\"type\":\"TEXT\"" +
                            plain +
                            ","
                            "{\"name\":\"twice\",\"type\":\"INT\",\"not_null\":false,\"default\":null,"
                            "\"primary_key\":0,\"hidden\":2}]},"
                            "{\"name\":\"pairs\",\"rows\":0,\"columns\":["
                            "{\"name\":\"a\",\"type\":\"\",\"not_null\":false,\"default\":null,\"primary_key\":1,"
                            "\"hidden\":0},"
                            "{\"name\":\"b\",\"type\":\"\",\"not_null\":false,\"default\":null,\"primary_key\":2,"
                            "\"hidden\":0}]}],"
                            "\"views\":[{\"name\":\"cheap\",\"columns\":[{\"name\":\"id\",\"type\":\"INTEGER\"" +
                            plain + ",{\"name\":\"price\",\"type\":\"NUMERIC(10,2)\"" + plain + "]}]}\n");
}

TEST_F(ToolInfo, AMissingFileAndAFileThatIsNoDatabaseFail)
{
    const std::string missing = m_dir.file("missing.qdb");
    const auto none = RunQdb({"info", missing, "--json"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "qdb: " + missing + ": no such file\n");
    // SQLite can create a file that it is asked to open, so the error message alone would not
    // prove that none was left behind.
    EXPECT_FALSE(qdbtest::FileExists(missing));

    const std::string notes = m_dir.file("notes.qdb");
    qdbtest::RawDb(notes).Exec("CREATE TABLE t(a)");
    {
        // The same size, other bytes: no longer a database file.
        std::string bytes = qdbtest::FileBytes(notes);
        // This overwrites the header that SQLite recognizes a database by. The file must not end
        // up empty, since SQLite accepts an empty file as an empty database.
        std::fill(bytes.begin(), bytes.end(), 'x');
        // The unnamed stream is closed at the end of this statement, so the bytes are on file
        // before the tool starts.
        std::ofstream(notes, std::ios::binary) << bytes;
    }
    const auto notDatabase = RunQdb({"info", notes});
    EXPECT_EQ(notDatabase.status, 1);
    // Code 26 is SQLITE_NOTADB, the engine's own result, passed on with its message.
    EXPECT_EQ(notDatabase.err, "qdb: " + notes + ": file is not a database (code 26)\n");
}

} // namespace
