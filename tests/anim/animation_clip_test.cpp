// Animation clips: the clip file read whole or refused, sampling, key packing, delta clips, the
// event file, and the editor's rescale and export.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "anim/AnimationClipWriter.h"
#include "anim/CEditorAnimation.h"
#include "anim/asAnimation.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/math/QuatFunctions.h"
#include "support/AnimFixture.h"
#include "support/FileFaults.h"

namespace tvk::test {
namespace {

// Builds small clips in memory, writes them through the fixture's file roots and loads them back,
// so that the reader, the writer, the key packing and the sampling are checked against each other.
// A test first writes a clip, with its event file where it has one, then calls Load, which goes
// through the clip manager and yields a null reference for a refused file. The manager keeps one
// clip per name, so tests that need a fresh read use a new file name or construct an asAnimation
// directly. Malformed files are put together chunk by chunk from hand-packed byte arrays instead
// of the writer.
const QUAT kClipTestIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// 31 frames at 30 per second (1 s): "arm" moves from (0,0,0) to (3,0,0) and turns 90 degrees about
// z; "body" has a single key.
ClipDescription OneSecondClip()
{
    // Frame 0 counts as a frame, so the length is (31 - 1) / 30 = 1 second. With frame_count 30
    // the keys at frame 30 would lie beyond the last frame.
    ClipDescription clip;
    clip.fps = 30;
    clip.frame_count = 31;
    // The keys stand at 0, 0.5 and 1 second. The arm covers 1 unit in the first half and 2 in the
    // second, so a sample taken from the wrong interval gives a different x. The first key has to
    // be at frame 0 and the last at frame_count - 1, or CheckClipDescription refuses the clip.
    clip.nodes = {KeyedNode("arm", {0, 15, 30}, {VECTOR3(0, 0, 0), VECTOR3(1, 0, 0), VECTOR3(3, 0, 0)},
                            {kClipTestIdentity, Turn(VECTOR3(0, 0, 1), 45), Turn(VECTOR3(0, 0, 1), 90)}),
                  ConstantNode("body", VECTOR3(0, 2, 0), Turn(VECTOR3(0, 1, 0), 30))};
    return clip;
}

// Compares component by component after turning b to the side of a: a negative dot product means
// the two have opposite signs, so b is negated. A dot product of exactly 0 keeps b as it is.
void ExpectClipQuatNear(const QUAT& a, const QUAT& b, float tolerance)
{
    // q and -q are one rotation.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
}

// Gives each test its own AnimFixture, so files and loaded clips do not carry over from one test
// to the next.
class ClipTest : public ::testing::Test {
protected:
    // Loads at level 1 through the manager. The delta flag counts only for the first load of a
    // name; later loads of that name return the clip already held.
    SPtrReference<asAnimation> Load(const char* name, bool delta = false)
    {
        return fixture.managers.clips->load(name, 1, delta);
    }
    AnimFixture fixture;
};

// The end of the clip must land exactly on the last keys, while a time between keys interpolates.
// Hence the exact comparisons at 1.0 and the tolerances at 0.125.
TEST_F(ClipTest, ThirtyOneFramesAtThirtyLastOneSecondAndSampleTheirLastKeysAtTheEnd)
{
    fixture.WriteClip("anims/second.ani", OneSecondClip());
    const SPtrReference<asAnimation> clip = Load("anims/second.ani");
    ASSERT_FALSE(clip.isNull());
    EXPECT_FLOAT_EQ(clip->GetAnimationLength(), 1.0f);
    EXPECT_EQ(clip->state(), ResourceOwner::State::Loaded);
    VECTOR3 p;
    QUAT q;
    ASSERT_TRUE(clip->GetPositionAndRotation(NodeId("arm"), 1.0f, p, q));
    EXPECT_EQ(p.x, 3.0f);
    QUAT last;
    // Packing rounds the rotation, so the sample is compared with what key 2 decodes to and not
    // with an exact 90 degree turn.
    clip->DecodeRotation(*clip->GetNode(0), 2, last);
    EXPECT_EQ(q.z, last.z);
    EXPECT_EQ(q.w, last.w);
    // Between keys: a quarter of the way from frame 0 to 15 is 0.25 along.
    ASSERT_TRUE(clip->GetPositionAndRotation(NodeId("arm"), 0.125f, p, q));
    // 0.125 s is frame 3.75, and 3.75 / 15 = 0.25 of the first interval. That gives x = 0.25 * 1
    // and a turn of 0.25 * 45 = 11.25 degrees.
    EXPECT_NEAR(p.x, 0.25f, 1e-5f);
    ExpectClipQuatNear(q, Turn(VECTOR3(0, 0, 1), 11.25f), 2e-4f);
}

TEST_F(ClipTest, ATrackOfOneKeyHoldsItAndAnAbsentNodeLeavesTheOutputsAlone)
{
    fixture.WriteClip("anims/second.ani", OneSecondClip());
    const SPtrReference<asAnimation> clip = Load("anims/second.ani");
    ASSERT_FALSE(clip.isNull());
    // The start, a time inside and the end must agree, because a single key has no second one to
    // interpolate towards.
    for (float t : {0.0f, 0.4f, 1.0f}) {
        VECTOR3 p;
        QUAT q;
        ASSERT_TRUE(clip->GetPositionAndRotation(NodeId("body"), t, p, q));
        EXPECT_EQ(p.y, 2.0f);
        ExpectClipQuatNear(q, Turn(VECTOR3(0, 1, 0), 30), 1e-4f);
    }
    // Values that no key of the clip holds, so a write to either output would show even though the
    // call returns false.
    VECTOR3 p(7, 8, 9);
    QUAT q(1, 2, 3, 4);
    EXPECT_FALSE(clip->GetPositionAndRotation(NodeId("tail"), 0.5f, p, q));
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(q.w, 4.0f);
}

// Times outside the clip (and no time at all) sample its ends: the key search always finds its
// interval.
TEST_F(ClipTest, TimesOutsideTheClipAreClampedToItsEnds)
{
    fixture.WriteClip("anims/second.ani", OneSecondClip());
    const SPtrReference<asAnimation> clip = Load("anims/second.ani");
    ASSERT_FALSE(clip.isNull());
    struct Case {
        float time;
        float x;
    };
    // NaN compares false with any bound, so a clamp has to be written to catch it; the expected
    // result is the start of the clip. At 1e30 the frame number would be 3e31, far beyond an int,
    // so the clamp has to come before any conversion to a frame index.
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{-1e30f, 0.0f}, Case{2.0f, 3.0f}, Case{1e30f, 3.0f},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          Case{std::numeric_limits<float>::infinity(), 3.0f}}) {
        // No case expects -5, so a position left unwritten fails the comparison below.
        VECTOR3 p(-5, -5, -5);
        QUAT q;
        ASSERT_TRUE(clip->GetPositionAndRotation(NodeId("arm"), c.time, p, q)) << c.time;
        EXPECT_EQ(p.x, c.x) << c.time;
        EXPECT_TRUE(std::isfinite(q.w)) << c.time;
    }
}

