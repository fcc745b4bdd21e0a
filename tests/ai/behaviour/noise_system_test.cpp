// The AI's hearing: how loud a noise is where a bot stands, which noise wins, how noises age, the
// listeners told of each new noise, the three ways of making a noise, and silence in multiplayer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/behaviour/NoiseSystem.h"
#include "foundation/SessionManager.h"

namespace {

class NoiseSystemTest : public ::testing::Test {
protected:
    // GetInstance makes the instance if there is none, so the reference is valid from here until
    // the destructor calls Destroy. Each test therefore starts with no noises and no listeners.
    NoiseSystemTest() : noises(*NoiseSystem::GetInstance()) {}
    ~NoiseSystemTest() override
    {
        NoiseSystem::Destroy();
        SessionManager::ResetSessionType();
    }

    // A noise of the team at x metres along the x axis, lasting `duration` seconds.
    void Add(float x, float volume, float min_range, float max_range, int32_t team = 1, float duration = 5.0f)
    {
        noises.scNoise(duration, VECTOR3(x, 0.0f, 0.0f), volume, min_range, max_range, uint32_t(team), nullptr);
    }
    // An ultimate noise needs the descriptor form, since the numeric forms have no such flag.
    // Volume and ranges keep their defaults of 1, 0 and 1, so by loudness alone this noise would
    // carry one metre.
    void AddUltimate(float x, int32_t team)
    {
        NoiseDescriptor descriptor;
        descriptor.duration = 5.0f;
        descriptor.ultimate = true;
        noises.scNoise(VECTOR3(x, 0.0f, 0.0f), uint32_t(team), &descriptor, nullptr);
    }

    NoiseSystem& noises;
    const VECTOR3 origin{0.0f, 0.0f, 0.0f};
};

TEST_F(NoiseSystemTest, LoudnessIsFullWithinTheMinimumRangeAndFadesToNothingAtTheMaximum)
{
    struct Case {
        float distance;
        float loudness;
    };
    // Between the two ranges the loudness falls in a straight line: volume * (max - distance) /
    // (max - min). At 12.5 m that is 10 * (15 - 12.5) / 10 = 2.5. Both ends are covered: 5 m is
    // still full and 15 m is already zero.
    const Case cases[] = {{0.0f, 10.0f}, {3.0f, 10.0f}, {5.0f, 10.0f}, {10.0f, 5.0f}, {12.5f, 2.5f}, {15.0f, 0.0f},
                          {40.0f, 0.0f}};
    for (const Case& c : cases) {
        Add(c.distance, 10.0f, 5.0f, 15.0f);
        EXPECT_FLOAT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 1), c.loudness) << "at " << c.distance << " m";
        // Starting at -1, a value no noise gives, shows that the loudness is written even when
        // nothing is heard.
        float heard = -1.0f;
        NoiseInfo* loudest = noises.GetMostNoisyNoise(origin, &heard);
        EXPECT_FLOAT_EQ(heard, c.loudness) << "at " << c.distance << " m";
        // A noise of loudness zero does not count as heard, so at exactly 15 m the result is null.
        EXPECT_EQ(loudest != nullptr, c.loudness > 0.0f) << "at " << c.distance << " m";
        // Without this the noises of earlier rows would add to the team's sum.
        noises.RemoveAllNoises();
    }
}

TEST_F(NoiseSystemTest, ATeamsLoudnessSumsItsNoisesAndLeavesOtherTeamsOut)
{
    Add(3.0f, 10.0f, 5.0f, 15.0f, 1);
    Add(10.0f, 10.0f, 5.0f, 15.0f, 1);
    Add(0.0f, 50.0f, 5.0f, 15.0f, 2);
    // The noise at 3 m gives its full 10 and the one at 10 m gives 5. Team 2's noise of 50 is the
    // loudest at this spot and still adds nothing.
    EXPECT_FLOAT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 1), 15.0f);
    EXPECT_FLOAT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 2), 50.0f);
    EXPECT_FLOAT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 3), 0.0f);
}

