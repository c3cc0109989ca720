// Data items: the registry (look-ups, re-registration, walk order, reset of the
// variables) and CQDBField's conversions.
#include <cstring>

#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::Raised;

// Opening is left to each test, because several of them compare what the registry answers before
// and after the database is open.
class ItemsTest : public ::testing::Test {
protected:
    // ASSERT_TRUE returns from this helper alone, so a failed open is reported but does not stop
    // the calling test.
    void Open() { ASSERT_TRUE(table.LoadDB(dir.file("items.qdb").c_str(), true, true)); }

    qdbtest::TempDir dir;
    BoundTable table;
};

TEST_F(ItemsTest, NamesAreFoundWithoutRegardToCase)
{
    int width = 0;
    table.RegisterDataItem("Width", QDBITEM_INT, &width);
    Open();
    for (const char *name : {"WIDTH", "width", "Width", "wIdTh"}) {
        EXPECT_EQ(QDBITEM_INT, table.GetItemType(name)) << name;
        EXPECT_EQ(0, table.GetItemIndex(name)) << name;
    }
    EXPECT_EQ(QDBITEM_NONE, table.GetItemType("HEIGHT"));
    EXPECT_EQ(-1, table.GetItemIndex("HEIGHT"));
    EXPECT_EQ("WIDTH", std::string(table.Item("WIDTH").strName));
    // Opening the database does not match items to columns; until that happens an item's field
    // index is -1.
    EXPECT_EQ(-1, table.Item("WIDTH").nFieldIndex);
}

TEST_F(ItemsTest, RegisteringANameAgainReplacesItInPlace)
{
    int a = 0;
    int b = 0;
    double other = 0;
    table.RegisterDataItem("A", QDBITEM_INT, &a);
    table.RegisterDataItem("B", QDBITEM_INT, &b);
    // Taken before the second registration, so the comparison below shows that the entry was
    // replaced where it stood and not removed and inserted anew.
    const std::string order = table.WalkOrder();
    table.RegisterDataItem("a", QDBITEM_DOUBLE, &other);
    Open();

    EXPECT_EQ(2, table.GetItemCount());
    EXPECT_EQ(order, table.WalkOrder());
    const QDBITEM item = table.Item("A");
    EXPECT_EQ(QDBITEM_DOUBLE, item.eType);
    EXPECT_EQ(&other, item.pData);
    // The replaced item carries index 2 although the registry holds two items, so an item index
    // can equal the count and is no safe subscript into a list of that length.
    EXPECT_EQ(2, item.nItemIndex);
}

TEST_F(ItemsTest, EmptyNamesAndNullAddressesAreIgnored)
{
    int value = 0;
    table.RegisterDataItem("", QDBITEM_INT, &value);
    table.RegisterDataItem("X", QDBITEM_INT, nullptr);
    // Both registrations were dropped, which leaves the registry empty. The count raises on that
    // even though the table is not open.
    EXPECT_EQ(-1, Raised([&] { table.GetItemCount(); }).first);
}

TEST_F(ItemsTest, LookUpsAnswerNothingWhileClosed)
{
    int value = 0;
    table.RegisterDataItem("X", QDBITEM_INT, &value);
    EXPECT_EQ(QDBITEM_NONE, table.GetItemType("X"));
    EXPECT_EQ(-1, table.GetItemIndex("X"));
    QDBITEM_MAP map;
    // An entry put in beforehand shows that GetItemMap empties the caller's map even when it has
    // nothing to copy into it.
    map.SetAt("STALE", QDBITEM());
    table.GetItemMap(map);
    EXPECT_EQ(0, map.GetCount());

    Open();
    table.GetItemMap(map);
    ASSERT_EQ(1, map.GetCount());
    QDBITEM copy;
    ASSERT_TRUE(map.Lookup("X", copy));
    // The map receives copies of the items, but each copy still points at the caller's variable.
    EXPECT_EQ(&value, copy.pData);
}

