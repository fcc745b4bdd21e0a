/*
 * Follows how a load module waits for the resources of the object it serves. LoadResources asks
 * the object, which attaches the module to its resources; those still loading are counted, and
 * each arrival lowers the count until the module becomes Loaded and calls the object back. A
 * module is itself a resource owner, so another module can wait for it in the same way. The tests
 * move the resources through their states by hand, without files or threads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "files/ResourceLoadModule.h"
#include "files/ResourceOwner.h"

namespace {

using State = ResourceOwner::State;

// The object a module serves: attaches the module to its resources when asked to load.
class Object : public tvk::ResourceLoadTarget {
public:
    // The module keeps the way back to this object from here on and calls it during loads and
    // unloads, so the two live and die together.
    Object() : module(this) {}

    bool executeLoadResources() override
    {
        // Loaded resources are attached too. They add nothing to the count, but the module goes on
        // hearing about them.
        for (ResourceOwner* resource : resources) module.attachObserver(resource);
        // Without a preset answer, the object says it is pending just when the attached resources
        // left something to wait for.
        return pending_answer.value_or(module.getW8Resources() > 0);
    }
    bool executeUnloadResources() override
    {
        for (ResourceOwner* resource : resources) module.detachObserver(resource);
        return unload_completes;
    }
    void ResourceLoaded(ResourceOwner* owner) override { loaded_calls.push_back(owner); }

    ResourceLoadModule module;
    std::vector<ResourceOwner*> resources;
    std::vector<ResourceOwner*> loaded_calls;
    std::optional<bool> pending_answer;
    bool unload_completes = true;
};

TEST(ResourceLoadModule, ResourcesAllLoadedAlreadyFinishInTheCallWithCountZero)
{
    ResourceOwner a, b;
    a.onFinishedLoading();
    b.onFinishedLoading();
    Object object;
    object.resources = {&a, &b};
    // False means that nothing is left to wait for, not that the load failed. No arrival ended the
    // wait, so the module reports itself as the owner.
    EXPECT_FALSE(object.module.LoadResources());
    EXPECT_EQ(object.module.state(), State::Loaded);
    EXPECT_EQ(object.module.getW8Resources(), 0);
    ASSERT_EQ(object.loaded_calls.size(), 1u);
    EXPECT_EQ(object.loaded_calls[0], &object.module);
}

TEST(ResourceLoadModule, AnObjectWithNothingToLoadFinishesInTheCallAndAnswersFalse)
{
    Object object;
    EXPECT_FALSE(object.module.LoadResources());
    EXPECT_EQ(object.module.state(), State::Loaded);
    EXPECT_EQ(object.loaded_calls.size(), 1u);
}

TEST(ResourceLoadModule, TheLastArrivalFinishesTheModuleAndReportsThatResource)
{
    ResourceOwner a, b, c;
    a.onStartLoading();
    b.onStartLoading();
    c.onFinishedLoading();
    Object object;
    object.resources = {&a, &b, &c};
    EXPECT_TRUE(object.module.LoadResources());
    EXPECT_TRUE(object.module.isLoading());
    // a and b are loading while c is already loaded, so only two are waited for.
    EXPECT_EQ(object.module.getW8Resources(), 2);

    b.onFinishedLoading();
    EXPECT_TRUE(object.module.isLoading());
    EXPECT_TRUE(object.loaded_calls.empty());
    a.onFinishedLoading();
    EXPECT_EQ(object.module.state(), State::Loaded);
    ASSERT_EQ(object.loaded_calls.size(), 1u);
    EXPECT_EQ(object.loaded_calls[0], &a);
}

TEST(ResourceLoadModule, CompletionCascadesThroughOwnersOfOwners)
{
    ResourceOwner leaf;
    leaf.onStartLoading();
    Object inner;
    inner.resources = {&leaf};
    ASSERT_TRUE(inner.module.LoadResources());
    Object outer;
    // The inner module has to be loading already, so that the outer one counts it as 1. The leaf
    // then completes inner, whose own completion completes outer within the same call.
    outer.resources = {&inner.module};
    ASSERT_TRUE(outer.module.LoadResources());

    leaf.onFinishedLoading();
    EXPECT_EQ(inner.module.state(), State::Loaded);
    EXPECT_EQ(outer.module.state(), State::Loaded);
    ASSERT_EQ(outer.loaded_calls.size(), 1u);
    EXPECT_EQ(outer.loaded_calls[0], &inner.module);
}

TEST(ResourceLoadModule, LoadResourcesOnALoadedModuleReportsAgain)
{
    Object object;
    object.module.LoadResources();
    // This call answers true although nothing is pending, unlike the first one, so the result
    // alone does not tell whether a load is under way.
    EXPECT_TRUE(object.module.LoadResources());
    EXPECT_EQ(object.loaded_calls.size(), 2u);
}

TEST(ResourceLoadModule, LoadResourcesWhileLoadingOrUnloadingDoesNothing)
{
    ResourceOwner a;
    a.onStartLoading();
    Object object;
    object.resources = {&a};
    ASSERT_TRUE(object.module.LoadResources());
    // The object is not asked again, otherwise a would be attached twice and the count would stand
    // at 2.
    EXPECT_FALSE(object.module.LoadResources());
    EXPECT_EQ(object.module.getW8Resources(), 1);
}

TEST(ResourceLoadModule, AnUnloadingResourceDoesNotChangeTheWaitingCount)
{
    ResourceOwner a, b;
    a.onStartLoading();
    b.onFinishedLoading();
    Object object;
    object.resources = {&a, &b};
    ASSERT_TRUE(object.module.LoadResources());
    // b was loaded when it was attached and is not part of the count, so its unloading must not
    // take away the wait for a.
    b.onStartUnloading();
    b.onFinishedUnloading();
    EXPECT_EQ(object.module.getW8Resources(), 1);
    EXPECT_TRUE(object.module.isLoading());
}

TEST(ResourceLoadModule, AReloadedResourceNeverDrivesTheCountBelowZero)
{
    ResourceOwner a;
    a.onFinishedLoading();
    Object object;
    object.resources = {&a};
    ASSERT_FALSE(object.module.LoadResources());
    a.onFinishedLoading();  // loaded again while the module waits for nothing
    EXPECT_EQ(object.module.getW8Resources(), 0);
    EXPECT_EQ(object.loaded_calls.size(), 1u);

    // The next load still completes.
    ASSERT_TRUE(object.module.UnloadResources());
    a.onStartLoading();
    ASSERT_TRUE(object.module.LoadResources());
    a.onFinishedLoading();
    EXPECT_EQ(object.module.state(), State::Loaded);
    EXPECT_EQ(object.loaded_calls.size(), 2u);
}

TEST(ResourceLoadModule, APendingAnswerWithNothingToWaitForFinishesAtOnce)
{
    Object object;
    // The object claims to be pending with a count of 0. No arrival would ever end such a wait, so
    // the module finishes by itself.
    object.pending_answer = true;
    EXPECT_FALSE(object.module.LoadResources());
    EXPECT_EQ(object.module.state(), State::Loaded);
    EXPECT_EQ(object.loaded_calls.size(), 1u);
}

TEST(ResourceLoadModule, DetachingALoadingResourceStopsWaitingForIt)
{
    ResourceOwner a;
    a.onStartLoading();
    Object object;
    // Attaching alone raises the count, even without LoadResources. Detaching a resource that is
    // still loading has to take its share back, or the module would wait for an arrival it no
    // longer hears of.
    object.module.attachObserver(&a);
    EXPECT_EQ(object.module.getW8Resources(), 1);
    EXPECT_EQ(a.getUpdateSlotCount(), 1);
    object.module.detachObserver(&a);
    EXPECT_EQ(object.module.getW8Resources(), 0);
    EXPECT_EQ(a.getUpdateSlotCount(), 0);
}

TEST(ResourceLoadModule, UnloadOnlyFromLoadedAndEmptyWhenTheObjectCompletes)
{
    Object object;
    EXPECT_FALSE(object.module.UnloadResources());  // empty
    object.module.LoadResources();
    EXPECT_TRUE(object.module.UnloadResources());
    EXPECT_TRUE(object.module.isEmpty());

    object.module.LoadResources();
    // When the object says it is not done, the module stays in Unloading rather than turning
    // Empty.
    object.unload_completes = false;
    EXPECT_FALSE(object.module.UnloadResources());
    EXPECT_TRUE(object.module.isUnloading());
}

}  // namespace
