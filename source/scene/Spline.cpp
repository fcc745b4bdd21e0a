// Spline.cpp: the spline's points, its start and end, and one frame of its movement.
#include "scene/Spline.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "files/ChunkFileValues.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "scene/SplinePoints.h"
#include "world/World.h"

namespace {

// Declared before the registry because the registry takes its address, while its body in turn uses
// the registry.
void ReleaseSplineProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_spline_registry{&ReleaseSplineProperty};
void ReleaseSplineProperty(OrrimBaseProperty* property) { s_spline_registry.Remove(property); }

Spline& AsSpline(void* object) { return *static_cast<Spline*>(object); }

constexpr float kDegreesToRadians = 0.017453293f;
constexpr float kPi = 3.14159265f;

// The frame code walks each child list with one cursor that steps forward, so the lists must be in
// path order. The sort is not stable: points with equal keys may come out in either order.
template <class P>
void SortByKey(SimpleListDynamic<P*, 4, 0>& list)
{
    std::sort(list.begin(), list.end(), [](const P* a, const P* b) { return a->GetKey() < b->GetKey(); });
}

// No point means no turn: the identity stands for the start of the path, before the first rotation
// point. Points hold their angles in degrees, hence the conversion.
QUAT RotationPointQuat(const spRotationPoint* point)
{
    if (!point) return QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    MATRIX4 m;
    m.SetRotation(point->GetRotation() * kDegreesToRadians);
    QUAT q;
    mtMatrixToQuat(m, q);
    return q;
}

}  // namespace

Spline::Spline()
{
    SetType(OT_SPLINE);
    OrrimPropertyTable& table = GetPropertyTable();
    s_spline_registry.Declare<bool>(
        table, "Master", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsSpline(o).setIsMaster(*v); },
        [](void* o) { return AsSpline(o).getIsMaster(); });
    // Setting this property writes only the flag and does not start or stop anything. Initialize
    // reads it later and calls Activate when it is on.
    s_spline_registry.Declare<bool>(
        table, "Active", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsSpline(o).setActive(*v); },
        [](void* o) { return AsSpline(o).getActive(); });
    s_spline_registry.Declare<COLOR>(
        table, "Color", ORRIM_PROPERTY_COLOR, [](void* o, const COLOR* v) { AsSpline(o).setColor(*v); },
        [](void* o) { return AsSpline(o).getColor(); });
}

Spline::~Spline()
{
    m_point_ids.Free();
    m_control_points.Free();
    m_speed_points.Free();
    m_trigger_points.Free();
    m_sync_points.Free();
    m_rotation_points.Free();
}

BaseObject* Spline::createNew() { return new (std::nothrow) Spline(); }

// ---- The moved object and the master

void Spline::SetMovedObject(TransformObject* object)
{
    m_moved_object_id = object ? object->GetID() : NO_OBJECT;
}

TransformObject* Spline::GetMovedObject() const
{
    if (m_moved_object_id == NO_OBJECT) return nullptr;
    // The dynamic_cast turns both a missing object and one of another class into null, so callers
    // need a single test.
    return dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(m_moved_object_id));
}

Spline* Spline::GetMasterSpline() const
{
    // A spline never follows itself. The master flag is not tested here; PaceSpeed and AdvanceTime
    // check it before they ask.
    if (m_master_spline_id == NO_OBJECT || m_master_spline_id == GetID()) return nullptr;
    return dynamic_cast<Spline*>(BaseObject::GetObjectFromID(m_master_spline_id));
}

void Spline::ApplyMovement(const MATRIX4& matrix)
{
    if (!m_moves_object) return;
    if (TransformObject* moved = GetMovedObject()) moved->SetCurrentMatrix(matrix);
}

// Unlike ApplyMovement this ignores m_moves_object, so an object switched to its key frames still
// hears when the spline starts and stops.
void Spline::SendToMovedObject(const char* event)
{
    if (TransformObject* moved = GetMovedObject()) moved->OnEvent(event, this);
}

