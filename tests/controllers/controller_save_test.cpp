// The actor controller's save block: it round-trips alone and inside the actor's record; a block
// cut anywhere, holding a state byte outside its slot, a flag byte other than 0 or 1 or a value
// that is not finite is refused with nothing applied; a saved aim needs an aiming state. The
// motion record beside it (which the title's checkpoint block carries) makes a restored walking
// actor's next moves the saved one's, and one cut or out of range is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/ByteOrder.h"
#include "controllers/ControllerSaveSeeds.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "support/CheckpointFixture.h"

namespace tvk::test {
namespace {

// What a load may change, to see that a refused one changed nothing.
struct Snapshot {
    // Position and yaw are compared exactly, since a refused load must leave the very same bits of
    // state and not merely something close.
    VECTOR3 position;
    float yaw;
    uint8_t state[AAS_COUNT];
    bool aiming;
    bool looking;

    explicit Snapshot(WalkingController& c)
        : position(c.GetPosition()), yaw(c.GetYaw()), aiming(c.IsAimingTo()), looking(c.IsLooking())
    {
        // The bytes are copied instead of keeping the pointer, because the pointer leads to the
        // controller's current state and a later load would change what the snapshot compares.
        std::memcpy(state, c.GetAnimState(), sizeof(state));
    }
    // A position or yaw that became NaN compares unequal even to itself, so it counts as a change
    // too.
    bool operator==(const Snapshot& o) const
    {
        return position.x == o.position.x && position.y == o.position.y && position.z == o.position.z && yaw == o.yaw &&
               std::memcmp(state, o.state, sizeof(state)) == 0 && aiming == o.aiming && looking == o.looking;
    }
};

// The bytes are passed apart from the part, so that a test can hand in a cut or patched copy and
// leave the part itself intact for the next attempt.
bool Load(const SavedPart& part, const std::vector<uint8_t>& data, WalkingController& c)
{
    return LoadPart(part, data, [&](scStream& stream) { return c.LoadState(stream); });
}

// Aims a controller at the origin at a point straight ahead; false when it cannot.
bool AimAhead(WalkingController& c)
{
    // The point lies along positive z, which is the heading of yaw 0. StartAim has to come first,
    // since AimTo refuses a point while the state has no aim, and the && keeps that order.
    const VECTOR3 target(0.0f, 1.0f, 9.0f);
    return c.StartAim(AT_AIM) && c.AimTo(&target, nullptr);
}

// The block's size without its optional points, and the offsets from its start.
constexpr size_t kPlainBlock = 12 + 4 + AAS_COUNT + 1 + 1;
// The state bytes follow three position floats and the yaw: 12 + 4 = 16.
constexpr size_t kStateOffset = 16;
// With the seven state slots the aiming flag is at 16 + 7 = 23 and a block without points is 25
// bytes long. The looking flag is addressed as the byte after it only in a block that has no
// points.
constexpr size_t kAimFlagOffset = kStateOffset + AAS_COUNT;

TEST(ControllerSave, TheBlockRoundTripsPositionYawStateAimAndLook)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    Actor* actor = fixture.AddHuman(1);
    WalkingController& saved = ArmedFixture::Of(*actor);
    saved.SetPositionAndYaw(VECTOR3(3.0f, 0.0f, -2.0f), 0.25f, true, true);
    ArmedFixture::Frame(*actor);
    ASSERT_TRUE(saved.ChangeStage(ST_CROUCH));
    ASSERT_TRUE(saved.StartAim(AT_AIM));
    // The point is taken relative to the actor and lies near its heading: atan(1/9) is about 0.11
    // against a yaw of 0.25. Headings here are measured from z towards x.
    const VECTOR3 target = saved.GetPosition() + VECTOR3(1.0f, 1.0f, 9.0f);
    ASSERT_TRUE(saved.AimTo(&target, nullptr));
    ASSERT_TRUE(saved.LookAt(target));
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return saved.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);

