#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The keys of a map in walk order.
template <class Map, class Key, class Value> std::vector<Key> WalkKeys(const Map &map)
{
    std::vector<Key> keys;
    Key key;
    Value value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> WalkTextKeys(const CMap<CString, const char *, int, int> &map)
{
    std::vector<std::string> keys;
    for (const CString &key : WalkKeys<CMap<CString, const char *, int, int>, CString, int>(map))
        keys.push_back(key.GetString());
    return keys;
}

CMap<CString, const char *, int, int> *MapWith(std::initializer_list<const char *> keys)
{
    auto *map = new CMap<CString, const char *, int, int>;
    int value = 0;
    for (const char *key : keys)
        map->SetAt(key, value++);
    return map;
}

struct WalkCase {
    const char *name;
    std::vector<const char *> inserted;
    std::vector<std::string> walked;
};

void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }

class TextKeyWalk : public ::testing::TestWithParam<WalkCase> {};

// Buckets of one-letter keys: h is the letter's code, so A 14, N 10, O 11,
// P 12, R 14, X 3, Y 4, Z 5; AB is 65 * 33 + 66 = 2211, bucket 1. The
// Hangul key C7 D1 counts its bytes as -57 and -47: bucket 11 (as unsigned
// bytes it would fall into bucket 10, beside N).
INSTANTIATE_TEST_SUITE_P(
    Map, TextKeyWalk,
    ::testing::Values(WalkCase{"BucketsInOrder", {"A", "Z", "Y", "X", "AB"}, {"AB", "X", "Y", "Z", "A"}},
                      WalkCase{"NewestFirstInBucket", {"A", "R", "X"}, {"X", "R", "A"}},
                      WalkCase{"ReplacedKeyKeepsPlace", {"A", "R", "A"}, {"R", "A"}},
                      WalkCase{"HighBytesAreNegative", {"N", "O", "\xC7\xD1", "P"}, {"N", "\xC7\xD1", "O", "P"}}),
    [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

TEST_P(TextKeyWalk, FollowsTheFrameworkOrder)
{
    CMap<CString, const char *, int, int> map;
    for (const char *key : GetParam().inserted)
        map[key] = 1;
    EXPECT_EQ(WalkTextKeys(map), GetParam().walked);
    EXPECT_EQ(map.GetCount(), static_cast<int>(GetParam().walked.size()));
}

TEST(Map, CStringArgumentKeysHashLikeText)
{
    CMap<CString, const CString &, int, int> byString;
    CMapStringToString strings;
    for (const char *key : {"A", "Z", "Y", "X", "AB"}) {
        byString[CString(key)] = 0;
        strings.SetAt(key, key);
    }
    const std::vector<CString> expected = {"AB", "X", "Y", "Z", "A"};
    EXPECT_EQ((WalkKeys<CMap<CString, const CString &, int, int>, CString, int>(byString)), expected);
    EXPECT_EQ((WalkKeys<CMapStringToString, CString, CString>(strings)), expected);
}

TEST(Map, IntegerKeysHashShiftedByFour)
{
    // 0..15 and 272 (17 << 4) share bucket 0, 16 is in bucket 1, 48 in 3;
    // -16 is 0x0FFFFFFF after the shift: bucket 15.
    CMap<int, int, int, int> map;
    for (int key : {16, 5, 272, -16, 3, 48})
        map[key] = key * 10;
    EXPECT_EQ((WalkKeys<CMap<int, int, int, int>, int, int>(map)), (std::vector<int>{3, 272, 5, 16, 48, -16}));
}

TEST(Map, HashTableSizeChangesTheBuckets)
{
    // With 7 buckets: A 65 % 7 = 2, H 72 % 7 = 2, B 66 % 7 = 3.
    CMap<CString, const char *, int, int> map;
    map.InitHashTable(7);
    for (const char *key : {"A", "B", "H"})
        map[key] = 0;
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    EXPECT_EQ(WalkTextKeys(map), (std::vector<std::string>{"H", "A", "B"}));
}

TEST(Map, LookupSetAtRemoveKey)
{
    std::unique_ptr<CMap<CString, const char *, int, int>> map(MapWith({"A", "R", "X"}));
    int value = -1;
    EXPECT_TRUE(map->Lookup("R", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(map->Lookup("r", value)) << "keys compare exactly";
    EXPECT_EQ(value, 1) << "a failed lookup leaves the value alone";

    map->SetAt("R", 7);
    EXPECT_EQ((*map)["R"], 7);
    EXPECT_EQ(map->GetCount(), 3);
    EXPECT_EQ((*map)["new"], 0) << "operator[] inserts a default value";
    EXPECT_EQ(map->GetCount(), 4);

    EXPECT_TRUE(map->RemoveKey("R"));
    EXPECT_FALSE(map->RemoveKey("R"));
    EXPECT_FALSE(map->Lookup("R", value));
    EXPECT_EQ(map->GetCount(), 3);

    map->RemoveAll();
    EXPECT_TRUE(map->IsEmpty());
    EXPECT_EQ(map->GetStartPosition(), nullptr);
    map->SetAt("A", 1);
    EXPECT_EQ(WalkTextKeys(*map), (std::vector<std::string>{"A"})) << "usable after RemoveAll";
}

TEST(Map, RemovingTheEntryJustWalkedContinuesTheWalk)
{
    std::unique_ptr<CMap<CString, const char *, int, int>> map(MapWith({"A", "R", "X", "Y", "AB"}));
    std::vector<std::string> seen;
    CString key;
    int value;
    for (POSITION pos = map->GetStartPosition(); pos != nullptr;) {
        map->GetNextAssoc(pos, key, value);
        seen.push_back(key.GetString());
        map->RemoveKey(key);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"AB", "X", "Y", "R", "A"}));
    EXPECT_TRUE(map->IsEmpty());
}

// The framework's walk order, worked out from its rule: buckets in order,
// the newest key first within a bucket. Placing the entries again in other
// buckets takes them in the old walk's order, each to the head of its new
// bucket: keys is the insertion order, or the old walk's.
std::vector<std::string> RuleOrder(const std::vector<std::string> &keys, UINT buckets)
{
    std::vector<std::vector<std::string>> byBucket(buckets);
    for (const std::string &key : keys) {
        auto &bucket = byBucket[HashText(key.c_str()) % buckets];
        bucket.insert(bucket.begin(), key);
    }
    std::vector<std::string> order;
    for (const auto &bucket : byBucket)
        order.insert(order.end(), bucket.begin(), bucket.end());
    return order;
}

// Both walks, by position and by pointer, follow the rule for every number of
// buckets (a small table steps over its empty buckets by other means than a
// large one), after keys are removed and after the buckets change; a value
// changed through the pointer walk is the map's value.
TEST(Map, BothWalksFollowTheRuleAtEveryTableSize)
{
    for (UINT buckets : {1u, 7u, 17u, 63u, 64u, 65u, 200u}) {
        CMap<CString, const char *, int, int> map;
        map.InitHashTable(buckets);
        std::vector<std::string> keys;
        for (int i = 0; i < 150; ++i) {
            keys.push_back("key" + std::to_string(i * 7));
            map[keys.back().c_str()] = i;
        }
        for (int i = 0; i < 150; i += 3) {
            EXPECT_TRUE(map.RemoveKey(keys[static_cast<size_t>(i)].c_str()));
            keys[static_cast<size_t>(i)].clear();
        }
        keys.erase(std::remove(keys.begin(), keys.end(), std::string()), keys.end());
        std::vector<std::string> expected = RuleOrder(keys, buckets);
        for (UINT resized : {0u, 5u, 100u, 17u}) {
            if (resized != 0) {
                map.InitHashTable(resized);
                expected = RuleOrder(expected, resized);
            }
            std::vector<std::string> byPointer;
            for (auto *pair = map.PGetFirstAssoc(); pair != nullptr; pair = map.PGetNextAssoc(pair)) {
                byPointer.push_back(pair->key.GetString());
                pair->value = -1;
            }
            EXPECT_EQ(WalkTextKeys(map), expected) << buckets << " then " << resized;
            EXPECT_EQ(byPointer, expected) << buckets << " then " << resized;
            int value = 0;
            EXPECT_TRUE(map.Lookup(keys.front().c_str(), value));
            EXPECT_EQ(value, -1);
        }
    }
    const CMap<CString, const char *, int, int> empty;
    EXPECT_EQ(empty.PGetFirstAssoc(), nullptr);
}

TEST(Array, GrowsInsertsAndRemoves)
{
    CArray<int, int> array;
    EXPECT_EQ(array.GetUpperBound(), -1);
    EXPECT_EQ(array.Add(1), 0);
    EXPECT_EQ(array.Add(2), 1);
    array.InsertAt(1, 9, 2); // 1 9 9 2
    array.SetAtGrow(6, 5);   // 1 9 9 2 0 0 5
    array.RemoveAt(1, 2);    // 1 2 0 0 5
    array.InsertAt(7, 3);    // 1 2 0 0 5 0 0 3
    array[2] = 4;
    array.ElementAt(3) = 6;
    const std::vector<int> expected = {1, 2, 4, 6, 5, 0, 0, 3};
    ASSERT_EQ(array.GetSize(), static_cast<int>(expected.size()));
    EXPECT_EQ(array.GetCount(), array.GetSize());
    EXPECT_EQ(std::vector<int>(array.GetData(), array.GetData() + array.GetSize()), expected);

    CArray<int, int> other;
    other.Add(8);
    EXPECT_EQ(other.Append(array), 1);
    EXPECT_EQ(other.GetSize(), 9);
    EXPECT_EQ(other.GetAt(8), 3);
    other.InsertAt(0, &array);
    EXPECT_EQ(other.GetSize(), 17);
    EXPECT_EQ(other[8], 8);
    other.Copy(array);
    EXPECT_EQ(other.GetSize(), array.GetSize());
    other.SetSize(2);
    EXPECT_EQ(other.GetUpperBound(), 1);
    other.RemoveAll();
    EXPECT_TRUE(other.IsEmpty());
}

TEST(Array, ElementsOfTheSameArrayCanBeAddedBack)
{
    // Each call may reallocate the storage its argument refers to.
    CStringArray names;
    names.Add("first, long enough not to fit a small-string buffer");
    for (int i = 0; i < 40; ++i)
        names.Add(names[0]);
    names.SetAtGrow(100, names[0]);
    names.InsertAt(0, names[1], 3);
    EXPECT_EQ(names.GetSize(), 104);
    EXPECT_EQ(names[0], names[103]);
    EXPECT_EQ(names[50], CString());
}

TEST(Array, ObjectArraysHoldObjectArrays)
{
    // A grid of rows: each row is itself an object array, owned by its user.
    CObArray rows;
    auto *row = new CObArray;
    row->Add(nullptr);
    rows.Add(row);
    auto *back = static_cast<CObArray *>(rows[0]);
    EXPECT_EQ(back->GetSize(), 1);
    delete back;

    CPtrArray pointers;
    int target = 3;
    pointers.Add(&target);
    EXPECT_EQ(*static_cast<int *>(pointers.GetAt(0)), 3);
}

TEST(LongArray, OwnsWhatItHoldsUntilEmptied)
{
    // Run under AddressSanitizer: a leak or double free fails the test.
    long *kept = new long(7);
    {
        CLongArray array;
        for (long i = 0; i < 40; ++i)
            EXPECT_EQ(array.Add(new long(i)), i);
        EXPECT_EQ(array.GetSize(), 40);
        EXPECT_EQ(*array.GetAt(39), 39);
        for (int i = 0; i < array.GetSize(); ++i)
            delete array[i];
        array.RemoveAll(); // forgets without freeing: they were freed above
        EXPECT_EQ(array.GetSize(), 0);
        array.Add(kept);
        array.Add(new long(8));
    } // frees kept and 8
}

} // namespace