TEST_F(NoiseSystemTest, TheMostNoisyNoiseIsTheLoudestThenTheNearestThenTheOlder)
{
    // Equally loud (both within their minimum range): the nearer one wins though it came later.
    Add(4.0f, 10.0f, 5.0f, 15.0f, 1);
    // This one lies 2 m away against 4 m for the first. The negative x shows that distance counts
    // and not the coordinate.
    Add(-2.0f, 10.0f, 5.0f, 15.0f, 2);
    float heard = 0.0f;
    EXPECT_EQ(noises.GetMostNoisyNoise(origin, &heard), noises.GetNoise(1));
    EXPECT_FLOAT_EQ(heard, 10.0f);
    // Equally loud and equally near: the older one.
    Add(2.0f, 10.0f, 5.0f, 15.0f, 3);
    // The new noise at +2 ties with the one at -2 in loudness and distance, and a tie does not
    // replace the earlier find. The loudness pointer may be null when the caller does not want it.
    EXPECT_EQ(noises.GetMostNoisyNoise(origin, nullptr), noises.GetNoise(1));
    // Louder beats nearer.
    Add(30.0f, 20.0f, 40.0f, 50.0f, 4);
    // At 30 m the noise is inside its own minimum range of 40, so it keeps its full 20 and beats
    // the 10 of the nearer ones.
    EXPECT_EQ(noises.GetMostNoisyNoise(origin, &heard), noises.GetNoise(3));
    EXPECT_FLOAT_EQ(heard, 20.0f);
}

TEST_F(NoiseSystemTest, NoNoiseHeardGivesNullAndLoudnessZero)
{
    float heard = -1.0f;
    EXPECT_EQ(noises.GetMostNoisyNoise(origin, &heard), nullptr);
    EXPECT_EQ(heard, 0.0f);
    // At 20 m the noise is past its maximum range of 15, so the list is not empty but nothing is
    // heard.
    Add(20.0f, 10.0f, 5.0f, 15.0f);
    heard = -1.0f;
    EXPECT_EQ(noises.GetMostNoisyNoise(origin, &heard), nullptr);
    EXPECT_EQ(heard, 0.0f);
}

TEST_F(NoiseSystemTest, AnUltimateNoiseOfTheTeamIsHeardAnywhere)
{
    AddUltimate(5000.0f, 1);
    const VECTOR3 positions[] = {origin, VECTOR3(-900.0f, 40.0f, 12.0f)};
    for (const VECTOR3& position : positions) {
        // Even a radius of zero finds the noise, so for an ultimate noise the distance is not
        // considered at all.
        for (const float radius : {0.0f, 1.0f, 100.0f}) {
            bool ultimate = false;
            EXPECT_TRUE(noises.IsNoiseAtPositionFromTeam(position, radius, 1, &ultimate)) << radius;
            EXPECT_TRUE(ultimate);
            // The flag pointer is optional, and the answer is the same without it.
            EXPECT_TRUE(noises.IsNoiseAtPositionFromTeam(position, radius, 1, nullptr)) << radius;
        }
    }
    // The flag starts true to show that the call clears it even when it finds nothing.
    bool ultimate = true;
    EXPECT_FALSE(noises.IsNoiseAtPositionFromTeam(origin, 100.0f, 2, &ultimate)) << "another team's noise";
    EXPECT_FALSE(ultimate);
}

TEST_F(NoiseSystemTest, ANearNoiseCountsWithinTheRadiusInclusiveAndTheScanGoesOnForAnUltimateOne)
{
    // The noise fades out at 1 m, so at the origin, 3 m away, its loudness is zero. It is found
    // all the same, because this query compares distance with the radius and ignores volume and
    // ranges.
    Add(3.0f, 1.0f, 0.0f, 1.0f, 1);
    bool ultimate = true;
    EXPECT_TRUE(noises.IsNoiseAtPositionFromTeam(origin, 3.0f, 1, &ultimate));
    EXPECT_FALSE(ultimate);
    EXPECT_FALSE(noises.IsNoiseAtPositionFromTeam(origin, 2.9f, 1, &ultimate));
    EXPECT_FALSE(noises.IsNoiseAtPositionFromTeam(origin, 3.0f, 2, nullptr));

    AddUltimate(800.0f, 1);
    // The near noise comes first in the list and would already settle the answer. The scan has to
    // go on to the second one to set the flag, though that one is 800 m away.
    EXPECT_TRUE(noises.IsNoiseAtPositionFromTeam(origin, 3.0f, 1, &ultimate));
    EXPECT_TRUE(ultimate) << "the near noise does not end the scan while the flag is asked for";
}

