// An actor's hits by zone and category: a bullet's category multiplier times the struck zone's
// rule, the special-hit codes the controller sets, the knife's stab in the back, invincible and
// same-side hits, the volumetric threshold and the zone drawn for it, and death, which runs once.
#include <gtest/gtest.h>

#include <memory>

#include "actors/ActorHitsFixture.h"
#include "foundation/RndGen.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/HitFixtures.h"

namespace tvk::test {
namespace {

// Sends bullets, blows and blasts into actors and checks what comes out: the damage left in the
// hit, the health, the hit count, and the recorded events and calls. Aim fills most bullet hits,
// and PointHit, CloseFightHit, VolumetricHit or DoDamage then writes its results back into the
// same DamageInfo, so each hit needs a new one. Expected damage is built from CategoryFactor and
// ZoneFactor rather than from fixed products. Loops reuse one victim, so they must restore
// whatever health, events or recorded zones the next case depends on.
constexpr uint32_t kPlayerForce = TEAM_PLAYER_FORCE;
constexpr uint32_t kEnemyForce = TEAM_ENEMY_FORCE;

// The victim is an enemy soldier run by the AI and the shooter a local player on the other side,
// so by default the same-side rule lets a shot through.
class ActorHitsTest : public ActorHitsFixture {
protected:
    ActorHitsTest()
    {
        victim = AddActor(1, INPUT_AI, kEnemyForce);
        // The last argument, false, gives an actor without mesh objects; a shooter needs only its
        // side and its facing.
        shooter = AddActor(2, ControllableObject::kFirstLocalPlayer, kPlayerForce, false);
        // The pointer is kept beside the victim's so that tests can set the special code and read
        // the recorded calls; nothing here deletes it.
        controller = new HitController();
        victim->SetControllerActor(controller);
        // A hit carries only the bullet as its source. The shooter and the category are given
        // through this link, so changing the link changes what the same bullet means.
        link.bullet = &bullet;
        link.owner = shooter;
    }

    // A bullet of the category from the shooter on the zone (no part for a null zone), flying
    // along +z: into the victim's back, which faces +z too.
    void Aim(DamageInfo& hit, const char* category, const char* zone, float damage)
    {
        link.category = category ? category : "";
        hit.SetSource(&bullet);
        hit.SetDamage(damage);
        hit.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
        hit.SetHitPosition(victim->GetPosition());
        // With a null zone the hit keeps the part index a new DamageInfo starts with; a test that
        // needs a certain index sets it after this call.
        if (zone) hit.SetHitPartIndex(PartOf(*victim, zone));
    }
    float Health() { return victim->GetHealth(); }

