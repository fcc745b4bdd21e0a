// The hunter-sense points stepped through the world's pass with their batch: a point is measured
// where it stands and as it is at each frame (moved through its matrix calls or by a script
// writing the position it holds, disabled by any path, its Range or flag changed, loaded,
// deleted), an event's code may move the player for the points after it, and a long walk with
// changes between and during the frames sends the same events, reaches the same points and keeps
// the same statics, in the same order, as every point stepping itself.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "gameplay/objects/HunterSenseBatch.h"
#include "gameplay/objects/HunterSenseFixture.h"
#include "script/ScriptBinding.h"
#include "support/SavedPart.h"
#include "support/ScriptTestClasses.h"

namespace tvk::test {
namespace {

using Events = std::vector<std::string>;

// A script that holds a point's position (as `point.Position` gives it) and writes it in place,
// which no matrix call sees.
class PositionScript {
public:
    // Gives the script the point's position to hold, as "held<id>".
    void Hold(TransformObject& point)
    {
        const std::string name = "point" + std::to_string(point.GetID());
        ScriptBinding<TransformObject>::Push(m_state.L(), &point, false);
        lua_setglobal(m_state.L(), name.c_str());
        Run("held" + std::to_string(point.GetID()) + " = " + name + ".Position");
    }
    // Writes the held position of the point (held first when it is not yet).
    void Move(TransformObject& point, const VECTOR3& to)
    {
        const std::string held = "held" + std::to_string(point.GetID());
        if (m_state.Run(("return " + held + " == nil").c_str()).text == "true") Hold(point);
        char code[160];
        std::snprintf(code, sizeof code, "%s.x = %.9g %s.y = %.9g %s.z = %.9g", held.c_str(), double(to.x),
                      held.c_str(), double(to.y), held.c_str(), double(to.z));
        Run(code);
    }

private:
    void Run(const std::string& code)
    {
        const ScriptTestState::Result result = m_state.Run(code.c_str());
        EXPECT_TRUE(result.ok) << code << ": " << result.text;
    }

