// Loading values from an archive, as a serialisable object's Serialize does
// with the bytes stored for it. The first byte gives how many schedule bytes
// follow (1 to 8); each schedule byte names a read, and the schedule repeats
// over the rest of the input, the archive's content, until a read raises.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <qdb/host.h>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

template <class T> void LoadValue(CArchive &archive, size_t)
{
    T value;
    archive >> value;
}

void LoadString(CArchive &archive, size_t contentSize)
{
    CString value;
    archive >> value;
    // A UTF-16 string of n bytes gives at most 3n/2 bytes of UTF-8.
    Require(static_cast<size_t>(value.GetLength()) <= 2 * contentSize);
}

void LoadCount(CArchive &archive, size_t) { archive.ReadCount(); }

template <UINT N> void LoadBytes(CArchive &archive, size_t)
{
    char bytes[N];
    Require(archive.Read(bytes, N) <= N);
}

// The reads a schedule byte names, modulo their number.
void (*const kReads[])(CArchive &, size_t) = {
    LoadValue<BYTE>,  LoadValue<char>,     LoadValue<WORD>,     LoadValue<short>,
    LoadValue<int>,   LoadValue<unsigned>, LoadValue<LONGLONG>, LoadValue<ULONGLONG>,
    LoadValue<float>, LoadValue<double>,   LoadValue<bool>,     LoadString,
    LoadCount,        LoadBytes<1>,        LoadBytes<7>,        LoadBytes<64>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t scheduleSize = 1 + data[0] % 8;
    if (size < 1 + scheduleSize)
        return 0;
    const uint8_t *schedule = data + 1;
    const uint8_t *content = schedule + scheduleSize;
    const size_t contentSize = size - 1 - scheduleSize;

    CMemFile file(content, static_cast<UINT>(contentSize));
    CArchive archive(&file, CArchive::load);
    try {
        for (size_t i = 0; i < 4 * (contentSize + 1); ++i)
            kReads[schedule[i % scheduleSize] % std::size(kReads)](archive, contentSize);
    } catch (CArchiveException *e) {
        e->Delete();
    } catch (CFileException *e) {
        e->Delete();
    }
    return 0;
}
