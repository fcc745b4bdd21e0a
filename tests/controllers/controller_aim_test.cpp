// The actor controller's aiming, looking and weapon actions on the armed descriptor: aim targets
// and their limits, the unarmed actor, shots and their gesture, reloads by the weapon's category,
// grenades, the close-combat blow, and what local players' shots and reloads count.
#include <gtest/gtest.h>

#include "actors/hud/ActorHud.h"
#include "anim/MeshContainer.h"
#include "controllers/ArmedFixture.h"
#include "foundation/CRC32.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The two points share height and distance and differ only in the sign of z, so where one is
// accepted and the other refused, the direction decides.
const VECTOR3 kAhead(0.0f, 1.0f, 10.0f);
const VECTOR3 kBehind(0.0f, 1.0f, -10.0f);

TEST(ControllerAim, AimingAtAPointNeedsAnAimingStateAWeaponAndThePointWithinTheLimits)
{
    ArmedFixture fixture;
    // While this object exists the actor has a weapon. The next test leaves it out and gets null
    // from GetWeapon.
    InventoryDouble inventory;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    auto* object = reinterpret_cast<TransformObject*>(&fixture);  // only compared, never used

    EXPECT_FALSE(c.CanAimTo(&kAhead)) << "aim type 0";
    EXPECT_FALSE(c.AimTo(&kAhead, object));
    EXPECT_EQ(c.GetAimTargetObject(), nullptr);
    EXPECT_TRUE(c.AimTo(nullptr, object)) << "a null point stops aiming even at aim type 0";
    EXPECT_EQ(c.GetAimTargetObject(), nullptr);

    ASSERT_TRUE(c.StartAim(AT_AIM));
    // A null point means no target and so passes without a check against the limits.
    EXPECT_TRUE(c.CanAimTo(nullptr));
    EXPECT_TRUE(c.CanAimTo(&kAhead));
    EXPECT_FALSE(c.CanAimTo(&kBehind));
    // Sets a target first, so that the refused AimTo further down has something to forget.
    ASSERT_TRUE(c.AimTo(&kAhead, object));
    EXPECT_EQ(c.GetAimTargetObject(), object);
    EXPECT_TRUE(c.IsAimingTo());
    VECTOR3 desired;
    ASSERT_TRUE(c.GetDesiredAimTarget(desired));
    EXPECT_EQ(desired.z, kAhead.z);

    EXPECT_FALSE(c.AimTo(&kBehind, object)) << "outside the limits";
    EXPECT_EQ(c.GetAimTargetObject(), nullptr) << "the previous target object is forgotten";

    ASSERT_TRUE(c.AimTo(&kAhead, object));
    // The stop has to clear both sides: the mixer's aiming and the target object that the
    // controller remembers.
    ASSERT_TRUE(c.StopAim());
    EXPECT_FALSE(c.IsAimingTo()) << "a state without aim stops the mixer's aiming";
    EXPECT_EQ(c.GetAimTargetObject(), nullptr);
}

TEST(ControllerAim, AnActorWithoutAWeaponCannotAimAtAPointShootOrReload)
{
    ArmedFixture fixture;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    // The aiming state is entered first, so the refusals below come from the missing weapon and
    // not from aim type 0.
    ASSERT_TRUE(c.StartAim(AT_AIM));
    EXPECT_EQ(c.GetActiveWeapon(), nullptr);
    EXPECT_EQ(c.GetWeapon(), nullptr);
    EXPECT_FALSE(c.CanAimTo(&kAhead));
    EXPECT_FALSE(c.AimTo(&kAhead, nullptr));
    EXPECT_FALSE(c.CanShoot());
    EXPECT_FALSE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_FALSE(c.CanReload());
    EXPECT_FALSE(c.Reload(false));
    EXPECT_FALSE(c.IsReloading());
}

