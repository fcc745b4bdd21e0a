// The game-state manager: requests and their processing as a table of scripted sequences, nested
// changes from Enter, the per-frame walk, and the script global "gsm" with its error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"

namespace {

// Both the states and the rules object append here, so one list holds the order of their calls
// relative to each other. It outlives every manager, so a test clears it after its set-up to
// compare only what follows.
std::vector<std::string> g_trace;

// A state that records the calls the manager makes on it. The four transition overrides run the
// base class first and then record; the others only record.
class TraceState : public gsBaseGameState {
public:
    explicit TraceState(const char* name) { SetName(name); }

    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        // A missing neighbour is written as "-", so entering A on an empty stack gives "enter
        // A<-". The line is recorded before the nested requests below; otherwise the calls those
        // cause would stand in the trace ahead of the Enter that caused them.
        g_trace.push_back(std::string("enter ") + GetName() + "<" + (previous ? previous->GetName() : "-"));
        if (!change_on_enter.empty()) GameStateManager::GetInstance()->ChangeState(change_on_enter.c_str(), true);
        // Being non-immediate, this only leaves a waiting state behind, while the line above
        // completes a whole change before this Enter returns.
        if (!request_on_enter.empty()) GameStateManager::GetInstance()->ChangeState(request_on_enter.c_str(), false);
    }
    void Exit(gsBaseGameState* next) override
    {
        gsBaseGameState::Exit(next);
        g_trace.push_back(std::string("exit ") + GetName() + ">" + (next ? next->GetName() : "-"));
    }
    void Suspend() override
    {
        gsBaseGameState::Suspend();
        g_trace.push_back(std::string("suspend ") + GetName());
    }
    void Resume() override
    {
        gsBaseGameState::Resume();
        g_trace.push_back(std::string("resume ") + GetName());
    }
    void AdvanceTime(float) override { g_trace.push_back(std::string("advance ") + GetName()); }
    void Render() override { g_trace.push_back(std::string("render ") + GetName()); }
    void OnPrepare() override { g_trace.push_back(std::string("prepare ") + GetName()); }
    void Initialize() override { g_trace.push_back(std::string("init ") + GetName()); }
    bool SetParameter(const char* name, const char* value) override
    {
        // Recorded as "param MAP_FILE=x.qew"; the script test counts lines with this prefix to see
        // which calls got through to the state.
        g_trace.push_back(std::string("param ") + name + "=" + value);
        return true;
    }

    // Empty means no request. A test fills these in through the states vector after registration,
    // and they apply on every Enter of that state.
    std::string change_on_enter;
    std::string request_on_enter;
};

// Only the state change notification is recorded; the other overrides are there to satisfy the
// interface, and their values play no part in these tests.
class ManagerRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    void OnGameStateChanged(const char* name) override { g_trace.push_back(std::string("rules ") + name); }
};

class GameStateManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // A test that destroys the manager itself creates another before it ends, so that there is one
    // here to destroy.
    void TearDown() override { GameStateManager::Destroy(); }

    // Starts again with a new manager and A, B and C registered but none entered. The old manager
    // goes first, since it owns the states: the trace is cleared after that, and the pointers in
    // the vector are dropped because they no longer point to anything.
    void Fresh()
    {
        GameStateManager::Destroy();
        g_trace.clear();
        states.clear();
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        // The order matters to tests that index the vector: states[0] is A, states[1] is B and
        // states[2] is C.
        for (const char* name : {"A", "B", "C"}) {
            states.push_back(new TraceState(name));
            gsm->RegisterGameState(states.back());
        }
    }

    // Runs a sequence of requests: "change X", "push X", "pop N", "next X", "changenext", each
    // ending in "!" when immediate, and "frame" for one AdvanceTime.
    void Run(const std::string& script)
    {
        std::istringstream in(script);
        std::string op;
        while (in >> op) {
            std::string arg;
            if (op == "change" || op == "push" || op == "pop" || op == "next") in >> arg;
            // The "!" sits on the last word of a request: on the argument in "push B!", on the
            // operation itself in "changenext!", which takes none. It has to be stripped before
            // the comparisons and the name look-up below.
            std::string& last = arg.empty() ? op : arg;
            const bool immediate = last.back() == '!';
            if (immediate) last.pop_back();
            // An unknown operation fails the test and leaves Run at once, skipping the rest of the
            // script; the calling test still goes on.
            if (op == "change") gsm->ChangeState(arg.c_str(), immediate);
            else if (op == "push") gsm->PushState(arg.c_str(), immediate);
            else if (op == "pop") gsm->PopState(std::stoi(arg), immediate);
            else if (op == "next") gsm->PrepareNextState(arg.c_str());
            else if (op == "changenext") gsm->ChangeNextState(immediate);
            else if (op == "frame") gsm->AdvanceTime(0.1f);
            else FAIL() << "bad op " << op;
        }
    }

    // Names from the bottom of the stack to the top: B pushed on A reads "AB". One-letter names
    // keep the joined text unambiguous.
    std::string Stack() const
    {
        std::string text;
        for (int i = 0; i < gsm->GetStackDepth(); ++i) text += gsm->GetStackState(i)->GetName();
        return text;
    }

    std::string Trace() const
    {
        std::string text;
        for (const std::string& line : g_trace) text += (text.empty() ? "" : "; ") + line;
        return text;
    }

    // Has to be fetched again after each Create.
    GameStateManager* gsm = nullptr;
    std::vector<TraceState*> states;  // owned by the manager
};

