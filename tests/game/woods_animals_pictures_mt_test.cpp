// The demo woods' animals in the pictures the player sees, played in this process as game_exe
// plays it (the demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_MAX_FRAMES=300
// TVK_SCREENSHOT_WAIT=drawn TVK_SCREENSHOT_AT=30,290 game_exe maps\demo\woods.qew -windowed`: the
// load outlasts 30 frames, and without the wait the first shot shows the loading page; its frames
// depend on the machine, so the pictures are taken here at world times). In the first, a second into play, the
// stag, the spiker, the hind and the stray wolf stand in their skins: in each one's projected box its
// body changes the picture against one of the next frame without it. In the second, after the level
// script destroyed the stray wolf at 6 s and before its death fade dissolves it, the wolf lies: the
// top of its pose is near the ground, and its body shows in its box above the ground.
//
// The hunt's soldiers in the picture too: the hunt's start played with woods_cover.txt as
// `TVK_FIXED_STEP=30 TVK_SEED=7 TVK_INPUT_SCRIPT=woods_cover.txt TVK_SCREENSHOT_AT=1560` plays it,
// whose player, after his shot at the herd, stays inside the covers' arcs and faces the eastern
// cover by the rocks, where a soldier comes into position at 35 s and shoots at him. (In the whole
// hunt the pack's bites start his defences and falls, which lower the scope and hold his input,
// so his later walk goes where they leave him.) At the 1500th frame of play (the command's frame
// counts the load's polls as well, whose number the machine decides) each soldier the log has in
// position at a cover shows in his box: his body changes the picture there against the next
// frame's without him, in his uniform's colours, and the ground beside him changes far less. Here
// the player is invincible: the command's picture is blurred and red-edged out of recognition by
// his wounds (the pistol hits from 38 s on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "actors/Animal.h"
#include "ai/behaviour/AI.h"
#include "anim/asAbstractAnimableObject.h"
#include "core/WorldTasks.h"
#include "foundation/math/Transform.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "support/FixedRun.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kPictureWoods = "maps\\demo\\woods.qew";
constexpr uint32_t kPictureStag = 110, kPictureSpiker = 111, kPictureHind = 112, kPictureStray = 121;
// The first picture: the animals in their skins, the stray wolf not yet destroyed.
constexpr float kStandingTime = 1.0f;
// The second: the wolf destroyed at 6 s has fallen; its 3 s fade dissolves it in its last 2 s.
constexpr float kLyingTime = 6.8f;
// The share of an animal's box (its pose's box with the actors' margin) whose pixels its body
// changes, at least.
constexpr double kBodyShare = 0.06;

bool PictureWoodsInPlay() { return !WorldTaskRunning() && g_world && g_world->GetFrameCount() >= 1; }

Animal* PictureAnimal(uint32_t id) { return dynamic_cast<Animal*>(BaseObject::GetObjectFromID(id)); }

// A box of pixels, [x0, x1) x [y0, y1).
struct WoodsPixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Area() const { return std::max(x1 - x0, 0) * std::max(y1 - y0, 0); }
};

// The pixel box of the animal's world box seen through the view-projection; empty when a corner
// lies behind the eye.
WoodsPixelBox WoodsProjectedBox(const BOUNDING_VOLUME& box, const MATRIX4& view_projection, const Screenshot& shot)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int corner = 0; corner < 8; ++corner) {
        const VECTOR3 p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z);
        VECTOR4 clip;
        mtTransform4(view_projection, VECTOR4(p.x, p.y, p.z, 1.0f), clip);
        if (clip.w <= 0.0f) return {};
        const float x = (0.5f * clip.x / clip.w + 0.5f) * float(shot.width);
        const float y = (0.5f - 0.5f * clip.y / clip.w) * float(shot.height);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    const auto clamp = [](float v, uint32_t limit) { return int(std::clamp(v, 0.0f, float(limit))); };
    return {clamp(x0, shot.width), clamp(y0, shot.height), clamp(std::ceil(x1), shot.width), clamp(std::ceil(y1), shot.height)};
}

// Calls `visit` with each of the box's pixels in `a` that differs clearly from `b`; answers how many
// there were.
template <class Visit>
int WoodsForChanged(const Screenshot& a, const Screenshot& b, const WoodsPixelBox& box, Visit visit)
{
    if (box.Area() == 0 || a.width != b.width || a.height != b.height) return 0;
    int changed = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const size_t at = (size_t(y) * a.width + size_t(x)) * 3;
            int difference = 0;
            for (int c = 0; c < 3; ++c) difference += std::abs(int(a.rgb[at + size_t(c)]) - int(b.rgb[at + size_t(c)]));
            if (difference <= 60) continue;
            ++changed;
            visit(&a.rgb[at]);
        }
    return changed;
}