    // A second actor takes the load, so whatever matches afterwards came out of the block and was
    // not simply left over from the saved controller.
    WalkingController& loaded = ArmedFixture::Of(*fixture.AddHuman(2));
    ASSERT_TRUE(Load(part, part.data, loaded));
    EXPECT_FLOAT_EQ(loaded.GetPosition().x, saved.GetPosition().x);
    EXPECT_FLOAT_EQ(loaded.GetPosition().z, saved.GetPosition().z);
    EXPECT_FLOAT_EQ(loaded.GetYaw(), saved.GetYaw());
    EXPECT_EQ(std::memcmp(loaded.GetAnimState(), saved.GetAnimState(), AAS_COUNT), 0);
    EXPECT_TRUE(loaded.IsCrouched());
    EXPECT_TRUE(loaded.IsAimingTo());
    EXPECT_TRUE(loaded.IsLooking());
    // The flags alone would not show that the point itself was stored, so the aim target is read
    // back and compared with the one given to AimTo.
    VECTOR3 desired;
    ASSERT_TRUE(loaded.GetDesiredAimTarget(desired));
    EXPECT_FLOAT_EQ(desired.z, target.z);
    // Being put at the saved position is not a step taken, so the load must leave no step event
    // for a later frame to pick up.
    EXPECT_FALSE(loaded.HasPendingStepEvent());
}

TEST(ControllerSave, ASavedAimOnAStateWithoutAimRestoresNoAim)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    WalkingController& saved = ArmedFixture::Of(*fixture.AddHuman(1));
    ASSERT_TRUE(AimAhead(saved));
    SavedPart part = SaveControllerBlock(saved);
    // Aiming without looking adds one point of 12 bytes, so the block is the last 25 + 12 = 37
    // bytes. Counting from the end skips whatever the part holds in front of it.
    const size_t block = part.data.size() - (kPlainBlock + 12);
    // This confirms the computed offset before a byte is patched; if the layout moved, the patch
    // below would hit some other field.
    ASSERT_EQ(part.data[block + kAimFlagOffset], 1);
    // Only the aim type is changed. The flag still says that a point follows and the point is
    // still there, so the block stays well formed and contradicts itself only in meaning.
    part.data[block + kStateOffset + AAS_AIM_TYPE] = AT_NOAIM;

    WalkingController& loaded = ArmedFixture::Of(*fixture.AddHuman(2));
    // The load succeeds: each byte is in its range, and the aim that does not fit the state is
    // dropped instead of failing the block.
    ASSERT_TRUE(Load(part, part.data, loaded));
    EXPECT_FALSE(loaded.IsAiming());
    EXPECT_FALSE(loaded.IsAimingTo()) << "AimTo refuses a point without an aiming state";
}

TEST(ControllerSave, EveryTruncationIsRefusedWithNothingApplied)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    Actor* actor = fixture.AddHuman(1);
    WalkingController& saved = ArmedFixture::Of(*actor);
    saved.SetPositionAndYaw(VECTOR3(4.0f, 0.0f, 5.0f), 1.0f, true, true);
    ArmedFixture::Frame(*actor);
    ASSERT_TRUE(saved.ChangeStage(ST_CROUCH));
    ASSERT_TRUE(saved.StartAim(AT_AIM));
    // The point is 9 units along the heading of 1 radian, x from the sine and z from the cosine,
    // which is about (7.57, 4.86) from the actor, so that AimTo and LookAt accept it.
    const VECTOR3 target = saved.GetPosition() + VECTOR3(9.0f * std::sin(1.0f), 1.0f, 9.0f * std::cos(1.0f));
    ASSERT_TRUE(saved.AimTo(&target, nullptr));
    ASSERT_TRUE(saved.LookAt(target));
    const SavedPart part = SaveControllerBlock(saved);
    // That is 2 + 25 + 24 = 51 bytes. With both points present, the cuts below also fall inside
    // each of the optional fields and not just inside the fixed part.
    ASSERT_EQ(part.data.size(), 2 + kPlainBlock + 24) << "the object index, the block and both points";

    WalkingController& target_controller = ArmedFixture::Of(*fixture.AddHuman(2));
    // One snapshot serves the whole loop: if any cut applied something, that length and the ones
    // after it report a difference.
    const Snapshot before(target_controller);
    // Lengths 0 to 50 are tried, so the empty block and the one that lacks just its last byte are
    // both included.
    for (size_t length = 0; length < part.data.size(); ++length) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(Load(part, cut, target_controller)) << "cut at " << length;
        EXPECT_TRUE(Snapshot(target_controller) == before) << "cut at " << length << " applied something";
    }
    // The controller that has just refused 51 loads takes the whole block, so a refusal leaves
    // nothing behind that blocks a later load.
    ASSERT_TRUE(Load(part, part.data, target_controller)) << "the whole block still loads";
    // This also proves that Snapshot can see a load at all; without it the comparisons in the loop
    // could pass for the wrong reason.
    EXPECT_FALSE(Snapshot(target_controller) == before);
}

