// Grass collections: the property table, the packed corner words, the shared distances and
// textures, the change callbacks reaching the generators, and the collection list.
#include <gtest/gtest.h>

#include <memory>

#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"
#include <string>

#include "objects/OrrimPropertyText.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"

namespace tvk::test {
namespace {

// Writes one property as a level record's text would.
void SetProperty(GrassCollection& c, const char* name, OrrimPropertyType type, const char* text)
{
    // The map carries a single entry, so a change seen after this call can be put down to that one
    // property.
    PropertyValueMap values;
    values.Insert(baseString(name), OrrimPropertyValue{type, baseString(text)});
    c.setPropertiesValueMap(values);
}

std::string GetProperty(GrassCollection& c, const char* name)
{
    PropertyValueMap values;
    c.getPropertiesValueMap(values);
    auto it = values.Find(baseString(name));
    return it.IsEnd() ? std::string("<none>") : std::string(it.GetValue().text.c_str());
}

class GrassCollectionTest : public testing::Test {
protected:
    // Members are built top to bottom and destroyed in reverse, so `objects` is in place before
    // `statics` and outlasts it.
    ObjectStatics objects;
    GrassStatics statics;
};

TEST_F(GrassCollectionTest, ANewCollectionHoldsTheConstantWordsNotTheSettersValues)
{
    GrassCollection c;
    EXPECT_EQ(c.GetType(), 55u);
    EXPECT_STREQ(c.getObjTypeName(), "GrassCollection");
    const char* names[GrassCollection::kPropertyCount] = {
        "MinScale", "MaxScale", "WindSpeed", "Density", "Distance", "AlwaysUp", "SimpleUp", "NG Density",
        "NG Distance", "Wii Density", "Wii Distance", "NG Texture", "Wii Texture", "NG AmbientColor",
        "NG DiffuseColor", "Wii AmbientColor", "Wii DiffuseColor", "Width", "Height", "u0", "v0", "u1", "v1",
        "Texture", "WiiAmbientColor", "WiiDiffuseColor"};
    for (const char* name : names) EXPECT_TRUE(c.hasProperty(name)) << name;
    // The low byte follows the width and the next byte the height. The constants are 63 / 192 and
    // 128 / 0, one step off what the setters compute, so a constructor that called the setters
    // would fail here.
    const uint32_t whsx[4] = {0xFF00803F, 0xFF00003F, 0xFF0080C0, 0xFF0000C0};
    // The low byte holds u and the next one v: corner 01 has v = 255, corner 10 has u = 255. Above
    // them sit the alpha number, 0x55 in a new collection, and the order number, 0.
    const uint32_t uvao[4] = {0x00550000, 0x0055FF00, 0x005500FF, 0x0055FFFF};
    EXPECT_EQ(c.GetWHSX00(), whsx[0]);
    EXPECT_EQ(c.GetWHSX01(), whsx[1]);
    EXPECT_EQ(c.GetWHSX10(), whsx[2]);
    EXPECT_EQ(c.GetWHSX11(), whsx[3]);
    EXPECT_EQ(c.GetUVAO00(), uvao[0]);
    EXPECT_EQ(c.GetUVAO01(), uvao[1]);
    EXPECT_EQ(c.GetUVAO10(), uvao[2]);
    EXPECT_EQ(c.GetUVAO11(), uvao[3]);
    // The setters with the same width and height give codes one step away: 64 / 191 and 127.
    c.SetWidth(1.0f);
    c.SetHeight(1.0f);
    EXPECT_EQ(c.GetWHSX00(), 0xFF007F40u);
    EXPECT_EQ(c.GetWHSX01(), 0xFF000040u);
    EXPECT_EQ(c.GetWHSX10(), 0xFF007FBFu);
    EXPECT_EQ(c.GetWHSX11(), 0xFF0000BFu);
}

TEST_F(GrassCollectionTest, PackedCornerWordsFollowTheirSetters)
{
    struct Case {
        const char* what;
        void (*apply)(GrassCollection&);
        uint32_t whsx00, whsx01, whsx10, whsx11, uvao00, uvao11;
    };
    // Each row starts from a new collection, and bytes its setter does not own keep the constants.
    // Width 0 therefore leaves the height code at 0x80, not the 0x7F that SetHeight gives. u0 =
    // 0.5 packs to 127 and v1 = 0.25 to 63, rounded down from 127.5 and 63.75. Order 300 keeps its
    // low byte: 300 - 256 = 44 = 0x2C.
    const Case cases[] = {
        {"width 0", [](GrassCollection& c) { c.SetWidth(0.0f); }, 0xFF00807F, 0xFF00007F, 0xFF008080, 0xFF000080,
         0x00550000, 0x0055FFFF},
        {"height 0", [](GrassCollection& c) { c.SetHeight(0.0f); }, 0xFF00003F, 0xFF00003F, 0xFF0000C0, 0xFF0000C0,
         0x00550000, 0x0055FFFF},
        {"wind 1", [](GrassCollection& c) { c.SetWindSpeed(1.0f); }, 0xFFFF803F, 0xFF00003F, 0xFFFF80C0, 0xFF0000C0,
         0x00550000, 0x0055FFFF},
        {"u0 0.5, v1 0.25", [](GrassCollection& c) { c.SetU0(0.5f); c.SetV1(0.25f); }, 0xFF00803F, 0xFF00003F,
         0xFF0080C0, 0xFF0000C0, 0x0055007F, 0x00553FFF},
        {"alpha 9, order 300", [](GrassCollection& c) { c.SetAlphaNumber(9); c.SetOrderNumber(300); }, 0xFF00803F,
         0xFF00003F, 0xFF0080C0, 0xFF0000C0, 0x2C090000, 0x2C09FFFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GrassCollection c;
        k.apply(c);
        EXPECT_EQ(c.GetWHSX00(), k.whsx00);
        EXPECT_EQ(c.GetWHSX01(), k.whsx01);
        EXPECT_EQ(c.GetWHSX10(), k.whsx10);
        EXPECT_EQ(c.GetWHSX11(), k.whsx11);
        EXPECT_EQ(c.GetUVAO00(), k.uvao00);
        EXPECT_EQ(c.GetUVAO11(), k.uvao11);
    }
}

TEST_F(GrassCollectionTest, SecondNamesShareTheirPropertysValue)
{
    GrassCollection c;
    SetProperty(c, "Texture", ORRIM_PROPERTY_STRING, "textures/grass/blades.dds");
    EXPECT_EQ(GetProperty(c, "NG Texture"), "textures/grass/blades.dds");
    // Held by value, so the write below cannot change the colour it is compared with.
    const COLOR before = c.GetWiiDiffuseColor();
    SetProperty(c, "WiiDiffuseColor", ORRIM_PROPERTY_COLOR, "0xFF204080");
    EXPECT_NE(c.GetWiiDiffuseColor().g, before.g);
    EXPECT_EQ(GetProperty(c, "Wii DiffuseColor"), GetProperty(c, "WiiDiffuseColor"));
    // The flag is static and the diffuse write above may already have raised it. Clearing it here
    // ties the final check to the ambient write.
    GrassCollection::SetUpdateTexture(false);
    SetProperty(c, "WiiAmbientColor", ORRIM_PROPERTY_COLOR, "0xFF102030");
    EXPECT_EQ(GetProperty(c, "Wii AmbientColor"), GetProperty(c, "WiiAmbientColor"));
    EXPECT_TRUE(GrassCollection::GetUpdateTexture()) << "a colour change asks for new grass materials";
}

TEST_F(GrassCollectionTest, SharedDistancesRecomputeEveryCollectionAndStayZeroUntilPositive)
{
    GrassCollection a, b;
    b.SetMaxScale(2.0f);
    // Before a level sets the distances there is nothing to divide by.
    EXPECT_EQ(a.GetNGInvDistance(), 0.0f);
    EXPECT_EQ(b.GetWiiInvDistance(), 0.0f);
    SetProperty(a, "NG Distance", ORRIM_PROPERTY_FLOAT, "4");
    EXPECT_EQ(GrassCollection::GetNGDistance(), 4.0f);
    // The result is the maximum scale times 4096 over the fourth power of the distance: 4^4 = 256
    // gives 16 for a and 32 for b. The write went through a, so b's value shows that the shared
    // distance reaches the other collections too.
    EXPECT_EQ(a.GetNGInvDistance(), 1.0f * 4096.0f / 256.0f);
    EXPECT_EQ(b.GetNGInvDistance(), 2.0f * 4096.0f / 256.0f);
    // The fourth power of -3 is 81, a usable divisor, so the zero has to come from a test of the
    // distance's sign.
    SetProperty(b, "Wii Distance", ORRIM_PROPERTY_FLOAT, "-3");
    EXPECT_EQ(a.GetWiiInvDistance(), 0.0f);
    // 1e-20 is positive, but its fourth power, 1e-80, is below what a float can hold and becomes
    // 0. Testing the distance alone would let a division by zero through.
    EXPECT_EQ(GrassCollection::InverseDistance(1.0f, 1e-20f), 0.0f) << "a fourth power that underflows";
}

TEST_F(GrassCollectionTest, TheListKeepsLiveCollectionsAndAnswersNullOutOfRange)
{
    auto a = std::make_unique<GrassCollection>();
    auto b = std::make_unique<GrassCollection>();
    auto c = std::make_unique<GrassCollection>();
    ASSERT_EQ(GrassCollection::GetCollectionCount(), 3);
    // Destroying a collection takes it off the list and closes the gap: c moves from index 2 to 1.
    // An index is therefore no lasting handle to a collection.
    b.reset();
    EXPECT_EQ(GrassCollection::GetCollectionCount(), 2);
    EXPECT_EQ(GrassCollection::GetCollection(0), a.get());
    EXPECT_EQ(GrassCollection::GetCollection(1), c.get());
    EXPECT_EQ(GrassCollection::GetCollection(2), nullptr);
    EXPECT_EQ(GrassCollection::GetCollection(-1), nullptr);
}

TEST_F(GrassCollectionTest, DensityWithUpdatesDisabledStoresWithoutRebuilding)
{
    GrassCollection c;
    c.SetID(700);
    RENDER_BLOCK block;
    AddFlatGrid(block, 2, 4.0f);
    GroundMesh ground(701, std::move(block));
    // The switch has to be on before the constructor runs, because the item count is read straight
    // after it with no separate generate call.
    GrassGenerator::SetGrassGenerationEnabled(true);
    auto* generator = new GrassGenerator(&ground, nullptr, &c, "");
    ground.SetGrassGenerator(0, generator);
    const int32_t items = generator->GetItemCount();
    ASSERT_GT(items, 0);

    GrassCollection::SetUpdateEnabled(false);
    // The collection takes the new density while the generator stays at 1, so the two disagree
    // until a later write with updates enabled.
    SetProperty(c, "Density", ORRIM_PROPERTY_FLOAT, "4");
    EXPECT_EQ(c.GetDensity(), 4.0f);
    EXPECT_EQ(generator->GetDensity(), 1.0f);
    EXPECT_EQ(generator->GetItemCount(), items);

    GrassCollection::SetUpdateEnabled(true);
    // The same value is written again on purpose: the rebuild must follow from the write itself,
    // so skipping unchanged values in the setter would break this.
    SetProperty(c, "Density", ORRIM_PROPERTY_FLOAT, "4");
    EXPECT_EQ(generator->GetDensity(), 4.0f);
    EXPECT_GT(generator->GetItemCount(), items);
}

}  // namespace
}  // namespace tvk::test
