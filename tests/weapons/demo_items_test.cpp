// The demo data's collectable and utility items, as the build writes them: each file loads into its
// class with its keys, its name from the text library and its model.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/TextDatabase.h"
#include "objects/ObjectTypes.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "weapons/wsFlashlight.h"
#include "weapons/wsHealthPack.h"
#include "weapons/wsItemTemplate.h"

namespace tvk::test {
namespace {

TEST(DemoItems, EachItemFileLoadsIntoItsClassWithItsNameAndModel)
{
    FileRoots roots;
    ObjectStatics statics;
    // The data root moves to the built demo data before the first load, because the library and
    // the item files are named relative to it. The model checks use the same folder through data.
    const std::filesystem::path data = BinaryDir() / "demo_data";
    platform::SetDataRoot(data.string());
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, true));
    // file is the name handed to the template loader, with backslashes; model is looked up on
    // disk, so it has forward slashes.
    struct Case {
        const char* file;
        const char* model;
        uint32_t object_type;
    } const cases[] = {
        {"Models\\items\\health_pack.xml", "Models/items/health_pack.msh", OT_HEALTH_PACK},
        {"Models\\items\\skull.xml", "Models/items/skull.msh", OT_SKULL},
        {"Models\\items\\flashlight.xml", "Models/items/flashlight.msh", OT_FLASHLIGHT},
    };
    for (const Case& c : cases) {
        wsItemTemplate* made = wsItemTemplate::CreateTemplate(c.file);
        ASSERT_NE(made, nullptr) << c.file;
        wsItem* item = made->GetPrototype();
        EXPECT_EQ(item->GetType(), c.object_type) << c.file;
        EXPECT_NE(item->GetTextID(), wsItem::kNoTextId) << c.file;
        EXPECT_TRUE(std::filesystem::is_regular_file(data / c.model)) << c.model;
    }
    // The loop loaded these names with a capital M and the result is used unchecked, so the lookup
    // has to match whatever the case. The cast itself checks nothing and rests on the type
    // compared in the loop.
    auto* pack = static_cast<wsHealthPack*>(wsItemTemplate::Get("models\\items\\health_pack.xml")->GetPrototype());
    EXPECT_FLOAT_EQ(pack->GetHealthAmount(), 999.0f);
    auto* light = static_cast<wsFlashlight*>(wsItemTemplate::Get("models\\items\\flashlight.xml")->GetPrototype());
    EXPECT_FLOAT_EQ(light->GetColor().b, 0.85f);
    EXPECT_FLOAT_EQ(light->GetAngle(), 50.0f);
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "materials/items/flashlight_beam.dds"));
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("HUD_PICKUP_HOLD"), 130219u);
    EXPECT_EQ(TextDatabase_GetIDFromLibrary("HUD_PICKED_UP"), 171000u);
    // pack and light point to prototypes of these templates and are not used after this.
    wsItemTemplate::DestroyAll();
    TextDatabase_FreeTextLibrary();
}

TEST(DemoItems, EveryItemFileSeedLoadsThroughTheDefaultCreatorsIntoItsClass)
{
    FileRoots roots;
    ObjectStatics statics;
    const struct {
        const char* seed;
        uint32_t object_type;
    } classes[] = {
        {"health.xml", OT_HEALTH_PACK},          {"skull.xml", OT_SKULL},
        {"experience_item.xml", OT_SKULL},       {"back_story_item.xml", OT_AUDIO_ITEM},
        {"flashlight.xml", OT_FLASHLIGHT},       {"demo_health_pack.xml", OT_HEALTH_PACK},
        {"demo_skull.xml", OT_SKULL},            {"demo_flashlight.xml", OT_FLASHLIGHT},
    };
    int checked = 0;
    for (const NamedInput& seed : ItemXmlFuzzSeeds()) {
        // The string is built from the byte range, so a zero byte in a seed does not cut it short.
        roots.data().write("models/items/seed.xml", std::string(seed.bytes.begin(), seed.bytes.end()));
        wsItemTemplate* made = wsItemTemplate::CreateTemplate("models\\items\\seed.xml");
        // A seed that gives no template is passed over, but if it has a row in classes the final
        // count comes out short.
        if (!made) continue;
        std::unique_ptr<wsItem> item(made->CreateItem(nullptr, false));
        ASSERT_NE(item, nullptr) << seed.name;
        for (const auto& c : classes) {
            if (seed.name != c.seed) continue;
            EXPECT_EQ(item->GetType(), c.object_type) << seed.name;
            ++checked;
        }
        // The item is released before its template. Removing the template frees the one file name
        // that all seeds share, so the next pass starts from the new bytes.
        item.reset();
        EXPECT_TRUE(wsItemTemplate::Remove(made->GetNameCRC())) << seed.name;
    }
    // One check for each row of classes; without it the test would pass even if no seed loaded.
    EXPECT_EQ(checked, 8);
}

}  // namespace
}  // namespace tvk::test
