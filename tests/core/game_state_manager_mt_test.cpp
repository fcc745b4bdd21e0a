// The game-state manager and other threads: requests made off the main thread wait in order for
// the main thread's next processing, no state is called off the main thread, and the getters
// answer on any thread while the main thread changes the stack.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "foundation/MTL.h"

namespace {

// Records every call with the thread it came on.
class ThreadState : public gsBaseGameState {
public:
    ThreadState(const char* name, std::vector<std::string>& trace, std::vector<std::thread::id>& threads,
                std::mutex& lock)
        : m_trace(trace), m_threads(threads), m_lock(lock)
    {
        SetName(name);
    }
    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        Note("enter");
    }
    void Exit(gsBaseGameState* next) override
    {
        gsBaseGameState::Exit(next);
        Note("exit");
    }
    void Suspend() override
    {
        gsBaseGameState::Suspend();
        Note("suspend");
    }
    void Resume() override
    {
        gsBaseGameState::Resume();
        Note("resume");
    }
    void OnPrepare() override { Note("prepare"); }

private:
    void Note(const char* what)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_trace.push_back(std::string(what) + " " + GetName());
        m_threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string>& m_trace;
    std::vector<std::thread::id>& m_threads;
    std::mutex& m_lock;
};

class GameStateManagerThreadsTest : public ::testing::Test {
protected:
    GameStateManagerThreadsTest()
    {
        MTL::SetMainThread();
        GameStateManager::Create();
        gsm = GameStateManager::GetInstance();
        for (const char* name : {"A", "B", "C"}) gsm->RegisterGameState(new ThreadState(name, trace, threads, lock));
    }
    ~GameStateManagerThreadsTest() override
    {
        GameStateManager::Destroy();
        MTL::ResetMainThread();
    }

    std::string Trace()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::string text;
        for (const std::string& line : trace) text += (text.empty() ? "" : "; ") + line;
        return text;
    }
    std::string Stack() const
    {
        std::string text;
        for (int i = 0; i < gsm->GetStackDepth(); ++i) text += gsm->GetStackState(i)->GetName();
        return text;
    }
    bool EveryCallOnThisThread()
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const std::thread::id& id : threads)
            if (id != std::this_thread::get_id()) return false;
        return true;
    }

    std::mutex lock;
    std::vector<std::string> trace;
    std::vector<std::thread::id> threads;
    GameStateManager* gsm = nullptr;
};

TEST_F(GameStateManagerThreadsTest, RequestsOfAnotherThreadWaitForTheMainThreadAndKeepTheirOrder)
{
    // Each as a level's configuration script would make them: at once, one after the other.
    std::thread other([&] {
        gsm->ChangeState("A", true);
        gsm->PushState("B", true);
        gsm->PrepareNextState("C");
        gsm->PopState(1, true);
        gsm->ChangeNextState(true);
    });
    other.join();
    EXPECT_EQ(Trace(), "") << "no state was called off the main thread";
    EXPECT_EQ(Stack(), "");

    gsm->AdvanceTime(0.1f);
    EXPECT_EQ(Trace(), "enter A; suspend A; enter B; prepare C; exit B; resume A; exit A; enter C");
    EXPECT_EQ(Stack(), "C");
    EXPECT_TRUE(EveryCallOnThisThread());
}

TEST_F(GameStateManagerThreadsTest, ARequestOfAnotherThreadIsTakenByTheNextFrame)
{
    gsm->ChangeState("A", true);
    std::thread([&] { gsm->ChangeState("B", false); }).join();
    EXPECT_EQ(gsm->GetWaitingState(), nullptr) << "queued, not yet recorded";
    gsm->AdvanceTime(0.1f);
    EXPECT_EQ(Stack(), "B") << "taken by the next processing, which then runs it";
    EXPECT_TRUE(EveryCallOnThisThread());
}

TEST_F(GameStateManagerThreadsTest, OtherThreadsReadTheStackWhileTheMainThreadChangesIt)
{
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (!done) {
            gsBaseGameState* top = gsm->GetActiveState();
            const int depth = gsm->GetStackDepth();
            if (top && depth > 0 && gsm->GetStackState(depth - 1)) ++seen;
            gsm->GetWaitingState();
            gsm->GetNextState();
        }
    });
    std::thread requester([&] {
        for (int i = 0; i < 200; ++i) gsm->PushState(i % 2 ? "B" : "C", true);
    });
    // At least 2,000 frames, and on until the reader has read a stack (a loaded machine may start
    // it late), within a bound.
    for (int frame = 0; frame < 2000 || (seen.load() == 0 && frame < 2000000); ++frame) {
        gsm->ChangeState(frame % 2 ? "A" : "B", true);
        gsm->PushState("C", true);
        gsm->PopState(1, true);
        gsm->AdvanceTime(0.01f);
    }
    requester.join();
    gsm->AdvanceTime(0.01f);
    done = true;
    reader.join();
    EXPECT_GT(seen.load(), 0);
    // Whatever the requester pushed after the last frame arrives with the next one, and then
    // nothing is left.
    const int depth = gsm->GetStackDepth();
    gsm->AdvanceTime(0.01f);
    EXPECT_EQ(gsm->GetStackDepth(), depth);
    EXPECT_TRUE(EveryCallOnThisThread());
}

}  // namespace
