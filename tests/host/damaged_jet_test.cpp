// Damaged Jet files, made at test time from the shared fixtures: libmdb
// crashes on some and exhausts memory on others, which must cost the reader
// program only. Each case runs in a child under a memory limit, so that a
// library that still ran libmdb in the application fails the case instead of
// taking the test run down.
#include <string>

#include <gtest/gtest.h>

#include <qdb/host.h>

#include "support/jet_fixture.h"
#include "support/limited_child.h"

namespace {

constexpr size_t kChildMemory = size_t(1) << 30;
constexpr int kChildSeconds = 120;

// The DAO error number an operation raised, 0 when none.
template <class Operation> long DaoErrorOf(Operation operation)
{
    try {
        operation();
    } catch (CDaoException *e) {
        const long code = e->m_pErrorInfo->m_lErrorCode;
        e->Delete();
        return code;
    }
    return 0;
}

struct DamagedFile {
    const char *name;
    const char *fixture;
    size_t keepBytes; // 0: the whole file
    const char *patch;
    long openError;  // of CDaoDatabase::Open
    long tableError; // of CDaoTableDef::Open on Table1, when the database opens
};

void PrintTo(const DamagedFile &file, std::ostream *os) { *os << file.name; }

// What the child reports, by exit status.
enum ChildFinding { asExpected = 0, openDiffers = 10, tableDiffers = 11, soundFileDiffers = 12 };

class DamagedJetFile : public ::testing::TestWithParam<DamagedFile> {
protected:
    void SetUp() override
    {
        QDB_REQUIRE_JET_FIXTURES();
        const std::string patch =
            GetParam().patch ? QDB_SOURCE_DIR "/tests/host/damaged/" + std::string(GetParam().patch) : "";
        m_damaged = qdbtest::DamagedJetFixture(GetParam().fixture, m_folder, GetParam().keepBytes, patch);
        m_sound = qdbtest::CopyJetFixture(GetParam().fixture, m_folder);
    }

    qdbtest::TempDir m_folder;
    std::string m_damaged;
    std::string m_sound;
};

TEST_P(DamagedJetFile, RaisesTheUnreadableFileErrorAtTheSameCallAndTheApplicationGoesOn)
{
    const DamagedFile &file = GetParam();
    const qdbtest::ChildOutcome outcome = qdbtest::RunInLimitedChild(
        [&] {
            CDaoDatabase db;
            if (DaoErrorOf([&] { db.Open(m_damaged.c_str()); }) != file.openError)
                return openDiffers;
            if (file.openError == 0) {
                CDaoTableDef def(&db);
                if (DaoErrorOf([&] { def.Open("Table1"); }) != file.tableError || def.IsOpen())
                    return tableDiffers;
            }
            // The same process still reads the sound file in full.
            CDaoDatabase sound;
            CDaoTableDef def(&sound);
            if (DaoErrorOf([&] {
                    sound.Open(m_sound.c_str());
                    def.Open("Table1");
                }) != 0 ||
                def.GetFieldCount() != 9)
                return soundFileDiffers;
            return asExpected;
        },
        kChildMemory, kChildSeconds);
    EXPECT_TRUE(outcome.ExitedWith(asExpected)) << outcome.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedJetFile,
    ::testing::Values(
        // libmdb grew to 3 GB and aborted in the application reading this one's Table1.
        DamagedFile{"TruncatedJet3", "jet3-types.mdb", 92658, nullptr, 0, DAOERR_OBJECT_NOT_FOUND},
        // libmdb read far past a buffer looking this one's Table1 up: it crashed, or, as the memory there lay,
        // answered the table.
        DamagedFile{"CatalogPropertiesPastTheirRecord", "jet3-types.mdb", 0, "jet3-catalog-properties.patch", 0,
                    DAOERR_OBJECT_NOT_FOUND},
        // Nothing but the header page: libmdb opens it and finds no catalog.
        DamagedFile{"NoMoreThanTheHeaderPage", "jet4-types.mdb", 4096, nullptr, 0, DAOERR_OBJECT_NOT_FOUND}),
    [](const ::testing::TestParamInfo<DamagedFile> &info) { return std::string(info.param.name); });

} // namespace
