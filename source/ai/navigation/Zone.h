// Zone.h: the placed volumes that confine and group bots (`AIZone`, object type 19) and the
// player zones that change how the player is hit and seen while inside (`AIPlayerZone`, 86).
//
// A zone is a box, an upright cylinder or a sphere about its position, along the rows of its
// current matrix (row 1 is its up axis). Every containment test admits its surface. Paths of a
// bot given a zone are searched inside it; its alert follows the bots assigned to it and fires
// "OnAlert" on the first rise from 0.
//
// Bound to the AI manager (`InitializeFromAI`), a zone's attached bots are the manager's living,
// visible, enabled bots that stand inside it. Main thread.
#pragma once

#include "ai/navigation/AIScriptable.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/math/Vector.h"
#include "objects/ObjectTypes.h"

class scStream;

enum AIZoneShape : int32_t {
    AIZS_BOX = 0,
    AIZS_CYLINDER = 1,
    AIZS_SPHERE = 2,
};

class AIZone : public AIScriptable, public AIGraphZoneArea {
public:
    static constexpr float kDefaultHalfExtent = 1.0f;
    // The alert at and above which a zone counts as alerted, and the one `Alert` sets.
    static constexpr float kAlertedLevel = 80.0f;
    static constexpr float kNervousLevel = 40.0f;

    AIZone();
    ~AIZone() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIZone"; }
    void Initialize() override;
    // The base record, then the alert (4 bytes). False when either part fails.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;
    // The next living, visible, enabled bot inside the zone hostile to the team (see AIScriptable).
    int32_t GetNextAttachedBot(int32_t* position, uint32_t team) override;

    bool PointInZone(const VECTOR3& point) const override;
    // ---- AIGraphZoneArea: what the graph asks to find points inside the zone
    bool IsPlainAIZone() const override { return GetType() == OT_AI_ZONE; }
    VECTOR3 GetAreaCentre() const override { return GetPosition(); }
    float GetAreaBoundRadius() const override { return m_bounding_radius; }

    // Where a horizontal ray from `origin` along the unit (in x-z) `direction` leaves the zone's
    // outline; `distance` is written only on true.
    bool TestOuterIntersection2D(const VECTOR3* origin, const VECTOR3* direction, float* distance) const;

    void SetAlert(float alert);
    void SetHigherAlert(float alert);
    void Alert();
    // Alert 0, and every attached bot hostile to the local player's team calmed to 0.
    void ResetAlert();
    bool IsAlert() const { return m_alert >= kAlertedLevel; }
    float GetAlert() const { return m_alert; }

    int32_t GetShape() const { return m_shape; }
    int32_t getShape() const { return m_shape; }
    void setShape(const int32_t& shape) { m_shape = shape; }
    float GetRadius() const { return m_half_extents.x; }
    float getRadius() const { return m_half_extents.x; }
    void setRadius(const float& radius) { m_half_extents.x = radius; }
    float GetHalfExtentX() const { return m_half_extents.x; }
    float getHalfExtentsX() const { return m_half_extents.x; }
    void setHalfExtentsX(const float& value) { m_half_extents.x = value; }
    float GetHalfHeight() const { return m_half_extents.y; }
    float getHeight() const { return m_half_extents.y; }
    void setHeight(const float& value) { m_half_extents.y = value; }
    float GetHalfExtentY() const { return m_half_extents.y; }
    float getHalfExtentsY() const { return m_half_extents.y; }
    void setHalfExtentsY(const float& value) { m_half_extents.y = value; }
    float GetHalfExtentZ() const { return m_half_extents.z; }
    float getHalfExtentsZ() const { return m_half_extents.z; }
    void setHalfExtentsZ(const float& value) { m_half_extents.z = value; }
    float GetBoundingRadius() const { return m_bounding_radius; }
    float GetBoundingRadius2D() const { return m_bounding_radius_2d; }
    int32_t getType() const { return m_zone_type; }
    void setType(const int32_t& type) { m_zone_type = type; }

    // Declares the script class "AIZone" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareZoneProperties();
    void UpdateBoundingRadii();
    // Fires "OnAlert" when the alert leaves 0 for `alert` (> 0 unless forced).
    void RaiseAlertEventFrom0(float alert);

    int32_t m_shape = AIZS_BOX;
    VECTOR3 m_half_extents{kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent};
    float m_bounding_radius = 0.0f;
    float m_bounding_radius_2d = 0.0f;
    // Level data only: "None", "Calm" or "Safe".
    int32_t m_zone_type = 0;
    float m_alert = 0.0f;
};

class AIPlayerZone : public AIZone {
public:
    static constexpr float kDefaultDamageMultiplier = 10.0f;
    static constexpr int32_t kDefaultPriority = 128;

    AIPlayerZone();
    ~AIPlayerZone() override;

    static BaseObject* createNew();

    float GetDamageMultiplier() const { return m_damage_multiplier; }
    void SetDamageMultiplier(const float& value) { m_damage_multiplier = value; }
    float GetNervousAdd() const { return m_nervous_add; }
    void SetNervousAdd(const float& value) { m_nervous_add = value; }
    float GetNervousMul() const { return m_nervous_mul; }
    void SetNervousMul(const float& value) { m_nervous_mul = value; }
    float GetAlertedAdd() const { return m_alerted_add; }
    void SetAlertedAdd(const float& value) { m_alerted_add = value; }
    float GetAlertedMul() const { return m_alerted_mul; }
    void SetAlertedMul(const float& value) { m_alerted_mul = value; }
    int32_t GetPriority() const { return m_priority; }
    void SetPriority(const int32_t& value) { m_priority = value; }
    bool IsCover() const { return m_is_cover; }
    void SetIsCover(const bool& value) { m_is_cover = value; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

private:
    void DeclarePlayerZoneProperties();

    float m_damage_multiplier = kDefaultDamageMultiplier;
    bool m_is_cover = true;
    float m_nervous_add = 0.0f;
    float m_nervous_mul = 1.0f;
    float m_alerted_add = 0.0f;
    float m_alerted_mul = 1.0f;
    int32_t m_priority = kDefaultPriority;
    // The zone's place in the AI entity layer's list of player zones.
    int32_t m_index = -1;
};
