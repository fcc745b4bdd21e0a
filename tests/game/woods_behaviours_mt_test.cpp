// The low-level behaviours in the demo woods, played in this process as game_exe plays it at a
// fixed step of 1/30 s with seed 7, its frames not drawn. The bots are taken out of their moods'
// hands as the level scripts and the "AIBot" script class take them: the soldiers (whose every
// mood is the script mood) are stopped and wait for orders, the wolves go over to hard script,
// and the deer are switched off so that none wanders into a soldier's line of fire or a wolf's
// way. Each scenario then binds its behaviours through `AI::SetBehaviour` as the moods bind them
// and checks the bots' trace in the log, the feedback the behaviours post and where the
// characters go. The places come from the level: its objects by name and the points of its path
// graph.
//
// One load of the woods serves every scenario: each puts its characters where it needs them and
// the player back at his start (invincible, so that the soldiers' shots and the wolves' bites do
// not end the level).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIActionPointTree.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourActionPoint.h"
#include "ai/behaviour/AIBehaviourCirclingAnimal.h"
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIBehaviourCover.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIBotParameterBlocks.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ControllerActorAI.h"
#include "core/WorldTasks.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "physics/PhyFilter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "support/BulletRay.h"
#include "support/FixedRun.h"
#include "support/LogCapture.h"
#include "support/YardGame.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace tvk::test::woods_behaviours {
namespace {

constexpr const char* kWoods = "maps\\demo\\woods.qew";
constexpr float kStep = 1.0f / 30.0f;
// A second in, the level's script has shut the gate across the tree stand's track.
constexpr float kSettled = 1.5f;
constexpr uint32_t kPlayerId = 100;
// The path behaviour's stuck check comes every 2 s.
constexpr float kStuckInterval = 2.0f;

struct PlayedWoods {
    FixedRun fixed;
    LogCapture log;
    GameDependent_Talvek rules;
    YardGame game{rules, YardGame::Window::kSmall, kWoods};
    bool ready = false;
    VECTOR3 player_start{0.0f, 0.0f, 0.0f};
    float player_yaw = 0.0f;
};

template <class Type>
Type* Named(const char* name)
{
    return dynamic_cast<Type*>(BaseObject::GetByName(0, name));
}

AI& Manager() { return *AI::GetInstance(); }

BaseActor& Player() { return *dynamic_cast<BaseActor*>(BaseObject::GetObjectFromID(kPlayerId)); }

AIBot* BotOf(const char* name)
{
    auto* actor = Named<BaseActor>(name);
    return actor ? actor->GetBot() : nullptr;
}

bool NameStarts(const AIBot& bot, const char* prefix)
{
    const char* name = bot.GetActor() ? bot.GetActor()->GetName() : nullptr;
    return name && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

csControllerActorAI& ControllerOf(AIBot& bot) { return *dynamic_cast<csControllerActorAI*>(bot.GetController()); }

VECTOR3 Flat(VECTOR3 v)
{
    v.y = 0.0f;
    return v;
}

VECTOR3 FlatDirection(const VECTOR3& from, const VECTOR3& to)
{
    VECTOR3 d = Flat(to - from);
    d.MakeNormalized();
    return d;
}

// The soldier stops and waits for orders in his script mood (the "AIBot" method `Enable` with its
// stop), and the point his mood had him at is let go.
void TakeSoldierFromMood(AIBot& soldier)
{
    soldier.Enable(true);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(&soldier);
    soldier.SetAnimationPoint(nullptr);
    soldier.SetPath(nullptr, false);
}

// The file the mixer plays for the character; "" for a clip outside its descriptor.
std::string PlayingFile(BaseActor& character)
{
    asActorAnimationMixer* mixer = character.GetAnimationMixer();
    const asAnimationDescription* entry =
        mixer && !mixer->GetAnimationDescriptor().isNull()
            ? mixer->GetAnimationDescriptor()->GetAnimationDescription(mixer->GetPlayingAnimationIndex())
            : nullptr;
    return entry && entry->clip ? entry->clip->GetFileName() : "";
}

float Mean(const std::vector<float>& values)
{
    float sum = 0.0f;
    for (float v : values) sum += v;
    return values.empty() ? 0.0f : sum / float(values.size());
}

class WoodsBehaviours : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_woods = new PlayedWoods();
        YardGame& game = s_woods->game;
        s_woods->ready = game.Started() && game.RunUntil([] {
            return !WorldTaskRunning() && g_world && g_world->GetFrameCount() >= 1 && AI::GetInstance();
        }) && game.RunUntil([] { return g_world->GetTimeValue() >= kSettled; });
        if (!s_woods->ready) return;
        game.StopDrawing();
        BaseActor& player = Player();
        player.SetInvincible(true);
        s_woods->player_start = player.GetPosition();
        s_woods->player_yaw = mtGetYawFromDirVector(player.GetDirection());
        for (AIBot* bot : *Manager().GetBots()) {
            if (NameStarts(*bot, "deer_"))
                bot->Disable(true);
            else if (NameStarts(*bot, "wolf_"))
                bot->SwitchToHardScript(true);
            else
                TakeSoldierFromMood(*bot);
        }
        game.RunFrame();
    }
    static void TearDownTestSuite()
    {
        delete s_woods;
        s_woods = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_woods && s_woods->ready) << "the woods could not be played (is the demo data built?)";
        PutPlayer(s_woods->player_start, s_woods->player_yaw);
        m_log_mark = s_woods->log.size();
    }

    static void Frame() { s_woods->game.RunFrame(); }
    static float Now() { return g_world->GetTimeValue(); }
    static void PutPlayer(const VECTOR3& at, float yaw)
    {
        if (auto* controller = dynamic_cast<csControllerActor*>(Player().GetControllerActor()))
            controller->SetPositionAndYaw(at, yaw, false, false);
    }
    static void Place(AIBot& bot, const VECTOR3& at, const VECTOR3& facing)
    {
        bot.ForceToPoint(at, facing);
        Frame();
    }
    static AIBot& Soldier(const char* name)
    {
        AIBot* soldier = BotOf(name);
        EXPECT_NE(soldier, nullptr) << name;
        TakeSoldierFromMood(*soldier);
        return *soldier;
    }
    // The log's lines since the scenario began that the pattern finds.
    std::vector<std::string> Logged(const std::string& pattern) const
    {
        const std::regex re(pattern);
        std::vector<std::string> lines;
        for (const std::string& text : s_woods->log.texts(m_log_mark))
            if (std::regex_search(text, re)) lines.push_back(text);
        return lines;
    }

    // What a bound behaviour did step by step: the feedback of each step (the strongest the mood
    // layer read, without its "no behaviour"), whether it was seen done, and the bot's way.
    struct Run {
        std::vector<int32_t> feedback;
        std::vector<VECTOR3> way;
        bool done_seen = false;
        bool unbound = false;
    };
    // Steps until the bot no longer holds the behaviour, `seconds` of world time have passed or
    // `stop` answers true after a step, recording the run.
    template <class Stop>
    static Run Follow(AIBot& bot, AIBehaviour& behaviour, float seconds, Stop stop)
    {
        Run run;
        const auto frames = int(seconds / kStep + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Frame();
            const int32_t feedback = bot.GetMostImportantFeedback();
            if (feedback != AIFM_NONE && feedback != AIFM_NO_BEHAVIOUR) run.feedback.push_back(feedback);
            run.way.push_back(bot.GetPosition());
            if (bot.GetBehaviour() != &behaviour) {
                run.unbound = true;
                break;
            }
            run.done_seen = run.done_seen || behaviour.GetStatus() == AIBS_DONE;
            if (stop()) break;
        }
        return run;
    }
    static Run Follow(AIBot& bot, AIBehaviour& behaviour, float seconds)
    {
        return Follow(bot, behaviour, seconds, [] { return false; });
    }
    // A walk along the path the bot now holds, bound as the moods bind one: the template's default
    // movement.
    static AIBehaviourPath* Walk(AIBot& bot)
    {
        Manager().SetBehaviour(&bot, AIBT_PATH, AIBotFunctions::BotGetDefaultMoveParameters(&bot));
        return dynamic_cast<AIBehaviourPath*>(bot.GetBehaviour());
    }

    static PlayedWoods* s_woods;
    size_t m_log_mark = 0;
};