// The expected values follow c * 127 + 127, or c * 32767 + 32767, cut to a whole number and
// clamped to the field. For 0.5 that is 190.5 to 190 and 49150.5 to 49150. A component of 1 gives
// 254, so 255 comes only from values above 1: 3.0 gives 508, clamped to 255.
TEST(ClipKeys, QuaternionComponentsPackAtEightAndSixteenBits)
{
    struct Case {
        float component;
        uint32_t byte;
        uint32_t word;
    };
    for (const Case& c : {Case{1.0f, 254, 65534}, Case{-1.0f, 0, 0}, Case{-2.0f, 0, 0}, Case{0.0f, 127, 32767},
                          Case{0.5f, 190, 49150}, Case{3.0f, 255, 65535}}) {
        uint32_t word8 = 0;
        // x sits in the low byte, which the mask below picks out. The 16-bit case puts the
        // component in y instead, the high half of the first word, so both halves of a word get
        // covered between here and the unpacking.
        asAnimation::PackQuat8(QUAT(c.component, 0, 0, 0), word8);
        EXPECT_EQ(word8 & 0xFF, c.byte) << c.component;
        uint32_t words[2] = {0, 0};
        asAnimation::PackQuat16(QUAT(0, c.component, 0, 0), words);
        EXPECT_EQ(words[0] >> 16, c.word) << c.component;
    }
    // Unpacked: (b - 127) / 127 and (u - 32767) / 32767, x in the low byte or half.
    QUAT q;
    // From the low byte up the word holds 0x00, 0x7F, 0x00 and 0xFE, that is 0, 127, 0 and 254,
    // which unpack to -1, 0, -1 and 1.
    asAnimation::UnpackQuat8(0xFE007F00u, q);
    EXPECT_EQ(q.x, -1.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, -1.0f);
    EXPECT_EQ(q.w, 1.0f);
    // The first word holds x = 0x7FFF (0) below y = 0xFFFE (1); the second holds z = 0x7FFF (0)
    // below w = 0 (-1).
    const uint32_t words[2] = {0xFFFE7FFFu, 0x00007FFFu};
    asAnimation::UnpackQuat16(words, q);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 1.0f);
    EXPECT_EQ(q.w, -1.0f);
}