TEST_F(NoiseSystemTest, ANoiseLivesUntilItsElapsedTimeExceedsItsDuration)
{
    Add(0.0f, 1.0f, 0.0f, 1.0f, 1, 1.0f);
    // After this step 0.6 is not above the duration of 1, so the noise stays. The next step brings
    // it to 1.2 and removes it.
    noises.AdvanceTime(0.6f);
    ASSERT_EQ(noises.GetNoiseCount(), 1);
    EXPECT_FLOAT_EQ(noises.GetNoise(0)->elapsed, 0.6f);
    noises.AdvanceTime(0.6f);
    EXPECT_EQ(noises.GetNoiseCount(), 0);

    // Removal keeps the others in the order they were made.
    Add(1.0f, 1.0f, 0.0f, 1.0f, 1, 3.0f);
    // The short noises stand second and last, so the removal has to close a gap and also drop the
    // tail. The noises at 1 and 3 m move up to places 0 and 1, each aged by exactly one step, so
    // none is skipped or aged twice.
    Add(2.0f, 1.0f, 0.0f, 1.0f, 1, 0.5f);
    Add(3.0f, 1.0f, 0.0f, 1.0f, 1, 3.0f);
    Add(4.0f, 1.0f, 0.0f, 1.0f, 1, 0.5f);
    noises.AdvanceTime(1.0f);
    ASSERT_EQ(noises.GetNoiseCount(), 2);
    EXPECT_EQ(noises.GetNoise(0)->position.x, 1.0f);
    EXPECT_EQ(noises.GetNoise(1)->position.x, 3.0f);
    EXPECT_FLOAT_EQ(noises.GetNoise(1)->elapsed, 1.0f);
}

TEST_F(NoiseSystemTest, TheDescriptorFormCarriesAllFiveValuesAndTheNumericFormsAreNeverUltimate)
{
    // The address is made up and must never be dereferenced. The noise system carries the pointer,
    // and the test compares it.
    BaseObject* const source = reinterpret_cast<BaseObject*>(uintptr_t(0x1000));
    NoiseDescriptor descriptor{2.0f, true, 30.0f, 4.0f, 9.0f};
    noises.scNoise(VECTOR3(1.0f, 2.0f, 3.0f), 7u, &descriptor, source);
    noises.scNoise(1.5f, VECTOR3(4.0f, 5.0f, 6.0f), 8.0f, 1.0f, 2.0f, 3u, nullptr);
    // The four numbers from 11 to 14 differ from everything expected below, so one that landed in
    // a compared field would show up as a mismatch.
    noises.scNoise(0.5f, origin, 6.0f, 0.5f, 1.5f, 2u, 11.0f, 12.0f, 13.0f, 14.0f, source);
    ASSERT_EQ(noises.GetNoiseCount(), 3);

    struct Expected {
        float x, duration, volume, min_range, max_range;
        int32_t team;
        bool ultimate;
        BaseObject* source;
    };
    const Expected expected[] = {{1.0f, 2.0f, 30.0f, 4.0f, 9.0f, 7, true, source},
                                 {4.0f, 1.5f, 8.0f, 1.0f, 2.0f, 3, false, nullptr},
                                 {0.0f, 0.5f, 6.0f, 0.5f, 1.5f, 2, false, source}};
    for (int32_t i = 0; i < 3; ++i) {
        const NoiseInfo& n = *noises.GetNoise(i);
        const Expected& e = expected[i];
        EXPECT_EQ(n.position.x, e.x) << i;
        EXPECT_EQ(n.duration, e.duration) << i;
        EXPECT_EQ(n.volume, e.volume) << i;
        EXPECT_EQ(n.min_range, e.min_range) << i;
        EXPECT_EQ(n.max_range, e.max_range) << i;
        EXPECT_EQ(n.team, e.team) << i;
        EXPECT_EQ(n.ultimate, e.ultimate) << i;
        EXPECT_EQ(n.source, e.source) << i;
        // No time has been advanced, so each way of making a noise has to leave its age at zero.
        EXPECT_EQ(n.elapsed, 0.0f) << i;
    }
}

