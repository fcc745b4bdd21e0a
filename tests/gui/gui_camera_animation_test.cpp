// The camera animation of 3-D menus: a skeletal clip (written by the engine's clip writer) places a
// camera, the page plane and its size; the standard pages and the tooltip are drawn through the
// camera, the pointer reaches the plane where its ray meets it, a video can drive the clip, and the
// clips of GUI animations are loaded and released by their memory classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/pc/ObjectCreatorPC.h"
#include "foundation/MediaPlayer.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Transform.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiFovSeam.h"
#include "gui/GuiPage.h"
#include "gui/GuiVideo.h"
#include "support/AnimFixture.h"
#include "support/GuiFixture.h"
#include "support/TheoraClip.h"

namespace {

using tvk::ClipDescription;
using tvk::ClipNodeKeys;
using tvk::test::GuiFixture;

constexpr uint32_t kCameraNode = 0xFA629C8D;
constexpr uint32_t kPlaneNode = 0x098BF72F;
constexpr uint32_t kSizeNode = 0x8622AC51;
const QUAT kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);

ClipNodeKeys Track(uint32_t id, const std::vector<uint16_t>& frames, const std::vector<VECTOR3>& positions,
                   const QUAT& rotation)
{
    ClipNodeKeys node;
    node.id = id;
    node.position_frames = frames;
    node.positions = positions;
    node.rotation_frames = {0};
    node.rotations = {rotation};
    return node;
}

// One second (31 frames at 30 a second): the camera backs away from z = -1 to z = -3 looking along
// +z at a page plane 2 high standing upright at z = 5.
ClipDescription DollyClip()
{
    ClipDescription clip;
    clip.fps = 30;
    clip.frame_count = 31;
    clip.nodes = {Track(kCameraNode, {0, 30}, {VECTOR3(0, 0, -1), VECTOR3(0, 0, -3)}, kNoTurn),
                  Track(kPlaneNode, {0}, {VECTOR3(0, 0, 5)}, tvk::test::Turn(VECTOR3(1, 0, 0), -90.0f)),
                  Track(kSizeNode, {0}, {VECTOR3(0, 2, 0)}, kNoTurn)};
    return clip;
}

// The page plane lies flat (the plane y = 0) and the camera stands in it, looking along +z.
ClipDescription FlatClip()
{
    ClipDescription clip;
    clip.fps = 30;
    clip.frame_count = 31;
    clip.nodes = {Track(kCameraNode, {0}, {VECTOR3(0, 0, 0)}, kNoTurn),
                  Track(kPlaneNode, {0}, {VECTOR3(0, 0, 5)}, kNoTurn), Track(kSizeNode, {0}, {VECTOR3(0, 2, 0)}, kNoTurn)};
    return clip;
}

// The dolly with a page plane of no size.
ClipDescription PointClip()
{
    ClipDescription clip = DollyClip();
    clip.nodes[2] = Track(kSizeNode, {0}, {VECTOR3(0, 0, 0)}, kNoTurn);
    return clip;
}

VECTOR3 Transformed(const MATRIX4& m, const VECTOR3& p)
{
    VECTOR3 out;
    mtTransform(m, p, out);
    return out;
}

// A pixel of the page through the page view and projection, in normalised device coordinates.
VECTOR2 Projected(Gui& gui, float x, float y)
{
    MATRIX4 view_projection;
    mtMultiply(gui.GetPageViewMatrix(), gui.GetProjectionMatrix(), view_projection);
    VECTOR3 clip;
    float w = 0.0f;
    mtTransform4(view_projection, VECTOR3(x, y, 0.0f), clip, w);
    return VECTOR2(clip.x / w, clip.y / w);
}

void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class FovRequests : public tvk::GuiFovSeam {
public:
    FovRequests() { Install(this); }
    ~FovRequests() override { Install(nullptr); }
    void AddFOVOneFrame(int32_t order, float fov) override { requests.push_back({order, fov}); }
    std::vector<std::pair<int32_t, float>> requests;
};

