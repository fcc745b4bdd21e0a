// TrackLine.cpp: track lines, their save state, and the script and camera-switch key points.
#include "scene/TrackLine.h"

#include <cstdio>
#include <cstring>

#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "scene/CutsceneSeam.h"
#include "scene/TrackObject.h"
#include "script/ScriptFileSource.h"
#include "script/luaScript.h"
#include "script/luaScriptFile.h"
#include "world/World.h"

namespace {

// The first byte of a compiled Lua chunk: such bytes are never taken from a level file.
constexpr char kCompiledChunkMark = 0x1B;
// The script name buffer of scripts (the object layer's size).
constexpr size_t kScriptNameBuffer = 260;

// Exactly these two types pass, and null does not; the casts in KeyPointCameraSwitch::Activate
// rest on this test.
bool IsCamera(BaseObject* object)
{
    return object && (object->GetType() == OT_CAMERA || object->GetType() == OT_GP_RAIL_CAMERA);
}

}  // namespace

// Copied by size, so zero bytes inside the text survive. An empty result stands for every failure:
// no source, no name, no file or no buffer.
std::string RegisteredScriptSource(const std::string& name)
{
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    if (!source || name.empty()) return {};
    SPtrReference<luaScriptFile> file = source->get(name.c_str());
    if (!file || !file->GetBuffer()) return {};
    return std::string(file->GetBuffer(), file->GetBufferSize());
}

bool RegisterScriptSource(const std::string& name, const std::string& source)
{
    // The empty test comes first so that the first byte is read only when there is one.
    if (source.empty() || source[0] == kCompiledChunkMark || name.empty()) return false;
    tvk::ScriptFileSource* files = tvk::GetScriptFileSource();
    if (!files) return false;
    return !files->add(name.c_str(), source.data(), uint32_t(source.size()), Resource::Category(0)).isNull();
}

// ---- KeyPointScript

KeyPointScript::KeyPointScript(const KeyPointScript& other) : KeyPointBase(other)
{
    // The code is looked up under the other key point's name and registered under the one this
    // copy reports. An unregistered or empty source is skipped.
    const std::string code = RegisteredScriptSource(other.GetScriptName());
    if (!code.empty()) RegisterScriptSource(GetScriptName(), code);
}

void KeyPointScript::Activate()
{
    if (m_script) m_script->callMain();
}

std::string KeyPointScript::GetScriptName() const
{
    // Without a name of its own the script gets one built from the class name and the key point's
    // id, ending in "- 12]" for id 12. This is the name its source is registered under, so both
    // must be formed here.
    if (!m_name.empty()) return m_name;
    char text[64];
    std::snprintf(text, sizeof text, "[%s - %d]", CLASS_NAME, int(GetUniqID()));
    return text;
}

// The buffer must hold kScriptNameBuffer bytes. A longer name is cut to 259 characters and still
// reported as true.
bool KeyPointScript::GetScriptName(char* buffer) const
{
    if (!buffer) return false;
    std::snprintf(buffer, kScriptNameBuffer, "%s", GetScriptName().c_str());
    return true;
}

// ---- KeyPointCameraSwitch

void KeyPointCameraSwitch::Activate()
{
    using tvk::CutsceneSeam;
    // Everything the decisions below depend on is read before the first change, since switching
    // cameras alters what the world reports as current.
    TrackObject* track = GetOwner();
    BaseObject* player = CutsceneSeam::Player();
    const bool controller = CutsceneSeam::Any([](CutsceneSeam& s) { return s.HasPlayerController(); });
    const bool third_person = CutsceneSeam::Any([](CutsceneSeam& s) { return s.IsThirdPersonCombat(); });
    World* world = BaseObject::GetWorld();
    BaseObject* target = BaseObject::GetObjectFromID(GetObjID());
    // Null also when the current view is not a Camera; the blend and the field of view hand-over
    // are then skipped.
    auto* current = world ? dynamic_cast<Camera*>(world->GetCurrentCamera()) : nullptr;

    // A target that is a camera enters the cutscene view; anything else, a missing object
    // included, leads back to the player's view below.
    if (IsCamera(target)) {
        g_cutscene_camera_view = track && track->GetPlayerCamera();
        auto* camera = static_cast<TransformObject*>(target);
        // Blends only when leaving the player's own camera; a switch from one cutscene camera to
        // another is a plain cut.
        if (track && track->GetBlendInPlayerCamera() && player && current && current == CutsceneSeam::PlayerCamera()) {
            track->StartCameraBlend(current->GetCurrentMatrix(), track->GetBlendInPlayerCameraTime());
            // The new camera is put where the view is now before it becomes current, so the blend
            // starts without a jump.
            camera->SetCurrentMatrix(current->GetCurrentMatrix());
        }
        // Without a player controller, or in third person combat, the world keeps its camera, yet
        // the view and input changes below still take place.
        if (controller && !third_person && world) world->SetCurrentCamera(static_cast<ClipObject*>(target));
        if (g_cutscene_camera_view && player) {
            CutsceneSeam::ForEach([](CutsceneSeam& s) {
                s.EnterCutsceneView();
                s.SetMaskInput(TrackObject::ALL_INPUT);
            });
        }
        return;
    }
    // Cleared before the early return, so the flag drops even when there is no track or player to
    // restore.
    g_cutscene_camera_view = false;
    if (!track || !track->GetPlayerCamera() || !player) return;
    // Taken before the player's camera becomes current, so the seams are told the view being left,
    // or the identity matrix when there was no camera.
    const MATRIX4 view = current ? current->GetCurrentMatrix() : MATRIX4::IdentityMatrix;
    CutsceneSeam::ForEach([&](CutsceneSeam& s) { s.LeaveCutsceneView(view); });
    if (controller && !third_person && world) {
        if (Camera* own = CutsceneSeam::PlayerCamera()) {
            if (current && CutsceneSeam::Any([](CutsceneSeam& s) { return s.IsRailMod(); })) {
                // In this mode the player's camera takes over the field of view of the camera
                // being left, before it becomes current.
                own->SetOrginalFov(current->GetFov());
                own->MarkChanged();
            }
            world->SetCurrentCamera(own);
        }
    }
    // Undoes the input mask set on entering, whether or not the camera was switched above.
    CutsceneSeam::ForEach([](CutsceneSeam& s) {
        s.ClearMaskInput(TrackObject::ALL_INPUT);
        s.SetFrameMaskInput();
        s.UpdateAnimationMixerPos();
    });
}

