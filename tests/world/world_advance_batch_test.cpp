// The world's pass with advance batches: a batch is handed each run of its consecutive entries,
// the entries it reports quiet are not stepped again, the first it does not is stepped by the
// object itself at its own turn, and membership follows the advance list (joined on registering,
// left on unregistering after the pass, on deletion, and when the world goes).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "objects/AdvanceBatch.h"
#include "support/LevelFixture.h"
#include "world/World.h"

using tvk::test::TestObject;

namespace {

// A batch that reports as quiet the members marked so, and writes every call into a trace.
class FakeBatch : public tvk::AdvanceBatch {
public:
    explicit FakeBatch(std::vector<std::string>& trace) : m_trace(trace) {}

    uint32_t Join(BaseObject& object) override
    {
        const uint32_t key = next_key++;
        names[key] = std::to_string(object.GetID());
        m_trace.push_back("join " + names[key]);
        return key;
    }
    void Leave(uint32_t key) override { m_trace.push_back("leave " + names[key]); }
    int32_t AdvanceQuiet(const Entry* entries, int32_t count) override { return Run("run", entries, count); }
    int32_t AfterAdvanceQuiet(const Entry* entries, int32_t count) override { return Run("after run", entries, count); }

    std::map<uint32_t, std::string> names;
    std::map<std::string, bool> quiet;  // by id; quiet unless marked false
    uint32_t next_key = 7;

private:
    // Writes "<what> of <count>:" and the quiet members it did.
    int32_t Run(const char* what, const Entry* entries, int32_t count)
    {
        std::string line = std::string(what) + " of " + std::to_string(count) + ":";
        int32_t done = 0;
        for (; done < count; ++done) {
            EXPECT_EQ(entries[done].batch, this) << "a run holds this batch's entries only";
            if (!quiet[names[entries[done].key]]) break;
            line += " " + names[entries[done].key];
        }
        m_trace.push_back(line);
        return done;
    }

    std::vector<std::string>& m_trace;
};

class BatchedObject : public TestObject {
public:
    explicit BatchedObject(tvk::AdvanceBatch* batch) : m_batch(batch) {}
    tvk::AdvanceBatch* GetAdvanceBatch() override { return m_batch; }

private:
    tvk::AdvanceBatch* m_batch;
};

class WorldAdvanceBatchTest : public ::testing::Test {
protected:
    WorldAdvanceBatchTest() { world = new World(true); }
    ~WorldAdvanceBatchTest() override { delete world; }

    // A new object in the world, registered; its steps go into the trace. Batched ones are quiet
    // unless `quiet` is false.
    TestObject* Spawn(uint32_t id, bool batched, bool quiet = true)
    {
        TestObject* object = batched ? new BatchedObject(&batch) : new TestObject();
        object->SetID(id);
        const std::string name = std::to_string(id);
        if (batched) batch.quiet[name] = quiet;
        object->on_advance = [this, name](TestObject&) { trace.push_back("step " + name); };
        object->on_after_advance = [this, name](TestObject&) { trace.push_back("after " + name); };
        world->AddObjectToWorld(object, false);
        world->RegisterObjectToAdvanceTime(object);
        return object;
    }

    tvk::test::ObjectStatics statics;
    std::vector<std::string> trace;
    FakeBatch batch{trace};
    World* world = nullptr;
};

}  // namespace

TEST_F(WorldAdvanceBatchTest, EachRunGoesToItsBatchAndALoudMemberStepsAtItsOwnTurn)
{
    Spawn(1, false);
    Spawn(2, true);
    Spawn(3, true);
    Spawn(4, false);
    Spawn(5, true, false);
    Spawn(6, true);
    EXPECT_EQ(trace, (std::vector<std::string>{"join 2", "join 3", "join 5", "join 6"}));
    trace.clear();

    world->AdvanceTime();
    const std::vector<std::string> expected = {
        "step 1", "run of 2: 2 3", "step 4", "run of 2:", "step 5", "run of 1: 6",
        "after 1", "after run of 2: 2 3", "after 4", "after run of 2:", "after 5", "after run of 1: 6"};
    EXPECT_EQ(trace, expected);
}

