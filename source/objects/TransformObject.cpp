/*
 * Keeps an object's world matrix and moves it, with a way back to where the level put it. The
 * setters build a whole new matrix and pass it to SetCurrentMatrix, which may first copy the old
 * one to a process-wide list; Reset unbinds everything and then writes that copy back.
 * SetBaseMatrix and the loading of a level record write the matrix without going through
 * SetCurrentMatrix. Binding is delegated to the animation side, and binds it refuses wait in a
 * per-object map for another try. SaveState and LoadState must handle the same fields in the same
 * order.
 */
#include "objects/TransformObject.h"

#include "base/Log.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/math/Compare.h"
#include "foundation/math/Matrix.h"
#include "foundation/scStream.h"
#include "objects/AnimableSeam.h"

SimpleListDynamic<MATRIX4, 4, 0> TransformObject::s_matrix_backup_list;
uint32_t TransformObject::s_matrix_backup_generation = 0;
bool TransformObject::s_make_matrix_backup = true;
bool TransformObject::s_base_matrix_change_enabled = true;
bool TransformObject::s_no_link_update = false;

namespace {

// Bytes per bind in the save state: a four-byte object id and a four-byte node CRC.
constexpr uint32_t kBindRecordSize = 8;

// The object's animable object when the animation side can work on it, else null.
asAbstractAnimableObject* AnimableOf(BaseObject& object)
{
    // A non-null result also proves that the seam is installed, which is why callers use
    // Installed() afterwards without checking it.
    return tvk::AnimableSeam::Installed() ? object.GetAnimableObject() : nullptr;
}

}  // namespace

TransformObject::TransformObject() { SetFlag(FLAG_APPLY_TO_LINKED); }

TransformObject::~TransformObject() = default;

// ---- Backup list

const MATRIX4* TransformObject::BackupEntry() const
{
    // The generation is compared because a range check alone is not enough. An index 3 taken in
    // generation 5 is stale in generation 6, yet passes the range check once the new list holds
    // ten entries, and would give another object's placement.
    if (m_matrix_backup_index < 0 || m_matrix_backup_generation != s_matrix_backup_generation ||
        m_matrix_backup_index >= s_matrix_backup_list.GetCount())
        return nullptr;
    return &s_matrix_backup_list[m_matrix_backup_index];
}

bool TransformObject::HasMatrixBackup() const { return BackupEntry() != nullptr; }

void TransformObject::AppendBackup()
{
    // Records the matrix as it is now, so this has to run before the new one is assigned.
    m_matrix_backup_index = s_matrix_backup_list.Add(m_current_matrix);
    m_matrix_backup_generation = s_matrix_backup_generation;
}

void TransformObject::ResetMatrixBackup()
{
    s_matrix_backup_list.Resize(0);
    // Makes every index handed out so far stale at once, without visiting the objects that hold
    // them.
    ++s_matrix_backup_generation;
}

void TransformObject::ResetStatics()
{
    // The generation moves on here instead of returning to its first value, so an index taken
    // before the call cannot match an entry added after it.
    ResetMatrixBackup();
    s_make_matrix_backup = true;
    s_base_matrix_change_enabled = true;
    s_no_link_update = false;
}

void TransformObject::ResetMatrix()
{
    if (m_matrix_backup_index == -1) return;
    const MATRIX4* entry = BackupEntry();
    if (!entry) {
        // The list was freed while this object still held an index into it.
        _LOG(0, 0, 0, "TransformObject::ResetMatrix() : s_matrix_backup_list.GetCount() <= m_matrix_backup_index");
        m_matrix_backup_index = -1;
        return;
    }
    // Copied out of the list because SetCurrentMatrix is virtual and may move other objects, whose
    // own backups can grow the list and leave `entry` dangling.
    const MATRIX4 backup = *entry;
    SetCurrentMatrix(backup);
    // Cleared only after the move: while the index is live, HasMatrixBackup keeps SetCurrentMatrix
    // from recording the placement being left.
    m_matrix_backup_index = -1;
}

// ---- Placement

