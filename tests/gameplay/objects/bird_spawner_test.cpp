// Bird spawners: the definition file, spawning and pooling, the flight of a flock over linked
// points, the spawner's counters and events, and the network client's rule.
#include <gtest/gtest.h>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "gameplay/objects/BirdFixture.h"
#include "support/LogCapture.h"

namespace tvk::test {
namespace {

// Runs spawners, points and birds in the fixture's world and reads back counts, states and
// recorded events. Spawn only files a request: birds appear as frames are stepped, leave the live
// list for the pool when their path ends or HideAll is called, and are taken from the pool again
// for a later request. The tests therefore depend on exact frame counts and step lengths. A small
// helper compares a bird's current clip with a named clip category, which the flock test checks
// alongside the bird's state.
bool PlaysCategory(Bird& bird, const char* category)
{
    asAnimationMixer* mixer = bird.GetAnimationMixer();
    const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
    const int32_t index = mixer->GetPlayingAnimationIndex();
    // A negative index means that no clip is playing, so there is nothing to compare.
    if (descriptor.isNull() || index < 0) return false;
    const int32_t wanted = descriptor->GetCategoryIndex(category);
    // The category index is checked first because an unknown name gives a negative one. The draw
    // is made from this single category, so the comparison is exact as long as the category holds
    // one clip.
    return wanted >= 0 && descriptor->GetRandomAnimationIndex(1, &wanted) == index;
}

TEST(BirdDefinition, TheCrowsFileIsReadWhole)
{
    BirdFixture fixture;
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    // No frame has been stepped yet: AddSpawner alone leaves the definition loaded.
    const BirdSpawnData& data = spawner->GetBirdSpawnData();
    EXPECT_EQ(data.mesh, "Models\\birds\\test_crow.msh");
    EXPECT_EQ(data.animation_descriptor, "anims\\birds\\test_crow.def");
    EXPECT_TRUE(data.attacks);
    EXPECT_EQ(spawner->GetAttackDistance(), 3.0f);
    EXPECT_EQ(spawner->GetBirdNameID(), 7u);
    EXPECT_EQ(spawner->GetExperience(), 12);
    ASSERT_EQ(spawner->GetDamageSphereTypes().GetCount(), 1);
    const DamageSphereType& peck = spawner->GetDamageSphereTypes()[0];
    // The type keeps a checksum of its name instead of the text, so the expected name has to go
    // through the same hash.
    EXPECT_EQ(peck.name_crc, CalcStringCRC32("peck"));
    EXPECT_EQ(peck.damage_min, 5.0f);
    EXPECT_EQ(peck.damage_max, 9.0f);
    EXPECT_EQ(peck.radius, 0.6f);
}

// A definition the reader refuses fails the spawner's load and leaves the birds the default
// definition: no mesh, no clips, health 1, no attack.
TEST(BirdDefinition, AMalformedFileFailsTheLoadAndKeepsTheDefault)
{
    std::string bad_id = CrowDefinitionXml();
    // The 11 characters are the length of name_id="7" with its quotes. If the crow definition
    // stopped holding exactly that text, find would return npos and replace would throw.
    bad_id.replace(bad_id.find("name_id=\"7\""), 11, "name_id=\"x\"");
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a calm interval that is no number", CrowDefinitionXml("SoundCalmTimeMax=\"lots\"")},
        {"an infinite calm interval", CrowDefinitionXml("SoundCalmTimeMin=\"inf\"")},
        {"a name id that is no number", bad_id},
        {"a sphere type without a damage range", CrowDefinitionXml("", "<damage_sphere_type name=\"x\" damage=\"a;b\"/>")},
        {"a first element of another name", "<?xml version=\"1.0\"?><parameters><Bird Health=\"4\"/></parameters>"},
        {"a document that is no XML", "<parameters><bird"},
    };
    for (const Case& c : cases) {
        // Each case gets its own fixture holding the bad text. The spawner is never added to the
        // world, so the explicit LoadBirdDefinition call is the load under test, and the log
        // capture starts just before it.
        BirdFixture fixture(c.text);
        RecordingBirdSpawner spawner;
        spawner.SetSource(kCrowDefinition);
        LogCapture log;
        EXPECT_FALSE(spawner.LoadBirdDefinition()) << c.what;
        EXPECT_TRUE(log.contains("Bird spawner")) << c.what;
        EXPECT_TRUE(spawner.GetBirdSpawnData().mesh.empty()) << c.what;
        EXPECT_EQ(spawner.GetBirdSpawnData().health, 1.0f) << c.what;
        EXPECT_FALSE(spawner.GetBirdSpawnData().attacks) << c.what;
        EXPECT_EQ(spawner.GetDamageSphereTypes().GetCount(), 0) << c.what;
    }
    // With the good definition, the same spawner first fails for want of a Source and then loads
    // once it has one, so a failed load does not block a later one.
    BirdFixture fixture;
    RecordingBirdSpawner spawner;
    EXPECT_FALSE(spawner.LoadBirdDefinition()) << "no Source";
    spawner.SetSource(kCrowDefinition);
    EXPECT_TRUE(spawner.LoadBirdDefinition());
}

