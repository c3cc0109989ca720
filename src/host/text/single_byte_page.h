#pragma once

#include <cstdint>
#include <vector>

#include "code_pages.h"

// A single-byte code page as two lookup tables, built once from iconv
// (internal). Bytes iconv does not map decode to U+FFFD, except the five
// bytes code page 1252 leaves undefined, which Windows maps to U+0081,
// U+008D, U+008F, U+0090 and U+009D (and back).
namespace qdb_host {

class SingleBytePage {
public:
    explicit SingleBytePage(const CodePage &page);

    WCHAR ToWide(unsigned char byte) const { return m_toWide[byte]; }
    bool IsMapped(unsigned char byte) const { return m_mapped[byte]; }
    // The byte of a UTF-16 unit, or -1 when the page has none.
    int FromWide(WCHAR unit) const { return m_fromWide[unit]; }

private:
    WCHAR m_toWide[256];
    bool m_mapped[256];
    std::vector<int16_t> m_fromWide; // 65536 entries
};

// The tables of a single-byte page; they live until the process ends.
// nullptr when iconv does not know the page.
const SingleBytePage *SingleBytePageFor(const CodePage &page);

} // namespace qdb_host
