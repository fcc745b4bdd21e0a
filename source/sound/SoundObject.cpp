/*
 * Takes one sound from creation to delayed deletion, with its progress kept as bits in m_state.
 * Initialize stores the wave, Prepare gets a channel from the device, Play starts it, and
 * AdvanceTime steps the fade, volume and position. A stream needs one step more: Prepare only
 * marks it as preparing, and after SetPrepared the next AdvanceTime starts a waiting play. Volume
 * reaches the device through RefreshVolume, which joins BaseVolume and SendVolume. Destroy puts
 * the object in the shared s_to_destroy list, which ReleaseChannels works off over several passes.
 */
#include "sound/SoundObject.h"

#include <cmath>
#include <cstring>

#include "foundation/StringUtils.h"
#include "objects/TransformObject.h"
#include "platform/Clock.h"
#include "sound/SoundController.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSource.h"

uint32_t SoundObject::LastId = 0;
SimpleListDynamic<SoundObject*, 4, 0> SoundObject::s_to_destroy;

namespace {

// The global volume a category follows.
float GlobalVolumeFor(uint32_t category)
{
    SoundController* controller = SoundController::GetInstance();
    // Without a controller the factor is neutral: a volume of 75 then gives 0.75.
    if (!controller) return 1.0f;
    if (category == SoundObject::CATEGORY_MUSIC_INGAME || category == SoundObject::CATEGORY_MUSIC_MENU)
        return controller->GetGlobalMusicVolume();
    if (category == SoundObject::CATEGORY_DIALOG) return controller->GetGlobalVoiceVolume();
    return controller->GetGlobalSoundVolume();
}

}  // namespace

SoundObject::~SoundObject() { delete[] m_stream_file_name; }

// ---- Creation and deletion ------------------------------------------------------------------

SoundObject* SoundObject::AllocateChannel(uint32_t type_flags)
{
    if (!g_snd_device || !g_snd_device->IsValid()) return nullptr;
    SoundObject* object = nullptr;
    if (type_flags & TYPE_2D)
        object = new SoundObject(LastId + 1, type_flags);
    else if (type_flags & TYPE_3D)
        object = new SoundObject3d(LastId + 1, type_flags);
    else
        return nullptr;
    // Advances only once an object exists, so a refused request uses up no id.
    ++LastId;
    return object;
}

void SoundObject::Destroy()
{
    // A second call must do nothing: it would queue the object twice, and the list would delete it
    // twice.
    if (m_state & STATE_DESTROYED) return;
    Stop();
    // Stop has already given back the channel of an ordinary wave but leaves a stream its own, so
    // that one is released here.
    if (IsStream() && HasChannel()) {
        if (g_snd_device) g_snd_device->KillBuffer(m_channel);
        m_channel = NO_CHANNEL;
        ClearState(STATE_PREPARED);
    }
    // Balances the AddInstance made in Initialize or SetWaveData.
    if (m_wave) m_wave->RemoveInstance();
    // The wave may go once its last user has let go of it.
    m_wave = nullptr;
    SetState(STATE_DESTROYED);
    m_destroy_countdown = kDestroyCountdown;
    s_to_destroy.Add(this);
}

void SoundObject::ReleaseChannels()
{
    for (int32_t i = 0; i < s_to_destroy.GetCount();) {
        SoundObject* object = s_to_destroy[i];
        // Starting from 4, successive passes test 4, 3, 2 and 1, and the last of them deletes. The
        // index moves on only when nothing was removed.
        if (object->m_destroy_countdown-- <= 1) {
            s_to_destroy.RemoveAt(i);
            delete object;
        } else {
            ++i;
        }
    }
}

void SoundObject::ReleaseSoundObjects()
{
    for (SoundObject* object : s_to_destroy) delete object;
    // The loop above leaves deleted pointers in the list, so it must be emptied before anyone
    // walks it again.
    s_to_destroy.Free();
}

// ---- Set-up and playback --------------------------------------------------------------------