// The share of the box's pixels that differ clearly between the two pictures.
double WoodsChangedShare(const Screenshot& a, const Screenshot& b, const WoodsPixelBox& box)
{
    const int changed = WoodsForChanged(a, b, box, [](const uint8_t*) {});
    return box.Area() ? double(changed) / double(box.Area()) : 0.0;
}

// The mean colour in `a` of the box's pixels that differ clearly from `b`.
struct WoodsColour {
    double r = 0.0, g = 0.0, b = 0.0;
};
WoodsColour WoodsChangedMean(const Screenshot& a, const Screenshot& b, const WoodsPixelBox& box)
{
    WoodsColour mean;
    const int changed = WoodsForChanged(a, b, box, [&mean](const uint8_t* p) {
        mean.r += p[0], mean.g += p[1], mean.b += p[2];
    });
    if (changed) mean.r /= changed, mean.g /= changed, mean.b /= changed;
    return mean;
}

float BoxHeight(const BOUNDING_VOLUME& box) { return box.max.y - box.min.y; }

TEST(WoodsAnimalsPictures, TheAnimalsStandInTheirBoxesAndTheDestroyedWolfLiesInItsOwn)
{
    GameDependent_Talvek rules;
    YardGame game{rules, YardGame::Window::kFull, kPictureWoods};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntil(PictureWoodsInPlay));
    ASSERT_TRUE(game.RunUntilQuiet());
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetTimeValue() >= kStandingTime; }));

    // The first picture, and the next frame's with the animals hidden.
    std::map<uint32_t, BOUNDING_VOLUME> boxes;
    for (uint32_t id : {kPictureStag, kPictureSpiker, kPictureHind, kPictureStray}) {
        Animal* animal = PictureAnimal(id);
        ASSERT_TRUE(animal && !animal->GetHidden() && animal->GetBoundingVolume()) << id;
        boxes[id] = *animal->GetBoundingVolume();
    }
    const Screenshot standing = game.Shot();
    ASSERT_GT(standing.width, 0u);
    auto* camera = dynamic_cast<Camera*>(g_world->GetCurrentCamera());
    ASSERT_NE(camera, nullptr);
    const MATRIX4 view_projection = camera->GetViewProjMatrix();
    for (const auto& [id, box] : boxes) PictureAnimal(id)->Hide();
    game.RunFrame();
    const Screenshot empty = game.Shot();
    for (const auto& [id, box] : boxes) {
        SCOPED_TRACE(PictureAnimal(id)->GetName());
        EXPECT_GT(BoxHeight(box), 0.7f) << "it stands";
        const WoodsPixelBox pixels = WoodsProjectedBox(box, view_projection, standing);
        ASSERT_GT(pixels.Area(), 200) << "in the player's view";
        EXPECT_GT(WoodsChangedShare(standing, empty, pixels), kBodyShare) << "its body shows in its box";
    }

    // The second picture: the wolf lies. (The hidden animals are shown again first.)
    for (uint32_t id : {kPictureStag, kPictureSpiker, kPictureHind}) PictureAnimal(id)->Show(true);
    PictureAnimal(kPictureStray)->Show(true);
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetTimeValue() >= kLyingTime; }));
    Animal* wolf = PictureAnimal(kPictureStray);
    ASSERT_TRUE(wolf->IsDead()) << "destroyed by the level script at 6 s";
    ASSERT_FALSE(wolf->GetHidden());
    // Its pose's top lies near the ground (parts of the ragdoll may sink below it, out of sight);
    // its box above the ground is what the picture can show.
    VECTOR3 low, high;
    wolf->GetAnimableObject()->GetMinMax(low, high);
    EXPECT_LT(high.y, 0.5f * boxes[kPictureStray].max.y) << "it lies";
    const BOUNDING_VOLUME lying_box(VECTOR3(low.x, 0.0f, low.z), VECTOR3(high.x, std::max(high.y, 0.1f), high.z));
    const Screenshot lying = game.Shot();
    const MATRIX4 later_view = dynamic_cast<Camera*>(g_world->GetCurrentCamera())->GetViewProjMatrix();
    wolf->Hide();
    game.RunFrame();
    const Screenshot gone = game.Shot();
    const WoodsPixelBox pixels = WoodsProjectedBox(lying_box, later_view, lying);
    ASSERT_GT(pixels.Area(), 100) << "in the player's view";
    EXPECT_GT(WoodsChangedShare(lying, gone, pixels), kBodyShare) << "its body lies in its box";
}

// ---- The hunt's soldiers

constexpr uint32_t kHuntPictureFrame = 1500;
// Drawing starts again this many frames before the picture: the motion blur's accumulation and the
// streamed textures settle.
constexpr uint32_t kHuntDrawnBefore = 30;
constexpr uint32_t kHuntUndrawnFrom = 700;
// A soldier's box about his feet: his arms' reach to each side, and his height (he stands in the
// picture, by the rock).
constexpr float kCoverReach = 0.6f, kCoverHeight = 1.8f;