// ---- TrackLine

TrackLine::TrackLine(const TrackLine& other)
    : m_name(other.m_name),
      m_color(other.m_color),
      m_type(other.m_type),
      m_id(other.m_id),
      m_object_id(other.m_object_id),
      m_cursor(other.m_cursor),
      m_value_type(other.m_value_type),
      m_transform(other.m_transform),
      m_editor_flag(other.m_editor_flag),
      m_material_marker(other.m_material_marker)
{
    // Each line deletes its own key points, so sharing the pointers would delete them twice. The
    // edit key and the talk mark are not taken over from the other line.
    for (const KeyPointBase* key : other.m_key_points) m_key_points.Add(key->CreateNewCopy());
}

TrackLine::~TrackLine()
{
    Reset();
    m_key_points.Free();
}

// An unknown type yields a plain KeyPointBase rather than null. The caller owns the result.
KeyPointBase* TrackLine::CreateKeyPoint(uint8_t line_type)
{
    switch (line_type) {
    case TYPE_SCRIPT: return new KeyPointScript();
    case TYPE_PATH: return new KeyPointPath();
    case TYPE_PARAMETER: return new KeyPointParam();
    case TYPE_CAMERA_SWITCH: return new KeyPointCameraSwitch();
    case TYPE_EXPRESSION: return new KeyPointExpression();
    default: return new KeyPointBase();
    }
}

void TrackLine::Reset()
{
    for (KeyPointBase* key : m_key_points) delete key;
    m_key_points.Clear();
    // It may point at one of the key points just deleted.
    m_edit_key = nullptr;
    // The mark is dropped afterwards, so a second Reset, such as the destructor's, does not
    // release the talk again.
    if (m_talk) tvk::CutsceneSeam::ForEach([this](tvk::CutsceneSeam& s) { s.ReleaseExpressionTalk(*this); });
    m_talk = false;
}

// NO_OBJECT is skipped so that the marker cannot win as the highest id. The result is 0 when no
// key point names an object.
uint32_t TrackLine::GetMaxKeyObjID() const
{
    uint32_t best = 0;
    for (const KeyPointBase* key : m_key_points)
        if (key->GetObjID() != KeyPointBase::NO_OBJECT && key->GetObjID() > best) best = key->GetObjID();
    return best;
}

BaseObject* TrackLine::GetTrackObject() const
{
    return BaseObject::GetObjectFromID(m_object_id);
}

// The order is count, key points in list order, then cursor; LoadState reads exactly this
// sequence.
bool TrackLine::SaveState(scStream& stream)
{
    if (!stream.WritePackedWord(uint32_t(m_key_points.GetCount()))) return false;
    for (KeyPointBase* key : m_key_points)
        if (!key->SaveState(stream)) return false;
    return stream.WriteDWord(uint32_t(m_cursor));
}

// The key points must already exist: the state is laid over them, and a different count is refused
// before any is touched. A failure further on leaves the earlier key points already changed.
bool TrackLine::LoadState(scStream& stream)
{
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count) || int(count) != m_key_points.GetCount()) return false;
    for (KeyPointBase* key : m_key_points)
        if (!key->LoadState(stream)) return false;
    uint32_t cursor = 0;
    if (!stream.ReadDWord(cursor)) return false;
    // A cursor outside the line would only mean that every key point has been processed.
    const int32_t value = int32_t(cursor);
    // With 5 key points a stored 9 becomes 5, and a stored 0xFFFFFFFF reads as -1 and becomes 0.
    m_cursor = value < 0 ? 0 : (value > m_key_points.GetCount() ? m_key_points.GetCount() : value);
    return true;
}
