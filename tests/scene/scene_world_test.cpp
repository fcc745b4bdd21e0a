// The scene in the world: the fly camera, level cameras made current and deleted, the overview
// camera, lights entering and leaving at run time, the render pass (camera, directional light,
// fog, far clip distance, the volumes' blend, the render list of the camera walk), checkpoints of
// the current camera and the lights, the "world" global's camera and cube maps from the camera.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/TGAClass.h"
#include "foundation/math/Matrix.h"
#include "render/Renderer.h"
#include "render/ScreenShots.h"
#include "scene/Camera.h"
#include "scene/CameraCubemap.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/CheckpointFixture.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"
#include "support/RendererHarness.h"
#include "support/SceneFixture.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

// Tests here build a small scene in a SceneWorld and check what the world then reports as its
// current camera, lights and render list. Objects enter through scene.Add or AddObjectToWorld, and
// a camera draws only once Activate or SetCurrentCamera has made it current. Tests about meshes,
// lights or rendering call scene.Build() after adding their objects. An object that a test takes
// out of the world is deleted by that test, after the removal. The RenderParam blend and the
// screen shot counters are shared state outside the world, so the tests that use them reset them
// before and after.
Camera* PlacedCamera(uint32_t id, const VECTOR3& at, const VECTOR3& look = VECTOR3(0.0f, 0.0f, 1.0f))
{
    auto* camera = new Camera();
    camera->SetID(id);
    camera->SetPosition(at);
    camera->SetDirection(look);
    return camera;
}

TEST(SceneWorld, TheWorldsOwnCameraIsCurrentAfterConstructionAndInitialize)
{
    SceneWorld scene;
    ClipObject* fly = scene.world.GetFlyCamera();
    ASSERT_NE(fly, nullptr);
    ExpectExact(fly->GetPosition(), VECTOR3(0.0f, 2.0f, -2.0f));
    EXPECT_EQ(scene.world.GetCurrentCamera(), fly);
    {
        // A light world still makes a fly camera, so having one does not imply that there is a
        // current camera.
        World light(false);
        EXPECT_NE(light.GetFlyCamera(), nullptr);
        EXPECT_EQ(light.GetCurrentCamera(), nullptr) << "a light world draws from nothing";
    }
    // A level camera is made current first, so that the check after Initialize can only pass if
    // Initialize itself puts the fly camera back.
    Camera* level = scene.Add(PlacedCamera(1, VECTOR3(5.0f, 1.0f, 0.0f)));
    level->Activate();
    EXPECT_EQ(scene.world.GetCurrentCamera(), level);
    scene.world.Initialize(nullptr, World::DEFAULT_MAP_VERSION);
    EXPECT_EQ(scene.world.GetCurrentCamera(), fly);
    level->Activate();
    // The removal comes before the delete: the world needs a live object while it drops its
    // pointer and chooses the next camera.
    scene.world.RemoveObjectFromWorld(level, true);
    delete level;
    EXPECT_EQ(scene.world.GetCurrentCamera(), fly) << "a camera that goes hands the view back";
}

TEST(SceneWorld, TheOverviewCameraCirclesItsCentreAndGivesTheViewBack)
{
    SceneWorld scene;
    Camera* level = scene.Add(PlacedCamera(1, VECTOR3(5.0f, 1.0f, 0.0f)));
    // With the level camera current beforehand, the view to be given back differs from the fly
    // camera, the world's usual fallback.
    level->Activate();
    const VECTOR3 centre(10.0f, 0.0f, 10.0f);
    scene.world.ActivateOverviewCamera(true, &centre);
    ClipObject* overview = scene.world.GetOverviewCamera();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(scene.world.GetCurrentCamera(), overview);
    // The world is unpaused before the step, because the expected yaw and height both depend on
    // its clock moving.
    scene.world.Pause(false);
    scene.world.AdvanceTime();  // 0.05 s
    // One step of 0.05 s at a rate of -0.25 gives a yaw of -0.0125. The height swings by 8 around
    // the centre's y, which is 0 here; at a time value of 0.05 it would be 8 * sin(0.2), about
    // 1.59.
    EXPECT_NEAR(overview->GetYaw(), -0.25f * 0.05f, 1e-5f);
    EXPECT_NEAR(overview->GetPosition().y, 8.0f * std::sin(4.0f * scene.world.GetTimeValue()), 1e-4f);
    scene.world.ActivateOverviewCamera(false, nullptr);
    EXPECT_EQ(scene.world.GetOverviewCamera(), nullptr);
    EXPECT_EQ(scene.world.GetCurrentCamera(), level);
}

