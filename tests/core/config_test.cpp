/*
 * Exercises a store of named byte sections: setting, finding and removing them, and turning the
 * whole store into one blob and back. Expected blobs are built byte by byte without the store's
 * help, so its packing is checked against an independent layout. The store's own blob and its
 * linked list are copied into vectors for comparison. A new section goes to the front of the list
 * and packing walks from the front, which is why a round trip reverses the order. Each test makes
 * its own stores, so they can run in any order.
 */
#include "core/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

// Builds one record: the name, a zero byte, the data length in four bytes with the lowest first,
// then the data. Record("A", {1, 2}) gives 'A', 0, 2, 0, 0, 0, 1, 2, which is 8 bytes.
std::vector<uint8_t> Record(const std::string& name, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(name.begin(), name.end());
    out.push_back(0);
    uint32_t length = uint32_t(data.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(length >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Returns a copy, so the result does not depend on the store's buffer. A null result and an empty
// store both come out as an empty vector, so the test of the empty store asks for the packed data
// directly.
std::vector<uint8_t> Pack(Config& config)
{
    const ConfigPackedData* packed = config.GetPackedData();
    if (!packed) return {};
    return std::vector<uint8_t>(packed->data, packed->data + packed->size);
}

std::vector<std::string> Names(const Config& config)
{
    std::vector<std::string> names;
    for (const ConfigItem* item = config.GetFirstSection(); item; item = item->next) names.push_back(item->name.get());
    return names;
}

TEST(Config, EmptyStorePacksToNothingAndAnEmptyBlobUnpacks)
{
    Config config;
    const ConfigPackedData* packed = config.GetPackedData();
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->size, 0);
    EXPECT_TRUE(config.UnpackData(nullptr, 0));
    EXPECT_EQ(config.GetSectionCount(), 0);
}

TEST(Config, PacksNewestSectionFirstWithExactRecordLayout)
{
    Config config;
    ASSERT_TRUE(config.SetSectionData("A", "\x01\x02", 2));
    ASSERT_TRUE(config.SetSectionData("Bee", "\x03", 1));
    std::vector<uint8_t> expected = Record("Bee", Bytes({3}));
    std::vector<uint8_t> a = Record("A", Bytes({1, 2}));
    expected.insert(expected.end(), a.begin(), a.end());
    EXPECT_EQ(Pack(config), expected);
    // Name, then five bytes for terminator and length, then data: 9 + 8 = 17 bytes.
    EXPECT_EQ(expected.size(), size_t(3 + 5 + 1) + size_t(1 + 5 + 2));
}

TEST(Config, UnpackingAndPackingAgainReversesTheRecords)
{
    Config config;
    config.SetSectionData("One", "1", 1);
    config.SetSectionData("Two", "22", 2);
    // A length of 0 is legal and still makes a section, which must survive the round trip.
    config.SetSectionData("Three", "", 0);
    std::vector<uint8_t> first = Pack(config);
    Config other;
    ASSERT_TRUE(other.UnpackData(first.data(), int32_t(first.size())));
    EXPECT_EQ(Names(config), (std::vector<std::string>{"Three", "Two", "One"}));
    EXPECT_EQ(Names(other), (std::vector<std::string>{"One", "Two", "Three"}));
    char out[4] = {};
    EXPECT_EQ(other.GetSectionData("two", out, 4), 2);
    EXPECT_EQ(std::string(out, 2), "22");
    // 0 here means found but empty; a missing section gives -1.
    EXPECT_EQ(other.GetSectionData("three", out, 4), 0);
}

TEST(Config, SettingAnExistingNameInAnotherCaseReplacesDataAndKeepsTheName)
{
    Config config;
    config.SetSectionData("General", "abc", 3);
    config.SetSectionData("general", "xy", 2);
    ASSERT_EQ(config.GetSectionCount(), 1);
    ConfigItem* item = config.FindSection("GENERAL");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->name.get(), "General");
    // The shorter data replace the old ones completely, so the length drops from 3 to 2.
    EXPECT_EQ(item->length, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item->data.get()), 2), "xy");
}