// A delta clip's keys are relative to its first: positions p[k] - p[0], and rotations d[k] with
// first (x) d[k] = q[k] (Hamilton), which the delta object's mtQuatMultiply (delta, relative) puts
// back onto the original keys when the pose stands at the first key.
TEST_F(ClipTest, DeltaKeysComposeWithTheFirstKeyBackIntoTheOriginalOnes)
{
    ClipDescription clip;
    clip.frame_count = 3;
    // The three turns are about different axes, so their products depend on the order of the
    // factors and a swapped multiplication cannot pass.
    const QUAT first = Turn(VECTOR3(1, 1, 0), 40), second = Turn(VECTOR3(0, 1, 0), 70), third = Turn(VECTOR3(0, 0, 1), -25);
    clip.nodes = {KeyedNode("head", {0, 1, 2}, {VECTOR3(1, 2, 3), VECTOR3(2, 2, 3), VECTOR3(1, 5, 3)}, {first, second, third})};
    for (uint32_t width : {16u, 8u}) {
        clip.rotation_width = width;
        // Each width gets its own file name; under a shared name the second pass would get the
        // clip of the first.
        const std::string name = "anims/nod" + std::to_string(width) + ".ani";
        fixture.WriteClip(name, clip);
        const SPtrReference<asAnimation> delta = Load(name.c_str(), true);
        // The same name with its extension in capitals and without the delta flag. It resolves to
        // the clip just loaded, which stays a delta clip.
        const SPtrReference<asAnimation> plain = Load(("anims/nod" + std::to_string(width) + ".ANI").c_str(), false);
        ASSERT_FALSE(delta.isNull());
        ASSERT_TRUE(delta->IsDelta());
        const asAnimation::Node& node = *delta->GetNode(0);
        // Key 0 minus itself is the origin, and key 2 gives y = 5 - 2 = 3.
        EXPECT_EQ(node.positions[0].x, 0.0f);
        EXPECT_EQ(node.positions[2].y, 3.0f);
        QUAT identity;
        delta->DecodeRotation(node, 0, identity);
        // The tolerance can be this tight at both widths because the identity packs without loss:
        // 0 becomes 127 or 32767 and 1 becomes 254 or 65534, which decode to exactly 0 and 1.
        ExpectClipQuatNear(identity, kClipTestIdentity, 1e-6f);
        // One step of an 8-bit component is 1 / 127, about 0.008, and of a 16-bit one 1 / 32767,
        // about 0.00003. Each tolerance leaves room for several steps, since the composition mixes
        // the rounding of four components.
        const float tolerance = width == 8 ? 0.03f : 3e-4f;
        const QUAT originals[3] = {first, second, third};
        for (int k = 1; k < 3; ++k) {
            QUAT d, composed;
            delta->DecodeRotation(node, k, d);
            // The delta goes before the first key in the argument list, although the Hamilton
            // product is written first (x) d.
            mtQuatMultiply(composed, d, first);
            ExpectClipQuatNear(composed, originals[k], tolerance);
        }
        EXPECT_EQ(plain.get(), delta.get()) << "one clip per name: the first load decides";
    }
}

// ---- Refused files ----------------------------------------------------------------------------

std::vector<uint8_t> FrameArray(std::initializer_list<uint16_t> values)
{
    // Key frames are stored as 16-bit values with the low byte first: 0x0102 becomes 02 01.
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
    return bytes;
}

// Packs the header array as four little-endian 32-bit words: 0, rotation width, frame rate and
// frame count. Nothing is checked here, so the refusal cases can pass values a valid clip never
// has.
std::vector<uint8_t> HeaderArray(uint32_t width, uint32_t fps, uint32_t frames)
{
    std::vector<uint8_t> bytes(16);
    StoreLE32(bytes.data(), 0);
    StoreLE32(bytes.data() + 4, width);
    StoreLE32(bytes.data() + 8, fps);
    StoreLE32(bytes.data() + 12, frames);
    return bytes;
}

