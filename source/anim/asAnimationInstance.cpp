// asAnimationInstance: playing, fading, processed bits, timings and save state. The event actions
// are in AnimationEventActions.cpp.
#include "anim/asAnimationInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/AnimationManager.h"
#include "foundation/scStream.h"

namespace {

// Moves one playing clip through time and keeps a bit per clip event that tells whether it was
// already handled in the current pass. AdvanceTime runs the fade first, then the position, and
// calls ProcessEvents last, so events are judged at the final position; a forward wrap clears the
// bits for the new pass. The bit array is sized from the clip's event count, so resourceUpdated
// and LoadState rebuild it when the clip loads or is replaced. SaveState and LoadState share one
// fixed field order: clip name, bits, numbers, flags.
constexpr uint32_t kInstanceSaveLevel = 1;
constexpr const char* kAnyHitCategory = "hit_any";
// More lengths than this in one step are wrapped by division rather than one by one.
constexpr float kMaxWrapsByStep = 64.0f;
// The loop count of such a step is capped: the speed that makes more is not a real one.
constexpr float kMaxLoopsReported = float(1 << 30);

// Rounds up to whole bytes: 8 events need 15 / 8 = 1 byte, 9 need 16 / 8 = 2.
uint32_t ProcessedBytesFor(int32_t events) { return events > 0 ? uint32_t(events + 7) / 8 : 0; }

}  // namespace

asAnimationInstance::asAnimationInstance(const SPtrReference<asAnimation>& clip, bool looping)
    : m_update_slot(this, &asAnimationInstance::resourceUpdated), m_clip(clip), m_flags(looping ? kLooping : 0)
{
    // Sized for the events the clip has now; the slot added next remakes the bits when a load
    // finishes later.
    MakeProcessedBits();
    if (!m_clip.isNull()) m_clip->addUpdateSlot(&m_update_slot);
}

asAnimationInstance::~asAnimationInstance()
{
    // The slot is a member of this object, so the clip has to let go of it before it is destroyed.
    if (!m_clip.isNull()) m_clip->removeUpdateSlot(&m_update_slot);
}

void asAnimationInstance::MakeProcessedBits()
{
    m_processed_size = ProcessedBytesFor(m_clip.isNull() ? 0 : m_clip->GetEvents().GetCount());
    // The empty parentheses zero the bytes, so after this no event counts as processed.
    m_processed.reset(m_processed_size ? new uint8_t[m_processed_size]() : nullptr);
}

void asAnimationInstance::resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner*)
{
    if (type == ResourceOwner::UpdateType::Loaded) MakeProcessedBits();
}

// ---- Playing -----------------------------------------------------------------------------------

void asAnimationInstance::SetWeight(float weight)
{
    // NaN fails this test too. A running fade keeps its speed and goes on from the new weight.
    if (weight >= 0.0f) m_weight = weight;
}

void asAnimationInstance::SetFading(float duration, float target)
{
    // The negated comparisons also refuse NaN, which a plain "duration <= 0" would let through.
    if (!(duration > 0.0f) || !(target >= 0.0f)) return;
    m_target_weight = target;
    // Signed change per unit of dt: from 1 to 0 over 0.5 gives -2. Equal weights give 0, which
    // AdvanceTime takes as no fade.
    m_fade_speed = (target - m_weight) / duration;
}

void asAnimationInstance::SetTimePos(float time)
{
    const float length = GetLength();
    if (!(time > 0.0f)) time = 0.0f;
    m_time = time > length ? length : time;
}

