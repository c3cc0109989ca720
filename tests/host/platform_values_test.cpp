// The platform's time values and fixed global memory blocks.
#include <gtest/gtest.h>

#include <cstring>

#include <qdb/qdb.h>

TEST(CTimeValue, LocalPartsRoundTripAndZeroTime)
{
    EXPECT_EQ(0, CTime().GetTime());
    // The parts are local time. Reading them back and rebuilding the value from GetTime() must
    // both give the same moment.
    const CTime time(2010, 12, 29, 13, 45, 10);
    EXPECT_EQ(2010, time.GetYear());
    EXPECT_EQ(12, time.GetMonth());
    EXPECT_EQ(29, time.GetDay());
    EXPECT_EQ(13, time.GetHour());
    EXPECT_EQ(45, time.GetMinute());
    EXPECT_EQ(10, time.GetSecond());
    // Days count from 1 for Sunday, so Wednesday is 4.
    EXPECT_EQ(4, time.GetDayOfWeek()) << "a Wednesday";
    EXPECT_EQ(time, CTime(time.GetTime()));
    EXPECT_LT(time, CTime(2010, 12, 29, 13, 45, 11));
}

TEST(GlobalMemoryBlock, RemembersItsSizeAndZeroFillsOnRequest)
{
    // GPTR asks for a fixed block filled with zeros.
    HGLOBAL block = GlobalAlloc(GPTR, 100);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(100u, GlobalSize(block));
    unsigned char *bytes = static_cast<unsigned char *>(GlobalLock(block));
    EXPECT_EQ(block, bytes) << "a fixed block is its own address";
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0, bytes[i]);
    std::memset(bytes, 0xab, 100);
    GlobalUnlock(block);
    // Null is the answer for success here, and freeing null gives null too.
    EXPECT_EQ(nullptr, GlobalFree(block));
    EXPECT_EQ(nullptr, GlobalFree(nullptr));
    EXPECT_EQ(0u, GlobalSize(nullptr));

    // A block of size 0 is still a real handle, distinct from a failure, and has to be freed.
    HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0u, GlobalSize(empty));
    GlobalFree(empty);
    // The cast gives the largest SIZE_T; the request must fail and not wrap round to a small
    // block.
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(-1)));
}

TEST(LongBinaryHolder, StartsEmptyAndFreesItsBlock)
{
    CLongBinary binary;
    EXPECT_EQ(nullptr, binary.m_hData);
    EXPECT_EQ(0u, binary.m_dwDataLength);
    // The sanitizer build reports the block if the destructor does not free it.
    binary.m_hData = GlobalAlloc(GMEM_FIXED, 64);
    binary.m_dwDataLength = 64;
}