PlayedWoods* WoodsBehaviours::s_woods = nullptr;

// ---- Paths

// The tree stand south-west of the clearing: its pines, and the box round them.
struct Stand {
    std::vector<VECTOR3> pines;
    VECTOR3 min{1e9f, 0.0f, 1e9f};
    VECTOR3 max{-1e9f, 0.0f, -1e9f};

    Stand()
    {
        for (int i = 9; i <= 22; ++i) {
            auto* pine = Named<TransformObject>(("pine_" + std::to_string(i)).c_str());
            if (!pine) continue;
            const VECTOR3 p = pine->GetPosition();
            pines.push_back(p);
            min.x = std::min(min.x, p.x);
            min.z = std::min(min.z, p.z);
            max.x = std::max(max.x, p.x);
            max.z = std::max(max.z, p.z);
        }
    }
    VECTOR3 Middle() const { return (min + max) * 0.5f; }
    bool Holds(const VECTOR3& p) const { return p.x > min.x && p.x < max.x && p.z > min.z && p.z < max.z; }
    float NearestPine(const VECTOR3& p) const
    {
        float nearest = 1e9f;
        for (const VECTOR3& pine : pines) nearest = std::min(nearest, mtDistance2D(pine, p));
        return nearest;
    }
};

TEST_F(WoodsBehaviours, ASoldierGivenAPathRoundTheTreeStandsPinesReachesItsGoalAndUnbinds)
{
    const Stand stand;
    ASSERT_GE(stand.pines.size(), 10u);
    // From beside the stand's east row to beyond its west one, among the trees between.
    const float middle = stand.Middle().z;
    const VECTOR3 start(stand.max.x + 3.0f, 0.0f, middle), goal(stand.min.x - 3.0f, 0.0f, middle);
    AIBot& soldier = Soldier("soldier_1");
    Place(soldier, start, FlatDirection(start, goal));
    AIPathResult* path = AIBotFunctions::BotFindPath(&soldier, goal, true, false);
    ASSERT_NE(path, nullptr);
    soldier.SetPath(path, false);
    AIBehaviourPath* walk = Walk(soldier);
    ASSERT_NE(walk, nullptr);
    const Run run = Follow(soldier, *walk, 60.0f);

    EXPECT_TRUE(run.unbound) << "the walk unbinds itself at the goal";
    EXPECT_TRUE(run.done_seen);
    EXPECT_EQ(walk->GetStatus(), AIBS_INACTIVE);
    EXPECT_EQ(run.feedback, (std::vector<int32_t>{AIFM_NEAR_END, AIFM_FINISHED}));
    EXPECT_LT(mtDistance2D(soldier.GetPosition(), goal), 0.3f) << "put on the path's end";
    bool among_the_trees = false;
    float nearest = 1e9f;
    for (const VECTOR3& at : run.way) {
        among_the_trees = among_the_trees || stand.Holds(at);
        nearest = std::min(nearest, stand.NearestPine(at));
    }
    EXPECT_TRUE(among_the_trees) << "the way leads through the stand";
    EXPECT_GT(nearest, 0.5f) << "round its pines, clear of their trunks";
    // The trace: the path bound in the script mood, then nothing.
    const std::vector<std::string> changes = Logged("AI bot 'soldier_1': mood Script, action 0, behaviour");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NE(changes[0].find("behaviour 1 at"), std::string::npos) << changes[0];
    EXPECT_NE(changes[1].find("behaviour 0 at"), std::string::npos) << changes[1];
}