TEST(ControllerSave, AStateByteOutsideItsSlotAFlagByteAbove1AndAValueThatIsNotFiniteAreRefused)
{
    ArmedFixture fixture;
    WalkingController& saved = ArmedFixture::Of(*fixture.AddHuman(1));
    saved.SetPositionAndYaw(VECTOR3(1.0f, 0.0f, 1.0f), 0.5f, true, true);
    const SavedPart part = SaveControllerBlock(saved);
    // This actor neither aims nor looks, so the block has no points and is exactly the last 25
    // bytes.
    const size_t block = part.data.size() - kPlainBlock;

    WalkingController& loaded = ArmedFixture::Of(*fixture.AddHuman(2));
    const Snapshot before(loaded);
    // Each call patches one byte in a fresh copy, so a refusal can be put down to that byte alone.
    const auto refused = [&](size_t offset, uint8_t value, const std::string& what) {
        std::vector<uint8_t> data = part.data;
        data[block + offset] = value;
        EXPECT_FALSE(Load(part, data, loaded)) << what;
        EXPECT_TRUE(Snapshot(loaded) == before) << what << " applied something";
    };
    // These are the numbers of values each slot can take, in slot order. A slot accepts 0 to its
    // dimension less 1: slot 2, for example, takes 25 and refuses 26.
    const int32_t dimensions[AAS_COUNT] = {13, 8, 26, 3, 12, 6, 32};
    // In slots 1, 5 and 6 the byte 255 means empty and may be stored; in the other four it is
    // refused like any value past the dimension.
    const bool may_be_empty[AAS_COUNT] = {false, true, false, false, false, true, true};
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot) {
        const std::string name = "slot " + std::to_string(slot);
        refused(kStateOffset + size_t(slot), uint8_t(dimensions[slot]), name + " at its dimension");
        // 254 is refused even where 255 is allowed, so the exception is that single byte and not a
        // range of high values.
        refused(kStateOffset + size_t(slot), 254, name + " at 254");
        if (!may_be_empty[slot]) refused(kStateOffset + size_t(slot), 255, name + " empty");
        // The static check is asked about both edges directly, which ties the rule a load follows
        // to the one that other callers can query.
        EXPECT_EQ(csControllerActor::IsStoredStateByte(slot, uint8_t(dimensions[slot] - 1)), true) << name;
        EXPECT_EQ(csControllerActor::IsStoredStateByte(slot, 255), may_be_empty[slot]) << name;
    }
    // A flag must be exactly 0 or 1. Other nonzero bytes are not read as true, so a damaged flag
    // is not taken for a request to read a point.
    refused(kAimFlagOffset, 2, "aiming flag 2");
    refused(kAimFlagOffset + 1, 255, "looking flag 255");
    // The patterns are written low byte first, as the block holds its floats; in the other order
    // they would be finite numbers and the load would accept them.
    const uint8_t nan_bytes[4] = {0x00, 0x00, 0xC0, 0x7F};
    const uint8_t infinity_bytes[4] = {0x00, 0x00, 0x80, 0x7F};
    // The four fields are x, y, z and yaw at offsets 0, 4, 8 and 12, all in front of the state
    // bytes.
    for (size_t field = 0; field < 4; ++field)
        for (const uint8_t* bytes : {nan_bytes, infinity_bytes}) {
            std::vector<uint8_t> data = part.data;
            std::memcpy(&data[block + field * 4], bytes, 4);
            EXPECT_FALSE(Load(part, data, loaded)) << "float " << field;
            EXPECT_TRUE(Snapshot(loaded) == before) << "float " << field;
        }
    // The unpatched bytes still load into the same controller, so the refusals above came from the
    // patches.
    ASSERT_TRUE(Load(part, part.data, loaded)) << "the block as saved loads";
}

