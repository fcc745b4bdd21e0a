// Destroyable objects: destruction and damage reports, the receiver redirect, the point,
// volumetric and close-fight hits with their effect rules and limits, the client gate and the
// server's relays, decals, and the destroyed flag's save state. Effects, actors and the relay are
// recording doubles (HitFixtures.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "foundation/SessionManager.h"
#include "objects/DestroyableObject.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "world/World.h"

namespace tvk::test {
namespace {

using Strings = std::vector<std::string>;

class HitTest : public ::testing::Test {
protected:
    HitTest()
    {
        world.SetTimeSpeed(20.0f);  // 0.05 s per frame
        // The effect counters are static members shared by all the tests in the process. A
        // last-hit time left behind by one test would suppress the sound or push of the next, so
        // they are reset both here and in the destructor.
        DestroyableObject::ResetStaticEffectCounters();
        target.SetID(1);
        target.SetObjectType(OT_MESH);
        shooter.SetID(2);
        shooter.SetObjectType(OT_ACTOR);
        shooter.SetInputType(INPUT_LOCAL_PLAYER);
        // Ten frames are 0.5 s, longer than both effect intervals tested below (0.1 s for the
        // sound, 0.2 s for fast AI weapons), so a test's first hit is not held back.
        Advance(10);  // the effect limits count from world time 0
    }
    ~HitTest() override
    {
        // The session type is static as well. Tests that play server or client must not leave it
        // set, because a later test would then relay its hits or refuse them.
        SessionManager::ResetSessionType();
        DestroyableObject::ResetStaticEffectCounters();
    }

    void Advance(int frames)
    {
        // The tests count time in frames: 1 frame is 0.05 s, 2 are 0.1 s, 5 are 0.25 s and 100 are
        // 5 s.
        for (int i = 0; i < frames; ++i) world.AdvanceTime();
    }
    // A bullet's hit on the target, 10 units in front of the camera.
    static void Bullet(DamageInfo& hit, Walker& on, BaseObject* source, float damage = 10.0f)
    {
        hit.SetHitKind(DamageInfo::KIND_BULLET);
        hit.SetHitId2(0);
        hit.SetHitId1(0);
        hit.SetHitPartIndex(-1);
        hit.SetDamage(damage);
        hit.SetImpulse(5.0f);
        // The point has to be in view of the camera. Particles and decals are skipped for a point
        // that cannot be seen, so a position behind the camera would change the expected call
        // lists of most tests.
        hit.SetHitPosition(VECTOR3(0.0f, 0.0f, 10.0f));
        hit.SetHitNormal(VECTOR3(0.0f, 0.0f, -1.0f));
        hit.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
        hit.SetHitObject(&on);
        hit.SetSource(source);
    }
    // What one point hit on the target does: its events, effect calls, relays and pushes.
    struct Outcome {
        Strings events;
        Strings calls;
        Strings relayed;
        // The number of pushes from this one hit, taken as a difference because the walker's own
        // counter keeps running.
        int pushes;
        // The stop factor after the hit, which PointHit changes through the pointer it is given.
        float stop;
    };
    Outcome PointHit(float damage = 10.0f, float stop = 1.0f, Walker* on = nullptr)
    {
        // Without a walker of its own the hit goes to the fixture's target. The recordings are
        // cleared before the hit, so the outcome holds this hit alone, but the effect timers are
        // left running. That is why two calls in a row can test the limits.
        on = on ? on : &target;
        on->events.clear();
        hits.calls.clear();
        relay.sent.clear();
        const int pushes = on->pushes;
        DamageInfo hit;
        Bullet(hit, *on, &shooter, damage);
        on->PointHit(hit, &stop);
        // The braces are evaluated from left to right after the hit has run, so the lists, the
        // push difference and the stop factor all describe the finished hit.
        return {on->events, hits.calls, relay.sent, on->pushes - pushes, stop};
    }

