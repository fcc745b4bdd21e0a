// Prefab template chunks and prefab name lists read from damaged files: refused whole, nothing
// half-read kept; the custom parameter kinds; templates found by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/CRC32.h"
#include "objects/PrefabTemplate.h"
#include "support/ChunkFileBuilder.h"
#include "support/LevelFixture.h"
#include "support/ObjectSeamFakes.h"

namespace tvk::test {
namespace {

using Arrays = std::vector<std::vector<uint8_t>>;

// Concatenates the parts in order, so a chunk can be written as nested pieces. An inner `{}` in a
// part stays in the result as an array of zero length, which is not the same as leaving the array
// out.
Arrays Join(std::initializer_list<Arrays> parts)
{
    Arrays all;
    for (const Arrays& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A preset named `name` with the material records given and two empty lists.
Arrays Preset(const std::string& name, const Arrays& materials, uint32_t material_count)
{
    // The count is passed apart from the records so that it can disagree with them: `Preset("a",
    // material, 50)` announces fifty records and supplies one.
    return Join({{StringArray(name), U32Array(material_count)}, materials, {U32Array(0), U32Array(0)}});
}

// One custom parameter is five arrays before its values: the name, an empty array, the text "1", a
// single byte for the kind, and the value count, which may also overstate what follows.
Arrays Custom(const std::string& name, uint8_t kind, const Arrays& values, uint32_t value_count)
{
    return Join({{StringArray(name), {}, StringArray("1"), {kind}, U32Array(value_count)}, values});
}

// The chunk file reads from `bytes`, so the buffer is declared first and outlives `file`; the load
// is finished before either goes.
bool LoadTemplate(PrefabTemplate& prefab, const Arrays& arrays, uint32_t version = 43)
{
    const std::vector<uint8_t> bytes = BuildChunkFile({{"PrefabTemplate", 0, arrays}}).bytes;
    UChunkFile file("t.fab", bytes.data(), uint32_t(bytes.size()));
    return prefab.Load(&file, version);
}

TEST(PrefabTemplate, TemplateChunksAreReadWholeOrNotAtAll)
{
    ObjectStatics statics;
    FakeGeometry geometry;
    // One material record: its name, a sub-material count of 1, then that sub-material's path and
    // its key 3.
    const Arrays material = {StringArray("lamp"), U32Array(1), StringArray("materials/red.mtl"), U32Array(3)};
    const Arrays good = Join({{U32Array(1)}, Preset("red", material, 1), {U32Array(2)},
                              Custom("health", 3, {StringArray("a"), {}}, 2), Custom("armed", 7, {}, 0)});
    PrefabTemplate prefab;
    ASSERT_TRUE(LoadTemplate(prefab, good));
    // Presets are found without regard to case: "RED" and "red" both reach the one stored preset.
    ASSERT_NE(prefab.GetPreset("RED"), nullptr);
    EXPECT_EQ(prefab.GetPreset("red")->getMaterialList()[0]->GetSubMaterials()[0]->GetMaterialKey(), 3u);
    EXPECT_EQ(geometry.material_loads, (std::vector<std::pair<std::string, bool>>{{"materials/red.mtl", true}}))
        << "the override's material is fetched ahead";
    PrefabCustomParam* health = prefab.GetCustomParam("HEALTH");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->getDataType(), ORRIM_PROPERTY_INT);
    EXPECT_EQ(health->GetData(), nullptr) << "an empty array is no text";
    EXPECT_STREQ(health->GetValue(0), "a");
    EXPECT_EQ(health->GetValue(1), nullptr);
    EXPECT_EQ(uint32_t(prefab.GetCustomParam("armed")->getDataType()), 0xFFFFFFFFu) << "kind 7 names no type";
    // The bytes are the ones accepted above under version 43, so only the version can cause this
    // refusal.
    EXPECT_FALSE(LoadTemplate(prefab, good, 36)) << "template chunks of old files are not read";

    const std::string long_name(256, 'x');
    // Most entries break one thing in an otherwise regular layout. The negative count is
    // 0xFFFFFFFF, which is -1 as a signed number.
    const std::pair<const char*, Arrays> damaged[] = {
        {"no preset count", {}},
        {"a preset count beyond the chunk", Join({{U32Array(1000)}, Preset("a", {}, 0)})},
        {"a negative preset count", {U32Array(0xFFFFFFFFu), U32Array(0)}},
        {"a preset name of 256 characters", Join({{U32Array(1)}, Preset(long_name, {}, 0), {U32Array(0)}})},
        {"a material count beyond the chunk", Join({{U32Array(1)}, Preset("a", material, 50), {U32Array(0)}})},
        {"a sub-material without its key", Join({{U32Array(1)}, Preset("a", {StringArray("lamp"), U32Array(1), StringArray("m")}, 1)})},
        {"a preset without its lists", {U32Array(1), StringArray("a"), U32Array(0)}},
        {"no custom count", Join({{U32Array(1)}, Preset("a", {}, 0)})},
        {"a value count beyond the chunk", Join({{U32Array(0), U32Array(1)}, Custom("c", 3, {}, 99)})},
        {"a custom parameter without its kind", {U32Array(0), U32Array(1), StringArray("c"), {}, StringArray("1")}},
    };
    for (const auto& [what, arrays] : damaged) {
        // A new template for each case, so empty lists afterwards say something about this load
        // alone. In "no custom count" preset "a" is complete before the data ends, and it must be
        // dropped as well.
        PrefabTemplate fresh;
        EXPECT_FALSE(LoadTemplate(fresh, arrays)) << what;
        EXPECT_EQ(fresh.GetPresetList()->GetCount(), 0) << what;
        EXPECT_EQ(fresh.GetCustomParams()->GetCount(), 0) << what;
    }
}

TEST(PrefabTemplate, NameListsKeepTheNamesReadBeforeAFault)
{
    ObjectStatics statics;
    // The name list is shared by the whole class, so what one call stores is still there for the
    // next; the three loads below build on each other.
    const auto load = [](const Arrays& arrays) {
        const std::vector<uint8_t> bytes = BuildChunkFile({{"PrefabNameList", 0, arrays}}).bytes;
        UChunkFile file("l.qew", bytes.data(), uint32_t(bytes.size()));
        return PrefabTemplate::GetNameList().load(&file, 43);
    };
    EXPECT_TRUE(load({U32Array(1), StringArray("props/a.fab")}));
    // The count of 3 is true here, so reading starts: b.fab is stored, the long name stops the
    // load and c.fab is never reached.
    EXPECT_FALSE(load({U32Array(3), StringArray("props/b.fab"), StringArray(std::string(256, 'x')), StringArray("c.fab")}));
    EXPECT_FALSE(load({U32Array(500), StringArray("d.fab")})) << "a count beyond the chunk";
    EXPECT_STREQ(PrefabTemplate::GetNameList().get(CRC32NoCase("PROPS/B.FAB")), "props/b.fab");
    EXPECT_EQ(PrefabTemplate::GetNameList().get(CRC32NoCase("c.fab")), nullptr);
    // Only a.fab and b.fab are in the list. The count of 500 is refused before d.fab is stored,
    // unlike the fault in the middle of the previous list.
    EXPECT_EQ(PrefabTemplate::GetNameList().getCount(), 2u);

    // The first name stored under an id stays; finding a template enters the name.
    EXPECT_EQ(PrefabTemplate::AddPrefabName("Props/A.fab"), CRC32NoCase("props/a.fab"));
    EXPECT_STREQ(PrefabTemplate::GetNameList().get(CRC32NoCase("props/a.fab")), "props/a.fab");
    EXPECT_EQ(PrefabTemplate::Find("props/new.fab"), nullptr);
    EXPECT_STREQ(PrefabTemplate::GetNameList().get(CRC32NoCase("props/new.fab")), "props/new.fab");
    // Looking the template up entered its name but no template, so there is nothing to release.
    EXPECT_FALSE(PrefabTemplate::Release("props/new.fab"));
}

}  // namespace
}  // namespace tvk::test