bool SoundObject::Initialize(SoundSource* wave, float volume)
{
    if (!IsStream() && !wave) return false;
    SetState(STATE_INITIALIZED);
    m_wave = wave;
    if (wave) wave->AddInstance();
    m_volume = volume;
    return true;
}

bool SoundObject::Prepare()
{
    // True does not yet mean playable: a stream returns early with STATE_STREAM_PREPARING and
    // waits for SetPrepared.
    if (!(m_state & STATE_INITIALIZED) || !g_snd_device) return false;
    if (!HasChannel()) {
        if (IsStream()) {
            const uint32_t channel = g_snd_device->PrepareStream(this);
            if (channel == NO_CHANNEL) return false;
            m_channel = channel;
            SetState(STATE_STREAM_PREPARING);
            return true;
        }
        const uint32_t channel = g_snd_device->AllocBuffer(this);
        if (channel == NO_CHANNEL) return false;
        m_channel = channel;
    }
    // Sends the current volume to the new channel before anything sounds; a dt of 0 leaves the
    // fade where it is.
    RefreshState(0.0f);
    // Must precede the Play below, which without this bit would only mark itself pending again.
    SetState(STATE_PREPARED);
    if (m_state & STATE_PLAY_PENDING) Play(0.0f);
    return true;
}

bool SoundObject::Play(float seconds)
{
    if ((m_state & STATE_PREPARED) && HasChannel() && g_snd_device) {
        g_snd_device->PlayBuffer(m_channel, seconds);
        m_play_position = seconds;
        m_start_tick = tvk::platform::TickMs();
        ClearState(STATE_PLAY_PENDING);
        SetState(STATE_PLAYING);
        return true;
    }
    // Prepare or AdvanceTime picks this bit up once the object is prepared.
    SetState(STATE_PLAY_PENDING);
    return false;
}

bool SoundObject::Stop()
{
    // A stop also cancels a start that waits for the channel: a stream stopped before its data
    // was ready must not start by itself once it is.
    ClearState(STATE_FINISHED | STATE_PLAY_PENDING);
    // Even when false is returned, the pending start has been cancelled above.
    if (!HasChannel() || !g_snd_device) return false;
    if (!IsStream()) {
        // A wave loses its channel here, so it has to go through Prepare again before it can
        // sound.
        g_snd_device->KillBuffer(m_channel);
        ClearState(STATE_PREPARED);
        m_channel = NO_CHANNEL;
    } else {
        // A stream keeps its channel and data to be started again, but stops sounding now.
        g_snd_device->StopStream(m_channel);
    }
    ClearState(STATE_PLAYING | STATE_PAUSED);
    m_start_tick = 0;
    return true;
}

bool SoundObject::Pause(bool pause)
{
    if (!HasChannel() || !g_snd_device) return false;
    if (m_state & STATE_PLAYING) g_snd_device->PauseBuffer(m_channel, pause);
    // Set even when nothing is playing yet, so that AdvanceTime holds back a pending start until
    // the pause is lifted.
    Assign(STATE_PAUSED, pause);
    return true;
}

void SoundObject::Fade(float t)
{
    m_fade_time = t;
    // The sign stays in m_fade_time as the direction while the remainder counts down from a
    // positive value: t = -2 stores -2 and 2.
    m_fade_remaining = std::fabs(t);
    if (IsStream() && HasChannel() && t < 0.0f) SetState(STATE_STREAM_FADE_OUT);
    else if (t >= 0.0f) ClearState(STATE_STREAM_FADE_OUT);
}

void SoundObject::SetVolume(float volume)
{
    m_volume = volume;
    // Virtual, so a 3D sound also works out its distance factor again here.
    RefreshVolume();
}

void SoundObject::SetFrequencyScale(float scale)
{
    m_frequency_scale = scale;
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelFrequency(m_channel, scale);
}

