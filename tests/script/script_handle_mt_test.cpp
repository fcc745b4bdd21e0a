// Liveness handles of script-visible objects: released handles stay dead (also after their slot is
// reused), and objects may come and go on other threads while the main thread checks handles.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "script/ScriptHandle.h"

namespace tvk {
namespace {

// Since the second handle gets the same slot and the first still reads dead, the slot number alone
// cannot identify an object; a handle must carry something more that differs.
TEST(ScriptHandleTest, AReleasedHandleStaysDeadWhenItsSlotIsReused)
{
    const ScriptHandle first = ScriptHandleRegistry::Acquire();
    EXPECT_TRUE(first.IsTracked());
    EXPECT_TRUE(ScriptHandleRegistry::IsAlive(first));
    ScriptHandleRegistry::Release(first);
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(first));

    const ScriptHandle second = ScriptHandleRegistry::Acquire();
    // Without this match the checks below would say nothing about reuse.
    EXPECT_EQ(second.slot, first.slot);
    EXPECT_TRUE(ScriptHandleRegistry::IsAlive(second));
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(first));
    ScriptHandleRegistry::Release(first);  // stale: ignored
    EXPECT_TRUE(ScriptHandleRegistry::IsAlive(second));
    ScriptHandleRegistry::Release(second);

    // A default-made handle reads as alive, so IsAlive does not prove that an object stands behind
    // a handle.
    EXPECT_TRUE(ScriptHandleRegistry::IsAlive(ScriptHandle{}));
}

TEST(ScriptHandleTest, TrackedObjectsDieWithTheirDestructorOrEarlierOnRequest)
{
    ScriptHandle handle;
    {
        ScriptTracked object;
        handle = object.GetScriptHandle();
        ScriptTracked copy(object);
        // A shared handle would die with whichever of the two objects went first.
        EXPECT_NE(copy.GetScriptHandle(), handle);
        EXPECT_TRUE(ScriptHandleRegistry::IsAlive(handle));
    }
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(handle));

    ScriptTracked staged;
    staged.ReleaseScriptHandle();
    // After an early release the object must still return its dead handle, not a default one,
    // which would read as alive.
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(staged.GetScriptHandle()));
}

TEST(ScriptHandleTest, ResetKillsEveryHandleWithoutBringingOneBack)
{
    const ScriptHandle before = ScriptHandleRegistry::Acquire();
    ScriptHandleRegistry::Reset();
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(before));
    std::vector<ScriptHandle> after;
    // Many handles are taken so that a registry starting over would be likely to repeat the old
    // one.
    for (int i = 0; i < 64; ++i) after.push_back(ScriptHandleRegistry::Acquire());
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(before));
    for (const ScriptHandle& h : after) {
        EXPECT_NE(h, before);
        ScriptHandleRegistry::Release(h);
    }
}

TEST(ScriptHandleTest, ObjectsMadeAndDeletedOnOtherThreadsAreSeenConsistently)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::atomic<bool> stop{false};
    const ScriptHandle resident = ScriptHandleRegistry::Acquire();
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([] {
            std::vector<ScriptHandle> mine;
            for (int round = 0; round < kRounds; ++round) {
                mine.push_back(ScriptHandleRegistry::Acquire());
                // Each worker holds at most 50 handles between rounds: the 51st push releases the
                // oldest.
                if (mine.size() > 50) {
                    ScriptHandleRegistry::Release(mine.front());
                    // Another thread may already have taken the slot again, yet the old handle
                    // must stay dead.
                    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(mine.front()));
                    mine.erase(mine.begin());
                }
            }
            for (const ScriptHandle& h : mine) ScriptHandleRegistry::Release(h);
        });
    }
    std::thread checker([&] {
        while (!stop.load()) EXPECT_TRUE(ScriptHandleRegistry::IsAlive(resident));
    });
    // The workers finish first, so the checker runs against all their changes; the resident handle
    // is released only after the checker has ended, or its check would fail.
    for (std::thread& w : workers) w.join();
    stop.store(true);
    checker.join();
    ScriptHandleRegistry::Release(resident);
    EXPECT_FALSE(ScriptHandleRegistry::IsAlive(resident));
}

}  // namespace
}  // namespace tvk