// ---- Records and points

int Spline::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (const int result = TransformObject::LoadPhase1(file, version); result != 0) return result;
    uint32_t count = 0;
    if (!tvk::ReadChunkU32(*file, count)) return -1;
    // Every id is an array of its own: a count beyond the arrays left is refused before reading.
    if (int64_t(count) > int64_t(file->GetArraysCountInChunk())) return -1;
    // The old ids are dropped first, so loading again does not append. A failed read further on
    // leaves the ids read up to then.
    m_point_ids.Clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!tvk::ReadChunkU32(*file, id)) return -1;
        m_point_ids.Add(id);
    }
    return 0;
}

int Spline::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    TransformObject::Save(file, version, options);
    if (!file) return 0;
    // The count goes first and the ids follow in list order, which is how LoadPhase1 reads them
    // back.
    tvk::WriteChunkU32(*file, uint32_t(m_point_ids.GetCount()));
    for (int i = 0; i < m_point_ids.GetCount(); ++i) tvk::WriteChunkU32(*file, m_point_ids[i]);
    return 0;
}

// Turns the ids into objects, which must exist by now, and makes this spline the owner of each
// point found. Ids that lead to no spline point are dropped, so a later Save no longer writes
// them.
int Spline::LoadPhase2()
{
    TransformObject::LoadPhase2();
    for (int i = 0; i < m_point_ids.GetCount();) {
        auto* point = dynamic_cast<spBasePoint*>(BaseObject::GetObjectFromID(m_point_ids[i]));
        if (!point) {
            // The next id slides into this place, so i stays where it is. The order of the rest
            // has to survive, because it is the order of the control points along the path.
            m_point_ids.RemoveAt(i);
            continue;
        }
        point->SetOwnerSpline(this);
        ++i;
    }
    InitPointsLists();
    return 0;
}

// Rebuilds the typed lists from the ids. It runs in LoadPhase2 and again in Initialize, so it
// starts by clearing. The static casts rely on the object type matching the class. Control points
// keep the id order; the child points are sorted by key instead.
void Spline::InitPointsLists()
{
    m_control_points.Clear();
    m_speed_points.Clear();
    m_trigger_points.Clear();
    m_sync_points.Clear();
    m_rotation_points.Clear();
    for (int i = 0; i < m_point_ids.GetCount(); ++i) {
        auto* point = dynamic_cast<spBasePoint*>(BaseObject::GetObjectFromID(m_point_ids[i]));
        if (!point) continue;
        switch (point->GetType()) {
        case OT_SPLINE_CONTROL_POINT: m_control_points.Add(static_cast<spControlPoint*>(point)); break;
        case OT_SPLINE_SPEED_POINT: m_speed_points.Add(static_cast<spSpeedPoint*>(point)); break;
        case OT_SPLINE_SYNC_POINT: m_sync_points.Add(static_cast<spSyncPoint*>(point)); break;
        case OT_SPLINE_TRIGGER_POINT: m_trigger_points.Add(static_cast<spTriggerPoint*>(point)); break;
        case OT_SPLINE_ROTATION_POINT: m_rotation_points.Add(static_cast<spRotationPoint*>(point)); break;
        default: break;
        }
    }
    SortByKey(m_speed_points);
    SortByKey(m_sync_points);
    SortByKey(m_trigger_points);
    SortByKey(m_rotation_points);
}