// Chunks of a valid 3-frame clip of one node with keys at 0, 1, 2, written by hand.
std::vector<ChunkContent> ValidClipChunks()
{
    ChunkContent header{"header", 0, {HeaderArray(16, 30, 3)}};
    // Three keys take 3 * 12 = 36 bytes of positions and 3 * 8 = 24 bytes of 16-bit rotations.
    std::vector<uint8_t> positions(36, 0), rotations(24, 0);
    for (int k = 0; k < 3; ++k) {
        // These two words are the identity: x, y and z at 32767 give 0 and w at 65534 gives 1.
        // Bytes left at zero would decode to -1 in each component.
        StoreLE32(&rotations[size_t(k) * 8], 0x7FFF7FFFu);
        StoreLE32(&rotations[size_t(k) * 8 + 4], 0xFFFE7FFFu);
    }
    // The order of the arrays is part of the format: node id, positions, rotations, position
    // frames, rotation frames. The cases below address them by these indices, 0 to 4.
    ChunkContent node{"keyframes", 0, {U32Array(NodeId("arm")), positions, rotations, FrameArray({0, 1, 2}), FrameArray({0, 1, 2})}};
    return {header, node};
}

// Each case damages a valid clip in one respect and expects no clip at all, not one with fewer
// keys or nodes.
TEST_F(ClipTest, FilesThatBreakTheFormatAreRefusedWhole)
{
    // Starts from a fresh valid set on each call and swaps one array, so the cases do not affect
    // each other.
    const auto with = [](int chunk, int array, std::vector<uint8_t> bytes) {
        std::vector<ChunkContent> chunks = ValidClipChunks();
        chunks[size_t(chunk)].arrays[size_t(array)] = std::move(bytes);
        return chunks;
    };
    struct Case {
        const char* what;
        std::vector<ChunkContent> chunks;
    };
    // Frame numbers have 16 bits, so the highest key frame is 65535 and the largest clip has 65536
    // frames; 0x10001 is one more. The 20-byte rotation array is two and a half records of 8
    // bytes.
    std::vector<Case> cases = {
        {"a frame rate of 0", with(0, 0, HeaderArray(16, 0, 3))},
        {"no frames", with(0, 0, HeaderArray(16, 30, 0))},
        {"more frames than 16-bit key frames can reach", with(0, 0, HeaderArray(16, 30, 0x10001))},
        {"a short header", with(0, 0, std::vector<uint8_t>(12, 0))},
        {"no position keys", with(1, 1, {})},
        {"no rotation keys", with(1, 2, {})},
                {"rotations that are not whole records", with(1, 2, std::vector<uint8_t>(20, 0))},
        {"position frames of another count", with(1, 3, FrameArray({0, 2}))},
        {"rotation frames of another count", with(1, 4, FrameArray({0, 1, 2, 2}))},
        {"frames that do not ascend", with(1, 3, FrameArray({0, 2, 1}))},
        {"frames that repeat", with(1, 4, FrameArray({0, 0, 2}))},
        {"a first key after frame 0", with(1, 3, FrameArray({1, 2, 2}))},
        {"a last key before the last frame", with(1, 4, FrameArray({0, 1, 1}))},
        {"a last key beyond the last frame", with(1, 3, FrameArray({0, 1, 7}))},
    };
    // 30 bytes hold two whole positions and a half: refused, though the frames fit two keys.
    std::vector<ChunkContent> partial = with(1, 1, std::vector<uint8_t>(30, 0));
    // Frames 0 and 2 agree with the two whole positions and reach the last frame, so the 6 bytes
    // left over are the only ground for refusing the file.
    partial[1].arrays[3] = FrameArray({0, 2});
    cases.push_back({"positions that are not whole records", partial});
    std::vector<ChunkContent> noNodeId = ValidClipChunks();
    // The array taken away is the last one, the rotation frames. The node id is still there.
    noNodeId[1].arrays.pop_back();
    cases.push_back({"a node chunk without its frame arrays", noNodeId});
    std::vector<ChunkContent> badStep = ValidClipChunks();
    // The header and the node stay valid here: a bad step chunk refuses the clip as a whole
    // instead of only dropping its steps.
    badStep.push_back({"step_events", 0, {std::vector<uint8_t>(10, 0)}});
    cases.push_back({"a step record of 10 bytes", badStep});

    // Shows first that the hand-written chunks are accepted, so a refusal below comes from the
    // damage and not from a mistake in ValidClipChunks.
    fixture.meshes.Write("anims/valid.ani", BuildChunkFile(ValidClipChunks()).bytes);
    EXPECT_FALSE(Load("anims/valid.ani").isNull()) << "the undamaged file loads";
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "anims/bad" + std::to_string(n++) + ".ani";
        fixture.meshes.Write(name, BuildChunkFile(c.chunks).bytes);
        EXPECT_TRUE(Load(name.c_str()).isNull()) << c.what;
    }
    // Only the valid clip is held: a refused file leaves no entry behind in the manager.
    EXPECT_EQ(fixture.managers.clips->getCount(), 1);
}

