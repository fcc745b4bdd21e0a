// Tracks of key points: stepping through key points, the editor's Safe operations, lengths kept
// across edits and the "Track" chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "scene/Track.h"
#include "scene/TrackKeyPoints.h"
#include "support/ChunkFileBuilder.h"
#include "support/FileRoots.h"

namespace {

using tvk::test::ChunkContent;

// Counts what the track asks of a key point and keeps the values it was given.
class CountingKeyPoint : public BaseKeyPoint {
public:
    // The given points replace the ones a new key point starts with. Their times are kept as
    // passed, so a curve may begin later than 0, as the 0.25 in the RemoveTimePoint test does.
    CountingKeyPoint(float start, std::vector<TIME_POINT> points) : BaseKeyPoint(TYPE_MORPH)
    {
        SetStartTime(start);
        SimpleListStatic<TIME_POINT> list;
        for (const TIME_POINT& p : points) list.Add(p);
        ReplaceTimePoints(&list);
    }
    void DisableKeyPoint() override { ++disables; }

    int disables = 0;
    // One entry per evaluation, in call order. The size tells whether a step evaluated the key
    // point at all, the last entry what value that step gave.
    std::vector<float> values;

protected:
    void ProcessKeyPoint(float value) override { values.push_back(value); }
};

// A straight rise from 0 to 1 over the length, so the expected value at track time t is (t -
// start) / length. The result is a bare pointer: the tests hand it to a track and delete it
// themselves only after RemoveKeyPoint.
CountingKeyPoint* Ramp(float start, float length)
{
    return new CountingKeyPoint(start, {TIME_POINT(0.0f, 0.0f), TIME_POINT(length, 1.0f)});
}

TEST(Track, ANewKeyPointHasNoLengthAndATrackEndsAtItsLastKeyPoint)
{
    AnimKeyPoint key;
    EXPECT_EQ(key.GetTimePointCount(), 2);
    EXPECT_EQ(key.GetLength(), 0.0f);
    Track track;
    EXPECT_EQ(track.GetLength(), 0.0f);
    auto* late = new MorphKeyPoint();
    late->SetStartTime(2.5f);
    // This one ends at 9.0, well after the other. The track still reports 2.5 + 0, the start plus
    // the zero length of the key point added last.
    track.AddKeyPoint(Ramp(0.0f, 9.0f));
    track.AddKeyPoint(late);
    EXPECT_EQ(track.GetLength(), 2.5f) << "the last key point in list order, not the longest";
    EXPECT_EQ(late->GetOwner(), &track);
}

TEST(Track, SetTimeIsClampedToTheTrack)
{
    struct Case {
        float asked;
        float expected;
    };
    // The key point spans 0 to 2, so a time below is pulled to 0 and one above to 2. Each case
    // gets a fresh track, so no time carries over from the case before.
    const Case cases[] = {{-1.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {7.0f, 2.0f}};
    for (const Case& c : cases) {
        Track track;
        track.AddKeyPoint(Ramp(0.0f, 2.0f));
        track.SetTime(c.asked);
        EXPECT_EQ(track.GetTime(), c.expected) << c.asked;
    }
}

TEST(Track, RunningOutDisablesTheCurrentKeyPointOnce)
{
    Track track;
    CountingKeyPoint* key = Ramp(0.0f, 1.0f);
    track.AddKeyPoint(key);
    // Enters the key point at its start. The steps after it do the evaluating, so the first value
    // recorded is the one for 0.5.
    track.SetTime(0.0f);
    track.AdvanceTime(0.5f);
    ASSERT_EQ(track.GetCurrentKeyPoint(), 0);
    EXPECT_FLOAT_EQ(key->values.back(), 0.5f);
    EXPECT_FLOAT_EQ(track.GetLastKeyPointWeight(), 0.5f);
    // 0.5 + 1.0 passes the end at 1.0: the key point is disabled, no key point is current (-1) and
    // the time is held at the track's length instead of reaching 1.5.
    track.AdvanceTime(1.0f);
    EXPECT_EQ(key->disables, 1);
    EXPECT_EQ(track.GetCurrentKeyPoint(), -1);
    EXPECT_EQ(track.GetTime(), 1.0f);
    // Further steps on a track that has run out must neither disable the key point again nor move
    // the time.
    track.AdvanceTime(1.0f);
    track.AdvanceTime(1.0f);
    EXPECT_EQ(key->disables, 1);
    EXPECT_EQ(track.GetTime(), 1.0f);
}

TEST(Track, MovingToTheNextKeyPointDisablesTheOldOneAndEvaluatesTheNewOneAStepLater)
{
    Track track;
    CountingKeyPoint* first = Ramp(0.0f, 1.0f);
    // Leaves a gap from 1.0 to 1.5 that no key point covers. The step from 0.75 to 1.75 jumps over
    // it, so one call both leaves the first key point and enters the second.
    CountingKeyPoint* second = Ramp(1.5f, 1.0f);
    track.AddKeyPoint(first);
    track.AddKeyPoint(second);
    track.SetTime(0.5f);
    EXPECT_TRUE(first->values.empty()) << "entered: evaluated from the next step";
    track.AdvanceTime(0.25f);
    ASSERT_EQ(first->values.size(), 1u);
    EXPECT_FLOAT_EQ(first->values[0], 0.75f);
    track.AdvanceTime(1.0f);  // 1.75: inside the second
    EXPECT_EQ(track.GetCurrentKeyPoint(), 1);
    EXPECT_EQ(first->disables, 1);
    EXPECT_TRUE(second->values.empty());
    // The second key point starts at 1.5 and is 1.0 long, so at 2.0 it is half way and gives 0.5.
    track.AdvanceTime(0.25f);  // 2.0
    ASSERT_EQ(second->values.size(), 1u);
    EXPECT_FLOAT_EQ(second->values[0], 0.5f);
}

TEST(Track, TwoTimePointsAtOneTimeGiveTheLaterValue)
{
    // A jump from 0 to 1 at 0.5: without the guard the interpolation divides by zero.
    CountingKeyPoint key(0.0f, {TIME_POINT(0.0f, 0.0f), TIME_POINT(0.5f, 0.0f), TIME_POINT(0.5f, 1.0f),
                                TIME_POINT(1.0f, 1.0f)});
    key.SetTime(0.5f);
    ASSERT_EQ(key.values.size(), 1u);
    EXPECT_EQ(key.values[0], 0.0f) << "the first segment ending there holds it";
    CountingKeyPoint jump(0.0f, {TIME_POINT(0.5f, 0.0f), TIME_POINT(0.5f, 1.0f)});
    // SetTime takes a time on the track's scale, from which the start is subtracted: 0.0 - (-0.5)
    // = 0.5, exactly where both points lie. The only segment then has no width, and the value of
    // its later point is expected.
    jump.SetStartTime(-0.5f);
    jump.SetTime(0.0f);
    ASSERT_EQ(jump.values.size(), 1u);
    EXPECT_EQ(jump.values[0], 1.0f);
}

TEST(Track, RemoveTimePointRebasesTheCurveEvenWhenNothingIsRemoved)
{
    // Two points are the fewest a curve keeps here, so neither goes. The times are still shifted
    // to begin at 0: 0.25 becomes 0 and 1.0 becomes 0.75. The start time stays at 1.0, so the
    // curve plays 0.25 earlier than before.
    CountingKeyPoint pair(1.0f, {TIME_POINT(0.25f, 0.0f), TIME_POINT(1.0f, 1.0f)});
    pair.RemoveTimePoint(0);
    ASSERT_EQ(pair.GetTimePointCount(), 2);
    EXPECT_EQ(pair.GetTimePoint(0).time, 0.0f);
    EXPECT_EQ(pair.GetTimePoint(1).time, 0.75f);
    EXPECT_EQ(pair.GetStartTime(), 1.0f);

    CountingKeyPoint three(0.0f, {TIME_POINT(0.0f, 0.0f), TIME_POINT(0.5f, 1.0f), TIME_POINT(2.0f, 0.0f)});
    // With three points the first really goes. The new first point, at 0.5, becomes the origin,
    // and 2.0 turns into 1.5.
    three.RemoveTimePoint(0);
    ASSERT_EQ(three.GetTimePointCount(), 2);
    EXPECT_EQ(three.GetTimePoint(0).time, 0.0f);
    EXPECT_EQ(three.GetTimePoint(1).time, 1.5f);
}

TEST(Track, AddTimePointSafeInsertsOnlyStrictlyBetweenPointsWithRoom)
{
    // The expected value is the index the new point gets, or -1 for a refusal. 0.5005 and 0.4995
    // lie only 0.0005 from the point at 0.5; 1.0 falls on the last point; -0.1 and 1.5 lie outside
    // the curve.
    struct Case {
        float time;
        int expected;
    };
    const Case cases[] = {
        {0.5005f, -1}, {0.4995f, -1}, {-0.1f, -1}, {1.0f, -1}, {1.5f, -1}, {0.25f, 1}, {0.75f, 2},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since an accepted point stays in the curve and would shift the
        // indexes of later cases.
        CountingKeyPoint key(0.0f, {TIME_POINT(0.0f, 0.0f), TIME_POINT(0.5f, 1.0f), TIME_POINT(1.0f, 0.0f)});
        EXPECT_EQ(key.AddTimePointSafe(TIME_POINT(c.time, 0.3f)), c.expected) << c.time;
    }
}

TEST(Track, ResizeSafeKeepsNeighboursApartAndRefusesAnUnchangedLength)
{
    Track track;
    CountingKeyPoint* first = Ramp(0.0f, 1.0f);
    CountingKeyPoint* second = Ramp(2.0f, 1.0f);
    track.AddKeyPoint(first);
    track.AddKeyPoint(second);
    // The arguments are the new start and end. 2.5 to 3.5 is as long as the present 2.0 to 3.0, so
    // the call is refused as a whole.
    EXPECT_FALSE(second->ResizeSafe(2.5f, 3.5f)) << "same length: the start does not move";
    EXPECT_EQ(second->GetStartTime(), 2.0f);
    // An empty range, with end equal to start, is refused as well.
    EXPECT_FALSE(first->ResizeSafe(1.0f, 1.0f));
    // The asked end of 5.0 is cut to 2.0, where the second key point starts. The point times are
    // scaled by new length over old, 2 / 1, which moves the last point from 1.0 to 2.0.
    ASSERT_TRUE(first->ResizeSafe(0.0f, 5.0f));  // held at the next start
    EXPECT_FLOAT_EQ(first->GetLength(), 2.0f);
    EXPECT_FLOAT_EQ(first->GetTimePoint(1).time, 2.0f);
    // Relies on the resize above: the first key point now ends at 2.0, so a start of 0.5 is pushed
    // back there. The return value is the start actually in force.
    EXPECT_FLOAT_EQ(second->SetStartTimeSafe(0.5f, true), 2.0f) << "kept after the first's end";
}

TEST(Track, ResizeSafeOfAKeyPointWithoutLengthLeavesItsTimesUnscaled)
{
    // Scaling by new length / 0 would turn the times into NaN.
    MorphKeyPoint key;
    // The call succeeds, yet only the start moves. Both points sit at time 0 and stay there, so
    // the length remains 0 although the range asked for was 2.0 long.
    ASSERT_TRUE(key.ResizeSafe(1.0f, 3.0f));
    EXPECT_EQ(key.GetStartTime(), 1.0f);
    EXPECT_EQ(key.GetTimePoint(0).time, 0.0f);
    EXPECT_EQ(key.GetTimePoint(1).time, 0.0f);
    EXPECT_EQ(key.GetLength(), 0.0f);
}

TEST(Track, ChangeTimePointSafeClampsAndMovesTheFirstPointWithTheStart)
{
    CountingKeyPoint key(1.0f, {TIME_POINT(0.0f, 0.0f), TIME_POINT(0.5f, 1.0f), TIME_POINT(1.0f, 0.0f)});
    // The point is passed by reference and receives the clamped result. Time 5.0 is held 0.001
    // before the next point at 1.0, and value 2.0 is cut to 1.0.
    TIME_POINT middle(5.0f, 2.0f);
    ASSERT_TRUE(key.ChangeTimePointSafe(1, middle, false));
    EXPECT_FLOAT_EQ(middle.time, 0.999f);
    EXPECT_EQ(middle.value, 1.0f);
    // The first point has to stay at time 0, so moving it by 0.25 moves the start from 1.0 to
    // 1.25. The other times drop by 0.25, the last from 1.0 to 0.75, which keeps the end at 2.0 on
    // the track.
    TIME_POINT first(0.25f, 0.5f);
    ASSERT_TRUE(key.ChangeTimePointSafe(0, first, false));
    EXPECT_FLOAT_EQ(key.GetStartTime(), 1.25f);
    EXPECT_EQ(key.GetTimePoint(0).time, 0.0f);
    EXPECT_FLOAT_EQ(key.GetTimePoint(2).time, 0.75f);
}

// Lengths are kept between calls: every edit of a track's last key point or of its list below
// changes the length, and a kept length would be stale.
TEST(Track, TheLengthFollowsEveryEditOfItsKeyPoints)
{
    struct Case {
        const char* edit;
        std::function<void(Track&, BaseKeyPoint&)> apply;
        float length;
    };
    // Each edit starts from key points at 0 to 1 and 2 to 3. The expected length is the last key
    // point's start plus the time of its last point: adding a point at 1.5 gives 2.0 + 1.5 = 3.5.
    const std::vector<Case> cases = {
        {"start moved", [](Track&, BaseKeyPoint& last) { last.SetStartTime(4.0f); }, 5.0f},
        {"point added", [](Track&, BaseKeyPoint& last) { last.AddTimePoint(TIME_POINT(1.5f, 0.0f)); }, 3.5f},
        {"point inserted", [](Track&, BaseKeyPoint& last) { last.InsertTimePoint(2, TIME_POINT(2.0f, 0.0f)); }, 4.0f},
        {"last point changed", [](Track&, BaseKeyPoint& last) { last.ChangeTimePoint(1, TIME_POINT(0.5f, 1.0f)); }, 2.5f},
        {"points replaced",
         [](Track&, BaseKeyPoint& last) {
             SimpleListStatic<TIME_POINT> points;
             points.Add(TIME_POINT(0.0f, 0.0f));
             points.Add(TIME_POINT(3.0f, 1.0f));
             last.ReplaceTimePoints(&points);
         },
         5.0f},
        {"first point removed",
         [](Track& track, BaseKeyPoint& last) {
             last.InsertTimePoint(1, TIME_POINT(0.25f, 0.5f));
             // The inserted point lies inside the curve, so the length is still 3.0. Asking for it
             // here makes the track keep that value, which the removal below then has to replace:
             // 1.0 - 0.25 = 0.75, and 2.0 + 0.75 = 2.75.
             EXPECT_FLOAT_EQ(track.GetLength(), 3.0f);
             last.RemoveTimePoint(0);  // the rest re-based to start at 0
         },
         2.75f},
        {"resized", [](Track&, BaseKeyPoint& last) { EXPECT_TRUE(last.ResizeSafe(2.0f, 2.5f)); }, 2.5f},
        {"last point moved safely",
         [](Track&, BaseKeyPoint& last) {
             TIME_POINT end(2.0f, 1.0f);
             EXPECT_TRUE(last.ChangeTimePointSafe(1, end, false));
         },
         4.0f},
        {"copied over",
         [](Track&, BaseKeyPoint& last) {
             // The source belongs to no track. Assigning it brings a start of 5.0 and a length of
             // 1.0, and the track that holds the target must notice both.
             CountingKeyPoint source(5.0f, {TIME_POINT(0.0f, 0.0f), TIME_POINT(1.0f, 1.0f)});
             last = source;
         },
         6.0f},
        {"last key point removed",
         [](Track& track, BaseKeyPoint& last) {
             // Removing does not destroy the key point; it passes back to the caller, hence the
             // delete. The first key point is then the last one, and the track ends at 1.0.
             track.RemoveKeyPoint(&last);
             delete &last;
         },
         1.0f},
        {"key point added", [](Track& track, BaseKeyPoint&) { track.AddKeyPoint(Ramp(5.0f, 2.0f)); }, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        Track track;
        track.AddKeyPoint(Ramp(0.0f, 1.0f));
        CountingKeyPoint* last = Ramp(2.0f, 1.0f);
        track.AddKeyPoint(last);
        // More than a check of the setup: the call makes the track keep a length before the edit.
        // Without it the length would first be worked out afterwards, and a stale one could not
        // show.
        ASSERT_FLOAT_EQ(track.GetLength(), 3.0f);
        c.apply(track, *last);
        EXPECT_FLOAT_EQ(track.GetLength(), c.length);
    }
}

TEST(Track, AKeyPointGrownWhileItRunsIsSteppedToItsNewEnd)
{
    Track track;
    CountingKeyPoint* key = Ramp(0.0f, 1.0f);
    track.AddKeyPoint(key);
    track.SetTime(0.0f);
    track.AdvanceTime(0.5f);
    ASSERT_EQ(key->values.size(), 1u);
    // Moves the end from 1.0 to 2.0 while the track stands at 0.5. The next step reaches 1.5,
    // which gives 1.5 / 2.0 = 0.75 if the new end is used and a disabled key point if the old one
    // is.
    key->ChangeTimePoint(1, TIME_POINT(2.0f, 1.0f));
    track.AdvanceTime(1.0f);  // past the old end, inside the new one
    EXPECT_EQ(key->disables, 0);
    ASSERT_EQ(key->values.size(), 2u);
    EXPECT_FLOAT_EQ(key->values.back(), 0.75f);
    EXPECT_EQ(track.GetTime(), 1.5f);
}

// ---- The "Track" chunk

class TrackChunkTest : public ::testing::Test {
protected:
    bool Write(Track& track, int id)
    {
        UChunkFile file(kPath, CFM_WRITE);
        const bool saved = track.Save(&file, id);
        // CloseChunkFile stands first so that the file is closed even when saving failed; the
        // other way round, && would skip it.
        return file.CloseChunkFile() && saved;
    }
    // Keeps the image for ReadImage, which must come after it. The probe shows that the file as a
    // whole is well formed, so a load that fails later is down to the chunk's content.
    bool WriteImage(const std::vector<ChunkContent>& chunks)
    {
        const tvk::test::ChunkFileImage image = tvk::test::BuildChunkFile(chunks);
        UChunkFile probe(kPath, image.bytes.data(), uint32_t(image.bytes.size()));
        bytes = image.bytes;
        return probe.IsValid();
    }
    bool ReadImage(Track& track, int id)
    {
        UChunkFile file(kPath, bytes.data(), uint32_t(bytes.size()));
        return track.Load(&file, id);
    }

    static constexpr const char* kPath = "track.chk";
    tvk::test::FileRoots roots;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> F32Array(float value)
{
    std::vector<uint8_t> bytes(4);
    tvk::StoreLEFloat(bytes.data(), value);
    return bytes;
}

// Eight bytes per point, time before value. The count is not part of this array; it goes in the
// one before it.
std::vector<uint8_t> PointsArray(const std::vector<TIME_POINT>& points)
{
    std::vector<uint8_t> bytes;
    for (const TIME_POINT& p : points) {
        for (const std::vector<uint8_t>& f : {F32Array(p.time), F32Array(p.value)}) bytes.insert(bytes.end(), f.begin(), f.end());
    }
    return bytes;
}

// The arrays of one animation key point at start 0 with two points.
void AppendAnimKey(ChunkContent& chunk, const std::string& name)
{
    using tvk::test::U32Array;
    // The key point's type: 1 for animation, 0 for morph. Start, point count, points and name
    // follow in that order, and the count has to match the points array.
    chunk.arrays.push_back(U32Array(1));
    chunk.arrays.push_back(F32Array(0.0f));
    chunk.arrays.push_back(U32Array(2));
    chunk.arrays.push_back(PointsArray({TIME_POINT(0, 0), TIME_POINT(1, 1)}));
    chunk.arrays.push_back(tvk::test::StringArray(name));
}

TEST_F(TrackChunkTest, TheChunkRoundTripsBothKindsOfKeyPoint)
{
    Track track;
    auto* morph = new MorphKeyPoint();
    morph->SetReferenceMesh("head");
    morph->SetMorphTarget("head03e");
    morph->SetStartTime(0.5f);
    // Comes on top of the two points a new key point has, which makes the three expected below.
    morph->AddTimePoint(TIME_POINT(0.75f, 0.6f));
    track.AddKeyPoint(morph);
    auto* anim = new AnimKeyPoint();
    anim->SetStartTime(2.0f);
    track.AddKeyPoint(anim);
    ASSERT_TRUE(Write(track, 7));

    UChunkFile file(kPath, CFM_READ);
    ASSERT_TRUE(file.OpenChunk("Track", 7, COT_NAME));
    // Count, then 6 arrays of the morph key point and 5 of the animation key point.
    ASSERT_EQ(file.GetArraysCountInChunk(), 1 + 6 + 5);
    EXPECT_EQ(file.GetArrayLength(4), 3 * 8) << "three time points";
    // Array 0 is the key point count, 1 to 6 belong to the morph key point and 7 to 11 to the
    // animation one, so 11 is its name.
    EXPECT_EQ(file.GetArrayLength(11), 1) << "an empty animation name is one zero byte";
    file.CloseChunk();

    Track loaded;
    ASSERT_TRUE(loaded.Load(&file, 7));
    ASSERT_EQ(loaded.GetKeyPointCount(), 2);
    const auto* back = dynamic_cast<MorphKeyPoint*>(loaded.GetKeyPoint(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetReferenceMeshCRC(), morph->GetReferenceMeshCRC());
    // Names are compared by their CRCs, the form in which the chunk holds them.
    EXPECT_EQ(back->GetMorphTargetCRC(), morph->GetMorphTargetCRC());
    EXPECT_EQ(back->GetStartTime(), 0.5f);
    ASSERT_EQ(back->GetTimePointCount(), 3);
    EXPECT_EQ(back->GetTimePoint(2).value, 0.6f);
    EXPECT_EQ(loaded.GetKeyPoint(1)->GetType(), BaseKeyPoint::TYPE_ANIMATION);
    EXPECT_EQ(loaded.GetKeyPoint(1)->GetOwner(), &loaded);
    EXPECT_EQ(loaded.GetLength(), 2.0f);
    EXPECT_FALSE(loaded.Load(&file, 8)) << "no chunk of that id";
}

TEST_F(TrackChunkTest, AKeyPointThatCannotBeReadFailsTheWholeLoad)
{
    using tvk::test::U32Array;
    struct Case {
        const char* what;
        ChunkContent chunk;
    };
    ChunkContent unknown_type{"Track", 1, {U32Array(2)}};
    AppendAnimKey(unknown_type, "a.anm");
    unknown_type.arrays.push_back(U32Array(5));  // a type the reader does not know
    unknown_type.arrays.push_back(F32Array(0.0f));
    // A count of 0 agrees with the empty array after it, which leaves the type as the only reason
    // to refuse this key point.
    unknown_type.arrays.push_back(U32Array(0));
    unknown_type.arrays.push_back({});

    ChunkContent long_name{"Track", 1, {U32Array(2)}};
    AppendAnimKey(long_name, "a.anm");
    AppendAnimKey(long_name, std::string(260, 'x'));

    // Announces three points, but the array holds two: 16 bytes instead of 24.
    ChunkContent count_mismatch{"Track", 1, {U32Array(1), U32Array(1), F32Array(0.0f), U32Array(3),
                                             PointsArray({TIME_POINT(0, 0), TIME_POINT(1, 1)}), {0}}};
    // Only five arrays follow the count, far too few for a million key points.
    ChunkContent too_many_keys{"Track", 1, {U32Array(1000000)}};
    AppendAnimKey(too_many_keys, "a.anm");
    // All bits set reads as -1 in a signed 32-bit count.
    ChunkContent negative_count{"Track", 1, {U32Array(0xFFFFFFFFu)}};

    const Case cases[] = {
        {"unknown type", unknown_type},
        {"name over 259 characters", long_name},
        {"time point count not matching its array", count_mismatch},
        {"more key points than arrays", too_many_keys},
        {"negative count", negative_count},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteImage({c.chunk})) << c.what;
        Track track;
        // Present before the load, so the count of 0 below shows two things: the old key point is
        // gone, and a readable one ahead of the bad one is not kept either.
        track.AddKeyPoint(Ramp(0.0f, 1.0f));
        EXPECT_FALSE(ReadImage(track, 1)) << c.what;
        EXPECT_EQ(track.GetKeyPointCount(), 0) << c.what;
    }

    // The other side of the limit: 259 characters still load, where 260 above fail.
    ChunkContent longest{"Track", 1, {U32Array(1)}};
    AppendAnimKey(longest, std::string(259, 'x'));
    ASSERT_TRUE(WriteImage({longest}));
    Track track;
    EXPECT_TRUE(ReadImage(track, 1));
    EXPECT_EQ(track.GetKeyPointCount(), 1);
}

TEST(TrackChunkSeeds, TheFuzzCorpusHoldsTheBuildersTracks)
{
    using tvk::test::U32Array;
    ChunkContent both{"Track", 3, {U32Array(2)}};
    both.arrays.push_back(U32Array(0));  // a morph key point: start, points, mesh and target CRCs
    both.arrays.push_back(F32Array(0.5f));
    both.arrays.push_back(U32Array(3));
    both.arrays.push_back(PointsArray({TIME_POINT(0, 0), TIME_POINT(0.5f, 1), TIME_POINT(1, 0)}));
    both.arrays.push_back(U32Array(0x1234));
    both.arrays.push_back(U32Array(0x5678));
    AppendAnimKey(both, "");
    // Type 9 with no points and an empty array for them: the arrays are consistent and just the
    // type is unknown.
    ChunkContent unknown{"Track", 1, {U32Array(1), U32Array(9), F32Array(0.0f), U32Array(0), {}}};
    const std::vector<tvk::test::NamedFile> seeds = {
        {"two_kinds.chk", tvk::test::BuildChunkFile({both}).bytes},
        {"unknown_type.chk", tvk::test::BuildChunkFile({unknown}).bytes},
    };
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("track_chunk", seeds), std::vector<std::string>{});
}

}  // namespace
