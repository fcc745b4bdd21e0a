// The small members of shot triggers and VLCH points: stored values, and the enabling setter that
// goes through the trigger's own Enable.
#include <gtest/gtest.h>

#include <vector>

#include "scene/ShotTrigger.h"
#include "scene/VLCHPoint.h"
#include "support/MemberRows.h"

namespace {

using tvk::test::RunMemberRows;

// Records what reaches the trigger's Enable slot.
class EnableProbe : public ShotTrigger {
public:
    void Enable(bool enable) override
    {
        calls.push_back(enable);
        ShotTrigger::Enable(enable);
    }
    std::vector<bool> calls;
};

TEST(ShotTriggerMembers, ValuesAreStoredAndSetEnabledCallsEnable)
{
    RunMemberRows<ShotTrigger>({
        {"GetAutoActivate", [](ShotTrigger& t) { t.SetAutoActivate(true); EXPECT_TRUE(t.GetAutoActivate()); }},
        {"GetPlayerMinDist", [](ShotTrigger& t) { t.SetPlayerMinDist(4.5f); EXPECT_EQ(t.GetPlayerMinDist(), 4.5f); }},
        {"GetRange", [](ShotTrigger& t) { t.SetRange(12.0f); EXPECT_EQ(t.GetRange(), 12.0f); }},
    });

    EnableProbe trigger;
    trigger.SetEnabled(false);
    trigger.SetEnabled(true);
    EXPECT_EQ(trigger.calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(trigger.IsEnabled());
}

TEST(VLCHPointMembers, TheSafeRadiusIsAnsweredAndAdvancingChangesNothing)
{
    VLCHPoint point;
    point.SetSafeRadius(2.0f);
    const MATRIX4 before = point.GetCurrentMatrix();
    point.AdvanceTime(1.0f);
    EXPECT_EQ(point.GetSafeRadius(), 2.0f);
    EXPECT_EQ(point.GetMaxPlayerDistance(), VLCHPoint::kDefaultMaxPlayerDistance);
    EXPECT_EQ(point.GetCurrentMatrix().m[3][0], before.m[3][0]);
}

}  // namespace