// GoogleTest builds a new object of this class for each test, so spawners, points and pooled birds
// do not carry over from one test to the next.
class BirdSpawnerTest : public ::testing::Test {
protected:
    BirdFixture fixture;
};

// The flock: a spawner linked to the first of three points in a row; the birds perch, take off
// when scared and fly the legs point to point until the path ends, then wait in the pool.
TEST_F(BirdSpawnerTest, ThreePooledBirdsPerchTakeOffAndFlyTheirLegsPointToPoint)
{
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f), kCrowDefinition, true);
    BirdPoint* first = fixture.AddPoint(VECTOR3(0.0f, 2.0f, 4.0f));
    BirdPoint* second = fixture.AddPoint(VECTOR3(0.0f, 3.0f, 9.0f));
    BirdPoint* third = fixture.AddPoint(VECTOR3(0.0f, 3.0f, 14.0f));
    BirdFixture::Link(*spawner, *first);
    BirdFixture::Link(*first, *second);
    BirdFixture::Link(*second, *third);
    for (BirdPoint* point : {first, second, third}) point->setTurnSpeed(20.0f);

    // With quarter-second frames and a delay of 0.5, the birds come on frames 1, 3 and 5. The
    // steps below add up to 1 + 1 + 1 + 2 = 5 frames.
    spawner->Spawn(3, 0.5f);
    fixture.Step(1, 0.25f);
    EXPECT_EQ(spawner->GetBirdsCount(), 1) << "the first at once";
    fixture.Step(1, 0.25f);
    EXPECT_EQ(spawner->GetBirdsCount(), 1);
    fixture.Step(1, 0.25f);
    EXPECT_EQ(spawner->GetBirdsCount(), 2) << "the next after the spawn delay";
    fixture.Step(2, 0.25f);
    ASSERT_EQ(spawner->GetBirdsCount(), 3);
    EXPECT_EQ(spawner->Count("OnBirdSpawn"), 3);
    for (Bird* bird : spawner->GetLiveBirds()) {
        EXPECT_EQ(bird->GetState(), Bird::STATE_IDLE);
        EXPECT_TRUE(PlaysCategory(*bird, "Idle"));
        // A perched bird already holds the first point as its goal, although it has not yet moved
        // towards it.
        EXPECT_EQ(bird->GetCurrentPoint(), first);
        EXPECT_EQ(bird->GetPosition().z, 0.0f) << "perched at the spawner";
    }

    spawner->ScareAllBirds();
    for (Bird* bird : spawner->GetLiveBirds()) {
        EXPECT_EQ(bird->GetState(), Bird::STATE_TAKE_OFF);
        EXPECT_TRUE(PlaysCategory(*bird, "FlyUp"));
    }
    fixture.Step(12);
    for (Bird* bird : spawner->GetLiveBirds()) {
        EXPECT_EQ(bird->GetState(), Bird::STATE_FLIGHT) << "the take-off clip has run";
        EXPECT_TRUE(PlaysCategory(*bird, "animation1"));
    }

    std::vector<BirdPoint*> visited;
    Bird* watched = spawner->GetLiveBirds()[0];
    // The cap of 400 frames turns a flock that never arrives into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 400 && spawner->GetBirdsCount() > 0; ++frame) {
        // A point is noted only when it differs from the last one noted, so the many frames of one
        // leg give one entry. The visibility test leaves out frames after the watched bird has
        // gone into the pool while others still fly.
        if (watched->IsVisible() && (visited.empty() || visited.back() != watched->GetCurrentPoint()))
            visited.push_back(watched->GetCurrentPoint());
        fixture.Step(1);
    }
    EXPECT_EQ(visited, (std::vector<BirdPoint*>{first, second, third}));
    EXPECT_EQ(spawner->GetBirdsCount(), 0) << "every bird flew to the end of its path";
    EXPECT_EQ(spawner->Count("OnBirdFlyEnd"), 3);
    EXPECT_EQ(spawner->GetPooledBirds().GetCount(), 3);
    // The pointer can still be used here because a finished bird is hidden and pooled, not
    // deleted.
    EXPECT_FALSE(watched->IsVisible());
    EXPECT_FALSE(fixture.actors.world.IsObjectInAdvanceTime(watched));

    // Pooled birds stay in the world's object list though they no longer advance, so reusing one
    // leaves this count unchanged, while creating a new bird would raise it.
    const int32_t objects = fixture.actors.world.GetObjectList().GetCount();
    Bird* first_pooled = spawner->GetPooledBirds()[0];
    spawner->Spawn(1);
    fixture.Step(1);
    EXPECT_EQ(fixture.actors.world.GetObjectList().GetCount(), objects) << "a pooled bird is reused";
    ASSERT_EQ(spawner->GetBirdsCount(), 1);
    // The pool hands out its front entry first.
    EXPECT_EQ(spawner->GetLiveBirds()[0], first_pooled);
    EXPECT_TRUE(first_pooled->IsVisible());
    EXPECT_EQ(spawner->GetPooledBirds().GetCount(), 2);
}