// Gives sync and speed points their distance from the start by adding up short chords. Each list
// has one cursor, so both must already be sorted. A point takes the sum at the first sample at or
// past it: with 100 samples, one at parameter 0.255 gets the sum at t = 0.26.
void Spline::ComputePathDistances()
{
    if (m_sync_points.IsEmpty() && m_speed_points.IsEmpty()) return;
    float sum = 0.0f;
    int sync = 0;
    int speed = 0;
    for (int k = 0; k + 1 < m_control_points.GetCount(); ++k) {
        VECTOR3 prev = m_control_points[k]->GetPosition();
        for (int l = 0; l < DISTANCE_SAMPLES; ++l) {
            const float t = float(l) / float(DISTANCE_SAMPLES);
            VECTOR3 s;
            VECTOR3 tangent;
            EvaluateSegment(k, t, s, tangent);
            sum += mtLength(s - prev);
            prev = s;
            if (sync < m_sync_points.GetCount() && m_sync_points[sync]->GetSegmentIndex() == k &&
                t >= m_sync_points[sync]->GetSegmentParameter())
                m_sync_points[sync++]->SetPathDistance(sum);
            if (speed < m_speed_points.GetCount() && m_speed_points[speed]->GetSegmentIndex() == k &&
                t >= m_speed_points[speed]->GetSegmentParameter())
                m_speed_points[speed++]->SetPathDistance(sum);
        }
    }
}

void Spline::FindMasterSpline()
{
    m_master_spline_id = NO_OBJECT;
    World* world = BaseObject::GetWorld();
    if (!world) return;
    const SimpleListDynamic<BaseObject*, 4, 0>& objects = world->GetObjectList();
    // Walks from the end of the world's list, so with several masters the last one listed is
    // taken.
    for (int i = objects.GetCount() - 1; i >= 0; --i) {
        BaseObject* object = objects[i];
        if (!object || object == this || object->GetType() != OT_SPLINE) continue;
        if (!static_cast<Spline*>(object)->getIsMaster()) continue;
        m_master_spline_id = object->GetID();
        return;
    }
}

// ---- Start and end

void Spline::Initialize()
{
    TransformObject::Initialize();
    // The first linked object is the one carried. With no link, or a link to something that is not
    // a transform object, the id becomes NO_OBJECT and AdvanceTime does nothing.
    BaseObject* first = GetLinkedObjectsCount() > 0 ? GetLinkedObject(0) : nullptr;
    SetMovedObject(dynamic_cast<TransformObject*>(first));
    InitPointsLists();
    // Needs the sorted lists that InitPointsLists has just built.
    ComputePathDistances();
    FindMasterSpline();
    if (m_active) Activate();
}

void Spline::Reset() { TransformObject::Reset(); }

void Spline::Restart()
{
    m_current_segment = 0;
    m_current_position = m_control_points.IsEmpty() ? VECTOR3(0.0f, 0.0f, 0.0f) : m_control_points[0]->GetPosition();
    m_current_parameter = 0.0f;
    m_next_speed_point = m_next_sync_point = m_next_trigger_point = m_next_rotation_point = 0;
    // With speed points the run starts at MIN_SPEED and PaceSpeed ramps towards the first of them;
    // without any, a master keeps DEFAULT_SPEED.
    m_speed = m_last_speed = m_speed_points.IsEmpty() ? DEFAULT_SPEED : MIN_SPEED;
    m_last_speed_distance = 0.0f;
    m_distance_travelled = 0.0f;
    m_sync_factor = 1.0f;
    m_rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    m_last_right = VECTOR3(1.0f, 0.0f, 0.0f);
}

