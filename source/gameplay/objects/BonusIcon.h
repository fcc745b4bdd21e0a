// BonusIcon.h: a bonus icon (`BonusIcon`, object type 108): a small mesh, drawn unlit, that floats
// above its owner (the base object's owner link) and turns to face the local player.
//
// Owners it follows: an actor or a placed prefab (0.5 above it, hidden with it), an animal (0.85 of
// its capsule height above it, hidden with it) and a bird (0.5 above it, never hidden). An owner of
// another kind, or none, leaves the icon where it is with the visibility it had. The icon is not
// drawn while the player stands closer than kMinPlayerDistance, and it keeps the 0.5 units above
// its owner's head (1.5 to 2 above the owner) between 0.13 and 0.6 of the projected screen height
// by scaling its mesh at the first drawing pass of each frame. With the player straight above or
// below it, where no horizontal turn faces him, the icon keeps the direction it had.
//
// A run-time object (never saved), with no properties, script class or save block of its own.
// Created by class name; starts disabled until the world activates it.
//
// Main thread; the resource slot is called by the mesh container's update signal.
#pragma once

#include <memory>

#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "objects/GeometricObject.h"

class MeshFile;
class RenderableObject;
class asAbstractAnimableObject;

class BonusIcon : public GeometricObject {
public:
    // The player nearer than this does not see the icon.
    static constexpr float kMinPlayerDistance = 3.0f;
    // Heights above the owner: of the icon, and the share of an animal's capsule height.
    static constexpr float kOwnerHeight = 0.5f;
    static constexpr float kAnimalCapsuleShare = 0.85f;
    // The reference span whose projected height is kept within bounds (in clip units, 2 for the
    // whole screen height): from 1.5 above the owner, 0.5 tall.
    static constexpr float kReferenceBase = 1.5f;
    static constexpr float kReferenceHeight = 0.5f;
    static constexpr float kMinScreenHeight = 0.13f;
    static constexpr float kMaxScreenHeight = 0.6f;
    static constexpr float kMinProjected = 0.001f;

    BonusIcon();
    ~BonusIcon() override;
    BonusIcon(const BonusIcon&) = delete;
    BonusIcon& operator=(const BonusIcon&) = delete;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "BonusIcon"; }
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    // Only the first call of a frame without `all` corrects the screen size.
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;

    // ---- Icon
    // Loads the mesh (at once in the editor, else in the background) and builds the animable
    // object over it; a mesh still loading is built again when its container reports the load.
    void SetMesh(const char* name);
    // Replaces the animable object by one over the mesh file (none without a mesh file).
    void CreateAnimableObject();
    // Advances the animable object by dt, refreshes its bounds and re-files the icon in the cells.
    void Update(float dt);
    // Puts the animable object and its renderable object at the matrix (the transform stays).
    void SetMatrix(const MATRIX4& matrix);

    // The drawn body.
    asAbstractAnimableObject* GetAnimable() const { return m_animable.get(); }
    MeshFile* GetMeshFile() const { return m_mesh_file; }
    bool IsVisible() const { return m_visible; }

    // The factor that brings a projected reference height into [kMinScreenHeight,
    // kMaxScreenHeight]; 1 inside it.
    static float ScreenSizeFactor(float projected_height);

private:
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    // Leaves the update signal of the animable object's container.
    void LeaveContainer();
    // Follows the owner; false when the owner is of no kind the icon follows.
    bool FollowOwner();
    // Turns towards the player and hides the icon from a player too near.
    void FacePlayer(const VECTOR3& player);
    // The screen-size factor for the world's current camera; 1 without one.
    float CurrentScreenSizeFactor();

    Slot<BonusIcon, ResourceOwner::UpdateType, ResourceOwner*> m_resource_slot;
    std::unique_ptr<asAbstractAnimableObject> m_animable;
    MeshFile* m_mesh_file = nullptr;
    bool m_visible = false;
    bool m_scaled_this_frame = false;
};