    ObjectStatics statics;
    // Members are destroyed in reverse order. The walkers stand last so that they go while the
    // world and the recording doubles still exist; keep new walkers below them.
    World world{true};
    RecordingHits hits;
    RecordingActors actors;
    RecordingRelay relay;
    Walker target;
    Walker shooter;
};

TEST(HitScale, FallsFromOneAtHalfTheRadiusToZeroAtTheRadius)
{
    struct Case {
        float distance, radius, scale;
    };
    // Between half the radius and the radius the scale falls in a straight line: at 7.5 of 10 it
    // is (10 - 7.5) / 5 = 0.5. Past the radius it stays at 0 and does not turn negative. A radius
    // of 0 gives 0 even at distance 0, so being at the radius counts before being within half of
    // it.
    static const Case kCases[] = {{5, 10, 1}, {7.5f, 10, 0.5f}, {10, 10, 0}, {0, 0, 0}, {4.999f, 10, 1}, {12, 10, 0}};
    for (const Case& c : kCases)
        EXPECT_FLOAT_EQ(DestroyableObject::HitScale(c.distance, c.radius), c.scale) << c.distance << "/" << c.radius;
}

TEST_F(HitTest, DestructionHappensOnceAndADestroyedObjectReportsNoDamage)
{
    // The second call finds the destroyed flag set and sends nothing, so handlers can rely on a
    // single OnDestroy per object.
    target.Destruct(&shooter);
    target.Destruct(&shooter);
    EXPECT_EQ(target.events, Strings{"OnDestroy"});
    target.Damage(&shooter, 5.0f);
    EXPECT_EQ(target.events, Strings{"OnDestroy"});
    EXPECT_TRUE(target.damage_masks.empty());

    Walker other;
    other.Damage(&shooter, 5.0f);
    // The vector has one element, so one report was sent. Its mask has two bits set, 0x400 and
    // 0x10, one for each value the report carries.
    EXPECT_EQ(other.damage_masks, std::vector<uint32_t>{0x410}) << "source and damage";
    // SetDestroyed changes the flag alone, while Destruct also sends OnDestroy. Loading a state
    // depends on this difference, since a restored object must not report its destruction again.
    other.SetDestroyed(true);
    EXPECT_TRUE(other.GetDestroyed());
    EXPECT_EQ(other.events, Strings{"OnDamage"}) << "setting the flag sends nothing";
    other.Initialize();
    EXPECT_FALSE(other.GetDestroyed()) << "initialising clears the flag";
}

TEST_F(HitTest, DamagePassesOnToTheReceiverAHandlerNamesAndStopsAfterAFewSteps)
{
    Walker receiver;
    // The handler names the receiver while OnDamage is being handled. Damage looks at that static
    // value after the event and hands the same damage to the object it finds there.
    target.on_event = [&](const char* event) {
        if (std::string(event) == "OnDamage") BaseObject::SetReceiver(&receiver);
    };
    target.Damage(&shooter, 3.0f);
    EXPECT_EQ(receiver.events, Strings{"OnDamage"});
    // The redirect must be cleared once it has been used; a receiver left in the static would draw
    // the damage of the next object hit.
    EXPECT_EQ(BaseObject::GetReceiver(), nullptr);

    // Two handlers naming each other pass the damage back and forth a bounded number of times.
    receiver.events.clear();
    target.events.clear();
    receiver.on_event = [&](const char* event) {
        if (std::string(event) == "OnDamage") BaseObject::SetReceiver(&target);
    };
    target.Damage(&shooter, 3.0f);
    // The first report is not a redirect, hence the + 1. With a limit of 3 the order would be
    // target, receiver, target, receiver: four events for three redirects. Without the limit the
    // two objects would recurse without end.
    EXPECT_EQ(target.events.size() + receiver.events.size(), size_t(DestroyableObject::kMaxReceiverDepth) + 1);
    EXPECT_EQ(BaseObject::GetReceiver(), nullptr);
}

TEST_F(HitTest, APointHitMakesEventsDamagePushParticlesSoundAndDecal)
{
    // The fixture's defaults let every effect through: a mesh target, a local player's shot, a
    // visible point, some damage and no recent hit. The lists also fix the order, with the AI told
    // before the effects are made.
    const Outcome out = PointHit();
    EXPECT_EQ(out.events, (Strings{"OnHit", "OnDamage"}));
    EXPECT_EQ(out.calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"}));
    EXPECT_EQ(out.pushes, 1);
    EXPECT_TRUE(out.relayed.empty()) << "offline";
    EXPECT_EQ(hits.extracted, hits.released) << "every property set is released";
}

TEST_F(HitTest, WithViolenceOffABloodHitIsIgnoredEntirely)
{
    hits.violence = false;
    // Offline nothing is relayed at all, so the empty relay list below would prove nothing. As a
    // server the object would relay the hit if it got past the violence check.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    for (uint32_t type : {uint32_t(OT_MESH), uint32_t(OT_ACTOR), uint32_t(OT_ANIMAL)}) {
        target.SetObjectType(type);
        target.events.clear();
        DamageInfo hit;
        Bullet(hit, target, &shooter);
        hit.SetHitKind(DamageInfo::KIND_BLOOD_SPRAY);
        float stop = 1.0f;
        target.PointHit(hit, &stop);
        EXPECT_TRUE(target.events.empty()) << type;
        EXPECT_TRUE(relay.sent.empty()) << type;
    }
    // Other kinds still hit an actor, without particles or a decal.
    target.SetObjectType(OT_ACTOR);
    // Compared with the hit on a mesh, the one call missing here is the decal.
    const Outcome out = PointHit();
    EXPECT_EQ(out.events, (Strings{"OnHit", "OnDamage"}));
    EXPECT_EQ(out.calls, (Strings{"ai", "particle sparks", "sound", "play"}));
}

TEST_F(HitTest, AHitOfNoDamageReportsAndRelaysButMakesNoEffects)
{
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    // The check for damage stands after the events, the AI notice and the relay but before the
    // push and the effects. Moving it earlier would hide harmless hits from scripts and clients.
    const Outcome out = PointHit(0.0f);
    EXPECT_EQ(out.events, (Strings{"OnHit", "OnDamage"}));
    EXPECT_EQ(out.calls, Strings{"ai"});
    EXPECT_EQ(out.pushes, 0);
    EXPECT_EQ(out.relayed, Strings{"point"});
}

TEST_F(HitTest, OneHitSoundPerTenthOfASecond)
{
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"}));
    // Particles and decals have no interval of their own for a player's shots, so the sound and
    // its play call are all that drops out.
    Advance(1);  // 0.05 s later: the particles and decal again, no sound
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "decal"}));
    // Two more frames make 0.15 s since the last sound, which is past the interval.
    Advance(2);
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"}));
    // A material without a sound does not start the interval.
    hits.material.sound = false;
    Advance(3);
    // A sound is due at this hit, but the material has none. The next hit falls in the same frame
    // and still plays, which shows that the timer starts when a sound is played and not when a hit
    // is handled.
    PointHit();
    hits.material.sound = true;
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"}));
    // The bullet camera's shooter hears the bullet-time sound; a hit without a position plays none.
    actors.bullet_camera = true;
    Advance(3);
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "bullet time sound", "play", "decal"}));
}

