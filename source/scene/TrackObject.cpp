// TrackObject.cpp: the track object's start, frame, runs and camera blends.
#include "scene/TrackObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "scene/Camera.h"
#include "scene/CutsceneSeam.h"
#include "scene/EvalFunction.h"
#include "scene/TrackLine.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "world/World.h"

using tvk::CutsceneSeam;

// Plays a cutscene track: level start prepares the lines, activation rewinds them, and frame
// updates turn due key points into calls and running evaluation functions. In a frame, ScanLines
// moves the line cursors, starts runs and collects due keys; SetTrackTime then writes the runs'
// values into their objects, BlendOut eases the camera towards the player's view, and the due keys
// fire last. The static active-track pointer lets a track take over from the one before it.
// Functions refer to lines and key points, so they must be deleted before the lines are.
TrackObject* TrackObject::s_active_track_object = nullptr;
bool g_cutscene_camera_view = false;

namespace {

// Declared ahead because the registry takes this function in its initializer while the function
// body uses the registry.
void ReleaseTrackObjectProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_track_object_registry{&ReleaseTrackObjectProperty};
void ReleaseTrackObjectProperty(OrrimBaseProperty* property) { s_track_object_registry.Remove(property); }

// The cast has no type check, so the property callbacks below must be handed a TrackObject and
// nothing else.
TrackObject& AsTrackObject(void* object) { return *static_cast<TrackObject*>(object); }

// A key point time at or beyond the start of the track counts from this tick on.
constexpr float kImmediateTick = 0.0001f;

Camera* CurrentCamera()
{
    World* world = BaseObject::GetWorld();
    // Null when there is no world, no current camera, or the current view object is not a Camera;
    // callers test for it.
    return world ? dynamic_cast<Camera*>(world->GetCurrentCamera()) : nullptr;
}

bool IsCameraType(BaseObject* object)
{
    return object && (object->GetType() == OT_CAMERA || object->GetType() == OT_GP_RAIL_CAMERA);
}

// The type code of the object's property of that name; -1 when it has none.
int32_t PropertyTypeOf(BaseObject& object, const char* name)
{
    // Builds the object's whole value map for a single lookup, which is why the type is stored on
    // the line by PrepareLineValues instead of being asked for each frame.
    tvk::PropertyValueMap values;
    object.getPropertiesValueMap(values);
    auto it = values.Find(baseString(name));
    return it.IsEnd() ? -1 : int32_t(it.GetValue().type);
}

// Through the property table's text form, which leaves a property of another type alone (with
// its log line); nine significant digits carry a float exactly.
void SetPropertyAsText(BaseObject& object, const char* name, float value)
{
    // The longest text "%.9g" gives for a finite float is about 15 characters, such as
    // -1.17549435e-38, so 32 bytes leave room.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    tvk::PropertyValueMap values;
    OrrimPropertyValue entry;
    entry.type = ORRIM_PROPERTY_FLOAT;
    entry.text = text;
    values.Insert(baseString(name), entry);
    object.setPropertiesValueMap(values);
}

// A parameter line sets its property every frame: a float property takes the value straight
// through its setter, as its text would have given it; anything else goes the text way.
void SetFloatProperty(BaseObject& object, TrackLine& line, float value)
{
    // The slot belongs to the line and remembers where the property was found, so the lookup by
    // name need not be repeated every frame.
    if (!object.setFloatProperty(line.GetName(), value, line.PropertySlot())) SetPropertyAsText(object, line.GetName(), value);
}

}  // namespace

