// The idle behaviour on a bot whose character has the AI controller: stopping a standing or a
// walking character, the start transition towards the target, the idle animations and their
// waits, the turn to the target with the template's turn animations, and its record; and the demo
// soldier as the build made him, whose idle behaviour finds his standing fidgets and the turns his
// template names, who kneels down into the woods' crouched crossing between two points, and who
// steps over the woods' fallen log on its crossing node.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/PointFixtures.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/behaviour/StandBehaviourFixture.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "support/ActorFiles.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

class BehaviourIdleTest : public ::testing::Test, public StandBehaviourFixture {
protected:
    AIIdleParams& Section() { return *AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_SCRIPT].idle; }
    void Walk(AIBot& bot)
    {
        ASSERT_TRUE(Controller(bot).Move(MT_WALK, MDT_FORWARD, 0));
        ASSERT_EQ(Controller(bot).GetMovementType(), MT_WALK);
    }

    AIBot& bot = AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
};

TEST_F(BehaviourIdleTest, AStandingCharacterIdlesAtOnceAndTakesTheFlagsStageOnlyAtItsFirstIdle)
{
    ASSERT_EQ(Controller(bot).GetStage(), 0);
    auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE, 0x40);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->GetFlags(), 0x40u);
    EXPECT_EQ(idle->GetStatus(), AIBS_RUNNING);
    Step(bot);
    EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE);
    EXPECT_EQ(Controller(bot).GetStage(), 0) << "the start leaves a standing character's stage alone";
    EXPECT_GE(idle->GetWait(), 0.0f);
    EXPECT_LT(idle->GetWait(), AIBehaviourIdle::kFirstWaitMax);

    // The first wait runs out within 0.1 s: the stage changes and an idle animation plays.
    int steps = 0;
    while (!Controller(bot).IsPlayingIdle() && steps < 10) {
        Step(bot);
        ++steps;
        EXPECT_EQ(idle->GetStatus(), AIBS_DONE) << "between idle animations";
    }
    EXPECT_LE(float(steps) * kStep, AIBehaviourIdle::kFirstWaitMax + kStep);
    EXPECT_EQ(Playing(bot), "idle,stand,standing,noaim,noinjury");
    EXPECT_EQ(Controller(bot).GetStage(), 2);
    EXPECT_GE(idle->GetWait(), Section().wait_min_time);
    EXPECT_LT(idle->GetWait(), Section().wait_max_time);
    Step(bot);
    EXPECT_EQ(idle->GetStatus(), AIBS_RUNNING) << "while the idle animation plays";
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE) << "the idle never posts feedback";
}

TEST_F(BehaviourIdleTest, AWalkingCharacterWithoutTransitionIsStoppedInTheFlagsStageThenIdles)
{
    Walk(bot);
    auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE, 0x10);
    bot.SendBehaviourParam(AIBC_NEAR_HIT);
    EXPECT_EQ(idle->GetFlags(), 0x10u) << "commands leave the flags alone";
    Step(bot);
    EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_WAIT_TRANSITION);
    EXPECT_EQ(Controller(bot).GetMovementType(), MT_STAND);
    Step(bot);
    EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE);
    EXPECT_EQ(Playing(bot), "idle,stand,upright,noaim,noinjury");
}

TEST_F(BehaviourIdleTest, AWalkingCharacterThatNeedsATransitionTurnsTowardsItsTargetOrIsStoppedWhenRefused)
{
    struct Case {
        float target_x;
        uint32_t flags;
        int32_t state;  // after the first step
        bool transition;
    };
    // Only a right turn has a transition clip: the left one changes state at once. Stage 1 has no
    // standing clip: the request is refused, and the character is stopped where it stands.
    for (const Case c : {Case{5.0f, 0x10, AIBehaviourIdle::STATE_WAIT_TRANSITION, true},
                         Case{-5.0f, 0x10, AIBehaviourIdle::STATE_IDLE, false},
                         Case{-5.0f, 0x20, AIBehaviourIdle::STATE_WAIT_TRANSITION, false}}) {
        Controller(bot).SetPosition(VECTOR3(0.0f), false);
        Face(bot, 0.0f);
        Walk(bot);
        bot.SetCustomTarget(&Target(VECTOR3(c.target_x, 0.0f, 0.0f)));
        bot.SetTransition(2, 1);
        auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE, c.flags);
        Step(bot);
        EXPECT_EQ(idle->GetState(), c.state) << c.target_x << " " << c.flags;
        EXPECT_EQ(Controller(bot).GetMovementType(), MT_STAND) << c.target_x << " " << c.flags;
        EXPECT_EQ(Controller(bot).GetStage(), 0) << c.target_x << " " << c.flags;
        EXPECT_EQ(Controller(bot).IsPlayingTransition(), c.transition) << c.target_x << " " << c.flags;
        for (int i = 0; i < 20 && idle->GetState() == AIBehaviourIdle::STATE_WAIT_TRANSITION; ++i) Step(bot);
        EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE) << c.target_x << " " << c.flags;
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

