/*
 * Checks the life cycle of a resource: state changes and their notifications, what a copy takes
 * over, and how counted references lead to destruction. ResourceOwner calls its update slots when
 * loading or unloading finishes, and keeps observers and a waiting count. Resource adds flags,
 * size and report state. SPtrReference raises and lowers the count, and the release that reaches
 * the trigger either deletes a marked resource or hands it to its destroyer. Test doubles log
 * these calls so that order and number can be compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/Resource.h"
#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "support/TestResources.h"

namespace {

using State = ResourceOwner::State;
using UpdateType = ResourceOwner::UpdateType;
using tvk::test::TestResource;

// Records every notification it receives; can unhook other listeners while it is called.
struct Listener {
    explicit Listener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void updated(UpdateType type, ResourceOwner*)
    {
        log->push_back(name + (type == UpdateType::Loaded ? ":loaded" : ":unloaded"));
        // Runs after the entry is logged, so a listener that unhooks itself still shows up for the
        // current call.
        if (on_call) on_call();
    }
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> on_call;
    // The slot is bound to this object's address, so a listener must not be copied or moved while
    // it is hooked in.
    Slot<Listener, UpdateType, ResourceOwner*> slot{this, &Listener::updated};
};

TEST(ResourceOwner, TransitionsSetTheStateAndOnlyFinishingNotifiesTheSlotsInOrder)
{
    std::vector<std::string> log;
    Listener a(&log, "a"), b(&log, "b");
    // Declared after the listeners and therefore destroyed before them, so the owner never lists a
    // slot that is already gone.
    ResourceOwner owner;
    owner.addUpdateSlot(&a.slot);
    owner.addUpdateSlot(&b.slot);
    EXPECT_TRUE(owner.isEmpty());

    struct Case {
        void (ResourceOwner::*op)();
        State state;
        std::vector<std::string> notified;
    };
    const Case cases[] = {
        {&ResourceOwner::onStartLoading, State::Loading, {}},
        {&ResourceOwner::onFinishedLoading, State::Loaded, {"a:loaded", "b:loaded"}},
        {&ResourceOwner::onFinishedLoading, State::Loaded, {"a:loaded", "b:loaded"}},  // notifies again
        {&ResourceOwner::onStartUnloading, State::Unloading, {}},
        {&ResourceOwner::onFinishedUnloading, State::Empty, {"a:unloaded", "b:unloaded"}},
        {&ResourceOwner::onError, State::Error, {}},
        {&ResourceOwner::onFinishedUnloading, State::Empty, {"a:unloaded", "b:unloaded"}},  // from any state
    };
    // The rows share one owner and build on each other: the last one starts from the Error state
    // left by the row before it.
    for (const Case& c : cases) {
        log.clear();
        (owner.*c.op)();
        EXPECT_EQ(owner.state(), c.state);
        EXPECT_EQ(log, c.notified);
    }
}

TEST(ResourceOwner, DetachObserverRemovesOnlyTheFirstEntryAndKeepsTheOrder)
{
    ResourceOwner owner, x, y;
    owner.attachObserver(&x);
    owner.attachObserver(&y);
    owner.attachObserver(&x);
    // The list is x, y, x. Removing the first x leaves y, x; removing every match would leave only
    // y.
    owner.detachObserver(&x);
    ASSERT_EQ(owner.getObserverCount(), 2);
    EXPECT_EQ(owner.getObserver(0), &y);
    EXPECT_EQ(owner.getObserver(1), &x);
    ResourceOwner absent;
    // Detaching an owner that was never attached changes nothing.
    owner.detachObserver(&absent);
    EXPECT_EQ(owner.getObserverCount(), 2);
}

TEST(ResourceOwner, WaitingCountAnswersTheNewValue)
{
    ResourceOwner owner;
    EXPECT_EQ(owner.incW8Resources(), 1);
    EXPECT_EQ(owner.incW8Resources(), 2);
    EXPECT_EQ(owner.decW8Resources(), 1);
    EXPECT_EQ(owner.getW8Resources(), 1);
}

TEST(ResourceOwner, ASlotRemovedDuringANotificationIsNotCalledAndOneAddedWaitsForTheNext)
{
    std::vector<std::string> log;
    Listener a(&log, "a"), b(&log, "b"), c(&log, "c"), late(&log, "late");
    ResourceOwner owner;
    owner.addUpdateSlot(&a.slot);
    owner.addUpdateSlot(&b.slot);
    owner.addUpdateSlot(&c.slot);
    // a unhooks itself and b, and hooks in a late listener.
    a.on_call = [&] {
        owner.removeUpdateSlot(&a.slot);
        owner.removeUpdateSlot(&b.slot);
        owner.addUpdateSlot(&late.slot);
        a.on_call = nullptr;
    };
    // The pass starts with a, b, c. While a runs, a and b are removed and late is added, so b is
    // skipped, c is still called, and late is left for the next pass.
    owner.onFinishedLoading();
    EXPECT_EQ(log, (std::vector<std::string>{"a:loaded", "c:loaded"}));
    log.clear();
    owner.onFinishedLoading();
    EXPECT_EQ(log, (std::vector<std::string>{"c:loaded", "late:loaded"}));
}

TEST(ResourceOwner, CopiesStartWithEmptyListsAndNeverLoadingOrUnloading)
{
    struct Case {
        void (ResourceOwner::*op)();
        State copied;
    };
    const Case cases[] = {
        {&ResourceOwner::onStartLoading, State::Empty},
        {&ResourceOwner::onStartUnloading, State::Empty},
        {&ResourceOwner::onFinishedLoading, State::Loaded},
        {&ResourceOwner::onError, State::Error},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Listener listener(&log, "l");
        ResourceOwner original, observed;
        original.addUpdateSlot(&listener.slot);
        original.attachObserver(&observed);
        // Gives the original a waiting count of 1, so the 0 in the copy shows a reset and not just
        // an untouched default.
        original.incW8Resources();
        (original.*c.op)();
        // Finished states carry over, but Loading and Unloading turn into Empty: the finishing
        // call will reach the original only, and a copy would otherwise stay in between for good.
        ResourceOwner copy(original);
        EXPECT_EQ(copy.state(), c.copied);
        EXPECT_EQ(copy.getUpdateSlotCount(), 0);
        EXPECT_EQ(copy.getObserverCount(), 0);
        EXPECT_EQ(copy.getW8Resources(), 0);
    }
}

TEST(Resource, ConstructionKeepsTheCategoryBitsAndTheTemporaryFlag)
{
    TestResource plain("plain");
    EXPECT_EQ(plain.GetResourceCategory(), 0u);
    EXPECT_FALSE(plain.isTemporaryResource());

    struct Probe : Resource {
        Probe(bool temporary, Category category) : Resource(temporary, category) {}
    };
    // 7 is binary 111, and keeping two bits gives 3.
    Probe probe(true, 7);  // only the low two bits are kept
    EXPECT_EQ(probe.GetResourceCategory(), 3u);
    EXPECT_TRUE(probe.isTemporaryResource());
    EXPECT_FALSE(probe.GetCloneFlag());
    EXPECT_FALSE(probe.getDestroyOnRelease());
    EXPECT_EQ(probe.getSize(), 0u);
    // 0x13 is the category 3 plus the bit 0x10 for the temporary flag.
    EXPECT_EQ(probe.getFlags(), 0x13);
    int32_t first = 0, second = 0;
    probe.getResourceReportState(first, second);
    // A new resource already carries 1 and -1, the same pair that an empty report gives.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);

    probe.SetIsUnloadableResource(false);
    probe.SetCloneFlag(true);
    probe.setDestroyOnRelease(true);
    // From 0x13, clearing the temporary bit 0x10 leaves 0x03, and the two flags set here add 0x04
    // and 0x20, which makes 0x27. The category bits must survive all three setters.
    EXPECT_EQ(probe.getFlags(), 0x27);
}

TEST(Resource, ACopyKeepsCategoryCloneTemporaryAndSizeButIsNeverDestroyOnRelease)
{
    TestResource original("r");
    original.SetCloneFlag(true);
    // Sets the same flag that isTemporaryResource reads, as the check on the copy shows.
    original.SetIsUnloadableResource(true);
    original.setSize(1234);
    original.setDestroyOnRelease(true);
    original.onStartLoading();

    TestResource copy(original);
    EXPECT_TRUE(copy.GetCloneFlag());
    EXPECT_TRUE(copy.isTemporaryResource());
    EXPECT_EQ(copy.getSize(), 1234u);
    // The mark belongs to one object: a copy that inherited it could be destroyed on its first
    // release without anyone having asked for that.
    EXPECT_FALSE(copy.getDestroyOnRelease());
    EXPECT_TRUE(copy.isEmpty());  // a loading resource copies as empty
    EXPECT_EQ(copy.getDestroyer(), nullptr);

    original.onFinishedLoading();
    TestResource loaded_copy(original);
    EXPECT_EQ(loaded_copy.state(), State::Loaded);
}

TEST(ResourceReport, AnEmptyReportGivesOneAndMinusOne)
{
    // The report is shared state outside any resource, so whatever earlier tests left there has to
    // go first.
    ClearResourceReport();
    ResetResourceReportFlag();
    int32_t first = 0, second = 0;
    GetActualResourceReportState(&first, &second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);
    TestResource resource("r");
    resource.StoreActualResourceReportState();
    resource.getResourceReportState(first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);
}

TEST(SPtrReference, CopiesAndAssignmentsCountAndSelfAssignmentChangesNothing)
{
    // Both live on the stack outside the block, so their counts can still be read after the last
    // reference is gone.
    TestResource a("a"), b("b");
    {
        SPtrReference<TestResource> r1(&a);
        SPtrReference<TestResource> r2(r1);
        EXPECT_EQ(a.refCount(), 2);
        const SPtrReference<TestResource>& self = r1;
        r1 = self;
        EXPECT_EQ(a.refCount(), 2);
        r1 = r2;  // the same resource through another reference
        EXPECT_EQ(a.refCount(), 2);
        // Repointing moves one count: a falls from 2 to 1 and b rises from 0 to 1.
        r2 = &b;
        EXPECT_EQ(a.refCount(), 1);
        EXPECT_EQ(b.refCount(), 1);
        // A move hands over the existing count, so b stays at 1 and the source becomes null.
        SPtrReference<TestResource> moved(std::move(r2));
        EXPECT_EQ(b.refCount(), 1);
        EXPECT_TRUE(r2.isNull());
        SPtrReference<TestResource> empty;
        EXPECT_TRUE(empty.isNull());
        empty = nullptr;
    }
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_EQ(b.refCount(), 0);
}

TEST(SPtrReference, ADeleteAtZeroResourceDiesOnlyWhenMarkedDestroyOnRelease)
{
    // Lives outside the resource, so it can be read after the resource has been deleted.
    int32_t destroyed = 0;
    auto* kept = new TestResource("kept", TestResource::ReleaseRule::DeleteAtZero, &destroyed);
    { SPtrReference<TestResource> ref(kept); }
    EXPECT_EQ(destroyed, 0);  // count 0 without destroy-on-release: still alive
    EXPECT_EQ(kept->refCount(), 0);

    // Marking alone destroys nothing, even at count 0. It takes a later release down to zero: here
    // the count goes to 2, then 1, and the end of the block brings it to 0.
    kept->setDestroyOnRelease(true);
    {
        SPtrReference<TestResource> one(kept);
        SPtrReference<TestResource> two(kept);
        two.reset();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// A manager double that only records what comes back.
struct RecordingDestroyer : tvk::ResourceDestroyer {
    bool destroyAsync(Resource* resource) override
    {
        // Only stores the pointer and destroys nothing, which lets the tests pass resources that
        // live on the stack.
        returned.push_back(resource);
        return true;
    }
    std::vector<Resource*> returned;
};

TEST(SPtrReference, TheReleaseDownToTheManagersShareHandsTheResourceBackOnce)
{
    RecordingDestroyer manager;
    TestResource resource("r");
    resource.setDestroyer(&manager);
    // With a destroyer set, the trigger is a count of 1, the manager's own share, and not 0.
    SPtrReference<TestResource> managers_share(&resource);
    {
        SPtrReference<TestResource> user(&resource);
        SPtrReference<TestResource> other(&resource);
        other.reset();
        EXPECT_TRUE(manager.returned.empty());  // not marked yet
        // The count is 2 here. When the block ends, user lets go, the count reaches 1 and the
        // marked resource is handed back.
        resource.setDestroyOnRelease(true);
    }
    ASSERT_EQ(manager.returned.size(), 1u);
    EXPECT_EQ(manager.returned[0], &resource);
    // Handing back clears the mark, and this is what prevents a second hand-back later.
    EXPECT_FALSE(resource.getDestroyOnRelease());

    // A late copy taken and dropped again does not hand it back a second time.
    { SPtrReference<TestResource> late(&resource); }
    EXPECT_EQ(manager.returned.size(), 1u);
}

TEST(SPtrReference, RepointingAtTheSameResourceNeverPassesThroughTheTrigger)
{
    // Declared first so that it outlives the references: the mark is still set at the end of the
    // test, and user's release then takes the count to 1 and calls this object.
    RecordingDestroyer manager;
    TestResource resource("r");
    resource.setDestroyer(&manager);
    SPtrReference<TestResource> managers_share(&resource);
    SPtrReference<TestResource> user(&resource);
    resource.setDestroyOnRelease(true);
    // The count is 2. Releasing the old pointer before adding the new one would touch 1 and hand
    // the resource back while user still needs it.
    user = &resource;  // same resource through a raw pointer
    SPtrReference<TestResource> again(&resource);
    user = again;
    EXPECT_TRUE(manager.returned.empty());
    EXPECT_EQ(resource.refCount(), 3);
}

TEST(Resource, HandBackWithoutADestroyerDoesNothing)
{
    TestResource resource("r");
    resource.setDestroyOnRelease(true);
    EXPECT_FALSE(resource.handBack());
    // A refused hand-back keeps the mark, unlike a successful one, so the request is not lost.
    EXPECT_TRUE(resource.getDestroyOnRelease());
}

}  // namespace