    ScriptTestState m_state;
};

class HunterSenseBatchTest : public ::testing::Test {
protected:
    HunterSenseBatchTest()
    {
        HSCheckPoint::ResetStatics();
        CoverScoring::ResetStatics();
        HunterSenseBatch::Get().SetQuietSteps(true);
    }
    ~HunterSenseBatchTest() override
    {
        HSCheckPoint::ResetStatics();
        CoverScoring::ResetStatics();
        HunterSenseBatch::Get().SetQuietSteps(true);
    }
};

TEST_F(HunterSenseBatchTest, EachFrameMeasuresThePointsWhereTheyStandAndAsTheyAreNow)
{
    HunterSenseWorld w;
    auto* check = w.Add<HSCheckPoint>(VECTOR3(10.0f, 0.0f, 0.0f), 3.0f);
    auto* pickup = w.Add<HSPickup>(VECTOR3(20.0f, 0.0f, 0.0f), 2.0f);
    auto* cover = w.Add<CoverScoring>(VECTOR3(30.0f, 0.0f, 0.0f), 1.0f);
    check->Activate();
    pickup->Activate();
    w.world.RegisterObjectToAdvanceTime(pickup);  // a pickup point is stepped while something keeps it there
    cover->Activate();
    EXPECT_EQ(HunterSenseBatch::Get().GetMemberCount(), 3);
    const auto frame = [&] { w.world.AdvanceTime(); };
    const int64_t quiet_before = HunterSenseBatch::Get().GetQuietStepCount();
    frame();
    EXPECT_EQ(HunterSenseBatch::Get().GetQuietStepCount() - quiet_before, 3) << "nothing near: three quiet steps";
    EXPECT_TRUE(check->TakeEvents().empty());

    // Moved by a script writing the position it holds: measured where it stands now.
    PositionScript script;
    script.Hold(*check);
    script.Move(*check, VECTOR3(0.5f, 0.0f, 0.0f));
    frame();
    EXPECT_EQ(check->TakeEvents(), (Events{"OnInPoint", "OnCloseRange"}));
    EXPECT_EQ(w.rules.reached, (std::vector<GeometricObject*>{check}));
    frame();
    EXPECT_EQ(check->TakeEvents(), (Events{"OnInPoint"})) << "close range once per activation";

    // Disabled by the script's "Enabled" (the flag word alone), its Range changed meanwhile, then
    // enabled again the same way.
    check->SetFlag(BaseObject::FLAG_DISABLED);
    frame();
    EXPECT_TRUE(check->TakeEvents().empty());
    check->setRange(3.0f);
    frame();
    EXPECT_TRUE(check->TakeEvents().empty());
    check->Enable(true);
    frame();
    EXPECT_EQ(check->TakeEvents(), (Events{"OnInPoint"}));
    script.Move(*check, VECTOR3(2.0f, 0.0f, 0.0f));
    frame();
    EXPECT_TRUE(check->TakeEvents().empty()) << "in range, but its close range was sent";
    check->Deactivate();
    check->Activate();
    frame();
    EXPECT_EQ(check->TakeEvents(), (Events{"OnCloseRange"})) << "again after the activation";

    // A wider Range reaches the pickup point 20 units away.
    const SavedPart before = SavePart([&](scStream& s) { return pickup->SaveState(s); });
    pickup->setRange(25.0f);
    frame();
    EXPECT_EQ(pickup->TakeEvents(), (Events{"OnCloseRange"}));
    EXPECT_EQ(w.rules.reached.size(), 2u);
    frame();
    EXPECT_TRUE(pickup->TakeEvents().empty());
    // A loaded block from before clears the flag: the point tells its close range again.
    ASSERT_TRUE(LoadPart(before, [&](scStream& s) { return pickup->LoadState(s); }));
    EXPECT_FALSE(pickup->GetCloseRange());
    frame();
    EXPECT_EQ(pickup->TakeEvents(), (Events{"OnCloseRange"}));

    // The cover point moved through its matrix: in, out.
    cover->SetCurrentMatrix(StandingAt(VECTOR3(1.0f, 0.0f, 0.0f)));
    frame();
    EXPECT_EQ(cover->TakeEvents(), (Events{"OnEnter"}));
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), cover);
    cover->setRange(0.0f);
    w.MovePlayer(VECTOR3(-1.0f, 0.0f, 0.0f));
    frame();
    EXPECT_EQ(cover->TakeEvents(), (Events{"OnLeave"}));
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), nullptr);

    // Deleted: out of the batch, and the others go on.
    delete check;
    EXPECT_EQ(HunterSenseBatch::Get().GetMemberCount(), 2);
    w.MovePlayer(VECTOR3(20.0f, 0.0f, 0.0f));
    pickup->Activate();
    frame();
    EXPECT_EQ(pickup->TakeEvents(), (Events{"OnInPoint", "OnCloseRange"}));
    EXPECT_EQ(HSCheckPoint::GetActiveHSCount(), 0) << "the after-pass resets the count";
}