TEST_F(ClipTest, PositionsThatAreNotFiniteBecomeTheOrigin)
{
    std::vector<ChunkContent> chunks = ValidClipChunks();
    std::vector<uint8_t>& positions = chunks[1].arrays[1];
    // Byte 12 is x of key 1, byte 16 its y and byte 32 is z of key 2. The finite 5 in y must
    // become 0 as well, because one bad component resets the whole position and not just itself.
    // The clip still loads.
    StoreLEFloat(&positions[12], std::numeric_limits<float>::infinity());
    StoreLEFloat(&positions[16], 5.0f);
    StoreLEFloat(&positions[32], std::numeric_limits<float>::quiet_NaN());
    fixture.meshes.Write("anims/nan.ani", BuildChunkFile(chunks).bytes);
    const SPtrReference<asAnimation> clip = Load("anims/nan.ani");
    ASSERT_FALSE(clip.isNull());
    for (int k = 0; k < 3; ++k) {
        const VECTOR3& p = clip->GetNode(0)->positions[k];
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
}

// The writer has to hold to the reader's rules, or the editor could export a clip that no longer
// loads. An empty message from CheckClipDescription means the description is accepted.
TEST(ClipWriter, RefusesWhatTheReaderRefuses)
{
    ClipDescription good = OneSecondClip();
    EXPECT_EQ(CheckClipDescription(good), "");
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*damage)(ClipDescription&);
    };
    const Case cases[] = {
        {"fps 0", [](ClipDescription& c) { c.fps = 0; }},
        {"no frames", [](ClipDescription& c) { c.frame_count = 0; }},
        {"width 12", [](ClipDescription& c) { c.rotation_width = 12; }},
        {"no keys", [](ClipDescription& c) { c.nodes[0].positions.clear(), c.nodes[0].position_frames.clear(); }},
        {"not at frame 0", [](ClipDescription& c) { c.nodes[0].rotation_frames[0] = 1; }},
        {"not at the end", [](ClipDescription& c) { c.nodes[0].position_frames[2] = 29; }},
        {"not ascending", [](ClipDescription& c) { c.nodes[0].position_frames = {0, 20, 15}; }},
        {"counts differ", [](ClipDescription& c) { c.nodes[0].rotations.pop_back(); }},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the damage of one case does not reach the next.
        ClipDescription clip = good;
        c.damage(clip);
        EXPECT_NE(CheckClipDescription(clip), "") << c.what;
        EXPECT_FALSE(WriteClipFile("anims/refused.ani", clip)) << c.what;
    }
}

// ---- Events -----------------------------------------------------------------------------------

using ClipAttributes = std::vector<std::pair<std::string, std::string>>;

// Does no range check, so the tests assert the event count before they call it. The reference is
// good only as long as the clip lives.
const AnimationEventData& ClipEventAt(const asAnimation& clip, int index) { return *clip.GetEvents()[index]; }

