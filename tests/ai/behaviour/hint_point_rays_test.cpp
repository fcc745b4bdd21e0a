// The hint points' rays: one per call, round-robin, to a point whose result is older than half a
// second and was asked for again; a wall of the world between the player's aim point and the point
// (raised to the player's aim height) hides it; nothing is cast without a player or a request; and
// each of the manager's line-of-sight tests is followed by one.
#include <gtest/gtest.h>

#include <memory>

#include "actors/ActorController.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/PackGroundFixture.h"

namespace tvk::test {
namespace {

// A controller that keeps an aim point and nothing else.
class AimController : public ActorController {
public:
    explicit AimController(const VECTOR3& at) : aim(at) {}
    csBaseController* GetBaseController() override { return nullptr; }
    bool GetLockAimPos(VECTOR3& out) override
    {
        out = aim;
        return true;
    }
    VECTOR3 aim;
};

uint8_t Result(const AIHintPoint& hint)
{
    uint8_t result = 0;
    hint.GetRaycastResult(&result);
    return result;
}

class HintRaysTest : public ::testing::Test {
protected:
    // The player at the origin, aimed at 1.5 m up.
    void AddPlayer()
    {
        player = w.AddPlayer(1, VECTOR3(0.0f));
        player->SetControllerActor(new AimController(VECTOR3(0.0f, 1.5f, 0.0f)));
    }
    AIHintPoint* AddHint(uint32_t id, const VECTOR3& at)
    {
        auto* hint = new AIHintPoint();
        hint->SetID(id);
        hint->SetPosition(at);
        w.world.AddObjectToWorld(hint, true);
        return hint;
    }
    AIEntitiesFunctions& entities() { return w.rig.ai.GetEntities(); }

    PhysicsScope physics;
    BotWorld w;
    BotCharacter* player = nullptr;
};

TEST_F(HintRaysTest, AWantedPointLearnsWhetherThePlayerSeesItAtHisAimHeight)
{
    // A wall 1 m high at z = 5 from x = -2 to 2; the points lie beyond it or beside it.
    PackGround wall(physics, 1, VECTOR3(0.0f, 0.0f, 5.0f), VECTOR3(4.0f, 1.0f, 0.5f));
    struct Case {
        const char* name;
        VECTOR3 at;
        float aim;  // the aim point's height above the player
        uint8_t result;
    };
    const Case cases[] = {
        {"behind the wall, aimed over it", VECTOR3(0.0f, 0.0f, 10.0f), 1.5f, AIHintPoint::kResultSeen},
        {"behind the wall, aimed below its top", VECTOR3(0.0f, 0.0f, 10.0f), 0.5f, 0},
        {"beside the wall", VECTOR3(10.0f, 0.0f, 10.0f), 0.5f, AIHintPoint::kResultSeen},
    };
    AddPlayer();
    uint32_t id = 10;
    for (const Case& c : cases) {
        static_cast<AimController*>(player->GetControllerActor())->aim = VECTOR3(0.0f, c.aim, 0.0f);
        AIHintPoint* hint = AddHint(id++, c.at);
        entities().Initialize();
        hint->SetRaycastNeedCheck();
        entities().NextRaycast();
        EXPECT_EQ(Result(*hint), c.result) << c.name;
        EXPECT_FLOAT_EQ(hint->GetRaycastResult(nullptr), 0.0f) << c.name;
    }
}

TEST_F(HintRaysTest, OnlyAnOldEnoughRequestIsTestedOnePerCallRoundRobin)
{
    AddPlayer();
    AIHintPoint* first = AddHint(10, VECTOR3(0.0f, 0.0f, 5.0f));
    AIHintPoint* unasked = AddHint(11, VECTOR3(0.0f, 0.0f, 6.0f));
    AIHintPoint* third = AddHint(12, VECTOR3(0.0f, 0.0f, 7.0f));
    entities().Initialize();
    ASSERT_EQ(entities().HintPoints_GetCount(), 3);

    // Nothing asked: the search goes round the three points for its sixteen looks.
    entities().NextRaycast();
    EXPECT_EQ(Result(*first), AIHintPoint::kResultUntested);
    EXPECT_EQ(entities().GetNextHint(), 16 % 3);

    first->SetRaycastNeedCheck();
    third->SetRaycastNeedCheck();
    entities().NextRaycast();
    EXPECT_EQ(Result(*third), AIHintPoint::kResultSeen) << "the first asked from the cursor on";
    EXPECT_EQ(Result(*first), AIHintPoint::kResultUntested | AIHintPoint::kResultNeedCheck) << "one a call";
    entities().NextRaycast();
    EXPECT_EQ(Result(*first), AIHintPoint::kResultSeen);
    EXPECT_EQ(Result(*unasked), AIHintPoint::kResultUntested);

    // Asked again at once: the result is too young until it has aged past half a second.
    first->SetRaycastNeedCheck();
    entities().NextRaycast();
    EXPECT_EQ(Result(*first), AIHintPoint::kResultSeen | AIHintPoint::kResultNeedCheck);
    first->AdvanceTime(0.5f);
    entities().NextRaycast();
    EXPECT_EQ(Result(*first), AIHintPoint::kResultSeen | AIHintPoint::kResultNeedCheck) << "0.5 s is not older";
    first->AdvanceTime(0.125f);
    entities().NextRaycast();
    EXPECT_EQ(Result(*first), AIHintPoint::kResultSeen);
}

TEST_F(HintRaysTest, WithoutAPlayerOrAHintPointNothingIsCast)
{
    entities().NextRaycast();
    AIHintPoint* hint = AddHint(10, VECTOR3(0.0f, 0.0f, 5.0f));
    entities().Initialize();
    hint->SetRaycastNeedCheck();
    entities().NextRaycast();
    EXPECT_EQ(Result(*hint), AIHintPoint::kResultUntested | AIHintPoint::kResultNeedCheck);
}

TEST_F(HintRaysTest, EachLineOfSightTestOfTheManagerIsFollowedByAHintRay)
{
    AddPlayer();
    player->SetTeamID(TEAM_PLAYER_FORCE);
    AIHintPoint* first = AddHint(10, VECTOR3(0.0f, 0.0f, 5.0f));
    AIHintPoint* second = AddHint(11, VECTOR3(0.0f, 0.0f, 6.0f));
    entities().Initialize();
    first->SetRaycastNeedCheck();
    second->SetRaycastNeedCheck();

    AIBot& bot = w.AddBot(20, VECTOR3(0.0f, 0.0f, -5.0f));
    bot.GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
    bot.GetActor()->SetFieldOfView(120.0f);
    EXPECT_FALSE(w.rig.ai.NextRaycast()) << "no bot has a target";
    EXPECT_EQ(Result(*first), AIHintPoint::kResultUntested | AIHintPoint::kResultNeedCheck);

    const SAIBotTargetItem item{player, 5.0f, 5.0f};
    bot.MergeTargetArray(&item, 1);
    bot.SetBestTargetAsCurrent();
    EXPECT_TRUE(w.rig.ai.NextRaycast());
    EXPECT_EQ(Result(*first), AIHintPoint::kResultSeen);
    EXPECT_EQ(Result(*second), AIHintPoint::kResultUntested | AIHintPoint::kResultNeedCheck);
    EXPECT_TRUE(w.rig.ai.NextRaycast());
    EXPECT_EQ(Result(*second), AIHintPoint::kResultSeen);
}

}  // namespace
}  // namespace tvk::test