TEST_F(BehaviourIdleTest, TheTurnToTheTargetPlaysTheTemplatesTurnOnTheSideOfTheYawDifference)
{
    const int32_t left = Controller(bot).LoadSpecialAnim("anims/ai/turn_l90.ani");
    const int32_t right = Controller(bot).LoadSpecialAnim("anims/ai/turn_r90.ani");
    ASSERT_GE(left, asAnimationMixer::kSpecialBase);
    ASSERT_GE(right, asAnimationMixer::kSpecialBase);
    controllers.anim.settle();
    struct Case {
        VECTOR3 target;  // the character stands at the origin facing +z
        int32_t left_id, right_id;
        int32_t playing;  // -1: no turn, back to idling
    };
    const Case cases[] = {
        {VECTOR3(0.25f, 0.0f, -5.0f), left, right, right},
        {VECTOR3(-0.25f, 0.0f, -5.0f), left, right, left},
        // Exactly behind, the yaw difference comes out as +pi.
        {VECTOR3(0.0f, 0.0f, -5.0f), left, right, right},
        {VECTOR3(5.0f, 0.0f, 0.5f), left, right, -1},
        {VECTOR3(-0.25f, 0.0f, -5.0f), -1, right, -1},
    };
    for (const Case& c : cases) {
        Section().anim_turn_left90_id = c.left_id;
        Section().anim_turn_right90_id = c.right_id;
        bot.SetCustomTarget(&Target(c.target));
        auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE);
        Step(bot);
        ASSERT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE);
        bot.SetNeedTurnToTarget(true);
        Step(bot);
        EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_TURN_TO_TARGET) << c.target.x << " " << c.playing;
        EXPECT_FALSE(bot.NeedTurnToTarget()) << "the request is taken";
        Step(bot);
        if (c.playing == -1) {
            EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE) << c.target.x << " " << c.playing;
        } else {
            EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_TURN_TO_TARGET) << c.target.x << " " << c.playing;
            EXPECT_EQ(Playing(bot), "special #" + std::to_string(c.playing)) << c.target.x << " " << c.playing;
        }
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
    // Without a target the turn request only ends the idle's wait for it.
    bot.SetCustomTarget(nullptr);
    auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE);
    Step(bot);
    bot.SetNeedTurnToTarget(true);
    Step(bot);
    Step(bot);
    EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_IDLE);
}

TEST_F(BehaviourIdleTest, SaveLoadSaveGivesTheSameBytesAndAStateOutsideTheFourFails)
{
    Walk(bot);
    auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE, 0x20);
    Step(bot);
    ExpectRecordRoundTrip(*idle, 5 + 16);
    ExpectStatesRejected(*idle, {-1, 4});
    // Through the bot: its record names the type, and loading binds a pooled idle again.
    ExpectBotRoundTrip(bot, AIBT_IDLE);
}

// The soldier's descriptor, clips and the AI's shared special animations from the build's demo
// data on the biped's skeleton (whose bones the soldier shares), given to a bot of the standing
// behaviours' manager.
class DemoSoldierIdleTest : public ::testing::Test, public StandBehaviourFixture {
protected:
    DemoSoldierIdleTest()
    {
        AnimFixture& anim = controllers.anim;
        anim.DemoMesh("animations/stage2", "Models/test/biped.msh");
        demo = anim.managers.descriptors->create("anim\\actors\\human.def");
        demo->LoadAllAnimations();
        anim.settle();
        asActorAnimationMixer* mixer = bot.GetActor()->GetAnimationMixer();
        mixer->SetMeshContainer(soldier);
        mixer->SetAnimationDescriptor(demo);
        anim.settle();
        Controller(bot).OnAnimDescChanged();
    }
    ~DemoSoldierIdleTest() override { bot.SetBehaviour(nullptr, 0); }

