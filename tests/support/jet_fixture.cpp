/*
 * Makes damaged copies of the shared Jet files: the file is read into memory, cut, patched and
 * written to the test's own folder, so the original is only read. The cut comes before the patch,
 * so patch offsets must lie within the bytes kept.
 */
#include "support/jet_fixture.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace qdbtest {

namespace {

// Applies "<offset> <byte> <byte>..." lines, all in hex, to bytes.
void ApplyPatch(const std::string &patchFile, std::string &bytes)
{
    std::ifstream patch(patchFile);
    if (!patch)
        throw std::runtime_error("cannot read the patch " + patchFile);
    std::string line;
    while (std::getline(patch, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        size_t offset = 0;
        // Blank lines and lines holding only a comment give no offset and are passed over.
        if (!(fields >> std::hex >> offset))
            continue;
        unsigned byte = 0;
        // Bytes go to consecutive offsets: "1F 0A 0B" writes 0A at 1F and 0B at 20. A patch
        // overwrites and never lengthens the file.
        for (; fields >> std::hex >> byte; ++offset) {
            if (offset >= bytes.size() || byte > 0xFF)
                throw std::runtime_error("the patch " + patchFile + " does not fit its file");
            bytes[offset] = static_cast<char>(byte);
        }
    }
}

} // namespace

std::string DamagedJetFixture(const std::string &name, const TempDir &folder, size_t keepBytes,
                              const std::string &patchFile)
{
    std::ifstream original(JetFixturesDir() + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    if (keepBytes != 0 && keepBytes < bytes.size())
        bytes.resize(keepBytes);
    if (!patchFile.empty())
        ApplyPatch(patchFile, bytes);
    const std::string copy = folder.file("damaged-" + name);
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

} // namespace qdbtest
