// CString::Format and AppendFormat on a format text from the input. Every
// integer-class argument is the address of a zeroed buffer (a text for %s, a
// number for %d), every floating one a double; inputs that could ask for more
// arguments than are given (over five conversions, positional ones with '$'),
// that write through %n, take a width from an argument ('*': it would be an
// address), take a long double ('L', glibc's 'q': read from the stack, where
// the two calls compared hold different values), or could ask for an output
// of megabytes (a number of five digits or more) are skipped. Without "I64" the result must
// be exactly the C library's.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <qdb/host.h>

namespace {

char g_buffers[32][64];

bool Acceptable(const std::string &format)
{
    size_t conversions = 0, digits = 0;
    for (char c : format) {
        if (c == '$' || c == 'n' || c == '*' || c == 'L' || c == 'q')
            return false;
        conversions += c == '%';
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits > 4)
            return false;
    }
    return conversions <= 5;
}

#define QDB_FUZZ_ARGUMENTS                                                                                             \
    g_buffers[0], g_buffers[1], g_buffers[2], g_buffers[3], g_buffers[4], g_buffers[5], g_buffers[6], g_buffers[7],    \
        g_buffers[8], g_buffers[9], g_buffers[10], g_buffers[11], g_buffers[12], g_buffers[13], g_buffers[14],         \
        g_buffers[15], g_buffers[16], g_buffers[17], g_buffers[18], g_buffers[19], g_buffers[20], g_buffers[21],       \
        g_buffers[22], g_buffers[23], g_buffers[24], g_buffers[25], g_buffers[26], g_buffers[27], g_buffers[28],       \
        g_buffers[29], g_buffers[30], g_buffers[31], 1.5, -2.25, 1e300, 0.0, 3e-300, 42.0, -0.0, 7.125

} // namespace

// clang-14's printf interceptor reads the byte after the terminator of a
// format that ends inside a conversion ("%I64" becomes "%ll") and stops the
// run when it is not zero. glibc itself stops at the terminator, and our own
// code stays instrumented.
extern "C" const char *__asan_default_options() { return "check_printf=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string format(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    if (!Acceptable(format))
        return 0;
    std::memset(g_buffers, 0, sizeof g_buffers);

    CString formatted;
    formatted.Format(format.c_str(), QDB_FUZZ_ARGUMENTS);
    CString appended("prefix ");
    appended.AppendFormat(format.c_str(), QDB_FUZZ_ARGUMENTS);
    if (appended.str() != "prefix " + formatted.str())
        __builtin_trap();

    if (format.find("I64") == std::string::npos) {
        const int length = std::snprintf(nullptr, 0, format.c_str(), QDB_FUZZ_ARGUMENTS);
        std::string expected(length < 0 ? 0 : static_cast<size_t>(length) + 1, '\0');
        if (length >= 0)
            std::snprintf(expected.data(), expected.size(), format.c_str(), QDB_FUZZ_ARGUMENTS);
        expected.resize(length < 0 ? 0 : static_cast<size_t>(length));
        if (formatted.str() != expected)
            __builtin_trap();
    }
    return 0;
}
