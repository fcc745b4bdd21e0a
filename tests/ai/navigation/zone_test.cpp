// Zones: their shapes, the exit of a horizontal ray, the alert and its event, the save state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/navigation/Zone.h"
#include "ai/navigation/ZoneRayTests.h"
#include "foundation/scStream.h"
#include "ai/navigation/NavFindFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// A zone that counts the "OnAlert" events it raises.
class AlertCountingZone : public AIZone {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        // Counted before the base class handles the event, whose result is passed on unchanged.
        if (std::strcmp(event, "OnAlert") == 0) ++alerts;
        return AIZone::OnEvent(event, sender);
    }
    int alerts = 0;
};

void PlaceZone(AIZone& zone, int32_t shape, const VECTOR3& half_extents, const VECTOR3& centre, float yaw = 0.0f)
{
    zone.setShape(shape);
    zone.setHalfExtentsX(half_extents.x);
    zone.setHalfExtentsY(half_extents.y);
    zone.setHalfExtentsZ(half_extents.z);
    zone.SetYaw(yaw);
    zone.SetPosition(centre);
    // Initialize comes last because it works from the shape and extents set above. It also clears
    // the alert, so tests set an alert only after placing the zone.
    zone.Initialize();
}

TEST(NavZone, ShapesAdmitTheirSurface)
{
    ObjectStatics statics;
    const VECTOR3 c(10.0f, 5.0f, -3.0f);
    struct Case {
        int32_t shape;
        // Which extents count depends on the shape. A box uses all three, a cylinder takes x as
        // its radius and y as its half height, and a sphere takes x alone as its radius.
        VECTOR3 half_extents;
        VECTOR3 offset;
        // A point exactly on the surface is inside, for each of the three shapes.
        bool inside;
    } const cases[] = {
        {AIZS_BOX, {1, 1, 1}, {0.5f, -1.0f, 0.5f}, true},
        {AIZS_BOX, {1, 1, 1}, {1.01f, 0.0f, 0.0f}, false},
        {AIZS_BOX, {1, 1, 1}, {1.0f, -1.0f, 0.0f}, true},
        {AIZS_CYLINDER, {2, 1, 1}, {0.0f, 1.0f, 0.0f}, true},
        {AIZS_CYLINDER, {2, 1, 1}, {0.0f, 1.5f, 0.0f}, false},
        {AIZS_CYLINDER, {2, 1, 1}, {2.0f, 0.0f, 0.0f}, true},
        {AIZS_CYLINDER, {2, 1, 1}, {1.5f, 0.9f, 1.3f}, true},
        {AIZS_SPHERE, {2, 1, 1}, {1.5f, 0.9f, 1.3f}, false},
        {AIZS_SPHERE, {2, 1, 1}, {0.0f, 2.0f, 0.0f}, true},
        {AIZS_SPHERE, {2, 1, 1}, {0.0f, 2.01f, 0.0f}, false},
    };
    for (const Case& k : cases) {
        AIZone zone;
        PlaceZone(zone, k.shape, k.half_extents, c);
        // The offset (1.5, 0.9, 1.3) tells cylinder from sphere. On the ground it is about 1.98
        // from the axis, within the radius of 2, and 0.9 is below the half height. Adding the
        // height makes it about 2.18 from the centre, outside the sphere.
        EXPECT_EQ(zone.PointInZone(c + k.offset), k.inside)
            << "shape " << k.shape << " offset " << k.offset.x << ' ' << k.offset.y << ' ' << k.offset.z;
    }

    AIZone zero;
    // A box without size still holds its own centre, since the surface counts, and nothing even a
    // millimetre away.
    PlaceZone(zero, AIZS_BOX, {0, 0, 0}, c);
    EXPECT_TRUE(zero.PointInZone(c));
    EXPECT_FALSE(zero.PointInZone(c + VECTOR3(0.001f, 0.0f, 0.0f)));
    // Comparisons with NaN are false, so the test has to ask whether the point is within the
    // limits; asking whether it is beyond them would let NaN in.
    EXPECT_FALSE(zero.PointInZone(VECTOR3(NAN, c.y, c.z)));
}

TEST(NavZone, BoundingRadiiFollowTheShape)
{
    ObjectStatics statics;
    struct Case {
        int32_t shape;
        float radius;
        float radius_2d;
    } const cases[] = {
        {AIZS_BOX, std::sqrt(4.0f + 9.0f + 36.0f), std::sqrt(4.0f + 36.0f)},
        {AIZS_CYLINDER, std::sqrt(4.0f + 9.0f), 2.0f},
        {AIZS_SPHERE, 2.0f, 2.0f},
    };
    for (const Case& k : cases) {
        AIZone zone;
        // With extents 2, 3 and 6 the box gives sqrt(49) = 7, or sqrt(40) on the ground. The
        // cylinder ignores z and gives sqrt(13), or 2 on the ground, and the sphere gives 2 for
        // both.
        PlaceZone(zone, k.shape, {2, 3, 6}, {0, 0, 0});
        EXPECT_FLOAT_EQ(zone.GetBoundingRadius(), k.radius) << k.shape;
        EXPECT_FLOAT_EQ(zone.GetBoundingRadius2D(), k.radius_2d) << k.shape;
    }
    AIZone odd;
    // 7 is none of the three shapes, so Initialize works out no radius and the new zone keeps its
    // 0.
    PlaceZone(odd, 7, {2, 3, 6}, {0, 0, 0});
    EXPECT_EQ(odd.GetBoundingRadius(), 0.0f) << "an unknown shape keeps its radii";
}

