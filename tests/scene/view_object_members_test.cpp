// The small members of the camera, corona, fog and render-parameter classes: stored values, the
// camera setters that renew its cache, the corona's derived colours and the post-filter switches.
#include <gtest/gtest.h>

#include <cstdint>

#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/Fog.h"
#include "scene/RenderParam.h"
#include "support/MemberRows.h"

namespace {

using tvk::test::RunMemberRows;

// Gives each non-zero n its own non-null address, so 1 becomes 0x1000 and 2 becomes 0x2000. No
// texture lives there: the pointers are only good for storing and comparing, and dereferencing one
// would be invalid.
TEXTURE_STRUCT* FakeViewTexture(int n) { return reinterpret_cast<TEXTURE_STRUCT*>(uintptr_t(0x1000 * n)); }

// A camera whose cache has just been rebuilt, so that a setter's mark shows.
void Fresh(Camera& camera)
{
    camera.UpdateCachedData();
    // A cache that was already stale would let the later IsCacheStale checks pass whatever the
    // setter did. A failure here returns from this helper only, so the calling row still runs on.
    ASSERT_FALSE(camera.IsCacheStale());
}

// Each row renews the cache first, then makes a single setter call, so a stale cache afterwards
// can only come from that setter.
TEST(CameraMembers, EachProjectionSetterStoresItsValueAndMarksTheCache)
{
    RunMemberRows<Camera>({
        {"SetFov", [](Camera& c) { Fresh(c); c.SetFov(0.9f); EXPECT_EQ(c.GetFov(), 0.9f); EXPECT_TRUE(c.IsCacheStale()); }},
        {"SetOrginalFov",
         [](Camera& c) {
             Fresh(c);
             // One call writes two values: 1.2 is read back both as the field of view in use and
             // as the original one.
             c.SetOrginalFov(1.2f);
             EXPECT_EQ(c.GetFov(), 1.2f);
             EXPECT_EQ(c.GetOrginalFov(), 1.2f);
             EXPECT_TRUE(c.IsCacheStale());
         }},
        {"SetZNear", [](Camera& c) { Fresh(c); c.SetZNear(0.5f); EXPECT_EQ(c.GetZNear(), 0.5f); EXPECT_TRUE(c.IsCacheStale()); }},
        {"SetZFar", [](Camera& c) { Fresh(c); c.SetZFar(900.0f); EXPECT_EQ(c.GetZFar(), 900.0f); EXPECT_TRUE(c.IsCacheStale()); }},
        {"SetUserZFar",
         [](Camera& c) { Fresh(c); c.SetUserZFar(300.0f); EXPECT_EQ(c.GetUserZFar(), 300.0f); EXPECT_TRUE(c.IsCacheStale()); }},
        {"SetCameraOrbit",
         [](Camera& c) { Fresh(c); c.SetCameraOrbit(true); EXPECT_TRUE(c.IsCameraOrbit()); EXPECT_TRUE(c.IsCacheStale()); }},
    });
}

TEST(CameraMembers, SetOrbitRotationSwitchesOrbitModeOn)
{
    Camera camera;
    // Orbit mode has to start off, or finding it on below would prove nothing about
    // SetOrbitRotation.
    ASSERT_FALSE(camera.IsCameraOrbit());
    Fresh(camera);
    camera.SetOrbitRotation(VECTOR3(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(camera.IsCameraOrbit());
    EXPECT_EQ(camera.GetOrbitRotation().y, 0.2f);
    EXPECT_TRUE(camera.IsCacheStale());
}

// Right, up and direction go to matrix rows 0, 1 and 2. The vectors form a consistent basis, since
// up (0,1,0) cross direction (1,0,0) gives right (0,0,-1), and each element checked is the one
// non-zero entry of the vector written to that row.
TEST(CameraMembers, DirectionVectorsWriteMatrixRowsWithoutMarkingTheCache)
{
    Camera camera;
    Fresh(camera);
    camera.SetRightVector(VECTOR3(0.0f, 0.0f, -1.0f));
    camera.SetUpVector(VECTOR3(0.0f, 1.0f, 0.0f));
    camera.SetDirection(VECTOR3(1.0f, 0.0f, 0.0f));
    const MATRIX4& m = camera.GetCurrentMatrix();
    EXPECT_EQ(m.m[0][2], -1.0f);
    EXPECT_EQ(m.m[1][1], 1.0f);
    EXPECT_EQ(m.m[2][0], 1.0f);
    // Unlike the projection setters, these three leave the flag alone, so a cache reported as
    // current is no sign that the matrix is unchanged.
    EXPECT_FALSE(camera.IsCacheStale());
}

TEST(CoronaMembers, ValuesAreStoredAndTheIntensitiesRenewTheirColours)
{
    RunMemberRows<Corona>({
        {"Color", [](Corona& c) { c.SetColor(COLOR(0.5f, 0.25f, 1.0f, 0.5f)); EXPECT_EQ(c.GetColor().g, 0.25f); }},
        {"SetIntensity",
         [](Corona& c) {
             c.SetColor(COLOR(1.0f, 0.5f, 0.0f, 0.5f));
             c.SetIntensity(2.0f);
             // The current colour is colour times intensity times the factor: red 1.0 * 2.0 and
             // green 0.5 * 2.0, each scaled. The comparison allows for rounding in the products.
             EXPECT_FLOAT_EQ(c.GetCurrentColor().r, 2.0f * Corona::CURRENT_COLOR_FACTOR);
             EXPECT_FLOAT_EQ(c.GetCurrentColor().g, 1.0f * Corona::CURRENT_COLOR_FACTOR);
             // Alpha takes no part in the scaling: it comes out as 1 although the colour was set
             // with 0.5.
             EXPECT_EQ(c.GetCurrentColor().a, 1.0f);
         }},
        {"SetWiiIntensity",
         [](Corona& c) {
             c.SetWiiColor(COLOR(0.5f, 1.0f, 0.25f, 1.0f));
             EXPECT_EQ(c.GetWiiColor().b, 0.25f);
             c.SetWiiIntensity(2.0f);
             // The Wii colour is multiplied by the intensity alone, without the factor: 0.5 * 2 is
             // 1 and 1.0 * 2 is 2, so results above 1 are not clamped.
             EXPECT_EQ(c.GetCurrentWiiColor().r, 1.0f);
             EXPECT_EQ(c.GetCurrentWiiColor().g, 2.0f);
             // One times the factor fits only a corona whose ordinary colour was not changed
             // before. The SetIntensity row leaves red at twice the factor, so this row relies on
             // having an object of its own.
             EXPECT_EQ(c.GetCurrentColor().r, Corona::CURRENT_COLOR_FACTOR) << "the other colour is left";
         }},
        {"Environment", [](Corona& c) { c.SetEnvironment(true); EXPECT_TRUE(c.GetEnvironment()); }},
        {"Size and offset",
         [](Corona& c) {
             c.SetSize(3.0f);
             c.SetOffset(0.75f);
             EXPECT_EQ(c.GetSize(), 3.0f);
             EXPECT_EQ(c.GetOffset(), 0.75f);
         }},
        {"Textures",
         [](Corona& c) {
             // Two different addresses, so that a setter writing to the other texture's slot would
             // show.
             c.SetTexture(FakeViewTexture(1));
             c.SetWiiTexture(FakeViewTexture(2));
             EXPECT_EQ(c.GetTexture(), FakeViewTexture(1));
             EXPECT_EQ(c.GetWiiTexture(), FakeViewTexture(2));
         }},
        {"RenderPosition and size",
         [](Corona& c) {
             c.SetRenderPosition(VECTOR3(1.0f, 2.0f, 3.0f));
             c.SetRenderSize(VECTOR2(16.0f, 8.0f));
             EXPECT_EQ(c.GetRenderPosition().z, 3.0f);
             EXPECT_EQ(c.GetRenderSize().y, 8.0f);
         }},
        {"Wii corona size",
         [](Corona& c) {
             c.SetWiiCoronaWidth(32);
             c.SetWiiCoronaHeight(24);
             EXPECT_EQ(c.GetWiiCoronaWidth(), 32);
             EXPECT_EQ(c.GetWiiCoronaHeight(), 24);
             // Setting the width and height does not by itself provide any depth data.
             EXPECT_EQ(c.GetWiiZData(), nullptr);
         }},
        {"Occlusion records",
         [](Corona& c) {
             // Two neighbouring slots are written and the first is read back, which shows that the
             // second write did not overwrite it. Slot 0 is never written and must still answer
             // NO_QUERY.
             c.SetOcclusionQueryIndex(1, 9);
             c.SetOcclusionQueryIndex(2, 10);
             EXPECT_EQ(c.GetOcclusionQueryIndex(1), 9u);
             EXPECT_EQ(c.GetOcclusionQueryIndex(0), OcclusionRecords::NO_QUERY);
         }},
    });
}

TEST(FogAndRenderParamMembers, ValuesAreStoredAndTheSwitchesAreShared)
{
    RunMemberRows<Fog>({
        {"GetIntensity", [](Fog& f) { f.SetIntensity(0.4f); EXPECT_EQ(f.GetIntensity(), 0.4f); }},
        {"SetRange", [](Fog& f) { f.SetRange(120.0f); EXPECT_EQ(f.GetRange(), 120.0f); }},
        {"PS2Density", [](Fog& f) { f.SetPS2Density(0.3f); EXPECT_EQ(f.GetPS2Density(), 0.3f); }},
    });
    RunMemberRows<RenderParam>({
        {"Range", [](RenderParam& r) { r.SetRange(75.0f); EXPECT_EQ(r.GetRange(), 75.0f); }},
        {"HDRAvgIntensity", [](RenderParam& r) { r.SetHDRAvgIntensity(0.6f); EXPECT_EQ(r.GetHDRAvgIntensity(), 0.6f); }},
        {"HDRBlurPower", [](RenderParam& r) { r.SetHDRBlurPower(2.5f); EXPECT_EQ(r.GetHDRBlurPower(), 2.5f); }},
        {"SetHDRMaxBrightening",
         [](RenderParam& r) { r.SetHDRMaxBrightening(1.5f); EXPECT_EQ(r.GetHDRMaxBrightening(), 1.5f); }},
        {"SetTintIntensity", [](RenderParam& r) { r.SetTintIntensity(0.2f); EXPECT_EQ(r.GetTintIntensity(), 0.2f); }},
        {"GetContrastIntensity",
         [](RenderParam& r) { r.SetContrastIntensity(0.7f); EXPECT_EQ(r.GetContrastIntensity(), 0.7f); }},
        {"GetDOFMaxDepth", [](RenderParam& r) { r.SetDOFMaxDepth(40.0f); EXPECT_EQ(r.GetDOFMaxDepth(), 40.0f); }},
        {"SoftIntensity", [](RenderParam& r) { r.SetSoftIntensity(0.35f); EXPECT_EQ(r.GetSoftIntensity(), 0.35f); }},
    });

    // The switches belong to the class, so their state carries over between tests. The reset gives
    // a known start with HDR on, which the check after DeactivateDOF depends on.
    RenderParam::ResetStatics();
    RenderParam::DeactivateDOF();
    EXPECT_FALSE(RenderParam::IsDOFActive());
    EXPECT_TRUE(RenderParam::IsHDRActive()) << "each switch alone";
    RenderParam::DeactivateHDR();
    EXPECT_FALSE(RenderParam::IsHDRActive());
    // Turning DOF back on while HDR is off shows that activating one switch does not bring the
    // other with it.
    RenderParam::ActivateDOF();
    EXPECT_TRUE(RenderParam::IsDOFActive());
    EXPECT_FALSE(RenderParam::IsHDRActive());
    RenderParam::ActivateHDR();
    EXPECT_TRUE(RenderParam::IsHDRActive());
    // Puts the shared switches back so that a later test in the same process does not inherit this
    // one's settings.
    RenderParam::ResetStatics();
}

}  // namespace
