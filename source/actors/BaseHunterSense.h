// BaseHunterSense.h: the base of the level objects that only the hunter sense reveals (cover
// points, check points, animal signs): a mesh drawn through a keyframed animable object, present
// only while the object is active.
//
// The subclass names the mesh file. The animable object is built by `Initialize` (not during the
// world's internal reset) and built again whenever the mesh's container reports a load or unload,
// keeping the object's matrix and cells; without a mesh file there is none, and the matrix
// operations move only the transform. An inactive object is hidden (bit 0 of its flag word),
// contributes no renderable objects and is not advanced; activation and deactivation are told to
// the title (ActorGameHost.h), which decides how an active object is highlighted. The object also
// records whether its score was collected.
//
// Main thread; the resource slot is called by the mesh container's update signal.
#pragma once

#include <memory>

#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "objects/CollidableObject.h"

class MeshContainer;
class MeshFile;
class asAbstractAnimableObject;

class BaseHunterSense : public CollidableObject {
public:
    BaseHunterSense();
    ~BaseHunterSense() override;
    BaseHunterSense(const BaseHunterSense&) = delete;
    BaseHunterSense& operator=(const BaseHunterSense&) = delete;

    // ---- BaseObject and its chain (the save state is the collidable object's)
    void Activate() override;
    void Deactivate() override;
    void Initialize() override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;

    // ---- Hunter sense
    // The experience a collected object gives; none for the base.
    virtual int GetExpScore() { return 0; }
    void SetScorePicked(bool picked) { m_score_picked = picked; }
    bool GetScorePicked() const { return m_score_picked; }

    // Declares the script class "BaseHunterSense" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // Replaces the animable object by one built on the mesh file (none without a mesh file), then
    // tells the subclass (OnMarkerChanged).
    void CreateAnimableObject();
    virtual void OnMarkerChanged() {}
    // Advances the animable object by dt and re-files the object in the world's cells.
    void Update(float dt);
    asAbstractAnimableObject* GetAnimable() const { return m_animable.get(); }
    void SetMeshFile(MeshFile* file) { m_mesh_file = file; }
    MeshFile* GetMeshFile() const { return m_mesh_file; }

private:
    // The mesh container reported a load or an unload.
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    // Puts the animable object and its renderable objects at the matrix.
    void SetMatrix(const MATRIX4& matrix);
    // Leaves the update signal of the animable object's container.
    void LeaveContainer();
    // Advances the animable object, refreshes its bounds and re-files the object in the cells.
    void RefreshPlacement(float dt);

    Slot<BaseHunterSense, ResourceOwner::UpdateType, ResourceOwner*> m_resource_slot;
    std::unique_ptr<asAbstractAnimableObject> m_animable;
    MeshFile* m_mesh_file = nullptr;
    bool m_score_picked = false;
};
