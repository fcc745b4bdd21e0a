// Bonus icons: where each kind of owner puts the icon and when it hides it, the player's distance,
// the turn towards the player (mirrored, and straight above), and the size kept on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "actors/Actor.h"
#include "actors/Animal.h"
#include "anim/asAbstractAnimableObject.h"
#include "files/XMLClass.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BonusIcon.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Drives bonus icons through a real world, object factory and mesh load, and checks where they
// stand, whether they are drawn, which way they face and how large they look. A test makes an icon
// over an owner, changes the owner, the player or the camera, then advances time by one step: the
// step is what places, shows, turns and unscales the icon. Drawing passes come after the step and
// may scale the mesh, so their order within a frame matters. The fixture owns the player's
// registration and a prefab at the origin that serves as the usual owner.
constexpr float kStep = 1.0f / 30.0f;
constexpr const char* kIconMesh = "models\\icon.msh";

// The rotation stays the identity, so an owner's up axis is world y and an expected icon height
// can simply be added to y.
MATRIX4 Upright(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// The length of a row of the matrix's rotation part: its scale along that axis.
float RowScale(const MATRIX4& m, int row)
{
    // The square root drops the sign: the rows (0, 0, 1) and (0, 0, -1) both give 1. Use it for
    // size; facing has to be checked on the elements themselves.
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// Members are destroyed in reverse order of declaration, so the world goes before the prefab, the
// statics and the mesh files. Keep the world declared after them, since icons in it point at the
// prefab and use a mesh from those files.
class BonusIconTest : public ::testing::Test {
protected:
    BonusIconTest()
    {
        MeshFileDescription icon;
        icon.meshes = {BoxShape("icon", VECTOR3(0.1f, 0.5f, 0.5f), VECTOR3(0.0f, 0.25f, 0.0f))};
        // Written with a forward slash, but asked for through kIconMesh with a backslash; both
        // have to lead to the same mesh.
        files.Write("models/icon.msh", icon);
        player = new ControllableObject();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        world.AddObjectToWorld(player, false);
        world.AddPlayer(player);
        // Far beyond the three units at which an icon hides, so tests that do not move the player
        // see the icon's other rules alone.
        MovePlayer(VECTOR3(20.0f, 0.0f, 0.0f));
    }
    // A test's camera is a local of the test body and is already gone here. This body runs before
    // the members are destroyed, so the world lets go of the pointer before its own destructor
    // runs.
    ~BonusIconTest() override { world.SetCurrentCamera(nullptr); }

    // A new icon made by class name, in the world, initialised and activated, over the owner.
    BonusIcon* AddIcon(BaseObject* owner, bool mesh = true)
    {
        // Creation by class name needs the registered classes, and this may be a test's first use
        // of the factory.
        ObjectFactory::getInstance().registerObjects();
        auto* icon = dynamic_cast<BonusIcon*>(ObjectFactory::getInstance().createObject(baseString("BonusIcon")));
        if (!icon) return nullptr;
        icon->SetID(next_id++);
        world.AddObjectToWorld(icon, false);
        // Initialize leaves an icon disabled, so Activate has to follow it.
        icon->Initialize();
        icon->Activate();
        icon->SetOwner(owner);
        if (mesh) {
            icon->SetMesh(kIconMesh);
            // The mesh loads apart from the SetMesh call; settling here means the animable exists
            // when the icon is returned.
            files.settle();
        }
        return icon;
    }
    void MovePlayer(const VECTOR3& position) { player->SetCurrentMatrix(Upright(position)); }
    // An icon over the fixture's prefab (at the origin) after one step with the player at `at`.
    BonusIcon* IconSeenFrom(const VECTOR3& at)
    {
        // The icon is made while the player is still elsewhere, but no step runs until the move,
        // so its first turn is worked out from `at`.
        BonusIcon* icon = AddIcon(&prefab);
        MovePlayer(at);
        if (icon) icon->AdvanceTime(kStep);
        return icon;
    }
    // What a drawing pass gets of the icon.
    static int Drawn(BonusIcon& icon, bool all = false)
    {
        // Counting is not free of effects: with a camera and a local player, the first ordinary
        // pass after a step also scales the mesh. Passing `all` asks for everything and leaves the
        // size alone.
        SimpleListDynamic<RenderableObject*, 4, 0> list;
        icon.GetRenderableObjects(&list, all);
        return list.GetCount();
    }
    // Needs a mesh that has loaded, as nothing is checked for null. The result is a reference, so
    // a later step or pass shows through it.
    static const MATRIX4& MeshMatrix(BonusIcon& icon) { return icon.GetAnimable()->GetRenderableObject()->GetMeshMatrix(0); }

    MeshFixture files;
    ObjectStatics statics;
    PrefabPosition prefab;
    World world{true};
    ControllableObject* player = nullptr;
    uint32_t next_id = 10;
};

TEST_F(BonusIconTest, TheFactoryMakesARunTimeIconThatStartsDisabledAndBuildsItsMeshOnceLoaded)
{
    BonusIcon* icon = AddIcon(nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetType(), uint32_t(OT_BONUS_ICON));
    EXPECT_STREQ(icon->getObjTypeName(), "BonusIcon");
    EXPECT_TRUE(icon->IsRuntime());
    EXPECT_FALSE(icon->ShouldSave());
    ASSERT_NE(icon->GetAnimable(), nullptr) << "built once the mesh's load completed";
    EXPECT_NE(icon->GetAnimable()->GetRenderableObject(), nullptr);

    // Initialised but not activated, which separates what Initialize leaves behind from what
    // AddIcon's Activate adds.
    BonusIcon fresh;
    fresh.Initialize();
    EXPECT_FALSE(fresh.IsEnabled());
    EXPECT_FALSE(fresh.IsVisible());
    icon->Deactivate();
    EXPECT_FALSE(icon->IsEnabled());
}

TEST_F(BonusIconTest, EachKindOfOwnerPlacesTheIconAndDecidesWhetherItShows)
{
    // Every coordinate differs from zero, so an icon left at the origin cannot pass for a placed
    // one.
    const VECTOR3 at(2.0f, 1.0f, -3.0f);
    Animal animal;
    XMLClass properties;
    // The capsule height comes from the template's attribute; it is set because an animal's icon
    // height is expected to be 1.7 here, unlike the 0.5 of other owners.
    ASSERT_EQ(properties.Read("<?xml version=\"1.0\"?><properties capsule_height=\"2\"/>", 0), 0u);
    animal.ParseXMLTemplateElement(&properties);
    ASSERT_FLOAT_EQ(animal.GetCapsuleHeight(), 2.0f);
    Actor actor;
    Bird bird;
    Mesh crate;
    for (TransformObject* owner : std::initializer_list<TransformObject*>{&animal, &actor, &bird, &prefab, &crate})
        owner->SetCurrentMatrix(Upright(at));

    // When `moved` is false the icon must stay at its start and `height` is not used.
    struct Case {
        const char* what;
        BaseObject* owner;
        std::function<void()> change;
        bool moved;
        float height;
        bool visible;
    };
    // Each animal, actor and prefab row sets its own hidden state, so rows do not lean on earlier
    // ones. A hidden bird still shows its icon, unlike the other owners. A mesh or no owner leaves
    // a new icon as it began: unmoved and invisible.
    const Case cases[] = {
        {"an animal whose capsule is 2 high", &animal, [&] { animal.SetHidden(false); }, true, 1.7f, true},
        {"a hidden animal", &animal, [&] { animal.SetHidden(true); }, true, 1.7f, false},
        {"an actor", &actor, [&] { actor.SetHidden(false); }, true, 0.5f, true},
        {"a hidden actor", &actor, [&] { actor.SetHidden(true); }, true, 0.5f, false},
        {"a bird", &bird, [] {}, true, 0.5f, true},
        {"a bird hidden by its own flight", &bird, [&] { bird.Hide(); }, true, 0.5f, true},
        {"a prefab", &prefab, [&] { prefab.Show(); }, true, 0.5f, true},
        {"a hidden prefab", &prefab, [&] { prefab.Hide(); }, true, 0.5f, false},
        {"a mesh", &crate, [] {}, false, 0.0f, false},
        {"no owner", nullptr, [] {}, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        BonusIcon* icon = AddIcon(c.owner);
        ASSERT_NE(icon, nullptr);
        const VECTOR3 start(-5.0f, 0.0f, 5.0f);
        icon->SetCurrentMatrix(Upright(start));
        // Runs after the owner was set, so the icon has to read the owner's state during the step
        // and not at SetOwner.
        c.change();
        icon->AdvanceTime(kStep);
        // For the animal, (2, 1, -3) raised by 1.7 gives (2, 2.7, -3).
        const VECTOR3 expected = c.moved ? at + VECTOR3(0.0f, c.height, 0.0f) : start;
        EXPECT_NEAR(mtDistance(icon->GetPosition(), expected), 0.0f, 1e-5f) << c.what;
        EXPECT_EQ(icon->IsVisible(), c.visible) << c.what;
        // The player at x = 20 is about 18 units from the owner, so distance hides nothing and the
        // count follows the owner alone.
        EXPECT_EQ(Drawn(*icon), c.visible ? 1 : 0) << c.what;
    }
}

TEST_F(BonusIconTest, AnOwnerOfAnotherKindKeepsTheVisibilityTheIconHad)
{
    Mesh crate;
    BonusIcon* icon = AddIcon(&prefab);
    ASSERT_NE(icon, nullptr);
    icon->AdvanceTime(kStep);
    ASSERT_TRUE(icon->IsVisible());
    icon->SetOwner(&crate);
    // Hiding the former owner proves the icon no longer asks it; the mesh neither shows nor hides
    // it.
    prefab.Hide();
    icon->AdvanceTime(kStep);
    EXPECT_TRUE(icon->IsVisible());
}

TEST_F(BonusIconTest, ThePlayerNearerThanThreeUnitsDoesNotSeeTheIcon)
{
    prefab.SetCurrentMatrix(Upright(VECTOR3(0.0f, 0.0f, 0.0f)));
    BonusIcon* icon = AddIcon(&prefab);
    ASSERT_NE(icon, nullptr);
    // The limit itself still draws: 2.9 hides, 3.0 does not. Ending on 0.0 leaves the icon hidden
    // for the part without a player.
    const struct {
        float distance;
        bool drawn;
    } cases[] = {{2.9f, false}, {3.0f, true}, {30.0f, true}, {0.0f, false}};
    for (const auto& c : cases) {
        // The icon floats 0.5 above the prefab, so a player at y = 0.5 is exactly `distance` away
        // from it.
        MovePlayer(VECTOR3(c.distance, 0.5f, 0.0f));
        icon->AdvanceTime(kStep);
        EXPECT_EQ(Drawn(*icon), c.drawn ? 1 : 0) << c.distance;
    }
    // Without a local player the icon neither hides nor turns.
    world.RemovePlayer(player);
    ASSERT_EQ(world.GetLocalPlayer(), nullptr);
    // A copy, since a reference would compare the matrix with itself after the step.
    const MATRIX4 before = icon->GetCurrentMatrix();
    icon->AdvanceTime(kStep);
    EXPECT_EQ(Drawn(*icon), 1);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(icon->GetCurrentMatrix().m[row][col], before.m[row][col]);
}

TEST_F(BonusIconTest, TheIconTurnsAcrossThePlayersLineOfSightAndTheMirrorTurnsItBack)
{
    // The player 10 along +x: (icon - player) x up = (-10, 0, 0) x (0, 1, 0) = (0, 0, -10).
    BonusIcon* icon = IconSeenFrom(VECTOR3(10.0f, 0.5f, 0.0f));
    ASSERT_NE(icon, nullptr);
    const MATRIX4& m = icon->GetCurrentMatrix();
    // Scaled to length 1, (0, 0, -10) becomes (0, 0, -1), which is row 2 of the icon's matrix.
    EXPECT_NEAR(m.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], -1.0f, 1e-6f);

    Renderer renderer;
    renderer.SetCameraMirror(true);
    // The turn is worked out in the step, so the mirror flag has no effect on the matrix until
    // time advances.
    icon->AdvanceTime(kStep);
    EXPECT_NEAR(icon->GetCurrentMatrix().m[2][2], 1.0f, 1e-6f) << "the mirrored view faces it the other way";
}

TEST_F(BonusIconTest, WithThePlayerStraightAboveOrBelowTheIconKeepsItsDirection)
{
    BonusIcon* icon = IconSeenFrom(VECTOR3(0.0f, 0.5f, 10.0f));
    ASSERT_NE(icon, nullptr);
    // Here (0, 0, -10) x (0, 1, 0) = (10, 0, 0), so row 2 is (1, 0, 0). That differs from the
    // identity, so a reset rotation would not pass as a kept one.
    const MATRIX4 facing = icon->GetCurrentMatrix();
    ASSERT_NEAR(RowScale(facing, 2), 1.0f, 1e-6f);
    // From the icon at 0.5 the offsets are (0, -19.5, 0) and (0, 20.5, 0). Both are parallel to
    // up, so the cross product is zero and gives no direction to turn to.
    for (float height : {20.0f, -20.0f}) {
        MovePlayer(VECTOR3(0.0f, height, 0.0f));
        icon->AdvanceTime(kStep);
        const MATRIX4& now = icon->GetCurrentMatrix();
        for (int row = 0; row < 3; ++row) {
            EXPECT_NEAR(RowScale(now, row), 1.0f, 1e-6f) << "row " << row << ", player at " << height;
            for (int col = 0; col < 3; ++col) EXPECT_EQ(now.m[row][col], facing.m[row][col]) << height;
        }
        EXPECT_NEAR(mtDistance(icon->GetPosition(), VECTOR3(0.0f, 0.5f, 0.0f)), 0.0f, 1e-6f);
        EXPECT_EQ(Drawn(*icon), 1);
        EXPECT_NEAR(RowScale(MeshMatrix(*icon), 0), 1.0f, 1e-5f) << "the mesh keeps its size and turn";
    }
}

TEST(BonusIconScreenSize, TheFactorKeepsTheProjectedHeightWithinItsBounds)
{
    // The projected height is brought to 0.13 or 0.6 when outside them: 0.05 x 2.6 = 0.13 and 1.2
    // x 0.5 = 0.6. Heights below 0.001 count as 0.001, so zero gives 0.13 / 0.001 = 130 and not a
    // division by zero.
    const struct {
        float projected;
        float factor;
    } cases[] = {{0.05f, 2.6f}, {1.2f, 0.5f}, {0.3f, 1.0f}, {0.13f, 1.0f}, {0.6f, 1.0f},
                 {0.0005f, 130.0f}, {0.0f, 130.0f}, {0.001f, 130.0f}};
    for (const auto& c : cases) EXPECT_NEAR(BonusIcon::ScreenSizeFactor(c.projected), c.factor, 1e-4f) << c.projected;
}

TEST_F(BonusIconTest, TheFirstPassOfAFrameScalesTheMeshToKeepItsSizeOnScreen)
{
    BonusIcon* icon = AddIcon(&prefab);
    ASSERT_NE(icon, nullptr);
    Camera camera;
    world.SetCurrentCamera(&camera);
    const float m11 = camera.GetProjMatrix().m[1][1];
    ASSERT_GT(m11, 0.0f);
    // The camera level with the middle of the reference span (1.75 above the owner), looking along
    // +z: 0.5 units at distance d project to 0.5 m11 / d.
    const struct {
        float projected;
        float factor;
    } cases[] = {{0.05f, 2.6f}, {1.2f, 0.5f}, {0.3f, 1.0f}};
    for (const auto& c : cases) {
        // Solves the projection for the distance: a height of 0.05 needs d = 10 m11, and 0.3 needs
        // about 1.67 m11.
        const float d = 0.5f * m11 / c.projected;
        camera.SetCurrentMatrix(Upright(VECTOR3(0.0f, 1.75f, -d)));
        camera.MarkChanged();
        icon->AdvanceTime(kStep);
        ASSERT_NEAR(RowScale(MeshMatrix(*icon), 0), 1.0f, 1e-5f) << "the frame's pose is unscaled";
        const VECTOR3 origin = MeshMatrix(*icon).GetTranslation();
        // Comes before the ordinary pass on purpose: it must neither scale nor use up the frame's
        // one scaling.
        EXPECT_EQ(Drawn(*icon, true), 1);
        EXPECT_NEAR(RowScale(MeshMatrix(*icon), 0), 1.0f, 1e-5f) << "a pass over everything never scales";
        EXPECT_EQ(Drawn(*icon), 1);
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(RowScale(MeshMatrix(*icon), row), c.factor, 1e-3f) << c.projected;
        EXPECT_NEAR(mtDistance(MeshMatrix(*icon).GetTranslation(), origin), 0.0f, 1e-6f) << "about the mesh's origin";
        // Scaling twice would give 2.6 x 2.6 = 6.76 in the first case.
        EXPECT_EQ(Drawn(*icon), 1);
        EXPECT_NEAR(RowScale(MeshMatrix(*icon), 0), c.factor, 1e-3f) << "the frame's second pass does not scale again";
    }
    // Without a local player the size is left as it is.
    world.RemovePlayer(player);
    // The distance that gave 2.6 above, so a scale of 1 can only come from the missing player.
    camera.SetCurrentMatrix(Upright(VECTOR3(0.0f, 1.75f, -0.5f * m11 / 0.05f)));
    camera.MarkChanged();
    icon->AdvanceTime(kStep);
    EXPECT_EQ(Drawn(*icon), 1);
    EXPECT_NEAR(RowScale(MeshMatrix(*icon), 0), 1.0f, 1e-5f);
}

TEST_F(BonusIconTest, WithoutAMeshTheIconFollowsButDrawsNothing)
{
    prefab.SetCurrentMatrix(Upright(VECTOR3(1.0f, 0.0f, 1.0f)));
    BonusIcon* icon = AddIcon(&prefab, false);
    ASSERT_NE(icon, nullptr);
    icon->AdvanceTime(kStep);
    EXPECT_NEAR(mtDistance(icon->GetPosition(), VECTOR3(1.0f, 0.5f, 1.0f)), 0.0f, 1e-6f);
    // Visibility follows the owner even with nothing to draw, so IsVisible alone does not tell
    // whether a pass gets anything.
    EXPECT_TRUE(icon->IsVisible());
    EXPECT_EQ(Drawn(*icon), 0);
    icon->SetMesh("models\\missing.msh");
    files.settle();
    icon->AdvanceTime(kStep);
    EXPECT_EQ(Drawn(*icon), 0) << "a mesh that does not load draws nothing";
    // Deactivating and stepping must also work for an icon whose mesh failed to load.
    icon->Deactivate();
    icon->AdvanceTime(kStep);
    EXPECT_EQ(Drawn(*icon), 0);
}

}  // namespace
}  // namespace tvk::test