    AIIdleParams& Section() { return *AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_SCRIPT].idle; }
    // The file of the descriptor clip the soldier plays; "" when none.
    std::string PlayingFile()
    {
        const int32_t index = bot.GetActor()->GetAnimationMixer()->GetPlayingAnimationIndex();
        const asAnimationDescription* entry = demo->GetAnimationDescription(index);
        return entry && entry->clip ? entry->clip->GetFileName() : "";
    }
    // The soldier template's (data/ai/human_soldier.xml) name of the attribute.
    static std::string TemplateName(const char* attribute)
    {
        const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data" / "ai" / "human_soldier.xml");
        const std::string text(bytes.begin(), bytes.end());
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(std::string(attribute) + "=\"([^\"]+)\""))) return "";
        return m[1].str();
    }

    // Before the bot, whose figure's folder "models" would hide the demo's "Models" from the
    // loader, which finds folders without regard to case.
    MeshContainer* soldier = controllers.anim.DemoMesh("anim/actors", "Models/test/biped.msh");
    AIBot& bot = AddBot(1, VECTOR3(0.0f, 0.0f, 0.0f));
    SPtrReference<asAnimationDescriptor> demo;
};

TEST_F(DemoSoldierIdleTest, TheIdleBehaviourPlaysTheSoldiersFidgetsBetweenItsWaits)
{
    Section().wait_min_time = 0.1f;
    Section().wait_max_time = 0.2f;
    auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE);
    ASSERT_NE(idle, nullptr);
    std::set<std::string> played;
    for (int step = 0; step < 30 * 60 && played.size() < 2; ++step) {
        Step(bot);
        if (Controller(bot).IsPlayingIdle()) played.insert(PlayingFile());
    }
    EXPECT_EQ(played, (std::set<std::string>{"anim\\actors\\idle_fidget.ani", "anim\\actors\\look_around.ani"}));
}

TEST_F(DemoSoldierIdleTest, TheTurnsTheTemplateNamesLoadAndPlayTowardsATargetBehind)
{
    struct Case {
        const char* attribute;
        float target_x;  // the soldier stands at the origin facing +z; the target is behind him
    };
    for (const Case& c : {Case{"anim_turn_left90", -0.25f}, Case{"anim_turn_right90", 0.25f}}) {
        SCOPED_TRACE(c.attribute);
        const std::string name = TemplateName(c.attribute);
        ASSERT_FALSE(name.empty());
        const int32_t index = Controller(bot).LoadSpecialAnim(name.c_str());
        ASSERT_GE(index, asAnimationMixer::kSpecialBase) << name;
        controllers.anim.settle();
        Section().anim_turn_left90_id = Section().anim_turn_right90_id = -1;
        (c.target_x < 0.0f ? Section().anim_turn_left90_id : Section().anim_turn_right90_id) = index;
        bot.SetCustomTarget(&Target(VECTOR3(c.target_x, 0.0f, -5.0f)));
        auto* idle = Bind<AIBehaviourIdle>(bot, AIBT_IDLE);
        Step(bot);
        bot.SetNeedTurnToTarget(true);
        Step(bot);
        Step(bot);
        EXPECT_EQ(idle->GetState(), AIBehaviourIdle::STATE_TURN_TO_TARGET);
        EXPECT_EQ(Playing(bot), "special #" + std::to_string(index));
        bot.SetBehaviour(nullptr, 0);
        LetAnimationsEnd(bot);
    }
}

// The woods' link helper "patrol_crossing": no animation, looping, the "crouch" pack, walking.
class CrouchedCrossing : public AIAnimationPoint {
public:
    CrouchedCrossing()
    {
        m_stage = kCrouchStage;
        setLoop(true);
        setMovementType(MT_WALK);
        setAimType(0);
    }
    static constexpr int32_t kCrouchStage = 3;
};