TEST(ControllerSave, TheBlockRoundTripsInsideTheActorsRecord)
{
    ArmedFixture fixture;
    Actor* actor = fixture.AddHuman(1);
    WalkingController& c = ArmedFixture::Of(*actor);
    c.SetPositionAndYaw(VECTOR3(2.0f, 0.0f, 6.0f), -0.75f, true, true);
    ASSERT_TRUE(c.ChangeStage(ST_CROUCH));
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return actor->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);

    // The stage, the position and the yaw are all changed before the load, because the record goes
    // back into the same actor and would otherwise match without restoring anything.
    ASSERT_TRUE(c.ChangeStage(ST_DEFAULT));
    c.SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, true, true);
    // Without separate bytes LoadPart reads the part as it was saved.
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return actor->LoadState(stream); }));
    EXPECT_TRUE(c.IsCrouched());
    EXPECT_FLOAT_EQ(c.GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(c.GetPosition().z, 6.0f);
    EXPECT_FLOAT_EQ(c.GetYaw(), -0.75f);
}

// The map loader restores a checkpoint before the actors' clips are in, and the body is set up
// again (its skin applied, its description set) after the restore: the saved state survives both
// until the first frame, and playing it again draws nothing from the shared generator.
TEST(ControllerSave, AStateRestoredBeforeTheClipsOrTheBodyAreSetUpPlaysOnceTheyAre)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    Actor* actor = fixture.AddHuman(1);
    WalkingController& saved = ArmedFixture::Of(*actor);
    ArmedFixture::Frame(*actor);
    ASSERT_TRUE(saved.ChangeStage(ST_CROUCH));
    const SavedPart part = SaveControllerBlock(saved);

    {
        SCOPED_TRACE("the clips arrive after the load");
        Actor* late = fixture.AddHuman(2);
        WalkingController& c = ArmedFixture::Of(*late);
        // An empty descriptor stands for clips that have not arrived, and the controller has to be
        // told of the change by the call below.
        late->GetAnimationMixer()->SetAnimationDescriptor(SPtrReference<asAnimationDescriptor>());
        c.OnAnimDescChanged();
        // The load must succeed with no clip to play. The state is stored now and played when the
        // descriptor arrives.
        ASSERT_TRUE(Load(part, part.data, c));
        EXPECT_TRUE(c.IsCrouched()) << "the state reads as stored before it can play";
        late->GetAnimationMixer()->SetAnimationDescriptor(fixture.descriptor);
        g_global_rnd.Seed(11);
        // The copy is taken after the seeding, so both generators stand at the same place. One
        // draw during the call below would put the shared one a number ahead, and the comparison
        // after it would fail.
        RndGenMersenne expected = g_global_rnd;
        c.OnAnimDescChanged();
        EXPECT_EQ(std::memcmp(c.GetAnimState(), saved.GetAnimState(), AAS_COUNT), 0);
        EXPECT_GE(late->GetAnimationMixer()->GetPlayingAnimationIndex(), 0) << "the stored state plays";
        EXPECT_EQ(g_global_rnd.Rand(), expected.Rand()) << "no number drawn";
    }
    {
        SCOPED_TRACE("the body is set up again after the load");
        Actor* again = fixture.AddHuman(3);
        WalkingController& c = ArmedFixture::Of(*again);
        ASSERT_TRUE(Load(part, part.data, c));
        // No frame has run since the load, so neither this reset nor the new description may
        // replace the restored crouch.
        c.ResetState(false);
        c.OnAnimDescChanged();
        EXPECT_TRUE(c.IsCrouched());
        // The first frame ends that protection: from here on a new description resets the state in
        // the ordinary way.
        ArmedFixture::Frame(*again);
        c.OnAnimDescChanged();
        EXPECT_FALSE(c.IsCrouched()) << "after the first frame a new description stands the actor up, as before";
    }
}

// The feet after each of `frames` frames of the fixture's world.
std::vector<VECTOR3> Walk(ControllerFixture& fixture, BaseActor& actor, int frames)
{
    std::vector<VECTOR3> feet;
    for (int i = 0; i < frames; ++i) {
        // The world advances one frame at a time, so entry i is the position after frame i + 1 and
        // two walks can be compared frame by frame.
        fixture.Advance(actor, 1);
        feet.push_back(actor.GetPosition());
    }
    return feet;
}

