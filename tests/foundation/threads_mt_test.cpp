/*
 * Checks the thread wrapper, the semaphore, mutex, event and spin mutex, the atomic counters and
 * the main-thread record against real OS threads. Thread tests share a gate with the body: the
 * body signals that it has started, then waits for the gate or for a shutdown request, which lets
 * the test inspect a thread at a known point. Lock tests ask from a second thread, because the
 * spin mutex answers according to its caller. The main-thread record is shared by the whole
 * process, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>

#include <pthread.h>

#include "foundation/AtomicOperations.h"
#include "foundation/Event.h"
#include "foundation/MTL.h"
#include "foundation/Mutex.h"
#include "foundation/Semaphore.h"
#include "foundation/SpinMutex.h"
#include "foundation/Thread.h"
#include "platform/NativeThread.h"
#include "support/ThreadTests.h"

namespace {

using tvk::test::kHangGuardMs;

// Shared between a test and a thread body.
struct Gate {
    // Each event keeps one signal until it is waited for, so the test may open the gate before the
    // body has reached its wait.
    Event started{1};
    Event opened{1};
    std::atomic<bool> returned{false};
};

// Only the gate ends this body. A test must signal `opened` before a waiting release or the
// thread's destructor, or that call would wait forever.
uint32_t IgnoresShutdown(Thread*, void* param)
{
    Gate* gate = static_cast<Gate*>(param);
    gate->started.Signal();
    gate->opened.Wait();
    gate->returned = true;
    return 7;
}

// The counterpart that ends only on a shutdown request, noticed within about a millisecond; its
// return therefore shows that the request was made.
uint32_t RunsUntilShutdown(Thread* thread, void* param)
{
    Gate* gate = static_cast<Gate*>(param);
    gate->started.Signal();
    while (!thread->IsShutdown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate->returned = true;
    return 11;
}

uint32_t ReturnsParam(Thread*, void* param)
{
    // The number travels in the pointer value itself; the pointer is never dereferenced.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
}

// Waits (yielding) until the thread has ended; false if it never does.
bool WaitUntilFinished(Thread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    // Accepts only Finished, the state of an ended thread not yet released. After a release the
    // state is NoThread, and this would run into the deadline.
    while (thread.GetState() != ThreadState::Finished) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs `action` on another thread and waits for it.
template <typename Action>
void OnOtherThread(Action action)
{
    // Joining before returning lets the action capture the caller's locals by reference.
    std::thread(action).join();
}

// Runs `action` on `count` threads at once and waits for them all.
template <typename Action>
void OnThreads(int count, Action action)
{
    std::vector<std::thread> threads;
    // Each thread gets its own copy of the action, but the copies share what it captured by
    // reference.
    for (int t = 0; t < count; ++t) threads.emplace_back(action);
    for (std::thread& thread : threads) thread.join();
}

// What another thread's TryLock answers (a lock it gets is given back at once).
SemaState TryLockFromOtherThread(SpinMutex& mutex)
{
    SemaState state = SemaState::Failure;
    OnOtherThread([&] {
        state = mutex.TryLock();
        // Must happen on the thread that took the lock: an unlock from any other is refused, and
        // the mutex would stay held by a thread that has ended.
        if (state == SemaState::Done) mutex.Unlock();
    });
    return state;
}

}  // namespace

TEST(Thread, WithoutAThreadReleaseAnswersTrueAndNothingIsHeld)
{
    Thread thread;
    EXPECT_EQ(thread.GetState(), ThreadState::NoThread);
    EXPECT_TRUE(thread.Release(false));
    EXPECT_TRUE(thread.Release(true));
    EXPECT_EQ(thread.GetHandle(), 0u);
    // With no thread to apply it to, the mask is not remembered either.
    thread.SetAffinityMask(1);
    EXPECT_EQ(thread.GetAffinityMask(), 0u);
    EXPECT_FALSE(thread.Create(nullptr, nullptr, nullptr));
}

TEST(Thread, NonWaitingReleaseOfABodyIgnoringShutdownKeepsTheHandle)
{
    Gate gate;
    Thread thread;
    ASSERT_TRUE(thread.Create(&IgnoresShutdown, &gate, nullptr));
    ASSERT_EQ(gate.started.TimedWait(kHangGuardMs), SemaState::Done);

    // Even a release that does not wait sets the shutdown request. The body is held at the gate,
    // so the call answers false and the handle is kept for the later release to wait on.
    EXPECT_FALSE(thread.Release(false));
    EXPECT_TRUE(thread.IsShutdown());
    EXPECT_EQ(thread.GetState(), ThreadState::Running);
    EXPECT_NE(thread.GetHandle(), 0u);
    EXPECT_FALSE(gate.returned);

    gate.opened.Signal();
    EXPECT_TRUE(thread.Release(true));
    EXPECT_TRUE(gate.returned);
    EXPECT_EQ(thread.GetResult(), 7u);
    EXPECT_EQ(thread.GetState(), ThreadState::NoThread);
    EXPECT_EQ(thread.GetHandle(), 0u);
}

TEST(Thread, WaitingReleaseReturnsOnlyAfterTheBodyHasReturned)
{
    Gate gate;
    Thread thread;
    ASSERT_TRUE(thread.Create(&RunsUntilShutdown, &gate, nullptr));
    ASSERT_EQ(gate.started.TimedWait(kHangGuardMs), SemaState::Done);
    EXPECT_FALSE(thread.IsShutdown());

    EXPECT_TRUE(thread.Release(true));
    EXPECT_TRUE(gate.returned);
    EXPECT_EQ(thread.GetResult(), 11u);
    EXPECT_EQ(thread.GetState(), ThreadState::NoThread);
}

TEST(Thread, DestructorWaitsForTheBody)
{
    // Declared outside the block so that it outlives the thread and can be read after the
    // destructor.
    Gate gate;
    {
        Thread thread;
        ASSERT_TRUE(thread.Create(&RunsUntilShutdown, &gate, nullptr));
        ASSERT_EQ(gate.started.TimedWait(kHangGuardMs), SemaState::Done);
    }
    EXPECT_TRUE(gate.returned);
}

TEST(Thread, AnEndedThreadIsFinishedAndANonWaitingReleaseReapsIt)
{
    Thread thread;
    ASSERT_TRUE(thread.Create(&ReturnsParam, reinterpret_cast<void*>(uintptr_t{42}), nullptr));
    ASSERT_TRUE(WaitUntilFinished(thread));
    EXPECT_EQ(thread.GetResult(), 42u);
    // The body ended by itself, so no shutdown was requested before the release.
    EXPECT_FALSE(thread.IsShutdown());
    EXPECT_TRUE(thread.Release(false));
    EXPECT_EQ(thread.GetState(), ThreadState::NoThread);
}

TEST(Thread, CreateRefusesWhileRunningAndRestartsOnceEnded)
{
    Gate gate;
    Thread thread;
    // There is no wait for the start here: a second Create must be refused as soon as the first
    // has succeeded, whether or not the body is running yet.
    ASSERT_TRUE(thread.Create(&IgnoresShutdown, &gate, nullptr));
    EXPECT_FALSE(thread.Create(&ReturnsParam, nullptr, nullptr));
    EXPECT_EQ(thread.GetUserParam(), &gate);

    gate.opened.Signal();
    ASSERT_TRUE(WaitUntilFinished(thread));
    // A Finished thread can be started again without a release in between.
    ASSERT_TRUE(thread.Create(&ReturnsParam, reinterpret_cast<void*>(uintptr_t{5}), nullptr));
    EXPECT_TRUE(thread.Release(true));
    EXPECT_EQ(thread.GetResult(), 5u);
}

namespace {

// Lives at namespace scope because it has to outlast the thread object whose deletion it reports.
Event g_detached_deleted(1);

class ObservedThread : public Thread {
public:
    // Runs before the base destructor, so the signal means that deletion has begun, not that it is
    // complete.
    ~ObservedThread() override { g_detached_deleted.Signal(); }
};

}  // namespace

TEST(Thread, ADetachedThreadDeletesItsObjectWhenTheBodyReturns)
{
    Gate gate;
    ThreadOptions options;
    options.detached = true;
    auto* thread = new ObservedThread();
    ASSERT_TRUE(thread->Create(&IgnoresShutdown, &gate, &options));
    // From here on the object belongs to its thread.
    ASSERT_EQ(gate.started.TimedWait(kHangGuardMs), SemaState::Done);
    // The body is still held at the gate, so its object must not have been deleted yet.
    EXPECT_EQ(g_detached_deleted.Poll(), SemaState::NotAvailable);
    gate.opened.Signal();
    // The test no longer owns the object and cannot release it, so this event is its only way to
    // wait. The body has finished with the gate by then.
    EXPECT_EQ(g_detached_deleted.TimedWait(kHangGuardMs), SemaState::Done);
    EXPECT_TRUE(gate.returned);
}

namespace {

constexpr size_t kLargeStackUse = 192 * 1024;

uint32_t UsesLargeStack(Thread*, void*)
{
    // Volatile keeps the compiler from dropping the writes, so the stack is really used: 196608
    // bytes, six times the 32 KB requested.
    volatile char buffer[kLargeStackUse];
    for (size_t i = 0; i < sizeof(buffer); i += 256) buffer[i] = static_cast<char>(i);
    // buffer[256] was given 256 cast to char, which is 0, so the result is 1.
    return static_cast<uint32_t>(buffer[256] + 1);
}

uint32_t ReadsItsName(Thread*, void* param)
{
    // 16 bytes hold the 15 characters Linux allows for a thread name plus the terminating null.
    pthread_getname_np(pthread_self(), static_cast<char*>(param), 16);
    return 0;
}

}  // namespace

TEST(Thread, RequestedStackSizesAreAFloor)
{
    // Small requests are raised to a minimum, while one above it, such as 2 MB, is not lowered.
    EXPECT_GE(tvk::platform::EffectiveStackSize(ThreadOptions::kDefaultStackSize),
              tvk::platform::kMinimumStackSize * tvk::platform::kSanitizerStackFactor);
    EXPECT_GE(tvk::platform::EffectiveStackSize(0), tvk::platform::kMinimumStackSize);
    EXPECT_GE(tvk::platform::EffectiveStackSize(2097152), 2097152u);

    Thread thread;
    ThreadOptions options;  // 32 KB: far less than the body needs
    ASSERT_TRUE(thread.Create(&UsesLargeStack, nullptr, &options));
    EXPECT_TRUE(thread.Release(true));
    EXPECT_EQ(thread.GetResult(), 1u);
}

TEST(Thread, TheNameGoesToTheOsThreadCutTo15Characters)
{
    char name[16] = {};
    Thread thread;
    ThreadOptions options;
    // 20 characters; the first 15 are "tvk-test-worker".
    options.name = "tvk-test-worker-long";
    ASSERT_TRUE(thread.Create(&ReadsItsName, name, &options));
    // The body writes into `name`, so the buffer may be read only after this waiting release.
    ASSERT_TRUE(thread.Release(true));
    EXPECT_STREQ(name, "tvk-test-worker");
}

TEST(Thread, AffinityMaskStartsAsTheProcessMaskAndIsStored)
{
    Gate gate;
    Thread thread;
    ASSERT_TRUE(thread.Create(&IgnoresShutdown, &gate, nullptr));
    const uint32_t process = MTL::GetProcessAffinityMask();
    EXPECT_EQ(thread.GetAffinityMask(), process);
    // Isolates the lowest set bit, one CPU the process may use: for 1100 in binary, ~process + 1
    // ends in 0100 and the AND leaves 0100. An empty mask gives 0 and skips the change.
    const uint32_t lowest = process & (~process + 1);
    if (lowest != 0) {
        thread.SetAffinityMask(lowest);
        EXPECT_EQ(thread.GetAffinityMask(), lowest);
    }
    gate.opened.Signal();
    EXPECT_TRUE(thread.Release(true));
}

TEST(Semaphore, CountsStayWithinZeroAndTheMaximum)
{
    Semaphore semaphore(2, 3);
    EXPECT_EQ(semaphore.Poll(), SemaState::Done);
    EXPECT_EQ(semaphore.Poll(), SemaState::Done);
    EXPECT_EQ(semaphore.Poll(), SemaState::NotAvailable);  // does not block
    // Three signals take the count from 0 to 3 and the fourth is refused. The three waits and the
    // empty poll after them show that the refusal did not change the count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore.Signal(), SemaState::Done);
    EXPECT_EQ(semaphore.Signal(), SemaState::Failure);  // beyond the maximum
    for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore.Wait(), SemaState::Done);
    EXPECT_EQ(semaphore.Poll(), SemaState::NotAvailable);
    // These two fail even here, at count 0, where Signal would succeed and Poll would answer
    // NotAvailable.
    EXPECT_EQ(semaphore.iSignal(), SemaState::Failure);
    EXPECT_EQ(semaphore.iPoll(), SemaState::Failure);
}

TEST(Semaphore, WithoutAnOsObjectEveryOperationFails)
{
    struct Case {
        int32_t initial;
        int32_t maximum;
    };
    // In order: initial count below zero, initial count above the maximum, a maximum of zero, and
    // a negative maximum.
    const Case cases[] = {{-1, 1}, {2, 1}, {0, 0}, {0, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " of " << c.maximum);
        Semaphore semaphore(c.initial, c.maximum);
        EXPECT_EQ(semaphore.Signal(), SemaState::Failure);
        EXPECT_EQ(semaphore.Poll(), SemaState::Failure);
        // Must fail rather than block, since no signal could ever end the wait.
        EXPECT_EQ(semaphore.Wait(), SemaState::Failure);
        EXPECT_EQ(semaphore.TimedWait(1), SemaState::Failure);
    }

    Semaphore later;
    EXPECT_EQ(later.Signal(), SemaState::Failure);
    later.Init(0, 1);
    EXPECT_EQ(later.Signal(), SemaState::Done);
    later.Release();
    EXPECT_EQ(later.Poll(), SemaState::Failure);
    later.Release();  // once only: a second release is harmless
}

TEST(Semaphore, TimedWaitRunsOutOfTimeOrTakesAUnit)
{
    Semaphore semaphore(0, 1);
    constexpr uint32_t kTimeout = 20;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(semaphore.TimedWait(kTimeout), SemaState::NotAvailable);
    // Only the lower bound is checked; how late the thread wakes depends on the load of the
    // machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTimeout));
    EXPECT_EQ(semaphore.TimedWait(0), SemaState::NotAvailable);

    EXPECT_EQ(semaphore.Signal(), SemaState::Done);
    EXPECT_EQ(semaphore.TimedWait(0), SemaState::Done);
}

TEST(Semaphore, ASignalFromAnotherThreadReleasesBlockedWaiters)
{
    // With a maximum of 2 both signals are kept even if neither waiter has started. With 1, the
    // second could be refused and one waiter left without a unit.
    Semaphore semaphore(0, 2);
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        if (semaphore.Wait() == SemaState::Done) ++passed;
    });
    std::thread timed_waiter([&] {
        if (semaphore.TimedWait(kHangGuardMs) == SemaState::Done) ++passed;
    });
    EXPECT_EQ(semaphore.Signal(), SemaState::Done);
    EXPECT_EQ(semaphore.Signal(), SemaState::Done);
    waiter.join();
    timed_waiter.join();
    EXPECT_EQ(passed, 2);
}

TEST(Mutex, UnlockingAnUnlockedMutexFailsAndLeavesItUnlocked)
{
    Mutex mutex;
    EXPECT_EQ(mutex.Unlock(), SemaState::Failure);
    EXPECT_EQ(mutex.TryLock(), SemaState::Done);  // the count stayed at 1
    // Not recursive: the thread that holds the mutex is turned away like any other.
    EXPECT_EQ(mutex.TryLock(), SemaState::NotAvailable);
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    EXPECT_EQ(mutex.Unlock(), SemaState::Failure);

    Mutex locked(true);
    EXPECT_EQ(locked.TryLock(), SemaState::NotAvailable);
    OnOtherThread([&] { EXPECT_EQ(locked.Unlock(), SemaState::Done); });  // no owner
    // This would block forever if the unlock from the other thread had not taken effect.
    EXPECT_EQ(locked.Lock(), SemaState::Done);
}

TEST(Mutex, ExcludesConcurrentHolders)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    Mutex mutex;
    // A plain int on purpose: only the mutex protects it, and a lost update would leave the sum
    // below 8000.
    int counter = 0;
    OnThreads(kThreads, [&] {
        for (int i = 0; i < kRounds; ++i) {
            mutex.Lock();
            ++counter;
            mutex.Unlock();
        }
    });
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(Event, EachSignalLetsOneWaiterThroughUpToTheMaximum)
{
    Event once(1);
    EXPECT_EQ(once.Poll(), SemaState::NotAvailable);
    EXPECT_EQ(once.Signal(), SemaState::Done);
    EXPECT_EQ(once.Signal(), SemaState::Failure);
    EXPECT_EQ(once.Wait(), SemaState::Done);
    EXPECT_EQ(once.Poll(), SemaState::NotAvailable);  // the wait consumed the signal

    Event counting(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counting.Signal(), SemaState::Done);
    EXPECT_EQ(counting.Signal(), SemaState::Failure);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counting.Poll(), SemaState::Done);
    EXPECT_EQ(counting.Poll(), SemaState::NotAvailable);
}

TEST(Event, WakesAThreadWaitingForIt)
{
    Event ready(1);
    Event answered(1);
    std::thread waiter([&] {
        if (ready.Wait() == SemaState::Done) answered.Signal();
    });
    EXPECT_EQ(answered.Poll(), SemaState::NotAvailable);
    // Works whether the waiter is already blocked or arrives later, because the event keeps the
    // signal.
    ready.Signal();
    EXPECT_EQ(answered.TimedWait(kHangGuardMs), SemaState::Done);
    waiter.join();
}

TEST(SpinMutex, IsRecursiveForItsOwnerAndExcludesOthers)
{
    SpinMutex mutex(false, SpinMutex::kQueueSpinCount);
    auto try_from_other = [&] { return TryLockFromOtherThread(mutex); };

    EXPECT_EQ(mutex.Lock(), SemaState::Done);
    EXPECT_EQ(mutex.Lock(), SemaState::Done);
    EXPECT_EQ(mutex.TryLock(), SemaState::Done);  // the owner may always enter again
    EXPECT_EQ(try_from_other(), SemaState::NotAvailable);
    // The owner has entered three times. These two unlocks bring the depth to 1, so other threads
    // are still kept out.
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    EXPECT_EQ(try_from_other(), SemaState::NotAvailable);  // each lock needs its unlock
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    EXPECT_EQ(try_from_other(), SemaState::Done);
}

TEST(SpinMutex, UnlockByAThreadThatDoesNotHoldItIsRefused)
{
    SpinMutex mutex;
    EXPECT_EQ(mutex.Unlock(), SemaState::Failure);

    mutex.Lock();
    OnOtherThread([&] {
        EXPECT_EQ(mutex.Unlock(), SemaState::Failure);
        EXPECT_EQ(mutex.TryLock(), SemaState::NotAvailable);
    });
    // Succeeds because the refused unlock on the other thread left the owner's hold untouched.
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
}

TEST(SpinMutex, InitiallyLockedBelongsToTheConstructingThread)
{
    SpinMutex mutex(true, 0);
    OnOtherThread([&] { EXPECT_EQ(mutex.TryLock(), SemaState::NotAvailable); });
    // Construction counts as the first entry and this is the second, so two unlocks are needed
    // before another thread can get in.
    EXPECT_EQ(mutex.TryLock(), SemaState::Done);
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    EXPECT_EQ(mutex.Unlock(), SemaState::Done);
    OnOtherThread([&] {
        EXPECT_EQ(mutex.TryLock(), SemaState::Done);
        mutex.Unlock();
    });
}

TEST(SpinMutex, ExcludesConcurrentHoldersWithAndWithoutSpinning)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    for (int32_t spin_count : {0, SpinMutex::kQueueSpinCount}) {
        SCOPED_TRACE(spin_count);
        SpinMutex mutex(false, spin_count);
        int counter = 0;
        OnThreads(kThreads, [&] {
            for (int i = 0; i < kRounds; ++i) {
                mutex.Lock();
                mutex.Lock();  // nested, as managers re-enter their own tables
                ++counter;
                mutex.Unlock();
                mutex.Unlock();
            }
        });
        EXPECT_EQ(counter, kThreads * kRounds);
    }
}

TEST(SpinMutexGuard, ReleaseUnlocksOnlyOnce)
{
    SpinMutex mutex;
    auto held_elsewhere = [&] { return TryLockFromOtherThread(mutex) == SemaState::NotAvailable; };

    // This lock makes the depth 1 and the guard makes it 2. If the guard unlocked twice, the depth
    // would fall to 0 and another thread could get in, which the checks would show.
    mutex.Lock();
    {
        SpinMutexGuard guard(&mutex);
        guard.Release();
        EXPECT_TRUE(held_elsewhere());  // the outer lock remains
        guard.Release();
        EXPECT_TRUE(held_elsewhere());
    }
    EXPECT_TRUE(held_elsewhere());  // the destructor did not unlock again
    mutex.Unlock();
    EXPECT_FALSE(held_elsewhere());

    {
        SpinMutexGuard guard(&mutex);
        EXPECT_TRUE(held_elsewhere());
    }
    EXPECT_FALSE(held_elsewhere());
    // A guard without a mutex must accept both Release and its destructor.
    SpinMutexGuard empty(nullptr);
    empty.Release();
}

TEST(AtomicOperations, AnswerTheNewValue)
{
    volatile int32_t count = 1;
    EXPECT_EQ(AtomicOperations::DecrementAtomic(&count), 0);
    EXPECT_EQ(AtomicOperations::DecrementAtomic(&count), -1);
    EXPECT_EQ(AtomicOperations::IncrementAtomic(&count), 0);
    EXPECT_EQ(AtomicOperations::IncrementAtomic(&count), 1);
    EXPECT_EQ(count, 1);
}

TEST(AtomicOperations, ConcurrentChangesAreNeverLost)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    volatile int32_t count = 0;
    std::atomic<int> reached_zero{0};
    OnThreads(kThreads, [&] {
        for (int i = 0; i < kRounds; ++i) AtomicOperations::IncrementAtomic(&count);
    });
    EXPECT_EQ(count, kThreads * kRounds);

    // 40000 decrements start from 40000, so only the last one reaches zero. It is recognised by
    // the returned value: with a separate read of the count, several threads might see the same
    // zero.
    OnThreads(kThreads, [&] {
        for (int i = 0; i < kRounds; ++i)
            if (AtomicOperations::DecrementAtomic(&count) == 0) ++reached_zero;
    });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reached_zero, 1);  // exactly one releaser sees the count reach zero
}

TEST(MTL, OnlyTheRecordedThreadIsTheMainThread)
{
    // Clears whatever record an earlier test may have left, since it belongs to the process and
    // not to this test.
    MTL::ResetMainThread();
    EXPECT_FALSE(MTL::IsMainThread());
    EXPECT_EQ(MTL::GetMainThreadId(), 0u);

    MTL::SetMainThread();
    EXPECT_TRUE(MTL::IsMainThread());
    EXPECT_EQ(MTL::GetMainThreadId(), MTL::GetCurrentThreadId());
    EXPECT_NE(MTL::GetCurrentThreadId(), 0u);
    EXPECT_EQ(MTL::GetCurrentThreadHandle(), static_cast<uintptr_t>(pthread_self()));

    // Read here because the same call inside the lambda would answer for the other thread.
    const uint32_t main_id = MTL::GetCurrentThreadId();
    OnOtherThread([&] {
        EXPECT_FALSE(MTL::IsMainThread());
        EXPECT_NE(MTL::GetCurrentThreadId(), main_id);
        EXPECT_NE(MTL::GetCurrentThreadId(), 0u);
    });
    MTL::ResetMainThread();
    EXPECT_FALSE(MTL::IsMainThread());
}

TEST(MTL, TheProcessMaskIsPartOfTheSystemMask)
{
    const uint32_t system = MTL::GetSystemAffinityMask();
    EXPECT_NE(system, 0u);
    // Keeps the bits the process has but the system lacks, and there must be none: process 0101
    // with system 0111 gives 0.
    EXPECT_EQ(MTL::GetProcessAffinityMask() & ~system, 0u);
}
