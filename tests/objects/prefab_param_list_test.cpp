// Prefab parameter lists: the value layering primitives, the list format written and read back,
// refused lists, the old format read and dropped, the animation prefetch, and the old record's flag
// lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "objects/PrefabParamList.h"
#include "support/ChunkFileBuilder.h"
#include "support/FileRoots.h"
#include "support/PrefabFixture.h"

using tvk::test::ChunkContent;
using tvk::test::StringArray;
using tvk::test::U32Array;

namespace {

// Exercises parameter lists in memory, through a written file and from hand-built chunk arrays,
// then does the same for the older single record, PrefabParam. Value and TypeOf look into a list
// and return "unchanged" and 99 when nothing is found, so a miss shows up in a plain comparison.
// Entry and Concat assemble the arrays and LoadArrays wraps them in a chunk and reads it. The
// version passed to Load picks the format: the tests use 43 for the current one and 36 for the old
// one.
std::string Value(const PrefabParamList& list, const char* object, const char* parameter)
{
    baseString out("unchanged");
    list.getParamValue(object, parameter, out, ORRIM_PROPERTY_S8);
    return out.c_str();
}

// 99 stands for both a missing object and a missing parameter, so no test may store 99 as a type
// code.
uint32_t TypeOf(const PrefabParamList& list, const char* object, const char* parameter)
{
    const tvk::PropertyValueMap* values = list.findValues(object);
    if (!values) return 99;
    auto it = values->Find(parameter);
    return it.IsEnd() ? 99 : uint32_t(it.GetValue().type);
}

// A chunk "L" holding the arrays, read as a list of the version.
bool LoadArrays(PrefabParamList& list, const std::vector<std::vector<uint8_t>>& arrays, uint32_t version)
{
    // The buffer is declared before the file that reads from it and so outlives it.
    const std::vector<uint8_t> bytes = tvk::test::BuildChunkFile({ChunkContent{"L", 0, arrays}}).bytes;
    UChunkFile file("list.bin", bytes.data(), uint32_t(bytes.size()));
    return file.OpenChunk("L", UChunkFile::kAnyId, COT_NAME) && list.Load(&file, version);
}

// One entry of the current format.
std::vector<std::vector<uint8_t>> Entry(const std::string& name, const std::vector<std::vector<std::string>>& values)
{
    // An entry is the CRC of the name, the name, the number of values, and then three arrays for
    // each value: parameter, type code, text. Entry("lamp", {{"Brightness", "8", "3"}}) gives 3 +
    // 3 = 6 arrays. The count of entries that starts a list is not included; callers put it in
    // front.
    std::vector<std::vector<uint8_t>> arrays{U32Array(CalcStringCRC32(name.c_str())), StringArray(name),
                                             U32Array(uint32_t(values.size()))};
    for (const auto& value : values) {
        arrays.push_back(StringArray(value[0]));
        arrays.push_back(U32Array(uint32_t(std::stoul(value[1]))));
        arrays.push_back(StringArray(value[2]));
    }
    return arrays;
}

std::vector<std::vector<uint8_t>> Concat(std::vector<std::vector<std::vector<uint8_t>>> parts)
{
    std::vector<std::vector<uint8_t>> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

TEST(PrefabParamList, ValuesGoByObjectNameAndKeepTheirFirstType)
{
    PrefabParamList list;
    list.addParamValue("lamp", "Brightness", "1.5", ORRIM_PROPERTY_FLOAT);
    // A second add for the same parameter replaces the text but not the type, so "7" ends up
    // stored as a float.
    list.addParamValue("lamp", "Brightness", "7", ORRIM_PROPERTY_INT);
    EXPECT_EQ(Value(list, "lamp", "Brightness"), "7");
    EXPECT_EQ(TypeOf(list, "lamp", "Brightness"), uint32_t(ORRIM_PROPERTY_FLOAT)) << "the stored type stays";
    EXPECT_EQ(Value(list, "lamp", "Label"), "unchanged");
    EXPECT_EQ(Value(list, "Lamp", "Brightness"), "unchanged") << "object names are case-sensitive";

    tvk::PropertyValueMap first;
    first.Insert(baseString("Count"), OrrimPropertyValue{ORRIM_PROPERTY_INT, "1"});
    tvk::PropertyValueMap second;
    second.Insert(baseString("Count"), OrrimPropertyValue{ORRIM_PROPERTY_INT, "2"});
    list.setPropertiesValueMapForObject("base", first);
    // Unlike addParamValue, storing a whole map does not overwrite: the name already has an entry,
    // so the second map is ignored.
    list.setPropertiesValueMapForObject("base", second);
    EXPECT_EQ(Value(list, "base", "Count"), "1") << "the first values stored for a name win";

    tvk::PropertyValueMap out;
    // The marker tells the two outcomes apart. A miss leaves "keep" in place; a hit replaces the
    // whole map, since the count is still 1 and the one value is now "Count".
    out.Insert(baseString("keep"), OrrimPropertyValue{});
    list.getPropertiesValueMapForObject("nobody", out);
    EXPECT_EQ(out.GetCount(), 1u) << "left unchanged when nothing matches";
    list.getPropertiesValueMapForObject("base", out);
    EXPECT_EQ(out.GetCount(), 1u);
    EXPECT_EQ(out.Find("Count").GetValue().text, baseString("1"));

    // The last value of an entry takes the entry with it; the others keep their order.
    list.addParamValue("top", "A", "a", ORRIM_PROPERTY_STRING);
    EXPECT_FALSE(list.removeParam("base", "Missing"));
    EXPECT_FALSE(list.removeParam("nobody", "Count"));
    // "Count" was the only value of "base", so the entry goes too and lamp, base, top becomes
    // lamp, top.
    EXPECT_TRUE(list.removeParam("base", "Count"));
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getEntry(0).name, baseString("lamp"));
    EXPECT_EQ(list.getEntry(1).name, baseString("top"));

    PrefabParamList copy;
    copy = list;
    // Emptying the source after the assignment shows that the copy shares no entries with it.
    list.Release();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(Value(copy, "top", "A"), "a") << "a copy keeps its own entries";
}

TEST(PrefabParamList, ASavedListReadsBackTheSameEntriesInTheSameOrder)
{
    tvk::test::FileRoots roots;
    PrefabParamList list;
    // The objects are added out of alphabetical order to show that entries keep the order of
    // insertion, while Label and Brightness come back sorted by name.
    list.addParamValue("zeta", "Label", "last object first", ORRIM_PROPERTY_STRING);
    list.addParamValue("zeta", "Brightness", "2.000000", ORRIM_PROPERTY_FLOAT);
    list.addParamValue("", "health", "75", ORRIM_PROPERTY_INT);
    list.addParamValue("alpha", "Unknown", "x", OrrimPropertyType(77));
    {
        // The inner scope destroys the writer before the same file is opened for reading. The
        // chunk must be open before Save and closed before the file.
        UChunkFile out("list.bin", CFM_WRITE);
        ASSERT_TRUE(out.CreateChunk("L", 0));
        EXPECT_TRUE(list.Save(&out));
        ASSERT_TRUE(out.CloseChunk());
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("list.bin", CFM_READ);
    ASSERT_TRUE(in.OpenChunk("L", UChunkFile::kAnyId, COT_NAME));
    PrefabParamList read;
    // A leftover entry that Load must remove; otherwise the count below would be 4.
    read.addParamValue("stale", "x", "y", ORRIM_PROPERTY_STRING);
    ASSERT_TRUE(read.Load(&in, 43));
    ASSERT_EQ(read.getCount(), 3) << "loading replaces the list";
    const char* names[] = {"zeta", "", "alpha"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.getEntry(i).name, baseString(names[i]));
        EXPECT_EQ(read.getEntry(i).crc, CalcStringCRC32(names[i]));
    }
    auto it = read.getEntry(0).values.Begin();
    EXPECT_EQ(it.GetKey(), baseString("Brightness")) << "values in name order";
    EXPECT_EQ(it.GetValue().text, baseString("2.000000"));
    EXPECT_EQ(TypeOf(read, "zeta", "Label"), uint32_t(ORRIM_PROPERTY_STRING));
    EXPECT_EQ(TypeOf(read, "alpha", "Unknown"), 77u) << "codes are carried as read";
    // Load must consume exactly the arrays that Save wrote, with none left over in the chunk.
    EXPECT_TRUE(in.IsArraysFinished());
}

TEST(PrefabParamList, AStoredCrcIsKeptAsRead)
{
    PrefabParamList list;
    auto arrays = Entry("lamp", {{"Brightness", "8", "3"}});
    arrays.insert(arrays.begin(), U32Array(1));
    // The count inserted at the front moved the entry by one, so index 1 is now its CRC. The name
    // array still says "lamp", yet only the name matching the stored CRC finds the entry: loading
    // does not compute it again.
    arrays[1] = U32Array(CalcStringCRC32("other"));
    ASSERT_TRUE(LoadArrays(list, arrays, 43));
    EXPECT_EQ(list.findValues("lamp"), nullptr) << "entries are found by the CRC the file stored";
    EXPECT_NE(list.findValues("other"), nullptr);
}

TEST(PrefabParamList, ListsThatDoNotReadWholeAreRefusedAndLeftEmpty)
{
    // 255 characters is the first length refused, for names and value texts alike; substr(1) below
    // gives the longest accepted text, 254.
    const std::string long_text(255, 'x');
    // Read as a signed 32-bit number this is -1.
    const std::vector<uint8_t> minus_one = U32Array(0xFFFFFFFFu);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> arrays;
        bool loads;
        int entries;
    };
    const auto one = [&](std::vector<std::vector<uint8_t>> entry) { return Concat({{U32Array(1)}, entry}); };
    // The two negative counts differ: as the number of entries, -1 loads as an empty list, but as
    // the number of values it is refused. With a count of 2 and one whole entry present, the good
    // entry is not kept either.
    const Case cases[] = {
        {"no count", {}, false, 0},
        {"a count of 0", {U32Array(0)}, true, 0},
        {"a negative count", {minus_one}, true, 0},
        {"a count far beyond the chunk", Concat({{U32Array(0x7FFFFFFF)}, Entry("a", {})}), false, 0},
        {"one entry more than present", Concat({{U32Array(2)}, Entry("a", {})}), false, 0},
        {"a value count beyond the chunk", one({U32Array(1), StringArray("a"), U32Array(1000)}), false, 0},
        {"a negative value count", one({U32Array(1), StringArray("a"), minus_one}), false, 0},
        {"an object name of 255 characters", one(Entry(long_text, {})), false, 0},
        {"a value text of 255 characters", one(Entry("a", {{"p", "9", long_text}})), false, 0},
        {"a value text of 254 characters", one(Entry("a", {{"p", "9", long_text.substr(1)}})), true, 1},
        {"a value cut after its type", one({U32Array(1), StringArray("a"), U32Array(1), StringArray("p"), U32Array(9)}), false, 0},
    };
    for (const Case& c : cases) {
        PrefabParamList list;
        // Put in beforehand so that each case also shows that the former contents are gone,
        // whether the load succeeds or fails.
        list.addParamValue("before", "x", "y", ORRIM_PROPERTY_STRING);
        EXPECT_EQ(LoadArrays(list, c.arrays, 43), c.loads) << c.what;
        EXPECT_EQ(list.getCount(), c.entries) << c.what;
    }
}

