// The overlay filters' definition files: how layers are counted and filled, the hunter-sense
// sections, the renderer's three filters (the demo files, a missing file, set-up) and the
// hunter-sense colours reaching the player's HUD.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/DefFileObject.h"
#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "render/scene/DefinitionFilter.h"
#include "support/DefinitionFilterFixture.h"
#include "support/FileRoots.h"
#include "support/HitFixtures.h"
#include "support/RendererHarness.h"

namespace {

using tvk::DefinitionFilter;
using tvk::HunterSenseDefinition;
using tvk::test::FilterLayerSection;
using tvk::test::FilterLayer;
using tvk::test::FilterLayerText;

// Parses a definition held in memory, so a case needs no file on disk. Leaving `sense` null runs
// the reader as for a filter that takes layers alone.
void ReadText(const std::string& text, DefinitionFilter& filter, HunterSenseDefinition* sense = nullptr)
{
    DefFileObject file("test.def", text.data(), text.size());
    tvk::ReadDefinitionFilter(file, filter, sense);
}

// Compares the components exactly, with no tolerance, so an expected value has to be the very
// float that comes back from the text. A failed component does not stop the others from being
// checked, and `what` tells which case it belongs to.
void ExpectVector(const VECTOR4& v, float x, float y, float z, float w, const std::string& what)
{
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
    EXPECT_EQ(v.w, w) << what;
}

// A layer whose colour is black or negative is not counted, and the count is then raised to at
// least three: no layers and one valid layer both give 3, four valid layers give 4.
TEST(DefinitionFilterReader, LayersCountOnlyWithAPaintedColourAndEndWithinThreeToFive)
{
    struct Case {
        const char* what;
        std::vector<FilterLayerText> layers;
        uint32_t count;
        // Expected contents of slot 0 alone, which is where the first counted layer must end up.
        VECTOR4 firstMask, firstColor;
    };
    // In the third case the red layer has no colour, so it leaves its mask and its 0.3 in slot 0
    // without being counted. The green layer then writes the same slot: mask and colour become
    // green, while the fourth part stays 0.3 because green gives no intensity of its own.
    const Case cases[] = {
        {"no layers", {}, 3, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"one valid layer", {FilterLayer("red", 0.5f, 0, 0)}, 3, {1, 0, 0, 1}, {0.5f, 0, 0, 1}},
        {"an unpainted layer is filled again by the next",
         {FilterLayer("red", 0, 0, 0, 0.3f), FilterLayer("green", 0, 0.25f, 0)},
         3,
         {0, 1, 0, 1},
         {0, 0.25f, 0, 0.3f}},
        {"a capitalised word leaves the mask", {FilterLayer("Red", 1, 1, 1)}, 3, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {"an unknown word leaves the mask", {FilterLayer("cyan", 0, 0, 1)}, 3, {0, 0, 0, 1}, {0, 0, 1, 1}},
        {"background intensity is the colour's fourth part", {FilterLayer("blue", 0, 0, 1, 0.5f)}, 3, {0, 0, 1, 1}, {0, 0, 1, 0.5f}},
        {"sections named otherwise are ignored",
         {FilterLayer("red", 1, 0, 0, -1, "Layer"), FilterLayer("red", 1, 0, 0, -1, "layers")},
         3,
         {0, 0, 0, 1},
         {0, 0, 0, 1}},
        {"four valid layers", {FilterLayer("red", 1, 0, 0), FilterLayer("green", 0, 1, 0), FilterLayer("blue", 0, 0, 1), FilterLayer("red", 1, 1, 0)}, 4,
         {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"a negative colour does not count", {FilterLayer("red", -1, 0, 0), FilterLayer("blue", 0, 0, 0.5f)}, 3, {0, 0, 1, 1}, {0, 0, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        std::string text;
        // The sections are joined in file order; the first case gives an empty text, which must
        // leave every default in place.
        for (const FilterLayerText& layer : c.layers) text += FilterLayerSection(layer);
        // A new filter for each case, since values left by an earlier one would hide whether the
        // defaults were kept.
        DefinitionFilter filter;
        ReadText(text, filter);
        EXPECT_EQ(filter.layerCount, c.count) << c.what;
        ExpectVector(filter.sourceMasks[0], c.firstMask.x, c.firstMask.y, c.firstMask.z, c.firstMask.w, c.what);
        ExpectVector(filter.destinationColors[0], c.firstColor.x, c.firstColor.y, c.firstColor.z, c.firstColor.w,
                     c.what);
        // The slots after the counted ones keep their defaults.
        ExpectVector(filter.destinationColors[4], 0, 0, 0, 1, c.what);
        // Layer k keeps its u corners in set 2k and its v corners in set 2k + 1, so set 9 is the v
        // set of the fifth slot, which no case here reaches.
        ExpectVector(filter.cornerSets[9], 0, 0, 1, 1, c.what);
    }
}

// Digits 0 to 3 after u or v choose x, y, z or w of the layer's set. Unnamed components keep the
// defaults, (0, 1, 1, 0) for u and (0, 0, 1, 1) for v.
TEST(DefinitionFilterReader, CornersTakeTheirOwnComponentsAndKeepTheRest)
{
    FilterLayerText first = FilterLayer("red", 1, 0, 0);
    // There is no tenth corner: u9 has to be passed over without touching a component.
    first.extra = "    u0 = 0.1;\n    u3 = 0.4;\n    v1 = 0.6;\n    v2 = 0.7;\n    u9 = 5;\n";
    FilterLayerText second = FilterLayer("green", 0, 1, 0);
    second.extra = "    v3 = 0.25;\n";
    DefinitionFilter filter;
    ReadText(FilterLayerSection(first) + FilterLayerSection(second), filter);
    ExpectVector(filter.cornerSets[0], 0.1f, 1, 1, 0.4f, "first u");
    ExpectVector(filter.cornerSets[1], 0, 0.6f, 0.7f, 1, "first v");
    // The second layer names no u at all, so the plain default here shows that the first layer's
    // u0 and u3 are not carried over.
    ExpectVector(filter.cornerSets[2], 0, 1, 1, 0, "second u");
    ExpectVector(filter.cornerSets[3], 0, 0, 1, 0.25f, "second v");
}

TEST(DefinitionFilterReader, ASixthValidLayerIsIgnoredAndNothingBeyondTheSlotsIsWritten)
{
    std::string text;
    // Each layer gets its own red, 0.1 up to 0.5, so a layer landing in the wrong slot shows in
    // the colours.
    for (int k = 0; k < 5; ++k) text += FilterLayerSection(FilterLayer("red", 0.1f * float(k + 1), 0, 0, 0.5f));
    FilterLayerText sixth = FilterLayer("blue", 0.9f, 0.9f, 0.9f, 0.2f);
    // Values that no slot expects, so a surplus layer written over an earlier one would be
    // noticed.
    sixth.extra = "    u0 = 7;\n    v0 = 7;\n";
    text += FilterLayerSection(sixth) + FilterLayerSection(sixth);
    DefinitionFilter filter;
    ReadText(text, filter);
    EXPECT_EQ(filter.layerCount, 5u);
    for (int k = 0; k < 5; ++k) {
        ExpectVector(filter.sourceMasks[k], 1, 0, 0, 1, "mask " + std::to_string(k));
        ExpectVector(filter.destinationColors[k], 0.1f * float(k + 1), 0, 0, 0.5f, "colour " + std::to_string(k));
        ExpectVector(filter.cornerSets[2 * k], 0, 1, 1, 0, "u " + std::to_string(k));
        ExpectVector(filter.cornerSets[2 * k + 1], 0, 0, 1, 1, "v " + std::to_string(k));
    }
}

TEST(DefinitionFilterReader, TheHunterSenseSectionsSetColoursNoiseAndHdrAndOnlyThere)
{
    const std::string text = FilterLayerSection(FilterLayer("green", 0, 0.5f, 0)) +
                             tvk::test::HunterSenseColorSection("crys1", 0.1f, 0.2f, 0.3f, 0.4f) +
                             tvk::test::HunterSenseColorSection("real_mul", 1, 0.5f, 0.25f, 0.125f) +
                             tvk::test::HunterSenseColorSection("Crys2", 9, 9, 9, 9) +
                             "#noise\n{\n    intensity = 0.3;\n}\n"
                             "#hdr\n{\n    avg_intensity = 0.4;\n    max_brightening = 6;\n    intensity = 9;\n}\n";
    HunterSenseDefinition sense;
    // Set before reading because the text's #hdr section leaves this value out; a reader that
    // reset the record first would lose it.
    sense.maxDarkening = 2.0f;
    DefinitionFilter filter;
    ReadText(text, filter, &sense);
    EXPECT_EQ(filter.layerCount, 3u);
    const float crys1[4] = {0.1f, 0.2f, 0.3f, 0.4f}, realMul[4] = {1, 0.5f, 0.25f, 0.125f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(sense.colors[HunterSenseDefinition::Crys1][k], crys1[k]);
        EXPECT_FLOAT_EQ(sense.colors[HunterSenseDefinition::RealMul][k], realMul[k]);
        EXPECT_EQ(sense.colors[HunterSenseDefinition::Crys2][k], 0.0f) << "names compare with their case";
    }
    // The #hdr section also holds an `intensity`, of 9, after the one in #noise. The noise stays
    // 0.3 only if keys are taken by their section.
    EXPECT_FLOAT_EQ(sense.noise, 0.3f);
    EXPECT_FLOAT_EQ(sense.avgIntensity, 0.4f);
    EXPECT_FLOAT_EQ(sense.maxDarkening, 2.0f) << "not named: kept";
    EXPECT_FLOAT_EQ(sense.maxBrightening, 6.0f);

    // Without a hunter-sense record the further sections are only skipped.
    DefinitionFilter plain;
    ReadText(text, plain);
    EXPECT_EQ(plain.layerCount, 3u);
}

TEST(RendererDefinitionFilters, TheDemoFilesLoadWithRealLayersAndAMissingFileChangesNothing)
{
    tvk::test::FileRoots roots;
    for (const char* name : {"avarness.def", "hunter_sense.def", "multi_score.def"})
        roots.data().write(std::string("Scripts/") + name,
                           tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data/scripts" / name));
    // The renderer is only constructed, without Init: loading the filters does not depend on
    // set-up.
    Renderer renderer;
    EXPECT_TRUE(renderer.CreateAvarnessFilter("Scripts/avarness.def"));
    EXPECT_TRUE(renderer.LoadDefaultHSFilter());
    // The file was written as Scripts/multi_score.def, so this path also checks that backslashes
    // and letter case do not matter.
    EXPECT_TRUE(renderer.CreateMultiScoreFilter("scripts\\MULTI_SCORE.def"));
    for (uint32_t k = 0; k < Renderer::kDefinitionFilterCount; ++k) {
        const DefinitionFilter& filter = renderer.GetDefinitionFilter(k);
        EXPECT_GE(filter.layerCount, 3u) << k;
        for (uint32_t layer = 0; layer < 3; ++layer) {
            const VECTOR4& painted = filter.destinationColors[layer];
            // The count alone proves little, as it is raised to three even for an empty file. An
            // unfilled slot keeps the colour (0, 0, 0), so a positive sum shows that a layer was
            // really read.
            EXPECT_GT(painted.x + painted.y + painted.z, 0.0f) << "filter " << k << " layer " << layer;
        }
    }
    EXPECT_EQ(renderer.GetDefinitionFilter(Renderer::kHunterSenseFilter).layerCount, 4u);
    // Compares addresses: the debug call hands out the filter's own masks, not a copy.
    EXPECT_EQ(renderer.DbgGetHSLayers(), renderer.GetDefinitionFilter(Renderer::kHunterSenseFilter).sourceMasks);
    EXPECT_FLOAT_EQ(renderer.GetHunterSenseColor(HunterSenseDefinition::Crys1)[0], 0.4f);

    // Tried only after the good loads, so that there are filters a failed load could spoil.
    EXPECT_FALSE(renderer.CreateAvarnessFilter("Scripts/missing.def"));
    EXPECT_FALSE(renderer.LoadHSFilter("Scripts/missing.def"));
    EXPECT_EQ(renderer.GetDefinitionFilter(Renderer::kAvarnessFilter).layerCount, 3u) << "the old filter stays";
    EXPECT_EQ(renderer.GetDefinitionFilter(Renderer::kHunterSenseFilter).layerCount, 4u);

    // The colours reach the HUD in two blocks of four.
    tvk::test::RecordingActors hud;
    renderer.ApplyHSParameters();
    // Sixteen floats are four colours of four channels, colour n starting at 4n: index 15 is the
    // fourth colour's alpha. The size is asserted first because the next lines index up to 15.
    ASSERT_EQ(hud.hud_first.size(), 16u);
    EXPECT_FLOAT_EQ(hud.hud_first[0], 0.4f);    // crys1 red
    EXPECT_FLOAT_EQ(hud.hud_first[15], 0.4f);   // mask2 alpha
    EXPECT_FLOAT_EQ(hud.hud_second[0], 0.1f);   // fake_add red
    EXPECT_FLOAT_EQ(hud.hud_second[14], 1.0f);  // real_mul blue
}

TEST(RendererDefinitionFilters, ATitleThatLoadsAtSetUpReadsAllThreeAndTheHunterSenseOverrides)
{
    tvk::test::RendererHarness h;
    // Has to be set before Init, which decides by the title whether the filters are read.
    h.host.gameNameId = 0;
    ASSERT_TRUE(h.Init());
    EXPECT_EQ(h.renderer->GetDefinitionFilter(Renderer::kHunterSenseFilter).layerCount, 4u);
    EXPECT_GE(h.renderer->GetDefinitionFilter(Renderer::kMultiScoreFilter).layerCount, 3u);

    tvk::test::RendererHarness other;  // this title: nothing read at set-up
    ASSERT_TRUE(other.Init());
    // Zero is the colour's default, so nothing was loaded for this title.
    EXPECT_EQ(other.renderer->GetHunterSenseColor(HunterSenseDefinition::Crys1)[0], 0.0f);
}

// ---- The overlays of the filter chain ------------------------------------------------------------

// A high-mode renderer whose hunter layer 0 has faded fully in, its scene a pure red.
class DefinitionOverlayPixels : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, because the title has to be chosen before the
    // renderer is initialised.
    void Start(uint32_t gameNameId)
    {
        h = std::make_unique<tvk::test::RendererHarness>(tvk::test::SmallDesktopPreset("gl"));
        h->host.settings["shadow_quality"] = "2";  // mode 12: the composite reads normal target 2
        h->host.gameNameId = gameNameId;
        // A large step lets the layer's fade finish within the few frames below.
        h->host.frameStep = 1.0f;
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        r->SetHunterFilterParam(1);
        r->SetHDRParam(0.2f, 2.0f, 4.0f, 8.0f, 16.0f, true);
        // Bounded at eight frames, so a fade that never completes fails the next check instead of
        // looping forever.
        for (int frame = 0; frame < 8 && r->GetHunterLayerWeight(0) < 1.0f; ++frame) r->RenderHDR(0.0f);
        ASSERT_GE(r->GetHunterLayerWeight(0), 0.99f);
        // Cleared last, after the fade frames, so the overlay reads exactly this red, with green
        // and blue at zero.
        r->BeginRenderToNormal(2);
        r->GetD3DDevice()->Clear(tvk::gfx::Clear::Target, 0xFFFF0000u, 1.0f, 0);
    }
    void TearDown() override
    {
        // Closes the frame that Start left open; `r` is still null when the set-up failed before
        // reaching it.
        if (r) r->EndRendering(nullptr);
    }
    // The mean of one channel (0 blue, 1 green, 2 red) of the back buffer's middle, 0..1.
    double Mean(uint32_t channel)
    {
        const std::vector<uint32_t> pixels = h->ReadBackBuffer();
        double sum = 0;
        uint32_t count = 0;
        // Only the middle 160 by 120 pixels of the 320 by 240 buffer are averaged, which leaves
        // the screen's borders out.
        for (uint32_t y = 60; y < 180; ++y)
            for (uint32_t x = 80; x < 240; ++x, ++count) sum += (pixels[size_t(y) * 320 + x] >> (8 * channel)) & 0xFF;
        return sum / (255.0 * count);
    }

    std::unique_ptr<tvk::test::RendererHarness> h;
    // Borrowed from `h`, which owns the renderer.
    Renderer* r = nullptr;
};

TEST_F(DefinitionOverlayPixels, TheFirstFilterRepaintsTheSceneWhereGlowTargetsExist)
{
    Start(0);  // a title with glow targets, whose filters are read at set-up
    r->RenderFilter(0.0f);
    // The red channel paints amber (1, 0.55, 0.1); the dark channels add their backgrounds.
    EXPECT_GT(Mean(1), 0.4) << "green appears where the scene had none";
    // Amber keeps red at full, so red must stay high while green rises from nothing to about 0.55.
    EXPECT_GT(Mean(2), 0.9);
}

TEST_F(DefinitionOverlayPixels, WithoutGlowTargetsTheSceneStays)
{
    Start(1);
    // Loaded by hand because this title reads no filters at set-up. With the definition present,
    // the absent glow targets are what keeps the overlay from drawing.
    ASSERT_TRUE(r->CreateAvarnessFilter("Scripts/avarness.def"));
    r->RenderFilter(0.0f);
    // The scene has no green of its own, so even a faint overlay would lift this mean; 0.02 allows
    // about 5 levels of 255.
    EXPECT_LT(Mean(1), 0.02);
    EXPECT_GT(Mean(2), 0.9);
}

}  // namespace
