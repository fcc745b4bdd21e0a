// A bonus icon in a running game: the demo yard with its still camera played in this process as
// game_exe plays it. No level places an icon, so the test makes one by class name over the yard's
// crate pair (a placed prefab) with the test coin mesh, and moves the player: 2.9 units from the
// icon it is not drawn; 30 units away it is, and the 0.5 units above the pair, which project to
// about 0.054 of the yard camera's clip space (2 for the screen's height), are kept at its least
// projected height of 0.13: the coin, 0.5 across, is drawn 0.065 of the picture's height tall
// where it would be 0.027 unscaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/math/Transform.h"
#include "gameplay/objects/BonusIcon.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "scene/Camera.h"
#include "support/Screenshot.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kCoinMesh = "Models\\test\\bonus_icon.msh";
constexpr uint32_t kIconId = 90001;
// A pixel of the icon differs from the picture without it by more than this in some channel (the
// dark coin against the night sky differs in hue far more than in brightness).
constexpr int kIconStep = 24;

// The largest difference of a channel at a pixel of the two pictures.
int ChannelStep(const Screenshot& a, const Screenshot& b, uint32_t x, uint32_t y)
{
    const uint8_t* p = &a.rgb[(size_t(y) * a.width + x) * 3];
    const uint8_t* q = &b.rgb[(size_t(y) * b.width + x) * 3];
    int step = 0;
    for (int c = 0; c < 3; ++c) step = std::max(step, std::abs(int(p[c]) - int(q[c])));
    return step;
}

// The rows between the first and the last where the two pictures differ by more than kIconStep in
// the column band [x0, x1], looked for in the rows [y0, y1]; 0 when none do.
uint32_t DifferingRows(const Screenshot& a, const Screenshot& b, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    int first = -1, last = -1;
    for (uint32_t y = y0; y <= y1 && y < a.height; ++y)
        for (uint32_t x = x0; x <= x1 && x < a.width; ++x)
            if (ChannelStep(a, b, x, y) > kIconStep) {
                if (first < 0) first = int(y);
                last = int(y);
                break;
            }
    return first < 0 ? 0u : uint32_t(last - first + 1);
}

