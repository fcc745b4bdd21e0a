// Spline.h: a placed path of Bezier segments that carries one transform object along it
// (`Spline`, object type 60, script class "Spline").
//
// Control points (SplinePoints.h) end the segments; segment k runs from control point k to k + 1
// with inner control points given by the points' out- and in-handles. Child points on the path
// set the speed, keep a slave spline in step with its master, fire triggers and turn the moved
// object. An active spline advances every frame: it moves the object at a speed measured along the
// path, points it along the tangent (keeping the previous right axis where the tangent is
// vertical) and stops just short of the last control point. Without a moved object the same path
// serves mounted weapons (`MoveAlongSpline`) and closest-point and ray queries.
//
// The spline keeps its points' ids (the control points' order there is the path order) and, after
// loading, typed lists of them. The moved object and the master spline are kept as ids and looked
// up at each use, so an object destroyed during the level is simply gone.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"

class spBasePoint;
class spChildPoint;
class spControlPoint;
class spRotationPoint;
class spSpeedPoint;
class spSyncPoint;
class spTriggerPoint;

class Spline : public TransformObject {
public:
    static constexpr float MIN_SPEED = 0.1f;
    static constexpr float DEFAULT_SPEED = 1.0f;
    // Path distances are summed over this many chords a segment.
    static constexpr int DISTANCE_SAMPLES = 100;
    // Queries sample each segment at this many steps (and its end).
    static constexpr int QUERY_STEPS = 100;
    // Squared distance beyond which no closest point is found.
    static constexpr float CLOSEST_LIMIT = 10000000.0f;
    static constexpr float RAY_LIMIT = 10000000.0f;
    static constexpr float RAY_ORIGIN_LIMIT = 10000.0f;
    static constexpr uint32_t NO_OBJECT = 0xFFFFFFFFu;

    Spline();
    ~Spline() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    // ---- BaseObject / TransformObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::LoadState;
    using TransformObject::SaveState;
    const char* getObjTypeName() override { return "Spline"; }
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;

    // ---- The moved object and the master
    void SetMovedObject(TransformObject* object);
    // The moved object while it exists and is a transform object.
    TransformObject* GetMovedObject() const;
    // The master this spline follows (none for a master, or when it is gone).
    Spline* GetMasterSpline() const;
    // Places the moved object, unless it was handed back to its key frames.
    void ApplyMovement(const MATRIX4& matrix);
    // From now on the moved object follows its own key frames; the spline keeps running.
    void SwitchToKeyFrameMovement() { m_moves_object = false; }
    bool IsMovingObject() const { return m_moves_object; }

    // ---- Movement
    void Restart();
    // A spline's time is its path position; a time set from outside means nothing to it.
    void SetTime(float) {}
    bool MoveAlongSpline(float step, float speed, VECTOR3& position);
    bool StartMoveAlongSpline(bool from_start, VECTOR3& position);
    bool StartMoveAlongSpline(const VECTOR3& point, VECTOR3& position);

    // ---- The path
    // The share of the turn from `prev` (none: the start) to `next` at the path position: eased
    // on the Smooth halves; 1 when both lie at one place.
    static float RotationPointBlend(const spRotationPoint* prev, const spRotationPoint* next, float position);
    static void PointOnCubicBezier(const VECTOR3 points[4], float t, VECTOR3& position, VECTOR3& tangent);
    // Carries t over segment boundaries (both written back); false when the segment is off the path.
    bool GetSplinePos(float& t, int& segment, VECTOR3& position, VECTOR3& tangent) const;
    // Segment k (from control point k to k + 1) at t, k unchecked.
    void EvaluateSegment(int k, float t, VECTOR3& position, VECTOR3& tangent) const;
    void GetPointPos(int index, VECTOR3& position) const;
    spBasePoint* GetPoint(int index) const;
    spSyncPoint* GetSyncPoint(uint32_t sync_id) const;
    void InitPointsLists();
    bool InsertNewPoint(spBasePoint* point, int control_index);
    bool GetClosestPointOnSpline(const VECTOR3& point, VECTOR3& closest, int& segment, float& t, const VECTOR3* mask,
                                 VECTOR3* tangent) const;
    bool GetSplineIntersect(const VECTOR3& origin, const VECTOR3& direction, float radius, VECTOR3& hit, int& segment,
                            float& t) const;