class GuiCameraTest : public ::testing::Test {
protected:
    GuiCameraTest()
    {
        anim.WriteClip("gui/animations/dolly.ani", DollyClip());
        anim.WriteClip("gui/animations/flat.ani", FlatClip());
        anim.WriteClip("gui/animations/point.ani", PointClip());
        page = f.AddPage(R"(<page name="menu">
            <event name="landed">$GAME.landed = "1";</event>
            <animation name="dolly" file_name="dolly" on_eof="landed"/>
            <event name="next">$GUI.play_camera_animation = "flat";</event>
            <animation name="flat" file_name="flat" looping="1"/>
            <animation name="chained" file_name="dolly" on_eof="next"/>
            <animation name="point" file_name="point"/>
            <animation name="keys"><key time="0" visible="1"/></animation>
            <area name="box" position="10,10" size="100,100" color="ff0000ff"/>
        </page>)");
        f.gui->UpdateResources(3);
        f.gui->SetCurrentPage(page, false, true);
        f.Frames(1);
    }
    // Moves the pointer to a physical position.
    void PointAt(float x, float y)
    {
        float px = 0.0f, py = 0.0f;
        f.gui->GetPhysicalMousePosition(px, py);
        f.gui->SetPhysicalMousePosition(int32_t(x - px), int32_t(y - py));
    }
    float CameraZ() const { return f.gui->GetCameraMatrix().GetTranslation().z; }

    // Declared first: the GUI lets its clips go before the managers do.
    tvk::test::AnimFixture anim;
    GuiFixture f;
    GuiPage* page = nullptr;
};

TEST_F(GuiCameraTest, PlayingNeedsTheAnimationWithItsClipAndTheSameOneKeepsPlaying)
{
    EXPECT_FALSE(f.gui->PlayCameraAnimation("missing", nullptr));
    EXPECT_FALSE(f.gui->PlayCameraAnimation("keys", nullptr)) << "a keyframe animation has no clip";
    f.gui->UpdateResources(5);
    EXPECT_TRUE(page->GetAnimation("dolly", false)->GetAnimation().isNull()) << "a menu clip goes in a level";
    EXPECT_FALSE(f.gui->PlayCameraAnimation("dolly", nullptr));
    EXPECT_FALSE(f.gui->IsCameraAnimationPlaying());
    f.gui->UpdateResources(7);

    ASSERT_TRUE(f.gui->PlayCameraAnimation("dolly", nullptr));
    const GuiAnimationInstance* first = f.gui->GetCameraAnimation();
    f.Frames(3);
    EXPECT_TRUE(f.gui->PlayCameraAnimation("dolly", nullptr));
    EXPECT_EQ(f.gui->GetCameraAnimation(), first) << "the playing animation goes on";
    // The page finds "Dolly" as "dolly", but only the exact name is the one playing: it starts again.
    EXPECT_TRUE(f.gui->PlayCameraAnimation("Dolly", nullptr));
    EXPECT_NEAR(CameraZ(), -1.0f, 1e-5f);
    // The command takes the name and a page, separated by blanks or commas; it always answers true.
    EXPECT_TRUE(f.gui->SetAttribute("play_camera_animation", "flat, ,menu"));
    ASSERT_TRUE(f.gui->IsCameraAnimationPlaying());
    EXPECT_STREQ(f.gui->GetCameraAnimation()->GetAnimation()->GetName(), "flat");
    EXPECT_TRUE(f.gui->SetAttribute("play_camera_animation", "missing"));
    EXPECT_STREQ(f.gui->GetCameraAnimation()->GetAnimation()->GetName(), "flat") << "a failed play changes nothing";
    EXPECT_TRUE(f.gui->SetAttribute("stop_camera_animation", ""));
    EXPECT_FALSE(f.gui->IsCameraAnimationPlaying());
    EXPECT_EQ(f.gui->GetCameraAnimation(), nullptr);
}