// A walking actor saved between frames and restored there, as the map loader restores one (its
// clips in, the state played again, which stops it first), walks on as the saved one did only
// with its motion record: without it the first move starts from standing still.
TEST(ControllerSave, AWalkingActorRestoredWithItsMotionMovesOnAsTheSavedOne)
{
    ArmedFixture fixture;
    ASSERT_TRUE(fixture.ready);
    Actor* actor = fixture.AddHuman(1);
    WalkingController& c = ArmedFixture::Of(*actor);
    c.SetPositionAndYaw(VECTOR3(1.0f, 0.0f, 2.0f), 0.5f, true, true);
    fixture.Advance(*actor, 3);
    ASSERT_TRUE(c.Move(MT_WALK, MDT_FORWARD, 255));
    fixture.Advance(*actor, 10);
    // The block and the motion are saved at the same instant, before the reference walk goes on,
    // so together they describe one moment between two frames.
    const SavedPart block = SaveControllerBlock(c);
    bool ok = false;
    const SavedPart motion = SavePart([&](scStream& stream) { return c.SaveMotion(stream); }, &ok);
    ASSERT_TRUE(ok);
    const std::vector<VECTOR3> unbroken = Walk(fixture, *actor, 4);
    // Four frames of standing still would make the later comparisons pass without testing
    // anything, so the reference walk has to cover some ground.
    ASSERT_GT(mtLength(unbroken.back() - unbroken.front()), 0.1f) << "the actor walks";

    // The order matters: playing the state again stops the actor, so the motion has to be put back
    // after OnAnimDescChanged or it would be lost again.
    const auto restore = [&](bool with_motion) {
        ASSERT_TRUE(Load(block, block.data, c));
        c.OnAnimDescChanged();
        if (!with_motion) return;
        // Reading and applying are separate steps: ReadMotion fills a plain value and can fail
        // while the controller is still untouched, and RestoreMotion then applies it.
        csControllerActor::Motion read;
        ASSERT_TRUE(LoadPart(motion, [&](scStream& stream) { return csControllerActor::ReadMotion(stream, read); }));
        c.RestoreMotion(read);
    };
    restore(false);
    const std::vector<VECTOR3> from_standing = Walk(fixture, *actor, 4);
    EXPECT_NE(from_standing.front().x, unbroken.front().x) << "without its motion the actor starts from standing";

    // The same block and motion are used again although the actor has walked on since, so this run
    // starts from the saved instant and not from where the previous one ended.
    restore(true);
    const std::vector<VECTOR3> restored = Walk(fixture, *actor, 4);
    for (size_t i = 0; i < unbroken.size(); ++i) {
        // The comparison is exact on purpose: a restored walk must repeat the saved one bit for
        // bit, not roughly.
        EXPECT_EQ(restored[i].x, unbroken[i].x) << "frame " << i;
        EXPECT_EQ(restored[i].y, unbroken[i].y) << "frame " << i;
        EXPECT_EQ(restored[i].z, unbroken[i].z) << "frame " << i;
    }
}

TEST(ControllerSave, AMotionRecordCutShortOrOutOfRangeIsRefused)
{
    ArmedFixture fixture;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    ASSERT_TRUE(c.Move(MT_WALK, MDT_FORWARD, 255));
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return c.SaveMotion(stream); }, &ok);
    ASSERT_TRUE(ok);
    // Three points' worth of floats and two more, then the ground state.
    constexpr size_t kFloats = 14;
    // The record is the last 14 * 4 + 4 = 60 bytes of the part, again counted from the end to skip
    // what comes before it.
    const size_t record = part.data.size() - (kFloats * 4 + 4);
    // Each attempt reads into a new Motion, so nothing carries over from an earlier success.
    const auto read = [&](const std::vector<uint8_t>& data) {
        csControllerActor::Motion motion;
        return LoadPart(part, data, [&](scStream& stream) { return csControllerActor::ReadMotion(stream, motion); });
    };
    // The unchanged record has to read first, or the refusals that follow would prove nothing.
    ASSERT_TRUE(read(part.data));
    for (size_t length = 0; length < part.data.size(); ++length)
        EXPECT_FALSE(read(std::vector<uint8_t>(part.data.begin(), part.data.begin() + std::ptrdiff_t(length))))
            << "cut at " << length;
    const uint8_t nan_bytes[4] = {0x00, 0x00, 0xC0, 0x7F};
    for (size_t field = 0; field < kFloats; ++field) {
        std::vector<uint8_t> data = part.data;
        std::memcpy(&data[record + field * 4], nan_bytes, 4);
        EXPECT_FALSE(read(data)) << "float " << field;
    }
    // The accepted ground states run from -1 to 3, so -2 and 4 are the nearest values outside at
    // each end.
    for (const int32_t state : {-2, 4, 1000}) {
        std::vector<uint8_t> data = part.data;
        StoreLE32(&data[record + kFloats * 4], uint32_t(state));
        EXPECT_FALSE(read(data)) << "ground state " << state;
    }
    for (const int32_t state : {-1, 0, 3}) {
        std::vector<uint8_t> data = part.data;
        // The cast keeps the bits of a negative state: -1 is stored as four 0xFF bytes and must
        // read back as -1, not as a large number.
        StoreLE32(&data[record + kFloats * 4], uint32_t(state));
        EXPECT_TRUE(read(data)) << "ground state " << state;
    }
}