    BulletLink link;
    TypedSource bullet{OT_BULLET};
    RecordingAi ai;
    StateEvents states;
    HitActor* victim = nullptr;
    HitActor* shooter = nullptr;
    HitController* controller = nullptr;
};

TEST_F(ActorHitsTest, ARifleBulletOnTheHeadDealsTheCategoryTimesTheHeadRuleCountsOnceAndRaisesOnHit)
{
    ASSERT_NE(soldier, nullptr);
    // A negative part would take the raw damage, and the product expected below would not apply.
    ASSERT_GE(PartOf(*victim, "Head"), 0);
    DamageInfo hit;
    Aim(hit, "Rifle", "Head", 20.0f);
    const float expected = 20.0f * CategoryFactor("Rifle") * ZoneFactor("Head", 100.0f);
    // A killing shot would leave the health at 0 and send the AI KillActor in place of the zone
    // report, so the checks below hold only for a survivor.
    ASSERT_LT(expected, 100.0f) << "the shot must leave the soldier alive";
    victim->PointHit(hit, nullptr);

    EXPECT_FLOAT_EQ(hit.GetDamage(), expected);
    EXPECT_FLOAT_EQ(Health(), 100.0f - expected);
    EXPECT_EQ(victim->GetHitCount(), 1);
    EXPECT_EQ(victim->Count("OnHit"), 1);
    EXPECT_EQ(victim->Count("OnDamage"), 1);
    ASSERT_EQ(ai.zones.size(), 1u) << "the AI hears of a hit on a living soldier";
    EXPECT_EQ(ai.zones[0], CalcStringCRC32("Head"));
    // Despite its name this getter gives the weapon's category; the struck zone is what the AI
    // received as a CRC.
    EXPECT_STREQ(hit.GetHitZoneName(), "Rifle") << "the bullet names its category";
}

// The controller's code replaces the struck zone, whatever part was hit.
TEST_F(ActorHitsTest, SpecialHitCodesMakeGroinAndNeckHits)
{
    struct Case {
        int32_t code;
        const char* zone;
    };
    // The bullet strikes the left arm in each case. Codes 8, 9 and 10 override that, so code 9
    // expects 10 times the pistol factor times the neck's rule, while 0 and 3 leave the arm in
    // place.
    const Case cases[] = {{8, "Groin"}, {9, "Neck"}, {10, "Neck"}, {0, "LeftArm"}, {3, "LeftArm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        victim->SetHealth(100.0f);
        controller->special = c.code;
        DamageInfo hit;
        Aim(hit, "Pistol", "LeftArm", 10.0f);
        victim->PointHit(hit, nullptr);
        EXPECT_FLOAT_EQ(hit.GetDamage(), 10.0f * CategoryFactor("Pistol") * ZoneFactor(c.zone, 100.0f));
    }
}

// A hit part is a body: the object the container maps it to names its zone when that name is a
// zone's; otherwise the body's shape parts do (the soldier's bodies move bones of the biped's names).
TEST_F(ActorHitsTest, AHitPartsZoneIsTheNameOfTheObjectItsBodyMovesOrElseOfItsParts)
{
    MeshContainer* container = victim->GetAnimationMixer()->GetMeshContainer();
    // This index counts physics bodies, which is why it serves both as the hit part and as the
    // index into the part-to-object table below.
    const int32_t pelvis = PartOf(*victim, "Groin");
    ASSERT_GE(pelvis, 0);
    ASSERT_NE(container->GetRbToObjMap(), nullptr);
    struct Case {
        const char* what;
        int32_t object;  // the pelvis body's entry in the part-to-object table
        const char* zone;
    };
    const Case cases[] = {
        {"its bone, named as no zone: its parts' zone", container->GetIndex("pelvis"), "Groin"},
        {"a mesh object named as a zone", container->GetIndex("Head"), "Head"},
        {"no object: its parts' zone", -1, "Groin"},
    };
    // The same body is struck each time and only its table entry changes, so a different zone can
    // come only from the lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        container->GetRbToObjMap()[pelvis] = c.object;
        victim->SetHealth(100.0f);
        // The recorder keeps zones from earlier hits, and the size check below must count this one
        // alone.
        ai.zones.clear();
        DamageInfo hit;
        Aim(hit, "Pistol", "Groin", 10.0f);
        victim->PointHit(hit, nullptr);
        EXPECT_FLOAT_EQ(hit.GetDamage(), 10.0f * CategoryFactor("Pistol") * ZoneFactor(c.zone, 100.0f));
        ASSERT_EQ(ai.zones.size(), 1u);
        EXPECT_EQ(ai.zones[0], CalcStringCRC32(c.zone));
    }
    // The loop wrote into the victim's own table and ended on -1, so the bone's entry is put back.
    container->GetRbToObjMap()[pelvis] = container->GetIndex("pelvis");
}

// A stab along the victim's facing is multiplied by five first. Only if the result reaches the
// current health do the category and zone factors apply: 30 in the back becomes 150, which passes
// 100 and is scaled, while 10 becomes 50 and stays 50.
TEST_F(ActorHitsTest, AKnifeInTheBackDealsFiveTimesAndAFrontStabBelowTheHealthKeepsItsDamage)
{
    struct Case {
        const char* what;
        VECTOR3 direction;
        float damage;
        float expected;  // filled below for the cases the zone rule takes
        // True when the damage, after any fivefold increase, is at least the 100 health: 150 and
        // 100 qualify, 50 and 30 do not.
        bool zone_rule;
    };
    Case cases[] = {
        {"in the back", VECTOR3(0.0f, 0.0f, 1.0f), 30.0f, 150.0f, true},
        {"from the front, below the health", VECTOR3(0.0f, 0.0f, -1.0f), 30.0f, 30.0f, false},
        {"from the front, at the health", VECTOR3(0.0f, 0.0f, -1.0f), 100.0f, 100.0f, true},
        {"in the back, small", VECTOR3(0.0f, 0.0f, 1.0f), 10.0f, 50.0f, false},
        {"across the back (dot 0.6)", VECTOR3(0.8f, 0.0f, 0.6f), 30.0f, 30.0f, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The choice between raw and scaled damage compares with the current health, so each case
        // has to begin at exactly 100.
        victim->SetHealth(100.0f);
        DamageInfo hit;
        Aim(hit, "Knife", "Torso", c.damage);
        // Aim has just set a flight along +z, so the case's own direction must come after it.
        hit.SetDirection(c.direction);
        victim->PointHit(hit, nullptr);
        const float expected = c.zone_rule ? c.expected * CategoryFactor("Knife") * ZoneFactor("Torso", 100.0f) : c.expected;
        EXPECT_FLOAT_EQ(hit.GetDamage(), expected);
    }
}

TEST_F(ActorHitsTest, AHitPartOfMinusOneOrBeyondTheBodiesTakesTheRawDamage)
{
    // Neither index names a body, so no zone is found and the rifle's category factor is left out
    // as well: 10 stays 10.
    for (int32_t part : {-1, 1000}) {
        SCOPED_TRACE(part);
        DamageInfo hit;
        Aim(hit, "Rifle", nullptr, 10.0f);
        hit.SetHitPartIndex(part);
        victim->PointHit(hit, nullptr);
        EXPECT_FLOAT_EQ(hit.GetDamage(), 10.0f);
    }
}

TEST_F(ActorHitsTest, AnInvincibleActorTakesNothingYetRaisesTheEventButAnInvincibleSoldierIgnoresBullets)
{
    HitActor* player = AddActor(3, ControllableObject::kFirstLocalPlayer, kPlayerForce);
    player->SetInvincible(true);
    // The source here is an actor, not the bullet, so the link with its category and owner plays
    // no part.
    DamageInfo shot;
    shot.SetSource(victim);  // an enemy soldier's blow counts as his
    shot.SetDamage(40.0f);
    player->PointHit(shot, nullptr);
    EXPECT_FLOAT_EQ(shot.GetDamage(), 0.0f);
    EXPECT_EQ(player->Count("OnHit"), 1);
    EXPECT_FLOAT_EQ(player->GetHealth(), 100.0f);
    // The hit is counted although its damage was cut from 40 to 0.
    EXPECT_EQ(player->GetHitCount(), 1);

    victim->SetInvincible(true);
    DamageInfo blow;
    blow.SetSource(shooter);
    blow.SetDamage(40.0f);
    // Invincibility does not silence a close-fight blow: the event is still raised with zero
    // damage, unlike the bullet at the end of this test.
    victim->CloseFightHit(blow);
    EXPECT_FLOAT_EQ(blow.GetDamage(), 0.0f);
    EXPECT_EQ(victim->Count("OnCloseFightHit"), 1);
    EXPECT_FLOAT_EQ(Health(), 100.0f);

    DamageInfo bullet_hit;
    Aim(bullet_hit, "Rifle", "Torso", 40.0f);
    victim->PointHit(bullet_hit, nullptr);
    EXPECT_EQ(victim->Count("OnHit"), 0) << "an invincible AI actor ignores point hits";
}

TEST_F(ActorHitsTest, SameSideShootersAreIgnoredAndAnyoneHurtsANeutralEnemy)
{
    struct Case {
        uint32_t victim_team;
        uint32_t shooter_team;
        bool hurt;
    };
    // Equal sides block the hit, except for the neutral enemy, which can be hurt even by its own
    // side.
    const Case cases[] = {
        {kPlayerForce, kPlayerForce, false},
        {kEnemyForce, kEnemyForce, false},
        {kEnemyForce, kPlayerForce, true},
        {TEAM_NEUTRAL_ENEMY, TEAM_NEUTRAL_ENEMY, true},
        {TEAM_NEUTRAL_ENEMY, kPlayerForce, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.victim_team) + " shot by " + std::to_string(c.shooter_team));
        victim->SetTeamID(c.victim_team);
        // The bullet has no side of its own; the shooter's reaches the check through the link's
        // owner.
        shooter->SetTeamID(c.shooter_team);
        victim->SetHealth(100.0f);
        victim->ClearHitCount();
        victim->events.clear();
        DamageInfo hit;
        Aim(hit, "Pistol", nullptr, 10.0f);
        victim->PointHit(hit, nullptr);
        EXPECT_EQ(victim->Count("OnHit"), c.hurt ? 1 : 0);
        EXPECT_EQ(victim->GetHitCount(), c.hurt ? 1 : 0);
        EXPECT_EQ(Health() < 100.0f, c.hurt);
    }
}

TEST_F(ActorHitsTest, AVolumetricHitBelowTwoHundredthsIsIgnoredAndNoneCounts)
{
    // 0.02 itself is accepted; only smaller damage is dropped. Both literals are floats, so the
    // comparison in the check below is exact at the limit.
    for (float damage : {0.019f, 0.02f}) {
        SCOPED_TRACE(damage);
        victim->events.clear();
        DamageInfo blast;
        blast.SetDamage(damage);
        victim->VolumetricHit(blast);
        EXPECT_EQ(victim->Count("OnVolumetricHit"), damage >= 0.02f ? 1 : 0);
    }
    // Even the accepted blast leaves the counter alone, unlike point hits and close-fight blows.
    EXPECT_EQ(victim->GetHitCount(), 0);
}

// The zone is drawn among the actor's mesh objects: with none there is nothing to draw from.
TEST_F(ActorHitsTest, AVolumetricHitOnAnActorWithoutMeshObjectsTakesTheRawDamage)
{
    HitActor* bare = AddActor(4, INPUT_AI, kEnemyForce, false);
    DamageInfo blast;
    blast.SetDamage(10.0f);
    bare->VolumetricHit(blast);
    // The hit is given a part index even though there is no object behind it, and the damage comes
    // off unscaled, 100 to 90.
    EXPECT_EQ(blast.GetHitPartIndex(), 8);
    EXPECT_FLOAT_EQ(blast.GetDamage(), 10.0f);
    EXPECT_FLOAT_EQ(bare->GetHealth(), 90.0f);
}

TEST_F(ActorHitsTest, AVolumetricHitOnASoldierTakesTheRuleOfOneOfItsZones)
{
    DamageInfo blast;
    blast.SetDamage(10.0f);
    victim->VolumetricHit(blast);
    // The zone is drawn at random inside the call, so the expected damage can only be worked out
    // afterwards from the index left in the hit.
    const int32_t part = blast.GetHitPartIndex();
    ASSERT_GE(part, 0);
    // For a volumetric hit the index counts mesh objects, not physics bodies as for a point hit,
    // so it is bounded by the mesh count and named by GetObjectName.
    ASSERT_LT(part, soldier->GetMeshCount());
    const char* zone = soldier->GetObjectName(part);
    // No bullet is the source, so no category factor enters the product.
    EXPECT_FLOAT_EQ(blast.GetDamage(), 10.0f * ZoneFactor(zone, 100.0f)) << zone;
    EXPECT_EQ(ai.calls, std::vector<std::string>{"VolumetricHitActor"});
}

TEST_F(ActorHitsTest, DeathRunsOnceAndStartsTheDeadBodyCountdown)
{
    victim->SetDeadBodyMinVisibleTime(7.0f);
    // The first shot kills and the second strikes the dead body; all the checks after the loop
    // cover both together.
    for (int i = 0; i < 2; ++i) {
        DamageInfo hit;
        Aim(hit, "Rifle", "Head", 500.0f);
        victim->PointHit(hit, nullptr);
    }
    EXPECT_TRUE(victim->IsDead());
    EXPECT_EQ(victim->Count("OnDestroy"), 1);
    EXPECT_EQ(victim->Count("OnHit"), 1) << "a dead soldier raises no more hit events";
    EXPECT_EQ(victim->GetHitCount(), 2) << "but its hits still count";
    EXPECT_EQ(states.events, std::vector<std::string>{"OnActorDestroy"});
    EXPECT_EQ(std::count(controller->calls.begin(), controller->calls.end(), "Die"), 1);
    EXPECT_EQ(ai.calls, std::vector<std::string>{"KillActor"}) << "no hit report for a dead soldier";
    // The health stops at 0 however far the damage exceeds it.
    EXPECT_FLOAT_EQ(victim->GetHealth(), 0.0f);
    // This timeout is the minimum visible time set at the top of the test; the three values after
    // it are not set here.
    EXPECT_FLOAT_EQ(victim->GetDeathFadeTimeout(), 7.0f);
    EXPECT_FLOAT_EQ(victim->GetSecondDeathCountdown(), 1.0f);
    EXPECT_FLOAT_EQ(victim->GetDeadBodyTimer(), 0.1f);
    EXPECT_FLOAT_EQ(victim->GetDieTimer(), -1.0f);
}

TEST_F(ActorHitsTest, HiddenActorsAndActorsIgnoringHitsTakeNothing)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "hidden" : "ignoring hits");
        // Each pass also clears the other flag, so the second proves that ignoring hits is enough
        // without being hidden.
        victim->SetHidden(which == 0);
        victim->SetIgnoreHit(which == 1);
        DamageInfo hit;
        Aim(hit, "Rifle", "Torso", 10.0f);
        victim->PointHit(hit, nullptr);
        DamageInfo blow;
        blow.SetSource(shooter);
        blow.SetDamage(10.0f);
        victim->CloseFightHit(blow);
        DamageInfo blast;
        blast.SetDamage(10.0f);
        victim->VolumetricHit(blast);
        // The events are never cleared between passes, so one event raised in either pass would
        // fail this.
        EXPECT_TRUE(victim->events.empty());
        EXPECT_EQ(victim->GetHitCount(), 0);
        EXPECT_FLOAT_EQ(Health(), 100.0f);
    }
}