TEST_F(HunterSenseBatchTest, EachChangeThatMakesAQuietPointLoudIsSeenInTheNextFrame)
{
    // A check point, a pickup point and a cover point 6 units from the player, each quiet, then
    // changed in one of the ways that decide a quiet step, which the next frame must see.
    struct Points {
        Recorded<HSCheckPoint>* check;
        Recorded<HSPickup>* pickup;
        Recorded<CoverScoring>* cover;
    };
    struct Case {
        const char* what;
        std::function<void(HunterSenseWorld&, Points&, PositionScript&)> change;
        Events check, pickup, cover;
    };
    const Events kClose = {"OnCloseRange"}, kReached = {"OnInPoint", "OnCloseRange"};
    const auto each = [](Points& p, const std::function<void(TransformObject&)>& f) {
        f(*p.check);
        f(*p.pickup);
        f(*p.cover);
    };
    const Case cases[] = {
        {"a wider Range",
         [](HunterSenseWorld&, Points& p, PositionScript&) {
             p.check->setRange(7.0f);
             p.pickup->setRange(7.0f);
             p.cover->setRange(5.0f);
         },
         kClose, kClose, {"OnEnter"}},
        {"moved through the matrix",
         [&](HunterSenseWorld&, Points& p, PositionScript&) {
             each(p, [](TransformObject& o) { o.SetBaseMatrix(StandingAt(o.GetPosition() * 0.1f)); });
         },
         kReached, kReached, {"OnEnter"}},
        {"moved by a script holding its position",
         [&](HunterSenseWorld&, Points& p, PositionScript& script) {
             each(p, [&](TransformObject& o) { script.Move(o, o.GetPosition() * 0.1f); });
         },
         kReached, kReached, {"OnEnter"}},
        {"enabled again by its flag alone after a change while disabled",
         [](HunterSenseWorld&, Points& p, PositionScript&) {
             p.check->SetFlag(BaseObject::FLAG_DISABLED);
             p.pickup->Enable(false);
             p.check->setRange(7.0f);
             p.pickup->setRange(7.0f);
             p.check->ClearFlag(BaseObject::FLAG_DISABLED);
             p.pickup->Enable(true);
         },
         kClose, kClose, {}},
        {"a loaded block from before its close range",
         [](HunterSenseWorld& w, Points& p, PositionScript&) {
             const SavedPart check = SavePart([&](scStream& s) { return p.check->SaveState(s); });
             const SavedPart pickup = SavePart([&](scStream& s) { return p.pickup->SaveState(s); });
             p.check->setRange(7.0f);
             p.pickup->setRange(7.0f);
             w.world.AdvanceTime();
             EXPECT_EQ(p.check->TakeEvents(), (Events{"OnCloseRange"}));
             EXPECT_EQ(p.pickup->TakeEvents(), (Events{"OnCloseRange"}));
             ASSERT_TRUE(LoadPart(check, [&](scStream& s) { return p.check->LoadState(s); }));
             ASSERT_TRUE(LoadPart(pickup, [&](scStream& s) { return p.pickup->LoadState(s); }));
         },
         kClose, kClose, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HSCheckPoint::ResetStatics();
        CoverScoring::ResetStatics();
        HunterSenseWorld w;
        PositionScript script;
        Points p{w.Add<HSCheckPoint>(VECTOR3(6.0f, 0.0f, 0.0f), 3.0f), w.Add<HSPickup>(VECTOR3(0.0f, 0.0f, 6.0f), 3.0f),
                 w.Add<CoverScoring>(VECTOR3(-6.0f, 0.0f, 0.0f), 1.0f)};
        each(p, [&](TransformObject& o) {
            o.Activate();
            w.world.RegisterObjectToAdvanceTime(&o);
        });
        w.world.AdvanceTime();
        EXPECT_TRUE(p.check->TakeEvents().empty() && p.pickup->TakeEvents().empty() && p.cover->TakeEvents().empty());
        c.change(w, p, script);
        const int64_t quiet_before = HunterSenseBatch::Get().GetQuietStepCount();
        w.world.AdvanceTime();
        EXPECT_EQ(p.check->TakeEvents(), c.check);
        EXPECT_EQ(p.pickup->TakeEvents(), c.pickup);
        EXPECT_EQ(p.cover->TakeEvents(), c.cover);
        EXPECT_LT(HunterSenseBatch::Get().GetQuietStepCount() - quiet_before, 3);
    }
}

TEST_F(HunterSenseBatchTest, AnEventThatMovesThePlayerIsSeenByThePointsAfterIt)
{
    HunterSenseWorld w;
    auto* first = w.Add<HSCheckPoint>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f);
    auto* quiet = w.Add<HSCheckPoint>(VECTOR3(40.0f, 0.0f, 40.0f), 1.0f);
    auto* later = w.Add<HSPickup>(VECTOR3(50.0f, 0.0f, 0.0f), 1.0f);
    for (BaseObject* point : std::initializer_list<BaseObject*>{first, quiet, later}) {
        point->Activate();
        w.world.RegisterObjectToAdvanceTime(point);
    }
    first->on_event = [&](auto&, const std::string& event, scClass*) {
        if (event == "OnCloseRange") w.MovePlayer(VECTOR3(50.0f, 0.0f, 0.5f));
    };
    w.world.AdvanceTime();
    EXPECT_EQ(first->TakeEvents(), (Events{"OnInPoint", "OnCloseRange"}));
    EXPECT_EQ(later->TakeEvents(), (Events{"OnInPoint", "OnCloseRange"})) << "in the same frame";
    EXPECT_EQ(w.rules.reached, (std::vector<GeometricObject*>{first, later}));
}