void asAnimationInstance::AdvanceTime(float dt, int32_t* loops)
{
    if (m_fade_speed > 0.0f) {
        m_weight += dt * m_fade_speed;
        if (m_weight >= m_target_weight) {
            m_weight = m_target_weight;
            m_fade_speed = 0.0f;
        }
    } else if (m_fade_speed < 0.0f) {
        // Mirror of the rising case: at speed -2, weight 0.1 and dt 0.1 the sum is -0.1, which
        // snaps to a target of 0.
        m_weight += dt * m_fade_speed;
        if (m_weight <= m_target_weight) {
            m_weight = m_target_weight;
            m_fade_speed = 0.0f;
        }
    }
    // A stopped instance still fades, but its position holds and `*loops` is not written, so the
    // caller must initialise it.
    if (IsStopped()) return;

    const float length = GetLength();
    m_time += dt * m_speed;
    if (length == 0.0f) m_time = 0.0f;
    if (loops) *loops = 0;
    if (IsLooping()) {
        // A script's speed may be endless or undefined: such a step restarts the clip. A step
        // over many lengths (a huge speed) wraps in one division, since subtracting the length
        // from a time far larger than it changes nothing and would never end.
        if (!std::isfinite(m_time)) m_time = 0.0f;
        const float turns = length > 0.0f ? std::floor(m_time / length) : 0.0f;
        if (std::fabs(turns) > kMaxWrapsByStep) {
            // fmod keeps the sign of the time, so a negative rest needs one more length. Length 2
            // and time -201: turns is floor(-100.5) = -101, the rest is -1, and the position
            // becomes 1.
            m_time = std::fmod(m_time, length);
            if (m_time < 0.0f) m_time += length;
            if (turns > 0.0f) ResetEvents();
            if (loops) *loops = int32_t(std::clamp(turns, -kMaxLoopsReported, kMaxLoopsReported));
        }
        // A clip of length 0 never wraps (its position stays 0).
        while (m_time > length) {
            // Time 5 in a clip of length 2 goes to 3, then 1, and counts two loops. A position
            // exactly at the length does not wrap yet.
            m_time -= length;
            ResetEvents();
            if (loops) ++*loops;
        }
        // Wrapping backwards counts down and leaves the processed bits alone.
        while (m_time < 0.0f) {
            m_time += length;
            if (loops) --*loops;
        }
    } else if (m_time > length) {
        m_time = length;
        StopAnimation();
    } else if (m_time < 0.0f || std::isnan(m_time)) {
        // NaN fails both range comparisons, hence the explicit test; it ends stopped at the start.
        m_time = 0.0f;
        StopAnimation();
    }
    // Also reached in the step that has just stopped a one-shot clip, so events at its end still
    // get their turn.
    ProcessEvents(dt);
}

// ---- Processed bits ----------------------------------------------------------------------------

void asAnimationInstance::ResetEvents()
{
    if (m_processed) std::memset(m_processed.get(), 0, m_processed_size);
}

bool asAnimationInstance::IsEventProcessed(int32_t event) const
{
    // Both limits are checked because the array is resized only on a load notice and may not match
    // the clip's current event count.
    if (event < 0 || event >= m_clip->GetEvents().GetCount() || uint32_t(event) / 8 >= m_processed_size) return false;
    // Event 10 is bit 2 of byte 1.
    return (m_processed[event / 8] & (1u << (event % 8))) != 0;
}

void asAnimationInstance::MarkProcessed(int32_t event)
{
    if (event >= 0 && uint32_t(event) / 8 < m_processed_size) m_processed[event / 8] |= uint8_t(1u << (event % 8));
}

void asAnimationInstance::SyncEventsWithTimePos()
{
    ResetEvents();
    const asAnimation::EventList& events = m_clip->GetEvents();
    // The strict comparison leaves an event exactly at the position unmarked, so it can still
    // fire.
    for (int32_t i = 0; i < events.GetCount(); ++i)
        if (events[i]->time < m_time) MarkProcessed(i);
}

// Unlike SyncEventsWithTimePos, this clears nothing first: bits already set stay set.
void asAnimationInstance::SetOldEventsAsProcessd()
{
    const asAnimation::EventList& events = m_clip->GetEvents();
    for (int32_t i = 0; i < events.GetCount(); ++i)
        if (events[i]->time <= m_time) MarkProcessed(i);
}

// ---- Category timings --------------------------------------------------------------------------

void asAnimationInstance::GetTransitionCategoryTiming(uint32_t& category, bool& found) const
{
    found = false;
    for (const TransitionCategoryTiming* timing : m_clip->GetTransitionCategoryTimings()) {
        if (timing->time > m_time && m_time > timing->time + timing->duration) {
            category = timing->category;
            found = true;
            return;
        }
    }
}