TEST_F(ActorHitsTest, ACloseFightBlowFromBehindKillsASoldierAndOnlyMarksAPlayer)
{
    // The shooter faces +z like the victim: behind it.
    DamageInfo blow;
    blow.SetSource(shooter);
    blow.SetDamage(5.0f);
    victim->CloseFightHit(blow);
    EXPECT_TRUE(victim->GetActorProperties()->GetHitFromBehind());
    // The blow's 5 is raised to 1000, far above the 100 health, which is what kills.
    EXPECT_FLOAT_EQ(blow.GetDamage(), 1000.0f);
    EXPECT_TRUE(victim->IsDead());
    EXPECT_EQ(victim->GetHitCount(), 1);

    HitActor* player = AddActor(5, ControllableObject::kFirstLocalPlayer, kPlayerForce);
    // This soldier is never turned, so it faces the same way as the player and counts as standing
    // behind.
    HitActor* soldier_behind = AddActor(6, INPUT_AI, kEnemyForce, false);
    DamageInfo stab;
    stab.SetSource(soldier_behind);
    stab.SetDamage(5.0f);
    player->CloseFightHit(stab);
    EXPECT_TRUE(player->GetActorProperties()->GetHitFromBehind());
    // The mark is set for the player too, but the damage is not raised: 5 stays 5 and the health
    // goes from 100 to 95.
    EXPECT_FLOAT_EQ(stab.GetDamage(), 5.0f);
    EXPECT_FLOAT_EQ(player->GetHealth(), 95.0f);
}