void TransformObject::SetCurrentMatrix(const MATRIX4& matrix)
{
    // Only the first move is recorded, since a live backup blocks further ones; later moves must
    // not replace the level placement. Run-time objects have none to return to.
    if (IsInWorld() && !IsReseting() && s_make_matrix_backup && !HasMatrixBackup() && !IsRuntime()) AppendBackup();
    // DisableOneUpdate lasts for one placement change, so an override that consults
    // IsLinkUpdateDisabled must do so before calling this method.
    s_no_link_update = false;
    m_current_matrix = matrix;
    OnMatrixWritten();
}

void TransformObject::SetBaseMatrix(const MATRIX4& matrix)
{
    // With base changes switched off this counts as a temporary move, so the old placement is kept
    // for ResetMatrix. Unlike SetCurrentMatrix, it does not ask whether the object is in the world
    // or created at run time.
    if (!s_base_matrix_change_enabled && !HasMatrixBackup()) AppendBackup();
    m_current_matrix = matrix;
    OnMatrixWritten();
}

const MATRIX4& TransformObject::GetBaseMatrix() const
{
    const MATRIX4* entry = BackupEntry();
    // The reference may point into the backup list, so don't hold it across a call that can add a
    // backup or free the list.
    return entry && s_base_matrix_change_enabled ? *entry : m_current_matrix;
}

void TransformObject::BindedObjectBindedCb() {}

void TransformObject::BindedObjectUnbindedCb() {}

void TransformObject::BindedObjectMatrixChangedCb(MATRIX4& node_matrix) { SetCurrentMatrix(node_matrix); }

void TransformObject::SetPosition(const VECTOR3& position)
{
    MATRIX4 matrix = m_current_matrix;
    matrix.SetTranslation(position);
    SetCurrentMatrix(matrix);
}

MATRIX4 TransformObject::RotatedCopy(const VECTOR3& angles) const
{
    MATRIX4 rotation;
    rotation.SetRotation(angles);
    MATRIX4 matrix = m_current_matrix;
    // All four columns of the three axis rows are replaced, so any scale they held is lost; row 3,
    // the position, stays.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) matrix.m[row][column] = rotation.m[row][column];
    return matrix;
}

void TransformObject::SetRotation(const VECTOR3& angles) { SetCurrentMatrix(RotatedCopy(angles)); }

void TransformObject::SetPositionAndRotation(const VECTOR3& position, const VECTOR3& angles)
{
    // One matrix means one SetCurrentMatrix call, where SetPosition followed by SetRotation would
    // run every override twice.
    MATRIX4 matrix;
    matrix.SetRotation(angles);
    matrix.SetTranslation(position);
    SetCurrentMatrix(matrix);
}

VECTOR3 TransformObject::GetRotation() const
{
    VECTOR3 angles;
    m_current_matrix.GetRotation(angles);
    return angles;
}

void TransformObject::SetPitch(float angle)
{
    // The other two angles are extracted from the matrix again, so they are what GetRotation finds
    // there, not necessarily the numbers last set. SetYaw and SetRoll work the same way.
    VECTOR3 angles = GetRotation();
    angles.x = angle;
    SetRotation(angles);
}

void TransformObject::SetYaw(float angle)
{
    VECTOR3 angles = GetRotation();
    angles.y = angle;
    SetRotation(angles);
}

void TransformObject::SetRoll(float angle)
{
    VECTOR3 angles = GetRotation();
    angles.z = angle;
    SetRotation(angles);
}

void TransformObject::SetDirection(const VECTOR3& direction)
{
    const VECTOR3 forward = Normalize(direction);
    // Horizontal and perpendicular to forward. Direction (3, 0, 0) gives forward (1, 0, 0), right
    // (0, 0, -1) and up (0, 1, 0), so the object never gets any roll.
    const VECTOR3 right = Normalize(VECTOR3(forward.z, 0.0f, -forward.x));
    const VECTOR3 up = Normalize(CrossProduct(forward, right));
    MATRIX4 matrix = m_current_matrix;
    const VECTOR3 rows[3] = {right, up, forward};
    for (int row = 0; row < 3; ++row) {
        matrix.m[row][0] = rows[row].x;
        matrix.m[row][1] = rows[row].y;
        matrix.m[row][2] = rows[row].z;
    }
    SetCurrentMatrix(matrix);
}

void TransformObject::LookAt(const VECTOR3& target) { SetDirection(target - GetPosition()); }