TrackObject::TrackObject()
{
    SetType(OT_TRACKOBJECT);
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_track_object_registry;
    r.Declare<bool>(table, "AutoActivate", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsTrackObject(o).m_auto_activate = *v; },
                    [](void* o) { return AsTrackObject(o).m_auto_activate; });
    r.Declare<bool>(table, "Player Camera", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsTrackObject(o).m_player_camera = *v; },
                    [](void* o) { return AsTrackObject(o).m_player_camera; });
    r.Declare<bool>(table, "Level End", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsTrackObject(o).m_level_end = *v; },
                    [](void* o) { return AsTrackObject(o).m_level_end; });
    r.Declare<bool>(table, "Can Skip", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsTrackObject(o).m_can_skip = *v; },
                    [](void* o) { return AsTrackObject(o).m_can_skip; });
    r.Declare<bool>(table, "Blend Player Cam", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsTrackObject(o).m_blend_in = *v; },
                    [](void* o) { return AsTrackObject(o).m_blend_in; });
    r.Declare<bool>(table, "Blend Out Player Cam", ORRIM_PROPERTY_BOOL,
                    [](void* o, const bool* v) { AsTrackObject(o).m_blend_out = *v; },
                    [](void* o) { return AsTrackObject(o).m_blend_out; });
    r.Declare<float>(table, "Blend In Time", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsTrackObject(o).m_blend_in_time = *v; },
                     [](void* o) { return AsTrackObject(o).m_blend_in_time; });
    r.Declare<float>(table, "Blend Out Time", ORRIM_PROPERTY_FLOAT,
                     [](void* o, const float* v) { AsTrackObject(o).m_blend_out_time = *v; },
                     [](void* o) { return AsTrackObject(o).m_blend_out_time; });
    r.Declare<float>(table, "Skip Timeout", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsTrackObject(o).m_skip_timeout = *v; },
                     [](void* o) { return AsTrackObject(o).m_skip_timeout; });
}

TrackObject::~TrackObject()
{
    // The order matters: functions hold pointers into the lines, and DeleteScripts walks the
    // script lines to find its instances, so the lines go last.
    DeleteFunctions();
    DeleteScripts();
    DeleteTrackLines();
    if (s_active_track_object == this) s_active_track_object = nullptr;
}

// Gives null instead of throwing when memory runs out.
BaseObject* TrackObject::createNew() { return new (std::nothrow) TrackObject(); }

void TrackObject::ResetStatics()
{
    s_active_track_object = nullptr;
    g_cutscene_camera_view = false;
}

void TrackObject::DeleteTrackLines()
{
    for (TrackLine* line : m_lines) delete line;
    m_lines.Free();
}

void TrackObject::DeleteFunctions()
{
    for (EvalFunction* f : m_functions) delete f;
    m_functions.Free();
}

void TrackObject::DeleteScripts()
{
    // The manager may already be gone at shutdown; the key points' pointers are still cleared
    // then.
    luaScriptManager* scripts = luaScriptManager::getInstance();
    for (TrackLine* line : m_lines) {
        if (!line->IsType(TrackLine::TYPE_SCRIPT)) continue;
        for (KeyPointBase* key : line->GetKeyPoints()) {
            auto* script_key = static_cast<KeyPointScript*>(key);
            if (script_key->GetScript() && scripts) scripts->destroyScript(script_key->GetScript());
            // Clearing the pointer makes the key point non-activable and lets a later Initialize
            // create a new instance for it.
            script_key->SetScript(nullptr);
        }
    }
}

// ---- Queries

float TrackObject::GetLength() const
{
    // Looks at the last key of each camera-switch line, which relies on keys being in time order.
    // Without camera switches the length is 0, so BlendOut does nothing once the tick has moved
    // past 0.
    float length = 0.0f;
    for (const TrackLine* line : m_lines)
        if (line->IsType(TrackLine::TYPE_CAMERA_SWITCH) && !line->GetKeyPoints().IsEmpty())
            length = std::max(length, line->GetKeyPoints()[line->GetKeyPoints().GetCount() - 1]->GetTime());
    return length;
}

float TrackObject::GetEndTime() const
{
    // Checks every key of every line, so unlike GetLength it depends neither on key order nor on
    // line type.
    float end = 0.0f;
    for (const TrackLine* line : m_lines)
        for (const KeyPointBase* key : line->GetKeyPoints()) end = std::max(end, key->GetTime());
    return end;
}

bool TrackObject::IsRailMod() const
{
    return CutsceneSeam::Player() && CutsceneSeam::Any([](CutsceneSeam& s) { return s.IsRailMod(); });
}