TEST_F(GuiCameraTest, TheMatricesFollowTheClipsThreeNodesAndTheEndEventRunsOnce)
{
    FovRequests fov;
    ASSERT_TRUE(f.gui->PlayCameraAnimation("dolly", nullptr));
    ASSERT_FALSE(fov.requests.empty());
    EXPECT_EQ(fov.requests.back().first, 0);
    EXPECT_FLOAT_EQ(fov.requests.back().second, 1.0471976f) << "a field of view of pi / 3 for the frame";

    // The 1280 x 720 screen lands on a plane 2 high and 2 x 1280 / 720 wide, centred on the plane
    // node, its top edge up.
    const float k = 2.0f * 1280.0f / 720.0f;
    const MATRIX4& plane = f.gui->GetPlaneMatrix();
    ExpectNear(Transformed(plane, VECTOR3(640, 360, 0)), VECTOR3(0, 0, 5), "centre");
    ExpectNear(Transformed(plane, VECTOR3(0, 0, 0)), VECTOR3(-k / 2, 1, 5), "top left");
    ExpectNear(Transformed(plane, VECTOR3(1280, 720, 0)), VECTOR3(k / 2, -1, 5), "bottom right");
    ExpectNear(f.gui->GetCameraMatrix().GetTranslation(), VECTOR3(0, 0, -1), "camera");
    ExpectNear(Transformed(f.gui->GetPageViewMatrix(), VECTOR3(640, 360, 0)), VECTOR3(0, 0, 6), "seen 6 ahead");
    // Through the projection the page is centred and upright.
    const VECTOR2 centre = Projected(*f.gui, 640, 360);
    const VECTOR2 top_left = Projected(*f.gui, 0, 0), bottom_right = Projected(*f.gui, 1280, 720);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_LT(top_left.x, 0.0f);
    EXPECT_GT(top_left.y, 0.0f);
    EXPECT_NEAR(bottom_right.x, -top_left.x, 1e-5f);
    EXPECT_NEAR(bottom_right.y, -top_left.y, 1e-5f);

    // Half a second on the camera is half way back, and the page looks smaller.
    f.Frames(5, 0.1f);
    EXPECT_NEAR(CameraZ(), -2.0f, 1e-4f);
    ExpectNear(Transformed(f.gui->GetPageViewMatrix(), VECTOR3(640, 360, 0)), VECTOR3(0, 0, 7), "seen 7 ahead");
    EXPECT_LT(-Projected(*f.gui, 0, 0).x, -top_left.x);
    EXPECT_TRUE(f.host.trace.empty());

    f.Frames(6, 0.1f);
    EXPECT_FALSE(f.gui->IsCameraAnimationPlaying());
    EXPECT_NEAR(CameraZ(), -3.0f, 1e-4f) << "the matrices keep the last pose";
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game landed=1"});
    f.Frames(10, 0.1f);
    EXPECT_EQ(f.host.trace.size(), 1u);
}

TEST_F(GuiCameraTest, AnEndEventMayStartTheNextCameraAnimation)
{
    ASSERT_TRUE(f.gui->PlayCameraAnimation("chained", nullptr));
    f.Frames(12, 0.1f);
    ASSERT_TRUE(f.gui->IsCameraAnimationPlaying());
    EXPECT_STREQ(f.gui->GetCameraAnimation()->GetAnimation()->GetName(), "flat");
    // The looping one runs on past its length.
    f.Frames(40, 0.1f);
    EXPECT_TRUE(f.gui->IsCameraAnimationPlaying());
    EXPECT_NEAR(CameraZ(), 0.0f, 1e-5f);
}

TEST_F(GuiCameraTest, TheStandardPagesAndTheTooltipAreDrawnThroughTheCamera)
{
    GuiPage* front = f.AddPage(R"(<page name="front" layer="2d_foreground" visible="1">
        <area name="badge" position="0,0" size="50,50" color="ff00ff00"/></page>)");
    ASSERT_NE(front, nullptr);
    f.AddPage(R"(<page name="$globals"><area name="$area_tooltip" size="10,10" color="ffff0000"/></page>)");
    ASSERT_TRUE(f.gui->PlayCameraAnimation("dolly", nullptr));
    f.canvas.ClearDraws();
    f.gui->Render();
    // Layer 1 and the tooltip in mode 3 with the page view and projection; everything else plain.
    ASSERT_EQ(f.canvas.view_projections.size(), 2u);
    for (const auto& set : f.canvas.view_projections) {
        EXPECT_EQ(std::memcmp(&set.view, &f.gui->GetPageViewMatrix(), sizeof(MATRIX4)), 0);
        EXPECT_EQ(std::memcmp(&set.projection, &f.gui->GetProjectionMatrix(), sizeof(MATRIX4)), 0);
    }
    int blue = 0, green = 0;
    for (const auto& quad : f.canvas.quads) {
        if (quad.color.b == 1.0f && quad.color.g == 0.0f) {
            ++blue;
            EXPECT_EQ(quad.mode, tvk::GuiCanvas::kModeCamera);
        }
        if (quad.color.g == 1.0f && quad.color.b == 0.0f) {
            ++green;
            EXPECT_EQ(quad.mode, tvk::GuiCanvas::kModePlain);
        }
    }
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(f.canvas.mode, tvk::GuiCanvas::kModePlain) << "the cursor is drawn plain";

    f.gui->StopCameraAnimation();
    f.canvas.ClearDraws();
    f.gui->Render();
    EXPECT_TRUE(f.canvas.view_projections.empty());
    for (int32_t mode : f.canvas.modes) EXPECT_NE(mode, tvk::GuiCanvas::kModeCamera);
}