// The log across the stand's track is a local obstacle: the graph crosses it between object points
// on either side, and a soldier whose path takes such a crossing steps over the log with the
// obstacle's clip and walks on from its far side.
TEST_F(WoodsBehaviours, ASoldierCrossesTheLogAtItsObjectPointsWithTheSteppingOverClip)
{
    AIPathGraph& graph = *Manager().GetPathGraph();
    auto* log = Named<AILocalObstacle>("log_crossing");
    ASSERT_NE(log, nullptr);
    std::vector<int> crossing;
    for (int i = 0; i < graph.GetPointCount(); ++i)
        if (graph.GetPoint(i).GetObjectA() == log) crossing.push_back(i);
    ASSERT_GE(crossing.size(), 2u);
    // The crossing nearest the log's middle: its two points, one on either side.
    std::sort(crossing.begin(), crossing.end(), [&](int a, int b) {
        return mtDistance2D(graph.GetPoint(a).GetPosition(), log->GetPosition()) <
               mtDistance2D(graph.GetPoint(b).GetPosition(), log->GetPosition());
    });
    const VECTOR3 near_side = graph.GetPoint(crossing[0]).GetPosition();
    const VECTOR3 far_side = graph.GetPoint(crossing[1]).GetPosition();
    const VECTOR3 across = FlatDirection(near_side, far_side);
    const VECTOR3 start = near_side - across * 3.0f, goal = far_side + across * 3.0f;
    AIBot& soldier = Soldier("soldier_1");
    Place(soldier, start, across);
    AIPathResult* path = AIBotFunctions::BotFindPath(&soldier, goal, true, false);
    ASSERT_NE(path, nullptr);
    bool special = false;
    for (int i = 0; i < path->nodes.GetCount(); ++i)
        special = special || (path->nodes[i].obj_connection && path->nodes[i].index == crossing[0]);
    ASSERT_TRUE(special) << "the way crosses at the log's object point";
    soldier.SetPath(path, false);
    AIBehaviourPath* walk = Walk(soldier);
    ASSERT_NE(walk, nullptr);
    std::vector<std::string> crossing_clips;
    const Run run = Follow(soldier, *walk, 30.0f, [&] {
        if (walk->GetState() == AIBehaviourPath::STATE_SPECIAL_NODE && ControllerOf(soldier).IsPlayingSpecial()) {
            const std::string file = PlayingFile(*soldier.GetActor());
            if (crossing_clips.empty() || crossing_clips.back() != file) crossing_clips.push_back(file);
        }
        return false;
    });

    EXPECT_EQ(crossing_clips, std::vector<std::string>{"anim\\actors\\step_over.ani"});
    EXPECT_TRUE(run.unbound);
    EXPECT_EQ(run.feedback, (std::vector<int32_t>{AIFM_NEAR_END, AIFM_FINISHED})) << "no stop at the log";
    EXPECT_LT(mtDistance2D(soldier.GetPosition(), goal), 0.3f) << "across the log at the goal";
}