TEST(PrefabParamList, OldListsAreReadAndDroppedAndTheirAnimationsFetched)
{
    tvk::test::FakeMeshSeam meshes;
    // An old record is three arrays: parameter, value and object name, where an empty array means
    // no object. The leading 2 counts records, not arrays.
    const std::vector<std::vector<uint8_t>> old = {U32Array(2),
                                                   StringArray("2 Animation File"), StringArray("anims/walk.ani"), StringArray("lamp"),
                                                   StringArray("Color"), StringArray("(red)"), {}};
    PrefabParamList list;
    list.addParamValue("before", "x", "y", ORRIM_PROPERTY_STRING);
    // Success here means that the records could be read, not that they were kept: the list ends up
    // empty, without even the entry added before.
    ASSERT_TRUE(LoadArrays(list, old, 36));
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(meshes.prefetched.size(), 1u);
    EXPECT_EQ(meshes.prefetched[0], (std::pair<std::string, bool>("anims/walk.ani", true)));

    EXPECT_FALSE(LoadArrays(list, {}, 36)) << "a missing count";
    EXPECT_TRUE(LoadArrays(list, {U32Array(0)}, 36));
    // The count promises two records but the arrays hold one, so the read fails.
    EXPECT_FALSE(LoadArrays(list, {U32Array(2), StringArray("a"), StringArray("b"), {}}, 36)) << "a record short";
    EXPECT_FALSE(LoadArrays(list, {U32Array(1), StringArray(std::string(1024, 'x')), StringArray("b"), {}}, 36))
        << "old texts are at most 1023 characters";
}

