// BoxTrigger.h: a trigger shaped as a box along the trigger's own axes, given by three
// half-extents (XBase, YBase, ZBase, 1.0 each by default).
//
// A point is inside when its offset from the trigger's position, projected on each axis row of
// the current matrix as stored, is within the half-extent (the boundary is inside); a scaled axis
// row scales the test with it. The bounding volume is the axis-aligned box around the oriented box.
// Object type OT_BOX_TRIGGER; the object factory creates it. Main thread.
#pragma once

#include "objects/BaseTrigger.h"

class BoxTrigger : public BaseTrigger {
public:
    static constexpr float kDefaultHalfExtent = 1.0f;

    BoxTrigger();
    ~BoxTrigger() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseTrigger::SaveState;
    const char* getObjTypeName() override { return "BoxTrigger"; }
    bool IsInActiveRange(const VECTOR3& point) override;
    using BaseTrigger::IsInActiveRange;
    void UpdateBoundingVolume() override;

    float GetHalfExtentX() const { return m_half_extents.x; }
    float GetHalfExtentY() const { return m_half_extents.y; }
    float GetHalfExtentZ() const { return m_half_extents.z; }
    void SetHalfExtentX(const float& value);
    void SetHalfExtentY(const float& value);
    void SetHalfExtentZ(const float& value);
    VECTOR3& GetHalfExtents() { return m_half_extents; }
    void SetHalfExtents(const VECTOR3& half_extents);

    // Change callback for tools: recomputes the bounding volume (the name is ignored).
    static void ParamsChanged(void* trigger, const char* name);

    // Declares the script class "BoxTrigger" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    static void SetXBaseProperty(void* object, const float* value);
    static float GetXBaseProperty(void* object);
    static void SetYBaseProperty(void* object, const float* value);
    static float GetYBaseProperty(void* object);
    static void SetZBaseProperty(void* object, const float* value);
    static float GetZBaseProperty(void* object);

    VECTOR3 m_half_extents{kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent};
};