TEST_F(BirdSpawnerTest, SpawningFollowsTheCountsAndTheDelay)
{
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    // The point lies 50 units away so that no bird ends its path during the roughly eight seconds
    // stepped below; an early arrival would lower the live counts.
    BirdFixture::Link(*spawner, *fixture.AddPoint(VECTOR3(0.0f, 0.0f, 50.0f)));
    spawner->Spawn(3);
    spawner->Spawn(3);
    // Two requests for 3 leave the requested count at 3, while the pending counts add up to 6.
    EXPECT_EQ(spawner->GetRequestedCount(), 3);
    EXPECT_EQ(spawner->GetPendingCount(), 6.0f);
    // Clearing the pending birds here matters for the timing below, which must start from the new
    // request alone.
    spawner->HideAll();
    EXPECT_EQ(spawner->GetPendingCount(), 0.0f);

    spawner->Spawn(5, 1.5f);
    // The first at once, then one every 1.5 s: the sixth quarter-second frame after each.
    const int frames_to_next[] = {1, 6, 6, 6, 6};
    for (int expected : frames_to_next) {
        const int before = spawner->GetBirdsCount();
        int frames = 0;
        // The limit of 40 frames ends the wait if no bird comes, and the frame count then fails
        // the comparison.
        while (spawner->GetBirdsCount() == before && frames < 40) {
            fixture.Step(1, 0.25f);
            ++frames;
        }
        EXPECT_EQ(frames, expected) << "frames to bird " << before + 1;
    }
    RecordingBirdSpawner* eager = fixture.AddSpawner(VECTOR3(2.0f, 0.0f, 0.0f));
    BirdFixture::Link(*eager, *fixture.AddPoint(VECTOR3(2.0f, 0.0f, 50.0f)));
    eager->Spawn(2, 0.0f);
    fixture.Step(2);
    EXPECT_EQ(eager->GetBirdsCount(), 2) << "a delay of 0 starts a bird each frame";

    spawner->EnableSpawning(false);
    spawner->Spawn(1);
    // A first bird normally comes on the first frame, so eight frames without one show that the
    // disabled spawner holds the request back.
    fixture.Step(8, 0.25f);
    EXPECT_EQ(spawner->GetBirdsCount(), 5);
    spawner->HideAll();
    EXPECT_EQ(spawner->GetBirdsCount(), 0);
    EXPECT_EQ(spawner->GetPooledBirds().GetCount(), 5);
    EXPECT_EQ(spawner->Count("OnBirdFlyEnd"), 0) << "HideAll fires no events";
}