// The rock's faces: the direction from the rock out through the middle of the face that a ray
// towards the rock's middle meets most squarely, of those the rays from round it find.
VECTOR3 SquarestFace(const TransformObject& rock, const VECTOR3& preferred)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    VECTOR3 best = preferred;
    float best_score = -1.0f;
    const VECTOR3 middle = rock.GetPosition() + VECTOR3(0.0f, 0.4f, 0.0f);
    for (int degrees = 0; physics && degrees < 360; degrees += 5) {
        const float a = float(degrees) * 3.14159265f / 180.0f;
        const VECTOR3 out(std::sin(a), 0.0f, std::cos(a));
        PhyRaycastInput ray(middle + out * 4.0f, middle, PHY_FILTER_BULLET_NO_CLIP, false, nullptr);
        PhyRaycastOutput hit;
        physics->WorldRayCast(ray, hit);
        if (!hit.hit) continue;
        VECTOR3 normal = Flat(hit.normal);
        if (mtLengthSq(normal) < 1e-6f) continue;
        normal.MakeNormalized();
        // Squarely met, and of the square faces the one nearest the preferred side.
        const float square = mtDot(normal, out);
        const float score = (square > 0.999f ? 1.0f : 0.0f) + 0.5f * (1.0f + mtDot(out, preferred)) * 0.5f;
        if (square > 0.999f && score > best_score) {
            best_score = score;
            best = out;
        }
    }
    return best;
}

// A soldier sent along a path made before the rock was in its way (straight through it, to a
// place past the woods' ground where no way of the graph leads) walks into the rock's face and
// stays there: the stuck check re-plans once, finds no way, keeps the path and fails him.
TEST_F(WoodsBehaviours, ASoldierWedgedAgainstARockReplansOnceThenFailsAsStuck)
{
    auto* rock = Named<TransformObject>("rock_7");
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(Named<BaseObject>("rock_7_off_graph"), nullptr) << "the graph keeps off the rock's ground";
    const Stand stand;
    const VECTOR3 out = SquarestFace(*rock, FlatDirection(stand.Middle(), rock->GetPosition()));
    const VECTOR3 start = rock->GetPosition() + out * 4.0f;
    const VECTOR3 beyond = rock->GetPosition() - out * 100.0f;
    AIBot& soldier = Soldier("soldier_1");
    Place(soldier, start, out * -1.0f);
    auto* path = new AIPathResult();
    for (const VECTOR3& at : {start, beyond}) {
        AIPathNode node;
        node.position = at;
        path->nodes.Add(node);
    }
    soldier.SetPath(path, false);
    AIBehaviourPath* walk = Walk(soldier);
    ASSERT_NE(walk, nullptr);
    const Run run = Follow(soldier, *walk, 12.0f, [&] { return walk->GetStatus() == AIBS_FAILED; });

    ASSERT_EQ(walk->GetStatus(), AIBS_FAILED);
    ASSERT_FALSE(run.feedback.empty());
    EXPECT_EQ(run.feedback.back(), AIFM_STUCK);
    EXPECT_STREQ(walk->GetInfoText(), AIBehaviourPath::kStuckText);
    EXPECT_EQ(soldier.GetPath(), path) << "the re-plan found no way and kept the path";
    // The first stuck check to find him at rest failed him: under 0.1 m in the last interval (he
    // jostles against the face by a few centimetres), more in the one before.
    const auto interval = size_t(kStuckInterval / kStep + 0.5f);
    ASSERT_GT(run.way.size(), 2 * interval);
    const size_t last = run.way.size() - 1;
    EXPECT_LT(mtDistance2D(run.way[last - interval], run.way[last]), 0.1f);
    EXPECT_GT(mtDistance2D(run.way[last - 2 * interval], run.way[last - interval]), 0.1f);
    EXPECT_LT(mtDistance2D(soldier.GetPosition(), rock->GetPosition()), 1.6f) << "against the rock's face";
    const std::vector<std::string> stuck = Logged("AI bot 'soldier_1': OnErrorBotStucked at");
    EXPECT_EQ(stuck.size(), 1u);
    Manager().SetBehaviour(&soldier, AIBT_NONE);
}