bool TrackObject::IsRailModCamera(BaseObject* object) const
{
    if (!object || object->GetType() != OT_GP_RAIL_CAMERA || !CutsceneSeam::Player()) return false;
    return CutsceneSeam::Any([object](CutsceneSeam& s) { return s.IsRailModCamera(object); });
}

TrackLine* TrackObject::GetTrackForKey(const KeyPointBase* key) const
{
    // Compares pointers, not contents: a copied key point is not found in the line of its source.
    for (TrackLine* line : m_lines)
        for (const KeyPointBase* k : line->GetKeyPoints())
            if (k == key) return line;
    return nullptr;
}

// ---- Level start

void TrackObject::PrepareLineValues()
{
    // Line order carries the hierarchy: a parameter line belongs to the nearest object or material
    // line above it, so this value is carried from line to line.
    uint8_t parent = 0;
    for (TrackLine* line : m_lines) {
        if (line->IsParent()) parent = line->GetType();
        if (line->IsType(TrackLine::TYPE_PATH)) {
            line->SetTransformFlag(true);
            line->SetValueType(EvalFunction::VALUE_TRANSFORM);
        } else if (line->IsType(TrackLine::TYPE_PARAMETER)) {
            if (parent == TrackLine::TYPE_MATERIAL) {
                line->SetMaterialMarker(TrackLine::MATERIAL_MARKER);
                // A material parameter keeps the value type it has. SetTrackTime tests the marker
                // so that such a value is not written as an object property.
                continue;
            }
            BaseObject* object = line->GetTrackObject();
            if (!object) continue;
            // A name the object lacks gives -1. With the transform flag off, AddFunction then
            // starts no run, though the line's cursor still advances and the track can end.
            line->SetValueType(PropertyTypeOf(*object, line->GetName()));
            line->SetTransformFlag(false);
        }
    }
}

void TrackObject::Initialize()
{
    TransformObject::Initialize();
    m_blend_remaining = m_blend_duration = 0.0f;
    luaScriptManager* scripts = luaScriptManager::getInstance();
    for (TrackLine* line : m_lines) {
        if (line->IsType(TrackLine::TYPE_SCRIPT) && scripts) {
            for (KeyPointBase* key : line->GetKeyPoints()) {
                auto* script_key = static_cast<KeyPointScript*>(key);
                // A key point that already has its instance is left alone, so repeated
                // initialization does not run its file again.
                if (script_key->GetScript()) continue;
                luaScript* script = scripts->createNewScript(script_key);
                // The instance is stored before its file runs; the null check after it covers a
                // manager that could not create one.
                script_key->SetScript(script);
                if (script) script->runFile(script_key->GetScriptName().c_str());
            }
        } else if (line->IsType(TrackLine::TYPE_EXPRESSION)) {
            BaseObject* object = line->GetTrackObject();
            if (object && (object->GetType() == OT_ACTOR || object->GetType() == OT_MESH))
                line->SetTalkSystem(CutsceneSeam::Any([&](CutsceneSeam& s) { return s.StartExpressionTalk(*line, *object); }));
        }
    }
    // Value types must be known before the first frame, since AddFunction refuses lines without
    // one; so this comes before a possible automatic activation.
    PrepareLineValues();
    if (m_auto_activate) Activate();
}

void TrackObject::Reset()
{
    TransformObject::Reset();
    DeleteFunctions();
    DeleteScripts();
    for (TrackLine* line : m_lines) {
        // Only lines for which a talk system was built are released, and clearing the flag keeps
        // ScanLines from advancing it afterwards.
        if (!line->HasTalkSystem()) continue;
        CutsceneSeam::ForEach([line](CutsceneSeam& s) { s.ReleaseExpressionTalk(*line); });
        line->SetTalkSystem(false);
    }
}

