/*
 * Plays one positioned sound depending on where the listener is, with its progress kept as bits in
 * m_state. LoadSourceSound requests the sound asynchronously, and AdvanceTime notices when it is
 * ready, follows the listener, ends the sound and starts it again as the style demands. Start and
 * StopNow are the two ends of playing: one stores the running sound's id in m_sound_id, the other
 * resets it to kNoSound. m_sound is the loaded sound itself and can exist while nothing plays.
 * Initialize must have registered the object with the world before any of the stepping happens.
 */
#include "sound/AmbientSound.h"

#include <cstring>
#include <new>

#include "files/ResourceLoader.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "sound/SoundSource.h"
#include "world/World.h"

namespace {

constexpr uint32_t kNoSound = SoundController::NO_SOUND;
// The bits an immediate stop clears: start pending, playing and fading out.
constexpr uint32_t kStopBits = 0x0F;
constexpr uint32_t kStopAndDoneBits = 0x1F;

// Declared ahead of its body because the two need each other: the registry is built with the
// hook's address, and the hook calls the registry.
void ReleaseHook(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_registry{&ReleaseHook};
void ReleaseHook(OrrimBaseProperty* property) { s_registry.Remove(property); }

// A cast from void* adjusts no offsets, so the pointer must be the address of the AmbientSound
// itself.
AmbientSound& Self(void* object) { return *static_cast<AmbientSound*>(object); }

}  // namespace

// The trailing parentheses zero the buffer, so the source name starts out empty and
// LoadSourceSound does nothing until one is set.
AmbientSound::AmbientSound() : m_source(new char[kSourceLength]())
{
    SetType(OT_AMBIENT_SOUND);
    DeclareProperties();
}

AmbientSound::~AmbientSound() { delete[] m_source; }

BaseObject* AmbientSound::createNew() { return new (std::nothrow) AmbientSound(); }

BaseObject* AmbientSound::DynamicCast(uint32_t type)
{
    return type == OT_AMBIENT_SOUND ? this : ClipObject::DynamicCast(type);
}

// The lambdas go through the ordinary setters, so a value written as a property has the same side
// effects as a direct call, such as SetStyle updating the loop flag. The template type of an entry
// must agree with its ORRIM_PROPERTY constant and with the pointer its setter takes.
void AmbientSound::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    s_registry.Declare<bool>(
        table, "Enabled", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { Self(o).SetEnabled(*v); },
        [](void* o) { return Self(o).GetEnabled(); });
    s_registry.Declare<float>(
        table, "Volume", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetVolume(*v); },
        [](void* o) { return Self(o).GetVolume(); });
    s_registry.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetRange(*v); },
        [](void* o) { return Self(o).GetRange(); });
    s_registry.Declare<float>(
        table, "Rolloff Distance", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetRolloffDistance(*v); },
        [](void* o) { return Self(o).GetRolloffDistance(); });
    s_registry.Declare<bool>(
        table, "Stop Outside Range", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { Self(o).SetStopOutsideRange(*v); },
        [](void* o) { return Self(o).GetStopOutsideRange(); });
    s_registry.Declare<bool>(
        table, "LoadResource", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { Self(o).SetLoadResource(*v); },
        [](void* o) { return Self(o).GetLoadResource(); });
    s_registry.Declare<baseString>(
        table, "Source", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { Self(o).SetSource(v->c_str()); },
        [](void* o) { return baseString(Self(o).GetSource()); });
    s_registry.Declare<baseString>(
        table, "Category", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { Self(o).SetCategory(v->c_str()); },
        [](void* o) { return baseString(Self(o).GetCategory()); });
    s_registry.Declare<uint32_t>(
        table, "Audibility", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { Self(o).SetAudibility(*v); },
        [](void* o) { return Self(o).GetAudibility(); });
    s_registry.Declare<uint32_t>(
        table, "Style", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { Self(o).SetStyle(*v); },
        [](void* o) { return Self(o).GetStyle(); });
    s_registry.Declare<int32_t>(
        table, "LoopCount", ORRIM_PROPERTY_INT, [](void* o, const int32_t* v) { Self(o).SetLoopCount(*v); },
        [](void* o) { return Self(o).GetLoopCount(); });
    s_registry.Declare<float>(
        table, "Time", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetRepeatTime(*v); },
        [](void* o) { return Self(o).GetRepeatTime(); });
    s_registry.Declare<float>(
        table, "Dispersion", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetRepeatDispersion(*v); },
        [](void* o) { return Self(o).GetRepeatDispersion(); });
    s_registry.Declare<float>(
        table, "FadeIn Time", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetFadeInTime(*v); },
        [](void* o) { return Self(o).GetFadeInTime(); });
    s_registry.Declare<float>(
        table, "FadeOut Time", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { Self(o).SetFadeOutTime(*v); },
        [](void* o) { return Self(o).GetFadeOutTime(); });
}