void SoundObject::SetPlayPos(float seconds)
{
    m_play_position = seconds;
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelPlayingPosition(m_channel, seconds);
}

bool SoundObject::GetPlayPos(float* position, float* length)
{
    if (!HasChannel() || !g_snd_device || !position) return false;
    *position = g_snd_device->GetCurrentPlayingPosition(m_channel);
    // The position is a fraction of the data, so multiplying it by this length gives the time.
    if (length) *length = m_wave ? m_wave->GetTimeSize() : 0.0f;
    return true;
}

void SoundObject::ShiftTime(float dt)
{
    m_play_position += dt;
    if (m_wave) {
        const float length = m_wave->GetTimeSize();
        // Past the end, a sound that is not looped is only marked finished and the device is not
        // moved. A looped one wraps: with length 10, position 8 and dt 25, 33 becomes 3.
        if (m_play_position > length) {
            if (!IsLooped()) {
                SetState(STATE_FINISHED);
                return;
            }
            // A wave without length has no position to wrap to.
            m_play_position = length > 0.0f ? std::fmod(m_play_position, length) : 0.0f;
        }
    }
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelPlayingPosition(m_channel, m_play_position);
}

void SoundObject::SetPrepared()
{
    // Ignores a call when no stream preparation is under way, so it cannot mark an object without
    // a channel as prepared.
    if (!(m_state & STATE_STREAM_PREPARING)) return;
    ClearState(STATE_STREAM_PREPARING);
    SetState(STATE_PREPARED);
}

bool SoundObject::SetStreamFileName(const char* name)
{
    if (!IsStream() || !name || !*name) return false;
    // The object owns its copy of the name: it is freed here when replaced, and otherwise in the
    // destructor.
    delete[] m_stream_file_name;
    m_stream_file_name = CopyString(name);
    return true;
}

void SoundObject::SetWaveData(SoundSource* wave)
{
    m_wave = wave;
    if (wave) wave->AddInstance();
}

// ---- Time and volume ------------------------------------------------------------------------

void SoundObject::AdvanceTime(float dt)
{
    // While paused, both the fade and the position stand still.
    if ((m_state & STATE_PLAYING) && !(m_state & STATE_PAUSED)) {
        RefreshState(dt);
        m_play_position += dt;
        if (IsLooped() && m_wave) {
            const float length = m_wave->GetTimeSize();
            // Carries the overshoot into the next round: with length 10, a position of 10.5
            // becomes 0.5.
            if (length < m_play_position) m_play_position -= length;
        }
    }
    if ((m_state & STATE_PLAY_PENDING) && (m_state & STATE_PREPARED) && !(m_state & STATE_PAUSED)) Play(0.0f);
}

void SoundObject::RefreshState(float dt)
{
    m_fade_remaining -= dt;
    // Stopping at 0 makes a completed fade factor exactly 1 (in) or 0 (out) in SendVolume.
    if (m_fade_remaining < 0.0f) m_fade_remaining = 0.0f;
    RefreshVolume();
}

float SoundObject::BaseVolume(bool with_distance, float distance_factor) const
{
    if (m_state & STATE_MUTED) return 0.0f;
    const float g = GlobalVolumeFor(m_category);
    // With multiplier 1, global volume 1, volume 75 and distance factor 0.5 this gives 0.375.
    if (with_distance) return m_volume_multiplier * (g * distance_factor / 100.0f * m_volume);
    return m_volume_multiplier * (g * 0.01f * m_volume);
}

void SoundObject::SendVolume(float v)
{
    if (m_fade_time != 0.0f) {
        // With 0.5 s left, a fade in over 2 s gives 1 - 0.5 / 2 = 0.75 and a fade out over 2 s
        // gives 0.5 / 2 = 0.25.
        const float k = m_fade_time > 0.0f ? 1.0f - m_fade_remaining / m_fade_time : m_fade_remaining / -m_fade_time;
        v *= k;
        // A fade in also starts at k = 0, but with time remaining; the second test keeps it from
        // being finished at once.
        if (k <= 0.0f && m_fade_remaining <= 0.0f) SetState(STATE_FINISHED);
    }
    if (g_snd_device) g_snd_device->SetChannelVolume(m_channel, v);
}

