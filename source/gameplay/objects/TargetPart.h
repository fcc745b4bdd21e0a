// TargetPart.h: the common base of the shooting-target objects (`TargetPart`): the target itself,
// its handlers and its marks. A part has a mesh of its own, animated through a target animable
// object wrapped by a physical one, a placement built from a motion matrix (its own movement,
// changed only by handlers) and a mounting matrix (its fixed place on its carrier, from pins),
// and visibility and activity flags.
//
// World matrix, products of row vectors (the left factor applies first):
//   a part without a carrier: motion x mounting x its own current matrix;
//   a handler: motion x mounting x its target's current matrix;
//   a mark: mounting x its handler's world matrix.
//
// Every part reports object type 107; `IsMark` tells marks apart. Main thread.
#pragma once

#include <memory>

#include "foundation/math/Matrix4.h"
#include "objects/DestroyableObject.h"

class MeshContainer;
class MeshFile;
class asAbstractAnimableObject;

class TargetPart : public DestroyableObject {
public:
    // Collision group and filter flags of every part.
    static constexpr uint16_t kCollisionBits = 1;
    // The mesh manager's level of target meshes.
    static constexpr uint32_t kMeshLevel = 0;

    TargetPart();
    ~TargetPart() override;

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "TargetPart"; }
    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase2() override;
    void RemoveFromWorld() override;
    void AddToWorld() override;
    asAbstractAnimableObject* GetAnimableObject() override { return m_animable.get(); }
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    void Show() override;
    void Hide() override;
    bool IsHidden() override { return !m_visible; }

    // ---- Own operations
    virtual bool IsAutoaimed() { return false; }
    virtual bool IsBulletCam() { return false; }
    virtual RenderableObject* GetPartRenderableObject();
    virtual MATRIX4 GetWorldMatrix() { return m_world_matrix; }
    // Recomputes the world matrix, refreshes the placement, returns the world matrix.
    virtual MATRIX4 UpdateMatrix();
    virtual bool IsMark() { return false; }
    // The hole texture of a paper mark; -1 for everything else.
    virtual int32_t GetAlphaTextureID() { return -1; }
    // Places the animable object: its root becomes motion x mounting.
    virtual void SetMatrix(const MATRIX4& matrix);
    // Loads the part's mesh file through the mesh manager unless it has one; false without one.
    virtual bool LoadMesh(const char* name);

    // Builds the animable objects from `file`, or from the part's own mesh file when null.
    void BuildMeshObjects(MeshFile* file);
    void UpdateBoundingVolume();
    // The animable object advances by dt, then the box, the cells and the lights follow.
    void RefreshPlacement(float dt);

    bool IsPartActive() const { return m_active; }
    bool IsVisible() const { return m_visible; }
    MeshFile* GetMeshFile() const { return m_mesh_file; }
    MeshContainer* GetMeshContainer() const { return m_mesh_container; }
    const MATRIX4& GetMountingMatrix() const { return m_mounting_matrix; }
    void SetMountingMatrix(const MATRIX4& m) { m_mounting_matrix = m; }
    const MATRIX4& GetMotionMatrix() const { return m_motion_matrix; }
    void SetMotionMatrix(const MATRIX4& m) { m_motion_matrix = m; }

    // The pin matrix of the named object of a mesh file (names without regard to case, the first
    // match): the rotation of its bind-pose quaternion and the translation of its bind-pose
    // position; the identity when the file, the name or the object is missing.
    static MATRIX4 PinMatrix(const MeshFile* file, const char* name);

protected:
    // The world matrix by the part's kind of carrier (see the file comment).
    virtual MATRIX4 ComputeWorldMatrix();
    void SetWorldMatrix(const MATRIX4& m) { m_world_matrix = m; }
    void RemoveBodiesFromPhysics();
    void SetVisibleFlag(bool visible) { m_visible = visible; }

private:
    MeshContainer* m_mesh_container = nullptr;  // held by the animable chain
    std::unique_ptr<asAbstractAnimableObject> m_animable;
    bool m_active = false;
    MeshFile* m_mesh_file = nullptr;
    MATRIX4 m_mounting_matrix = MATRIX4::IdentityMatrix;
    MATRIX4 m_motion_matrix = MATRIX4::IdentityMatrix;
    MATRIX4 m_world_matrix = MATRIX4::IdentityMatrix;
    bool m_visible = true;
    bool m_in_physics_world = false;
    bool m_just_reset = true;
};