TEST(SceneWorld, LightsAddedAtRunTimeAttachAndLeaveWhenRemoved)
{
    SceneWorld scene;
    auto* box = scene.Add(new LitMesh(1, VECTOR3(0.0f), VECTOR3(1.0f)));
    // Build runs before the light exists, so the light can reach the box's list only through
    // AddObjectToWorld.
    scene.Build();
    auto* light = new PointLight();
    light->SetID(2);
    light->SetPosition(VECTOR3(0.5f, 3.0f, 0.5f));
    // The light is finished and marked dirty before it is added, since the box is expected to have
    // it as soon as AddObjectToWorld returns.
    light->LoadPhase2();
    light->SetDirty(true);
    scene.world.AddObjectToWorld(light, false);
    ASSERT_EQ(scene.world.GetLightList().GetCount(), 1);
    EXPECT_GE(box->drawn.GetDynamicLightList().Find(light), 0) << "placed at once: a quick assignment";
    // Find gives a negative index for a light that is not listed. The box has to lose its entry
    // here as well as the world, or it would keep a pointer to the light deleted below.
    scene.world.RemoveObjectFromWorld(light, true);
    EXPECT_EQ(scene.world.GetLightList().GetCount(), 0);
    EXPECT_LT(box->drawn.GetDynamicLightList().Find(light), 0);
    delete light;
}

TEST(SceneWorld, TheRenderPassHandsTheFrameToTheRenderer)
{
    SceneWorld scene;
    // The renderer is never passed to the world: Render() finds it by itself, so it has to exist
    // before that call.
    Renderer renderer;
    RenderParam::ResetStatics();
    Camera* camera = scene.Add(PlacedCamera(1, VECTOR3(0.0f, 1.0f, -10.0f)));
    camera->SetName("view");
    // The camera stands at z = -10 and looks along +z, so this box lies 10 to 12 units ahead of
    // it.
    auto* seen = scene.Add(new LitMesh(2, VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(1.0f, 2.0f, 2.0f)));
    scene.Add(new LitMesh(3, VECTOR3(-1.0f, 0.0f, -30.0f), VECTOR3(1.0f, 2.0f, -28.0f)));  // behind
    auto* sun = scene.Add(new DirectionalLight());
    sun->SetName("sun");
    sun->SetDirection(VECTOR3(0.2f, -1.0f, 0.3f));
    // The dim light and the fixed one are added after the sun on purpose: if the choice were
    // simply the last light, one of them would win. Zero intensity rules out the first, and not
    // being dynamic the second.
    auto* dim = scene.Add(new DirectionalLight());
    dim->SetIntensity(0.0f);
    auto* fixed = scene.Add(new DirectionalLight());
    fixed->SetDynamicLight(false);
    // Two separate choices are set up here. The renderer gets the last fog, clipping or not, while
    // the far distance comes from the last fog that clips. With the haze not clipping yet, the
    // distance stays at 100.
    auto* near_fog = scene.Add(new Fog());
    near_fog->SetClipping(true);
    near_fog->SetRange(100.0f);
    auto* far_fog = scene.Add(new Fog());
    far_fog->SetName("haze");
    // With a single volume the blend is that volume's own values, so the film intensity must come
    // out as 0.25.
    auto* volume = scene.Add(new RenderParam());
    volume->SetFilmIntensity(0.25f);
    scene.Build();
    camera->Activate();

    // The capture has to exist before Render, which writes the line checked below.
    LogCapture log;
    scene.world.Render();
    EXPECT_EQ(renderer.GetCamera(), camera);
    EXPECT_EQ(renderer.GetDirectionalLight(), sun) << "the last dynamic, active, lit one";
    EXPECT_EQ(renderer.GetFog(), far_fog) << "the last fog";
    EXPECT_EQ(camera->GetUserZFar(), 100.0f) << "an earlier clipping fog still clips";
    // The renderer keeps the view transposed: one row per output component.
    MATRIX4 view;
    mtTranspose(camera->GetViewMatrix(), view);
    ExpectNear(renderer.GetViewMatrix(), view, 0.0f);
    ExpectNear(scene.world.GetWorldClipper().GetShadowDirection(), sun->GetDirection());
    EXPECT_FLOAT_EQ(RenderParam::GetBlend()[RenderParamValues::FILM_INTENSITY], 0.25f);
    EXPECT_TRUE(log.contains("render: camera view, directional light sun, fog haze, 1 volumes: depth of field 50 150 0, "
                             "HDR 0.2 2 4 8 8, film 0.25, tint 0, soft 0, contrast 0.5"));
    ASSERT_EQ(scene.world.GetRenderList().GetCount(), 1) << "the camera walk lists what it sees";
    EXPECT_EQ(scene.world.GetRenderList()[0], &seen->drawn);

    // A later clipping fog replaces the far clip distance.
    far_fog->SetClipping(true);
    far_fog->SetRange(60.0f);
    scene.world.Render();
    EXPECT_EQ(camera->GetUserZFar(), 60.0f);
    EXPECT_EQ(camera->GetClipPlaneCount(), 6);
    RenderParam::ResetStatics();
}