// Runs one event of each kind through the XML file and checks given attributes beside defaults.
// The indices below are positions in the events list, which the clip keeps.
TEST_F(ClipTest, EventsOfEveryKindReadTheirAttributesAndKeepTheirDefaults)
{
    FakeAnimEvents higher;
    higher.bullet_template = reinterpret_cast<wsBulletTemplate*>(&higher);
    // Damage figures that differ from the 5, 9 and 7 in the event file, so the checks below show
    // that the attributes win over them.
    higher.bullet_damage = {10.0f, 20.0f, 30.0f, 40.0f};
    const std::vector<ClipEventDescription> events = {
        {{{"event_type", "SCRIPT_EVENT"}, {"time", "0.5"}, {"event_name", "wave"}}, {}},
        {{{"event_type", "camera_shake"}, {"time", "0.1"}, {"camera_shake_amplitude", "2"}}, {}},
        {{{"event_type", "motion_blur"}, {"duration", "0.3"}}, {}},
        {{{"event_type", "bullet"}, {"bullet", "rifle"}, {"bullet_damage", "5;9"}, {"bullet_explosion_damage", "7"}}, {}},
        {{{"event_type", "show_inner_damage_zone"}, {"zone_type", "head"}}, {}},
        {{{"event_type", "hide_inner_damage_zone"}, {"zone_type", "tail"}}, {}},
        {{{"event_type", "sound"}, {"sound_is_2d", "TRUE"}, {"sound_add_to_owner", "yes"}, {"max_distance", "x"}}, {}},
        {{{"event_type", "dance"}, {"time", "0.7"}, {"event_name", "ignored"}}, {}},
        {{{"time", "0.2"}, {"bind_pin", "arm_r"}}, {}},
        {{{"event_type", "damage_sphere"}, {"damage_sphere_type", "bite"}, {"damage_sphere_radius", "0.4"}}, {}},
        {{{"event_type", "set_time_speed"}, {"time_speed", "0.25"}}, {}},
    };
    fixture.WriteClip("anims/walk.ani", OneSecondClip());
    fixture.WriteEvents("anims/walk.ani", events);
    // An element whose name differs in case is not an event.
    const SPtrReference<asAnimation> clip = Load("anims/walk.ani");
    ASSERT_FALSE(clip.isNull());
    // The unknown and the untyped event count too. If they were dropped, the later indices would
    // shift.
    ASSERT_EQ(clip->GetEvents().GetCount(), int(events.size()));

    const AnimationEventData& script = ClipEventAt(*clip, 0);
    EXPECT_EQ(script.type, AET_SCRIPT_EVENT) << "event_type is read without regard to case";
    EXPECT_EQ(script.time, 0.5f);
    EXPECT_STREQ(script.name, "wave");
    EXPECT_EQ(script.bind_pin, AnimationEventData::kNoPin);
    EXPECT_EQ(script.max_distance, 20.0f);

    const AnimationEventData& shake = ClipEventAt(*clip, 1);
    EXPECT_EQ(shake.shake_attack, 0.1f);
    EXPECT_EQ(shake.shake_sustain, 0.1f);
    EXPECT_EQ(shake.shake_decay, 0.1f);
    EXPECT_EQ(shake.shake_frequency, -1.0f);
    EXPECT_EQ(shake.shake_amplitude, 2.0f);

    const AnimationEventData& blur = ClipEventAt(*clip, 2);
    EXPECT_EQ(blur.BlurDuration(), 0.3f);
    EXPECT_EQ(blur.BlurTimeOffset(), 0.0f);
    EXPECT_EQ(blur.BlurStartIntensity(), 0.0f);
    // An event without a time gets -1, which tells it apart from an event at time 0.
    EXPECT_EQ(blur.time, -1.0f);

    const AnimationEventData& bullet = ClipEventAt(*clip, 3);
    EXPECT_EQ(bullet.bullet_template, higher.bullet_template);
    // Two numbers separated by a semicolon are minimum and maximum; the single 7 of the explosion
    // damage fills both.
    EXPECT_EQ(bullet.bullet_damage_min, 5.0f);
    EXPECT_EQ(bullet.bullet_damage_max, 9.0f);
    EXPECT_EQ(bullet.bullet_explosion_damage_min, 7.0f);
    EXPECT_EQ(bullet.bullet_explosion_damage_max, 7.0f);

    // The zone name head maps to 3, and a name that is not a zone, like tail here, gives -1.
    EXPECT_EQ(ClipEventAt(*clip, 4).zone_or_sphere_type, 3);
    EXPECT_EQ(ClipEventAt(*clip, 5).zone_or_sphere_type, -1);

    const AnimationEventData& sound = ClipEventAt(*clip, 6);
    EXPECT_TRUE(sound.sound_is_2d);
    EXPECT_FALSE(sound.sound_add_to_owner) << "true only for \"true\"";
    EXPECT_EQ(sound.sound_volume, 100.0f);
    EXPECT_EQ(sound.max_distance, 20.0f) << "an unparsable float leaves the default";

    const AnimationEventData& unknown = ClipEventAt(*clip, 7);
    EXPECT_EQ(unknown.type, AET_NONE);
    EXPECT_EQ(unknown.time, 0.7f);
    EXPECT_EQ(unknown.name, nullptr) << "no further attributes";
    const AnimationEventData& untyped = ClipEventAt(*clip, 8);
    EXPECT_EQ(untyped.type, AET_NONE);
    EXPECT_EQ(untyped.bind_pin, NodeId("arm_r"));

    const AnimationEventData& sphere = ClipEventAt(*clip, 9);
    // The same field holds a zone number for zone events and a hashed name for a damage sphere, so
    // its meaning depends on the event's type. The cast compares the hash as unsigned, since the
    // field is signed.
    EXPECT_EQ(uint32_t(sphere.zone_or_sphere_type), NodeId("bite"));
    EXPECT_EQ(sphere.damage_sphere_radius, 0.4f);
    EXPECT_EQ(ClipEventAt(*clip, 10).time_speed, 0.25f);
    EXPECT_EQ(ClipEventAt(*clip, 10).time_speed_change_duration, 0.0f);
}