void Spline::Activate()
{
    // Each activation begins the path anew, even if the spline was already part of the way along.
    Restart();
    BaseObject::Activate();
    if (World* world = BaseObject::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    m_rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    m_current_parameter = 0.0f;
    m_active = true;
    // Sent last, so a handler finds the spline already reset and active.
    SendToMovedObject("OnSplineActivate");
}

void Spline::Deactivate()
{
    if (World* world = BaseObject::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    m_active = false;
    SendToMovedObject("OnSplineDeactivate");
    BaseObject::Deactivate();
}

// ---- One frame

float Spline::PaceSpeed()
{
    // A master blends its speed over the distance between two speed points. From speed 1 at
    // distance 10 to speed 3 at distance 20, a travelled distance of 15 gives f = 0.5 and speed 2.
    // A distance of zero between them would divide by zero, so the speed is then left as it is.
    if (m_master && m_next_speed_point < m_speed_points.GetCount()) {
        const spSpeedPoint* p = m_speed_points[m_next_speed_point];
        const float d = p->GetPathDistance() - m_last_speed_distance;
        if (d != 0.0f) {
            float f = (m_distance_travelled - m_last_speed_distance) / d;
            // Written as negations so that a NaN also ends up as 0.
            if (!(f > 0.0f)) f = 0.0f;
            if (!(f < 1.0f)) f = 1.0f;
            m_speed = m_last_speed + (p->getSpeed() - m_last_speed) * f;
        }
        // Once passed, the point becomes the start of the next ramp. At most one speed point is
        // passed in a frame.
        if (p->GetSegmentIndex() == m_current_segment && m_current_parameter > p->GetSegmentParameter()) {
            m_last_speed = p->getSpeed();
            m_last_speed_distance = p->GetPathDistance();
            ++m_next_speed_point;
        }
    }
    float speed = m_speed;
    // A slave runs at its master's present speed and ignores its own speed points; without a
    // master it uses the speed it has.
    if (!m_master) {
        if (const Spline* master = GetMasterSpline()) speed = master->m_speed;
    }
    // The floor keeps a spline moving even where a speed point asks for zero.
    return std::max(speed, MIN_SPEED);
}

float Spline::RotationPointBlend(const spRotationPoint* prev, const spRotationPoint* next, float position)
{
    const float prev_key = prev ? prev->GetKey() : 0.0f;
    const float span = next->GetKey() - prev_key;
    // Two points at one place: the turn is already complete.
    float f = span != 0.0f ? (position - prev_key) / span : 1.0f;
    // Each half is eased or linear by the flag of the point it borders. With prev smooth and next
    // not, f = 0.25 becomes about 0.146 while f = 0.75 stays 0.75. The curve and the line both
    // give 0.5 at the middle, so the halves join without a jump.
    if ((!prev || prev->GetSmooth() || f > 0.5f) && (next->GetSmooth() || f < 0.5f)) f = 0.5f - 0.5f * std::cos(f * kPi);
    return f;
}

void Spline::TurnTowardsRotationPoint()
{
    // Past the last rotation point m_rotation is left alone, so its turn is held to the end of the
    // path.
    if (m_next_rotation_point >= m_rotation_points.GetCount()) return;
    const spRotationPoint* next = m_rotation_points[m_next_rotation_point];
    const spRotationPoint* prev = m_next_rotation_point > 0 ? m_rotation_points[m_next_rotation_point - 1] : nullptr;
    // Segment index plus parameter is the same scale as the keys: halfway through segment 2 is
    // 2.5.
    const float f = RotationPointBlend(prev, next, float(m_current_segment) + m_current_parameter);
    mtSlerp(m_rotation, RotationPointQuat(prev), RotationPointQuat(next), f);
    if (next->GetSegmentIndex() == m_current_segment && m_current_parameter >= next->GetSegmentParameter())
        ++m_next_rotation_point;
}

void Spline::PassTriggerPoint()
{
    if (m_next_trigger_point >= m_trigger_points.GetCount()) return;
    spTriggerPoint* point = m_trigger_points[m_next_trigger_point];
    if (point->GetSegmentIndex() != m_current_segment || m_current_parameter < point->GetSegmentParameter()) return;
    // The cursor moves on before the call. If the activation restarts this spline, the cursor that
    // Restart set to 0 then stands and is not stepped past the first trigger.
    ++m_next_trigger_point;
    point->Activate();
}

void Spline::Orient(const VECTOR3& tangent)
{
    const VECTOR3 up(0.0f, 1.0f, 0.0f);
    // For a tangent along +z this gives right = +x, and the cross product below gives y = +y, so
    // an object on a level path stays upright.
    VECTOR3 right = Normalize(CrossProduct(up, tangent));
    // Along the up axis the cross product vanishes: keep the last frame's right axis.
    if (mtLengthSq(right) == 0.0f) right = m_last_right;
    m_last_right = right;
    const VECTOR3 y = Normalize(CrossProduct(tangent, right));
    MATRIX4 m;
    m.Set(right, y, tangent, m_current_position);
    MATRIX4 r;
    mtQuatToMatrix(m_rotation, r);
    MATRIX4 result;
    mtMultiplyR(r, m, result);
    // The product may have altered the translation; writing it again puts the object exactly on
    // the path.
    result.SetTranslation(m_current_position);
    ApplyMovement(result);
}

void Spline::AdvanceTime(float dt)
{
    // Without a moved object the frame is skipped but the spline stays active. Two control points
    // are the least that make a segment.
    if (!GetMovedObject() || m_control_points.GetCount() < 2) return;
    float step = PaceSpeed() * dt;
    // N control points make N - 1 segments, so this index lies past the last one and the run is
    // over.
    if (m_current_segment >= m_control_points.GetCount() - 1) {
        Deactivate();
        return;
    }
    // PaceSpeed never returns zero, so this catches a frame of no duration. It also keeps the
    // division by len below from having a zero divisor.
    if (step == 0.0f) return;

    const Spline* master = m_master ? nullptr : GetMasterSpline();
    if (master && m_next_sync_point < m_sync_points.GetCount()) {
        const spSyncPoint* own = m_sync_points[m_next_sync_point];
        if (const spSyncPoint* theirs = master->GetSyncPoint(own->getSync_id())) {
            // Both splines run at the master's speed, so scaling the step by the ratio of
            // remaining distances brings them to their sync points together. With 30 left here and
            // 20 for the master the factor is 1.5. Once either has reached its point the cursor
            // moves on and the last factor serves for this step.
            const float own_remaining = own->GetPathDistance() - m_distance_travelled;
            const float master_remaining = theirs->GetPathDistance() - master->m_distance_travelled;
            if (own_remaining <= 0.0f || master_remaining <= 0.0f) ++m_next_sync_point;
            else m_sync_factor = own_remaining / master_remaining;
            step *= m_sync_factor;
        }
    }
    if (m_current_parameter < 0.0f || m_current_parameter > 1.0f) m_current_parameter = 0.0f;

    // The curve parameter does not run evenly with distance, so a trial move of dt in the
    // parameter measures the local scale. Copies are used because GetSplinePos writes both back.
    float probe_t = m_current_parameter + dt;
    int probe_segment = m_current_segment;
    VECTOR3 probe;
    VECTOR3 tangent;
    // A trial that runs off the path ends the movement before the real step is taken.
    if (!GetSplinePos(probe_t, probe_segment, probe, tangent)) {
        Deactivate();
        return;
    }
    float len = mtLength(probe - m_current_position);
    if (len == 0.0f) len = step;
    // Scales the trial to the wanted length: with dt = 0.02, a trial chord of 0.5 and a step of
    // 0.1, the parameter grows by 0.004.
    m_current_parameter += dt * step / len;
    VECTOR3 position;
    if (!GetSplinePos(m_current_parameter, m_current_segment, position, tangent)) {
        Deactivate();
        return;
    }
    // Adds up chords, as ComputePathDistances does, so the result can be compared with the
    // distances stored in the points.
    m_distance_travelled += mtLength(position - m_current_position);
    m_current_position = position;

    // The turn must come before Orient, which reads m_rotation. A trigger fires before this
    // frame's matrix is applied, and Orient still runs if that trigger deactivates the spline.
    TurnTowardsRotationPoint();
    PassTriggerPoint();
    Orient(tangent);
}
