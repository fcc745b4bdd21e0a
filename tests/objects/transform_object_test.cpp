// Transform objects: placement changes, the level-placement backup and reset, binds to skeleton
// nodes, linked objects that follow, the level record and the save state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/CRC32.h"
#include "foundation/math/Compare.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/MathExpect.h"
#include "support/ObjectSeamFakes.h"

namespace tvk::test {
namespace {

// Builds a placement turned about the y axis alone, so a test can name it by a position and one
// angle.
MATRIX4 Placement(const VECTOR3& position, float yaw)
{
    MATRIX4 matrix;
    matrix.SetRotation(VECTOR3(0.0f, yaw, 0.0f));
    matrix.SetTranslation(position);
    return matrix;
}

// The backup list and the switches for backups and base-matrix changes are static, shared by all
// transform objects. They are reset before and after each test, so that counts such as 1 or 2 hold
// in any test order and no switch stays off for the next test.
class TransformObjectTest : public ::testing::Test {
protected:
    TransformObjectTest() { TransformObject::ResetStatics(); }
    ~TransformObjectTest() override { TransformObject::ResetStatics(); }

    // A level object placed by the level file, in the world.
    static void PlaceInLevel(TransformObject& object, const MATRIX4& placement, uint32_t id)
    {
        // The placement is set before the object joins the world. A base placement set at that
        // point counts as the level's own and leaves no backup; moves made later do.
        object.SetID(id);
        object.SetBaseMatrix(placement);
        object.AddToWorld();
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so both resets run while it exists.
    ObjectStatics statics;
};

TEST_F(TransformObjectTest, ALevelObjectMovedInTheWorldResetsToItsLevelPlacement)
{
    TransformObject object;
    const MATRIX4 level = Placement(VECTOR3(1, 2, 3), 0.5f);
    PlaceInLevel(object, level, 10);
    EXPECT_FALSE(object.HasMatrixBackup());

    // Two changes make one backup: the first move stores the level placement, and the turn after
    // it must not replace that with (7, 8, 9).
    object.SetPosition(VECTOR3(7, 8, 9));
    object.SetYaw(1.5f);
    ASSERT_TRUE(object.HasMatrixBackup());
    EXPECT_EQ(TransformObject::GetMatrixBackupCount(), 1);

    object.Reset();
    // Zero tolerance, because the matrix is copied back from the backup and not rebuilt from
    // angles.
    ExpectNear(object.GetCurrentMatrix(), level, 0.0f);
    EXPECT_FALSE(object.HasMatrixBackup());
    EXPECT_EQ(TransformObject::GetMatrixBackupCount(), 1) << "the reset itself makes no backup";

    // A second move after the reset records the level placement again.
    object.SetPosition(VECTOR3(-1, -1, -1));
    EXPECT_TRUE(object.HasMatrixBackup());
    // The object let go of its first entry at the reset, but the list kept it. The second move
    // therefore adds an entry, and the count goes from 1 to 2.
    EXPECT_EQ(TransformObject::GetMatrixBackupCount(), 2);
    object.Reset();
    ExpectNear(object.GetCurrentMatrix(), level, 0.0f);
}

TEST_F(TransformObjectTest, OnlyLevelObjectsInTheWorldGetABackup)
{
    // The first case meets all three conditions; each of the others breaks exactly one, so a
    // failure points to the condition that was missed.
    struct Case {
        bool in_world;
        bool runtime;
        bool backups_enabled;
        bool expect_backup;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        // The last case turns backups off for all objects, and entries of earlier cases would
        // remain in the list, so each case starts from reset statics.
        TransformObject::ResetStatics();
        TransformObject::EnableMatrixBackup(c.backups_enabled);
        TransformObject object;
        if (c.in_world) object.AddToWorld();
        if (c.runtime) object.SetFlag(BaseObject::FLAG_RUNTIME);
        object.SetPosition(VECTOR3(1, 0, 0));
        // On failure the three inputs are printed as digits: 101 stands for in the world, not run
        // time, backups on.
        EXPECT_EQ(object.HasMatrixBackup(), c.expect_backup)
            << c.in_world << c.runtime << c.backups_enabled;
    }
}

// An object with the run-time flag gets no backup when it moves, so the reset has no placement to
// go back to and leaves it at (4, 5, 6).
TEST_F(TransformObjectTest, ARunTimeObjectStaysWhereItWasMovedAfterAReset)
{
    TransformObject object;
    object.SetFlag(BaseObject::FLAG_RUNTIME);
    object.AddToWorld();
    object.SetPosition(VECTOR3(4, 5, 6));
    object.Reset();
    ExpectExact(object.GetPosition(), VECTOR3(4, 5, 6));
}

TEST_F(TransformObjectTest, AnIndexIntoAFreedBackupListIsStaleAndNeverRead)
{
    TransformObject first;
    TransformObject second;
    PlaceInLevel(first, Placement(VECTOR3(1, 0, 0), 0.0f), 1);
    PlaceInLevel(second, Placement(VECTOR3(2, 0, 0), 0.0f), 2);
    first.SetPosition(VECTOR3(10, 0, 0));
    // Frees the list while the first object still holds its index into it.
    TransformObject::ResetMatrixBackup();
    // The freed list's slot 0 is taken again by the second object's level placement.
    second.SetPosition(VECTOR3(20, 0, 0));
    // The first object's index 0 is within the new list, which has one entry. A check of the range
    // alone would accept it and send the object to the second one's placement at (2, 0, 0).
    EXPECT_FALSE(first.HasMatrixBackup());

    LogCapture log;
    first.ResetMatrix();
    EXPECT_TRUE(log.contains("TransformObject::ResetMatrix() : s_matrix_backup_list.GetCount() <= m_matrix_backup_index"));
    // The refused reset leaves the object where it was moved, and the second object's own entry
    // still works below.
    ExpectExact(first.GetPosition(), VECTOR3(10, 0, 0));
    second.ResetMatrix();
    ExpectExact(second.GetPosition(), VECTOR3(2, 0, 0));
}

TEST_F(TransformObjectTest, BaseMatrixIsTheBackupOnlyWhileBaseMatrixChangesAreOn)
{
    TransformObject object;
    const MATRIX4 level = Placement(VECTOR3(1, 1, 1), 0.0f);
    PlaceInLevel(object, level, 3);
    object.SetPosition(VECTOR3(5, 5, 5));
    // The object stands at (5, 5, 5), but with base-matrix changes on its base is the level
    // placement in the backup, (1, 1, 1).
    ExpectNear(object.GetBaseMatrix(), level, 0.0f);
    TransformObject other;
    other.SetBaseMatrix(level);
    EXPECT_FALSE(other.HasMatrixBackup());
    // The switch is static and affects both objects. The same call on the moved object now gives
    // the current matrix, although its backup still exists.
    TransformObject::EnableBaseMatrixChange(false);
    ExpectNear(object.GetBaseMatrix(), object.GetCurrentMatrix(), 0.0f);

    // With base-matrix changes off, a new base placement keeps the present one as the backup.
    other.SetBaseMatrix(Placement(VECTOR3(9, 9, 9), 0.0f));
    // This object was never added to the world, so an ordinary move would have made no backup. The
    // base placement makes one here because the switch is off.
    ASSERT_TRUE(other.HasMatrixBackup());
    other.ResetMatrix();
    // The backup holds the placement from before the call, (1, 1, 1), and not the new (9, 9, 9).
    ExpectNear(other.GetCurrentMatrix(), level, 0.0f);
}

// The given direction is normalised, right is world up crossed with it, and up is direction
// crossed with right. For (1, 0, 0) the first product is (0, 0, -1) and the second (0, 1, 0).
TEST_F(TransformObjectTest, SetDirectionBuildsRightAndUpFromTheDirection)
{
    struct Case {
        VECTOR3 direction;
        VECTOR3 right, up, forward;
    };
    // A length of 5 must give the same axes as a length of 1. Straight up is parallel to world up,
    // so the cross product vanishes and right and up are zero; a zero direction leaves all three
    // zero.
    const Case cases[] = {
        {VECTOR3(0, 0, 1), VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1)},
        {VECTOR3(0, 0, 5), VECTOR3(1, 0, 0), VECTOR3(0, 1, 0), VECTOR3(0, 0, 1)},
        {VECTOR3(1, 0, 0), VECTOR3(0, 0, -1), VECTOR3(0, 1, 0), VECTOR3(1, 0, 0)},
        {VECTOR3(0, 1, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 1, 0)},
        {VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        TransformObject object;
        object.SetPosition(VECTOR3(3, 4, 5));
        object.SetDirection(c.direction);
        ExpectNear(object.GetRightVector(), c.right);
        ExpectNear(object.GetUpVector(), c.up);
        ExpectNear(object.GetDirection(), c.forward);
        // Compared exactly: new axes must not touch the translation.
        ExpectExact(object.GetPosition(), VECTOR3(3, 4, 5));
    }
}

TEST_F(TransformObjectTest, LookingAtItsOwnPositionZeroesEveryAxis)
{
    TransformObject object;
    object.SetPosition(VECTOR3(1, 2, 3));
    // The offset to the target is zero, the same input as the zero direction in the table above.
    object.LookAt(VECTOR3(1, 2, 3));
    ExpectExact(object.GetRightVector(), VECTOR3(0, 0, 0));
    ExpectExact(object.GetUpVector(), VECTOR3(0, 0, 0));
    ExpectExact(object.GetDirection(), VECTOR3(0, 0, 0));

    // Gives the object proper axes again after they were zeroed.
    object.SetRotation(VECTOR3(0, 0, 0));
    object.LookAt(VECTOR3(11, 2, 3));
    // From (1, 2, 3) to (11, 2, 3) the offset is (10, 0, 0), which normalises to (1, 0, 0).
    ExpectNear(object.GetDirection(), VECTOR3(1, 0, 0));
}

TEST_F(TransformObjectTest, SettingOneAngleKeepsTheOthersAndThePosition)
{
    TransformObject object;
    object.SetPositionAndRotation(VECTOR3(1, 2, 3), VECTOR3(0.0f, 1.0f, 0.0f));
    // The yaw of 1 set before must survive this call. Angles are compared with a small tolerance,
    // the position exactly.
    object.SetPitch(0.5f);
    EXPECT_NEAR(object.GetYaw(), 1.0f, 1e-5f);
    EXPECT_NEAR(object.GetPitch(), 0.5f, 1e-5f);
    // The third angle is set with two others already nonzero, the case in which a wrong order of
    // rotations would show.
    object.SetRoll(-0.25f);
    EXPECT_NEAR(object.GetYaw(), 1.0f, 1e-5f);
    EXPECT_NEAR(object.GetPitch(), 0.5f, 1e-5f);
    EXPECT_NEAR(object.GetRoll(), -0.25f, 1e-5f);
    ExpectExact(object.GetPosition(), VECTOR3(1, 2, 3));
}

TEST_F(TransformObjectTest, RunTimeInitialisationGivesAnIdAndTheOriginWithoutRotation)
{
    TransformObject object;
    // The object starts away from the origin and turned, so the identity found below is the work
    // of the initialisation.
    object.SetPositionAndRotation(VECTOR3(5, 5, 5), VECTOR3(0.3f, 0.2f, 0.1f));
    object.InitializeRunTime();
    EXPECT_NE(object.GetID(), BaseObject::NO_ID);
    EXPECT_TRUE(mtIsIdentityMatrix(object.GetCurrentMatrix()));
    EXPECT_FALSE(object.GetApplyToLinked()) << "Initialize clears apply-to-linked";
}

// Moves the objects it links to along with it.
class Leading : public TransformObject {
public:
    // The old matrix is copied before the base call overwrites it. The links need both matrices,
    // because followers take over the change between them and not the new placement itself.
    void SetCurrentMatrix(const MATRIX4& matrix) override
    {
        // Counts calls that arrive through links as well as direct ones, which shows whether a
        // ring of links moves an object twice.
        ++moves;
        const MATRIX4 old_matrix = GetCurrentMatrix();
        TransformObject::SetCurrentMatrix(matrix);
        UpdateTransformLinks(old_matrix, matrix);
    }
    int moves = 0;
};

TEST_F(TransformObjectTest, LinkedObjectsFollowOnceEvenWhenLinkedBothWays)
{
    Leading a;
    Leading b;
    TransformObject passive;
    a.SetID(1);
    b.SetID(2);
    passive.SetID(3);
    b.SetPosition(VECTOR3(1, 0, 0));
    // The two objects link to each other, so the move handed to b would come straight back to a if
    // nothing stopped it.
    a.LinkObject(2, BaseObject::CONST_LINK_DIR_OUT);
    b.LinkObject(1, BaseObject::CONST_LINK_DIR_OUT);
    a.LinkObject(3, BaseObject::CONST_LINK_DIR_IN);
    // Placing b above may have been counted, so both counters start again from zero before the
    // move under test.
    a.moves = b.moves = 0;

    // The first object goes from the origin to (0, 0, 10). The second takes the same change and
    // goes from (1, 0, 0) to (1, 0, 10); its link back must not move the first one again.
    a.SetCurrentMatrix(Placement(VECTOR3(0, 0, 10), 0.0f));
    EXPECT_EQ(a.moves, 1);
    EXPECT_EQ(b.moves, 1);
    ExpectNear(b.GetPosition(), VECTOR3(1, 0, 10));
    ExpectNear(a.GetPosition(), VECTOR3(0, 0, 10));
    ExpectExact(passive.GetPosition(), VECTOR3(0, 0, 0));  // incoming links do not follow
    // The flag must not outlast the move on either object.
    EXPECT_FALSE(a.IsSet(BaseObject::FLAG_TRANSFORM_LINK_UPDATE));
    EXPECT_FALSE(b.IsSet(BaseObject::FLAG_TRANSFORM_LINK_UPDATE));
}

// Adds an owner whose fake skeleton has a single node and an object to bind to it. The skeleton
// knows its nodes by the CRC of their names, so a bind by name succeeds only if that CRC is in the
// set.
class TransformBindTest : public TransformObjectTest {
protected:
    TransformBindTest()
    {
        owner.SetID(1);
        bound.SetID(2);
        owner.animable.nodes.insert(CalcStringCRC32("Bip01 Head"));
    }
    // Declared before the owner, so the fake is there first and is destroyed after it.
    FakeAnimableSeam seam;
    AnimatedTransform owner;
    TransformObject bound;
};

TEST_F(TransformBindTest, BindingToAnExistingNodeGoesToTheSkeleton)
{
    owner.BindObject(&bound, "Bip01 Head");
    ASSERT_EQ(owner.animable.binds.size(), 1u);
    EXPECT_EQ(owner.animable.binds[0].object_id, 2u);
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 0u);
    owner.UnbindAll();
    EXPECT_TRUE(owner.animable.binds.empty());
}

TEST_F(TransformBindTest, AMissingNodeKeepsTheBindForLaterEvenAfterARetry)
{
    // The bind is not lost: it waits in the failed list under the bound object's id, 2, with the
    // CRC of the node's name as its value.
    owner.BindObject(&bound, "Bip01 Tail");
    ASSERT_EQ(owner.GetFailedBinds().GetCount(), 1u);
    // The node is still missing. The retry must put the entry back, once: a count of 0 would lose
    // the bind, and 2 would double it.
    owner.RebindFailedObjects();
    ASSERT_EQ(owner.GetFailedBinds().GetCount(), 1u);
    EXPECT_EQ(owner.GetFailedBinds().Find(2u).GetValue(), CalcStringCRC32("Bip01 Tail"));

    // Once the skeleton has the node, the retry binds it.
    owner.animable.nodes.insert(CalcStringCRC32("Bip01 Tail"));
    owner.RebindFailedObjects();
    // A bind that succeeds leaves the waiting list, so the next retry would not make it a second
    // time.
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 0u);
    EXPECT_EQ(owner.animable.binds.size(), 1u);
}

TEST_F(TransformBindTest, WithoutASkeletonNothingIsRecordedAndUnbindAllKeepsEarlierFailures)
{
    // This one fails while the skeleton is there, which puts the first entry on the list.
    owner.BindObject(&bound, "Bip01 Tail");
    owner.skeleton = false;
    TransformObject other;
    other.SetID(3);
    // Without a skeleton the bind is dropped and not queued, so the count stays at 1.
    owner.BindObject(&other, "Bip01 Tail");
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 1u);
    owner.UnbindAll();
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 1u);
    // Neither way of unbinding reaches the waiting list here; the entry outlives both calls.
    owner.UnbindObject(&bound);
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 1u);
    // A retry without a skeleton drops what waited.
    owner.RebindFailedObjects();
    // Compare the retry with a skeleton but no such node, which keeps the entry.
    EXPECT_EQ(owner.GetFailedBinds().GetCount(), 0u);
}

