/*
 * Keeps the state of one objective and tells its manager about changes. Most setters store the
 * value first and then call ObjectiveChanged, so an observer reads the new value. Completion,
 * whether direct or through the last sub-target, goes through MarkCompleted. Targets pair a
 * pointer with a script handle, and Get checks the handle before giving the pointer out. Saving
 * turns targets into object ids; loading reads the whole block into locals and takes it over only
 * when all of it could be read.
 */
#include "gameplay/objects/GameObjective.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "foundation/scStream.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"

namespace {

// Written as an unsigned word this is 0xFFFFFFFF, and ReadInt's cast turns it back into -1.
constexpr int32_t kNoObject = -1;

// Null and empty text both become null, which WriteText stores as index 0. The copy is complete
// before a setter replaces its old buffer, so passing in the objective's own text works.
std::unique_ptr<char[]> CopyText(const char* text)
{
    if (!text || !*text) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

int32_t SavedId(TransformObject* object) { return object ? int32_t(object->GetID()) : kNoObject; }

// A saved id names a target only when a transform object has it.
TransformObject* ObjectOfSavedId(int32_t id)
{
    if (id == kNoObject) return nullptr;
    BaseObject* object = BaseObject::GetObjectFromID(uint32_t(id));
    return object ? object->AsTransformObject() : nullptr;
}

// Writes the value only after a successful read, so a caller's default survives a failure.
bool ReadInt(scStream& stream, int32_t& value)
{
    uint32_t raw = 0;
    if (!stream.ReadDWord(raw)) return false;
    value = int32_t(raw);
    return true;
}

// A string index of the block: 0 (none) or a text the stream holds.
bool ReadText(scStream& stream, const char*& text)
{
    uint16_t index = 0;
    if (!stream.ReadPackedWord(index)) return false;
    text = index ? stream.GetString(index) : nullptr;
    // Index 0 succeeds with a null text, while any other index must name a string the stream has,
    // or the load fails.
    return index == 0 || text;
}

bool WriteText(scStream& stream, const char* text)
{
    return stream.WritePackedWord(text ? stream.AddString(text, true) : 0);
}

}  // namespace

// The handle is tested before the pointer is given out, so a target destroyed since Set reads as
// null and is not dereferenced.
TransformObject* GameObjective::Target::Get() const
{
    return object && tvk::ScriptHandleRegistry::IsAlive(handle) ? object : nullptr;
}

// Null empties the slot by storing a default handle with it.
void GameObjective::Target::Set(TransformObject* target)
{
    object = target;
    handle = target ? target->GetScriptHandle() : tvk::ScriptHandle{};
}

GameObjective::GameObjective(int textID, GameObjectivesManager* manager) : m_manager(manager), m_text_id(textID) {}

GameObjective::~GameObjective() = default;

void GameObjective::GetMedalsScore(int& m1, int& m2, int& m3, int& m4) const
{
    m1 = m_medals[0];
    m2 = m_medals[1];
    m3 = m_medals[2];
    m4 = m_medals[3];
}

void GameObjective::SetMedalsScore(int m1, int m2, int m3, int m4)
{
    m_medals[0] = m1;
    m_medals[1] = m2;
    m_medals[2] = m3;
    m_medals[3] = m4;
}

// Counts live targets, not slots: accomplished or destroyed ones keep their slot but read as null.
int GameObjective::GetActiveSubTargetCount() const
{
    int active = 0;
    for (int i = 0; i < m_sub_target_count; ++i) active += m_sub_targets[i].Get() != nullptr;
    return active;
}

void GameObjective::SetStartScreenScript(const char* text) { m_start_screen_script = CopyText(text); }
void GameObjective::SetEndScreenScript(const char* text) { m_end_screen_script = CopyText(text); }

void GameObjective::SetTextID(int id)
{
    m_text_id = id;
    ObjectiveChanged(CHANGED_TEXT);
}

void GameObjective::SetDetailsTextID(int id)
{
    m_details_text_id = id;
    ObjectiveChanged(CHANGED_TEXT);
}

void GameObjective::SetTargetObject(TransformObject* target)
{
    m_target.Set(target);
    ObjectiveChanged(CHANGED_TARGET);
}

void GameObjective::SetPriority(int priority)
{
    m_priority = priority;
    ObjectiveChanged(CHANGED_PRIORITY);
}

void GameObjective::SetProgress(int progress, int altTextID)
{
    m_progress = progress;
    // An id of 0 means no new text, so the earlier alternative text stays.
    if (altTextID != 0) m_alt_text_id = altTextID;
    ObjectiveChanged(CHANGED_PROGRESS);
}

void GameObjective::SetProgressValue(int progress)
{
    m_progress = progress;
    ObjectiveChanged(CHANGED_PROGRESS);
}

void GameObjective::AddSubTargetObject(TransformObject* object)
{
    if (!object) return;
    // Adding an object that is already held does nothing and sends no notice.
    for (int i = 0; i < m_sub_target_count; ++i)
        if (m_sub_targets[i].Get() == object) return;
    // The array grows by exactly one: with 2 slots, 3 are made, the old 2 copied and the object
    // put at index 2. Emptied slots are not used again.
    auto grown = std::make_unique<Target[]>(size_t(m_sub_target_count) + 1);
    std::copy_n(m_sub_targets.get(), m_sub_target_count, grown.get());
    grown[m_sub_target_count].Set(object);
    m_sub_targets = std::move(grown);
    ++m_sub_target_count;
    ObjectiveChanged(CHANGED_SUB_TARGETS);
}

// Empties the object's slot and completes the objective when no other live sub-target is left.
// Destroyed sub-targets do not hold it open, and an objective without sub-targets completes at
// once.
void GameObjective::SetSubTargetAccomplished(TransformObject* object)
{
    if (m_sub_target_count > 0) {
        bool left = false;
        for (int i = 0; i < m_sub_target_count; ++i) {
            TransformObject* held = m_sub_targets[i].Get();
            if (object && held == object) {
                // The notice goes out while the slot still holds the object, so an observer can
                // still find it there.
                ObjectiveChanged(CHANGED_SUB_TARGETS);
                // An observer may have changed the array under us.
                if (i < m_sub_target_count) m_sub_targets[i] = Target{};
            } else if (held) {
                left = true;
            }
        }
        if (left) return;
    }
    // Keeps an objective that is already completed from sending its notice and raising the
    // manager's flag a second time.
    if (m_state == STATE_COMPLETED) return;
    MarkCompleted();
}

void GameObjective::SetActive(bool active)
{
    m_state = active ? STATE_ACTIVE : STATE_INACTIVE;
    ObjectiveChanged(CHANGED_STATE);
    // The added flag is raised on activation only; deactivating sends just the state change.
    if (active && m_manager) m_manager->SetFlag_ObjAdded(true);
}

void GameObjective::SetCompleted(bool completed)
{
    if (completed) {
        MarkCompleted();
        return;
    }
    // Taking completion back makes the objective active, not inactive, and leaves the manager's
    // completed flag alone.
    m_state = STATE_ACTIVE;
    ObjectiveChanged(CHANGED_STATE);
}

void GameObjective::Complete(int endScreenType)
{
    // Stored before MarkCompleted so that observers of the completion already see the end screen
    // type.
    m_end_screen_type = endScreenType;
    MarkCompleted();
}

// The state is set first, then observers are told, and the manager's flag is raised last.
void GameObjective::MarkCompleted()
{
    m_state = STATE_COMPLETED;
    ObjectiveChanged(CHANGED_STATE);
    if (m_manager) m_manager->SetFlag_ObjCompleted(true);
}

// An objective without a manager still changes its state; the notice is simply dropped.
void GameObjective::ObjectiveChanged(int code)
{
    if (m_manager) m_manager->ObjectiveChanged(this, code);
}

// ---- Save state

bool GameObjective::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    // A script value outside what the block holds is clamped rather than failing the checkpoint.
    const int priority = std::clamp(m_priority, 0, kMaxSavedPriority);
    if (priority != m_priority)
        LOG("GameObjectives: objective [%d] priority %d saved as %d", m_text_id, m_priority, priority);
    const int progress = std::clamp(m_progress, 0, kMaxSavedProgress);
    if (progress != m_progress)
        LOG("GameObjectives: objective [%d] progress %d saved as %d", m_text_id, m_progress, progress);
    // The order and widths of these writes are the save format, and LoadState must read the same
    // sequence.
    if (!stream.WriteByte(uint8_t(m_state)) || !stream.WritePackedWord(uint32_t(priority)) ||
        !stream.WriteDWord(uint32_t(m_details_text_id)) || !stream.WriteDWord(uint32_t(m_alt_text_id)) ||
        !stream.WriteByte(uint8_t(progress)))
        return false;
    stream.WriteFlag(m_is_challenge);
    if (!WriteText(stream, m_start_screen_script.get()) || !WriteText(stream, m_end_screen_script.get()) ||
        !stream.WriteDWord(uint32_t(SavedId(m_target.Get()))) || !stream.WriteDWord(uint32_t(m_sub_target_count)))
        return false;
    // Empty and dead slots are written as -1, so the count matches the number of ids that follow.
    for (int i = 0; i < m_sub_target_count; ++i)
        if (!stream.WriteDWord(uint32_t(SavedId(m_sub_targets[i].Get())))) return false;
    return true;
}