TEST(PrefabParamList, AnimationFilesAreFetchedAheadAtOnceOnlyInTheEditor)
{
    tvk::test::FakeMeshSeam meshes;
    // Both texts look like animation files, but only the one under "2 Animation File" is fetched:
    // the parameter name decides.
    auto arrays = Concat({{U32Array(1)}, Entry("lamp", {{"2 Animation File", "9", "anims/idle.ani"}, {"Other", "9", "x.ani"}})});
    PrefabParamList list;
    ASSERT_TRUE(LoadArrays(list, arrays, 43));
    // The same arrays are loaded once with the switch off and once with it on. The first load
    // passes true to the prefetch, the second false.
    g_is_editor_version = true;
    ASSERT_TRUE(LoadArrays(list, arrays, 43));
    // The switch is global, so it is put back before the checks below, which may leave the test
    // early.
    tvk::ResetBuildSwitches();
    ASSERT_EQ(meshes.prefetched.size(), 2u);
    EXPECT_EQ(meshes.prefetched[0], (std::pair<std::string, bool>("anims/idle.ani", true)));
    EXPECT_EQ(meshes.prefetched[1], (std::pair<std::string, bool>("anims/idle.ani", false)));
}

TEST(PrefabParam, FlagListsGainAndLoseWholeWords)
{
    struct Case {
        const char* value;  // null: no value
        const char* flag;
        bool add;
        const char* result;
    };
    // Removing a word at the front, in the middle or at the end leaves no stray space. Words are
    // compared whole: "(ab b)" does not contain "a", so it is appended. Adding a present flag or
    // removing an absent one changes nothing, and a null value behaves as an empty list.
    const Case cases[] = {
        {"(a b c)", "a", false, "(b c)"}, {"(a b c)", "b", false, "(a c)"}, {"(a b c)", "c", false, "(a b)"},
        {"(a)", "a", false, "()"},        {"(a b)", "c", true, "(a b c)"},  {"()", "a", true, "(a)"},
        {"(a b)", "a", true, "(a b)"},    {"(a b)", "c", false, "(a b)"},   {"(ab b)", "a", true, "(ab b a)"},
        {nullptr, "a", true, "(a)"},      {nullptr, "a", false, "()"},
    };
    for (const Case& c : cases) {
        PrefabParam param;
        param.SetParamValue(c.value);
        param.AddFlag(c.flag, c.add);
        // A null value cannot be streamed as text, so the message goes through GetSafeString.
        EXPECT_STREQ(param.GetParamValue(), c.result) << GetSafeString(c.value) << (c.add ? " + " : " - ") << c.flag;
    }
    PrefabParam param;
    param.SetParamValue("(a)");
    param.AddFlag(nullptr, true);
    EXPECT_STREQ(param.GetParamValue(), "(a)");
    // AddFlags takes a list in parentheses and applies each word in turn: "(a)" plus "(b c)" gives
    // "(a b c)", and taking away "(a c)" leaves "(b)".
    param.AddFlags("(b c)", true);
    EXPECT_STREQ(param.GetParamValue(), "(a b c)");
    param.AddFlags("(a c)", false);
    EXPECT_STREQ(param.GetParamValue(), "(b)");

    // The list is edited in a buffer of 1023 characters: a list that would not fit stays as it is.
    const std::string full = "(" + std::string(1020, 'x') + ")";
    param.SetParamValue(full.c_str());
    param.AddFlag("yy", true);
    EXPECT_EQ(std::string(param.GetParamValue()), full);
}