TEST_F(ClipTest, StepRecordsComeFirstAndTimingsAndOddElementsAreReadAsWritten)
{
    ClipDescription clip = OneSecondClip();
    clip.steps = {{NodeId("foot_l"), NodeId("walk"), 0.1f}, {NodeId("foot_r"), NodeId("walk"), 0.6f},
                  {NodeId("foot_l"), NodeId("run"), 0.9f}};
    fixture.WriteClip("anims/steps.ani", clip);
    fixture.WriteText("anims/steps.xml",
                      "<?xml version=\"1.0\"?>\n<clip>\n"
                      "<Animation_Event event_type=\"script\" time=\"0.1\"/>\n"
                      "<animation_event event_type=\"step\" step_type=\"jump\" time=\"0.4\"/>\n"
                      "<transition_category_timing category_name=\"walk\" time=\"0.5\" duration=\"-0.2\"/>\n"
                      "<hit_category_timing category_name=\"hit_front\" time=\"0.3\"/>\n"
                      "<hit_category_timing time=\"0.8\"/>\n"
                      "</clip>\n");
    const SPtrReference<asAnimation> loaded = Load("anims/steps.ani");
    ASSERT_FALSE(loaded.isNull());
    // Three step records from the clip file and one animation_event from the XML. Element names
    // are matched by exact case, unlike the values of event_type.
    ASSERT_EQ(loaded->GetEvents().GetCount(), 4) << "the element named in another case is no event";
    // The steps come in file order and the XML event after them, although its time of 0.4 falls
    // between 0.1 and 0.6. The list is therefore not sorted by time, and code that walks it must
    // not assume so.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ClipEventAt(*loaded, i).type, AET_STEP);
        EXPECT_EQ(ClipEventAt(*loaded, i).time, clip.steps[size_t(i)].time);
        EXPECT_EQ(ClipEventAt(*loaded, i).bind_pin, clip.steps[size_t(i)].bind_pin);
    }
    EXPECT_EQ(ClipEventAt(*loaded, 3).step_type, NodeId("jump"));
    ASSERT_EQ(loaded->GetTransitionCategoryTimings().GetCount(), 1);
    EXPECT_EQ(loaded->GetTransitionCategoryTimings()[0]->category, NodeId("walk"));
    // A negative duration is kept as written, not clamped to 0.
    EXPECT_EQ(loaded->GetTransitionCategoryTimings()[0]->duration, -0.2f);
    ASSERT_EQ(loaded->GetHitCategoryTimings().GetCount(), 2);
    EXPECT_STREQ(loaded->GetHitCategoryTimings()[0]->category, "hit_front");
    // A timing without a category name still takes its place in the list, with a null name that
    // users of the list have to expect.
    EXPECT_EQ(loaded->GetHitCategoryTimings()[1]->category, nullptr);
}