TEST(ControllerAim, LookingPassesToTheMixerWithinItsLimits)
{
    ArmedFixture fixture;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    EXPECT_TRUE(c.CanLookAt(kAhead));
    EXPECT_FALSE(c.CanLookAt(kBehind));
    // A refused look leaves the mixer as it was: the actor was not looking before and is not
    // looking afterwards.
    EXPECT_FALSE(c.LookAt(kBehind));
    EXPECT_FALSE(c.IsLooking());
    ASSERT_TRUE(c.LookAt(kAhead));
    EXPECT_TRUE(c.IsLooking());
    VECTOR3 target;
    EXPECT_TRUE(c.GetActualLookAtTarget(target));
    c.StopLookAt();
    EXPECT_FALSE(c.IsLooking());
}

TEST(ControllerAim, TheLockAimPositionIsHalfTheHeightAboveTheFeet)
{
    ArmedFixture fixture;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    // The height is the y of the size, so the expected offset is 1.8 / 2 = 0.9 above the position.
    c.SetActualSize(VECTOR3(0.5f, 1.8f, 0.5f));
    c.SetPosition(VECTOR3(2.0f, 0.0f, 3.0f), false);
    // GetLockAimPos returns a stored point, so the update has to follow the changes of size and
    // position.
    c.UpdateLockAimPos(0.0f);
    VECTOR3 lock;
    ASSERT_TRUE(c.GetLockAimPos(lock));
    // Compared with the position the controller reports, not with the numbers passed in, so only
    // the offset between the two is tested.
    EXPECT_FLOAT_EQ(lock.x, c.GetPosition().x);
    EXPECT_FLOAT_EQ(lock.y, c.GetPosition().y + 0.9f);
    EXPECT_FLOAT_EQ(lock.z, c.GetPosition().z);
}

TEST(ControllerAim, AShotFiresTheWeaponAndTwoShotsWithinTheGestureLengthPlayOneGesture)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    World& world = fixture.scene.world;
    // With the clock at 10 and a gesture of length L, the first shot blocks further gestures until
    // 10 + L. The shot at 10 + L/2 fires without a new one, and the one at 11 + L starts the next,
    // which moves the limit to 11 + 2L.
    world.SetTimeValue(10.0f);
    EXPECT_FALSE(c.CanShoot()) << "no aim target";
    EXPECT_FALSE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_TRUE(inventory.weapon.calls.empty());

    ASSERT_TRUE(c.StartAim(AT_AIM));
    ASSERT_TRUE(c.AimTo(&kAhead, nullptr));
    ASSERT_TRUE(c.CanShoot());
    EXPECT_TRUE(c.Shoot(0.75f, true, nullptr, 3, nullptr, nullptr));
    ASSERT_EQ(inventory.weapon.calls.size(), 1u);
    // The recorded call shows that the speed-like first value, the barrel flag and the trailing 3
    // reach the weapon unchanged, with the two null pointers in between written as zeros.
    EXPECT_EQ(inventory.weapon.calls[0], "Shoot 0.750000 1 0 0 3") << "the ignore-empty flag stays clear";
    const int32_t shoot = fixture.descriptor->GetCategoryIndex("shoot");
    const int32_t categories[1] = {shoot};
    // This pick is separate from the one the controller made, so the length agrees only as long as
    // all standing clips of the shoot category last equally long.
    const int32_t gesture = fixture.descriptor->GetRandomAnimationIndex(1, categories);
    ASSERT_GE(gesture, 0);
    const float length = fixture.descriptor->GetAnimationDescription(gesture)->clip->GetAnimationLength();
    ASSERT_GT(length, 0.0f);
    EXPECT_FLOAT_EQ(c.GetNextShootGestureTime(), 10.0f + length);

    world.SetTimeValue(10.0f + length * 0.5f);
    EXPECT_TRUE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_FLOAT_EQ(c.GetNextShootGestureTime(), 10.0f + length) << "no second gesture within the first";

    world.SetTimeValue(11.0f + length);
    // The time is already past the first gesture here, so only the weapon's result can hold the
    // next gesture back. Shoot passes that result on to its caller.
    inventory.weapon.shot_result = 0;
    EXPECT_FALSE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr)) << "the weapon's result";
    EXPECT_FLOAT_EQ(c.GetNextShootGestureTime(), 10.0f + length) << "no gesture without a bullet";
    inventory.weapon.shot_result = 1;
    EXPECT_TRUE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_FLOAT_EQ(c.GetNextShootGestureTime(), 11.0f + 2.0f * length);
}