TEST(PrefabParam, CopiesAndRecordsKeepTheTextsAndCrcs)
{
    tvk::test::FileRoots roots;
    PrefabParam param;
    EXPECT_EQ(param.GetParamName(), nullptr);
    EXPECT_EQ(param.GetParamNameCRC(), 0u);
    param.SetParamName("Color");
    param.SetParamValue("(red)");
    param.SetObjectName("lamp");
    param.CalcCRC();
    // The copy takes the CRCs along with the texts, and renaming the original afterwards must not
    // reach it.
    PrefabParam copy(param);
    param.SetParamName("Other");
    EXPECT_STREQ(copy.GetParamName(), "Color");
    EXPECT_EQ(copy.GetObjectNameCRC(), CalcStringCRC32("lamp"));

    // Has no object name, to test how a missing text is written and read back.
    PrefabParam unnamed;
    unnamed.SetParamName("A");
    unnamed.SetParamValue("b");
    {
        UChunkFile out("param.bin", CFM_WRITE);
        ASSERT_TRUE(out.CreateChunk("P", 0));
        // Two records follow each other in one chunk without a count, so they must be loaded in
        // the order they were saved, each Load taking only its own arrays.
        copy.Save(&out);
        unnamed.Save(&out);
        ASSERT_TRUE(out.CloseChunk());
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("param.bin", CFM_READ);
    ASSERT_TRUE(in.OpenChunk("P", UChunkFile::kAnyId, COT_NAME));
    PrefabParam first, second;
    ASSERT_TRUE(first.Load(&in, 36));
    ASSERT_TRUE(second.Load(&in, 36));
    EXPECT_STREQ(first.GetParamValue(), "(red)");
    EXPECT_EQ(first.GetParamNameCRC(), CalcStringCRC32("Color"));
    // The missing name comes back as null, not as an empty text, and its CRC stays 0.
    EXPECT_EQ(second.GetObjectName(), nullptr) << "an empty array stands for no object";
    EXPECT_EQ(second.GetObjectNameCRC(), 0u);
}