// ---- The walk, stepped by the batch and by every point itself

struct Placed {
    BaseObject* object = nullptr;
    bool pickup = false;
    std::function<void(float)> set_range;
};

struct WalkResult {
    std::vector<std::string> trace;
    int64_t quiet_steps = 0;
    int64_t steps = 0;
};

constexpr int kColumns = 12, kRows = 10, kFrames = 300;
constexpr float kSpacing = 3.0f;

VECTOR3 GridPlace(int i) { return VECTOR3(float(i % kColumns) * kSpacing, 0.0f, float(i / kColumns) * kSpacing); }

WalkResult Walk(bool quiet_steps)
{
    HunterSenseBatch::Get().SetQuietSteps(quiet_steps);
    const int64_t quiet_before = HunterSenseBatch::Get().GetQuietStepCount();
    WalkResult result;
    std::vector<std::string>& trace = result.trace;
    int frame = 0;
    HunterSenseWorld w;
    w.world.SetTimeSpeed(30.0f);
    // The reached points, told to the rules as they come (a point may be deleted later).
    struct TracedRules : HunterSenseRules {
        void OnHSReached(GeometricObject* point) override
        {
            trace->push_back(std::to_string(*frame) + " reached " + std::to_string(point->GetID()));
        }
        std::vector<std::string>* trace = nullptr;
        const int* frame = nullptr;
    } rules;
    rules.trace = &trace;
    rules.frame = &frame;
    HunterSenseRules::Install(&rules);
    std::mt19937 rng(64);
    PositionScript script;
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const auto near_player = [&] {
        return w.player->GetPosition() + VECTOR3(uniform(-3.0f, 3.0f), uniform(-1.0f, 1.0f), uniform(-3.0f, 3.0f));
    };

    // The check point count and the active cover, seen by objects before, among and after the points.
    const auto probe = [&](uint32_t id) {
        auto* p = new TestObject();
        p->SetID(id);
        p->on_advance = [&trace, &frame, id](TestObject&) {
            const CoverScoring* active = CoverScoring::GetActiveCoverScoring();
            trace.push_back(std::to_string(frame) + " probe " + std::to_string(id) + " count " +
                            std::to_string(HSCheckPoint::GetActiveHSCount()) + " cover " +
                            std::to_string(active ? active->GetID() : 0));
        };
        w.world.AddObjectToWorld(p, false);
        w.world.RegisterObjectToAdvanceTime(p);
    };
    std::vector<Placed> points;
    const auto record = [&](auto* point) {
        point->on_event = [&trace, &frame, &w](auto& self, const std::string& event, scClass* sender) {
            trace.push_back(std::to_string(frame) + " " + std::to_string(self.GetID()) + " " + event +
                            (sender == w.player ? " player" : ""));
        };
        Placed placed;
        placed.object = point;
        placed.set_range = [point](float r) { point->setRange(r); };
        return placed;
    };
    probe(9000);
    for (int i = 0; i < kColumns * kRows; ++i) {
        if (i == kColumns * kRows / 2) probe(9001);
        const float range = uniform(0.0f, 4.0f);
        Placed placed;
        switch (i % 3) {
        case 0: placed = record(w.Add<HSCheckPoint>(GridPlace(i), range)); break;
        case 1:
            placed = record(w.Add<HSPickup>(GridPlace(i), range));
            placed.pickup = true;
            break;
        default: placed = record(w.Add<CoverScoring>(GridPlace(i), range)); break;
        }
        // Some positions are held by the script before their points enter the pass.
        if (i % 4 == 3) script.Hold(*placed.object->AsTransformObject());
        placed.object->Activate();
        if (placed.pickup) w.world.RegisterObjectToAdvanceTime(placed.object);
        points.push_back(placed);
    }
    probe(9002);
    // Code run from the events, as level scripts do: a point that switches itself off in its
    // point, one that moves the player on, one that widens another's Range.
    static_cast<Recorded<HSPickup>*>(points[7].object)->deactivate_in_point = true;
    auto* mover = static_cast<Recorded<HSCheckPoint>*>(points[30].object);
    mover->on_event = [&](auto& self, const std::string& e, scClass*) {
        trace.push_back(std::to_string(frame) + " " + std::to_string(self.GetID()) + " " + e);
        if (e == "OnCloseRange") w.MovePlayer(w.player->GetPosition() + VECTOR3(2.0f, 0.0f, 0.0f));
    };
    const std::vector<BaseObject*> kept = {points[30].object, points[41].object, points[44].object};
    const std::function<void(float)> widen = points[41].set_range;
    auto* widener = static_cast<Recorded<CoverScoring>*>(points[44].object);
    widener->on_event = [&](auto& self, const std::string& e, scClass*) {
        trace.push_back(std::to_string(frame) + " " + std::to_string(self.GetID()) + " " + e);
        if (e == "OnEnter") widen(3.5f);
    };

    for (frame = 1; frame <= kFrames; ++frame) {
        const float t = float(frame) / 30.0f;
        w.MovePlayer(VECTOR3(16.5f + 13.0f * std::cos(t * 0.8f), 1.2f * std::sin(t * 3.0f),
                             13.5f + 11.0f * std::sin(t * 0.6f)));
        // Between the frames, a change or two to points picked at random.
        for (int changes = pick(3); changes > 0 && !points.empty(); --changes) {
            const size_t i = size_t(pick(int(points.size())));
            Placed& p = points[i];
            auto* placed = static_cast<TransformObject*>(p.object->AsTransformObject());
            switch (pick(11)) {
            // Moves go near the player, where a point measured at its old place would differ.
            case 0: placed->SetCurrentMatrix(StandingAt(near_player())); break;
            case 1: script.Move(*placed, near_player()); break;
            case 2: p.object->Deactivate(); break;
            case 3: p.object->Activate(); break;
            case 4: p.object->Enable(pick(2) == 0); break;
            case 5:
                if (pick(2)) p.object->SetFlag(BaseObject::FLAG_DISABLED);
                else p.object->ClearFlag(BaseObject::FLAG_DISABLED);
                break;
            case 6: p.set_range(uniform(0.0f, 4.0f)); break;
            case 7: p.object->Initialize(); break;
            case 8:
                if (std::find(kept.begin(), kept.end(), p.object) != kept.end()) break;
                delete p.object;
                points.erase(points.begin() + long(i));
                break;
            case 9: {
                const SavedPart saved = SavePart([&](scStream& s) { return p.object->SaveState(s); });
                p.object->Activate();
                if (!LoadPart(saved, [&](scStream& s) { return p.object->LoadState(s); }))
                    trace.push_back("load failed");
                break;
            }
            default:
                if (pick(2)) w.world.RegisterObjectToAdvanceTime(p.object);
                else w.world.UnregisterObjectFromAdvanceTime(p.object);
                break;
            }
        }
        result.steps += HunterSenseBatch::Get().GetMemberCount();
        w.world.AdvanceTime();
    }
    HunterSenseRules::Install(&w.rules);
    result.quiet_steps = HunterSenseBatch::Get().GetQuietStepCount() - quiet_before;
    return result;
}

TEST_F(HunterSenseBatchTest, AWalkWithChangesSendsWhatEveryPointSteppingItselfSends)
{
    const WalkResult batched = Walk(true);
    const WalkResult own = Walk(false);
    EXPECT_EQ(own.quiet_steps, 0);
    EXPECT_GT(batched.quiet_steps, batched.steps * 9 / 10) << "nearly every step is quiet";
    size_t events = 0, reached = 0;
    for (const std::string& line : own.trace) {
        events += line.find(" On") != std::string::npos;
        reached += line.find(" reached ") != std::string::npos;
    }
    EXPECT_GT(events, 300u) << "the walk reaches many points";
    EXPECT_GT(reached, 20u);
    ASSERT_EQ(batched.trace.size(), own.trace.size());
    for (size_t i = 0; i < own.trace.size(); ++i) ASSERT_EQ(batched.trace[i], own.trace[i]) << "line " << i;
    EXPECT_EQ(HunterSenseBatch::Get().GetMemberCount(), 0) << "the worlds' points left with them";
}

}  // namespace
}  // namespace tvk::test
