/*
 * Pins the bytes CArchive puts into a CMemFile and checks that it reads the same bytes back.
 * Stored runs a callback on a storing archive and hands back the file's content; Loader opens a
 * loading archive over given bytes. The value table sends its cases through both, while the
 * damaged table uses Loader alone and expects an end-of-file exception. Other tests work on the
 * files directly: where writes land, how a file grows and shrinks, and who owns the block after
 * Detach.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Bytes = std::vector<BYTE>;

// The inner block matters: the archive is closed and destroyed before the file's bytes are copied,
// so nothing it might still hold back can be missing from the result.
Bytes Stored(const std::function<void(CArchive &)> &write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// A loading archive over a copy of the bytes, as stored payloads are read back.
struct Loader {
    explicit Loader(const Bytes &bytes) : file(bytes.data(), static_cast<UINT>(bytes.size())), ar(&file, CArchive::load)
    {
    }
    // Members are initialised in the order of their declaration, not of the initialiser list, so
    // file has to stay above ar, which takes its address.
    CMemFile file;
    CArchive ar;
};

Bytes Repeat(BYTE byte, size_t count) { return Bytes(count, byte); }

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ValueCase {
    const char *name;
    std::function<void(CArchive &)> write;
    Bytes bytes;
    std::function<void(CArchive &)> readAndCheck;
};

// GoogleTest finds this by argument type and prints the case by name; without it a failure would
// dump the raw bytes of the struct.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

// T is given explicitly because it picks the archive operator: -2 as short is stored as FE FF, as
// int as FE FF FF FF.
template <class T> ValueCase Value(const char *name, T value, Bytes bytes)
{
    return {name, [value](CArchive &ar) { ar << value; }, std::move(bytes),
            [value](CArchive &ar) {
                T back{};
                ar >> back;
                EXPECT_EQ(back, value);
            }};
}

class ArchiveValue : public ::testing::TestWithParam<ValueCase> {};

// Numbers are stored low byte first, so 0x1234 becomes 34 12. A string's length takes one byte up
// to 254; from 255 on, FF is followed by a 16-bit length, so 255 gives FF FF 00. That form ends at
// 65533, since FF FE FF marks a wide string; 65534 therefore needs FF, FF FF and a 32-bit length,
// FE FF 00 00. A plain count has no such marker: 65534 still fits 16 bits, and 65535 moves on to
// FF FF plus 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveValue,
    ::testing::Values(Value<BYTE>("Byte", 0xAB, {0xAB}), Value<char>("Char", 'A', {0x41}),
                      Value<bool>("Bool", true, {0x01}), Value<WORD>("Word", 0x1234, {0x34, 0x12}),
                      Value<short>("Short", -2, {0xFE, 0xFF}), Value<int>("Int", -2, {0xFE, 0xFF, 0xFF, 0xFF}),
                      Value<LONG>("Long", 0x01020304, {0x04, 0x03, 0x02, 0x01}),
                      Value<DWORD>("Dword", 0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}),
                      Value<LONGLONG>("LongLong", -3, {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
                      Value<ULONGLONG>("ULongLong", 0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1}),
                      Value<float>("Float", 1.5f, {0x00, 0x00, 0xC0, 0x3F}),
                      Value<double>("Double", -0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF}),
                      Value<CString>("EmptyString", CString(), {0x00}),
                      Value<CString>("Text", CString("\xC7\xD1"), {0x02, 0xC7, 0xD1}),
                      Value<CString>("Length254", CString('a', 254), Concat({0xFE}, Repeat('a', 254))),
                      Value<CString>("Length255", CString('b', 255), Concat({0xFF, 0xFF, 0x00}, Repeat('b', 255))),
                      Value<CString>("Length65533", CString('c', 65533),
                                     Concat({0xFF, 0xFD, 0xFF}, Repeat('c', 65533))),
                      Value<CString>("Length65534", CString('d', 65534),
                                     Concat({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}, Repeat('d', 65534))),
                      Value<CString>("Length65535", CString('e', 65535),
                                     Concat({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, Repeat('e', 65535))),
                      ValueCase{"Count65534",
                                [](CArchive &ar) { ar.WriteCount(0xFFFE); },
                                {0xFE, 0xFF},
                                [](CArchive &ar) { EXPECT_EQ(ar.ReadCount(), 0xFFFEu); }},
                      ValueCase{"Count65535",
                                [](CArchive &ar) { ar.WriteCount(0xFFFF); },
                                {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
                                [](CArchive &ar) { EXPECT_EQ(ar.ReadCount(), 0xFFFFu); }}),
    [](const ::testing::TestParamInfo<ValueCase> &info) { return std::string(info.param.name); });

TEST_P(ArchiveValue, StoresTheFrameworkBytesAndLoadsThemBack)
{
    const Bytes stored = Stored(GetParam().write);
    ASSERT_EQ(stored.size(), GetParam().bytes.size());
    EXPECT_EQ(stored, GetParam().bytes);
    Loader loader(stored);
    GetParam().readAndCheck(loader.ar);
    BYTE extra;
    EXPECT_EQ(loader.ar.Read(&extra, 1), 0u) << "the value used every byte";
}

// A char pointer converts to bool by a built-in conversion, which C++ prefers over building a
// CString, so without an overload of its own the literal could be stored as the single byte 01.
TEST(Archive, TextLiteralIsAString)
{
    EXPECT_EQ(Stored([](CArchive &ar) { ar << "ab"; }), (Bytes{0x02, 'a', 'b'}));
}

// A payload as a bound object writes it: whatever Serialize puts, nothing more.
class Sample : public CObject {
public:
    // The stored form carries no field names or tags, so both branches have to name the fields in
    // the same order.
    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring())
            ar << m_nId << m_strName << m_dValue;
        else
            ar >> m_nId >> m_strName >> m_dValue;
    }

    int m_nId = 0;
    CString m_strName;
    double m_dValue = 0;
};

TEST(Archive, ObjectRoundTripThroughSerialize)
{
    Sample original;
    original.m_nId = 42;
    original.m_strName = "\xC7\xD1\xB1\xDB name";
    original.m_dValue = 2.5;
    const Bytes payload = Stored([&](CArchive &ar) { original.Serialize(ar); });
    // Four bytes of int, one of length, nine of text (two Hangul of two bytes each, a space, four
    // letters) and eight of double make 22.
    EXPECT_EQ(payload.size(), 4u + 1 + 9 + 8);

    Sample loaded;
    Loader loader(payload);
    EXPECT_TRUE(loader.ar.IsLoading());
    loaded.Serialize(loader.ar);
    EXPECT_EQ(loaded.m_nId, 42);
    EXPECT_EQ(loaded.m_strName, original.m_strName);
    EXPECT_EQ(loaded.m_dValue, 2.5);
}

TEST(Archive, WideStringsOfAUnicodeWriterAreRead)
{
    // The wide units are converted to the ANSI code page on loading, hence the fixed 949: 41 00 is
    // A, and 5C D5 is U+D55C, which becomes C7 D1.
    qdbtest::CodePageScope korean(949);
    // 0xFF, the marker 0xFFFE, then the length in characters and UTF-16 units: "A한".
    Loader loader({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x5C, 0xD5});
    CString text;
    loader.ar >> text;
    EXPECT_EQ(text, "A\xC7\xD1");
}

struct DamagedCase {
    const char *name;
    Bytes bytes;
    std::function<void(CArchive &)> read;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

class DamagedArchive : public ::testing::TestWithParam<DamagedCase> {};

// Each row holds fewer bytes than its read needs: StringCut announces 5 and has 2, HugeLength
// announces 0x7FFFFFFF and has 1, CountCut announces a 32-bit count and has one byte of it. The
// huge length must also end as end of file, not as a failed allocation of 2 GB.
INSTANTIATE_TEST_SUITE_P(
    Archive, DamagedArchive,
    ::testing::Values(DamagedCase{"EmptyInt",
                                  {},
                                  [](CArchive &ar) {
                                      int n;
                                      ar >> n;
                                  }},
                      DamagedCase{"ShortDouble",
                                  {1, 2, 3},
                                  [](CArchive &ar) {
                                      double d;
                                      ar >> d;
                                  }},
                      DamagedCase{"StringCut",
                                  {0x05, 'a', 'b'},
                                  [](CArchive &ar) {
                                      CString s;
                                      ar >> s;
                                  }},
                      DamagedCase{"HugeLength",
                                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'},
                                  [](CArchive &ar) {
                                      CString s;
                                      ar >> s;
                                  }},
                      DamagedCase{"CountCut", {0xFF, 0xFF, 0x01}, [](CArchive &ar) { ar.ReadCount(); }}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.name); });

TEST_P(DamagedArchive, ReadingPastTheEndRaises)
{
    Loader loader(GetParam().bytes);
    CArchiveException *raised = nullptr;
    try {
        GetParam().read(loader.ar);
    } catch (CArchiveException *e) {
        raised = e;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_cause, CArchiveException::endOfFile);
    char text[128];
    EXPECT_TRUE(raised->GetErrorMessage(text, sizeof text));
    EXPECT_STRNE(text, "");
    // Framework exceptions are thrown as pointers, and whoever catches one without passing it on
    // has to delete it.
    raised->Delete();
}

TEST(Archive, WrongDirectionRaises)
{
    CMemFile file;
    CArchive loading(&file, CArchive::load);
    try {
        loading << 1;
        FAIL() << "stored into a loading archive";
    } catch (CArchiveException *e) {
        EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
        e->Delete();
    }
    EXPECT_EQ(file.GetLength(), 0u);
}

// A memory file that counts the writes it is given.
class CountingFile : public CMemFile {
public:
    void Write(const void *lpBuf, UINT nCount) override
    {
        ++writes;
        CMemFile::Write(lpBuf, nCount);
    }
    int writes = 0;
};

// An archive writes where its file stands: a class derived from CMemFile gets
// every write through its own Write, a plain memory file positioned inside its
// content is written over there, and the file grows by whole bytes, zeros
// where a seek left a gap.
TEST(Archive, WritesWhereItsFileStands)
{
    CountingFile counting;
    {
        CArchive ar(&counting, CArchive::store);
        ar << 7 << CString("ab");
    }
    EXPECT_EQ(counting.writes, 3) << "the int, the length, the bytes";
    EXPECT_EQ(Bytes(counting.GetData(), counting.GetData() + counting.GetLength()), (Bytes{7, 0, 0, 0, 2, 'a', 'b'}));

    CMemFile file;
    const BYTE start[] = {1, 2, 3, 4, 5};
    file.Write(start, sizeof start);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::store);
        // Replaces 1 and 2 by 0B 0A. The seek then goes to 5 + 2 = 7 and the 9 lands there, for a
        // length of 8. The file is moved under the open archive, so this works only if the word
        // has already reached the file.
        ar << static_cast<WORD>(0x0A0B);
        file.Seek(2, CFile::end); // past the end: a gap of two
        ar << static_cast<BYTE>(9);
    }
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetLength()), (Bytes{0x0B, 0x0A, 3, 4, 5, 0, 0, 9}));
    file.SetLength(10);
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetLength()), (Bytes{0x0B, 0x0A, 3, 4, 5, 0, 0, 9, 0, 0}));
    // Cutting the file below its position pulls the position back to the new end, 3.
    file.SetLength(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetLength()), (Bytes{0x0B, 0x0A, 3}));

    // A long stream, written in small pieces, arrives whole.
    CMemFile stream(16);
    {
        CArchive ar(&stream, CArchive::store);
        for (int i = 0; i < 100000; ++i)
            ar << i;
    }
    ASSERT_EQ(stream.GetLength(), 400000u);
    CArchive back(&stream, CArchive::load);
    stream.SeekToBegin();
    int last = -1;
    for (int i = 0; i < 100000; ++i)
        back >> last;
    EXPECT_EQ(last, 99999);
}

TEST(MemFile, ReadsSeeksAndDetaches)
{
    const BYTE content[] = {1, 2, 3, 4, 5};
    CMemFile file(content, sizeof content);
    BYTE buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(buffer[1], 2);
    // Seek returns the new position, 5 - 1 = 4, so one byte is left for the read of 8.
    EXPECT_EQ(file.Seek(-1, CFile::end), 4u);
    EXPECT_EQ(file.Read(buffer, 8), 1u) << "a read stops at the end";
    EXPECT_EQ(buffer[0], 5);
    file.Seek(2, CFile::begin);
    const BYTE patch[] = {9, 9, 9, 9};
    // Four bytes from position 2 overwrite 3, 4 and 5 and add one, so the length goes from 5 to 6.
    file.Write(patch, sizeof patch);
    EXPECT_EQ(file.GetLength(), 6u);
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    try {
        file.Seek(-1, CFile::current);
        FAIL() << "seek before the start";
    } catch (CFileException *e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }

    // Detach hands the block to the caller, who releases it with free; the file is left empty, and
    // a second Detach has nothing to give.
    BYTE *block = file.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 6), (Bytes{1, 2, 9, 9, 9, 9}));
    std::free(block);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Detach(), nullptr);
}

} // namespace
