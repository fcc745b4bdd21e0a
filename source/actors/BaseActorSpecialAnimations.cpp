// BaseActor: special (scripted) animations through the controller, and the one playing kept in the
// save state and played again after a load.
//
// A record read from a save is only replayed when the controller knows its index, and its values
// must be finite: a save is outside input.
#include "actors/BaseActor.h"

#include <cmath>
#include <cstdio>

#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "foundation/scStream.h"

namespace {

void PrintNotFound(const char* format, const char* name)
{
    char line[320];
    // A line longer than 319 characters is cut and still terminated. A null name becomes empty
    // text, because passing null for %s is undefined. The format must hold exactly one %s.
    std::snprintf(line, sizeof(line), format, name ? name : "");
    tvk::ActorGameHost::Get().ConsolePrint(line);
}

}  // namespace

bool BaseActor::LoadSpecial(const char* name)
{
    if (!m_controller_actor) return false;
    // Only -1 means not found; any other value, 0 included, counts as loaded.
    if (m_controller_actor->scLoadSpecialAnim(name) == -1) {
        PrintNotFound("#600Actor::LoadSpecial - file not found: %s", name);
        return false;
    }
    return true;
}

float BaseActor::PlaySpecial(const char* name)
{
    if (!m_controller_actor) return 0.0f;
    const int32_t index = m_controller_actor->GetSpecialAnimIndex(name);
    if (index == -1) {
        PrintNotFound("#600Actor::PlaySpecial - animation not found: %s", name);
        return 0.0f;
    }
    // The length is looked up only after the start succeeded, so a refused start gives 0 like an
    // unknown name, but without a console line.
    if (!m_controller_actor->scPlaySpecialAnim(1, index, 1, 0)) return 0.0f;
    return m_controller_actor->GetSpecialAnimLength(name);
}

float BaseActor::PlaySpecialEx(const char* name, bool a, bool b, float speed, float value)
{
    if (!m_controller_actor) return 0.0f;
    const int32_t index = m_controller_actor->GetSpecialAnimIndex(name);
    if (index == -1) {
        PrintNotFound("#600Actor::PlaySpecialEx - animation not found: %s", name);
        return 0.0f;
    }
    // The controller takes the first flag inverted: a script passing true as second parameter
    // hands on false here.
    if (!m_controller_actor->scPlaySpecialAnimEx(!a, index, b, speed, value, 0)) return 0.0f;
    // A speed of 0 never ends the animation: there is no length to give.
    if (speed == 0.0f) return 0.0f;
    // The length is scaled to the playing speed: an animation of length 3.0 at speed 1.5 gives
    // 2.0.
    return m_controller_actor->GetSpecialAnimLength(name) / speed;
}

// Works on a copy, so saving never changes m_saved_special. The order of the writes is the save
// format and must stay matched with LoadSpecialAnimState; with nothing playing, a single false
// flag is the whole block.
bool BaseActor::SaveSpecialAnimState(scStream& stream)
{
    // A record read back and not replayed yet is written as it was read.
    SavedSpecialAnim record = m_saved_special;
    if (!record.pending) {
        ActorController::SpecialAnimState playing;
        if (m_controller_actor && m_controller_actor->GetPlayingSpecialAnim(playing)) {
            record.pending = true;
            record.controller_flag = m_controller_actor->IsSpecialAnim();
            record.index = playing.index;
            record.instance_flag = playing.instance_flag;
            record.time = playing.time;
            record.speed = playing.speed;
            record.end_value = playing.end_value;
        }
    }
    stream.WriteFlag(record.pending);
    if (!record.pending) return true;
    stream.WriteFlag(record.controller_flag);
    if (!stream.WriteDWord(uint32_t(record.index))) return false;
    stream.WriteFlag(record.instance_flag);
    if (!stream.WriteFloat(record.time) || !stream.WriteFloat(record.speed)) return false;
    // The end value is written only when instance_flag is false, and the loader skips it under the
    // same condition; otherwise all data after it would be read shifted.
    return record.instance_flag || stream.WriteFloat(record.end_value);
}

bool BaseActor::LoadSpecialAnimState(scStream& stream)
{
    // The old record is dropped first and the new one is stored only after every check, so a
    // failed read leaves nothing pending.
    m_saved_special = SavedSpecialAnim();
    bool playing = false;
    if (!stream.ReadFlag(playing)) return false;
    if (!playing) return true;
    SavedSpecialAnim record;
    record.pending = true;
    uint32_t index = 0;
    if (!stream.ReadFlag(record.controller_flag) || !stream.ReadDWord(index) || !stream.ReadFlag(record.instance_flag) ||
        !stream.ReadFloat(record.time) || !stream.ReadFloat(record.speed))
        return false;
    if (!record.instance_flag && !stream.ReadFloat(record.end_value)) return false;
    // When the end value was not in the stream, its default from SavedSpecialAnim is tested here,
    // so that default must stay finite.
    if (!std::isfinite(record.time) || !std::isfinite(record.speed) || !std::isfinite(record.end_value)) return false;
    record.index = int32_t(index);
    m_saved_special = record;
    return true;
}

void BaseActor::PlaySpecialAnimGameState()
{
    if (!m_saved_special.pending) return;
    const SavedSpecialAnim record = m_saved_special;
    // Cleared before the checks below, so a record is tried once: if the controller is missing or
    // does not know the index, it is dropped, and a second call does nothing.
    m_saved_special = SavedSpecialAnim();
    if (!m_controller_actor || !m_controller_actor->KnowsSpecialAnim(record.index)) return;
    ActorController::SpecialAnimState state;
    state.index = record.index;
    state.instance_flag = record.instance_flag;
    state.time = record.time;
    state.speed = record.speed;
    state.end_value = record.end_value;
    m_controller_actor->ReplaySpecialAnim(state);
    // Set after the replay, so the saved flag is the one that stands even if starting the
    // animation changes it.
    m_controller_actor->SetSpecialAnim(record.controller_flag);
}
