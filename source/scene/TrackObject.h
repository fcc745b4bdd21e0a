// TrackObject.h: the level object that plays a timed sequence, cut-scenes and scripted camera
// moves (`TrackObject`, object type 28, script classes "TrackObject", "KeyPointBase" and
// "KeyPointScript").
//
// Its lines (TrackLine.h) move objects along paths and animate float properties through
// evaluation functions (EvalFunction.h), switch the world's current camera, run scripts and play
// facial expressions. While it runs it may take the player's view as a cut-scene (HUD hidden, all
// player input masked), blend the player's camera in and out, and end the level when skipped. At
// most one track object is the active one; `IsCutscene` tells the rest of the game whether a
// cut-scene is running for the player. What the track needs of the player, its weapon, the
// gameplay modes, dialogue and effects goes through tvk::CutsceneSeam (CutsceneSeam.h).
//
// `SkipCutscene` fast-forwards the world through the active track in 0.25 s steps; the loop is
// bounded by the track's remaining time plus 5 s, and by the steps that time takes (a clock
// scaled to 0 or paused steps 0 s), after which the track is stopped, the player's input restored
// and the fact logged.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"

class EvalFunction;
class KeyPointBase;
class TrackLine;

class TrackObject : public TransformObject {
public:
    // Every player input bit.
    static constexpr uint32_t ALL_INPUT = 0xFFF;
    static constexpr float DEFAULT_CAPTURED_FOV = 1.22f;
    // The fixed-step divisor of a skip (0.25 s steps at the default scale) and the slack of its
    // bound beyond the track's remaining time.
    static constexpr float SKIP_DIVISOR = 4.0f;
    static constexpr float SKIP_SLACK = 5.0f;

    TrackObject();
    ~TrackObject() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    // ---- BaseObject / TransformObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::LoadState;
    using TransformObject::SaveState;
    const char* getObjTypeName() override { return "TrackObject"; }
    void Reindex(const SimpleListDynamic<int32_t, 4, 0>& ids, int32_t offset) override;
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int LoadPhase2() override { return 0; }
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;

    // ---- Playing
    void SetTrackTime(float t);
    // Rebuilds the runs that hold time t (a restored track).
    void FillEvalFunctions(float t);
    // The latest last key point time of the camera-switch lines: when the view is handed back.
    float GetLength() const;
    // The latest key point time of any line (the whole track's span).
    float GetEndTime() const;
    void StartCameraBlend(const MATRIX4& matrix, float duration);
    void BlendCameraMatrix(MATRIX4& matrix) const;
    bool IsRailMod() const;
    bool IsRailModCamera(BaseObject* object) const;
    TrackLine* GetTrackForKey(const KeyPointBase* key) const;
    void Clone(const TrackObject& source);
    void DeleteTrackLines();
    void DeleteFunctions();
    void DeleteScripts();

    // ---- Fields
    SimpleListDynamic<TrackLine*, 4, 0>& GetTrackLines() { return m_lines; }
    // Takes ownership.
    void AddTrackLine(TrackLine* line) { m_lines.Add(line); }
    int GetEvalFunctionCount() const { return m_functions.GetCount(); }
    float GetTickCount() const { return m_tick_count; }
    int32_t GetSingleTrack() const { return m_single_track; }
    void SetSingleTrack(int32_t index) { m_single_track = index; }
    bool GetAutoActivate() const { return m_auto_activate; }
    void SetAutoActivate(bool on) { m_auto_activate = on; }
    bool GetTransformLinked() const { return m_transform_linked; }
    void SetTransformLinked(bool on) { m_transform_linked = on; }
    bool GetPlayerCamera() const { return m_player_camera; }
    void SetPlayerCamera(bool on) { m_player_camera = on; }
    bool getLevel_end() const { return m_level_end; }
    void setLevel_end(bool on) { m_level_end = on; }
    bool GetCanSkip() const { return m_can_skip; }
    void SetCanSkip(bool on) { m_can_skip = on; }
    bool GetBlendInPlayerCamera() const { return m_blend_in; }
    void SetBlendInPlayerCamera(bool on) { m_blend_in = on; }
    bool GetBlendOutPlayerCamera() const { return m_blend_out; }
    void SetBlendOutPlayerCamera(bool on) { m_blend_out = on; }
    float GetBlendInPlayerCameraTime() const { return m_blend_in_time; }
    void SetBlendInPlayerCameraTime(float t) { m_blend_in_time = t; }
    float GetBlendOutPlayerCameraTime() const { return m_blend_out_time; }
    void SetBlendOutPlayerCameraTime(float t) { m_blend_out_time = t; }
    float GetSkipTimeout() const { return m_skip_timeout; }
    void SetSkipTimeout(float t) { m_skip_timeout = t; }
    float GetBlendRemaining() const { return m_blend_remaining; }
    VECTOR3 GetLastCamPos() const { return m_last_camera_position; }
    VECTOR3 GetLastCamRot() const { return m_last_camera_rotation_out; }
    uint32_t GetInputMaskRecord() const { return m_input_mask; }

    // ---- The active track and cut-scenes
    static TrackObject* GetActiveTrackObject() { return s_active_track_object; }
    static void SetActiveTrackObject(TrackObject* track) { s_active_track_object = track; }
    static bool IsCutscene();
    static void SkipCutscene();
    static bool CanSkipCutscene() { return false; }
    static void SetMaskInput(uint32_t mask);
    static void ClearMaskInput(uint32_t mask);
    static bool StaticSaveState(scStream& stream);
    static bool StaticLoadState(scStream& stream);
    // Tests and level restarts.
    static void ResetStatics();

    static TrackObject* s_active_track_object;

private:
    friend struct TrackObjectRecord;

    // Recomputes each line's value type and transform flag (types 3 and 4).
    void PrepareLineValues();
    // A run starting at key point `first` of the line: its length, the cursor moved past it.
    int CountRun(TrackLine& line, int first, int& cursor) const;
    void AddFunction(TrackLine& line, int first, int count, MATRIX4* parent);
    void ScanLines(float dt, bool& unfinished, SimpleListDynamic<KeyPointBase*, 4, 0>& due);
    void BlendOut();

    SimpleListDynamic<TrackLine*, 4, 0> m_lines;
    SimpleListDynamic<EvalFunction*, 4, 0> m_functions;
    float m_tick_count = 0.0f;
    int32_t m_single_track = -1;
    bool m_auto_activate = true;
    bool m_transform_linked = true;
    bool m_player_camera = true;
    bool m_level_end = false;
    bool m_can_skip = true;
    bool m_blend_in = false;
    bool m_blend_out = false;
    float m_captured_fov = DEFAULT_CAPTURED_FOV;
    float m_length = 0.0f;
    float m_blend_out_time = 1.0f;
    float m_blend_in_time = 1.0f;
    float m_skip_timeout = 3.0f;
    float m_blend_remaining = 0.0f;
    float m_blend_duration = 0.0f;
    VECTOR3 m_blend_start_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_last_camera_rotation{0.0f, 0.0f, 0.0f};
    QUAT m_blend_start_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    MATRIX4 m_sway = MATRIX4::IdentityMatrix;
    VECTOR3 m_last_camera_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_last_camera_rotation_out{0.0f, 0.0f, 0.0f};
    uint32_t m_input_mask = 0;
};

// A cut-scene camera of a "Player Camera" track is the view (weapons and actor sounds read it).
extern bool g_cutscene_camera_view;