TEST_F(WorldAdvanceBatchTest, ARunKeepsItsLengthAsEntriesComeAndGo)
{
    TestObject* a = Spawn(1, true);
    TestObject* plain = Spawn(2, false);
    Spawn(3, true);
    TestObject* d = Spawn(4, true);
    TestObject* e = Spawn(5, true);
    const auto runs = [&] {
        trace.clear();
        world->AdvanceTime();
        std::vector<std::string> lines;
        for (const std::string& line : trace)
            if (line.rfind("run", 0) == 0) lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(runs(), (std::vector<std::string>{"run of 1: 1", "run of 3: 3 4 5"}));
    // Out of the middle of a run, then the plain object between two runs: they join.
    world->UnregisterObjectFromAdvanceTime(d);
    EXPECT_EQ(runs(), (std::vector<std::string>{"run of 1: 1", "run of 2: 3 5"}));
    world->UnregisterObjectFromAdvanceTime(plain);
    EXPECT_EQ(runs(), (std::vector<std::string>{"run of 3: 1 3 5"}));
    // A loud member splits the run for the world only: the rest is the same run's remainder.
    batch.quiet["3"] = false;
    EXPECT_EQ(runs(), (std::vector<std::string>{"run of 3: 1", "run of 2:", "run of 1: 5"}));
    batch.quiet["3"] = true;
    // Its first and its last entries go; a new member and a plain object come at the end.
    world->UnregisterObjectFromAdvanceTime(a);
    world->UnregisterObjectFromAdvanceTime(e);
    Spawn(6, true);
    Spawn(7, false);
    Spawn(8, true);
    EXPECT_EQ(runs(), (std::vector<std::string>{"run of 2: 3 6", "run of 1: 8"}));
}

TEST_F(WorldAdvanceBatchTest, MembershipFollowsTheAdvanceList)
{
    TestObject* a = Spawn(1, true);
    TestObject* b = Spawn(2, true);
    TestObject* c = Spawn(3, true);
    TestObject* d = Spawn(4, true);
    TestObject* stranger = new BatchedObject(&batch);  // registered, never in the object list
    stranger->SetID(5);
    batch.quiet["5"] = true;
    world->RegisterObjectToAdvanceTime(stranger);
    world->RegisterObjectToAdvanceTime(a);
    trace.clear();

    world->UnregisterObjectFromAdvanceTime(a);
    EXPECT_EQ(trace, (std::vector<std::string>{"leave 1"}));
    world->RegisterObjectToAdvanceTime(a);
    EXPECT_EQ(trace.back(), "join 1") << "back at the end of the list";
    EXPECT_EQ(world->GetAdvanceList().Find(a), 4);

    // Unregistered during the pass: stepped to the end of the frame, then it leaves.
    trace.clear();
    batch.quiet["3"] = false;
    c->on_advance = [&](TestObject& self) {
        trace.push_back("step 3");
        world->UnregisterObjectFromAdvanceTime(&self);
    };
    world->AdvanceTime();
    EXPECT_EQ(trace, (std::vector<std::string>{"run of 5: 2", "run of 4:", "step 3", "run of 3: 4 5 1",
                                               "after run of 5: 2", "after run of 4:", "after 3",
                                               "after run of 3: 4 5 1", "leave 3"}));

    // Deleted: it leaves at once (in the pass, the pass goes on with the next entry).
    trace.clear();
    batch.quiet["2"] = false;
    b->on_advance = [&](TestObject&) {
        trace.push_back("step 2");
        delete d;
    };
    world->AdvanceTime();
    EXPECT_EQ(trace, (std::vector<std::string>{"run of 4:", "step 2", "leave 4", "run of 2: 5 1", "after run of 3:",
                                               "after 2", "after run of 2: 5 1"}));

    // The world's end: every entry leaves, the stranger's too.
    trace.clear();
    b->on_advance = nullptr;
    delete world;
    world = nullptr;
    std::vector<std::string> left;
    for (const std::string& line : trace)
        if (line.rfind("leave ", 0) == 0) left.push_back(line);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"leave 1", "leave 2", "leave 5"}));
    delete stranger;
}