TEST_F(TransformBindTest, ABoundObjectMovesWithItsNode)
{
    MATRIX4 node = Placement(VECTOR3(0, 1.8f, 0), 0.0f);
    // The callback is called directly, without a bind. The object takes the node's matrix as its
    // own placement, with no offset added.
    bound.BindedObjectMatrixChangedCb(node);
    ExpectExact(bound.GetPosition(), VECTOR3(0, 1.8f, 0));
}

// ---- Save state

class TransformStateTest : public TransformObjectTest {
protected:
    // Writes all objects one after another into a single stream, then cuts the buffer to the size
    // used. The object count, flag count and flags are kept beside it, because they are not part
    // of the data bytes.
    void Save(std::vector<TransformObject*> objects)
    {
        bytes.assign(4096, 0);
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), 0);
        for (TransformObject* object : objects) ASSERT_TRUE(object->SaveState(stream));
        bytes.resize(stream.GetDataSize());
        object_count = stream.GetNumObjects();
        flag_count = stream.GetFlagCursor();
        flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    }
    // The objects must come in the order in which they were saved. Readable may be less than the
    // size of the data, which stands for a save cut short; the first object that refuses its part
    // ends the load.
    bool Load(std::vector<TransformObject*> objects, size_t readable)
    {
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), int(readable));
        stream.SetNumObjects(object_count);
        stream.SetNumFlags(flag_count);
        // With no flags the vector may have a null data pointer, which must not be handed to
        // memcpy.
        if (!flags.empty()) std::memcpy(stream.GetFlagsPtr(), flags.data(), flags.size());
        for (TransformObject* object : objects)
            if (!object->LoadState(stream)) return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> flags;
    uint32_t object_count = 0;
    uint32_t flag_count = 0;
};