void AmbientSound::GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out)
{
    SoundController* controller = SoundController::GetInstance();
    if (!parameter || std::strcmp(parameter, "Category") != 0 || !controller) {
        ClipObject::GetParameterValues(parameter, out);
        return;
    }
    // The list receives the name pointers held by the categories, not copies of the text.
    for (const SoundCategory* category : controller->GetCategoryList()) out.Add(category->name);
}

// ---- Properties -------------------------------------------------------------------------------

void AmbientSound::SetStyle(uint32_t style)
{
    m_style = style;
    UpdateLoop();
}

void AmbientSound::UpdateLoop()
{
    // Without a sound the style is just remembered; LoadSourceSound calls this again once it has
    // one. Retriggered sounds are not looped, as AdvanceTime repeats them with its own timer.
    if (m_sound) m_sound->SetLooped(m_style == STYLE_LOOP);
}

void AmbientSound::SetSource(const char* source)
{
    const size_t length = source ? std::strlen(source) : 0;
    // kSourceLength includes the terminator. A name that is too long empties the source rather
    // than being cut, so no wrong file is requested.
    if (length >= size_t(kSourceLength)) {
        m_source[0] = 0;
        return;
    }
    std::memcpy(m_source, source ? source : "", length + 1);
}

void AmbientSound::SetCategory(const char* name)
{
    SoundController* controller = SoundController::GetInstance();
    if (!name || !*name || !controller) return;
    // An unknown name leaves the current category as it was, so GetCategory can return something
    // other than the name last passed in.
    if (const SoundCategory* category = controller->GetCategoryByName(name)) m_category = category->id;
}

const char* AmbientSound::GetCategory() const
{
    SoundController* controller = SoundController::GetInstance();
    const SoundCategory* category = controller ? controller->GetCategory(m_category) : nullptr;
    return category ? category->name : "";
}

// ---- Life -------------------------------------------------------------------------------------

void AmbientSound::Initialize()
{
    ClipObject::Initialize();
    m_playing_time = 0.0f;
    m_repeat_timer = 0.0f;
    // Zero makes the first retrigger due on the first step with the listener in range.
    m_next_repeat = 0.0f;
    m_pending_start = 0.0f;
    if (m_load_resource && !m_sound) LoadSourceSound();
    // Loading, range checks and the end of play are all polled in AdvanceTime, so without this
    // registration a requested sound would never be marked as loaded.
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
}

void AmbientSound::Reset()
{
    ClipObject::Reset();
    m_state = 0;
    // The running sound is stopped before the m_sound it was started from is deleted. Unlike
    // StopNow, this raises no OnSoundStopped event.
    if (SoundController* controller = SoundController::GetInstance()) controller->StopSound(m_sound_id);
    m_sound_id = kNoSound;
    delete m_sound;
    m_sound = nullptr;
}

void AmbientSound::LoadSourceSound()
{
    SoundController* controller = SoundController::GetInstance();
    if (!m_source[0] || !controller) return;
    delete m_sound;
    m_sound = nullptr;
    uint32_t group = 0;
    if (!m_load_resource) {
        ResourceLoader* loader = ResourceLoader::getInstance();
        group = loader ? loader->createLoadGroup(0xFFFFFFFFu, 0xFFFFFFFFu, true) : 0;
    }
    m_sound = controller->LoadSoundAsync(m_source, Sound::LIFETIME_LEVEL, m_category, group);
    if (!m_sound) return;
    UpdateLoop();
    // From here on Start parks its request instead of playing, until AdvanceTime sees the finished
    // load and swaps this bit for STATE_LOADED.
    m_state |= STATE_LOADING;
}

