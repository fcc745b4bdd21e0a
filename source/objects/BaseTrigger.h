// BaseTrigger.h: a level object that marks a region of the level and reacts when a moving object
// enters it, stays in it or leaves it.
//
// Triggers do not look for objects: controllable objects (ControllableObject.h) find the triggers
// of their cells through the world clipper and call the trigger's test, enter, leave and event
// operations. A trigger turns them into the script events "OnEnter", "OnInArea" and "OnLeave"
// (delivered to its script, its linked objects and its prefab as every event is) and, when so
// configured, activates or deactivates its linked objects. Its switches:
//   - Enabled: a disabled trigger swallows every event and its shape tests fail, so every object
//     inside leaves at its next check (the leave events swallowed, the count still falling);
//   - TriggerOnce: the first enter (or activation) latches the entered flag, the first leave (or
//     deactivation) the left flag; a spent trigger accepts no new object until Initialize, Reset or
//     a save state with clear flags;
//   - Exclusive: events pass only while exactly one object is inside;
//   - ClassMask: which actor classes it reacts to (the actors' side of the test);
//   - AutoActivate / AutoDeactivate: an accepted "OnEnter" / "OnLeave" (de)activates the linked
//     objects.
// The world clipper files a trigger in the cells its own bounding volume touches: a cube of sphere
// radius Range here, the box around the oriented box for box triggers. The volume follows every
// placement change and every change of Range or the half-extents through their setters; the script
// property "Range" stores the value only, so the volume (and with it the cells) changes at the next
// placement change.
//
// Concrete kinds: BoxTrigger, RadialTrigger (and DamageZone, a box trigger that hurts actors);
// triggers of the scene objects override the object form of `IsInActiveRange`. Main thread.
#pragma once

#include "foundation/math/BoundingVolume.h"
#include "objects/ClipObject.h"

class ControllableObject;

class BaseTrigger : public ClipObject {
public:
    static constexpr float kDefaultRange = 8.0f;

    BaseTrigger();
    ~BaseTrigger() override;

    // ---- BaseObject and its chain
    bool OnEvent(const char* event, scClass* sender) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "BaseTrigger"; }
    void Enable(bool enable) override;
    void Activate() override;
    void Deactivate() override;
    void Initialize() override;
    void Reset() override;
    BaseObject* DynamicCast(uint32_t type) override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    BOUNDING_VOLUME* GetBoundingVolume() override { return &m_volume; }

    // ---- Trigger
    // Whether the point is inside the trigger's shape (never here).
    virtual bool IsInActiveRange(const VECTOR3& point);
    // Whether the object counts as inside: the shape test on its centre; never for null.
    virtual bool IsInActiveRange(ControllableObject* object);
    virtual void EnterNotify(ControllableObject* object);
    virtual void LeaveNotify(ControllableObject* object);
    virtual void UpdateBoundingVolume();

    bool GetEnabled() const { return m_enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(const bool& enabled) { Enable(enabled); }
    bool GetTriggerOnce() const { return m_trigger_once; }
    void SetTriggerOnce(const bool& once) { m_trigger_once = once; }
    bool GetAutoActivate() const { return m_auto_activate; }
    void SetAutoActivate(const bool& on) { m_auto_activate = on; }
    bool GetAutoDeactivate() const { return m_auto_deactivate; }
    void SetAutoDeactivate(const bool& on) { m_auto_deactivate = on; }
    bool GetExclusive() const { return m_exclusive; }
    void SetExclusive(const bool& exclusive) { m_exclusive = exclusive; }
    uint32_t GetClassMask() const { return m_class_mask; }
    uint32_t GetEntityMask() const { return m_class_mask; }
    void SetClassMask(const uint32_t& mask) { m_class_mask = mask; }
    float GetRange() const { return m_range; }
    void SetRange(const float& range);
    uint32_t GetInsideCount() const { return m_inside_count; }
    bool GetEnteredFlag() const { return m_entered; }
    bool GetLeftFlag() const { return m_left; }

    // False only for a spent once-only trigger.
    bool IsAccepted() const { return !(m_trigger_once && m_left); }
    // The object form for controllable objects, the point form on any other object's position.
    bool IsObjectInActiveRange(TransformObject* object);

    // Change callbacks for tools: recompute the bounding volume (the name is ignored).
    static void ChangeRangeFunc(void* trigger, const char* name);

    // Declares the script class "BaseTrigger" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // Sets the range without recomputing the volume (the script property).
    void StoreRange(float range) { m_range = range; }
    // Latches the once-only entered flag (triggers that handle "OnInArea" themselves).
    void MarkEntered() { m_entered = true; }

private:
    friend struct BaseTriggerScript;

    static void SetEnabledProperty(void* object, const bool* value);
    static bool GetEnabledProperty(void* object);
    static void SetTriggerOnceProperty(void* object, const bool* value);
    static bool GetTriggerOnceProperty(void* object);
    static void SetClassMaskProperty(void* object, const uint32_t* value);
    static uint32_t GetClassMaskProperty(void* object);
    static void SetAutoActivateProperty(void* object, const bool* value);
    static bool GetAutoActivateProperty(void* object);
    static void SetAutoDeactivateProperty(void* object, const bool* value);
    static bool GetAutoDeactivateProperty(void* object);
    static void SetExclusiveProperty(void* object, const bool* value);
    static bool GetExclusiveProperty(void* object);
    static void SetRangeProperty(void* object, const float* value);
    static float GetRangeProperty(void* object);

    bool m_entered = false;
    bool m_left = false;
    bool m_enabled = true;
    bool m_trigger_once = false;
    bool m_auto_activate = false;
    bool m_auto_deactivate = false;
    uint32_t m_class_mask = 0;
    bool m_exclusive = false;
    uint32_t m_inside_count = 0;
    float m_range = kDefaultRange;
    BOUNDING_VOLUME m_volume;
};