TEST(ControllerAim, ALocalPlayersShotsAndReloadsCountInItsStatistics)
{
    struct Case {
        const char* name;
        uint32_t item_type;
        int32_t attachment;
        bool barrel1;
        const char* shot_line;
    } cases[] = {
        {"plain", 49, 0, false, "0 1 1 49 pistol_x 000"},
        {"scope attachment", 49, 3, false, "0 1 1 49 pistol_x 010"},
        {"second barrel with attachment 2", 49, 2, true, "0 1 1 49 pistol_x 001"},
        {"attachment 2 on the first barrel", 49, 2, false, "0 1 1 49 pistol_x 000"},
        {"item type 6", 6, 0, false, "0 1 1 6 pistol_x 001"},
    };
    // The last three digits of a line are flags. Attachment 3 sets the middle one. The last is set
    // by attachment 2 when the second barrel fires, or by item type 6 with no attachment;
    // attachment 2 on the first barrel leaves all three at 0.
    for (const Case& test : cases) {
        // Fixture, weapon and statistics are new for each row, so the list compared at the end
        // holds the line of this shot alone.
        ArmedFixture fixture;
        InventoryDouble inventory;
        StatsHost stats;
        inventory.weapon.item_type = test.item_type;
        inventory.weapon.special_attachment = test.attachment;
        // The kind makes this a local player; AddHuman without it gives an AI.
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1, ControllableObject::kFirstLocalPlayer));
        ASSERT_TRUE(c.StartAim(AT_AIM)) << test.name;
        ASSERT_TRUE(c.AimTo(&kAhead, nullptr)) << test.name;
        ASSERT_TRUE(c.Shoot(-1.0f, test.barrel1, nullptr, -1, nullptr, nullptr)) << test.name;
        EXPECT_EQ(stats.stats, std::vector<std::string>({test.shot_line})) << test.name;
    }

    ArmedFixture fixture;
    InventoryDouble inventory;
    StatsHost stats;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1, ControllableObject::kFirstLocalPlayer));
    ASSERT_TRUE(c.Reload(true));
    // The second reload runs with 4 bullets in the weapon and without the flag. It adds only the
    // line with 7, where the first reload added one with 7 and one with 8.
    inventory.weapon.bullets = 4;
    ASSERT_TRUE(c.Reload(false));
    EXPECT_EQ(stats.stats, std::vector<std::string>({"0 7 1", "0 8 1", "0 7 1"}));
    EXPECT_EQ(inventory.weapon.calls, std::vector<std::string>({"Reload 1", "Reload 0"}));
}

// The world player's HUD pulses its crosshair for every shot of a local player, and for no other.
TEST(ControllerAim, ALocalPlayersShotPulsesTheHudsCrosshair)
{
    // The first kind is the second local player, who owns pulse index 1. Kind 2 is not a local
    // player and must leave both pulses alone.
    for (const int32_t kind : {ControllableObject::kFirstLocalPlayer + 1, 2}) {
        ArmedFixture fixture;
        InventoryDouble inventory;
        // The HUD belongs to this player, who never shoots; the shots come from the second human.
        // That shows the pulse is filed under the shooter and not under the owner of the HUD.
        Actor* player = fixture.AddHuman(1, ControllableObject::kFirstLocalPlayer);
        ActorProperties properties(player);
        ActorHud hud(&properties);
        ASSERT_EQ(ActorHud::getPlayerHudPtr(), &hud);
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(2, kind));
        ASSERT_TRUE(c.StartAim(AT_AIM));
        ASSERT_TRUE(c.AimTo(&kAhead, nullptr));
        ASSERT_TRUE(c.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
        // A negative time means no pulse so far. Index 0 stays negative for both kinds because the
        // first player did not fire.
        EXPECT_LT(hud.GetShotPulseTime(0), 0.0f) << kind;
        EXPECT_EQ(hud.GetShotPulseTime(1), kind == 2 ? -1.0f : 0.0f) << "player 2's pulse, kind " << kind;
    }
}

