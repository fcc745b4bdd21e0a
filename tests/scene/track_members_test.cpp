// The small members of track objects, tracks, track lines and their key points: stored values,
// the line and key point type tests, the unique ids, the automatic speeds, and the active track
// object that leaves with its object.
#include <gtest/gtest.h>

#include <cstdint>

#include "scene/KeyPointBase.h"
#include "scene/Track.h"
#include "scene/TrackKeyPoints.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "support/MathExpect.h"
#include "support/MemberRows.h"

namespace {

using tvk::test::RunMemberRows;

luaScript* FakeScript() { return reinterpret_cast<luaScript*>(uintptr_t(0x2000)); }

TEST(TrackObjectMembers, ValuesAreStoredAndAnsweredUnderTheirNames)
{
    RunMemberRows<TrackObject>({
        {"GetTrackLines",
         [](TrackObject& t) {
             t.AddTrackLine(new TrackLine());
             EXPECT_EQ(t.GetTrackLines().GetCount(), 1);
         }},
        {"SetSingleTrack", [](TrackObject& t) { t.SetSingleTrack(2); EXPECT_EQ(t.GetSingleTrack(), 2); }},
        {"TransformLinked", [](TrackObject& t) { t.SetTransformLinked(false); EXPECT_FALSE(t.GetTransformLinked()); }},
        {"AutoActivate", [](TrackObject& t) { t.SetAutoActivate(false); EXPECT_FALSE(t.GetAutoActivate()); }},
        {"PlayerCamera", [](TrackObject& t) { t.SetPlayerCamera(false); EXPECT_FALSE(t.GetPlayerCamera()); }},
        {"Level_end", [](TrackObject& t) { t.setLevel_end(true); EXPECT_TRUE(t.getLevel_end()); }},
        {"BlendInPlayerCamera",
         [](TrackObject& t) { t.SetBlendInPlayerCamera(true); EXPECT_TRUE(t.GetBlendInPlayerCamera()); }},
        {"BlendOutPlayerCamera",
         [](TrackObject& t) { t.SetBlendOutPlayerCamera(true); EXPECT_TRUE(t.GetBlendOutPlayerCamera()); }},
        {"SetSkipTimeout", [](TrackObject& t) { t.SetSkipTimeout(1.5f); EXPECT_EQ(t.GetSkipTimeout(), 1.5f); }},
        {"GetTickCount", [](TrackObject& t) { EXPECT_EQ(t.GetTickCount(), 0.0f); }},
        {"GetLastCam",
         [](TrackObject& t) {
             tvk::test::ExpectExact(t.GetLastCamPos(), VECTOR3(0.0f, 0.0f, 0.0f));
             tvk::test::ExpectExact(t.GetLastCamRot(), VECTOR3(0.0f, 0.0f, 0.0f));
         }},
    });
}

TEST(TrackObjectMembers, TheActiveTrackObjectIsForgottenWhenItsObjectGoes)
{
    TrackObject::ResetStatics();
    auto* track = new TrackObject();
    TrackObject::SetActiveTrackObject(track);
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), track);
    TrackObject other;
    delete track;
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), nullptr);

    TrackObject::SetActiveTrackObject(&other);
    {
        TrackObject bystander;
    }
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), &other) << "only the active object's own end clears it";
    TrackObject::ResetStatics();
}

TEST(TrackMembers, ResetReturnsToTheStartWithNoKeyPoint)
{
    Track track;
    auto* key = new MorphKeyPoint();
    key->SetStartTime(1.0f);
    track.AddKeyPoint(key);
    track.SetTime(1.0f);
    ASSERT_EQ(track.GetTime(), 1.0f);
    ASSERT_EQ(track.GetCurrentKeyPoint(), 0);
    track.Reset();
    EXPECT_EQ(track.GetTime(), 0.0f);
    EXPECT_EQ(track.GetCurrentKeyPoint(), -1);
}

TEST(TrackLineMembers, ChildAndParentLinesAreToldApartByType)
{
    struct Case {
        uint8_t type;
        bool child;
        bool parent;
    };
    for (const Case& c : {Case{2, false, true}, Case{3, true, false}, Case{4, true, false}, Case{7, false, true},
                          Case{8, true, false}, Case{1, false, false}, Case{5, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(int(c.type));
        TrackLine line;
        line.SetType(c.type);
        EXPECT_TRUE(line.IsType(c.type));
        EXPECT_FALSE(line.IsType(uint8_t(c.type + 1)));
        EXPECT_EQ(line.IsChild(), c.child);
        EXPECT_EQ(line.IsParent(), c.parent);
    }
}

TEST(KeyPointMembers, UniqueIdsCountUpFromTheCounter)
{
    const uint32_t n = KeyPointBase::GetLastUniqID();
    EXPECT_EQ(KeyPointBase::GenerateUniqID(), n);
    EXPECT_EQ(KeyPointBase::GenerateUniqID(), n + 1);
    EXPECT_EQ(KeyPointBase::GetLastUniqID(), n + 2);
    EXPECT_EQ(KeyPointBase::GetLastUniqID(), n + 2) << "asking does not count";
    KeyPointPath key;
    EXPECT_EQ(key.GetUniqID(), n + 2) << "a key point takes the counter's value";
    EXPECT_EQ(KeyPointBase::GetLastUniqID(), n + 3);
}

TEST(KeyPointMembers, ValuesTypesAndTheAutomaticSpeeds)
{
    RunMemberRows<KeyPointPath>({
        {"Time", [](KeyPointPath& k) { k.SetTime(3.5f); EXPECT_EQ(k.GetTime(), 3.5f); }},
        {"IsType",
         [](KeyPointPath& k) {
             k.SetType(4);
             EXPECT_TRUE(k.IsType(4));
             EXPECT_FALSE(k.IsType(3));
         }},
        {"SetTransMatrix",
         [](KeyPointPath& k) {
             k.SetTransMatrix(tvk::test::TranslationMatrix(VECTOR3(1.0f, 2.0f, 3.0f)));
             EXPECT_EQ(k.GetTransMatrix().m[3][2], 3.0f);
         }},
        {"GetSpeedIn with bit 0",
         [](KeyPointPath& k) {
             k.SetFlags(KeyPointBase::FLAG_AUTO_SPEED_IN);
             k.SetSpeedIn(7.0f);
             k.SetSpeedOut(9.0f);
             EXPECT_EQ(k.GetSpeedIn(), -1.0f);
             EXPECT_EQ(k.GetEditSpeedIn(), 7.0f);
             EXPECT_EQ(k.GetSpeedOut(), 9.0f) << "bit 1 is clear";
         }},
        {"GetSpeedOut with bit 1",
         [](KeyPointPath& k) {
             k.SetFlags(KeyPointBase::FLAG_AUTO_SPEED_OUT);
             k.SetSpeedIn(7.0f);
             k.SetSpeedOut(9.0f);
             EXPECT_EQ(k.GetSpeedIn(), 7.0f);
             EXPECT_EQ(k.GetSpeedOut(), -1.0f);
         }},
    });

    KeyPointScript script;
    EXPECT_FALSE(script.IsActivable()) << "no script attached";
    script.SetScript(FakeScript());
    EXPECT_TRUE(script.IsActivable());
    script.SetScript(nullptr);
}

}  // namespace