void SoundObject::RefreshVolume()
{
    // SendVolume uses m_channel unchecked, so both versions of RefreshVolume must test it first.
    if (!HasChannel()) return;
    SendVolume(BaseVolume(false, 1.0f));
}

// ---- 3D ---------------------------------------------------------------------------------------

float SoundObject3d::DistanceFactor(float distance, float min, float max)
{
    if (min > distance) return 1.0f;
    // At or beyond the far distance the sound is silent; this also keeps a range of zero width
    // (min = max) from dividing by zero.
    if (distance >= max) return 0.0f;
    // With the default range of 1 to 60, a distance of 30.5 gives 1 - 29.5 / 59 = 0.5.
    const float factor = 1.0f - (distance - min) / (max - min);
    return factor < 0.0f ? 0.0f : factor;
}

bool SoundObject3d::Initialize(SoundSource* wave, float volume) { return SoundObject::Initialize(wave, volume); }

bool SoundObject3d::Prepare()
{
    if (!SoundObject::Prepare()) return false;
    // Needed for a sound that follows no object, as RefreshState sends a position only for an
    // attached one.
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelPosition(m_channel, m_position);
    return true;
}

void SoundObject3d::RefreshState(float dt)
{
    if (m_attached_id != NO_ID) {
        // Looked up by id on each refresh rather than kept as a pointer, so the object may vanish
        // at any time. The sound then stops following and stays at its last position.
        auto* object = dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(m_attached_id));
        if (object)
            UpdatePosition(object->GetPosition(), dt);
        else
            m_attached_id = NO_ID;
    }
    // Runs after the move, so the volume is computed from the new position.
    SoundObject::RefreshState(dt);
}

void SoundObject3d::RefreshVolume()
{
    const float distance = mtLength(SoundController::GetListenerPosition() - m_position);
    const float factor = DistanceFactor(distance, m_min_distance, m_max_distance);
    // Stored before the channel test, so GetDistanceVolumeFade is up to date without a channel,
    // and for dialogue too, whose volume ignores it.
    m_distance_fade = factor;
    if (!HasChannel()) return;
    const bool dialog = m_category == CATEGORY_DIALOG;
    SendVolume(BaseVolume(!dialog, factor));
}

void SoundObject3d::UpdatePosition(const VECTOR3& position, float dt)
{
    if (m_doppler) {
        // Has to be computed before m_position is overwritten: a move of 3 over 0.5 s gives 6. A
        // dt of 0, as passed by Prepare, gives zero velocity instead of a division by zero.
        const VECTOR3 velocity = dt != 0.0f ? (position - m_position) * (1.0f / dt) : VECTOR3(0.0f);
        SetVelocity(velocity);
    }
    m_position = position;
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelPosition(m_channel, m_position);
}

void SoundObject3d::SetPosition(const VECTOR3& position)
{
    // Unlike UpdatePosition, this leaves the velocity alone, so a jump does not count as movement.
    m_position = position;
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelPosition(m_channel, m_position);
}

void SoundObject3d::SetVelocity(const VECTOR3& velocity)
{
    m_velocity = velocity;
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelVelocity(m_channel, m_velocity);
}

void SoundObject3d::EnableDoppler(bool enable)
{
    m_doppler = enable;
    // Switching off sends zero to the device but keeps m_velocity, which is sent again when
    // Doppler is switched back on.
    if (HasChannel() && g_snd_device) g_snd_device->SetChannelVelocity(m_channel, enable ? m_velocity : VECTOR3(0.0f));
}

void SoundObject3d::SetDistance(float min, float max)
{
    // Only stored; the new range is heard from the next RefreshVolume on.
    m_min_distance = min;
    m_max_distance = max;
}