TEST_F(TransformStateTest, PlacementsAndBindsRoundTrip)
{
    FakeAnimableSeam seam;
    AnimatedTransform owner;
    TransformObject moved;
    TransformObject runtime;
    owner.SetID(1);
    PlaceInLevel(moved, Placement(VECTOR3(1, 1, 1), 0.0f), 2);
    runtime.SetID(3);
    runtime.SetFlag(BaseObject::FLAG_RUNTIME);
    // Nodes are kept as CRC values, so a bare number can stand for one; the bind below uses the
    // overload that takes the number.
    owner.animable.nodes.insert(77);
    owner.BindObject(&moved, 77u);
    const MATRIX4 moved_to = Placement(VECTOR3(4, 0, 4), 1.0f);
    moved.SetCurrentMatrix(moved_to);
    runtime.SetPosition(VECTOR3(0, 3, 0));
    Save({&owner, &moved, &runtime});

    // A fresh load of the level: the objects stand at their level placements.
    owner.UnbindAll();
    moved.Reset();
    runtime.SetPosition(VECTOR3(0, 0, 0));
    // Empties the backup list too, so a backup found after the load must have been made by the
    // load.
    TransformObject::ResetMatrixBackup();
    ASSERT_TRUE(Load({&owner, &moved, &runtime}, bytes.size()));
    ExpectNear(moved.GetCurrentMatrix(), moved_to, 0.0f);
    ExpectExact(runtime.GetPosition(), VECTOR3(0, 3, 0));
    ASSERT_EQ(owner.animable.binds.size(), 1u);
    EXPECT_EQ(owner.animable.binds[0].node_crc, 77u);
    // The loaded object still knows its level placement.
    moved.Reset();
    // Applying the saved matrix counts as a move of a level object. Its placement at (1, 1, 1) was
    // therefore backed up before (4, 0, 4) replaced it.
    ExpectExact(moved.GetPosition(), VECTOR3(1, 1, 1));
}