TEST_F(GuiCameraTest, ThePointerReachesThePlaneWhereItsRayMeetsIt)
{
    ASSERT_TRUE(f.gui->PlayCameraAnimation("dolly", nullptr));
    float x = 0.0f, y = 0.0f;
    PointAt(640, 360);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_NEAR(x, 640.0f, 1e-2f);
    EXPECT_NEAR(y, 360.0f, 1e-2f);

    // Off centre, the page pixel under the pointer is the one the camera draws there.
    PointAt(800, 300);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_GT(x, 640.0f);
    EXPECT_LT(y, 360.0f);
    const VECTOR2 drawn = Projected(*f.gui, x, y);
    EXPECT_NEAR(drawn.x, 2.0f * 800.0f / 1280.0f - 1.0f, 1e-4f);
    EXPECT_NEAR(drawn.y, 1.0f - 2.0f * 300.0f / 720.0f, 1e-4f);

    // Beyond the plane's edges the position stays on the page.
    PointAt(0, 0);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    PointAt(1280, 720);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_EQ(x, 1280.0f);
    EXPECT_EQ(y, 720.0f);

    // A page of another layer gets the plain virtual position.
    PointAt(800, 200);
    page->SetLayer(2);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_EQ(x, 800.0f);
    EXPECT_EQ(y, 200.0f);
    page->SetLayer(1);

    // Without a camera animation the transformed position is the virtual one once the pointer moves.
    f.gui->StopCameraAnimation();
    PointAt(100, 100);
    f.gui->GetTransformedMousePosition(x, y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 100.0f);
}

TEST_F(GuiCameraTest, APointerRayParallelToThePlaneGivesTheOrigin)
{
    ASSERT_TRUE(f.gui->PlayCameraAnimation("flat", nullptr));
    PointAt(640, 360);
    float x = -1.0f, y = -1.0f;
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    // Below the horizon the ray meets the flat page.
    PointAt(640, 600);
    f.gui->GetVirtualMousePosition(x, y);
    EXPECT_GT(y, 0.0f);
}

TEST_F(GuiCameraTest, APlaneWithoutSizeIsMetByNoRay)
{
    ASSERT_TRUE(f.gui->PlayCameraAnimation("point", nullptr));
    float x = -1.0f, y = -1.0f;
    for (const auto& [px, py] : {std::pair{640.0f, 360.0f}, std::pair{300.0f, 500.0f}}) {
        PointAt(px, py);
        f.gui->GetVirtualMousePosition(x, y);
        EXPECT_EQ(x, 0.0f) << px;
        EXPECT_EQ(y, 0.0f) << py;
    }
}