    // ---- Fields
    bool getIsMaster() const { return m_master; }
    void setIsMaster(bool on) { m_master = on; }
    bool IsActive() const { return m_active; }
    bool getActive() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    COLOR& GetColor() { return m_color; }
    COLOR getColor() const { return m_color; }
    void setColor(const COLOR& color) { m_color = color; }
    SimpleListDynamic<uint32_t, 4, 0>& GetPointIds() { return m_point_ids; }
    int GetControlPointCount() const { return m_control_points.GetCount(); }
    spControlPoint* GetControlPoint(int i) const { return m_control_points[i]; }
    int GetSpeedPointCount() const { return m_speed_points.GetCount(); }
    int GetTriggerPointCount() const { return m_trigger_points.GetCount(); }
    int GetSyncPointCount() const { return m_sync_points.GetCount(); }
    int GetRotationPointCount() const { return m_rotation_points.GetCount(); }
    int GetCurrentSegment() const { return m_current_segment; }
    float GetCurrentParameter() const { return m_current_parameter; }
    const VECTOR3& GetCurrentPosition() const { return m_current_position; }
    float GetDistanceTravelled() const { return m_distance_travelled; }
    float GetSpeed() const { return m_speed; }
    float GetSyncFactor() const { return m_sync_factor; }
    const QUAT& GetRotation() const { return m_rotation; }
    int GetNextTriggerPoint() const { return m_next_trigger_point; }
    int GetNextSyncPoint() const { return m_next_sync_point; }

private:
    friend struct SplineScript;

    void ComputePathDistances();
    void FindMasterSpline();
    float PaceSpeed();
    void TurnTowardsRotationPoint();
    void PassTriggerPoint();
    // The moved object's matrix: along the tangent, turned by the rotation points.
    void Orient(const VECTOR3& tangent);
    void SendToMovedObject(const char* event);

    int32_t m_current_segment = 0;
    int32_t m_next_speed_point = 0;
    int32_t m_next_sync_point = 0;
    int32_t m_next_trigger_point = 0;
    int32_t m_next_rotation_point = 0;
    VECTOR3 m_current_position{0.0f, 0.0f, 0.0f};
    float m_current_parameter = 0.0f;
    float m_distance_travelled = 0.0f;
    float m_speed = DEFAULT_SPEED;
    float m_last_speed = DEFAULT_SPEED;
    float m_last_speed_distance = 0.0f;
    float m_sync_factor = 1.0f;
    QUAT m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_master = true;
    COLOR m_color{0.0f, 1.0f, 0.0f, 1.0f};
    SimpleListDynamic<uint32_t, 4, 0> m_point_ids;
    SimpleListDynamic<spControlPoint*, 4, 0> m_control_points;
    SimpleListDynamic<spSpeedPoint*, 4, 0> m_speed_points;
    SimpleListDynamic<spTriggerPoint*, 4, 0> m_trigger_points;
    SimpleListDynamic<spSyncPoint*, 4, 0> m_sync_points;
    SimpleListDynamic<spRotationPoint*, 4, 0> m_rotation_points;
    uint32_t m_moved_object_id = NO_OBJECT;
    uint32_t m_master_spline_id = NO_OBJECT;
    bool m_active = true;
    bool m_moves_object = true;
    // The right axis of the last orientation, kept where the tangent runs along the up axis.
    VECTOR3 m_last_right{1.0f, 0.0f, 0.0f};
};
