// SplinePoints.h: the points of a spline (SplinePath.h), level objects of their own.
//
// Control points (`spControlPoint`, type 61) carry the path: their positions end the Bezier
// segments and their in- and out-handles (offsets from the point) shape them. Child points sit on
// the path at a segment index and a parameter (their key, segment + parameter, orders them) and
// act when the moved object passes them: speed points (62) set the travel speed, sync points (63)
// pair a slave spline with its master, trigger points (64) activate themselves and their links,
// rotation points (65) turn the moved object. A point learns its spline when the spline loads.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"

class Spline;

class spBasePoint : public TransformObject {
public:
    Spline* GetOwnerSpline() const { return m_owner_spline; }
    void SetOwnerSpline(Spline* spline) { m_owner_spline = spline; }
    const VECTOR3& GetPosition() const { return GetCurrentMatrix().GetTranslation(); }

private:
    Spline* m_owner_spline = nullptr;
};

class spChildPoint : public spBasePoint {
public:
    // Record: segment parameter, segment index, path distance.
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;

    float GetSegmentParameter() const { return m_segment_parameter; }
    void SetSegmentParameter(float t) { m_segment_parameter = t; }
    int32_t GetSegmentIndex() const { return m_segment_index; }
    void SetSegmentIndex(int32_t index) { m_segment_index = index; }
    float GetPathDistance() const { return m_path_distance; }
    void SetPathDistance(float distance) { m_path_distance = distance; }
    // The position on the path that orders child points.
    float GetKey() const { return float(m_segment_index) + m_segment_parameter; }

private:
    float m_segment_parameter = 0.0f;
    float m_path_distance = 0.0f;
    int32_t m_segment_index = 0;
};

class spControlPoint : public spBasePoint {
public:
    spControlPoint();
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "spControlPoint"; }
    // Record: in-handle, out-handle.
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;

    const VECTOR3& GetInHandle() const { return m_in_handle; }
    const VECTOR3& GetOutHandle() const { return m_out_handle; }
    void SetHandles(const VECTOR3& in, const VECTOR3& out)
    {
        m_in_handle = in;
        m_out_handle = out;
    }

private:
    // A point made without a record (at run time, by a tool) has straight segment ends.
    VECTOR3 m_in_handle{0.0f, 0.0f, 0.0f};
    VECTOR3 m_out_handle{0.0f, 0.0f, 0.0f};
};

class spSpeedPoint : public spChildPoint {
public:
    spSpeedPoint();
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "spSpeedPoint"; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }

private:
    float m_speed = 1.0f;
};

class spSyncPoint : public spChildPoint {
public:
    spSyncPoint();
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "spSyncPoint"; }
    uint32_t getSync_id() const { return m_sync_id; }
    void setSync_id(uint32_t id) { m_sync_id = id; }

private:
    uint32_t m_sync_id = 0;
};

class spTriggerPoint : public spChildPoint {
public:
    spTriggerPoint();
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "spTriggerPoint"; }
    // Fires while enabled: the point's own activation, its links with AutoActivate; TriggerOnce
    // disables it afterwards.
    void Activate() override;

    bool getEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool getTrigger_once() const { return m_trigger_once; }
    void setTrigger_once(bool on) { m_trigger_once = on; }
    bool getAuto_activate() const { return m_auto_activate; }
    void setAuto_activate(bool on) { m_auto_activate = on; }

private:
    bool m_enabled = true;
    bool m_trigger_once = false;
    bool m_auto_activate = false;
};

class spRotationPoint : public spChildPoint {
public:
    spRotationPoint();
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "spRotationPoint"; }

    // Euler angles in degrees (x pitch, y yaw, z roll).
    const VECTOR3& GetRotation() const { return m_rotation; }
    void SetRotation(const VECTOR3& degrees) { m_rotation = degrees; }
    float getPoint_rotX() const { return m_rotation.x; }
    void setPoint_rotX(float degrees) { m_rotation.x = degrees; }
    void setPoint_rotZ(float degrees) { m_rotation.z = degrees; }
    bool GetSmooth() const { return m_smooth; }
    void setSmooth(bool on) { m_smooth = on; }

private:
    VECTOR3 m_rotation{0.0f, 0.0f, 0.0f};
    bool m_smooth = true;
};