// A player about to die of an animal's attack fights back when its combat mode starts the close
// quarters; at difficulty 2 it tries only on half of the draws.
TEST_F(ActorHitsTest, ALethalAnimalAttackIsDroppedWhenThePlayersCloseQuartersStart)
{
    HitActor* player = AddActor(7, ControllableObject::kFirstLocalPlayer, kPlayerForce, false);
    auto* combat = new HitController();
    player->SetControllerActor(combat);
    TypedSource animal(OT_ANIMAL);
    struct Case {
        const char* what;
        float damage;
        bool mode;
        bool starts;
        int32_t difficulty;
        float draw_above;  // the first unit draw is above this (negative: any draw)
        bool tried;
        bool dropped;
    };
    // The attempt needs lethal damage, the combat mode and, at difficulty 2, a lucky draw. In the
    // second case it is made but fails, so the bite lands and the event is raised.
    const Case cases[] = {
        {"a lethal bite, the mode starts", 150.0f, true, true, 0, -1.0f, true, true},
        {"the mode does not start", 150.0f, true, false, 0, -1.0f, true, false},
        {"no combat mode", 150.0f, false, true, 0, -1.0f, false, false},
        {"a bite below the health", 50.0f, true, true, 0, -1.0f, false, false},
        {"difficulty 2, a high draw", 150.0f, true, true, 2, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetHealth(100.0f);
        player->events.clear();
        combat->calls.clear();
        combat->combat_mode = c.mode;
        combat->close_quarters_start = c.starts;
        states.difficulty = c.difficulty;
        // The generator is shared, so it is seeded just before the bite to make the chosen draw
        // the first one taken. The cases with a negative bound run at difficulty 0 and leave it as
        // it is.
        if (c.draw_above >= 0.0f) {
            uint32_t seed = 1;
            while (!(RndGenMersenne(seed).UnitRand() > c.draw_above)) ++seed;
            g_global_rnd.Seed(seed);
        }
        DamageInfo bite;
        bite.SetSource(&animal);
        bite.SetDamage(c.damage);
        player->CloseFightHit(bite);
        EXPECT_EQ(std::count(combat->calls.begin(), combat->calls.end(), "StartCloseQuarters"), c.tried ? 1 : 0);
        EXPECT_EQ(player->Count("OnCloseFightHit"), c.dropped ? 0 : 1);
        // A lethal bite that was not dropped kills the player; the flag is cleared so that the
        // next case meets a living one, and the health is refilled at the top of the loop.
        if (player->IsDead()) player->SetDestroyed(false);
    }
}

// Players sharing one screen share the first player's damage; the others' own hits stay theirs.
TEST_F(ActorHitsTest, OnASharedScreenTheOtherPlayersTakeTheFirstPlayersDamage)
{
    HitActor* first = AddActor(8, ControllableObject::kFirstLocalPlayer, kPlayerForce, false);
    HitActor* second = AddActor(9, ControllableObject::kFirstLocalPlayer + 1, kPlayerForce, false);
    // The order of registration matters: the actor added first is the one whose damage is shared.
    world.world.AddPlayer(first);
    world.world.AddPlayer(second);
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared screen" : "own screens");
        states.shared_screen = shared;
        first->SetHealth(100.0f);
        second->SetHealth(100.0f);
        DamageInfo hit;
        hit.SetDamage(10.0f);
        first->DoDamage(hit);
        EXPECT_FLOAT_EQ(first->GetHealth(), 90.0f);
        EXPECT_FLOAT_EQ(second->GetHealth(), shared ? 90.0f : 100.0f);
        // The hit still names the first player after the damage has been passed on to the second.
        EXPECT_EQ(hit.GetHitObject(), first);
        DamageInfo own;
        own.SetDamage(10.0f);
        second->DoDamage(own);
        // Sharing runs one way: on the shared screen the second player drops from 90 to 80 here
        // while the first stays at 90.
        EXPECT_FLOAT_EQ(first->GetHealth(), 90.0f) << "the second player's damage is its own";
    }
}