bool GameObjective::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    uint8_t state = 0;
    uint16_t priority = 0;
    int32_t details = 0;
    int32_t alt = 0;
    uint8_t progress = 0;
    bool challenge = false;
    const char* start_text = nullptr;
    const char* end_text = nullptr;
    int32_t target = kNoObject;
    int32_t count = 0;
    // The conditions run left to right and stop at the first failure, which keeps the reads in the
    // order of the writes.
    if (!stream.ReadByte(state) || !stream.ReadPackedWord(priority) || !ReadInt(stream, details) ||
        !ReadInt(stream, alt) || !stream.ReadByte(progress) || !stream.ReadFlag(challenge) ||
        !ReadText(stream, start_text) || !ReadText(stream, end_text) || !ReadInt(stream, target) ||
        !ReadInt(stream, count))
        return false;
    // The slots must be in the stream before any is made for them.
    constexpr uint32_t kSlotSize = 4;
    const uint32_t left = stream.GetMaxReadDataSize() - stream.GetDataSize();
    // Dividing the bytes left avoids an overflow that count * 4 could have. With 10 bytes left at
    // most 2 slots pass, so a damaged count cannot force a huge allocation.
    if (count < 0 || uint32_t(count) > left / kSlotSize) return false;
    auto slots = count ? std::make_unique<Target[]>(size_t(count)) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = kNoObject;
        if (!ReadInt(stream, id)) return false;
        // An id that no longer names a transform object leaves an empty slot, and the others keep
        // their index.
        slots[i].Set(ObjectOfSavedId(id));
    }

    // From here on nothing can return false, so a failed read above leaves these members as they
    // were.
    m_state = state;
    m_priority = priority;
    m_details_text_id = details;
    m_alt_text_id = alt;
    m_progress = progress;
    m_is_challenge = challenge;
    if (start_text) SetStartScreenScript(stream.TranslateStringPtr(start_text));
    if (end_text) SetEndScreenScript(stream.TranslateStringPtr(end_text));
    // Sets the target directly and not through SetTargetObject, so loading sends the manager no
    // change notices.
    m_target.Set(ObjectOfSavedId(target));
    m_sub_targets = std::move(slots);
    m_sub_target_count = count;
    return true;
}
