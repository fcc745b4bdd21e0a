// A world's construction and reset clear the renderer's screen filters and keep its depth of field.
#include <gtest/gtest.h>

#include <memory>

#include "render/Renderer.h"
#include "support/SceneFixture.h"

namespace {

// Leaves the renderer with its film, fade and hunter filters switched on and a depth of field set,
// so the test can tell which values a world clears and which it leaves. The renderer must exist
// before the world, since the world's construction is the first step under test.
void LeaveFiltersOn(Renderer& r)
{
    r.SetFilmFilterParam(0.5f);
    r.SetFadeFilterParam(0.5f);
    r.SetHunterFilterParam(2);
    r.SetDOFParam(10, 50, 0.5f);
}

TEST(PostFilterWorld, ANewAndAResetWorldStartWithoutScreenFilters)
{
    auto renderer = std::make_unique<Renderer>();
    LeaveFiltersOn(*renderer);
    auto scene = std::make_unique<tvk::test::SceneWorld>();
    EXPECT_EQ(renderer->GetFilmFilterParam(), 0.0f);
    EXPECT_EQ(renderer->GetFadeFilterParam(), 0.0f);
    EXPECT_EQ(renderer->GetHunterFilterParam(), 0u);
    // Construction has just cleared the filters, so they are set again; otherwise the checks after
    // the reset would pass without it doing anything.
    LeaveFiltersOn(*renderer);
    scene->world.Reset();
    EXPECT_EQ(renderer->GetFilmFilterParam(), 0.0f);
    EXPECT_EQ(renderer->GetHunterFilterParam(), 0u);
    float minDepth, maxDepth, intensity;
    renderer->GetDOFParam(minDepth, maxDepth, intensity);
    EXPECT_EQ(intensity, 0.5f) << "the level's depth of field stays";
}

}  // namespace
