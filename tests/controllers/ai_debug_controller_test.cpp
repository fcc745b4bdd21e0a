// The animation debug controller of actors: which held actions request which state changes, and
// that the AI controller's frame still runs after the keys.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerActorAIDebug.h"

namespace tvk::test {
namespace {

// Reads the actions a test holds and records every state request.
class KeyedDebugController : public csControllerActorAIDebug {
public:
    // A held action reads as fully pressed and any other as released. The key type is ignored, so
    // one name answers alike for a press and a hold query.
    float GetActionState(const char* action, eKeyType) override { return held.count(action) ? 1.0f : 0.0f; }
    int32_t ChangeState(const sChangeStateStruct& request, bool noTransition, float speed) override
    {
        // The request is recorded before the base class judges it, so a request that the
        // controller refuses still shows up in the list.
        requests.push_back(request);
        return csControllerActorAIDebug::ChangeState(request, noTransition, speed);
    }
    std::set<std::string> held;
    std::vector<sChangeStateStruct> requests;
};

// Puts a request in the column order of the case table, so a whole row compares in one step and a
// failure prints the seven numbers side by side.
std::vector<int32_t> Fields(const sChangeStateStruct& r)
{
    return {r.movementType, r.moveDirection, r.turn, r.stage, r.aimType, r.weaponType, r.actionPos};
}

class AIDebugControllerTest : public ::testing::Test {
protected:
    KeyedDebugController& Debug(BaseActor& actor)
    {
        // The cast is unchecked: it holds only for actors added with
        // AddActor<KeyedDebugController>.
        return *static_cast<KeyedDebugController*>(actor.GetControllerActor());
    }
    AIControllerFixture fixture;
};

TEST_F(AIDebugControllerTest, HeldActionsRequestTheirStates)
{
    // Stands in a row for a field the key leaves alone. "stage 3" gives {K, K, K, 2, K, K, K}:
    // stage 2 is requested and movement, aim and weapon stay as they are.
    constexpr int32_t K = 255;
    struct Case {
        const char* name;
        bool running;
        std::set<std::string> held;
        std::vector<int32_t> request;  // empty: no request
    };
    const Case cases[] = {
        {"stage 8 is the first cover stage", false, {"StageMod", "8"}, {K, K, K, 10, K, K, K}},
        {"stage 3", false, {"StageMod", "3"}, {K, K, K, 2, K, K, K}},
        {"stage 0", false, {"StageMod", "0"}, {K, K, K, 12, K, K, K}},
        {"a digit alone", false, {"3"}, {}},
        {"walk forward", false, {"Walk"}, {1, 0, 0, K, K, K, K}},
        {"stand", true, {"Stand"}, {0, K, K, K, K, K, K}},
        {"strafe while running", true, {"StrafeMod", "3"}, {2, 2, 0, K, K, K, K}},
        {"no strafe while standing", false, {"StrafeMod", "3"}, {}},
        {"strafe turn", true, {"StrafeTurnMod", "3"}, {K, 6, 2, K, K, K, K}},
        {"start with a turn", false, {"StartTransMod", "2"}, {2, 0, 1, 0, 0, K, K}},
        {"stop into stage 2", true, {"StopS2TransMod", "5"}, {0, K, 4, 2, 1, K, K}},
        {"stop into middle cover", true, {"StopCovMTransMod", "3"}, {0, K, 4, 11, 0, K, K}},
        {"stop into low cover", true, {"StopCovLTransMod", "1"}, {0, K, 0, 12, 0, K, K}},
        {"turn in a run", true, {"TurnInRun"}, {2, 4, 4, 0, 1, K, K}},
        {"aim", false, {"SwitchAim"}, {K, K, K, K, 1, K, K}},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // A new actor for each row keeps the state one key leaves behind from deciding what the
        // next key may request.
        Actor* soldier = fixture.AddActor<KeyedDebugController>(id++);
        KeyedDebugController& debug = Debug(*soldier);
        if (c.running) {
            ASSERT_TRUE(debug.Move(MT_RUN, 0, 0)) << c.name;
        }
        // Setting up the actor and the Move above may have recorded requests of their own. Without
        // this, front() below could be one of those instead of the key's.
        debug.requests.clear();
        debug.held = c.held;
        debug.AdvanceTime(1.0f / 30.0f);
        if (c.request.empty()) {
            EXPECT_TRUE(debug.requests.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(debug.requests.empty()) << c.name;
        // Only the first request of the frame is compared; what the rest of the frame requests
        // after it is not checked.
        EXPECT_EQ(Fields(debug.requests.front()), c.request) << c.name;
    }
}

TEST_F(AIDebugControllerTest, StageEightTakesTheActorIntoCover)
{
    Actor* soldier = fixture.AddActor<KeyedDebugController>(1);
    KeyedDebugController& debug = Debug(*soldier);
    debug.held = {"StageMod", "8"};
    debug.AdvanceTime(1.0f / 30.0f);
    EXPECT_EQ(debug.GetStage(), 10);
    EXPECT_TRUE(debug.IsInCover());
}

TEST_F(AIDebugControllerTest, YawKeysTurnByTheFrameTimeAndIdlePlays)
{
    Actor* soldier = fixture.AddActor<KeyedDebugController>(1);
    KeyedDebugController& debug = Debug(*soldier);
    const float yaw = debug.GetYaw();
    debug.held = {"IncYaw"};
    debug.AdvanceTime(0.25f);
    // The turn is one unit of yaw per second: a frame of 0.25 s adds 0.25.
    EXPECT_NEAR(debug.GetYaw(), yaw + 0.25f, 1e-5f);
    debug.held = {"DecYaw", "Idle"};
    debug.AdvanceTime(0.5f);
    // Starts from yaw + 0.25 and turns back for 0.5 s, which leaves yaw - 0.25. Idle is held in
    // the same frame, so both keys must take effect together.
    EXPECT_NEAR(debug.GetYaw(), yaw - 0.25f, 1e-5f);
    EXPECT_TRUE(debug.IsPlayingIdle());
}

}  // namespace
}  // namespace tvk::test