TEST(ControllerAim, AnAIsReloadStopsAndPlaysTheClipOfTheWeaponsCategoryOrTheGeneralOne)
{
    struct Case {
        const char* text_name;
        const char* clip_category;
    } cases[] = {{"rifle_m", "rifle_m"}, {"pistol_x", "no_special_reload"}, {"", "no_special_reload"}};
    // Only rifle_m has a reload category of its own in the descriptor. A weapon name without one,
    // and the empty name, both fall back to no_special_reload.
    for (const Case& test : cases) {
        ArmedFixture fixture;
        InventoryDouble inventory;
        inventory.weapon.text_name = test.text_name;
        Actor* actor = fixture.AddHuman(1);
        WalkingController& c = ArmedFixture::Of(*actor);
        // Walking is tried first to show that the refusal depends on the state: after Stop the
        // same actor with the same weapon can reload.
        ASSERT_TRUE(c.Move(MT_WALK, MDT_FORWARD, 255)) << test.text_name;
        EXPECT_FALSE(c.CanReload()) << "no reload clip fits walking";
        ASSERT_TRUE(c.Stop());
        EXPECT_TRUE(c.CanReload());
        ASSERT_TRUE(c.Reload(false)) << test.text_name;
        EXPECT_EQ(c.GetMovementType(), MT_STAND);
        EXPECT_TRUE(c.IsReloading()) << test.text_name;
        EXPECT_TRUE(actor->GetAnimationMixer()->IsPlayingAnimation(1, test.clip_category)) << test.text_name;
    }
}

TEST(ControllerAim, GrenadesAndTheShortBlowNeedTheirClipsAndTheBlowAPlayer)
{
    ArmedFixture fixture;
    Actor* bot = fixture.AddHuman(1);
    WalkingController& ai = ArmedFixture::Of(*bot);
    // The AI's throw plays on the whole body and has to fit the current movement, so it is refused
    // while walking and accepted once the actor stands.
    ASSERT_TRUE(ai.Move(MT_WALK, MDT_FORWARD, 255));
    EXPECT_FALSE(ai.CanThrowGrenade()) << "no grenade clip fits walking";
    EXPECT_FALSE(ai.ThrowGrenade());
    ASSERT_TRUE(ai.Stop());
    EXPECT_TRUE(ai.CanThrowGrenade());
    EXPECT_TRUE(ai.ThrowGrenade());
    EXPECT_TRUE(ai.IsThrowingGrenade()) << "an AI plays it as the body's clip";
    EXPECT_FALSE(ai.CanDoCloseCombatShort());
    EXPECT_FALSE(ai.DoCloseCombatShort()) << "players only";

    Actor* player = fixture.AddHuman(2, ControllableObject::kFirstLocalPlayer);
    WalkingController& p = ArmedFixture::Of(*player);
    EXPECT_TRUE(p.CanThrowGrenade());
    EXPECT_TRUE(p.CanDoCloseCombatShort());
    EXPECT_TRUE(p.DoCloseCombatShort());
    // The same movement that kept the AI from throwing does not stop a player, whose throw and
    // blow run on the upper body while the legs walk on.
    ASSERT_TRUE(p.Move(MT_WALK, MDT_FORWARD, 255));
    EXPECT_TRUE(p.ThrowGrenade()) << "a player throws on the upper body, taken as standing";
    EXPECT_TRUE(p.DoCloseCombatShort());
}

// A title that shows its close-combat item in the hand, or not.
class CloseCombatTitle : public ActorGameHost {
public:
    // Registers itself as the one global host for its lifetime. The destructor puts null back, so
    // no pointer to a dead title stays behind.
    CloseCombatTitle() { Install(this); }
    ~CloseCombatTitle() override { Install(nullptr); }
    // A copy would clear the global host when destroyed, while the first object still counts on
    // being installed.
    CloseCombatTitle(const CloseCombatTitle&) = delete;
    CloseCombatTitle& operator=(const CloseCombatTitle&) = delete;
    bool ShowsCloseCombatItem() override { return shows; }
    bool shows = true;
};

