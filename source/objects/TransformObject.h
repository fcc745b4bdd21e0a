// TransformObject.h: a level object with a placement in the world.
//
// The placement is one matrix, the current matrix (rows: right, up and direction axes, then the
// position). Every placement change, whatever moves the object (scripts, controllers, physics,
// animation binds), ends in the virtual `SetCurrentMatrix`, which derived classes override to
// keep their own state in step; only a class that turns itself in place (the camera) writes it
// around that.
//
// The first move of a level object in the world (not one created at run time) records its
// level placement in a process-wide backup list, and `ResetMatrix` (run by `Reset`) puts the
// object back there. A backup index that outlived the list (`ResetMatrixBackup` frees it) is
// recognised as stale and never read: such an object has no backup.
//
// An object can be bound to a node of another object's skeleton (AnimableSeam.h); binds that
// cannot be made yet (skeleton not loaded) are kept for `RebindFailedObjects`.
//
// Script values that view the matrix (the "Position", "Direction", "RightVector" and "UpVector"
// of the script class "TransformObject") carry the object's liveness handle, so a script that
// keeps one after the object is gone gets an error instead of freed memory. A script may write
// the matrix through such a value; a class that keeps a copy of its position is told when a
// script takes a view of it (`OnPositionShared`), and of every other write of the matrix
// (`OnMatrixWritten`).
//
// Main thread (or the map-loading task while the main thread leaves level objects alone).
#pragma once

#include "foundation/Map.h"
#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "objects/BaseObject.h"
#include "objects/BindStruct.h"

class TransformObject : public BaseObject {
public:
    // The level-record array of the current matrix: sixteen little-endian floats, row by row.
    static constexpr int32_t MATRIX_RECORD_SIZE = 64;

    TransformObject();
    ~TransformObject() override;

    // ---- BaseObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    const char* getObjTypeName() override { return "TransformObject"; }
    TransformObject* AsTransformObject() override { return this; }
    void Initialize() override;
    void Reset() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;

    // ---- Placement
    // Initialisation of an object created while the game runs: a fresh id, placed at the origin
    // without rotation as its base placement, then Initialize.
    virtual void InitializeRunTime();
    // Places the object as a new base placement (no backup unless base-matrix changes are off).
    virtual void SetBaseMatrix(const MATRIX4& matrix);
    // The one entry point of every placement change.
    virtual void SetCurrentMatrix(const MATRIX4& matrix);
    // Called by the animable object when it has bound or unbound this object; nothing here.
    virtual void BindedObjectBindedCb();
    virtual void BindedObjectUnbindedCb();
    // Called with the node's world matrix each time the node this object is bound to moves.
    virtual void BindedObjectMatrixChangedCb(MATRIX4& node_matrix);
    virtual const VECTOR3& GetDirection() const { return m_current_matrix.GetZVector(); }
    virtual const VECTOR3& GetUpVector() const { return m_current_matrix.GetYVector(); }
    virtual const VECTOR3& GetRightVector() const { return m_current_matrix.GetXVector(); }

    const MATRIX4& GetCurrentMatrix() const { return m_current_matrix; }
    const VECTOR3& GetPosition() const { return m_current_matrix.GetTranslation(); }
    float GetX() const { return m_current_matrix.m[3][0]; }
    float GetY() const { return m_current_matrix.m[3][1]; }
    float GetZ() const { return m_current_matrix.m[3][2]; }
    // The backed-up placement when there is one and base-matrix changes are on; otherwise the
    // current matrix.
    const MATRIX4& GetBaseMatrix() const;

    void SetPosition(const VECTOR3& position);
    // Euler angles in radians: x pitch, y yaw, z roll.
    void SetRotation(const VECTOR3& angles);
    void SetPositionAndRotation(const VECTOR3& position, const VECTOR3& angles);
    // Rows become right, up and the normalised direction; a vertical direction leaves right and
    // up zero, a zero direction all three.
    void SetDirection(const VECTOR3& direction);
    void LookAt(const VECTOR3& target);
    void SetPitch(float angle);
    void SetYaw(float angle);
    void SetRoll(float angle);
    VECTOR3 GetRotation() const;
    float GetPitch() const { return GetRotation().x; }
    float GetYaw() const { return GetRotation().y; }
    float GetRoll() const { return GetRotation().z; }

    // Whether a script was ever given a view of the position row (see OnPositionShared).
    bool IsPositionShared() const { return m_position_shared; }
    // Restores the backed-up placement and forgets the backup; nothing without one.
    void ResetMatrix();
    bool HasMatrixBackup() const;

    // ---- Binding to a node of this object's skeleton
    void BindObject(TransformObject* object, uint32_t node_crc);
    void BindObject(TransformObject* object, const char* node_name);
    void UnbindObject(TransformObject* object);
    void UnbindAll();
    // The binds that failed and wait for RebindFailedObjects: object id to node CRC.
    const Map<uint32_t, uint32_t>& GetFailedBinds() const { return m_failed_binds; }

    // ---- Process-wide switches
    static void EnableBaseMatrixChange(bool enable) { s_base_matrix_change_enabled = enable; }
    static void EnableMatrixBackup(bool enable) { s_make_matrix_backup = enable; }
    static void DisableOneUpdate() { s_no_link_update = true; }
    static bool IsLinkUpdateDisabled() { return s_no_link_update; }
    // Frees the backup list; every index held so far becomes stale.
    static void ResetMatrixBackup();
    static int32_t GetMatrixBackupCount() { return s_matrix_backup_list.GetCount(); }
    // Every class-wide static back to its first value. For tests.
    static void ResetStatics();

    // Declares the script class "TransformObject" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void RebindFailedObjects();
    // Writes the matrix without the placement change around it (no SetCurrentMatrix): for a class
    // that keeps its own state in step and wants no re-filing (a camera turning in place).
    void WriteCurrentMatrixInPlace(const MATRIX4& matrix)
    {
        m_current_matrix = matrix;
        OnMatrixWritten();
    }
    // The current matrix was written (placement, base placement, the level record, in place).
    virtual void OnMatrixWritten() {}
    // A script took a view of the position row, through which it may write it in place, unseen
    // (IsPositionShared is true from then on).
    virtual void OnPositionShared() {}
    // Moves every object this one links to (outgoing links) along with it: M x inverse(old) x new.
    void UpdateTransformLinks(const MATRIX4& old_matrix, const MATRIX4& new_matrix);

private:
    // The script members view rows of the current matrix.
    friend struct TransformObjectScript;

    // The backup entry when the object has a live one, else null.
    const MATRIX4* BackupEntry() const;
    void AppendBackup();
    // A copy of the current matrix with the rotation rows of `angles` (position row kept).
    MATRIX4 RotatedCopy(const VECTOR3& angles) const;


    MATRIX4 m_current_matrix = MATRIX4::IdentityMatrix;
    int32_t m_matrix_backup_index = -1;
    // The backup list's generation when the index was taken.
    uint32_t m_matrix_backup_generation = 0;
    Map<uint32_t, uint32_t> m_failed_binds;
    bool m_position_shared = false;

    static SimpleListDynamic<MATRIX4, 4, 0> s_matrix_backup_list;
    // Advanced whenever the backup list is freed, so indices into the old list are known stale.
    static uint32_t s_matrix_backup_generation;
    static bool s_make_matrix_backup;
    static bool s_base_matrix_change_enabled;
    static bool s_no_link_update;
};