bool asAnimationInstance::HasDefinedTransitionCategoryTiming() const
{
    return m_clip->GetTransitionCategoryTimings().GetCount() > 0;
}

const char* asAnimationInstance::GetActualHitCategory() const
{
    const asAnimation::HitTimingList& timings = m_clip->GetHitCategoryTimings();
    if (timings.GetCount() == 0) return kAnyHitCategory;
    const HitCategoryTiming* answer = timings[0];
    for (const HitCategoryTiming* timing : timings)
        if (timing->time > m_time && timing->time < answer->time) answer = timing;
    return answer->category;
}

// ---- Save state --------------------------------------------------------------------------------

bool asAnimationInstance::SaveState(scStream& stream)
{
    const uint32_t index = stream.AddString(m_clip->GetFileName(), true);
    // The byte count goes ahead of the bits so that LoadState can step over them even when its
    // clip has another event count.
    if (!stream.WritePackedWord(index) || !stream.WriteDWord(m_processed_size)) return false;
    if (m_processed_size && !stream.WriteArray(m_processed.get(), m_processed_size)) return false;
    return stream.WriteFloat(m_speed) && stream.WriteFloat(m_weight) && stream.WriteFloat(m_target_weight) &&
           stream.WriteFloat(m_fade_speed) && stream.WriteFloat(m_time) && stream.WriteDWord(m_flags);
}

bool asAnimationInstance::LoadState(scStream& stream)
{
    uint16_t index = 0;
    if (!stream.ReadPackedWord(index)) return false;
    const char* name = stream.TranslateStringPtr(stream.GetString(index));
    AnimationManager* clips = AnimationManager::getInstance();
    if (!name || !clips) return false;
    SPtrReference<asAnimation> clip = clips->load(name, kInstanceSaveLevel, false);
    if (clip.isNull()) return false;
    // The slot must leave the old clip while that clip is still held. An unchanged clip keeps its
    // registration, so the slot is not added twice.
    if (clip.get() != m_clip.get()) {
        m_clip->removeUpdateSlot(&m_update_slot);
        m_clip = clip;
        m_clip->addUpdateSlot(&m_update_slot);
    }
    // Done for an unchanged clip as well, so bits from before the load do not survive.
    MakeProcessedBits();

    // The stored bits fill the array of the clip held; what the stream holds beyond it is skipped.
    uint32_t stored = 0;
    if (!stream.ReadDWord(stored)) return false;
    const uint32_t position = stream.GetDataSize(), end = stream.GetMaxReadDataSize();
    // Checked before allocating, so a damaged count cannot ask for more than the stream holds. The
    // first test keeps the unsigned subtraction from wrapping.
    if (position > end || stored > end - position) return false;
    std::unique_ptr<uint8_t[]> bits(stored ? new uint8_t[stored] : nullptr);
    if (stored && !stream.ReadArray(bits.get(), stored)) return false;
    // With 3 bytes stored and 2 held, the third is dropped; with 1 stored, the second stays 0.
    const uint32_t kept = stored < m_processed_size ? stored : m_processed_size;
    if (kept) std::memcpy(m_processed.get(), bits.get(), kept);

    // Read into locals first, so a short stream leaves these fields as they were; the clip and
    // bits have already changed by then.
    float speed = 0.0f, weight = 0.0f, target = 0.0f, fade = 0.0f, time = 0.0f;
    uint32_t flags = 0;
    if (!stream.ReadFloat(speed) || !stream.ReadFloat(weight) || !stream.ReadFloat(target) || !stream.ReadFloat(fade) ||
        !stream.ReadFloat(time) || !stream.ReadDWord(flags))
        return false;
    m_speed = speed;
    m_weight = weight;
    m_target_weight = target;
    m_fade_speed = fade;
    // Clamps to the length of the clip now held, so this has to follow the clip's replacement.
    SetTimePos(time);
    m_flags = flags;
    return true;
}