// The figure with the upper-body node the blow plays on and the left hand's pin.
MeshFileDescription BlowFigure()
{
    MeshFileDescription mesh = FigureMesh();
    // The blow's node clips need this bone; it hangs from the root at a height of 1.1.
    mesh.bones.push_back(Bone("Bip01 Spine1", "root", VECTOR3(0.0f, 1.1f, 0.0f)));
    // The pin's name has to match the string hashed in the test below, since bound objects are
    // looked up by that hash.
    mesh.dummies.push_back(Dummy("pin_L_hand", "arm_l", VECTOR3(-0.5f, 1.45f, 0.0f)));
    return mesh;
}

// The short blow binds the close-combat mesh to the left hand hidden; the player's mesh shows
// while the upper-body clip is in [0.1, 0.43) s and leaves the hand when the clip is over. A title
// that does not show the item gets nothing bound.
TEST(ControllerAim, TheCloseCombatMeshShowsOnlyFromATenthTo043SecondsOfTheBlow)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    CloseCombatTitle title;
    // The mesh file has to be written before it can be loaded. The inventory then offers the
    // loaded mesh as the item for the blow.
    fixture.anim.meshes.Write("models/knife.msh", ChainMesh(2));
    inventory.close_combat_mesh = fixture.anim.meshes.Load("models/knife.msh");
    ASSERT_NE(inventory.close_combat_mesh, nullptr);
    Actor* player = fixture.AddHuman(2, ControllableObject::kFirstLocalPlayer);
    asActorAnimationMixer& mixer = *player->GetAnimationMixer();
    // Node clips play on a member of their own, as in a multiplayer session.
    mixer.SetMeshContainer(fixture.anim.Container("models/blow_figure.msh", BlowFigure()));
    // Comes after the new container is set, because the node member is made for the figure that
    // has the upper-body bone.
    ASSERT_TRUE(mixer.MakeNodeAnimable());
    WalkingController& c = ArmedFixture::Of(*player);
    const uint32_t hand = CalcStringCRC32("pin_L_hand");

    struct Case {
        float time;
        bool visible;
    };
    // The window includes its start and excludes its end: 0.0999 is still hidden, 0.1 shows,
    // 0.4299 shows and 0.43 hides again.
    const Case cases[] = {{0.0f, false}, {0.0999f, false}, {0.1f, true},  {0.25f, true},
                          {0.4299f, true}, {0.43f, false},  {0.8f, false}};
    for (const Case& k : cases) {
        // Each row starts the blow anew, so its time counts from the beginning of the clip. The
        // count of 2 in every row also shows that a restart does not bind a second mesh to the
        // hand.
        ASSERT_TRUE(c.DoCloseCombatShort());
        ASSERT_TRUE(c.IsDoingCloseCombatShort()) << k.time;
        ASSERT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 2) << "the body and the mesh in the hand";
        EXPECT_TRUE(mixer.IsBindedObjectHidden(hand)) << "hidden as the blow starts";
        // The mixer has to move first: AdvanceCloseCombat decides by the time the clip has
        // reached, so in the opposite order it would judge the previous time.
        mixer.AdvanceTime(k.time);
        c.AdvanceCloseCombat();
        EXPECT_EQ(!mixer.IsBindedObjectHidden(hand), k.visible) << k.time;
    }
    // Runs the last blow, already at 0.8 s, to its end. The limit of 40 steps, about 1.3 s, keeps
    // a clip that never finishes from hanging the test.
    for (int i = 0; i < 40 && c.IsDoingCloseCombatShort(); ++i) mixer.AdvanceTime(1.0f / 30.0f);
    ASSERT_FALSE(c.IsDoingCloseCombatShort()) << "the clip ends";
    // The end of the clip alone does not remove the mesh; this call notices it and unbinds the
    // item, taking the count from 2 to 1.
    c.AdvanceCloseCombat();
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 1) << "the mesh left the hand";

    // Changed between two blows on the same actor: the blow itself still succeeds, and only the
    // binding of the mesh is left out.
    title.shows = false;
    ASSERT_TRUE(c.DoCloseCombatShort());
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 1) << "the title keeps the item out of the hand";
}

}  // namespace
}  // namespace tvk::test