// The event file is optional: a clip without one and a clip whose XML breaks off inside an element
// both load, each with the single step from its own file.
TEST_F(ClipTest, AMissingOrDamagedEventFileLeavesOnlyTheStepEvents)
{
    ClipDescription clip = OneSecondClip();
    clip.steps = {{1, 2, 0.5f}};
    fixture.WriteClip("anims/bare.ani", clip);
    fixture.WriteClip("anims/broken.ani", clip);
    fixture.WriteText("anims/broken.xml", "<?xml version=\"1.0\"?>\n<clip><animation_event time=\"0.1\"");
    for (const char* name : {"anims/bare.ani", "anims/broken.ani"}) {
        const SPtrReference<asAnimation> loaded = Load(name);
        ASSERT_FALSE(loaded.isNull()) << name;
        EXPECT_EQ(loaded->GetEvents().GetCount(), 1) << name;
    }
}

// ---- The editor's handle ----------------------------------------------------------------------

TEST_F(ClipTest, ExportWritesTheScaledPositionsAndTheScaleAndLeavesNoBackupBehind)
{
    fixture.WriteClip("anims/export.ani", OneSecondClip());
    SPtrReference<asAnimation> clip = Load("anims/export.ani");
    ASSERT_FALSE(clip.isNull());
    CEditorAnimation editor(clip);
    // Scaling changes the loaded clip itself: x of the last key goes from 3 to 6 before anything
    // is written.
    editor.SetScale(2.0f);
    EXPECT_EQ(editor.GetScale(), 2.0f);
    EXPECT_EQ(clip->GetNode(0)->positions[2].x, 6.0f);
    ASSERT_TRUE(editor.ExportAnimation("anims/copy.ani"));
    // A null name exports over the clip's own file, the one it was loaded from.
    ASSERT_TRUE(editor.ExportAnimation(nullptr));
    for (const char* name : {"anims/copy.ani", "anims/export.ani"}) {
        // Built directly, because the manager would hand back the clip already in memory and the
        // written file would go unread.
        asAnimation reread(name, 2, false);
        ASSERT_TRUE(reread.Load(false)) << name;
        EXPECT_EQ(reread.GetScale(), 2.0f) << name;
        // The file holds scaled positions together with the scale, so loading must not apply the
        // scale again; that would give 12.
        EXPECT_EQ(reread.GetNode(0)->positions[2].x, 6.0f) << name;
        EXPECT_EQ(reread.GetNode(0)->rotation_count, 3) << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.meshes.materials.harness.roots.user().path()))
        EXPECT_NE(entry.path().extension(), ".bkp") << entry.path();
}

// An export in place that cannot be finished leaves the clip's file as it was.
TEST_F(ClipTest, AFailedExportInPlaceKeepsTheClipFile)
{
    fixture.WriteClip("anims/export.ani", OneSecondClip());
    SPtrReference<asAnimation> clip = Load("anims/export.ani");
    ASSERT_FALSE(clip.isNull());
    CEditorAnimation editor(clip);
    editor.SetScale(4.0f);
    for (FileStep step : {FileStep::Write, FileStep::Rename}) {
        // The fault is set up anew in each pass: first the writing fails, then the rename. In both
        // cases the export has to report failure.
        FileFaults faults(step);
        EXPECT_FALSE(editor.ExportAnimation(nullptr)) << FileStepName(step);
    }
    asAnimation reread("anims/export.ani", 2, false);
    ASSERT_TRUE(reread.Load(false));
    // The file still has x = 3 and scale 1, while the clip in memory was scaled by 4.
    EXPECT_EQ(reread.GetNode(0)->positions[2].x, 3.0f);
    EXPECT_EQ(reread.GetScale(), 1.0f);
}

// The clip fuzz target's corpus is the demo clips (and a cut-off one): the whole ones load, the cut
// one is refused.
TEST_F(ClipTest, TheFuzzCorpusHoldsTheDemoClips)
{
    for (const NamedInput& seed : ClipFuzzSeeds()) {
        EXPECT_EQ(SyncSeedFile("anim_clip", seed.name, seed.bytes), seed.bytes) << seed.name;
        // A seed starts with the length of its XML part in two little-endian bytes, followed by
        // the XML and then the clip. With an XML part of 100 bytes the clip begins at byte 102.
        const size_t xml = LoadLE16(seed.bytes.data());
        fixture.meshes.Write("fuzz/" + seed.name + ".ani", std::vector<uint8_t>(seed.bytes.begin() + 2 + xml, seed.bytes.end()));
        EXPECT_EQ(!Load(("fuzz/" + seed.name + ".ani").c_str()).isNull(), seed.name != "wave_cut.bin") << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
