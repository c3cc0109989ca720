#include "dao_jet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <dlfcn.h>

#include "reader_protocol.h"

namespace qdb::dao {

namespace {

// Reading the definitions of a sound file takes milliseconds; the reader's
// CPU limit (10 seconds) ends a runaway loop before this does.
constexpr int kReaderTimeoutMilliseconds = 20000;

// Any symbol of the library: dladdr on it names the library's file.
const char kLibraryAnchor = 0;

struct FreeDeleter {
    void operator()(char *text) const { std::free(text); }
};

// The reader program sits at QDB_JET_READER relative to the library's own
// folder, in the build trees and installed alike.
std::string ReaderProgram()
{
    Dl_info info{};
    if (::dladdr(&kLibraryAnchor, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::unique_ptr<char, FreeDeleter> resolved(::realpath(info.dli_fname, nullptr));
    const std::string library = resolved ? resolved.get() : info.dli_fname;
    const size_t slash = library.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return library.substr(0, slash + 1) + QDB_JET_READER;
}

} // namespace

short DaoTypeFromJet(int jetType)
{
    constexpr int kJetNumeric = 16;
    return static_cast<short>(jetType == kJetNumeric ? dbDecimal : jetType);
}

void ThrowDaoException(long lErrorCode, const CString &strDescription)
{
    CDaoException *e = nullptr;
    try {
        e = new CDaoException(lErrorCode, strDescription);
    } catch (const std::bad_alloc &) {
        ThrowNoMemory();
    }
    throw e;
}

void ThrowNoMemory()
{
    // Short texts, which a CString keeps without memory of its own. Without
    // memory for a new exception a reserved one is thrown, which does not
    // delete itself, so the handler's Delete leaves it in place.
    static const char kDescription[] = "Out of memory.";
    static CDaoException *const reserve = [] {
        static CDaoException kept(DAOERR_OUT_OF_MEMORY, kDescription);
        kept.m_bAutoDelete = FALSE;
        return &kept;
    }();
    CDaoException *e = new (std::nothrow) CDaoException(DAOERR_OUT_OF_MEMORY, kDescription);
    throw e ? e : reserve;
}

jetreader::Answer AskReader(int file, const std::vector<std::string> &request)
{
    // libmdb converts names as these say; the library converts them on to the ANSI code page.
    std::vector<const char *> passed{"MDBICONV", "MDB_JET3_CHARSET"};
#if defined(__SANITIZE_ADDRESS__)
    passed.insert(passed.end(), {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"});
#endif
    const std::string program = ReaderProgram();
    const ReaderRun run =
        RunReader(program, request, file, passed, ReaderLimits{kReaderTimeoutMilliseconds, jetreader::kMaxAnswerBytes});
    if (run.end == ReaderRun::End::notStarted)
        ThrowDaoException(DAOERR_ENGINE_UNAVAILABLE,
                          CString("The Jet reader program " + program + " could not be started: ") +
                              std::strerror(run.startError));
    if (run.end != ReaderRun::End::answered)
        return jetreader::Answer();
    return jetreader::DecodeAnswer(run.answer);
}

} // namespace qdb::dao