TEST_F(NoiseSystemTest, ANoiseThatLastsNoTimeIsNeverMade)
{
    // Every ordered comparison with NaN is false. A check for "duration <= 0" would let it in, and
    // "elapsed > duration" would never remove it, so a noise may enter only if its duration is
    // greater than zero.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A null descriptor gives no duration, so this makes no noise either.
    noises.scNoise(origin, 1u, nullptr, nullptr);
    for (const float duration : {0.0f, -1.0f, nan}) {
        NoiseDescriptor descriptor;
        descriptor.duration = duration;
        noises.scNoise(origin, 1u, &descriptor, nullptr);
        noises.scNoise(duration, origin, 1.0f, 0.0f, 1.0f, 1u, nullptr);
        noises.scNoise(duration, origin, 1.0f, 0.0f, 1.0f, 1u, 0.0f, 0.0f, 0.0f, 0.0f, nullptr);
    }
    EXPECT_EQ(noises.GetNoiseCount(), 0) << "a duration that is not a number would never run out";
}

TEST_F(NoiseSystemTest, ANoiseEntersWithNoTimeElapsed)
{
    NoiseInfo info;
    info.duration = 2.0f;
    // If this age were kept, the step of 1 second would bring it to 2.9, past the duration of 2,
    // and the noise would be gone. It enters at 0 instead and stands at 1 afterwards.
    info.elapsed = 1.9f;
    noises.Noise(info);
    noises.AdvanceTime(1.0f);
    ASSERT_EQ(noises.GetNoiseCount(), 1);
    EXPECT_FLOAT_EQ(noises.GetNoise(0)->elapsed, 1.0f);
}

TEST_F(NoiseSystemTest, InitializeAndResetDropEveryNoiseAndListener)
{
    for (const bool reset : {false, true}) {
        Add(0.0f, 1.0f, 0.0f, 1.0f);
        // A lambda without captures converts to the plain function pointer that the list stores.
        noises.RegisterNoiseEventCallback([](NoiseInfo*) {});
        if (reset) noises.Reset();
        else noises.Initialize();
        EXPECT_EQ(noises.GetNoiseCount(), 0) << reset;
        EXPECT_EQ(noises.GetListenerCount(), 0) << reset;
    }
}

// ---- Listeners

std::vector<std::string> g_heard;
// HearA overwrites this on each call, so it holds the pointer from the latest one.
NoiseInfo* g_first_given = nullptr;

void HearA(NoiseInfo* info)
{
    // The pointer is kept for comparing addresses. It is good only until the noise list changes,
    // since the list may then move or drop its entries.
    g_first_given = info;
    g_heard.push_back("a" + std::to_string(int(info->volume)));
}
void HearB(NoiseInfo* info) { g_heard.push_back("b" + std::to_string(int(info->volume))); }
void HearC(NoiseInfo*) { g_heard.push_back("c"); }

// Makes a noise of its own on hearing the first one.
void Echo(NoiseInfo* info)
{
    // The entry is written before the nested noise is made, so the log shows the order in which
    // the calls began.
    g_heard.push_back("echo" + std::to_string(int(info->volume)));
    // The check on the volume ends the recursion: the noise made here has volume 2, and hearing it
    // makes no further one.
    if (info->volume == 1.0f) NoiseSystem::GetInstance()->scNoise(1.0f, info->position, 2.0f, 0.0f, 1.0f, 1u, nullptr);
}

class NoiseListenerTest : public NoiseSystemTest {
protected:
    NoiseListenerTest()
    {
        // The log is a global that outlives each test, so it is emptied here. The base fixture has
        // already made the system by then.
        g_heard.clear();
        g_first_given = nullptr;
    }
};

TEST_F(NoiseListenerTest, ListenersHearTheStoredCopyInRegistrationOrder)
{
    noises.RegisterNoiseEventCallback(&HearA);
    // A null callback is not stored, which is why the count below is 3. Registering HearA twice
    // does store it twice, and it is called once for each.
    noises.RegisterNoiseEventCallback(nullptr);
    noises.RegisterNoiseEventCallback(&HearB);
    noises.RegisterNoiseEventCallback(&HearA);
    EXPECT_EQ(noises.GetListenerCount(), 3);
    Add(0.0f, 4.0f, 0.0f, 1.0f);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"a4", "b4", "a4"}));
    // The listener gets the address of the entry in the list, so anything it changed would change
    // the stored noise.
    EXPECT_EQ(g_first_given, noises.GetNoise(0));
}