// ---- Points

// The patrol's first point plays its tree ("ai\trees\look_around.xml": a look to the left and one
// to the right in turn, each with a flinch at damage) for a soldier who comes in from the ring's
// crossing; a shot during the look has the point flinch at once.
TEST_F(WoodsBehaviours, ASoldierEntersThePatrolsFirstPointFromTheCrossingAndPlaysItsTree)
{
    auto* point = Named<AIActionPoint>("patrol_1");
    auto* crossing = Named<AIAnimationPoint>("patrol_crossing");
    ASSERT_TRUE(point && crossing);
    ASSERT_NE(point->GetRootNode(), nullptr) << "the tree is read";
    AIBot& soldier = Soldier("soldier_2");
    std::vector<std::string> looks;
    for (const bool shot : {false, true}) {
        SCOPED_TRACE(shot ? "shot during the look" : "left alone");
        const size_t mark = s_woods->log.size();
        const VECTOR3 facing = point->GetDirection();
        Place(soldier, point->GetPosition() - facing * 1.5f, facing);
        ASSERT_TRUE(point->SetLock(soldier.GetIndex()));
        soldier.SetBaseActionPoint(point);
        soldier.SetAnimationPoint(crossing);
        Manager().SetBehaviour(&soldier, AIBT_ACTION_POINT, AIBC_ENTER_FROM_ANIMATION_POINT);
        auto* behaviour = dynamic_cast<AIBehaviourActionPoint*>(soldier.GetBehaviour());
        ASSERT_NE(behaviour, nullptr);
        std::vector<int32_t> states{behaviour->GetState()};
        std::vector<std::string> nodes;
        float look_began = -1.0f, look_ended = -1.0f;
        bool fired = false;
        const Run run = Follow(soldier, *behaviour, 10.0f, [&] {
            if (states.back() != behaviour->GetState()) states.push_back(behaviour->GetState());
            const AITreeNode* node = point->GetCurrentNode();
            const std::string name = node && node != point->GetRootNode() ? node->GetName() : "";
            if (!name.empty() && (nodes.empty() || nodes.back() != name)) {
                nodes.push_back(name);
                if (nodes.size() == 1) look_began = Now();
            }
            if (nodes.size() == 1 && name.empty() && look_ended < 0.0f) look_ended = Now();
            // A bullet of the player's into the soldier's chest, from in front of him.
            if (shot && !fired && nodes.size() == 1 && Now() - look_began > 0.3f) {
                BaseActor& character = *soldier.GetActor();
                wsBullet bullet;
                bullet.SetActorOwner(dynamic_cast<Actor*>(&Player()));
                bullet.GenerateID();
                const VECTOR3 chest = character.GetPosition() + VECTOR3(0.0f, 1.3f, 0.0f);
                const VECTOR3 front = Flat(character.GetDirection());
                fired = ShootThrough(character, bullet, 15.0f, chest + front * 3.0f, chest - front);
            }
            return false;
        });

        EXPECT_EQ(states, (std::vector<int32_t>{AIBehaviourActionPoint::STATE_ENTER_FROM_ANIMATION_POINT,
                                                AIBehaviourActionPoint::STATE_WAIT_IN_POSITION,
                                                AIBehaviourActionPoint::STATE_IN_POSITION,
                                                AIBehaviourActionPoint::STATE_FINISH}));
        EXPECT_TRUE(run.unbound);
        EXPECT_EQ(run.feedback, std::vector<int32_t>{AIFM_POINT_DONE});
        EXPECT_EQ(soldier.GetBaseActionPoint(), point) << "the mood lets it go";
        ASSERT_FALSE(nodes.empty()) << "the tree played";
        looks.push_back(nodes[0]);
        if (shot) {
            ASSERT_TRUE(fired);
            EXPECT_EQ(nodes, (std::vector<std::string>{nodes[0], nodes[0] + "_flinch"})) << "the look's reaction";
        } else {
            EXPECT_EQ(nodes.size(), 1u) << "nothing follows a look";
            EXPECT_GT(look_ended - look_began, 1.0f) << "the look plays through, on the point";
        }
        // The point's trace: in from the soldier's place, on the point, and out again.
        std::vector<std::string> uses;
        for (const std::string& text : s_woods->log.texts(mark))
            if (text.rfind("AI point 'patrol_1': ", 0) == 0) uses.push_back(text.substr(21, text.find(" by ") - 21));
        EXPECT_EQ(uses, (std::vector<std::string>{"OnEnter", "OnInPosition", "OnLeave"}));
        AIBotFunctions::BotUnlockBaseActionPointAndNearReset(&soldier);
        soldier.SetAnimationPoint(nullptr);
    }
    // The weights 100 and 0: the two looks in turn.
    std::sort(looks.begin(), looks.end());
    EXPECT_EQ(looks, (std::vector<std::string>{"left", "right"}));
}