// The covers a soldier came into position at and has not left, from the log's point events.
std::map<std::string, std::string> SoldiersInCover(const std::vector<std::string>& log)
{
    static const std::regex event(R"(AI point '(cover_[0-9]+)': (OnInPosition|OnLeave) by '(soldier_[0-9]+)')");
    std::map<std::string, std::string> in_cover;
    for (const std::string& line : log) {
        std::smatch m;
        if (!std::regex_search(line, m, event)) continue;
        if (m[2] == "OnInPosition")
            in_cover[m[3]] = m[1];
        else
            in_cover.erase(m[3]);
    }
    return in_cover;
}

TEST(WoodsAnimalsPictures, TheHuntsSoldierInCoverShowsInHisBox)
{
    if (!kPixelsChecked) GTEST_SKIP() << "the pictures are judged in the build without sanitizers";
    const FixedRun fixed;
    const std::string script = (BinaryDir() / "demo_data" / "woods_cover.txt").string();
    setenv("TVK_INPUT_SCRIPT", script.c_str(), 1);
    const LogCapture log;
    GameDependent_Talvek rules;
    YardGame game{rules, YardGame::Window::kFull, kPictureWoods};
    unsetenv("TVK_INPUT_SCRIPT");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntil(PictureWoodsInPlay));
    AI::GetWorldPlayer()->SetInvincible(true);
    // The frames are drawn until he has raised the scope (at 515 frames of play), fired and turned to
    // the cover, then not until shortly before the picture. With the frames undrawn from the load
    // on, the scope did not come up, and unscoped his turn would be three times as wide.
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetFrameCount() >= kHuntUndrawnFrom; }));
    game.StopDrawing();
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetFrameCount() >= kHuntPictureFrame - kHuntDrawnBefore; }));
    g_renderer->Activate(true);
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetFrameCount() >= kHuntPictureFrame; }));

    const std::map<std::string, std::string> in_cover = SoldiersInCover(log.texts());
    ASSERT_FALSE(in_cover.empty()) << "a soldier is in cover at " << g_world->GetTimeValue() << " s";
    const Screenshot picture = game.Shot();
    ASSERT_GT(picture.width, 0u);
    auto* camera = dynamic_cast<Camera*>(g_world->GetCurrentCamera());
    ASSERT_NE(camera, nullptr);
    const MATRIX4 view_projection = camera->GetViewProjMatrix();
    // Across the view, on the ground.
    const VECTOR3 ahead = camera->GetDirection();
    VECTOR3 across(ahead.z, 0.0f, -ahead.x);
    across.MakeNormalized();
    std::map<std::string, VECTOR3> feet;
    for (const auto& [soldier, cover] : in_cover) {
        auto* actor = dynamic_cast<Actor*>(BaseObject::GetByName(0, soldier.c_str()));
        ASSERT_NE(actor, nullptr) << soldier;
        feet[soldier] = actor->GetPosition();
        actor->Hide();
    }
    game.RunFrame();
    const Screenshot without = game.Shot();
    int shown = 0;
    for (const auto& [soldier, at] : feet) {
        SCOPED_TRACE(soldier + " at " + in_cover.at(soldier));
        const auto box_beside = [&](float side) {
            const VECTOR3 c = at + across * side;
            return WoodsProjectedBox(BOUNDING_VOLUME(VECTOR3(c.x - kCoverReach, c.y, c.z - kCoverReach),
                                                     VECTOR3(c.x + kCoverReach, c.y + kCoverHeight, c.z + kCoverReach)),
                                     view_projection, picture);
        };
        const WoodsPixelBox box = box_beside(0.0f);
        if (box.Area() < 100) continue;  // out of the player's view
        ++shown;
        const double body = WoodsChangedShare(picture, without, box);
        EXPECT_GT(body, kBodyShare) << "his body shows in his box " << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
        // His uniform's olive and khaki, shaded: red and green above blue, unlike the grey rock and
        // the sky behind him.
        const WoodsColour uniform = WoodsChangedMean(picture, without, box);
        EXPECT_GT(uniform.g, uniform.b + 4.0) << uniform.r << " " << uniform.g << " " << uniform.b;
        EXPECT_GT(uniform.r, uniform.b + 4.0) << uniform.r << " " << uniform.g << " " << uniform.b;
        for (const float side : {-3.0f, 3.0f})
            EXPECT_LT(WoodsChangedShare(picture, without, box_beside(side)), body * 0.5) << "beside him, " << side << " m";
    }
    EXPECT_GE(shown, 1) << "a soldier in cover is in the player's view";
}

}  // namespace
}  // namespace tvk::test