void AmbientSound::DestroySound()
{
    if (SoundController* controller = SoundController::GetInstance()) controller->ForceReleaseSound(m_source);
    m_state &= ~(STATE_LOADING | STATE_LOADED);
}

bool AmbientSound::IsSoundLoaded() const
{
    const SoundSource* wave = m_sound ? m_sound->GetWave() : nullptr;
    return wave && wave->state() == ResourceOwner::State::Loaded;
}

// ---- The listener -----------------------------------------------------------------------------

float AmbientSound::GetDistanceFromListener() const
{
    return mtLength(SoundController::GetListenerPosition() - GetPosition());
}

bool AmbientSound::IsListenerInRange() const { return GetDistanceFromListener() <= m_range; }
bool AmbientSound::IsListenerInRolloffRange() const { return GetDistanceFromListener() <= m_rolloff; }

bool AmbientSound::IsAudibleInCurrentCell() const
{
    auto& cells = const_cast<AmbientSound*>(this)->GetCellList();
    // An object that belongs to no cell is audible everywhere; otherwise the listener must share
    // at least one cell with it.
    if (cells.IsEmpty()) return true;
    SoundController* controller = SoundController::GetInstance();
    // A missing listener and one that is not a ClipObject both end up null here and count as not
    // audible.
    auto* listener = dynamic_cast<ClipObject*>(controller ? controller->GetListenerObject() : nullptr);
    if (!listener) return false;
    for (Cell* cell : cells)
        if (listener->GetCellList().Find(cell) >= 0) return true;
    return false;
}

float AmbientSound::GlobalVolume(float distance) const
{
    // Checked in this order, a range no wider than the rolloff distance never divides by zero.
    if (distance <= m_rolloff) return m_volume;
    if (distance >= m_range) return 0.0f;
    // Falls in a straight line from full volume at the rolloff distance to silence at the range.
    // With volume 0.8, rolloff 10 and range 30, a distance of 20 gives 0.8 * (1 - 10 / 20) = 0.4.
    return m_volume * (1.0f - (distance - m_rolloff) / (m_range - m_rolloff));
}

// ---- Starting and stopping --------------------------------------------------------------------

void AmbientSound::Start(float position)
{
    if (!m_enabled || (m_state & STATE_PLAYING)) return;
    if (!(m_state & STATE_LOADED)) {
        if (m_state & STATE_LOADING) {
            // The position is kept for AdvanceTime, which calls Start again when the load is
            // finished. If nothing is loading either, the request is dropped.
            m_pending_start = position;
            m_state |= STATE_START_PENDING;
        }
        return;
    }
    // Clearing STATE_DONE lets an explicit Start replay a sound that has already run its course.
    m_state &= ~(STATE_START_PENDING | STATE_DONE);
    SoundController* controller = SoundController::GetInstance();
    if (!controller || !m_sound) return;
    uint32_t id = kNoSound;
    switch (m_audibility) {
    case AUDIBILITY_CELL:
        if (IsAudibleInCurrentCell())
            id = controller->Play3DSound(m_sound, GetPosition(), m_rolloff, m_range, m_volume, position);
        break;
    case AUDIBILITY_RANGED:
        if (IsListenerInRange())
            id = controller->Play3DSound(m_sound, GetPosition(), m_rolloff, m_range, m_volume, position);
        else if (m_stop_outside_range)
            m_state |= STATE_START_PENDING;
        break;
    case AUDIBILITY_GLOBAL:
        if (IsListenerInRange())
            id = controller->Play2DSound(m_sound, GlobalVolume(GetDistanceFromListener()), position);
        else if (m_stop_outside_range)
            m_state |= STATE_START_PENDING;
        break;
    default: break;
    }
    // No sound was started, because of the listener's place or because the controller gave none.
    // STATE_DONE is already cleared, so for the once and loop styles AdvanceTime tries again on
    // each step while the object is enabled and the listener in range.
    if (id == kNoSound) return;
    m_sound_id = id;
    m_state |= STATE_PLAYING;
    // Marked done at the start, so that AdvanceTime does not play it again after it ends.
    if (m_style == STYLE_PLAY_ONCE) m_state |= STATE_DONE;
    m_playing_time = 0.0f;
    // Zero means no current fade-in has been chosen, and the configured one is used; a value
    // already there is kept.
    if (m_current_fade_in == 0.0f) m_current_fade_in = m_fade_in;
    if (m_current_fade_in > 0.0f)
        if (SoundObject* object = controller->GetSoundObject(id)) object->Fade(m_current_fade_in);
}