TEST(Config, GetSectionDataChecksOnlyAPositiveCapacity)
{
    Config config;
    config.SetSectionData("S", "abc", 3);
    char out[8] = {'-', '-', '-', '-'};
    EXPECT_EQ(config.GetSectionData("missing", out, 8), -1);
    // Three bytes do not fit in two: the call returns 0 and copies nothing, not even a part.
    EXPECT_EQ(config.GetSectionData("S", out, 2), 0);
    EXPECT_EQ(out[0], '-');
    // A capacity of 0 switches the check off and all three bytes are copied, so the caller must
    // have made room for them.
    EXPECT_EQ(config.GetSectionData("S", out, 0), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(Config, RemoveSectionUnlinksOnlyThatSection)
{
    Config config;
    config.SetSectionData("A", "1", 1);
    config.SetSectionData("B", "2", 1);
    config.SetSectionData("C", "3", 1);
    // B sits between C and A in the list, so its removal must join its two neighbours. An absent
    // name is ignored.
    config.RemoveSection("b");
    config.RemoveSection("absent");
    EXPECT_EQ(Names(config), (std::vector<std::string>{"C", "A"}));
}

TEST(Config, RefusesSectionsThatCouldNotBePacked)
{
    Config config;
    // An empty name would pack to a bare terminator, which unpacking rejects as malformed.
    EXPECT_FALSE(config.SetSectionData("", "x", 1));
    EXPECT_FALSE(config.SetSectionData(nullptr, "x", 1));
    EXPECT_FALSE(config.SetSectionData("A", "x", -1));
    EXPECT_FALSE(config.SetSectionData("A", nullptr, 1));
    EXPECT_EQ(config.GetSectionCount(), 0);
}

TEST(Config, MalformedBlobsFailAndKeepTheRecordsReadBeforeTheFault)
{
    std::vector<uint8_t> good = Record("Good", Bytes({7}));
    struct Case {
        const char* what;
        std::vector<uint8_t> tail;
    };
    // Four 0xFF bytes read as a signed 32-bit length give -1.
    std::vector<uint8_t> negative = Bytes({'N', 0, 0xFF, 0xFF, 0xFF, 0xFF});
    std::vector<uint8_t> tooLong = Record("Long", Bytes({1, 2, 3}));
    // Index 5 is the lowest length byte: "Long" takes 0 to 3 and its terminator 4.
    tooLong[5] = 4;  // claims 4 bytes, 3 follow
    const Case cases[] = {
        {"empty name", Record("", Bytes({1}))},
        {"name without terminator", Bytes({'a', 'b'})},
        {"length field cut short", Bytes({'a', 0, 1, 0})},
        {"negative length", negative},
        {"data past the end", tooLong},
        {"stray terminator", Bytes({0})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob = good;
        blob.insert(blob.end(), c.tail.begin(), c.tail.end());
        Config config;
        EXPECT_FALSE(config.UnpackData(blob.data(), int32_t(blob.size()))) << c.what;
        // A failed unpack does not roll back, so a caller must not take false to mean that the
        // store is empty.
        EXPECT_NE(config.FindSection("Good"), nullptr) << c.what;
    }
    Config config;
    // The bytes themselves are valid here, so only the negative size can cause the refusal.
    EXPECT_FALSE(config.UnpackData(good.data(), -1));
}

TEST(Config, UnpackingEmptiesTheStoreFirst)
{
    Config config;
    config.SetSectionData("Old", "1", 1);
    std::vector<uint8_t> blob = Record("New", Bytes({2}));
    ASSERT_TRUE(config.UnpackData(blob.data(), int32_t(blob.size())));
    EXPECT_EQ(Names(config), (std::vector<std::string>{"New"}));
}

}  // namespace