void TrackObject::Activate()
{
    BaseObject::Activate();
    // When one track follows another, the player's input may still be masked by the first, so its
    // saved mask is passed on instead of being read again. This must happen before the active
    // pointer is overwritten below.
    if (s_active_track_object) {
        m_input_mask = s_active_track_object->m_input_mask;
    } else {
        CutsceneSeam::ForEach([](CutsceneSeam& s) { s.SwitchNightVisionOff(); });
        m_input_mask = CutsceneSeam::PlayerMaskInput();
    }
    // Starting value for the field-of-view fade in BlendOut, which refreshes it until the fade
    // begins.
    if (Camera* current = CurrentCamera()) m_captured_fov = current->GetFov();
    if (CutsceneSeam::Any([](CutsceneSeam& s) { return s.HasActiveWeapon(); }))
        CutsceneSeam::ForEach([](CutsceneSeam& s) { s.LeaveAimAndResetWeapon(); });
    s_active_track_object = this;
    World* world = BaseObject::GetWorld();
    if (world) world->RegisterObjectToAdvanceTime(this);
    m_tick_count = 0.0f;
    for (TrackLine* line : m_lines) line->SetCursor(0);
    // Single-track playback ignores camera switches in ScanLines, so the chosen line's camera is
    // made current here, if its object is one.
    if (m_single_track >= 0 && m_single_track < m_lines.GetCount() && world) {
        BaseObject* object = m_lines[m_single_track]->GetTrackObject();
        if (IsCameraType(object)) world->SetCurrentCamera(static_cast<ClipObject*>(object));
    }
    // Stored once per activation; BlendOut measures the time left against it.
    m_length = GetLength();
    if (IsRailMod() && m_blend_in) {
        Camera* current = CurrentCamera();
        for (TrackLine* line : m_lines) {
            if (!line->IsType(TrackLine::TYPE_OBJECT) || !IsRailModCamera(line->GetTrackObject()) || !current) continue;
            // The current view is saved as the blend's start and the rail camera is moved to it,
            // so the first frame shows no jump. The loop stops at the first line with a rail
            // camera. A blend-in time of 0 leaves the blend off.
            StartCameraBlend(current->GetCurrentMatrix(), m_blend_in_time);
            static_cast<TransformObject*>(line->GetTrackObject())->SetCurrentMatrix(current->GetCurrentMatrix());
            break;
        }
    }
}