TEST(ControllerSave, AWriteThatDoesNotFitTheStreamFailsTheSave)
{
    ArmedFixture fixture;
    InventoryDouble inventory;
    WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
    // With an aim the block also carries a point, so the capacities tried below run out inside the
    // optional field as well.
    ASSERT_TRUE(AimAhead(c));
    const size_t whole = SaveControllerBlock(c).data.size();
    // The loop includes the full size, the one capacity at which the save has to succeed.
    for (size_t capacity = 0; capacity <= whole; ++capacity) {
        // The buffer has the full size whatever capacity the stream is told, so a write past that
        // capacity would fail the check without damaging other memory.
        std::vector<uint8_t> buffer(whole);
        scStream stream;
        stream.Initialize(buffer.data(), int(capacity), 0);
        EXPECT_EQ(c.SaveState(stream), capacity == whole) << "capacity " << capacity;
    }
}

TEST(ControllerSave, TheBlockRoundTripsThroughTheWorldsCheckpoint)
{
    ArmedFixture fixture;
    Actor* actor = fixture.AddHuman(1);
    WalkingController& c = ArmedFixture::Of(*actor);
    c.SetPositionAndYaw(VECTOR3(-3.0f, 0.0f, 1.5f), 2.0f, true, true);
    // Strafing left while walking gives the movement and direction slots values that a standing
    // actor does not have, so the checks after the load can tell the two apart.
    ASSERT_TRUE(c.Move(MT_WALK, MDT_STRAFELEFT90, 255));
    const std::vector<uint8_t> image = SaveCheckpoint(fixture.scene.world);
    ASSERT_FALSE(image.empty());

    // The actor is stopped and moved away first, because the checkpoint goes back into the world
    // it was taken from.
    ASSERT_TRUE(c.Stop());
    c.SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, true, true);
    ASSERT_TRUE(LoadCheckpoint(fixture.scene.world, image));
    EXPECT_EQ(c.GetMovementType(), MT_WALK);
    EXPECT_EQ(c.GetMoveDirectionType(), MDT_STRAFELEFT90);
    EXPECT_FLOAT_EQ(c.GetPosition().x, -3.0f);
    EXPECT_FLOAT_EQ(c.GetPosition().z, 1.5f);
    EXPECT_FLOAT_EQ(c.GetYaw(), 2.0f);
}

TEST(ControllerSave, TheFuzzCorpusHoldsTheSavedBlocksAndEachLoads)
{
    for (const NamedInput& seed : ControllerSaveSeeds()) {
        // The bytes SyncSeedFile hands back must equal the ones built in code, so a change of the
        // block's layout shows up here by the seed's name.
        EXPECT_EQ(SyncSeedFile("controller_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part)) << seed.name;
        // Each seed gets its own fixture, so an aim restored by one cannot make the check for the
        // next one pass.
        ArmedFixture fixture;
        InventoryDouble inventory;
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
        EXPECT_TRUE(Load(part, part.data, c)) << seed.name;
        // Of the seeds, only aiming.bin may leave the controller aiming; the others must load
        // without gaining an aim.
        EXPECT_EQ(c.IsAimingTo(), seed.name == "aiming.bin") << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