TEST_F(HitTest, AWorldClockStartedAgainDoesNotHoldBackTheEffectsOfItsFirstHits)
{
    // A level played again (or a checkpoint of an earlier time) starts its clock below the last
    // hit of the run before.
    Advance(100);
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"}));
    // The 100 frames put the last sound at 5 s or later, so from 1.0 it lies at least 4 s in the
    // future. A plain test of the time passed would give a negative number and keep the sounds
    // silent until the clock caught up.
    world.SetTimeValue(1.0f);
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "sound", "play", "decal"})) << "the hit sound plays";
    Advance(1);
    EXPECT_EQ(PointHit().calls, (Strings{"ai", "particle sparks", "decal"})) << "and spaces the next again";

    shooter.SetInputType(INPUT_AI);
    actors.rate_of_fire = 6.0f;
    Advance(100);
    EXPECT_EQ(PointHit().pushes, 1);
    // The limit for fast AI weapons has a timer of its own and needs the same treatment. The clock
    // goes back here from 6.05 s to 1.0 s.
    world.SetTimeValue(1.0f);
    EXPECT_EQ(PointHit().pushes, 1) << "a fast AI weapon's effects too";
}

TEST_F(HitTest, FastAIWeaponsOnMeshesMakeEffectsAtMostEveryFifthOfASecond)
{
    shooter.SetInputType(INPUT_AI);
    // The limit applies to rates above 5; the case with a rate of exactly 5 below goes unlimited.
    actors.rate_of_fire = 6.0f;
    EXPECT_EQ(PointHit().pushes, 1);
    Advance(2);  // 0.1 s later
    const Outcome throttled = PointHit();
    EXPECT_EQ(throttled.events, (Strings{"OnHit", "OnDamage"})) << "the hit itself counts";
    EXPECT_EQ(throttled.calls, Strings{"ai"}) << "no particles, sound or decal (AI shots make none anyway)";
    // The push is what shows the limit at work, because an AI shot makes no particles, sound or
    // decal in either case.
    EXPECT_EQ(throttled.pushes, 0);
    // This hit comes 0.25 s after the first but only 0.15 s after the suppressed one. It gets its
    // push, so a suppressed hit does not start the interval again; otherwise steady fire would
    // never make effects.
    Advance(3);
    EXPECT_EQ(PointHit().pushes, 1);

    struct Case {
        const char* what;
        float rate;
        uint32_t target_type;
        InputType shooter_input;
    };
    static const Case kUnthrottled[] = {
        {"a rate of 5", 5.0f, OT_MESH, INPUT_AI},
        {"not a mesh", 6.0f, OT_ANIMAL, INPUT_AI},
        {"a player's weapon", 6.0f, OT_MESH, INPUT_LOCAL_PLAYER},
        {"no weapon", -1.0f, OT_MESH, INPUT_AI},
    };
    for (const Case& c : kUnthrottled) {
        actors.rate_of_fire = c.rate;
        target.SetObjectType(c.target_type);
        shooter.SetInputType(c.shooter_input);
        // Five frames, 0.25 s, clear whatever interval the case before has left. The two hits that
        // follow share one frame, and the second would get no push if the limit applied.
        Advance(5);
        PointHit();
        EXPECT_EQ(PointHit().pushes, 1) << c.what;
    }
    // A bullet's shooter counts as the source.
    Walker bullet;
    bullet.SetObjectType(OT_BULLET);
    actors.bullet_owner = &shooter;
    shooter.SetInputType(INPUT_AI);
    target.SetObjectType(OT_MESH);
    actors.rate_of_fire = 6.0f;
    DamageInfo hit;
    Bullet(hit, target, &bullet);
    // The limit looks at the actor behind the hit. For a bullet that is its owner, so the owner's
    // AI input and rate of fire count although the source is the bullet itself.
    EXPECT_EQ(target.GetActorSender(hit), &shooter);
    Advance(5);
    // The first hit starts the interval and the second must leave the count alone. Both pass a
    // null stop factor, which PointHit accepts.
    target.PointHit(hit, nullptr);
    const int pushes = target.pushes;
    target.PointHit(hit, nullptr);
    EXPECT_EQ(target.pushes, pushes) << "throttled";
}