class YardBonusIcon : public ::testing::Test {
protected:
    // The player stands on the ground `distance` from the icon (which floats 0.5 above it), along
    // the horizontal direction `way`.
    void PlacePlayer(const VECTOR3& icon, const VECTOR3& way, float distance)
    {
        const float along = std::sqrt(distance * distance - icon.y * icon.y);
        const VECTOR3 at(icon.x + way.x * along, 0.0f, icon.z + way.z * along);
        auto* controller = dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor());
        ASSERT_NE(controller, nullptr);
        controller->SetPositionAndYaw(at, 0.0f, true, false);
    }
    Screenshot ShotAfterFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) game.RunFrame();
        Screenshot shot = game.Shot();
        EXPECT_FALSE(shot.rgb.empty()) << "no screenshot";
        return shot;
    }
    // Copies the game's screenshots to TVK_YARD_SHOT_DIR when it is set (to look at them).
    void KeepShots() const
    {
        const char* keep = std::getenv("TVK_YARD_SHOT_DIR");
        if (!keep) return;
        for (const auto& file : std::filesystem::directory_iterator(game.user.path() / "SShots"))
            std::filesystem::copy_file(file.path(), std::filesystem::path(keep) / ("yard_bonus_icon_" + file.path().filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    GameDependent_Talvek rules;
    // The coin's size on screen is measured in pixels: the full window.
    YardGame game{rules, YardGame::Window::kFull};
    Actor* player = nullptr;
};

TEST_F(YardBonusIcon, HiddenFromANearPlayerAndKeptAtItsLeastSizeOnScreenFromAFarOne)
{
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntilInPlay());
    World* world = g_world;
    ASSERT_NE(world, nullptr);
    player = dynamic_cast<Actor*>(world->GetLocalPlayer());
    ASSERT_NE(player, nullptr);
    auto* pair = dynamic_cast<PrefabPosition*>(BaseObject::FindObject("crate_pair", nullptr, 0));
    ASSERT_NE(pair, nullptr);
    Camera* camera = YardGame::YardCamera();
    ASSERT_NE(camera, nullptr);

    ObjectFactory::getInstance().registerObjects();
    auto* icon = dynamic_cast<BonusIcon*>(ObjectFactory::getInstance().createObject(baseString("BonusIcon")));
    ASSERT_NE(icon, nullptr);
    icon->SetID(kIconId);
    world->AddObjectToWorld(icon, false);
    icon->Initialize();
    icon->Activate();
    icon->SetOwner(pair);
    icon->SetMesh(kCoinMesh);
    ASSERT_TRUE(game.RunUntil([&] { return icon->GetAnimable() && icon->GetAnimable()->GetRenderableObject(); }))
        << "the coin's mesh loads";
    const VECTOR3 above = pair->GetPosition() + VECTOR3(0.0f, BonusIcon::kOwnerHeight, 0.0f);
    // Right of the pair, clear of the coin in the picture; then behind the camera.
    const VECTOR3 right(1.0f, 0.0f, 0.0f), back(0.0f, 0.0f, -1.0f);
    PlacePlayer(above, right, 2.9f);
    // The soldiers behind the pair fall by 7 s of play and the textures stream in: the picture
    // behind the coin settles first.
    for (int i = 0; i < 240; ++i) game.RunFrame();
    ASSERT_TRUE(game.RunUntilQuiet());

    const Screenshot near = ShotAfterFrames(1);
    EXPECT_NEAR(mtDistance(icon->GetPosition(), above), 0.0f, 1e-4f) << "the icon floats over the pair";
    EXPECT_NEAR(mtDistance(icon->GetPosition(), player->GetPosition()), 2.9f, 0.05f);
    EXPECT_FALSE(icon->IsVisible()) << "the player 2.9 units away";

    PlacePlayer(above, back, 30.0f);
    const Screenshot far = ShotAfterFrames(2);
    EXPECT_NEAR(mtDistance(icon->GetPosition(), player->GetPosition()), 30.0f, 0.05f);
    EXPECT_TRUE(icon->IsVisible()) << "the player 30 units away";
    // The reference span's projected height through the yard's camera, and the scale that keeps it
    // at 0.13.
    float w = 0.0f;
    VECTOR3 a, b;
    mtTransform4(camera->GetViewProjMatrix(), pair->GetPosition() + VECTOR3(0.0f, 1.5f, 0.0f), a, w);
    a = a * (1.0f / w);
    mtTransform4(camera->GetViewProjMatrix(), pair->GetPosition() + VECTOR3(0.0f, 2.0f, 0.0f), b, w);
    b = b * (1.0f / w);
    const float projected = std::fabs(b.y - a.y);
    ASSERT_LT(projected, BonusIcon::kMinScreenHeight) << "the yard's camera sees the span smaller than the least size";
    const MATRIX4& mesh = icon->GetAnimable()->GetRenderableObject()->GetMeshMatrix(0);
    EXPECT_NEAR(std::sqrt(mesh.m[0][0] * mesh.m[0][0] + mesh.m[0][1] * mesh.m[0][1] + mesh.m[0][2] * mesh.m[0][2]),
                BonusIcon::kMinScreenHeight / projected, 0.01f);
    KeepShots();

    ASSERT_EQ(near.width, far.width);
    ASSERT_EQ(near.height, far.height);
    // The coin's column in the picture: it stands on the pair's vertical line. Its centre is 0.5
    // above the mesh's origin (the test mesh's recipe), scaled with the mesh.
    VECTOR3 centre;
    mtTransform4(camera->GetViewProjMatrix(), above, centre, w);
    const uint32_t x = uint32_t((0.5f * centre.x / w + 0.5f) * float(far.width));
    const VECTOR3 coin = VECTOR3(mesh.m[3][0], mesh.m[3][1], mesh.m[3][2]) +
                         VECTOR3(mesh.m[1][0], mesh.m[1][1], mesh.m[1][2]) * 0.5f;
    mtTransform4(camera->GetViewProjMatrix(), coin, centre, w);
    const float y = (0.5f - 0.5f * centre.y / w) * float(far.height);
    // 0.13 of the clip space's height of 2 is 0.065 of the picture; unscaled it would be about 0.027.
    const float expected = 0.5f * BonusIcon::kMinScreenHeight * float(far.height);
    // Only the rows round the coin's place count (a quarter of its height beyond it above and
    // below): under a heavy load something else in its column (the fire's smoke drifts over it)
    // differed between the two pictures and stretched the span to 189 rows.
    const uint32_t y0 = uint32_t(std::max(0.0f, y - 0.75f * expected));
    const uint32_t y1 = uint32_t(std::max(0.0f, y + 0.75f * expected));
    const uint32_t rows = DifferingRows(near, far, x - 2, x + 2, y0, y1);
    EXPECT_NEAR(float(rows), expected, 0.15f * expected) << "the coin's height in pixels at column " << x;
}

}  // namespace
}  // namespace tvk::test