TEST_F(GuiCameraTest, ACameraAnimationFollowsAVideo)
{
    ObjectCreatorPC creator;
    g_object_creator = &creator;
    tvk::test::TheoraClipSpec spec;  // 12 frames at 10 a second
    const std::vector<uint8_t> film = tvk::test::TheoraClip(spec);
    anim.WriteText("videos/film.ogv", std::string(film.begin(), film.end()));
    GuiPage* cinema = f.AddPage(R"(<page name="cinema">
        <video name="video" size="320,240" file_name="videos\film"/></page>)");
    ASSERT_NE(cinema, nullptr);
    ASSERT_TRUE(f.gui->ShowPage(cinema));
    f.Frames(1, 0.05f);
    GuiVideo* video = cinema->GetVideo("video");
    ASSERT_NE(video->GetMediaPlayer(), nullptr);
    ASSERT_TRUE(f.gui->PlayCameraAnimation("dolly", "cinema"));
    EXPECT_EQ(f.gui->GetCameraAnimation()->GetVideo(), video);

    // The clip's position is its length times the share of the film's frames shown, whatever the
    // time steps say.
    float last_z = 0.0f;
    int32_t last_frame = -1;
    for (int step = 0; step < 60 && f.gui->IsCameraAnimationPlaying(); ++step) {
        MediaPlayer* player = video->GetMediaPlayer();
        const int32_t frame = player ? player->GetFrame() : -1;
        f.Frames(1, 0.05f);
        if (!player || !f.gui->IsCameraAnimationPlaying()) continue;
        EXPECT_NEAR(CameraZ(), -1.0f - 2.0f * float(frame) / 12.0f, 1e-4f) << "frame " << frame;
        EXPECT_LE(CameraZ(), last_z);
        last_z = CameraZ();
        last_frame = frame;
    }
    EXPECT_EQ(last_frame, 11) << "the camera followed the film to its last frame";
    // The film's end (its player closed) ends the camera animation at the clip's end.
    EXPECT_FALSE(f.gui->IsCameraAnimationPlaying());
    EXPECT_NEAR(CameraZ(), -3.0f, 1e-4f);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game landed=1"});
    g_object_creator = nullptr;
}

TEST(GuiSkeletalAnimations, ClipsAreLoadedAndReleasedByTheirMemoryClasses)
{
    tvk::test::AnimFixture anim;
    anim.WriteClip("gui/animations/dolly.ani", DollyClip());
    anim.WriteClip("gui/animations/flat.ani", FlatClip());
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="menu">
        <animation name="menu" file_name="dolly"/>
        <animation name="level" file_name="flat" memory_class="ingame_st"/>
        <animation name="manual" file_name="flat" memory_class="manual"/>
        <animation name="lost" file_name="missing" memory_class="permanent"/>
    </page>)");
    GuiAnimation* menu = page->GetAnimation("menu", false);
    GuiAnimation* level = page->GetAnimation("level", false);
    GuiAnimation* manual = page->GetAnimation("manual", false);
    GuiAnimation* lost = page->GetAnimation("lost", false);
    ASSERT_TRUE(menu && level && manual && lost);
    EXPECT_STREQ(menu->GetFileName(), "gui\\animations\\dolly.ani");
    EXPECT_EQ(menu->GetLength(), 0.0f) << "no clip held yet";

    f.gui->UpdateResources(3);
    ASSERT_FALSE(menu->GetAnimation().isNull());
    EXPECT_FLOAT_EQ(menu->GetLength(), 1.0f);
    EXPECT_TRUE(level->GetAnimation().isNull());
    EXPECT_TRUE(manual->GetAnimation().isNull());
    EXPECT_TRUE(lost->GetAnimation().isNull()) << "a missing file loads nothing";
    EXPECT_EQ(anim.managers.clips->getCount(), 1);

    // Into a level: the menu's clip is let go and the level's loads; the playing camera keeps its
    // copy of the menu's clip until it stops, and then the clip goes.
    f.gui->SetCurrentPage(page, false, true);
    ASSERT_TRUE(f.gui->PlayCameraAnimation("menu", nullptr));
    f.gui->UpdateResources(5);
    EXPECT_TRUE(menu->GetAnimation().isNull());
    EXPECT_FALSE(level->GetAnimation().isNull());
    f.Frames(3, 0.1f);
    EXPECT_TRUE(f.gui->IsCameraAnimationPlaying());
    EXPECT_EQ(anim.managers.clips->getCount(), 2);
    f.gui->StopCameraAnimation();
    anim.settle();
    EXPECT_EQ(anim.managers.clips->getCount(), 1);

    // Back to the menus: the level's clip goes, the menu's comes back, the manual one stays out.
    f.gui->UpdateResources(7);
    EXPECT_TRUE(level->GetAnimation().isNull());
    EXPECT_FALSE(menu->GetAnimation().isNull());
    EXPECT_TRUE(manual->GetAnimation().isNull());
    EXPECT_EQ(f.gui->GetLastMemoryEvent(), 7u);
}

}  // namespace