// The effects seam, recording which object each decal went to.
class DecalTargets : public RecordingHits {
public:
    void InsertDecal(BaseObject* object, const HitDecal& decal) override
    {
        // The object is noted before the call goes on to the base class, so the base's own
        // recording still takes place.
        targets.push_back(object);
        RecordingHits::InsertDecal(object, decal);
    }
    // These pointers are not owned and serve only for comparison with the wall.
    std::vector<BaseObject*> targets;
};

// A seed whose first unit draw is above one half: the blood spray's coin comes up.
uint32_t SeedForBlood()
{
    // The search has no upper limit and returns the first seed that fits. Its result is good only
    // for the very next draw, so callers seed right before the hit.
    for (uint32_t seed = 1;; ++seed) {
        RndGenMersenne probe(seed);
        if (probe.UnitRand() > 0.5f) return seed;
    }
}

// A bullet through a soldier sprays blood on what stands 1.5 units behind it; only an object that
// takes hits can carry the mark.
TEST_F(ActorHitsTest, BloodBehindASoldierMarksADestroyableObjectAndNothingElse)
{
    struct Case {
        const char* what;
        bool destroyable;
    };
    for (const Case c : {Case{"a destroyable wall", true}, Case{"a plain collidable wall", false}}) {
        SCOPED_TRACE(c.what);
        // Both walls get the same box and place, so the type of the object is the only difference
        // between the cases.
        std::unique_ptr<CollidableObject> wall(c.destroyable ? new DestroyableObject() : new CollidableObject());
        wall->SetForceSimplifiedRaycast(true);  // no drawn surface to refine the ray against
        ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(1), {BoxBody("wall", 0.0f, VECTOR3(4.0f, 4.0f, 0.5f))}));
        // This is a reference into the wall, so it must not be used once the wall is destroyed at
        // the end of the pass.
        PhySystem& bodies = *wall->GetPhySystem();
        bodies.GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(1)));
        wall->AddToWorld();
        bodies.AddToWorld();
        // The hit is set at z 1 and flies along +z, so a spray reaching 1.5 units gets to z 2.5,
        // where the box is placed.
        bodies.SetTransform(0, VECTOR3(0.0f, -1.0f, 2.5f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);

        DecalTargets effects;
        victim->SetHealth(100.0f);
        DamageInfo hit;
        Aim(hit, "Pistol", "Torso", 5.0f);
        // Aim put the hit at the victim's own position; this replaces it with the point from which
        // the distance to the wall is measured.
        hit.SetHitPosition(VECTOR3(0.0f, 0.5f, 1.0f));
        g_global_rnd.Seed(SeedForBlood());
        victim->PointHit(hit, nullptr);
        // Without this check the plain wall's case would also pass if the hit had simply been
        // ignored.
        ASSERT_FLOAT_EQ(Health(), 100.0f - hit.GetDamage()) << "the hit went in";
        const size_t on_wall = size_t(std::count(effects.targets.begin(), effects.targets.end(), wall.get()));
        EXPECT_EQ(on_wall, c.destroyable ? 1u : 0u);
        EXPECT_EQ(effects.targets.size(), on_wall) << "no mark anywhere else";
        // The bodies and then the wall leave the world while both still exist, in the reverse of
        // the order they entered, before the next pass loads its box under the same scope.
        bodies.RemoveFromWorld();
        wall->RemoveFromWorld();
    }
}

}  // namespace
}  // namespace tvk::test
