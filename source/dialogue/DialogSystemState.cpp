// DialogSystem's save state: the checkpoint chunk "DialogSystem".
//
// A saved state is outside input: every count is checked against the bytes left before anything
// is allocated, every line kind must be a known one, the current line must be one of the lines
// (or none), and objects must be of the classes they are saved as. Nothing of the dialogue
// changes until the whole state has been read.
#include <cstdint>

#include "actors/Actor.h"
#include "dialogue/DialogSystem.h"
#include "dialogue/TalkSystem.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"

namespace {

// The fewest bytes a saved line and a saved actor take (packed kind, ids, object reference,
// packed string index, packed option count).
constexpr uint32_t kMinLineBytes = 1 + 4 + 4 + 2 + 4 + 1 + 1;
constexpr uint32_t kMinActorBytes = 2;
constexpr uint32_t kOptionBytes = 4;

uint32_t BytesLeft(const scStream& stream)
{
    const uint32_t end = stream.GetMaxReadDataSize();
    const uint32_t at = stream.GetDataSize();
    return at < end ? end - at : 0;
}

bool ReadCount(scStream& stream, uint32_t each, uint16_t& count)
{
    return stream.ReadPackedWord(count) && uint64_t(count) * each <= BytesLeft(stream);
}

template <class T>
bool ReadObjectAs(scStream& stream, T*& out)
{
    const scClass* object = nullptr;
    if (!stream.ReadObject(&object)) return false;
    out = dynamic_cast<T*>(const_cast<scClass*>(object));
    return out || !object;
}

bool WriteVector(scStream& stream, const VECTOR3& v)
{
    return stream.WriteFloat(v.x) && stream.WriteFloat(v.y) && stream.WriteFloat(v.z);
}

bool ReadVector(scStream& stream, VECTOR3& v) { return stream.ReadFloat(v.x) && stream.ReadFloat(v.y) && stream.ReadFloat(v.z); }

bool KnownKind(uint16_t kind) { return kind <= DialogReplic::PDA; }

}  // namespace

bool DialogSystem::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    stream.WriteFlag(m_active);
    if (!m_active) return true;
    if (!stream.WriteObject(m_listener) || !stream.WriteDWord(uint32_t(m_current)) ||
        !stream.WriteDWord(uint32_t(m_next_part)) || !stream.WriteFloat(m_line_time_left) ||
        !stream.WriteFloat(m_part_time_left) || !stream.WriteFloat(m_start_music_volume))
        return false;
    if (!stream.WritePackedWord(uint32_t(m_lines.size()))) return false;
    for (const DialogReplic& line : m_lines) {
        if (!stream.WritePackedWord(uint32_t(line.kind)) || !stream.WriteDWord(line.id) ||
            !stream.WriteDWord(line.text_id) || !stream.WriteObject(line.speaker) || !stream.WriteDWord(line.next_id))
            return false;
        stream.WriteFlag(line.event_expected);
        const uint32_t sound = line.sound.empty() ? 0 : stream.AddString(line.sound.c_str(), true);
        if (!stream.WritePackedWord(sound) || !stream.WritePackedWord(uint32_t(line.options.GetCount()))) return false;
        for (uint32_t option : line.options)
            if (!stream.WriteDWord(option)) return false;
    }
    if (!stream.WritePackedWord(uint32_t(m_actors.GetCount()))) return false;
    for (Actor* actor : m_actors)
        if (!stream.WriteObject(actor)) return false;
    if (!WriteVector(stream, m_current_look) || !WriteVector(stream, m_target_look)) return false;
    stream.WriteFlag(m_head_turning);
    return true;
}

bool DialogSystem::ReadLines(scStream& stream, std::vector<DialogReplic>& lines)
{
    uint16_t count = 0;
    if (!ReadCount(stream, kMinLineBytes, count)) return false;
    lines.resize(count);
    for (DialogReplic& line : lines) {
        uint16_t kind = 0, sound = 0, options = 0;
        if (!stream.ReadPackedWord(kind) || !KnownKind(kind) || !stream.ReadDWord(line.id) ||
            !stream.ReadDWord(line.text_id) || !ReadObjectAs(stream, line.speaker) || !stream.ReadDWord(line.next_id) ||
            !stream.ReadFlag(line.event_expected) || !stream.ReadPackedWord(sound))
            return false;
        line.kind = kind;
        if (sound) {
            const char* name = stream.GetString(sound);
            if (!name) return false;
            line.sound = name;
        }
        if (!ReadCount(stream, kOptionBytes, options)) return false;
        for (uint16_t i = 0; i < options; ++i) {
            uint32_t option = 0;
            if (!stream.ReadDWord(option)) return false;
            line.options.Add(option);
        }
    }
    return true;
}

bool DialogSystem::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    bool active = false;
    if (!stream.ReadFlag(active)) return false;
    BaseObject* listener = nullptr;
    uint32_t current = 0, next_part = 0;
    float line_time = 0.0f, part_time = 0.0f, music = 0.0f;
    std::vector<DialogReplic> lines;
    SimpleListDynamic<Actor*, 4, 0> actors;
    VECTOR3 current_look(0.0f, 0.0f, 0.0f), target_look(0.0f, 0.0f, 0.0f);
    bool turning = false;
    if (active) {
        if (!ReadObjectAs(stream, listener) || !stream.ReadDWord(current) || !stream.ReadDWord(next_part) ||
            !stream.ReadFloat(line_time) || !stream.ReadFloat(part_time) || !stream.ReadFloat(music))
            return false;
        if (!ReadLines(stream, lines)) return false;
        // The current line is one of the lines, or none.
        const int32_t index = int32_t(current);
        if (index < -1 || index >= int32_t(lines.size())) return false;
        uint16_t count = 0;
        if (!ReadCount(stream, kMinActorBytes, count)) return false;
        for (uint16_t i = 0; i < count; ++i) {
            Actor* actor = nullptr;
            if (!ReadObjectAs(stream, actor) || !actor) return false;
            actors.Add(actor);
        }
        if (!ReadVector(stream, current_look) || !ReadVector(stream, target_look) || !stream.ReadFlag(turning))
            return false;
    }
    // What ran before the checkpoint ends without telling anybody: the listener of the loaded
    // state is the one that hears from now on.
    m_listener = nullptr;
    Reset();
    if (!active) return true;
    m_lines = std::move(lines);
    for (size_t i = 0; i < m_lines.size(); ++i) m_id_hash.Add(m_lines[i].id, int(i));
    m_actors = std::move(actors);
    m_active = true;
    m_listener = listener;
    m_current = int32_t(current);
    m_next_part = int32_t(next_part);
    m_line_time_left = line_time;
    m_part_time_left = part_time;
    m_start_music_volume = music;
    m_current_look = current_look;
    m_target_look = target_look;
    m_head_turning = turning;
    m_show_pending = true;
    return true;
}