// A soldier done at one point walks to the next over the crouched helper: he starts the
// crossing with the descriptor's kneel-down, not by sliding straight into the crouched walk.
TEST_F(DemoSoldierIdleTest, TheSoldierKneelsDownIntoACrouchedCrossing)
{
    auto* here = new TestPoint();
    auto* next = new TestPoint();
    auto* helper = new CrouchedCrossing();
    const struct {
        TransformObject* object;
        uint32_t id;
        VECTOR3 at;
    } placed[] = {{here, 50, VECTOR3(0.0f)}, {next, 51, VECTOR3(0.0f, 0.0f, 6.0f)}, {helper, 52, VECTOR3(0.0f, 0.0f, 3.0f)}};
    for (const auto& p : placed) {
        p.object->SetID(p.id);
        controllers.scene.world.AddObjectToWorld(p.object, true);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(p.at);
        p.object->SetCurrentMatrix(place);
    }
    here->SetType(OT_AI_ACTION_POINT);
    next->SetType(OT_AI_ACTION_POINT);
    here->LinkObject(next->GetID(), 1);
    here->SetLinkHelperID(0, helper->GetID());
    here->SetLock(bot.GetIndex());
    bot.SetBaseActionPoint(here);
    bot.SetAction(AIBA_AT_POINT);
    ASSERT_EQ(helper->GetAnimationID(), -1);

    ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true));
    ASSERT_EQ(bot.GetAnimationPoint(), helper);
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    std::set<std::string> transitions;
    int32_t stage = -1;
    for (int step = 0; step < 30 && transitions.empty(); ++step) {
        Step(bot, true);
        if (Controller(bot).IsPlayingTransition()) transitions.insert(PlayingFile());
        stage = Controller(bot).GetAnimState()[AAS_STAGE];
    }
    EXPECT_EQ(transitions, (std::set<std::string>{"anim\\actors\\stand_to_crouch.ani"}));
    EXPECT_EQ(stage, CrouchedCrossing::kCrouchStage) << "crossing crouched";
    next->Unlock(bot.GetIndex());
}

// The woods' fallen log names the crossing its usage 0 plays by category; the soldier's
// descriptor holds it, so a soldier reaching the log's node on his path steps over it.
TEST_F(DemoSoldierIdleTest, TheSoldierStepsOverTheWoodsLogOnItsCrossingNode)
{
    const std::vector<uint8_t> log = ReadWholeFile(BinaryDir() / "demo_data" / "ai" / "obstacles" / "log.xml");
    ASSERT_FALSE(log.empty());
    controllers.anim.WriteText("ai/obstacles/log.xml", std::string(log.begin(), log.end()));
    const ActorCachesScope caches;  // the obstacle's template leaves the cache with the test
    AILocalObstacle obstacle;
    obstacle.setTemplate("ai/obstacles/log.xml");
    ASSERT_EQ(obstacle.GetAnimationsCount(), 1);
    EXPECT_STREQ(obstacle.GetAnimationCategory(0), "obstacle_step_over");

    constexpr int32_t kCrossing = 5;
    graph.GetPoint(kCrossing).SetObject(&obstacle);
    graph.GetPoint(kCrossing).SetUsage(0);
    auto* path = new AIPathResult();
    const struct {
        float z;
        bool special;
        int32_t index;
    } nodes[] = {{0.0f, false, -1}, {2.0f, true, kCrossing}, {4.0f, false, -1}, {6.0f, false, -1}};
    for (const auto& n : nodes) {
        AIPathNode node;
        node.position = VECTOR3(0.0f, 0.0f, n.z);
        node.obj_connection = n.special;
        node.index = n.index;
        path->nodes.Add(node);
    }
    bot.SetPath(path, false);
    auto* behaviour = Bind<AIBehaviourPath>(bot, AIBT_PATH);
    ASSERT_NE(behaviour, nullptr);
    for (int step = 0; step < 150 && behaviour->GetState() != AIBehaviourPath::STATE_SPECIAL_NODE; ++step)
        Step(bot, true);
    ASSERT_EQ(behaviour->GetState(), AIBehaviourPath::STATE_SPECIAL_NODE);
    Step(bot, true);
    EXPECT_TRUE(Controller(bot).IsPlayingSpecial());
    EXPECT_EQ(PlayingFile(), "anim\\actors\\step_over.ani");
    bot.SetBehaviour(nullptr, 0);
    graph.GetPoint(kCrossing).SetObject(nullptr);
}

}  // namespace
}  // namespace tvk::test