TEST_F(ItemsTest, AnEmptyRegistryRaisesInsteadOfCounting)
{
    Open();
    // Raised gives the code and the text as a pair, so the later calls can be compared with this
    // one as a whole.
    const auto raised = Raised([&] { table.GetItemCount(); });
    EXPECT_EQ(-1, raised.first);
    EXPECT_EQ("DATA ITEM is not registered. (0 items)", raised.second);
    EXPECT_EQ(raised, Raised([&] { table.ClearAllDataItems(); }));
    EXPECT_EQ(raised, Raised([&] { table.CheckDataItems(); }));

    int value = 0;
    table.RegisterDataItem("X", QDBITEM_INT, &value);
    // Clearing the registry brings back the empty state, and with it the same exception.
    table.ClearItem();
    EXPECT_EQ(raised, Raised([&] { table.GetItemCount(); }));
}

// The walk runs buckets 0..16 (h = h * 33 + signed byte, mod 17), newest
// first within a bucket; a name registered again keeps its place.
struct WalkCase {
    const char *title;
    std::vector<const char *> registered;
    const char *walk;
};

// GoogleTest prints a parameter through this function; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.title; }

class WalkOrderTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkOrderTest, FollowsTheFrameworkBuckets)
{
    BoundTable table;
    // One variable can serve for every name, because nothing is loaded here and the registry
    // merely notes its address.
    int variable = 0;
    for (const char *name : GetParam().registered)
        table.RegisterDataItem(name, QDBITEM_INT, &variable);
    EXPECT_EQ(GetParam().walk, table.WalkOrder());
}

