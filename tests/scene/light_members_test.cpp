// The small members of the light classes: what each stores or answers, the current colour, the
// activation switch and the renderer's occlusion-query records.
#include <gtest/gtest.h>

#include <cstdint>

#include "scene/AmbientLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/MathExpect.h"
#include "support/MemberRows.h"

namespace {

using tvk::test::RunMemberRows;

// Runs tables of named rows over the light classes, where a row typically sets a value on a light,
// reads it back and expects the same value. RunMemberRows takes the table for one class. Behaviour
// that needs several steps on one light, such as the colour product, the activation switch and the
// two occlusion-query slots, has a test of its own. The lights stand alone: no world is built and
// no light is assigned to objects.
MATRIX4 Translation(float x) { return tvk::test::TranslationMatrix(VECTOR3(x, 0.0f, 0.0f)); }

// Makes a distinct non-null pointer out of a number, 0x1000 for 1, so that a stored texture can be
// checked by its address. No texture lies behind it: it may be compared, but not dereferenced or
// released.
TEXTURE_STRUCT* FakeTexture(int n) { return reinterpret_cast<TEXTURE_STRUCT*>(uintptr_t(0x1000 * n)); }

// Counts the activation slots SetActive reaches.
class CountingLight : public PointLight {
public:
    void Activate() override
    {
        // The base slot still runs after the count, so the light under test goes through the same
        // steps as a plain PointLight.
        ++activations;
        PointLight::Activate();
    }
    void Deactivate() override
    {
        ++deactivations;
        PointLight::Deactivate();
    }
    int activations = 0;
    int deactivations = 0;
};

TEST(LightMembers, BaseLightValuesAreStoredAndAnswered)
{
    RunMemberRows<PointLight>({
        {"SetDirty", [](PointLight& l) { l.SetDirty(true); EXPECT_TRUE(l.IsDirty()); }},
        {"SetAverageLight",
         [](PointLight& l) {
             AVERAGE_LIGHT record;
             record.direction = VECTOR3(0.0f, -1.0f, 0.0f);
             record.weight = 0.75f;
             record.color = COLOR(0.1f, 0.2f, 0.3f, 0.4f);
             // The record goes in as a whole, and one value from each of its three members is read
             // back, so a copy that missed a member would show.
             l.SetAverageLight(record);
             EXPECT_EQ(l.GetAverageLight().weight, 0.75f);
             EXPECT_EQ(l.GetAverageLight().direction.y, -1.0f);
             EXPECT_EQ(l.GetAverageLight().color.b, 0.3f);
         }},
        {"SortDistance", [](PointLight& l) { l.SetSortDistance(12.5f); EXPECT_EQ(l.GetSortDistance(), 12.5f); }},
        {"DebugColor", [](PointLight& l) { l.SetDebugColor(0x00FF8000); EXPECT_EQ(l.GetDebugColor(), 0x00FF8000); }},
        {"CastShadows", [](PointLight& l) { l.SetCastShadows(false); EXPECT_FALSE(l.IsCastShadows()); }},
        {"DynamicLight", [](PointLight& l) { l.SetDynamicLight(false); EXPECT_FALSE(l.IsDynamicLight()); }},
        {"GlobalLight", [](PointLight& l) { l.SetGlobalLight(true); EXPECT_TRUE(l.IsGlobalLight()); }},
        {"LitDynamicObjects",
         [](PointLight& l) { l.SetLitDynamicObjects(false); EXPECT_FALSE(l.GetLitDynamicObjects()); }},
        {"GetObjectList", [](PointLight& l) { EXPECT_EQ(l.GetObjectList().GetCount(), 0); }},
        {"GetColor", [](PointLight& l) {
             l.SetColor(COLOR(0.25f, 0.5f, 0.75f, 1.0f));
             EXPECT_EQ(l.GetColor().g, 0.5f);
         }},
    });
}

TEST(LightMembers, TheCurrentColourIsColourTimesIntensityAlphaIncluded)
{
    PointLight light;
    light.SetColor(COLOR(1.0f, 0.5f, 0.0f, 1.0f));
    light.SetIntensity(2.0f);
    // The product is asked for explicitly: 1.0 * 2 = 2, 0.5 * 2 = 1 and alpha 1 * 2 = 2. Nothing
    // is clamped to 1, and the result is kept apart from the set colour, so a second update would
    // not multiply twice.
    light.UpdateCurrentColor();
    const COLOR current = light.GetCurrentColor();
    EXPECT_EQ(current.r, 2.0f);
    EXPECT_EQ(current.g, 1.0f);
    EXPECT_EQ(current.b, 0.0f);
    EXPECT_EQ(current.a, 2.0f);
    EXPECT_EQ(light.GetColor().r, 1.0f) << "the set colour stays as set";
}

TEST(LightMembers, SetActiveStoresTheSwitchAndRunsTheMatchingSlot)
{
    CountingLight light;
    light.SetActive(false);
    EXPECT_FALSE(light.IsActive());
    // Both counters are checked after each switch, so running the wrong slot, or both slots for
    // one switch, would fail here.
    EXPECT_EQ(light.deactivations, 1);
    EXPECT_EQ(light.activations, 0);
    light.SetActive(true);
    EXPECT_TRUE(light.IsActive());
    EXPECT_EQ(light.activations, 1);
    EXPECT_EQ(light.deactivations, 1);
}

TEST(LightMembers, AmbientPointAndSpotValuesAreStoredAndAnswered)
{
    RunMemberRows<AmbientLight>({
        {"FullOcclusion", [](AmbientLight& l) { l.SetFullOcclusion(0.8f); EXPECT_EQ(l.GetFullOcclusion(), 0.8f); }},
    });
    RunMemberRows<PointLight>({
        {"GetRange", [](PointLight& l) { l.SetRange(25.0f); EXPECT_EQ(l.GetRange(), 25.0f); }},
        {"DistanceAttenuation",
         [](PointLight& l) { l.SetDistanceAttenuation(false); EXPECT_FALSE(l.GetDistanceAttenuation()); }},
        {"TextureProjection", [](PointLight& l) { l.SetTextureProjection(true); EXPECT_TRUE(l.GetTextureProjection()); }},
        {"ShadowIndex", [](PointLight& l) { l.SetShadowIndex(3); EXPECT_EQ(l.GetShadowIndex(), 3); }},
        {"ProjMatrix", [](PointLight& l) { l.SetProjMatrix(Translation(4.0f)); EXPECT_EQ(l.GetProjMatrix().m[3][0], 4.0f); }},
        {"ViewMatrix", [](PointLight& l) { l.SetViewMatrix(Translation(5.0f)); EXPECT_EQ(l.GetViewMatrix().m[3][0], 5.0f); }},
        {"RenderVisibility", [](PointLight& l) { l.SetRenderVisibility(0.5f); EXPECT_EQ(l.GetRenderVisibility(), 0.5f); }},
    });
    RunMemberRows<SpotLight>({
        {"GetAngle", [](SpotLight& l) { EXPECT_EQ(l.GetAngle(), SpotLight::DEFAULT_ANGLE); }},
        {"GetRange", [](SpotLight& l) { l.SetRange(40.0f); EXPECT_EQ(l.GetRange(), 40.0f); }},
        {"TexProjMap", [](SpotLight& l) { l.SetTexProjMap(FakeTexture(1)); EXPECT_EQ(l.GetTexProjMap(), FakeTexture(1)); }},
        {"TextureProjection", [](SpotLight& l) { l.SetTextureProjection(true); EXPECT_TRUE(l.GetTextureProjection()); }},
        {"ShadowIndex", [](SpotLight& l) { l.SetShadowIndex(2); EXPECT_EQ(l.GetShadowIndex(), 2); }},
        {"ViewMatrix", [](SpotLight& l) { l.SetViewMatrix(Translation(6.0f)); EXPECT_EQ(l.GetViewMatrix().m[3][0], 6.0f); }},
        {"ProjMatrix", [](SpotLight& l) { l.SetProjMatrix(Translation(7.0f)); EXPECT_EQ(l.GetProjMatrix().m[3][0], 7.0f); }},
        {"RenderVisibility", [](SpotLight& l) { l.SetRenderVisibility(0.25f); EXPECT_EQ(l.GetRenderVisibility(), 0.25f); }},
    });
}

TEST(LightMembers, OcclusionQueryRecordsHoldTwoSlotsAndRefuseAnyOther)
{
    PointLight light;
    light.SetOcclusionQueryFrame(0, 100);
    light.SetOcclusionQueryFrame(1, 101);
    light.SetOcclusionQueryIndex(0, 7);
    light.SetOcclusionQueryIndex(1, 8);
    EXPECT_EQ(light.GetOcclusionQueryFrame(0), 100u);
    EXPECT_EQ(light.GetOcclusionQueryFrame(1), 101u);
    EXPECT_EQ(light.GetOcclusionQueryIndex(0), 7u);
    EXPECT_EQ(light.GetOcclusionQueryIndex(1), 8u);

    // The real slots are 0 and 1. The values tried are the neighbours on both sides, -1 and 2, and
    // two farther out. A set there has to be dropped and a get has to answer NO_QUERY, so the
    // index must be checked at both ends before the pair is touched.
    for (int32_t outside : {-1, 2, 3, 1000}) {
        SCOPED_TRACE(outside);
        light.SetOcclusionQueryFrame(outside, 555);
        light.SetOcclusionQueryIndex(outside, 666);
        EXPECT_EQ(light.GetOcclusionQueryFrame(outside), OcclusionRecords::NO_QUERY);
        EXPECT_EQ(light.GetOcclusionQueryIndex(outside), OcclusionRecords::NO_QUERY);
    }
    // The four real records are read again after the refused writes, since a stray 555 or 666
    // could land in the other array as well.
    EXPECT_EQ(light.GetOcclusionQueryFrame(0), 100u) << "a slot outside the pair overwrote a real one";
    EXPECT_EQ(light.GetOcclusionQueryFrame(1), 101u);
    EXPECT_EQ(light.GetOcclusionQueryIndex(0), 7u);
    EXPECT_EQ(light.GetOcclusionQueryIndex(1), 8u);
}

}  // namespace
