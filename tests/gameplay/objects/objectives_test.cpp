// The objectives manager and its objectives: the change codes each operation sends, primaries,
// sub-targets (and targets deleted under them), removal, listing by state, observers and the
// console lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/objects/ObjectivesFixture.h"

namespace tvk::test {
namespace {

using Calls = std::vector<std::pair<int, int>>;

// Gives each test a fresh world whose observer records every change as a pair of text id and code,
// and a console capture that keeps the printed lines. The tests change objectives through the
// manager and then compare both records, often in full, so an extra or missing call or line fails
// them. TakeCalls returns the record and empties it; tests call it, or clear the console lines, to
// drop what their setup produced. The reference m must stay declared after w, which it is bound
// to.
class ObjectivesTest : public ::testing::Test {
protected:
    ConsoleLines console;
    ObjectivesWorld w;
    GameObjectivesManager& m = w.manager;
};

TEST_F(ObjectivesTest, EachChangeSendsItsCode)
{
    struct Case {
        const char* what;
        void (*change)(GameObjective&, ObjectivesWorld&);
        int code;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. The codes fall into
    // groups: 0 for the state, 1 for texts, 2 for the target, 3 for sub-targets, 4 for priority, 5
    // for a primary, 6 for progress.
    const Case cases[] = {
        {"SetActive", [](GameObjective& o, ObjectivesWorld&) { o.SetActive(true); }, 0},
        {"SetCompleted", [](GameObjective& o, ObjectivesWorld&) { o.SetCompleted(true); }, 0},
        {"Complete", [](GameObjective& o, ObjectivesWorld&) { o.Complete(GameObjective::END_SCREEN_SIDE); }, 0},
        {"SetTextID", [](GameObjective& o, ObjectivesWorld&) { o.SetTextID(7); }, 1},
        {"SetDetailsTextID", [](GameObjective& o, ObjectivesWorld&) { o.SetDetailsTextID(8); }, 1},
        {"SetTargetObject", [](GameObjective& o, ObjectivesWorld& w) { o.SetTargetObject(w.Object(0)); }, 2},
        {"AddSubTargetObject", [](GameObjective& o, ObjectivesWorld& w) { o.AddSubTargetObject(w.Object(0)); }, 3},
        {"SetPriority", [](GameObjective& o, ObjectivesWorld&) { o.SetPriority(9); }, 4},
        {"SetPrimaryObjective", [](GameObjective& o, ObjectivesWorld& w) { w.manager.SetPrimaryObjective(o.GetTextID()); }, 5},
        {"SetPrimaryChallenge", [](GameObjective& o, ObjectivesWorld& w) { w.manager.SetPrimaryChallenge(o.GetTextID()); }, 5},
        {"SetProgress", [](GameObjective& o, ObjectivesWorld&) { o.SetProgress(1, 0); }, 6},
        {"SetProgressValue", [](GameObjective& o, ObjectivesWorld&) { o.SetProgressValue(1); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a new objective, since Add would otherwise return the one the
        // previous row changed.
        m.RemoveAllObjectives();
        GameObjective* objective = m.Add(5);
        c.change(*objective, w);
        const Calls calls = w.TakeCalls();
        // Exactly one call also shows that clearing the list and adding send nothing, and that an
        // operation with several effects reports once. Choosing a challenge also activates it, yet
        // code 5 comes alone.
        ASSERT_EQ(calls.size(), 1u);
        // The ids are left out of the comparison because the SetTextID row changes the objective's
        // own id from 5 to 7.
        EXPECT_EQ(calls[0].second, c.code);
    }
}

TEST_F(ObjectivesTest, StatesAndTheOneShotFlags)
{
    GameObjective* o = m.Add(1);
    EXPECT_EQ(o->GetState(), GameObjective::STATE_INACTIVE);
    o->SetActive(true);
    EXPECT_TRUE(m.GetFlag_ObjAdded());
    EXPECT_FALSE(m.GetFlag_ObjCompleted());
    o->SetCompleted(true);
    EXPECT_TRUE(m.GetFlag_ObjCompleted());
    // Taking completion back leads to the active state, not to inactive.
    o->SetCompleted(false);
    EXPECT_EQ(o->GetState(), GameObjective::STATE_ACTIVE);
    o->SetCompleted(true);
    // Deactivating works from the completed state as well and drops the completion.
    o->SetActive(false);
    EXPECT_EQ(o->GetState(), GameObjective::STATE_INACTIVE);
    // Complete needs no active objective: it goes straight from inactive to completed and stores
    // the end screen type on the way.
    o->Complete(GameObjective::END_SCREEN_SIDE);
    EXPECT_EQ(o->GetEndScreenType(), GameObjective::END_SCREEN_SIDE);
    EXPECT_TRUE(o->GetCompleted());
}

TEST_F(ObjectivesTest, CompletingThePrimaryObjectiveSendsCodeFiveAndReleasesIt)
{
    m.Add(1);
    m.Add(2);
    ASSERT_TRUE(m.SetPrimaryObjective(1));
    ASSERT_TRUE(m.SetPrimaryChallenge(2));
    EXPECT_TRUE(m.Get(2)->IsChallenge());
    // Drops the two calls with code 5 that choosing the primaries sent.
    w.TakeCalls();
    m.Get(1)->SetCompleted(true);
    m.Get(2)->SetCompleted(true);
    // The primary objective reports its completion with 5 in place of 0. The primary challenge
    // reports a plain 0 and keeps its place, as the checks below show.
    EXPECT_EQ(w.TakeCalls(), (Calls{{1, 5}, {2, 0}}));
    EXPECT_EQ(m.GetPrimaryObjective(), nullptr);
    EXPECT_EQ(m.GetPrimaryChallenge(), m.Get(2));
    EXPECT_NE(std::find(console.lines.begin(), console.lines.end(),
                        "GameObjectives: primary objective [1] was completed"),
              console.lines.end());
}

TEST_F(ObjectivesTest, ChoosingPrimaries)
{
    GameObjective* o = m.Add(1);
    o->SetActive(true);
    // The flag stays raised until it is cleared, so it is lowered by hand here. If it is still
    // down after the next call, choosing an active objective did not raise it again.
    m.SetFlag_ObjAdded(false);
    EXPECT_TRUE(m.SetPrimaryObjective(1));
    EXPECT_FALSE(m.GetFlag_ObjAdded()) << "already active";
    w.TakeCalls();
    // Id 0 means no primary objective. It counts as success and prints a line, but no observer is
    // called.
    EXPECT_TRUE(m.SetPrimaryObjective(0));
    EXPECT_EQ(m.GetPrimaryObjective(), nullptr);
    EXPECT_TRUE(w.TakeCalls().empty());
    // An unknown id is refused in both calls, but only the challenge form prints a line, as the
    // expected list shows.
    EXPECT_FALSE(m.SetPrimaryObjective(99));
    EXPECT_FALSE(m.SetPrimaryChallenge(99));
    m.Add(2);
    // Objective 2 was added as a plain one. Choosing it turns it into a challenge, activates it
    // and raises the added flag.
    EXPECT_TRUE(m.SetPrimaryChallenge(2));
    EXPECT_TRUE(m.GetFlag_ObjAdded());
    EXPECT_EQ(m.Get(2)->GetState(), GameObjective::STATE_ACTIVE);
    const std::vector<std::string> expected = {
        "GameObjectives: objective [1] was added",
        "GameObjectives: primary objective was changed to [1]",
        "GameObjectives: primary objective was changed to NULL",
        "GameObjectives: challenge [99] not found",
        "GameObjectives: objective [2] was added",
        "GameObjectives: objective [2] was not challenge! It is now set as challenge.",
        "GameObjectives: primary challenge was changed to [2]",
    };
    EXPECT_EQ(console.lines, expected);
}

TEST_F(ObjectivesTest, AddingAListedIdKeepsItButTheFiveArgumentFormSetsMedals)
{
    GameObjective* o = m.Add(1);
    o->SetActive(true);
    console.lines.clear();
    EXPECT_EQ(m.Add(1), o);
    // The long form on a listed id returns the same objective and keeps its state but replaces its
    // medal scores. AddChallenge below likewise turns the listed objective into a challenge
    // instead of adding one.
    EXPECT_EQ(m.Add(1, 4, 3, 2, 1), o);
    EXPECT_TRUE(o->GetActive());
    EXPECT_TRUE(console.lines.empty());
    int medals[4];
    o->GetMedalsScore(medals[0], medals[1], medals[2], medals[3]);
    EXPECT_EQ(std::vector<int>(medals, medals + 4), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(m.AddChallenge(1, 70), o);
    EXPECT_TRUE(o->IsChallenge());
    EXPECT_EQ(o->GetChallengeReward(), 70);
    EXPECT_EQ(m.GetCount(), 1);
}

TEST_F(ObjectivesTest, SubTargets)
{
    // Without slots any call completes; on a completed objective no code 0 follows.
    GameObjective* bare = m.Add(1);
    bare->SetSubTargetAccomplished(w.Object(0));
    EXPECT_TRUE(bare->GetCompleted());
    bare->SetSubTargetAccomplished(w.Object(0));
    // One call for two accomplishments: the second finds the objective already completed and sends
    // nothing.
    EXPECT_EQ(w.TakeCalls(), (Calls{{1, 0}}));

    GameObjective* o = m.Add(2);
    o->AddSubTargetObject(w.Object(0));
    o->AddSubTargetObject(w.Object(1));
    o->AddSubTargetObject(w.Object(0));  // listed: nothing
    EXPECT_EQ(w.TakeCalls(), (Calls{{2, 3}, {2, 3}}));
    o->SetSubTargetAccomplished(w.Object(2));  // not listed, slots left
    EXPECT_FALSE(o->GetCompleted());
    o->SetSubTargetAccomplished(w.Object(0));
    EXPECT_EQ(o->GetActiveSubTargetCount(), 1);
    // The single call belongs to object 0. The object that was not listed changed nothing, so it
    // sent nothing.
    EXPECT_EQ(w.TakeCalls(), (Calls{{2, 3}}));
    // An accomplished object added again takes a new slot.
    o->AddSubTargetObject(w.Object(0));
    int count = 0;
    o->GetSubTargetArray(count);
    // Accomplishing empties a slot but does not remove it. The three are the emptied slot, the one
    // for object 1, and the new one for object 0.
    EXPECT_EQ(count, 3);
    o->SetSubTargetAccomplished(w.Object(0));
    o->SetSubTargetAccomplished(w.Object(1));
    EXPECT_TRUE(o->GetCompleted());
    // In order: the slot added again, object 0 accomplished, object 1 accomplished, and then the
    // completion, because no live sub-target is left.
    EXPECT_EQ(w.TakeCalls(), (Calls{{2, 3}, {2, 3}, {2, 3}, {2, 0}}));
    EXPECT_TRUE(m.GetFlag_ObjCompleted());
}

TEST_F(ObjectivesTest, ADeletedObjectIsNoTarget)
{
    GameObjective* o = m.Add(1);
    o->SetTargetObject(w.Object(0));
    o->AddSubTargetObject(w.Object(0));
    o->AddSubTargetObject(w.Object(1));
    w.objects[0].reset();
    EXPECT_EQ(o->GetTargetObject(), nullptr);
    // The deleted object's slot still counts in the array but no longer as active, so two slots
    // give one active sub-target.
    EXPECT_EQ(o->GetActiveSubTargetCount(), 1);
    int count = 0;
    const GameObjective::Target* slots = o->GetSubTargetArray(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slots[0].Get(), nullptr);
    // The last live sub-target completes it.
    o->SetSubTargetAccomplished(w.Object(1));
    EXPECT_TRUE(o->GetCompleted());
}

TEST_F(ObjectivesTest, RemovingMovesTheLastIntoThePlace)
{
    m.Add(1);
    m.Add(2);
    m.Add(3);
    // Objective 1 holds both primary places, so one removal has to clear both.
    m.SetPrimaryObjective(1);
    m.SetPrimaryChallenge(1);
    console.lines.clear();
    w.TakeCalls();
    EXPECT_TRUE(m.Remove(1));
    EXPECT_FALSE(m.Remove(1));
    // The list 1, 2, 3 becomes 3, 2, so an index does not keep naming the same objective across a
    // removal. A loop that removes by index must allow for this.
    EXPECT_EQ(m.GetByIndex(0)->GetTextID(), 3);
    EXPECT_EQ(m.GetByIndex(1)->GetTextID(), 2);
    EXPECT_EQ(m.GetByIndex(2), nullptr);
    EXPECT_EQ(m.GetByIndex(-1), nullptr);
    EXPECT_EQ(m.GetPrimaryObjective(), nullptr);
    EXPECT_EQ(m.GetPrimaryChallenge(), nullptr);
    m.SetPrimaryChallenge(2);
    EXPECT_TRUE(m.Remove(2));
    EXPECT_TRUE(m.Remove(3));
    // The list is already empty here, and the closing line is printed all the same.
    m.RemoveAllObjectives();
    const std::vector<std::string> expected = {
        "GameObjectives: primary objective [1] was released",
        "GameObjectives: objective [2] was not challenge! It is now set as challenge.",
        "GameObjectives: primary challenge was changed to [2]",
        "GameObjectives: primary challenge [2] was released",
        "GameObjectives: objective [3] was released",
        "GameObjectives: objective list is empty",
    };
    EXPECT_EQ(console.lines, expected);
    // The one call comes from choosing challenge 2. Removals, even of a primary, do not notify the
    // observer, so code that keeps objective pointers gets no warning this way.
    EXPECT_EQ(w.TakeCalls(), (Calls{{2, 5}}));
}

TEST_F(ObjectivesTest, ListingByStateSortsOnlyTheAppendedRange)
{
    GameObjective* earlier = m.Add(9);
    for (int id : {1, 2, 3, 4}) m.Add(id)->SetActive(true);
    m.Get(1)->SetPriority(5);
    m.Get(2)->SetPriority(1);
    m.Get(3)->SetPriority(3);
    m.Get(4)->SetPriority(2);
    m.SetPrimaryObjective(3);
    // The vector already holds an inactive objective, which must stay in front: the listing
    // appends and leaves earlier entries alone.
    std::vector<GameObjective*> out = {earlier};
    m.GetObjectivesByState(out, GameObjective::STATE_ACTIVE, true);
    std::vector<int> ids;
    for (GameObjective* o : out) ids.push_back(o->GetTextID());
    // After the 9 comes the primary objective 3, despite its priority of 3. The others follow by
    // rising priority: 2 with 1, 4 with 2, and 1 with 5.
    EXPECT_EQ(ids, (std::vector<int>{9, 3, 2, 4, 1}));

    // A primary objective of another state takes no place.
    m.Get(3)->SetActive(false);
    m.SetPrimaryObjective(0);
    m.Get(3)->SetActive(true);
    m.SetPrimaryObjective(3);
    // Objective 3 is active when chosen and is deactivated afterwards, so it is the primary
    // objective but no longer in the requested state.
    m.Get(3)->SetActive(false);
    out.clear();
    m.GetObjectivesByState(out, GameObjective::STATE_ACTIVE, true);
    ids.clear();
    for (GameObjective* o : out) ids.push_back(o->GetTextID());
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 1}));
}

// Matches the observer signature; the last argument is the pointer given at registration, here the
// test's counter.
void Counting(GameObjective*, int, void* count) { ++*static_cast<int*>(count); }

TEST_F(ObjectivesTest, AnObserverRegisteredTwiceIsCalledTwice)
{
    int count = 0;
    // The manager keeps the address of a local variable, so both registrations have to be gone
    // before the test returns.
    m.SetObserverCallback(&Counting, &count);
    m.SetObserverCallback(&Counting, &count);
    GameObjective* o = m.Add(1);
    o->SetPriority(1);
    EXPECT_EQ(count, 2);
    // Removes one registration, not both. The next change raises the count from 2 to 3, and after
    // the second removal it stays at 3.
    m.RemoveObserverCallback(&Counting);
    o->SetPriority(2);
    EXPECT_EQ(count, 3);
    m.RemoveObserverCallback(&Counting);
    o->SetPriority(3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(w.TakeCalls().size(), 3u) << "the fixture's observer stays";
}

TEST_F(ObjectivesTest, TheInstanceLivesFromInitializeToDestroy)
{
    GameObjectivesManager::Initialize();
    GameObjectivesManager* instance = GameObjectivesManager::Existing();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(GameObjectivesManager::GetInstance(), instance);
    instance->Add(1);
    GameObjectivesManager::Initialize();
    // The pointer from before the second Initialize is used again, so that call has to empty the
    // existing instance and not replace it.
    EXPECT_EQ(instance->GetCount(), 0);
    GameObjectivesManager::Destroy();
    EXPECT_EQ(GameObjectivesManager::Existing(), nullptr);
    // Destroy is called once more with no instance left and must simply return.
    GameObjectivesManager::Destroy();
}

}  // namespace
}  // namespace tvk::test