TEST_F(NoiseListenerTest, UnregisteringRemovesTheFirstRegistrationOnly)
{
    noises.RegisterNoiseEventCallback(&HearA);
    noises.RegisterNoiseEventCallback(&HearB);
    noises.RegisterNoiseEventCallback(&HearA);
    noises.UnregisterNoiseEventCallback(&HearA);
    // HearC was never registered, and neither it nor null disturbs the list. What is left is HearB
    // and the second HearA, in that order.
    noises.UnregisterNoiseEventCallback(&HearC);
    noises.UnregisterNoiseEventCallback(nullptr);
    Add(0.0f, 4.0f, 0.0f, 1.0f);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"b4", "a4"}));
    noises.ClearCBList();
    Add(0.0f, 5.0f, 0.0f, 1.0f);
    // The size is still 2, so the noise of volume 5 reached nobody.
    EXPECT_EQ(g_heard.size(), 2u);
}

TEST_F(NoiseListenerTest, AListenerThatMakesNoiseLeavesTheLaterListenersTheirOwnNoise)
{
    noises.RegisterNoiseEventCallback(&Echo);
    noises.RegisterNoiseEventCallback(&HearB);
    // Enough noises that the echo's one moves the list to new storage.
    for (int i = 0; i < 3; ++i) Add(0.0f, 9.0f, 0.0f, 1.0f);
    // The three filler noises were heard too, so their entries are dropped before the call that
    // matters.
    g_heard.clear();
    Add(0.0f, 1.0f, 0.0f, 1.0f);
    // Echo hears 1 and makes noise 2, which both listeners hear in full before the outer call goes
    // on to HearB. HearB must then still get volume 1, so the outer call cannot rely on a pointer
    // taken before the list grew.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"echo1", "echo2", "b2", "b1"}));
    EXPECT_EQ(noises.GetNoiseCount(), 5);
}

// ---- Multiplayer

TEST_F(NoiseSystemTest, InMultiplayerNoNoiseIsMadeAndNoneIsFound)
{
    // These two are made in single player, and they are the noises the queries below must hide.
    AddUltimate(0.0f, 1);
    Add(0.0f, 10.0f, 5.0f, 15.0f, 1);
    const float single_player = noises.GetNoiseAtPositionFromTeam(origin, 1);
    // If this were zero, the comparison at the end of the test would also pass for noises that had
    // been lost.
    ASSERT_GT(single_player, 0.0f);
    for (const int32_t session : {int32_t(SessionManager::SESSION_SERVER), int32_t(SessionManager::SESSION_CLIENT)}) {
        SessionManager::SetSessionType(session);
        g_heard.clear();
        noises.RegisterNoiseEventCallback(&HearC);
        Add(1.0f, 10.0f, 5.0f, 15.0f, 1);
        noises.Noise(NoiseInfo{});
        // The count stays at 2: a multiplayer session hides the stored noises from the queries but
        // does not remove them.
        EXPECT_EQ(noises.GetNoiseCount(), 2) << session;
        EXPECT_TRUE(g_heard.empty()) << session;
        float heard = -1.0f;
        EXPECT_EQ(noises.GetMostNoisyNoise(origin, &heard), nullptr) << session;
        EXPECT_EQ(heard, 0.0f) << session;
        EXPECT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 1), 0.0f) << session;
        bool ultimate = true;
        EXPECT_FALSE(noises.IsNoiseAtPositionFromTeam(origin, 10.0f, 1, &ultimate)) << session;
        EXPECT_FALSE(ultimate) << session;
        // Otherwise HearC would be registered a second time in the next session's round.
        noises.ClearCBList();
    }
    SessionManager::ResetSessionType();
    EXPECT_EQ(noises.GetNoiseAtPositionFromTeam(origin, 1), single_player) << "the single-player noises are heard again";
}

// The first check needs a process without an instance, so any earlier test that made one must have
// destroyed it. GetExisting never creates one, unlike GetInstance.
TEST(NoiseSystemInstance, GetInstanceMakesOneInstanceAndDestroyEndsIt)
{
    EXPECT_EQ(NoiseSystem::GetExisting(), nullptr);
    NoiseSystem::Create();
    NoiseSystem* made = NoiseSystem::GetExisting();
    ASSERT_NE(made, nullptr);
    // A second Create keeps the first instance, so pointers to it stay valid. A second Destroy, at
    // the end, likewise does nothing.
    NoiseSystem::Create();
    EXPECT_EQ(NoiseSystem::GetInstance(), made);
    NoiseSystem::Destroy();
    EXPECT_EQ(NoiseSystem::GetExisting(), nullptr);
    NoiseSystem::Destroy();
}

}  // namespace