TEST(NavZone, ARotatedBoxUsesItsOwnAxes)
{
    ObjectStatics statics;
    AIZone zone;
    PlaceZone(zone, AIZS_BOX, {3, 1, 1}, {0, 0, 0}, 3.14159265f / 2.0f);
    // The points are built from the zone's own axes, so the test holds whichever way a positive
    // yaw turns.
    const VECTOR3& local_x = zone.GetCurrentMatrix().GetXVector();
    EXPECT_TRUE(zone.PointInZone(2.9f * local_x));
    // The half extent along local z is 1, so 1.5 is outside. A box tested against the world's axes
    // would let it in, as the quarter turn lays local z along world x, where the extent is 3.
    EXPECT_FALSE(zone.PointInZone(VECTOR3(0, 0, 0) + 1.5f * zone.GetCurrentMatrix().GetZVector()));
}

TEST(NavZone, RaysLeaveTheOutline)
{
    ObjectStatics statics;
    AIZone box;
    PlaceZone(box, AIZS_BOX, {3, 1, 1}, {5, 0, 5});
    const VECTOR3 centre(5, 0, 5);
    const VECTOR3 along_x(1, 0, 0);
    const VECTOR3 along_z(0, 0, 1);
    float t = -1.0f;
    // From the centre, the distance to the outline equals the half extent along the ray: 3 in x
    // and 1 in z.
    ASSERT_TRUE(box.TestOuterIntersection2D(&centre, &along_x, &t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    ASSERT_TRUE(box.TestOuterIntersection2D(&centre, &along_z, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);

    AIZone cylinder;
    PlaceZone(cylinder, AIZS_CYLINDER, {2, 1, 1}, {0, 0, 0});
    const VECTOR3 outside(5, 0, 0);
    t = 42.0f;
    // The ray starts at x = 5 and points away, so the whole outline lies behind it.
    EXPECT_FALSE(cylinder.TestOuterIntersection2D(&outside, &along_x, &t));
    EXPECT_EQ(t, 42.0f) << "the distance is written only on success";
    const VECTOR3 back(-1, 0, 0);
    ASSERT_TRUE(cylinder.TestOuterIntersection2D(&outside, &back, &t));
    // The ray enters the circle at x = 2 after 3 m and leaves at x = -2 after 7 m. The result is
    // the far side, the exit.
    EXPECT_FLOAT_EQ(t, 7.0f);

    AIZone odd;
    PlaceZone(odd, 5, {2, 1, 1}, {0, 0, 0});
    EXPECT_FALSE(odd.TestOuterIntersection2D(&outside, &back, &t));
}

TEST(NavZone, RayHelpersMissWithoutDividingByZero)
{
    // Both start at 1 so that the zeros written on a miss can be seen.
    float t1 = 1.0f;
    float t2 = 1.0f;
    // The centre is 2 m from the ray and the radius is 2, so the line only touches the circle, and
    // that counts as a miss.
    EXPECT_FALSE(mtRayCircleIntersect2D({0, 0, 0}, {1, 0, 0}, {0, 0, 2}, 2.0f, t1, t2)) << "a touching line";
    EXPECT_EQ(t1, 0.0f);
    EXPECT_EQ(t2, 0.0f);
    float t = 7.0f;
    // The segment lies on the ray itself and is still a miss, because parallel lines have no
    // single crossing. Unlike the circle test, this one leaves the distance as it was.
    EXPECT_FALSE(mtRaySegmentIntersect2D({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, t)) << "parallel";
    EXPECT_EQ(t, 7.0f);
    EXPECT_TRUE(mtRaySegmentIntersect2D({0, 0, 0}, {1, 0, 0}, {2, 0, -1}, {2, 0, 1}, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
}

TEST(NavZone, TheAlertFiresOnceOnItsFirstRise)
{
    ObjectStatics statics;
    AlertCountingZone zone;
    PlaceZone(zone, AIZS_BOX, {1, 1, 1}, {0, 0, 0});
    // Going from 0 to 0 is no rise, so no event is raised.
    zone.SetAlert(0.0f);
    EXPECT_EQ(zone.alerts, 0);
    zone.SetHigherAlert(30.0f);
    EXPECT_EQ(zone.alerts, 1);
    EXPECT_EQ(zone.GetAlert(), 30.0f);
    // SetHigherAlert only raises: 20 is below the current 30 and changes nothing.
    zone.SetHigherAlert(20.0f);
    EXPECT_EQ(zone.alerts, 1);
    EXPECT_EQ(zone.GetAlert(), 30.0f);
    zone.SetHigherAlert(79.9f);
    EXPECT_FALSE(zone.IsAlert());
    // The alert threshold is 80 and includes 80 itself, while 79.9 falls short.
    zone.SetAlert(80.0f);
    EXPECT_TRUE(zone.IsAlert());
    // Dropping to 0 arms the event again, so the next rise counts as a first one. The total of 2
    // below also shows that the rises to 79.9 and 80 raised none.
    zone.ResetAlert();
    EXPECT_EQ(zone.GetAlert(), 0.0f);
    zone.Alert();
    EXPECT_EQ(zone.alerts, 2);
    // Alert takes a calm zone to 40, half the threshold, so the event is raised while IsAlert
    // would still be false.
    EXPECT_EQ(zone.GetAlert(), 40.0f);
    zone.Alert();
    EXPECT_EQ(zone.alerts, 2);
    zone.SetAlert(90.0f);
    zone.Initialize();
    EXPECT_EQ(zone.GetAlert(), 0.0f) << "initialisation clears the alert";
}

TEST(NavZone, TheAlertSurvivesASaveAndABadBaseFailsTheLoad)
{
    ObjectStatics statics;
    AIZone zone;
    PlaceZone(zone, AIZS_BOX, {1, 1, 1}, {0, 0, 0});
    zone.SetAlert(55.5f);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return zone.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);

    AIZone loaded;
    PlaceZone(loaded, AIZS_BOX, {1, 1, 1}, {0, 0, 0});
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetAlert(), 55.5f);

    // The same bytes without their flags: the base record cannot be read, so neither can the
    // zone's, and its alert stays as it was.
    AIZone other;
    PlaceZone(other, AIZS_BOX, {1, 1, 1}, {0, 0, 0});
    // A value unlike the saved 55.5, so that a failed load which had already written the alert
    // would show.
    other.SetAlert(12.0f);
    EXPECT_FALSE(LoadWithoutFlags(part, [&](scStream& s) { return other.LoadState(s); }));
    EXPECT_EQ(other.GetAlert(), 12.0f);

    // Two bytes cannot hold the record, and SaveState must report that instead of claiming
    // success.
    uint8_t small[2];
    scStream full;
    full.Initialize(small, int(sizeof small), 0);
    EXPECT_FALSE(zone.SaveState(full));

    const std::vector<uint8_t> seed = EncodeSavedPart(part);
    EXPECT_EQ(SyncSeedFile("nav_object_state", "zone_alert.bin", seed), seed);
}

TEST(NavZone, PropertiesEditTheShapeAndThePlayerZoneValues)
{
    ObjectStatics statics;
    AIPlayerZone zone;
    EXPECT_EQ(zone.GetType(), uint32_t(OT_AI_PLAYER_ZONE));
    EXPECT_FALSE(zone.IsPlainAIZone());
    EXPECT_EQ(zone.GetDamageMultiplier(), 10.0f);
    EXPECT_TRUE(zone.IsCover());
    EXPECT_EQ(zone.GetPriority(), 128);
    EXPECT_EQ(zone.GetIndex(), -1);
    EXPECT_EQ(zone.GetNervousMul(), 1.0f);
    EXPECT_EQ(zone.GetAlertedMul(), 1.0f);

    const char* const names[] = {"Shape", "Radius", "Height", "XBase", "YBase", "ZBase", "Type",
                                 "Damage multiplier", "Nervous range +", "Nervous range *", "Alerted range +",
                                 "Alerted range *", "Priority", "Is cover"};
    for (const char* name : names) EXPECT_TRUE(zone.hasProperty(baseString(name))) << name;

    AIZone plain;
    EXPECT_TRUE(plain.IsPlainAIZone());
    EXPECT_EQ(plain.getShape(), int32_t(AIZS_BOX));
    SetNavProperty(plain, "Radius", ORRIM_PROPERTY_FLOAT, "4");
    // Setting the radius of a box therefore changes its width in x, and the value carries over
    // when the shape is switched to a sphere below.
    EXPECT_EQ(plain.GetHalfExtentX(), 4.0f) << "\"Radius\" and \"XBase\" are one member";
    SetNavProperty(plain, "Shape", ORRIM_PROPERTY_INT, "2");
    EXPECT_EQ(plain.GetShape(), int32_t(AIZS_SPHERE));
    plain.setHeight(2.0f);
    // The height is stored as the half extent without being halved, so a height of 2 makes a zone
    // 4 m tall.
    EXPECT_EQ(plain.getHalfExtentsY(), 2.0f);
}

}  // namespace
}  // namespace tvk::test
