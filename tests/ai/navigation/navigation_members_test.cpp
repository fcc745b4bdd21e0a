// The small members of the navigation objects, one row each: what a member stores its reader
// answers, a box's extent and corners come back through the out-parameters, and a zone's alert,
// a player zone's cover flag and a scriptable object's primary target read back as set.
#include <gtest/gtest.h>

#include "ai/navigation/AIScriptable.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathCollision.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "support/LevelFixture.h"
#include "support/MemberRows.h"

namespace {

// Checks setters against getters through a table of named rows, each a lambda that is handed a
// NavigationObjects set, writes a value and reads it back. The set holds one default-made object
// of each kind, which lets a row offer one of them to another as a target. A row stores the values
// it checks itself and leans on no earlier row, so rows can be added or reordered freely.
struct NavigationObjects {
    AIPathFunctions functions;
    AIPathCollision collision;
    AISwitchableObstacle switchable;
    AILocalObstacle local;
    AIZone zone;
    AIPlayerZone player_zone;
};

class NavigationMembersTest : public ::testing::Test {
protected:
    // As a fixture member this is built before the test body runs and destroyed after it, so it
    // outlives the objects the rows work on.
    tvk::test::ObjectStatics statics;
};

TEST_F(NavigationMembersTest, EachMemberAnswersWhatItHolds)
{
    tvk::test::RunMemberRows<NavigationObjects>({
        {"GetPathGraphSubdivision",
         [](NavigationObjects& o) {
             o.functions.SetPathGraphSubdivision(0.5f);
             EXPECT_EQ(o.functions.GetPathGraphSubdivision(), 0.5f);
         }},
        {"AIPathCollision::GetMode, getMode",
         [](NavigationObjects& o) {
             // Density is not the mode a new volume starts with, so a setter that did nothing
             // would be caught.
             o.collision.SetMode(AIPathCollision::AIPCM_DENSITY);
             EXPECT_EQ(o.collision.GetMode(), AIPathCollision::AIPCM_DENSITY);
             EXPECT_EQ(o.collision.getMode(), uint32_t(AIPathCollision::AIPCM_DENSITY));
         }},
        {"AISwitchableObstacle::GetHalfExtent, GetBBox, GetInverseTransform",
         [](NavigationObjects& o) {
             o.switchable.SetHalfExtentX(1.0f);
             o.switchable.SetHalfExtentY(2.0f);
             o.switchable.SetHalfExtentZ(3.0f);
             // Init comes after the extents and before the box is read. With no matrix set, the
             // object stands at the origin and the box is plus and minus the half extents: x from
             // -1, y up to 2, z from -3.
             o.switchable.Init(nullptr);
             VECTOR3 extent, min, max;
             o.switchable.GetHalfExtent(extent);
             o.switchable.GetBBox(min, max);
             EXPECT_EQ(extent.x, 1.0f);
             EXPECT_EQ(extent.y, 2.0f);
             EXPECT_EQ(extent.z, 3.0f);
             EXPECT_FLOAT_EQ(min.x, -1.0f);
             EXPECT_FLOAT_EQ(min.z, -3.0f);
             EXPECT_FLOAT_EQ(max.y, 2.0f);
             EXPECT_FLOAT_EQ(o.switchable.GetInverseTransform().GetTranslation().x, 0.0f) << "placed at the origin";
         }},
        {"AILocalObstacle::setEnabled",
         [](NavigationObjects& o) {
             o.local.setEnabled(false);
             EXPECT_FALSE(o.local.getEnabled());
         }},
        {"AIZone::GetAlert",
         [](NavigationObjects& o) {
             o.zone.SetAlert(0.75f);
             EXPECT_EQ(o.zone.GetAlert(), 0.75f);
         }},
        {"AIPlayerZone::IsCover",
         [](NavigationObjects& o) {
             o.player_zone.SetIsCover(true);
             EXPECT_TRUE(o.player_zone.IsCover());
         }},
        {"AIScriptable::GetPrimaryTarget: a zone, a spawner or an actor; other kinds are refused",
         [](NavigationObjects& o) {
             // The zone is set first so that the refusal below can be told from a clearing: after
             // the obstacle is offered, the old target must still be there, not null.
             o.player_zone.SetPrimaryTarget(&o.zone);
             EXPECT_EQ(o.player_zone.GetPrimaryTarget(), &o.zone);
             o.player_zone.SetPrimaryTarget(&o.local);
             EXPECT_EQ(o.player_zone.GetPrimaryTarget(), &o.zone) << "an obstacle is no target";
         }},
    });
}

}  // namespace