// In the last case the name C7 D1 is -57 * 33 - 47 = -1928, which lands in bucket 11 once taken as
// an unsigned 32-bit number. It was registered after O, so it comes before O there; in bucket 10
// it would have come before N instead.
INSTANTIATE_TEST_SUITE_P(Registry, WalkOrderTest,
                         ::testing::Values(
                             // X, Y, Z in buckets 3, 4, 5; AB (h 2211) in bucket 1; A (65) in bucket 14.
                             WalkCase{"buckets", {"A", "X", "Y", "Z", "AB"}, "AB,X,Y,Z,A"},
                             WalkCase{"lower case hashes as upper case", {"z", "y", "x"}, "X,Y,Z"},
                             // Q (81) and B (66) share bucket 13: the newer one comes first.
                             WalkCase{"newest first in a bucket", {"B", "Q"}, "Q,B"},
                             WalkCase{"registered again keeps its place", {"B", "Q", "B"}, "Q,B"},
                             // Bytes above 0x7F count as negative: C7 D1 lands in bucket 11 (as
                             // unsigned bytes it would be 10), between N (10) and O (11).
                             WalkCase{"high bytes are signed", {"O", "N", "\xC7\xD1"}, "N,\xC7\xD1,O"}),
                         [](const ::testing::TestParamInfo<WalkCase> &info) {
                             // Test names may hold letters, digits and underscores, so "high bytes
                             // are signed" becomes "high_bytes_are_signed". The cast in the loop
                             // matters because isalnum is undefined for negative char values.
                             std::string name = info.param.title;
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(ItemsTest, ClearAllDataItemsResetsEveryTypeAndLeavesObjects)
{
    bindingtest::Record record;
    record.Register(table);
    record.Fill();
    table.ClearAllDataItems(); // closed: nothing happens
    EXPECT_EQ(-70000, record.in);
    EXPECT_FALSE(record.text.IsEmpty());

    Open();
    table.ClearAllDataItems();
    EXPECT_FALSE(record.flag);
    EXPECT_EQ(0, record.ch);
    EXPECT_EQ(0, record.sh);
    EXPECT_EQ(0, record.in);
    EXPECT_EQ(0, record.lo);
    EXPECT_EQ(0, record.big);
    const float zeroFloat = 0.0f;
    const double zeroDouble = 0.0;
    // The bytes are compared because -0.0 == 0.0 would hold too; the reset has to leave all bits
    // zero.
    EXPECT_EQ(0, std::memcmp(&record.fl, &zeroFloat, sizeof zeroFloat));
    EXPECT_EQ(0, std::memcmp(&record.db, &zeroDouble, sizeof zeroDouble));
    EXPECT_TRUE(record.text.IsEmpty());
    // The object keeps what Fill gave it, so whoever reuses the record has to reset its objects
    // separately.
    EXPECT_EQ(7, record.shape.sides);
    EXPECT_EQ("ab", std::string(record.shape.label));
    EXPECT_EQ(0u, record.blob.GetSize());
    EXPECT_EQ(nullptr, record.blob.GetData());
}

// CQDBField: SetValue parses into the variable as the Windows runtime does,
// GetValue formats it back.
struct FieldCase {
    unsigned short vt;
    const char *input;
    const char *output;
};

void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.vt << " \"" << c.input << "\""; }

class FieldConversionTest : public ::testing::TestWithParam<FieldCase> {};

// The text goes in through SetValue and comes back through GetValue, so each case checks the
// parsing and the formatting together.
TEST_P(FieldConversionTest, ParsesAndFormats)
{
    // Sixteen zeroed bytes, aligned to 8, are room enough for each numeric type in the list.
    alignas(8) unsigned char storage[16] = {};
    CString text;
    // The string type needs a constructed CString to assign to; raw storage would not do.
    void *variable = GetParam().vt == VT_BSTR ? static_cast<void *>(&text) : storage;
    CQDBField field;
    field.Init("F", variable, GetParam().vt, 3);
    field.SetValue(GetParam().input);
    EXPECT_EQ(GetParam().output, std::string(field.GetValue()));
    EXPECT_EQ(3u, field.GetViewIndex());
}

// The narrow types keep the low bits: 70000 - 65536 = 4464, 300 - 256 = 44 and -129 + 256 = 127.
// The 32-bit types stop at their limit instead, so 3000000000 gives 2147483647, while -1 as
// unsigned wraps to 4294967295. Parsing skips leading blanks and ends at the first character that
// does not fit: "  42xyz" gives 42 and "abc" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Field, FieldConversionTest,
    ::testing::Values(FieldCase{VT_I2, "-12", "-12"}, FieldCase{VT_I2, "70000", "4464"},
                      FieldCase{VT_I4, "-123456", "-123456"}, FieldCase{VT_I4, "3000000000", "2147483647"},
                      FieldCase{VT_R4, "1.5", "1.500000"}, FieldCase{VT_R8, "2.5", "2.500000"},
                      FieldCase{VT_R8, "1e10", "10000000000.000000"}, FieldCase{VT_BSTR, "O'Brien", "O'Brien"},
                      FieldCase{VT_BOOL, "2", "1"}, FieldCase{VT_BOOL, "0", "0"}, FieldCase{VT_I1, "-129", "127"},
                      FieldCase{VT_UI1, "300", "44"}, FieldCase{VT_UI2, "65536", "0"},
                      FieldCase{VT_UI4, "-1", "4294967295"}, FieldCase{VT_UI4, "5000000000", "4294967295"},
                      FieldCase{VT_I8, "-9000000000", "-9000000000"}, FieldCase{VT_UI8, "-1", "18446744073709551615"},
                      FieldCase{VT_INT, "abc", "0"}, FieldCase{VT_INT, "  42xyz", "42"},
                      FieldCase{VT_UINT, "4294967295", "4294967295"}));

TEST(FieldTest, NullVariablesAndUnknownTypesAreLeftAlone)
{
    CQDBField empty;
    EXPECT_EQ(0u, empty.GetViewIndex());
    // A field that was not initialised has no variable, so setting does nothing and getting gives
    // an empty text.
    empty.SetValue("5");
    EXPECT_TRUE(empty.GetValue().IsEmpty());

    int value = 9;
    CQDBField unknown;
    // Type 99 matches no conversion, so the variable keeps its 9 although its address is valid.
    unknown.Init("F", &value, 99, 0);
    unknown.SetValue("5");
    EXPECT_EQ(9, value);
    EXPECT_TRUE(unknown.GetValue().IsEmpty());

    // The copy refers to the same variable and does not hold a value of its own.
    CQDBField copy(unknown);
    EXPECT_EQ(&value, copy.m_pData);
    EXPECT_EQ(99, copy.m_vt);
    EXPECT_EQ("F", std::string(copy.m_strName));
}

} // namespace
