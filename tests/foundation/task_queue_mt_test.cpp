/*
 * Runs tasks and the bounded pointer queue on real threads, and on a single thread where the
 * answer must not depend on timing. A polling task body reports through a probe on the test's
 * stack, and the test waits for its start signal before checking the running state. The queue
 * tests push pointers to records they own and compare what comes out by address. A null from a pop
 * can mean an empty queue, an initial entry or an abort, so the tests tell these apart by the
 * calls around it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "foundation/Task.h"
#include "foundation/TaskQueue.h"
#include "foundation/Event.h"
#include "foundation/MTL.h"
#include "support/ThreadTests.h"

namespace {

using tvk::test::kHangGuardMs;

// Polls against a deadline instead of blocking, so a task that never ends gives false after
// kHangGuardMs and the test can report it.
bool WaitUntilFinished(Task& task)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangGuardMs);
    while (!task.IsFinished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// What a test task's body reports; lives outside the task so that it outlives it.
struct Probe {
    // The body signals this after writing ran_on_main_thread, so a successful wait means that flag
    // is already valid.
    Event started{1};
    std::atomic<bool> returned{false};
    // Starts at the value the test does not expect, so a body that never wrote it could not pass
    // the check.
    std::atomic<bool> ran_on_main_thread{true};
};

// Runs until its thread is asked to shut down; its Stop agrees only when told to.
class PollingTask : public Task {
public:
    explicit PollingTask(Probe* probe) : m_probe(probe) {}

    bool Stop() override { return m_stop_agrees; }
    uint32_t TaskBody() override
    {
        Probe* probe = m_probe;  // the derived part may be gone once the owner deletes the task
        Thread* thread = GetThread();
        probe->ran_on_main_thread = MTL::IsMainThread();
        probe->started.Signal();
        while (!thread->IsShutdown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        probe->returned = true;
        // Differs from the 0 of the base body, so a result of 3 shows that this override ran and
        // its return value was kept.
        return 3;
    }

    // Tests flip this between two release attempts while the body is still running; the body
    // itself does not read it.
    std::atomic<bool> m_stop_agrees{true};

private:
    Probe* m_probe;
};

constexpr int32_t kSmallStack = 32768;

}  // namespace

TEST(Task, IsFinishedOnlyOnceTheStartedThreadHasEnded)
{
    auto task = std::make_unique<Task>();
    EXPECT_FALSE(task->IsFinished());
    ASSERT_TRUE(task->Run(kSmallStack, nullptr));
    ASSERT_TRUE(WaitUntilFinished(*task));
    EXPECT_EQ(task->GetThread()->GetResult(), 0u);  // the base body does nothing
    task.reset();  // deleting a finished task returns at once
}

TEST(Task, DeletingARunningTaskWaitsForItsBody)
{
    Probe probe;
    // Without a recorded main thread IsMainThread is false everywhere, and the check on
    // ran_on_main_thread would prove nothing.
    MTL::SetMainThread();
    auto task = std::make_unique<PollingTask>(&probe);
    ASSERT_TRUE(task->Run(512 * 1024, nullptr));
    ASSERT_EQ(probe.started.TimedWait(kHangGuardMs), SemaState::Done);
    EXPECT_FALSE(probe.ran_on_main_thread);
    EXPECT_FALSE(task->IsFinished());
    EXPECT_FALSE(task->Run(kSmallStack, nullptr));  // one thread per task at a time

    // The body loops until its thread is asked to shut down, so the delete has to make that
    // request as well as wait. The probe outlives the task and can still be read afterwards.
    task.reset();
    EXPECT_TRUE(probe.returned);
    MTL::ResetMainThread();
}

TEST(Task, WaitForThreadReleaseNeedsStopToAgree)
{
    Probe probe;
    PollingTask task(&probe);
    ASSERT_TRUE(task.Run(kSmallStack, nullptr));
    ASSERT_EQ(probe.started.TimedWait(kHangGuardMs), SemaState::Done);

    // While Stop disagrees, the release must give up without asking for shutdown; otherwise the
    // polling body would end soon after and the thread would not stay Running.
    task.m_stop_agrees = false;
    EXPECT_FALSE(task.WaitForThreadRelease());
    EXPECT_EQ(task.GetThread()->GetState(), ThreadState::Running);
    EXPECT_FALSE(probe.returned);

    task.m_stop_agrees = true;
    EXPECT_TRUE(task.WaitForThreadRelease());
    EXPECT_TRUE(probe.returned);
    // The result stays readable after the release, although the state is already NoThread.
    EXPECT_EQ(task.GetThread()->GetResult(), 3u);
    EXPECT_EQ(task.GetThread()->GetState(), ThreadState::NoThread);
    EXPECT_FALSE(task.IsFinished());  // released: no thread any more
}

namespace {

// Distinct records to queue.
struct Records {
    // Stores each record's own index in its first word, so a consumer on another thread can tell
    // which record it received.
    explicit Records(size_t count) : items(count)
    {
        for (size_t i = 0; i < count; ++i) items[i].m_words[0] = i;
    }
    // These pointers stay valid because the vector is not resized after construction.
    TaskQueueStruct* operator[](size_t i) { return &items[i]; }
    std::vector<TaskQueueStruct> items;
};

constexpr int32_t kCapacity = 8;

}  // namespace

TEST(TaskQueue, CapacityEightAcceptsEightNonWaitingPushesAndRefusesTheNinth)
{
    Records records(kCapacity + 1);
    TaskQueue queue(kCapacity, 0);
    EXPECT_EQ(queue.Pop(false), nullptr);  // empty: no wait, no entry
    for (int i = 0; i < kCapacity; ++i) EXPECT_TRUE(queue.Push(records[i], false)) << i;
    EXPECT_FALSE(queue.Push(records[kCapacity], false));

    for (int i = 0; i < kCapacity; ++i) EXPECT_EQ(queue.Pop(false), records[i]) << i;
    EXPECT_EQ(queue.Pop(false), nullptr);
    EXPECT_FALSE(queue.IsAborted());
}

TEST(TaskQueue, KeepsOrderAcrossTheRingsWrap)
{
    Records records(5 * kCapacity);
    TaskQueue queue(kCapacity, 0);
    size_t pushed = 0;
    size_t popped = 0;
    // Pushes run ahead of pops by a varying distance, so the indices wrap at every offset.
    while (popped < records.items.size()) {
        // The distance runs from 1 to 8 and so never exceeds the capacity. At popped 0 one record
        // is pushed; at popped 7 pushes continue up to 15 records, filling all eight slots; at
        // popped 8 seven are still queued and nothing is pushed.
        const size_t ahead = (popped % kCapacity) + 1;
        while (pushed < records.items.size() && pushed - popped < ahead)
            ASSERT_TRUE(queue.Push(records[pushed++], false));
        ASSERT_EQ(queue.Pop(false), records[popped]) << popped;
        ++popped;
    }
    EXPECT_EQ(queue.Pop(false), nullptr);
}

TEST(TaskQueue, InitialEntriesAreNullAndTakeSlots)
{
    Records records(kCapacity);
    TaskQueue queue(kCapacity, 3);
    for (int i = 0; i < kCapacity - 3; ++i) EXPECT_TRUE(queue.Push(records[i], false)) << i;
    EXPECT_FALSE(queue.Push(records[kCapacity - 3], false));
    // Three of the eight slots are taken from the start, leaving five for records. The nulls must
    // come out first: if they were not real entries, the first pop would already give records[0].
    for (int i = 0; i < 3; ++i) EXPECT_EQ(queue.Pop(false), nullptr) << i;
    for (int i = 0; i < kCapacity - 3; ++i) EXPECT_EQ(queue.Pop(false), records[i]) << i;
    EXPECT_EQ(queue.Pop(false), nullptr);
}

TEST(TaskQueue, ImpossibleSizesMakeAQueueThatTakesNothing)
{
    struct Case {
        int32_t capacity;
        int32_t initial;
    };
    // In order: no capacity, negative capacity, more initial entries than slots, and a negative
    // number of entries.
    const Case cases[] = {{0, 0}, {-4, 0}, {4, 5}, {4, -1}};
    Records records(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << ", " << c.initial);
        TaskQueue queue(c.capacity, c.initial);
        EXPECT_FALSE(queue.Push(records[0], false));
        // The waiting forms must answer at once too, since nothing could ever wake them here.
        EXPECT_FALSE(queue.Push(records[0], true));
        EXPECT_EQ(queue.Pop(false), nullptr);
        EXPECT_EQ(queue.Pop(true), nullptr);
        queue.Abort();
        EXPECT_TRUE(queue.IsAborted());
    }
}

TEST(TaskQueue, AbortWakesABlockedPopWithNullAndIsFinal)
{
    Records records(1);
    TaskQueue queue(kCapacity, 0);
    Event popping(1);
    std::atomic<bool> woke_with_null{false};
    std::thread consumer([&] {
        // Signalled just before the pop, so the abort may arrive before or during the wait; both
        // must end in null.
        popping.Signal();
        woke_with_null = queue.Pop(true) == nullptr;
    });
    ASSERT_EQ(popping.TimedWait(kHangGuardMs), SemaState::Done);
    queue.Abort();
    consumer.join();
    EXPECT_TRUE(woke_with_null);

    EXPECT_TRUE(queue.IsAborted());
    EXPECT_FALSE(queue.Push(records[0], false));
    EXPECT_FALSE(queue.Push(records[0], true));
    EXPECT_EQ(queue.Pop(false), nullptr);
    EXPECT_EQ(queue.Pop(true), nullptr);  // answers at once
}

TEST(TaskQueue, AbortNeverBlocksAndWakesEveryBlockedProducerAndConsumer)
{
    constexpr int kWaiters = 3;
    Records records(kCapacity + kWaiters);
    TaskQueue full(kCapacity, 0);
    for (int i = 0; i < kCapacity; ++i) ASSERT_TRUE(full.Push(records[i], false));
    TaskQueue empty(kCapacity, 0);

    std::atomic<int> refused{0};
    std::atomic<int> got_null{0};
    std::vector<std::thread> threads;
    // The threads give no start signal, so some may reach their call only after the abort. They
    // must get the same answer as those already blocked.
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&, i] {
            if (!full.Push(records[kCapacity + i], true)) ++refused;
        });
        threads.emplace_back([&] {
            if (empty.Pop(true) == nullptr) ++got_null;
        });
    }
    full.Abort();  // full and nobody consuming: must not wait for a free slot
    empty.Abort();
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(refused, kWaiters);
    EXPECT_EQ(got_null, kWaiters);
    EXPECT_EQ(full.Pop(true), nullptr);  // queued records are not handed out after the abort
}

TEST(TaskQueue, WaitingPushProceedsOnceAPopFreesASlot)
{
    Records records(2);
    TaskQueue queue(1, 0);
    ASSERT_TRUE(queue.Push(records[0], false));
    std::atomic<bool> pushed{false};
    // The only slot is taken, so this push can succeed only after the pop below. That pop gets
    // records[0] in any case, as it was queued before the producer started.
    std::thread producer([&] { pushed = queue.Push(records[1], true); });
    EXPECT_EQ(queue.Pop(true), records[0]);
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(queue.Pop(true), records[1]);
}

TEST(TaskQueue, ManyProducersAndConsumersDeliverEachRecordExactlyOnce)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kPerProducer = 2000;
    Records records(kProducers * kPerProducer);
    TaskQueueStruct stop{};
    // 8000 records pass through eight slots, so the producers cannot finish unless the consumers
    // keep up.
    TaskQueue queue(kCapacity, 0);
    std::vector<std::atomic<int>> deliveries(records.items.size());

    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c) {
        consumers.emplace_back([&] {
            while (TaskQueueStruct* item = queue.Pop(true)) {
                if (item == &stop) return;
                const uintptr_t index = item->m_words[0];
                // Checks that the producer's write before the push is visible after the pop. Index
                // 4321 belongs to producer 4321 / 2000 = 2; any other value leaves the delivery
                // uncounted and fails the final check.
                if (item->m_words[1] == index / kPerProducer) ++deliveries[index];
            }
        });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                TaskQueueStruct* item = records[static_cast<size_t>(p * kPerProducer + i)];
                item->m_words[1] = static_cast<uintptr_t>(p);  // written before the push
                queue.Push(item, true);
            }
        });
    }
    for (std::thread& producer : producers) producer.join();
    // Sent only after the producers are joined, so the stops queue behind all records. Each
    // consumer takes one stop and leaves, hence one per consumer.
    for (int c = 0; c < kConsumers; ++c) ASSERT_TRUE(queue.Push(&stop, true));
    for (std::thread& consumer : consumers) consumer.join();

    for (size_t i = 0; i < deliveries.size(); ++i) ASSERT_EQ(deliveries[i], 1) << i;
    EXPECT_EQ(queue.Pop(false), nullptr);
}