TEST_F(HitTest, HitEffectsAreVisibleWithinAHundredUnitsInsideTheViewOrVeryClose)
{
    struct Case {
        // The camera stands at the origin and looks along +z, so a negative z lies behind it. The
        // first two cases enclose the near limit of 1.9, the next two the far limit of 100.
        VECTOR3 point;
        bool visible;
    };
    static const Case kCases[] = {
        {{0.0f, 0.0f, -1.8f}, true},    // behind, but closer than 1.9
        {{0.0f, 0.0f, -2.0f}, false},
        {{0.0f, 0.0f, 99.0f}, true},
        {{0.0f, 0.0f, 101.0f}, false},
        {{60.0f, 0.0f, 20.0f}, false},  // right of the view
        {{-60.0f, 0.0f, 20.0f}, true},  // the side tests are signed: left always passes
        {{0.0f, -60.0f, 20.0f}, true},
        {{0.0f, 60.0f, 20.0f}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(target.HitEffectVisible(c.point), c.visible) << c.point.x << " " << c.point.y << " " << c.point.z;
    hits.camera_present = false;
    // The point is 1 unit away and would pass the rule for very close points, so the missing
    // camera has to be checked first.
    EXPECT_FALSE(target.HitEffectVisible(VECTOR3(0.0f, 0.0f, 1.0f))) << "no camera, nothing is seen";
}

TEST_F(HitTest, TheStruckMaterialPerforatesAndPhysicsOffStopsTheBullet)
{
    hits.material.perforate = 0.3f;
    // The factor is multiplied by 1 minus the material's perforation: 0.5 * (1 - 0.3) = 0.35.
    EXPECT_FLOAT_EQ(PointHit(10.0f, 0.5f).stop, 0.35f);
    // A destroyed actor with violence off takes no push: the stop factor becomes 1 first.
    hits.violence = false;
    target.SetObjectType(OT_ACTOR);
    target.SetDestroyed(true);
    const Outcome out = PointHit(10.0f, 0.5f);
    // The order shows in the number: the factor is first set to 1 and then reduced by the
    // material, 1 * 0.7 = 0.7. The other way round it would end at 1, and without the first step
    // at 0.35.
    EXPECT_FLOAT_EQ(out.stop, 0.7f);
    EXPECT_EQ(out.pushes, 0);
    EXPECT_TRUE(out.events.empty()) << "destroyed: no events";
    // Without material properties the factor is untouched.
    hits.material_of_hit = false;
    // The target is still destroyed and violence still off, but a mesh does not have its factor
    // set to 1. With no material to reduce it either, 0.5 comes back unchanged.
    target.SetObjectType(OT_MESH);
    EXPECT_FLOAT_EQ(PointHit(10.0f, 0.5f).stop, 0.5f);
}

TEST_F(HitTest, ClientsTakeOnlyTheirOwnObjectsHitsAndTheServersRelays)
{
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    EXPECT_TRUE(PointHit().events.empty()) << "the server decides";
    DamageInfo hit;
    Bullet(hit, target, &shooter);
    // The three FromServer calls pass the gate that has just refused the direct hit, and then run
    // the same events and damage reports as offline.
    target.PointHitFromServer(hit, nullptr);
    target.VolumetricHitFromServer(hit);
    target.CloseFightHitFromServer(hit);
    EXPECT_EQ(target.events, (Strings{"OnHit", "OnDamage", "OnVolumetricHit", "OnDamage", "OnCloseFightHit", "OnDamage"}));
    EXPECT_TRUE(relay.sent.empty()) << "clients relay nothing";
    target.events.clear();
    target.VolumetricHit(hit);
    target.CloseFightHit(hit);
    EXPECT_TRUE(target.events.empty());
    // With client_hits set the client no longer waits for the server and handles the hit on its
    // own.
    target.client_hits = true;
    EXPECT_EQ(PointHit().events, (Strings{"OnHit", "OnDamage"})) << "an object that handles its hits itself";

    // Relayed hits are for clients only.
    for (int32_t session : {int32_t(SessionManager::SESSION_SERVER), int32_t(SessionManager::SESSION_NONE)}) {
        // Off the client these entry points must do nothing. The server has already handled the
        // hit directly, so acting on a relayed one would count it twice.
        SessionManager::SetSessionType(session);
        target.events.clear();
        target.PointHitFromServer(hit, nullptr);
        target.VolumetricHitFromServer(hit);
        target.CloseFightHitFromServer(hit);
        EXPECT_TRUE(target.events.empty()) << session;
    }
}

TEST_F(HitTest, TheServerRelaysEveryHitOfObjectsThatClientsDoNotHandle)
{
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    DamageInfo hit;
    Bullet(hit, target, &shooter);
    target.PointHit(hit, nullptr);
    target.VolumetricHit(hit);
    target.CloseFightHit(hit);
    EXPECT_EQ(relay.sent, (Strings{"point", "volumetric", "close fight"}));
    target.SetDestroyed(true);
    target.PointHit(hit, nullptr);
    // The last entry before this hit was "close fight", so "point" at the end must be new. The
    // relay therefore comes before the check that stops a destroyed object's events.
    EXPECT_EQ(relay.sent.back(), "point") << "destroyed objects' hits are relayed too";
    relay.sent.clear();
    // Clients work out the hits of such an object themselves, so a relay would make them take each
    // hit twice.
    target.client_hits = true;
    target.PointHit(hit, nullptr);
    target.VolumetricHit(hit);
    target.CloseFightHit(hit);
    EXPECT_TRUE(relay.sent.empty());
}

TEST_F(HitTest, CloseFightDecidesThePushAfterTheDamageReportAndPointHitsBefore)
{
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);  // multiplayer
    Walker actor;
    actor.SetObjectType(OT_ACTOR);
    // The walker destroys itself inside OnDamage, so a check of the destroyed flag gives a
    // different answer before the report and after it. The push count shows on which side of the
    // report the decision was made.
    actor.destroy_on_damage = true;
    DamageInfo hit;
    Bullet(hit, actor, &shooter);
    actor.CloseFightHit(hit);
    EXPECT_EQ(actor.events, (Strings{"OnCloseFightHit", "OnDamage", "OnDestroy"}));
    EXPECT_EQ(actor.pushes, 0) << "the close-fight push is the object's own and decided after the report";

    Walker other;
    other.SetObjectType(OT_ACTOR);
    other.destroy_on_damage = true;
    DamageInfo point;
    Bullet(point, other, &shooter);
    other.PointHit(point, nullptr);
    // The same actor, session and damage as above, but the push was settled while the actor was
    // still whole.
    EXPECT_EQ(other.pushes, 1);

    // A volumetric hit on a destroyed animal in a multiplayer game pushes nothing.
    Walker animal;
    animal.SetObjectType(OT_ANIMAL);
    animal.SetDestroyed(true);
    DamageInfo blast;
    Bullet(blast, animal, &shooter);
    animal.VolumetricHit(blast);
    EXPECT_EQ(animal.pushes, 0);
    EXPECT_TRUE(animal.events.empty());
    // Offline the same blast on the same destroyed animal does push, so it is the multiplayer
    // session that held it back.
    SessionManager::ResetSessionType();
    // The point hit above has left its effects in this list, and they would spoil the check that
    // the blast makes none.
    hits.calls.clear();
    animal.VolumetricHit(blast);
    EXPECT_EQ(animal.pushes, 1);
    EXPECT_TRUE(hits.calls.empty()) << "volumetric hits make no effects";
}

TEST_F(HitTest, ParticlesNeedTheirOwnHitAVisiblePointAndNoLocalPlayer)
{
    DamageInfo hit;
    Bullet(hit, target, &shooter);
    target.EmitParticles(hit);
    EXPECT_EQ(hits.calls, Strings{"particle sparks"});
    hits.calls.clear();
    Walker other;
    // An object emits particles only for a hit that names it as the hit object.
    hit.SetHitObject(&other);
    target.EmitParticles(hit);
    EXPECT_TRUE(hits.calls.empty()) << "another object's hit";
    hit.SetHitObject(&target);
    hit.SetHitPosition(VECTOR3(0.0f, 0.0f, -50.0f));
    target.EmitParticles(hit);
    EXPECT_TRUE(hits.calls.empty()) << "behind the camera";
    // The point is moved back into view, so that the local player's actor is the one reason left
    // to refuse.
    hit.SetHitPosition(VECTOR3(0.0f, 0.0f, 5.0f));
    target.SetObjectType(OT_ACTOR);
    target.SetInputType(INPUT_LOCAL_PLAYER);
    target.EmitParticles(hit);
    EXPECT_TRUE(hits.calls.empty()) << "the local player's actor";
}

TEST_F(HitTest, DecalsLieOnTheSurfaceAlongTheNormal)
{
    shooter.SetInputType(INPUT_LOCAL_PLAYER);
    hits.material.second_decal = true;
    DamageInfo hit;
    Bullet(hit, target, &shooter);
    // A normal of length 2 shows that it is brought to unit length first. Without that the
    // projection and the offset of the centre would come out twice as large.
    hit.SetHitNormal(VECTOR3(0.0f, 2.0f, 0.0f));  // straight up, not unit length
    target.CreateDecal(hit, nullptr);
    ASSERT_EQ(hits.decals.size(), 2u);
    const HitDecal& decal = hits.decals[0];
    // n = (0, -1, 0): u = (1, 0, 0), v = (0, 0, 1); size 0.5 without rotation.
    EXPECT_FLOAT_EQ(decal.axis_a.z, 0.5f);
    EXPECT_FLOAT_EQ(decal.axis_b.x, 0.5f);
    EXPECT_FLOAT_EQ(decal.projection.y, 0.2525f);
    // The centre is lifted off the surface by a sixteenth of the projection, about 0.0158, along
    // the hit's normal. Its z stays at the hit position's 10.
    EXPECT_FLOAT_EQ(decal.centre.y, 0.2525f * 0.0625f);
    EXPECT_FLOAT_EQ(decal.centre.z, 10.0f);
    EXPECT_FLOAT_EQ(decal.lifetime, 345600.0f);
    EXPECT_EQ(decal.flags, 0u);
    EXPECT_EQ(hits.decals[1].flags, 2u);
    // Twice the 0.5 of the first decal, so the second scale is applied to the axes on top of the
    // common size.
    EXPECT_FLOAT_EQ(hits.decals[1].axis_a.z, 1.0f) << "scaled by the second decal's scale";

    struct Case {
        const char* what;
        std::function<void(DamageInfo&)> build;
    };
    const std::vector<Case> kNone = {
        {"an AI actor's shot", [&](DamageInfo& h) {
             Bullet(h, target, &shooter);
             shooter.SetInputType(INPUT_AI);
         }},
        {"no renderable and render block", [&](DamageInfo& h) {
             h.SetHitPosition(VECTOR3(0.0f, 0.0f, 10.0f));
             h.SetHitNormal(VECTOR3(0.0f, 1.0f, 0.0f));
             h.SetSource(&shooter);
         }},
        {"a point out of view", [&](DamageInfo& h) {
             Bullet(h, target, &shooter);
             h.SetHitPosition(VECTOR3(0.0f, 0.0f, -30.0f));
         }},
        {"a local player's actor", [&](DamageInfo& h) {
             Bullet(h, target, &shooter);
             target.SetObjectType(OT_ACTOR);
             target.SetInputType(INPUT_LOCAL_PLAYER);
         }},
    };
    for (const Case& c : kNone) {
        hits.decals.clear();
        // Each case starts again from a setup that does make decals, because the build functions
        // change the shooter and the target. An empty list then has a single cause.
        shooter.SetInputType(INPUT_LOCAL_PLAYER);
        target.SetObjectType(OT_MESH);
        target.SetInputType(INPUT_AI);
        // A new DamageInfo per case matters for the second one, which leaves the hit object unset.
        DamageInfo h;
        c.build(h);
        target.CreateDecal(h, nullptr);
        EXPECT_TRUE(hits.decals.empty()) << c.what;
    }
    target.SetObjectType(OT_MESH);
    target.SetInputType(INPUT_AI);
    // The object's own material stands in for a surface without properties.
    hits.decals.clear();
    hits.material_of_hit = false;
    hits.material_of_object = true;
    DamageInfo h;
    Bullet(h, target, &shooter);
    target.CreateDecal(h, nullptr);
    EXPECT_EQ(hits.decals.size(), 2u);
    // Property sets taken from the object's own material have to be released as well, and so do
    // those of the refused cases above.
    EXPECT_EQ(hits.extracted, hits.released);
}

TEST_F(HitTest, TheDestroyedFlagTravelsInTheSaveStateAndFailuresAreReported)
{
    target.SetDestroyed(true);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return target.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    Walker copy;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return copy.LoadState(stream); }));
    EXPECT_TRUE(copy.GetDestroyed());
    EXPECT_TRUE(copy.events.empty()) << "a loaded flag sends no event";

    // A stream without room fails the state: the destroyable part reports the failure of the
    // collidable part before it.
    DestroyableObject plain;
    // The first save measures how many bytes the state needs. The loop then tries every smaller
    // buffer from 0 up to one byte less, so a failed write at any place in the state has to reach
    // the return value.
    std::vector<uint8_t> bytes(256);
    scStream out;
    out.Initialize(bytes.data(), int(bytes.size()), 0);
    ASSERT_TRUE(plain.SaveState(out));
    for (uint32_t room = 0; room < out.GetDataSize(); ++room) {
        scStream small;
        small.Initialize(bytes.data(), int(room), 0);
        EXPECT_FALSE(plain.SaveState(small)) << room;
    }
    // A state that ends early, or lacks its last flag (the destroyed flag), fails to load.
    for (size_t readable = 0; readable < part.data.size(); ++readable) {
        // A new walker for every cut, so that nothing read by the attempt before can help the
        // next.
        Walker reader;
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + long(readable));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return reader.LoadState(stream); })) << readable;
    }
    SavedPart no_flag = part;
    // Flags are counted apart from the bytes. Here the bytes stay whole and one flag is missing,
    // so the failure can come only from reading the destroyed flag, which the byte cuts above do
    // not isolate.
    --no_flag.flag_count;
    Walker reader;
    EXPECT_FALSE(LoadPart(no_flag, [&](scStream& stream) { return reader.LoadState(stream); }));
}

}  // namespace
}  // namespace tvk::test