// The times of logged shots (the weapon's or the controller's lines).
std::vector<float> ShotTimes(const std::vector<std::string>& lines)
{
    static const std::regex shot(" at ([0-9.]+) s");
    std::vector<float> times;
    std::smatch m;
    for (const std::string& line : lines)
        if (std::regex_search(line, m, shot)) times.push_back(std::stof(m[1].str()));
    return times;
}

// A soldier at the cover by the rocks north-west of the clearing, the player in front of it within
// its range: he fires his pistol at the player in chains of his shoot count, the shoot wait
// between them, until the magazine is empty and he reloads; when the player goes beyond the
// cover's outer range the cover's judgement is posted.
TEST_F(WoodsBehaviours, ASoldierInCoverFiresChainsAtThePlayerReloadsAndReportsHimGoneBeyondItsRange)
{
    auto* cover = Named<AICoverStatic>("cover_2");
    ASSERT_NE(cover, nullptr);
    const VECTOR3 facing = Flat(cover->GetDirection());
    const float towards_cover = mtGetYawFromDirVector(facing * -1.0f);
    PutPlayer(cover->GetPosition() + facing * (cover->GetRangeInner() + cover->GetRangeOuter()) * 0.5f, towards_cover);
    AIBot& soldier = Soldier("soldier_2");
    cover->PrepareEnterPosition();
    Place(soldier, cover->GetEnterPosition(), facing);
    AIBotFunctions::BotLockCoverAndNear(&soldier, cover);
    soldier.SetBaseActionPoint(cover);
    // As a script sets them ("AIBot" methods SetShootCount and SetShootWaitTime).
    constexpr int kChain = 3;
    constexpr float kWait = 1.5f;
    soldier.SetShootCount(kChain);
    soldier.SetShootWaitTime(kWait);
    Manager().SetBehaviour(&soldier, AIBT_COVER);
    auto* behaviour = dynamic_cast<AIBehaviourCover*>(soldier.GetBehaviour());
    ASSERT_NE(behaviour, nullptr);
    const std::string reload = "AI cover 'cover_2': 'soldier_2' reloads at";
    Run run = Follow(soldier, *behaviour, 25.0f, [&] { return !Logged(reload).empty(); });

    ASSERT_EQ(behaviour->GetState(), AIBehaviourCover::STATE_IN_POSITION);
    const std::vector<std::string> reloads = Logged(reload);
    ASSERT_EQ(reloads.size(), 1u) << "reloads when the magazine is empty";
    EXPECT_NE(reloads[0].find("8 rounds in the magazine"), std::string::npos) << reloads[0];
    const std::vector<float> shots = ShotTimes(Logged("\": shot by 'soldier_2' at"));
    ASSERT_EQ(shots.size(), 8u) << "the pistol's magazine";
    EXPECT_EQ(ShotTimes(Logged("controller 'soldier_2': Shoot\\(\\) answered 1")), shots)
        << "every shot the controller asked for, and no other";
    EXPECT_NE(Logged("shot by 'soldier_2' at").back().find(", 0 in the magazine"), std::string::npos)
        << "the eighth shot empties it";
    // Chains: gaps of the shoot wait or more separate them, shorter ones (the pistol's rate) join.
    std::vector<int> chains{1};
    for (size_t i = 1; i < shots.size(); ++i) {
        if (shots[i] - shots[i - 1] >= kWait) {
            chains.push_back(1);
        } else {
            ++chains.back();
            EXPECT_LT(shots[i] - shots[i - 1], 0.5f) << "within a chain, at the pistol's rate";
        }
    }
    EXPECT_EQ(chains, (std::vector<int>{kChain, kChain, 8 - 2 * kChain}));
    EXPECT_TRUE(run.feedback.empty()) << "the player stands where the cover holds";

    PutPlayer(cover->GetPosition() + facing * (cover->GetRangeOuter() + 3.0f), towards_cover);
    run = Follow(soldier, *behaviour, 1.0f, [&] { return false; });
    ASSERT_FALSE(run.feedback.empty());
    EXPECT_EQ(run.feedback.front(), AIFM_ENEMY_FAR);
    Manager().SetBehaviour(&soldier, AIBT_NONE);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(&soldier);
}