void AmbientSound::StopNow()
{
    m_state &= ~kStopBits;
    if (SoundController* controller = SoundController::GetInstance()) controller->StopSound(m_sound_id);
    m_sound_id = kNoSound;
    // Raised last, when the bits and the id are already cleared, so a handler sees a stopped
    // object and may call Start.
    OnEvent("OnSoundStopped", this);
}

void AmbientSound::FadeOutRunning()
{
    SoundController* controller = SoundController::GetInstance();
    if (SoundObject* object = controller ? controller->GetSoundObject(m_sound_id) : nullptr)
        object->Fade(-m_current_fade_out);
    m_state |= STATE_FADING_OUT;
}

void AmbientSound::Stop(bool fade)
{
    if (fade && m_current_fade_out > 0.0f) {
        // A repeated request leaves a fade in progress alone instead of beginning it anew.
        // Stop(false) cuts the sound even in the middle of a fade.
        if (!(m_state & STATE_FADING_OUT)) FadeOutRunning();
        return;
    }
    StopNow();
}

void AmbientSound::Activate()
{
    ClipObject::Activate();
    // Must come before Start, which refuses to play while the object is disabled.
    m_enabled = true;
    Start(0.0f);
}

void AmbientSound::Deactivate()
{
    ClipObject::Deactivate();
    m_enabled = false;
    SoundController* controller = SoundController::GetInstance();
    const bool running = controller && controller->GetSoundObject(m_sound_id);
    // A running sound with a fade time fades out, and without a fade time the stop is immediate. A
    // fade already in progress is left to finish, and with a fade time but nothing running there
    // is nothing to do.
    if (!(m_state & STATE_FADING_OUT) && m_current_fade_out > 0.0f && running)
        FadeOutRunning();
    else if (!(m_state & STATE_FADING_OUT) && !(m_current_fade_out > 0.0f))
        StopNow();
    m_state |= STATE_DONE;
}

void AmbientSound::SetCurrentMatrix(const MATRIX4& matrix)
{
    ClipObject::SetCurrentMatrix(matrix);
    if (m_sound_id == kNoSound) return;
    if (SoundController* controller = SoundController::GetInstance()) controller->SetSoundPosition(m_sound_id, GetPosition());
}

BOUNDING_VOLUME* AmbientSound::GetBoundingVolume()
{
    const VECTOR3& at = GetPosition();
    const VECTOR3 extent(m_range);
    // Rebuilt on each call from the current position and range. Callers get a pointer to this
    // member, so a later call changes what they hold.
    m_range_volume = BOUNDING_VOLUME(at - extent, at + extent);
    return &m_range_volume;
}

// ---- Per frame --------------------------------------------------------------------------------