TEST_F(GameStateManagerTest, RequestsAndTheirProcessing)
{
    struct Case {
        const char* name;
        const char* setup;  // run first, its trace dropped
        const char* script;
        const char* trace;
        const char* stack;
    };
    // In "pop 2 of 3" C's Exit is told A, the state that will be on top in the end, and B exits
    // without being resumed in between. In "pops run before a change" the pop uncovers and resumes
    // B, then the change replaces B with A, leaving A twice.
    const Case cases[] = {
        {"change on an empty stack", "", "change A!", "enter A<-", "A"},
        {"requests wait for the frame", "", "change A", "", ""},
        {"the frame processes, then advances", "", "change A frame", "enter A<-; advance A", "A"},
        {"names without case", "", "change b!", "enter B<-", "B"},
        {"push suspends the old top, which is drawn but not advanced", "change A!", "push B! frame",
         "suspend A; enter B<A; advance B", "AB"},
        {"popping back resumes", "change A! push B!", "pop 1!", "exit B>A; resume A", "A"},
        {"pop 2 of 3", "change A! push B! push C!", "pop 2!", "exit C>A; exit B>A; resume A", "A"},
        {"pops run before a change of the same frame", "change A! push B! push C!", "pop 1 change A frame",
         "exit C>B; resume B; exit B>A; enter A<B", "AA"},  // A, suspended by the push, stays so
        {"change to self", "change A!", "change a!", "exit A>A; enter A<A", "A"},
        {"the same state stacked twice", "change A!", "push A! frame", "suspend A; enter A<A", "AA"},
        {"an unknown name drops the earlier request", "change A!", "change B change nowhere frame", "advance A", "A"},
        {"pops beyond the stack are clamped", "change A! push B!", "pop 5!", "exit B>-; exit A>-", ""},
        {"pop 0 pops nothing", "change A!", "pop 0!", "", "A"},
        {"the next state is kept across changes", "", "next B changenext! changenext!",
         "prepare B; enter B<-; exit B>B; enter B<B", "B"},
        {"an unknown next state keeps the earlier one", "next C", "next nowhere changenext!", "prepare C; enter C<-", "C"},
        {"no next state: nothing", "", "changenext!", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own manager, so no stack, waiting or prepared state carries over from
        // the case before.
        Fresh();
        Run(c.setup);
        g_trace.clear();
        Run(c.script);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(Stack(), c.stack);
    }
}

TEST_F(GameStateManagerTest, NestedImmediateChangeFromEnterRunsToItsEnd)
{
    // A's Enter asks for B at once, so A is exited while its own Enter is still running. The trace
    // also shows that the rules hear of each state before it is entered.
    states[0]->change_on_enter = "B";
    states[1]->request_on_enter = "C";
    ManagerRules rules;
    GameCore::gdiface = &rules;
    Run("change A!");
    // The rules object is local to this test, so the global pointer is reset before the first
    // ASSERT that could leave the function early.
    GameCore::gdiface = nullptr;
    EXPECT_EQ(Trace(), "rules A; enter A<-; exit A>B; rules B; enter B<A");
    EXPECT_EQ(Stack(), "B");
    // B's own non-immediate request waits for the next processing.
    ASSERT_NE(gsm->GetWaitingState(), nullptr);
    EXPECT_STREQ(gsm->GetWaitingState()->GetName(), "C");
    g_trace.clear();
    Run("frame");
    EXPECT_EQ(Trace(), "exit B>C; enter C<B; advance C");
}

TEST_F(GameStateManagerTest, AReplacedStateLivesWhileTheManagerMayStillNameIt)
{
    // A registration replaced while it is the prepared next state, the waiting state or on the
    // stack is still the manager's to use: it goes with the manager.
    struct Counted : TraceState {
        // The counter belongs to the test body, so the manager has to be destroyed before that
        // body ends; the destructors write to it.
        Counted(const char* name, int& deleted) : TraceState(name), m_deleted(deleted) {}
        ~Counted() override { ++m_deleted; }
        int& m_deleted;
    };
    int deleted = 0;
    gsm->RegisterGameState(new Counted("N", deleted));
    gsm->RegisterGameState(new Counted("W", deleted));
    gsm->RegisterGameState(new Counted("S", deleted));
    // Puts one state in each place: S on the stack, N prepared as next, W waiting.
    Run("change S! next N change W");
    // Names match without case, so these replace the three above, while the lower-case letters
    // tell old from new in the trace.
    gsm->RegisterGameState(new Counted("n", deleted));
    gsm->RegisterGameState(new Counted("w", deleted));
    gsm->RegisterGameState(new Counted("s", deleted));
    EXPECT_EQ(deleted, 0);
    g_trace.clear();
    Run("frame changenext!");
    // The waiting W is entered as the old object, whereas the prepared next state turns out to be
    // the replacement n.
    EXPECT_EQ(Trace(), "exit S>W; enter W<S; advance W; exit W>n; enter n<W");
    GameStateManager::Destroy();
    // Three replaced states and their three replacements; the fixture's A, B and C are not
    // counted.
    EXPECT_EQ(deleted, 6);
    GameStateManager::Create();  // for TearDown
}

TEST_F(GameStateManagerTest, RenderDrawsEveryStackedStateAndInitializeReachesEveryRegisteredOne)
{
    Run("change A! push B!");
    g_trace.clear();
    gsm->Render();
    EXPECT_EQ(Trace(), "render A; render B");
    g_trace.clear();
    gsm->Initialize();
    // C was never pushed and is still reached. Only the number is checked, not the order.
    EXPECT_EQ(g_trace.size(), 3u);
}

TEST_F(GameStateManagerTest, ChangesAreLoggedByName)
{
    tvk::test::LogCapture log;
    Run("change A! push B! pop 1!");
    EXPECT_TRUE(log.contains("GS A ENTERED"));
    EXPECT_TRUE(log.contains("GS B EXITED"));
    EXPECT_TRUE(log.contains("GS change to A requested"));
}

TEST_F(GameStateManagerTest, ScriptGlobal)
{
    // The manager was created before the script state here, so it is published again.
    GameStateManager::Destroy();
    tvk::test::ScriptRuntime runtime;
    GameStateManager::Create();
    gsm = GameStateManager::GetInstance();
    // The fixture's vector still refers to the states of the destroyed manager, so this test
    // reaches its states through gsm alone.
    for (const char* name : {"A", "B", "C"}) gsm->RegisterGameState(new TraceState(name));
    g_trace.clear();

    struct Case {
        const char* code;
        const char* expected;
    };
    // The cases share one manager and build on each other, so their order counts. The first leaves
    // A active, the second adds a waiting B under which A stays active, and the third changes to C
    // at once with nothing left waiting. Leaving out the boolean means immediate.
    const Case cases[] = {
        {"gsm:ChangeState('A') return gsm:GetActiveState().Name", "A"},
        {"gsm:PushState('b', false) return gsm:GetWaitingState().Name, gsm:GetActiveState().Name", "B,A"},
        {"gsm:ChangeState('C', true) return gsm:GetActiveState().Name, gsm:GetWaitingState()", "C,nil"},
        {"gsm:PushState('A') gsm:PushState('B') gsm:PopState() return gsm:GetActiveState().Name", "A"},
        {"gsm:PopState(1, false) return gsm:GetActiveState().Name", "A"},
        {"gsm:PrepareNextState('B') gsm:ChangeNextState() return gsm:GetActiveState().Name", "B"},
        {"return gsm:GetState('c').Name, gsm:GetState('none'), gsm:GetState('A').Suspended", "C,nil,false"},
        {"gsm:GetState('A'):SetParameter('MAP_FILE', 'x.qew')", ""},
        {"gsm:ChangeState(1)", "error: GameStateManager:ChangeState: Wrong params! Expected string and optional boolean"},
        {"gsm:ChangeState('A', 1)",
         "error: GameStateManager:ChangeState: Wrong params! Expected string and optional boolean"},
        {"gsm:PushState()", "error: GameStateManager:PushState: Wrong params! Expected string and optional boolean"},
        {"gsm:PrepareNextState(nil)", "error: GameStateManager:PrepareNextState: Wrong param! Expected string!"},
        {"gsm:GetState({})", "error: GameStateManager:GetState: Wrong param! Expected string!"},
        {"gsm:PopState('x')",
         "error: GameStateManager:PopState: Wrong params! Expected optional number and optional boolean"},
        {"gsm:GetState('A'):SetParameter('x')",
         "error: gsBaseGameState:SetParameter: Wrong params! Expected string and string!"},
        {"gsm:GetState('A'):SetParameter('x', 2)",
         "error: gsBaseGameState:SetParameter: Wrong params! Expected string and string!"},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.expected) << c.code;
    EXPECT_NE(std::find(g_trace.begin(), g_trace.end(), "param MAP_FILE=x.qew"), g_trace.end());
    // One line only: the two calls with wrong parameters were refused before they reached the
    // state.
    EXPECT_EQ(std::count_if(g_trace.begin(), g_trace.end(), [](const std::string& s) { return s.rfind("param", 0) == 0; }),
              1);

    // A second script reference outlives the manager: the global becomes nil, but a call through
    // the kept one has to end in a script error. Only the "error:" prefix is checked there, not
    // the wording.
    runtime.Eval("kept = gsm");
    GameStateManager::Destroy();
    EXPECT_EQ(runtime.Eval("return gsm"), "nil");
    EXPECT_EQ(runtime.Eval("kept:PopState()").rfind("error:", 0), 0u);
    GameStateManager::Create();  // for TearDown
}

}  // namespace