// ---- Wolves

// The close-fight section the wolf's behaviour fetches for its mood.
AICloseFightAnimalParams& CloseFightSection(const AIBot& wolf)
{
    AIXMLParameters& parameters = *AI::GetXMLParameters();
    const uint32_t mood = AIBotParameterMood(wolf);
    auto& own = parameters.GetTemplate(AIBotParameterSet(wolf)).moods[mood].close_fight_animal;
    return own ? *own : *parameters.GetTemplate(0).moods[mood].close_fight_animal;
}

// A wolf's close fight tuned to attacks from the run while it lives, as the template could have it.
class RunAttacksOnly {
public:
    explicit RunAttacksOnly(AICloseFightAnimalParams& section) : m_section(section), m_kept(section)
    {
        section.use_damage_run = 0.0f;
        section.use_ranged = 0.0f;
        section.use_attack_from_run = 100.0f;
    }
    ~RunAttacksOnly() { m_section = m_kept; }
    RunAttacksOnly(const RunAttacksOnly&) = delete;
    RunAttacksOnly& operator=(const RunAttacksOnly&) = delete;

private:
    AICloseFightAnimalParams& m_section;
    AICloseFightAnimalParams m_kept;
};

// A wolf of the pack nine metres in front of the player, in close combat as the predator's mood
// binds it: it runs in, strikes from the run through the controller's close fight, and pauses.
TEST_F(WoodsBehaviours, AWolfInCloseCombatRunsInStrikesAndPauses)
{
    AIBot* wolf = BotOf("wolf_1");
    ASSERT_NE(wolf, nullptr);
    const RunAttacksOnly tuning(CloseFightSection(*wolf));
    const VECTOR3 player = Player().GetPosition();
    const VECTOR3 ahead = Flat(Player().GetDirection());
    Place(*wolf, player + ahead * 9.0f, ahead * -1.0f);
    constexpr uint32_t kFightWord = 0x40;
    Manager().SetBehaviour(wolf, AIBT_CLOSE_COMBAT_ANIMAL, kFightWord, wolf->Settings_GetAttackMovementType());
    auto* behaviour = dynamic_cast<AIBehaviourCloseCombatAnimal*>(wolf->GetBehaviour());
    ASSERT_NE(behaviour, nullptr);
    std::vector<int32_t> states{behaviour->GetState()};
    std::vector<int32_t> counts{Manager().Animal_AttackingAnimalsCount()};
    bool fight = false;
    float nearest = 1e9f;
    const Run run = Follow(*wolf, *behaviour, 10.0f, [&] {
        fight = fight || ControllerOf(*wolf).IsCloseFightStarted();
        nearest = std::min(nearest, mtDistance2D(wolf->GetPosition(), Player().GetPosition()));
        if (states.back() != behaviour->GetState()) {
            states.push_back(behaviour->GetState());
            counts.push_back(Manager().Animal_AttackingAnimalsCount());
        }
        return behaviour->GetState() == AIBehaviourCloseCombatAnimal::STATE_PAUSE;
    });

    EXPECT_EQ(behaviour->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN);
    EXPECT_EQ(states, (std::vector<int32_t>{AIBehaviourCloseCombatAnimal::STATE_CHOOSE,
                                            AIBehaviourCloseCombatAnimal::STATE_APPROACH,
                                            AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE,
                                            AIBehaviourCloseCombatAnimal::STATE_ATTACKING,
                                            AIBehaviourCloseCombatAnimal::STATE_PAUSE}));
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 1, 0})) << "one attacking animal while it strikes";
    EXPECT_TRUE(fight) << "the controller's close fight started";
    EXPECT_LT(nearest, CloseFightSection(*wolf).dist_close_fight_run_attack + 1.0f) << "it ran in";
    EXPECT_EQ(run.feedback, std::vector<int32_t>{AIFM_BREAK_OFF}) << "the attack's end";
    const std::vector<std::string> events = Logged("AI bot 'wolf_1': OnCloseCombat");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0].find("OnCloseCombatStarted"), std::string::npos);
    EXPECT_NE(events[1].find("OnCloseCombatFinished"), std::string::npos);
    Manager().SetBehaviour(wolf, AIBT_NONE);
    EXPECT_EQ(Manager().Animal_AttackingAnimalsCount(), 0);
}

