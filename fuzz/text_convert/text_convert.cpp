// The text conversions between the ANSI code page and UTF-8. The first byte
// picks the code page, the rest is the text. The library's direct paths must
// give what the Windows calls give through UTF-16, and a text that is not
// empty never converts to nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <qdb/host.h>

#include "host/text_convert.h"
#include "support/through_utf16.h"

namespace {

using qdbtest::ThroughUtf16;

const UINT kCodePages[] = {949, 932, 936, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, CP_UTF8};

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const UINT page = kCodePages[data[0] % std::size(kCodePages)];
    AfxSetAnsiCodePage(page);
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);

    std::string utf8, buffer, ansi;
    std::string_view view;
    Require(qdb_host::AnsiToUtf8(text.data(), text.size(), utf8));
    Require(utf8 == ThroughUtf16(page, CP_UTF8, text));
    Require(text.empty() || !utf8.empty());
    Require(qdb_host::AnsiToUtf8(text.data(), text.size(), buffer, view));
    Require(view == utf8);

    Require(qdb_host::Utf8ToAnsi(text.data(), text.size(), ansi));
    Require(ansi == ThroughUtf16(CP_UTF8, page, text));
    Require(text.empty() || !ansi.empty());
    return 0;
}