void TransformObject::UpdateTransformLinks(const MATRIX4& old_matrix, const MATRIX4& new_matrix)
{
    // Marks this object as being in the middle of an update, so a ring of links (A to B to A) ends
    // when it comes back here instead of recursing forever.
    SetFlag(FLAG_TRANSFORM_LINK_UPDATE);
    MATRIX4 inverse_old;
    bool have_inverse = false;
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i) {
        if (GetLinkDirection(i) != CONST_LINK_DIR_OUT) continue;
        auto* linked = dynamic_cast<TransformObject*>(GetLinkedObject(i));
        if (!linked || linked->IsSet(FLAG_TRANSFORM_LINK_UPDATE)) continue;
        // The inverse is the same for every link, so it is computed once, and not at all when
        // nothing has to move.
        if (!have_inverse) {
            mtInverseRT(old_matrix, inverse_old);
            have_inverse = true;
        }
        MATRIX4 relative;
        MATRIX4 moved;
        // First the linked object's placement relative to the old matrix, then that offset applied
        // to the new one. Without rotation: old x 10, new x 15 and linked x 12 give an offset of 2
        // and a result of 17.
        mtMultiplyRT(linked->m_current_matrix, inverse_old, relative);
        mtMultiplyRT(relative, new_matrix, moved);
        linked->SetCurrentMatrix(moved);
    }
    ClearFlag(FLAG_TRANSFORM_LINK_UPDATE);
}

void TransformObject::InitializeRunTime()
{
    GenerateID();
    MATRIX4 matrix = m_current_matrix;
    matrix.SetTranslation(VECTOR3(0.0f, 0.0f, 0.0f));
    SetCurrentMatrix(matrix);
    SetRotation(VECTOR3(0.0f, 0.0f, 0.0f));
    const MATRIX4 base = m_current_matrix;
    SetBaseMatrix(base);
    // Comes last because it drops any backup index that the moves above may have taken.
    Initialize();
}

// ---- Binding

void TransformObject::BindObject(TransformObject* object, uint32_t node_crc)
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable || !object) return;
    if (tvk::AnimableSeam::Installed()->BindBaseObject(*animable, object->GetID(), node_crc, false)) return;
    // Keyed by object id, so an object waits for one node at a time.
    m_failed_binds.Set(object->GetID(), node_crc);
}

void TransformObject::BindObject(TransformObject* object, const char* node_name)
{
    BindObject(object, CalcStringCRC32(node_name ? node_name : ""));
}

void TransformObject::UnbindObject(TransformObject* object)
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable || !object) return;
    tvk::AnimableSeam::Installed()->UnbindBaseObject(*animable, object->GetID());
    m_failed_binds.EraseKey(object->GetID());
}

void TransformObject::UnbindAll()
{
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable) return;
    tvk::AnimableSeam* seam = tvk::AnimableSeam::Installed();
    // The ids are collected before the first unbind, so the loop does not walk a set that it is
    // changing.
    SimpleListDynamic<uint32_t, 4, 0> ids;
    seam->GetBindedObjects(*animable, ids);
    for (uint32_t id : ids) seam->UnbindBaseObject(*animable, id);
    m_failed_binds.Clear();
}

void TransformObject::RebindFailedObjects()
{
    // Retries run over a copy, which lets binds that fail again go back into m_failed_binds during
    // the loop.
    Map<uint32_t, uint32_t> failed;
    for (auto it = m_failed_binds.Begin(); !it.IsEnd(); ++it) failed.Insert(it.GetKey(), it.GetValue());
    m_failed_binds.Clear();
    asAbstractAnimableObject* animable = AnimableOf(*this);
    if (!animable) return;
    tvk::AnimableSeam* seam = tvk::AnimableSeam::Installed();
    for (auto it = failed.Begin(); !it.IsEnd(); ++it)
        if (!seam->BindBaseObject(*animable, it.GetKey(), it.GetValue(), false)) m_failed_binds.Set(it.GetKey(), it.GetValue());
}

// ---- Lifecycle

void TransformObject::Initialize()
{
    BaseObject::Initialize();
    // Forgets the backup without restoring it; the next recorded move starts from the placement
    // held then.
    m_matrix_backup_index = -1;
}

void TransformObject::Reset()
{
    // Unbinding comes first, so no node still drives the object once it is back in place.
    UnbindAll();
    BaseObject::Reset();
    // While this is set, SetCurrentMatrix takes no backup, so going back is not itself recorded as
    // a move.
    SetIsReseting(true);
    ResetMatrix();
    SetIsReseting(false);
}