TEST_F(TransformStateTest, MatrixIsSavedOnlyForMovedLevelObjectsAndMovedRunTimeObjects)
{
    struct Case {
        bool runtime;
        bool in_world;
        bool move;
        // A matrix is 16 floats of 4 bytes, so it adds 64 bytes or nothing.
        uint32_t matrix_bytes;
    };
    const Case cases[] = {
        {false, true, true, 64},   // has a backup
        {false, true, false, 0},   // never moved
        {true, true, false, 0},    // run time at the identity
        {true, true, true, 64},    // run time, moved
    };
    for (const Case& c : cases) {
        TransformObject object;
        object.SetID(5);
        if (c.runtime) object.SetFlag(BaseObject::FLAG_RUNTIME);
        if (c.in_world) object.AddToWorld();
        if (c.move) object.SetPosition(VECTOR3(1, 0, 0));
        // An object out of the world and never moved saves no matrix. Its size is the fixed part,
        // and what the tested object has beyond it is the matrix.
        TransformObject bare;
        bare.SetID(6);
        Save({&bare});
        const size_t bare_size = bytes.size();
        Save({&object});
        EXPECT_EQ(bytes.size() - bare_size, c.matrix_bytes) << c.runtime << c.move;
    }
}

TEST_F(TransformStateTest, CutShortOrOverlongBindCountsFailTheLoad)
{
    TransformObject object;
    object.SetID(9);
    object.AddToWorld();
    object.SetPosition(VECTOR3(2, 2, 2));
    Save({&object});
    // Tries each shorter length from 0 upwards, so a cut at any point, even inside a value, must
    // make the load fail.
    for (size_t readable = 0; readable < bytes.size(); ++readable) {
        TransformObject target;
        target.SetID(9);
        EXPECT_FALSE(Load({&target}, readable)) << readable;
    }
    // A bind count beyond what the stream holds is refused before anything is read for it.
    FakeAnimableSeam seam;
    // The bind count is the last four bytes. They are overwritten with the little-endian value
    // 0x0FFFFFFF, over 268 million binds with no data behind them.
    std::memcpy(bytes.data() + bytes.size() - 4, "\xFF\xFF\xFF\x0F", 4);
    AnimatedTransform target;
    target.SetID(9);
    // All bytes are readable this time, so the count alone makes the load fail.
    EXPECT_FALSE(Load({&target}, bytes.size()));
    EXPECT_EQ(seam.bind_calls, 0);
}