void TrackObject::Deactivate()
{
    BaseObject::Deactivate();
    if (World* world = BaseObject::GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    // Another track may have become active in the meantime, and its pointer must not be cleared.
    if (s_active_track_object == this) s_active_track_object = nullptr;
    if (m_player_camera) g_cutscene_camera_view = false;
}

// ---- Runs

int TrackObject::CountRun(TrackLine& line, int first, int& cursor) const
{
    // Returns how many keys the run spans and sets the cursor to where the next run starts. A key
    // of another type ends the run but is counted as its end point: types A, A, B from index 0
    // give n = 3 and cursor = 2, so B also opens the next run. A key with another object id ends
    // the run uncounted.
    SimpleListDynamic<KeyPointBase*, 4, 0>& keys = line.GetKeyPoints();
    const int count = keys.GetCount();
    uint32_t object_id = keys[first]->GetObjID();
    const uint8_t type = keys[first]->GetType();
    int n = 0;
    cursor = first;
    for (int i = first; i < count; ++i) {
        const KeyPointBase* key = keys[i];
        // Keys without an object id fit any run; the first id met becomes the run's id, and later
        // keys are compared with it.
        if (object_id == KeyPointBase::NO_OBJECT) object_id = key->GetObjID();
        if (key->GetObjID() != object_id && key->GetObjID() != KeyPointBase::NO_OBJECT) break;
        ++n;
        if (key->GetType() != type) break;  // counted, and the start of the next run
        cursor = i + 1;
    }
    return n;
}

void TrackObject::AddFunction(TrackLine& line, int first, int count, MATRIX4* parent)
{
    // An unknown value type (-1) is accepted only for transforms, since there would be no way to
    // interpret the result otherwise.
    if (count <= 0 || (line.GetValueType() == -1 && !line.GetTransformFlag())) return;
    auto* f = new EvalFunction();
    KeyPointBase** points = line.GetKeyPoints().GetData() + first;
    f->Init(points, count, points[0]->GetType(), line.GetValueType(), line.GetTransformFlag(), &line, parent);
    // The cache is keyed by the index of the run's first key, so starting the same run again finds
    // what was derived before.
    f->ShareCache(&line.RunCache(first));
    f->Activate(m_tick_count);
    m_functions.Add(f);
}

void TrackObject::ScanLines(float dt, bool& unfinished, SimpleListDynamic<KeyPointBase*, 4, 0>& due)
{
    const ClipObject* current = BaseObject::GetWorld() ? BaseObject::GetWorld()->GetCurrentCamera() : nullptr;
    for (TrackLine* line : m_lines) {
        // Skipped before the unfinished test, so ignored camera switches do not keep a
        // single-track playback alive.
        if (m_single_track >= 0 && line->IsType(TrackLine::TYPE_CAMERA_SWITCH)) continue;
        SimpleListDynamic<KeyPointBase*, 4, 0>& keys = line->GetKeyPoints();
        const int count = keys.GetCount();
        int cursor = line->GetCursor();
        if (line->HasTalkSystem()) {
            const bool playing = CutsceneSeam::Any([&](CutsceneSeam& s) { return s.AdvanceExpressionTalk(*line, dt); });
            if (count > 0 && m_tick_count >= keys[0]->GetTime())
                CutsceneSeam::ForEach([playing](CutsceneSeam& s) { s.SetTrackObjectExpression(playing); });
        }
        if (line->IsType(TrackLine::TYPE_PATH) || line->IsType(TrackLine::TYPE_PARAMETER)) {
            // A cursor at the end means the last run was already started; from then on the running
            // function, not the line, keeps the track active.
            if (cursor >= count) continue;
            unfinished = true;
            // A path on the current camera starts at once, even before its first key's time, so
            // that the view is already on the path. This holds only for the line's first run.
            const bool drives_current = cursor == 0 && line->IsType(TrackLine::TYPE_PATH) &&
                                        line->GetTrackObjID() != TrackLine::NO_ID && current &&
                                        line->GetTrackObjID() == current->GetID();
            if (m_tick_count < keys[cursor]->GetTime() && !drives_current) continue;
            int next = cursor;
            const int n = CountRun(*line, cursor, next);
            // CountRun moves the cursor at least one key on, so a run is started once. At most one
            // run per line starts in a frame.
            line->SetCursor(next);
            AddFunction(*line, cursor, n, &m_sway);
            continue;
        }
        if (cursor < count) unfinished = true;
        // Several keys can fall due in one long frame; the loop takes them all and passes over
        // those that cannot be activated.
        while (cursor < count && keys[cursor]->GetTime() <= m_tick_count) {
            KeyPointBase* key = keys[cursor];
            if (key->IsActivable()) {
                // At the very start a camera switch takes effect during the scan, before
                // SetTrackTime and BlendOut ask for the current camera. Other keys wait until the
                // frame's values are written.
                if (m_tick_count < kImmediateTick && line->IsType(TrackLine::TYPE_CAMERA_SWITCH)) key->Activate();
                else due.Add(key);
            }
            ++cursor;
        }
        line->SetCursor(cursor);
    }
}

void TrackObject::AdvanceTime(float dt)
{
    m_tick_count += dt;
    // Reset each frame before the hands update fills it. Runs started by ScanLines get this matrix
    // as their parent, so it has to be ready before they are evaluated.
    m_sway = MATRIX4::IdentityMatrix;
    if (CutsceneSeam::PlayerCamera()) CutsceneSeam::ForEach([&](CutsceneSeam& s) { s.UpdateHands(dt, m_sway); });

    bool unfinished = false;
    SimpleListDynamic<KeyPointBase*, 4, 0> due;
    // Scanning first means a run that starts in this frame is also evaluated in it.
    ScanLines(dt, unfinished, due);
    SetTrackTime(m_tick_count);
    BlendOut();
    // Lowered after evaluation, so the first frame uses the full start pose. Clamping to exactly 0
    // matters because the blend tests compare with 0.0f.
    if (m_blend_remaining != 0.0f && m_blend_duration != 0.0f) m_blend_remaining = std::max(0.0f, m_blend_remaining - dt);

    // Whole milliseconds order the key points that fell due in this frame.
    std::stable_sort(due.begin(), due.end(), [](const KeyPointBase* a, const KeyPointBase* b) {
        // Times 1.0001 and 1.0004 both become 1000 and count as equal; the stable sort then keeps
        // them in line order.
        return int32_t(a->GetTime() * 1000.0f) < int32_t(b->GetTime() * 1000.0f);
    });
    for (KeyPointBase* key : due) key->Activate();

    if (m_player_camera && g_cutscene_camera_view && CutsceneSeam::Player())
        CutsceneSeam::ForEach([](CutsceneSeam& s) { s.UpdateAnimationMixerPos(); });
    // The flag was set before cursors moved, so the frame that takes the last key still counts as
    // unfinished. The track ends in a later frame, once no function is left.
    if (!unfinished && m_functions.IsEmpty()) Deactivate();
    // The camera is asked for again because a key activated above may have switched it.
    if (Camera* current = CurrentCamera()) {
        m_last_camera_position = current->GetCurrentMatrix().GetTranslation();
        current->GetCurrentMatrix().GetRotation(m_last_camera_rotation_out);
    }
}

void TrackObject::BlendOut()
{
    Camera* own = CutsceneSeam::PlayerCamera();
    Camera* current = CurrentCamera();
    // Nothing to blend when the player's own camera is already the view, or when the last camera
    // switch lies behind.
    if (!own || !current || own == current || m_tick_count > m_length) return;
    // Weight of the cutscene camera: with length 10 and blend-out time 2, tick 7 gives 1 after
    // clamping, tick 9 gives 0.5 and tick 10 gives 0.
    const float w = m_blend_out_time > 0.0f ? std::clamp((m_length - m_tick_count) / m_blend_out_time, 0.0f, 1.0f) : 1.0f;
    VECTOR3 angles;
    current->GetCurrentMatrix().GetRotation(angles);
    // How far the camera turned since the last call. The stored angles are updated before the
    // exits below, so the difference does not build up while no blend is running.
    const VECTOR3 delta = angles - m_last_camera_rotation;
    m_last_camera_rotation = angles;
    if (!m_blend_out || m_blend_out_time <= 0.0f) return;
    if (w >= 1.0f) {
        // Until the fade starts, the latest field of view is kept, so the fade begins from the one
        // last shown.
        m_captured_fov = current->GetFov();
        return;
    }
    QUAT q_cam;
    mtMatrixToQuat(current->GetCurrentMatrix(), q_cam);
    VECTOR3 player_angles;
    if (!CutsceneSeam::Any([&](CutsceneSeam& s) { return s.GetCameraRotation(player_angles); })) return;
    MATRIX4 player_rotation;
    // The camera's own turning is added to the player's rotation, so the blend target follows the
    // cutscene's movement.
    player_rotation.SetRotation(player_angles + delta);
    QUAT q_player;
    mtMatrixToQuat(player_rotation, q_player);
    QUAT q;
    mtSlerp(q, q_player, q_cam, w);
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    VECTOR3 blended;
    m.GetRotation(blended);
    // Roll is dropped, since the player is given only the first two angles below.
    blended.z = 0.0f;
    MATRIX4 result;
    result.SetRotation(blended);
    // Only the rotation is blended; the position stays that of the cutscene camera.
    result.SetTranslation(current->GetCurrentMatrix().GetTranslation());
    current->SetCurrentMatrix(result);
    CutsceneSeam::ForEach([&](CutsceneSeam& s) {
        s.SetRotationFromCamera(VECTOR3(blended.x, blended.y, 0.0f));
        // With the player's camera at 60, a captured value of 40 and w = 0.25, the result is 0.75
        // * 60 + 0.25 * 40 = 55.
        s.AddFOVOneFrame(0, (1.0f - w) * own->GetFov() + w * m_captured_fov);
    });
}

void TrackObject::SetTrackTime(float t)
{
    // Raw output for either a matrix or a float; the value is copied out with memcpy according to
    // the function's kind.
    alignas(16) unsigned char buffer[EvalFunction::OUTPUT_BYTES];
    Camera* current = CurrentCamera();
    for (int i = 0; i < m_functions.GetCount();) {
        EvalFunction* f = m_functions[i];
        TrackLine* line = f->GetLine();
        // Resolved by id on each call, so an object that has disappeared yields null and its
        // function is removed below.
        BaseObject* object = line ? line->GetTrackObject() : nullptr;
        if (object) {
            f->SetTime(t, buffer);
            auto* transform = f->IsTransform() ? object->AsTransformObject() : nullptr;
            if (transform) {
                MATRIX4 m;
                std::memcpy(&m, buffer, sizeof(m));
                if (!m_transform_linked) TransformObject::DisableOneUpdate();
                const bool rail_camera = IsRailModCamera(object);
                // The blend applies to the camera in view or to a rail camera, and before the
                // matrix is stored, so the object and the rail seam receive the same blended pose.
                if (m_blend_remaining != 0.0f && (object == current || rail_camera)) BlendCameraMatrix(m);
                transform->SetCurrentMatrix(m);
                if (rail_camera) {
                    VECTOR3 position;
                    QUAT rotation;
                    mtAffinePartsFromMatrix(m, position, rotation);
                    CutsceneSeam::ForEach([&](CutsceneSeam& s) { s.SetTargetRotPos(position, rotation); });
                }
            } else if (!f->IsTransform() && line->GetMaterialMarker() != TrackLine::MATERIAL_MARKER &&
                       f->GetValueType() == EvalFunction::VALUE_FLOAT) {
                float value = 0.0f;
                std::memcpy(&value, buffer, sizeof(value));
                SetFloatProperty(*object, *line, value);
                if (IsRailModCamera(object) || (object == current && current))
                    CutsceneSeam::ForEach([value](CutsceneSeam& s) { s.AddFOVOneFrame(2, value); });
            }
        }
        // Tested after the value was applied, so a function that ends in this call still delivers
        // its final value.
        if (!f->IsActive() || !object) {
            delete f;
            m_functions.RemoveAt(i);
            // The index stays put because another function now occupies this slot.
            continue;
        }
        ++i;
    }
}

void TrackObject::FillEvalFunctions(float t)
{
    // Rebuilds the running functions for an arbitrary time without moving the line cursors.
    DeleteFunctions();
    PrepareLineValues();
    for (TrackLine* line : m_lines) {
        if (m_single_track >= 0 && line->IsType(TrackLine::TYPE_CAMERA_SWITCH)) continue;
        if (!line->IsType(TrackLine::TYPE_PATH) && !line->IsType(TrackLine::TYPE_PARAMETER)) continue;
        SimpleListDynamic<KeyPointBase*, 4, 0>& keys = line->GetKeyPoints();
        int i = -1;
        // Finds the key in force at t: for times 0, 2, 5 and t = 3 it is index 1, and for t = 7
        // the last one. Before the first key there is none and the line is skipped.
        for (int k = 0; k < keys.GetCount(); ++k)
            if (keys[k]->GetTime() <= t && (k + 1 == keys.GetCount() || t < keys[k + 1]->GetTime())) i = k;
        if (i < 0) continue;
        int first = i;
        // Walks back to the start of the run, since a function needs its keys from the first one
        // on, not from the middle.
        while (first > 0 && keys[first - 1]->GetObjID() == keys[i]->GetObjID() && keys[first - 1]->GetType() == keys[i]->GetType())
            --first;
        int next = first;
        // The next-run index is discarded, and no parent matrix is given, so hand sway has no part
        // here.
        AddFunction(*line, first, CountRun(*line, first, next), nullptr);
    }
}

// ---- Camera blend-in

void TrackObject::StartCameraBlend(const MATRIX4& matrix, float duration)
{
    // The start pose is split into position and rotation so the two can be interpolated
    // separately.
    mtAffinePartsFromMatrix(matrix, m_blend_start_position, m_blend_start_rotation);
    m_blend_remaining = m_blend_duration = duration;
}

void TrackObject::BlendCameraMatrix(MATRIX4& matrix) const
{
    if (m_blend_remaining == 0.0f || m_blend_duration == 0.0f) return;
    // Smoothstep easing: with 1.5 of 2 seconds remaining, a = 0.25 and w = 2.5 * 0.0625 = 0.15625,
    // so the motion starts and ends gently.
    const float a = 1.0f - m_blend_remaining / m_blend_duration;
    const float w = (3.0f - 2.0f * a) * a * a;
    VECTOR3 p;
    QUAT q;
    mtAffinePartsFromMatrix(matrix, p, q);
    QUAT blended;
    mtSlerp(blended, m_blend_start_rotation, q, w);
    mtMatrixFromAffineParts(matrix, m_blend_start_position + (p - m_blend_start_position) * w, blended);
}

// ---- Prefabs and copies

void TrackObject::Reindex(const SimpleListDynamic<int32_t, 4, 0>& ids, int32_t offset)
{
    BaseObject::Reindex(ids, offset);
    for (int i = 0; i < m_lines.GetCount();) {
        TrackLine* line = m_lines[i];
        const uint32_t id = line->GetTrackObjID();
        if (id != TrackLine::NO_ID) {
            // The list holds ids from before the shift, so the test comes first. With an offset of
            // 1000, a listed id 12 becomes 1012; a line whose id is not listed is dropped.
            if (ids.Find(int32_t(id)) < 0) {
                _LOG(0, 0, 0, "Error while reindexing trackobject with id %d. Line %d refers to object (id %d) not loaded with prefab.",
                     int(GetID()), i, int(id));
                m_lines.RemoveAt(i);
                delete line;
                // After a removal the index is not advanced, because the next line has moved into
                // this place.
                continue;
            }
            line->SetTrackObjID(id + uint32_t(offset));
        }
        if (line->IsType(TrackLine::TYPE_CAMERA_SWITCH)) {
            SimpleListDynamic<KeyPointBase*, 4, 0>& keys = line->GetKeyPoints();
            for (int k = 0; k < keys.GetCount();) {
                const uint32_t key_id = keys[k]->GetObjID();
                // A camera switch without an object is valid, so it is kept and its marker id must
                // not be shifted.
                if (key_id == KeyPointBase::NO_OBJECT) {
                    ++k;
                    continue;
                }
                if (ids.Find(int32_t(key_id)) < 0) {
                    _LOG(0, 0, 0,
                         "Error while reindexing trackobject with id %d. Line %d, keypoint %d refers to object (id %d) not loaded with prefab.",
                         int(GetID()), i, k, int(key_id));
                    delete keys[k];
                    keys.RemoveAt(k);
                    continue;
                }
                keys[k]->SetObjID(key_id + uint32_t(offset));
                ++k;
            }
        }
        ++i;
    }
}

void TrackObject::Clone(const TrackObject& source)
{
    // Lines are copied, not shared, because each track deletes its own. Length and input mask are
    // not copied; Activate sets them again.
    for (const TrackLine* line : source.m_lines) m_lines.Add(line->CreateNewCopy());
    m_tick_count = source.m_tick_count;
    m_single_track = source.m_single_track;
    m_auto_activate = source.m_auto_activate;
    m_transform_linked = source.m_transform_linked;
    m_player_camera = source.m_player_camera;
    m_level_end = source.m_level_end;
    m_can_skip = source.m_can_skip;
    m_blend_in = source.m_blend_in;
    m_blend_out = source.m_blend_out;
    m_blend_in_time = source.m_blend_in_time;
    m_blend_out_time = source.m_blend_out_time;
    m_skip_timeout = source.m_skip_timeout;
    m_blend_remaining = source.m_blend_remaining;
    m_blend_duration = source.m_blend_duration;
    m_blend_start_position = source.m_blend_start_position;
    m_blend_start_rotation = source.m_blend_start_rotation;
}