void AmbientSound::AdvanceTime(float seconds)
{
    ClipObject::AdvanceTime(seconds);
    SoundController* controller = SoundController::GetInstance();
    if (!controller) return;

    if ((m_state & STATE_LOADING) && IsSoundLoaded()) {
        // The bits change before the event, so a handler of OnSoundLoaded can already start the
        // sound. If it does, the Start below finds STATE_PLAYING set or the pending bit gone and
        // nothing plays twice.
        m_state = (m_state & ~STATE_LOADING) | STATE_LOADED;
        OnEvent("OnSoundLoaded", this);
        if (m_state & STATE_START_PENDING) Start(m_pending_start);
    }

    if (m_state & STATE_PLAYING) {
        m_playing_time += seconds;
        const float distance = GetDistanceFromListener();
        switch (m_audibility) {
        case AUDIBILITY_CELL:
            if (IsAudibleInCurrentCell())
                controller->UpdateSoundPosition(m_sound_id, GetPosition());
            else
                StopNow();
            break;
        case AUDIBILITY_RANGED:
            controller->UpdateSoundPosition(m_sound_id, GetPosition());
            if (m_stop_outside_range && distance >= m_range) {
                Stop(false);
                // Set after Stop, because an immediate stop clears the pending bit.
                m_state |= STATE_START_PENDING;
            }
            break;
        case AUDIBILITY_GLOBAL:
            // This sound was started as a 2D one, so its fall-off with distance is worked out here
            // and set on every step.
            controller->SetSoundVolume(m_sound_id, GlobalVolume(distance));
            if (m_stop_outside_range && distance >= m_range) {
                Stop(false);
                m_state |= STATE_START_PENDING;
            }
            break;
        default: break;
        }
    }

    if ((m_state & STATE_PLAYING) && m_sound) {
        const float length = m_sound->GetLength();
        // The end is brought forward by the fade-out time. For a length of 10 seconds and a fade
        // of 2, a single play is stopped from 8 seconds on, and a loop count of 3 from 3 * 10 - 2
        // = 28. A loop count of 0 loops without end.
        const bool once_over = m_style == STYLE_PLAY_ONCE && m_playing_time >= length - m_fade_out;
        const bool loops_over = m_style == STYLE_LOOP && m_loop_count != 0 &&
                                m_playing_time >= float(m_loop_count) * length - m_fade_out;
        if (once_over || loops_over) {
            m_state |= STATE_DONE;
            // While the fade runs, this is reached again on each step; Stop ignores the repeats
            // because STATE_FADING_OUT is set.
            Stop(true);
        }
    }

    if ((m_state & STATE_PLAYING) && !controller->GetSoundObject(m_sound_id)) {
        // The sound ended, was stopped or was cut by a category limit.
        StopNow();
        m_state |= STATE_DONE;
    }

    if (!(m_state & STATE_PLAYING) && m_enabled && IsListenerInRange()) {
        if (m_style == STYLE_PLAY_ONCE || m_style == STYLE_LOOP) {
            // STATE_DONE holds back these two styles but not the retrigger style, which depends on
            // its timer alone.
            if (!(m_state & STATE_DONE)) Start(0.0f);
        } else if (m_style == STYLE_RETRIGGER) {
            // The timer runs only while nothing plays and the listener is in range, so the wait is
            // counted from the end of the previous sound. It is reset after the attempt even when
            // Start played nothing.
            m_repeat_timer += seconds;
            if (m_repeat_timer >= m_next_repeat) {
                Start(0.0f);
                m_repeat_timer = 0.0f;
                // Draws the next wait around the repeat time. With a time of 10 and a dispersion
                // of 3, a draw of 1.5 out of 6 gives 1.5 + 10 - 3 = 8.5 seconds. A dispersion
                // larger than the time can give a negative wait, which is due on the next step.
                m_next_repeat = g_global_rnd.FloatRand(2.0f * m_repeat_dispersion) + m_repeat_time - m_repeat_dispersion;
            }
        }
    }
}

// ---- Save state -------------------------------------------------------------------------------

bool AmbientSound::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    SoundController* controller = SoundController::GetInstance();
    const SoundObject* running = controller ? controller->GetSoundObject(m_sound_id) : nullptr;
    // LoadState reads these values in the same order: enabled flag, volume, state bits, playing
    // position. The position is 0 when nothing runs.
    stream.WriteFlag(m_enabled);
    return stream.WriteFloat(m_volume) && stream.WriteDWord(m_state) &&
           stream.WriteFloat(running ? running->GetPlayingPositionTime() : 0.0f);
}

bool AmbientSound::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    uint32_t state = 0;
    // The saved position goes straight into m_pending_start, where the delayed start below will
    // find it.
    if (!stream.ReadFlag(m_enabled) || !stream.ReadFloat(m_volume) || !stream.ReadDWord(state) ||
        !stream.ReadFloat(m_pending_start))
        return false;
    m_state = state;
    if (state & (STATE_LOADING | STATE_LOADED)) {
        // With m_load_resource set, Initialize requests the sound itself, so just the other
        // objects need a request here.
        if (!m_load_resource) LoadSourceSound();
    } else if (m_load_resource) {
        DestroySound();
    }
    if (state & STATE_PLAYING) {
        // Clears the restored STATE_PLAYING, which would make Start return at once, and stops
        // whatever was still running under the old id.
        Stop(false);
        // Sends the object through the loading branch of AdvanceTime again, even if the sound is
        // already there. A sound saved at 12.5 seconds is then started from 12.5 once
        // IsSoundLoaded is true.
        m_state |= STATE_START_PENDING | STATE_LOADING;
    }
    return true;
}
