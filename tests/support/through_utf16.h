#pragma once

// A text converted between two code pages the way Windows code does it, with
// MultiByteToWideChar into UTF-16 and WideCharToMultiByte out of it: what the
// library's direct ANSI <-> UTF-8 paths must give. Header-only, so that the
// fuzz targets use it too.

#include <string>
#include <vector>

#include <qdb/host.h>

namespace qdbtest {

inline std::string ThroughUtf16(UINT from, UINT to, const std::string &bytes)
{
    if (bytes.empty())
        return std::string();
    const int units = MultiByteToWideChar(from, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    MultiByteToWideChar(from, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), units);
    const int length = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace qdbtest
