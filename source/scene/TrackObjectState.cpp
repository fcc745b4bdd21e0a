// TrackObjectState.cpp: the track object's save state, cut-scene queries and skipping, and its
// script classes.
#include <cmath>

#include "base/Log.h"
#include "foundation/scStream.h"
#include "render/Renderer.h"
#include "scene/CutsceneSeam.h"
#include "scene/SceneScriptArgs.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "script/ScriptBinding.h"
#include "sound/SoundController.h"
#include "world/World.h"

using tvk::CutsceneSeam;

namespace {

constexpr uint32_t kAllSoundCategories = 0xFFFFFFFFu;
// Below this the renderer's fade is left dark by the skip: it is cleared instead.
constexpr float kFadeClearBelow = 0.99f;

}  // namespace

// ---- Cut-scenes

bool TrackObject::IsCutscene()
{
    return s_active_track_object && CutsceneSeam::Player() && CutsceneSeam::PlayerMaskInput() == ALL_INPUT;
}

void TrackObject::SetMaskInput(uint32_t mask)
{
    if (s_active_track_object) s_active_track_object->m_input_mask |= mask;
}

void TrackObject::ClearMaskInput(uint32_t mask)
{
    if (s_active_track_object) s_active_track_object->m_input_mask &= ~mask;
}

void TrackObject::SkipCutscene()
{
    CutsceneSeam::ForEach([](CutsceneSeam& s) { s.ResetDialogue(); });
    World* world = BaseObject::GetWorld();
    TrackObject* active = s_active_track_object;
    if (!active || !world) return;
    if (active->m_level_end) {
        s_active_track_object = nullptr;
        world->LevelEnd();
        return;
    }
    SoundController* sound = SoundController::GetInstance();
    if (sound) {
        sound->DisableCategory(kAllSoundCategories);
        sound->MuteAllSounds(true);
    }
    const float divisor = world->GetTimeSpeed();
    const float start = world->GetTimeValue();
    world->SetSkipingCutscene(true);
    world->SetTimeSpeed(SKIP_DIVISOR);
    // A track that never ends (a script that restarts it, a player mask nothing clears) must not
    // hold the frame: the skip runs at most the track's remaining time and some slack. A clock
    // scaled to 0 or paused steps 0 s, so the steps are bounded too: as many as that time takes
    // at the skip's full step (a slowed clock ends the skip there).
    const float bound = std::max(0.0f, active->GetEndTime() - active->m_tick_count) + SKIP_SLACK;
    const uint32_t max_steps = uint32_t(std::ceil(bound * SKIP_DIVISOR)) + 1;
    const auto player_free = [] {
        return CutsceneSeam::Player() && CutsceneSeam::Any([](CutsceneSeam& s) { return s.HasPlayerController(); }) &&
               CutsceneSeam::PlayerMaskInput() != ALL_INPUT;
    };
    bool bounded = false;
    uint32_t steps = 0;
    while (s_active_track_object && !player_free()) {
        if (world->GetTimeValue() - start > bound || steps == max_steps) {
            bounded = true;
            break;
        }
        world->AdvanceTimeCutsceneSkip();
        ++steps;
    }
    if (bounded) {
        if (TrackObject* stuck = s_active_track_object) {
            LOG("cut-scene skip: track \"%s\" still running after %u steps (%.2f s); stopped", stuck->GetName(),
                steps, world->GetTimeValue() - start);
            stuck->Deactivate();
        }
        CutsceneSeam::ForEach([](CutsceneSeam& s) {
            s.ClearMaskInput(ALL_INPUT);
            s.SetFrameMaskInput();
        });
    }
    world->SetSkipingCutscene(false);
    world->SetTimeSpeed(divisor);
    if (sound) {
        sound->ShiftTime(world->GetTimeValue() - start);
        sound->EnableCategory(kAllSoundCategories);
        sound->MuteAllSounds(false);
    }
    if (g_renderer && g_renderer->GetFadeFilterParam() < kFadeClearBelow) g_renderer->SetFadeFilterParam(0.0f);
}

// ---- Save state

bool TrackObject::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    if (!stream.WriteFloat(m_tick_count) || !stream.WriteDWord(uint32_t(m_single_track))) return false;
    stream.WriteFlag(m_auto_activate);
    if (!stream.WritePackedWord(uint32_t(m_lines.GetCount()))) return false;
    for (TrackLine* line : m_lines)
        if (!line->SaveState(stream)) return false;
    const bool active = s_active_track_object == this;
    const bool view = active && g_cutscene_camera_view && m_player_camera;
    stream.WriteFlag(active);
    stream.WriteFlag(view);
    stream.WriteFlag(view && CutsceneSeam::Any([](CutsceneSeam& s) { return s.IsAiming(); }));
    return true;
}

bool TrackObject::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    uint32_t single = 0;
    uint16_t count = 0;
    if (!stream.ReadFloat(m_tick_count) || !stream.ReadDWord(single) || !stream.ReadFlag(m_auto_activate) ||
        !stream.ReadPackedWord(count) || int(count) != m_lines.GetCount())
        return false;
    m_single_track = int32_t(single);
    // Key points of the lines find the object they belong to as the active one while loading.
    TrackObject* previous = s_active_track_object;
    s_active_track_object = this;
    bool ok = true;
    for (TrackLine* line : m_lines)
        if (ok) ok = line->LoadState(stream);
    s_active_track_object = previous;
    bool active = false;
    bool view = false;
    bool aiming = false;
    if (!ok || !stream.ReadFlag(active) || !stream.ReadFlag(view) || !stream.ReadFlag(aiming)) return false;
    if (active) {
        if (m_can_skip) s_active_track_object = this;
        FillEvalFunctions(m_tick_count);
        if (view && m_player_camera) {
            g_cutscene_camera_view = true;
            CutsceneSeam::ForEach([](CutsceneSeam& s) {
                s.EnterCutsceneView();
                s.SetMaskInput(ALL_INPUT);
            });
        }
    } else if (s_active_track_object == this) {
        s_active_track_object = nullptr;
    }
    return true;
}

bool TrackObject::StaticSaveState(scStream& stream) { return stream.WriteObject(s_active_track_object); }

bool TrackObject::StaticLoadState(scStream& stream)
{
    const scClass* object = nullptr;
    if (!stream.ReadObject(&object)) return false;
    s_active_track_object = dynamic_cast<TrackObject*>(const_cast<scClass*>(object));
    return true;
}

// ---- Script classes

void TrackObject::DeclareScriptClass()
{
    ScriptBinding<TrackObject>::Register<TransformObject>("TrackObject")
        .DeclareProperty(
            "AutoActivate", [](TrackObject& self, luaParams& params) { params.PushBool(self.GetAutoActivate()); },
            [](TrackObject& self, luaParams& params) {
                if (!params.IsBoolean(1)) params.Error("TrackObject.AutoActivate: Wrong param! Expected boolean!");
                self.SetAutoActivate(params.GetBool(1));
            });
}

void KeyPointBase::DeclareScriptClass() { ScriptBinding<KeyPointBase>::Register("KeyPointBase"); }

void KeyPointScript::DeclareScriptClass() { ScriptBinding<KeyPointScript>::Register<KeyPointBase>("KeyPointScript"); }