TEST_F(BirdSpawnerTest, AllBirdsCountAsKilledOnlyForARequestOfThreeOrMore)
{
    // Two kills out of 2 do not count since the request is below three, 2 out of 3 is one short,
    // and 5 out of 4 shows that going past the request still counts.
    struct Case {
        int32_t requested;
        int kills;
        bool all;
    } cases[] = {{2, 2, false}, {3, 2, false}, {3, 3, true}, {4, 5, true}};
    for (const Case& c : cases) {
        RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
        spawner->Spawn(c.requested);
        // No frame is stepped, so no bird exists; the kills are reported directly with a null
        // argument and only the spawner's counters are at work.
        for (int i = 0; i < c.kills; ++i) spawner->OnBirdKill(nullptr);
        EXPECT_EQ(spawner->IsAllBirdsKilled(), c.all) << c.requested << " requested, " << c.kills << " killed";
        spawner->Reset();
        EXPECT_EQ(spawner->GetPendingCount(), 0.0f);
        // After a reset the requested count is -1, not 0.
        EXPECT_EQ(spawner->GetRequestedCount(), -1);
        EXPECT_FALSE(spawner->IsAllBirdsKilled());
    }
}

TEST_F(BirdSpawnerTest, OnPlayerInsideFiresEveryFrameWithinTheRadius)
{
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    StruckPlayer* player = fixture.AddPlayer(VECTOR3(0.0f, 0.0f, 4.0f));
    fixture.Step(2);
    EXPECT_EQ(spawner->Count("OnPlayerInside"), 0) << "the trigger is off";
    spawner->SetShouldTriggerPlayer(true);
    fixture.Step(3);
    EXPECT_EQ(spawner->Count("OnPlayerInside"), 3);
    EXPECT_EQ(spawner->senders.back(), spawner);
    // Distance 4 was inside and 6 is outside, so the count stays at 3 once the player has moved.
    player->SetPosition(VECTOR3(0.0f, 0.0f, 6.0f));
    fixture.Step(2);
    EXPECT_EQ(spawner->Count("OnPlayerInside"), 3);
}

// Birds come from the server: a client's spawner spawns nothing and tells nothing.
TEST_F(BirdSpawnerTest, ASpawnerOnANetworkClientDoesNothing)
{
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    BirdFixture::Link(*spawner, *fixture.AddPoint(VECTOR3(0.0f, 0.0f, 50.0f)));
    fixture.AddPlayer(VECTOR3(0.0f, 0.0f, 1.0f));
    spawner->SetShouldTriggerPlayer(true);
    // The request is filed before the session becomes a client's, and the player stands well
    // inside the radius, so the silence that follows comes from the session type alone.
    spawner->Spawn(2, 0.0f);
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    fixture.Step(4);
    EXPECT_EQ(spawner->GetBirdsCount(), 0);
    EXPECT_TRUE(spawner->events.empty());
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    // The request has survived the client frames: with a delay of 0, two server frames give two
    // birds, and the player event fires once on each.
    fixture.Step(2);
    EXPECT_EQ(spawner->GetBirdsCount(), 2);
    EXPECT_EQ(spawner->Count("OnPlayerInside"), 2);
}

// Without a bird point a flying bird leaves play on its first frame; an idle one stays put.
TEST_F(BirdSpawnerTest, ASpawnerWithoutPointsLosesItsFlyingBirdsAtOnce)
{
    RecordingBirdSpawner* flying = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    RecordingBirdSpawner* perching = fixture.AddSpawner(VECTOR3(5.0f, 0.0f, 0.0f), kCrowDefinition, true);
    flying->Spawn(1);
    perching->Spawn(1);
    fixture.Step(1);
    EXPECT_EQ(flying->GetBirdsCount(), 1);
    // The bird is still counted on the frame that spawns it and is gone after the next.
    fixture.Step(1);
    EXPECT_EQ(flying->GetBirdsCount(), 0);
    EXPECT_EQ(flying->Count("OnBirdFlyEnd"), 1);
    fixture.Step(5);
    ASSERT_EQ(perching->GetBirdsCount(), 1);
    Bird* bird = perching->GetLiveBirds()[0];
    EXPECT_EQ(bird->GetPosition().x, 5.0f);
    // Scared without a point, it takes off at the default turn rate and then has nowhere to go.
    perching->SetRotateInFlyUp(true);
    bird->Scare();
    // These twelve frames have to cover the whole take-off clip and the first frame of flight, on
    // which the bird leaves play.
    fixture.Step(12);
    EXPECT_EQ(perching->GetBirdsCount(), 0);
    EXPECT_EQ(perching->Count("OnBirdFlyEnd"), 1);
}

}  // namespace
}  // namespace tvk::test