TEST(SceneWorld, ACheckpointKeepsTheCurrentCameraAndEveryLight)
{
    SceneWorld scene;
    Camera* camera = scene.Add(PlacedCamera(1, VECTOR3(3.0f, 1.0f, 0.0f)));
    auto* light = scene.Add(new PointLight());
    light->SetID(2);
    light->SetIntensity(0.75f);
    // The light is saved inactive at 0.75 and later changed to active at 2.0, so the load has to
    // undo both changes.
    light->SetActive(false);
    scene.Build();
    camera->Activate();
    const std::vector<uint8_t> image = SaveCheckpoint(scene.world);
    ASSERT_FALSE(image.empty());
    // The fly camera stands for itself in a save.
    scene.world.SetCurrentCamera(scene.world.GetFlyCamera());
    const std::vector<uint8_t> fly_image = SaveCheckpoint(scene.world);
    ASSERT_FALSE(fly_image.empty());

    light->SetActive(true);
    light->SetIntensity(2.0f);
    // The fly camera is current at this point, so loading the first image has to switch to the
    // level camera, and loading the second has to switch back. Neither check could pass if the
    // load left the camera alone.
    ASSERT_TRUE(LoadCheckpoint(scene.world, image));
    EXPECT_EQ(scene.world.GetCurrentCamera(), camera);
    EXPECT_FALSE(light->IsActive());
    // The intensity is read back through the current colour, which carries it even while the light
    // is inactive.
    EXPECT_FLOAT_EQ(light->GetCurrentColor().r, 0.75f);
    ASSERT_TRUE(LoadCheckpoint(scene.world, fly_image));
    EXPECT_EQ(scene.world.GetCurrentCamera(), scene.world.GetFlyCamera());
}

TEST(SceneWorld, TheWorldGlobalAnswersTheCurrentCamera)
{
    SceneWorld scene;
    RunStaticRegistrations();
    ScriptRuntime runtime;
    Camera* camera = scene.Add(PlacedCamera(1, VECTOR3(3.0f, 1.0f, 0.0f)));
    camera->Activate();
    // Push leaves the bound world on the Lua stack, and lua_setglobal pops it from there to name
    // it.
    ScriptBinding<World>::Push(runtime.state(), &scene.world, false);
    lua_setglobal(runtime.state(), "world");
    // Comparing the field with itself leaves the value open: the check is that the cast gives an
    // object whose Fov can be read.
    EXPECT_EQ(runtime.Eval("return Camera:cast(world.CurrentCamera).Fov == Camera:cast(world.CurrentCamera).Fov"),
              "true");
    // The script must hold the camera itself and not a copy, as the C++ side reads the new value
    // next.
    EXPECT_EQ(runtime.Eval("local c = Camera:cast(world.CurrentCamera) c.Fov = 0.5 return 0"), "0");
    EXPECT_EQ(camera->GetFov(), 0.5f);
    lua_settop(runtime.state(), 0);
}

TEST(SceneWorld, ACubeMapIsTakenFromTheCamerasPosition)
{
    RendererHarness h(SmallDesktopPreset("gl", 512, 512), 512, 512);
    ASSERT_TRUE(h.Init(true, 512, 512));
    // With the counters at zero the file name is sure to end in 00000.
    ResetScreenShotCounters();
    SceneWorld scene;
    Camera* camera = scene.Add(PlacedCamera(1, VECTOR3(3.0f, 1.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f)));
    // The field of view and the direction are set to known values, so that a capture which left
    // those of a cube face behind would show up below.
    camera->SetFov(0.8f);
    camera->Activate();
    CameraCubemapScene cube(scene.world, *camera);
    baseString name;
    ASSERT_TRUE(MakeCubemapFile(*h.renderer, cube, h.window->get(), false, &name));
    // The returned name has a backslash in it, while the file itself is looked up as a directory
    // and a file name on the host.
    EXPECT_STREQ(name.c_str(), "SShots\\cubemap00000.tga");
    EXPECT_TRUE(std::filesystem::exists(h.roots.user().path() / "SShots" / "cubemap00000.tga"));
    EXPECT_EQ(camera->GetFov(), 0.8f) << "restored";
    ExpectNear(camera->GetDirection(), VECTOR3(1.0f, 0.0f, 0.0f));
    ExpectExact(camera->GetPosition(), VECTOR3(3.0f, 1.0f, 0.0f));  // every face from where it stands
    EXPECT_EQ(h.renderer->GetCamera(), camera);
    ResetScreenShotCounters();
}

}  // namespace
}  // namespace tvk::test