TEST_F(TransformStateTest, ABindToAnObjectThatIsNotATransformObjectIsNotMade)
{
    FakeAnimableSeam seam;
    AnimatedTransform owner;
    TransformObject bound;
    owner.SetID(1);
    bound.SetID(2);
    owner.animable.nodes.insert(5);
    owner.BindObject(&bound, 5u);
    Save({&owner});
    // Drops the bind after it was saved, so one found later would have come from the load.
    owner.UnbindAll();

    // Id 2 now names a plain level object.
    bound.SetID(BaseObject::NO_ID);
    TestObject impostor;
    impostor.SetID(2);
    // Taken now because the bind made at the start was already counted.
    const int calls = seam.bind_calls;
    // A bind to an object of the wrong kind is skipped and does not fail the load.
    ASSERT_TRUE(Load({&owner}, bytes.size()));
    EXPECT_EQ(seam.bind_calls, calls);
    EXPECT_TRUE(owner.animable.binds.empty());
}

// ---- Level record

TEST_F(TransformObjectTest, TheLevelRecordCarriesTheCurrentMatrix)
{
    FileRoots roots;
    const char* path = "transform.qew";
    TransformObject source;
    source.SetID(12);
    source.SetPositionAndRotation(VECTOR3(1.5f, -2, 3), VECTOR3(0.1f, 0.2f, 0.3f));
    {
        UChunkFile file(path, CFM_WRITE);
        ASSERT_TRUE(file.CreateChunk("Object", 0));
        source.Save(&file, 42, nullptr);
        // Both closes are asserted, since the reader below opens the same path and needs the
        // finished file.
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.CloseChunkFile());
    }
    source.SetID(BaseObject::NO_ID);  // the id is free for the loaded copy
    UChunkFile file(path, CFM_READ);
    ASSERT_TRUE(file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
    TransformObject copy;
    ASSERT_EQ(copy.LoadPhase1(&file, 42), 0);
    // The copy was given no id; it takes the one in the record.
    EXPECT_EQ(copy.GetID(), 12u);
    ExpectNear(copy.GetCurrentMatrix(), source.GetCurrentMatrix(), 0.0f);
    // The matrix from the level record is the object's own level placement, not a move away from
    // it, so there is nothing to back up.
    EXPECT_FALSE(copy.HasMatrixBackup());
}

TEST_F(TransformObjectTest, ALevelRecordWithoutAWholeMatrixIsRefused)
{
    // A whole matrix is 64 bytes. Length 0 stands for no matrix array at all, 60 is one float
    // short and 68 is one float too many.
    for (size_t length : {size_t(0), size_t(60), size_t(68)}) {
        ObjectRecord record;
        record.id = 4;
        std::vector<std::vector<uint8_t>> arrays = ObjectRecordArrays(record);
        if (length) arrays.push_back(std::vector<uint8_t>(length, 0));
        // Declared before the file that reads from it, so the bytes outlive the reader.
        const std::vector<uint8_t> image = LevelFile({ChunkContent{"Object", 0, arrays}});
        UChunkFile file("record.qew", image.data(), uint32_t(image.size()));
        ASSERT_TRUE(file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME));
        TransformObject object;
        EXPECT_EQ(object.LoadPhase1(&file, 42), -1) << length;
    }
}

}  // namespace
}  // namespace tvk::test