// The pack's three wolves (the fourth strays with its bot off) in front of the player, circling
// him as the pack's mood binds them: each on a ring of its own, wider by the range offset for each
// wolf before it.
TEST_F(WoodsBehaviours, ThreeWolvesCircleThePlayerOnWideningRings)
{
    std::vector<AIBot*> wolves;
    for (AIBot* bot : *Manager().GetBots())
        if (NameStarts(*bot, "wolf_") && bot->IsEnabled() && !bot->IsDeadOrHidden()) wolves.push_back(bot);
    ASSERT_EQ(wolves.size(), 3u);
    // Open ground south-east of the clearing, the player facing east. At his start rock_11 lies
    // 4 m ahead on his right, and the graph's hole round it sits where a wolf turning at the edge
    // of his view cuts inside its ring: blocked one way and past the edge the other, the wolf
    // turned round each step and lingered there, off its ring.
    PutPlayer(VECTOR3(5.0f, 0.0f, -30.0f), mtGetYawFromDirVector(VECTOR3(1.0f, 0.0f, 0.0f)));
    Frame();
    const VECTOR3 player = Player().GetPosition();
    const VECTOR3 ahead = Flat(Player().GetDirection());
    const VECTOR3 side(ahead.z, 0.0f, -ahead.x);
    // The rings and the loops a wolf runs when it turns round stay within 22 m of the player and
    // within 60 degrees of his view: the graph leaves nothing out there.
    const AIPathGraph& graph = *Manager().GetPathGraph();
    for (int degrees = -60; degrees <= 60; degrees += 10) {
        const float angle = float(degrees) * kPi / 180.0f;
        const VECTOR3 out = ahead * std::cos(angle) + side * std::sin(angle);
        EXPECT_FALSE(graph.FullLineTest2Dr(player, player + out * 22.0f, 0.5f, nullptr, nullptr)) << degrees;
    }
    // The row stands off his line of sight: a wolf on it would take its sense from rounding.
    for (size_t i = 0; i < wolves.size(); ++i) {
        Place(*wolves[i], player + ahead * 16.0f + side * (float(i) * 4.0f - 1.0f), ahead * -1.0f);
        Manager().SetBehaviour(wolves[i], AIBT_CIRCLING_ANIMAL);
    }
    EXPECT_EQ(Manager().GetBehaviourUsage(AIBT_CIRCLING_ANIMAL), 3);
    // Three seconds to come onto the rings, then their distances from the player for thirty. A
    // wolf turning round at the edge of his view runs a loop some metres inside its ring (it has no
    // turn-round clip); over thirty seconds each ring's many turns weigh alike, where over a few
    // the means hang on which wolf happened to turn in them.
    std::vector<std::vector<float>> distances(wolves.size());
    for (int frame = 0; frame < int(33.0f / kStep); ++frame) {
        Frame();
        if (frame * kStep < 3.0f) continue;
        for (size_t i = 0; i < wolves.size(); ++i)
            distances[i].push_back(mtDistance2D(wolves[i]->GetPosition(), Player().GetPosition()));
    }
    std::vector<float> radii, means;
    for (size_t i = 0; i < wolves.size(); ++i) {
        auto* circling = dynamic_cast<AIBehaviourCirclingAnimal*>(wolves[i]->GetBehaviour());
        ASSERT_NE(circling, nullptr) << i;
        EXPECT_EQ(circling->GetState(), AIBehaviourCirclingAnimal::STATE_CIRCLE) << i;
        radii.push_back(circling->GetRadius());
        means.push_back(Mean(distances[i]));
    }
    for (size_t i = 1; i < wolves.size(); ++i) {
        EXPECT_GT(radii[i] - radii[i - 1], 1.0f) << "a ring wider for each wolf before it";
        EXPECT_FLOAT_EQ(radii[i] - radii[i - 1], radii[1] - radii[0]);
        EXPECT_GT(means[i], means[i - 1]) << "the wolves keep to their rings";
    }
    for (size_t i = 0; i < wolves.size(); ++i) EXPECT_NEAR(means[i], radii[i], 2.0f) << i;
    for (AIBot* wolf : wolves) Manager().SetBehaviour(wolf, AIBT_NONE);
}

}  // namespace
}  // namespace tvk::test::woods_behaviours