// ---- Level record

int TransformObject::LoadPhase1(UChunkFile* file, uint32_t version)
{
    const int result = BaseObject::LoadPhase1(file, version);
    if (result != 0) return result;
    uint8_t bytes[MATRIX_RECORD_SIZE];
    if (!file->GetNextArray(bytes, MATRIX_RECORD_SIZE)) {
        _LOG(0, 0, 0, "Level object record (type %u) in '%s' skipped: no placement matrix", GetType(),
             file->GetFilename());
        return -1;
    }
    // Float 13, at byte 52, lands in row 3, column 1: the y position. Written directly, since
    // loading sets the level placement and must not create a backup of the matrix before it.
    for (int i = 0; i < 16; ++i) m_current_matrix.m[i / 4][i % 4] = tvk::LoadLEFloat(bytes + 4 * i);
    OnMatrixWritten();
    return 0;
}

int TransformObject::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    if (const int result = BaseObject::Save(file, version, options); result != 0) return result;
    uint8_t bytes[MATRIX_RECORD_SIZE];
    for (int i = 0; i < 16; ++i) tvk::StoreLEFloat(bytes + 4 * i, m_current_matrix.m[i / 4][i % 4]);
    file->WriteArray(bytes, MATRIX_RECORD_SIZE);
    return 0;
}

// ---- Save state

bool TransformObject::SaveState(scStream& stream)
{
    if (!BaseObject::SaveState(stream)) return false;
    // A level object that has no backup stores just a false flag and keeps the placement its level
    // gives it. A run-time object has no such source, so its matrix is stored unless it is
    // identity.
    const bool has_matrix = HasMatrixBackup() || (IsRuntime() && !mtIsIdentityMatrix(m_current_matrix));
    stream.WriteFlag(has_matrix);
    if (has_matrix && !m_current_matrix.SaveState(stream)) return false;

    SimpleListDynamic<BindStruct, 4, 0> binds;
    if (asAbstractAnimableObject* animable = AnimableOf(*this))
        tvk::AnimableSeam::Installed()->GetBindedObjects(*animable, binds);
    if (!stream.WriteDWord(uint32_t(binds.GetCount()))) return false;
    for (const BindStruct& bind : binds)
        if (!stream.WriteDWord(bind.object_id) || !stream.WriteDWord(bind.node_crc)) return false;
    return true;
}

bool TransformObject::LoadState(scStream& stream)
{
    if (!BaseObject::LoadState(stream)) return false;
    bool has_matrix = false;
    if (!stream.ReadFlag(has_matrix)) return false;
    if (has_matrix) {
        MATRIX4 matrix;
        if (!matrix.LoadState(stream)) return false;
        SetCurrentMatrix(matrix);
        // If the move took no backup, for instance outside the world, one is added now, so the
        // next SaveState writes the matrix again.
        if (!HasMatrixBackup() && !IsRuntime()) AppendBackup();
    }

    uint32_t count = 0;
    if (!stream.ReadDWord(count)) return false;
    // The count is outside input: it must fit in what the stream still holds.
    const uint32_t end = stream.GetMaxReadDataSize();
    const uint32_t remaining = end > stream.GetDataSize() ? end - stream.GetDataSize() : 0;
    // Dividing avoids the overflow that count * 8 could have: 0x20000000 would wrap to 0 and pass.
    // With 20 bytes left, two binds fit and a count of 3 is refused.
    if (count > remaining / kBindRecordSize) return false;
    asAbstractAnimableObject* animable = AnimableOf(*this);
    for (uint32_t i = 0; i < count; ++i) {
        BindStruct bind;
        // Both words are read even when the bind is then skipped, which keeps the stream in step
        // for the next record.
        if (!stream.ReadDWord(bind.object_id) || !stream.ReadDWord(bind.node_crc)) return false;
        // Only an object that is still a transform object is bound again; a failed bind is dropped.
        if (animable && dynamic_cast<TransformObject*>(GetObjectFromID(bind.object_id)))
            tvk::AnimableSeam::Installed()->BindBaseObject(*animable, bind.object_id, bind.node_crc, false);
    }
    return true;
}
