// World: the level's checkpoint chunks.
//
// A save writes, through one save stream, in this order: "StaticObjects", "Objects", "World",
// "GlobalState", "DialogSystem", "GameObjectives", "GameDependent", "PlayerData", "AI",
// "luaScriptManager", "MaterialReplacement", "TalkAnimDestroy", then the stream's tables
// "Strings" and "Flags". Every chunk but "Objects" and the tables is what one consumer wrote into
// the stream from empty; a load reads the tables first and then gives each consumer exactly its
// chunk, which it must read whole.
//
// "Objects" holds one record per saved object: the id (u32; 0xFFFFFFFF for a run-time object,
// which is created anew), the type code (u16; a negative type as its low 15 bits with bit 15
// set), the length (one byte up to 254, else 255 and a u16) and that many bytes of the object's
// save state (never empty). Records are written non-run-time objects first, and within each group
// plain objects, then actors, then other controllable objects.
#include <algorithm>
#include <utility>
#include <vector>

#include "files/SaveStreamTables.h"
#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "foundation/scStream.h"
#include "objects/ActorSeam.h"
#include "objects/BaseObject.h"
#include "objects/ControllableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectFactory.h"
#include "script/GlobalState.h"
#include "script/luaScriptManager.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

using tvk::WorldStateChunk;

constexpr const char kObjectsChunk[] = "Objects";
constexpr uint32_t kRuntimeId = 0xFFFFFFFFu;
constexpr uint16_t kNegativeTypeBit = 0x8000;
constexpr uint8_t kLongLength = 255;

// A consumer of one chunk: its writer and its reader on the stream.
struct ChunkConsumer {
    const char* name;
    bool (*save)(World& world, scStream& stream);
    bool (*load)(World& world, scStream& stream);
};

bool SubsystemSave(WorldStateChunk chunk, scStream& stream)
{
    bool ok = true;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { ok = ok && seam.SaveChunkState(chunk, stream); });
    return ok;
}

bool SubsystemLoad(WorldStateChunk chunk, scStream& stream)
{
    bool ok = true;
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { ok = ok && seam.LoadChunkState(chunk, stream); });
    return ok;
}

template <WorldStateChunk C>
bool SaveSubsystem(World&, scStream& stream)
{
    return SubsystemSave(C, stream);
}

template <WorldStateChunk C>
bool LoadSubsystem(World&, scStream& stream)
{
    return SubsystemLoad(C, stream);
}

// The chunks after "Objects", in their order.
const ChunkConsumer kConsumers[] = {
    {"World", [](World& w, scStream& s) { return w.SaveState(s); }, [](World& w, scStream& s) { return w.LoadState(s); }},
    {"GlobalState",
     [](World&, scStream& s) {
         GlobalState* global = GlobalState::getInstance();
         return !global || global->SaveState(s);
     },
     [](World&, scStream& s) {
         GlobalState* global = GlobalState::getInstance();
         return global ? global->LoadState(s) : s.GetMaxReadDataSize() == 0;
     }},
    {"DialogSystem", &SaveSubsystem<WorldStateChunk::DialogSystem>, &LoadSubsystem<WorldStateChunk::DialogSystem>},
    {"GameObjectives", &SaveSubsystem<WorldStateChunk::GameObjectives>, &LoadSubsystem<WorldStateChunk::GameObjectives>},
    {"GameDependent", [](World&, scStream& s) { return tvk::GameFlowSeam::Get().SaveRulesState(s); },
     [](World&, scStream& s) { return tvk::GameFlowSeam::Get().LoadRulesState(s); }},
    {"PlayerData", &SaveSubsystem<WorldStateChunk::PlayerData>, &LoadSubsystem<WorldStateChunk::PlayerData>},
    {"AI", &SaveSubsystem<WorldStateChunk::AI>, &LoadSubsystem<WorldStateChunk::AI>},
    {"luaScriptManager",
     [](World&, scStream& s) {
         luaScriptManager* scripts = luaScriptManager::getInstance();
         return !scripts || scripts->SaveState(s);
     },
     [](World&, scStream& s) {
         luaScriptManager* scripts = luaScriptManager::getInstance();
         return scripts ? scripts->LoadState(s) : s.GetMaxReadDataSize() == 0;
     }},
    {"MaterialReplacement", [](World&, scStream& s) { return GeometricObject::SaveMaterialReplacementList(s); },
     [](World&, scStream& s) { return GeometricObject::LoadMaterialReplacementList(s); }},
    {"TalkAnimDestroy", &SaveSubsystem<WorldStateChunk::TalkAnimDestroy>, &LoadSubsystem<WorldStateChunk::TalkAnimDestroy>},
};

const ChunkConsumer kStaticObjects = {"StaticObjects", &SaveSubsystem<WorldStateChunk::StaticObjects>,
                                      &LoadSubsystem<WorldStateChunk::StaticObjects>};

// Writes what the consumer writes into the emptied stream as one chunk.
bool SaveConsumer(World& world, const ChunkConsumer& consumer, SavedGame& save, scStream& stream)
{
    stream.Reset(0);
    if (!consumer.save(world, stream)) return false;
    const int size = int(stream.GetDataSize());
    return save.SaveChunk(consumer.name, stream.GetData(), size);
}

// The order of the "Objects" records within the run-time and the level groups: plain objects,
// then actors, then the other controllable objects.
int SaveRank(BaseObject* object)
{
    if (!dynamic_cast<ControllableObject*>(object)) return 0;
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    return object->GetType() == OT_ACTOR || (actors && actors->IsBaseActor(object)) ? 1 : 2;
}

bool WriteRecordHeader(SavedGame& save, uint32_t id, uint16_t code, uint32_t length)
{
    uint8_t out[9];
    tvk::StoreLE32(out, id);
    tvk::StoreLE16(out + 4, code);
    int size = 7;
    if (length < kLongLength) {
        out[6] = uint8_t(length);
    } else {
        out[6] = kLongLength;
        tvk::StoreLE16(out + 7, uint16_t(length));
        size = 9;
    }
    return save.WriteArray(out, size) == size;
}

// Reads exactly `size` bytes of the open chunk, counting them into `consumed`.
bool ReadExactly(SavedGame& save, void* out, uint32_t size, uint32_t& consumed)
{
    if (save.ReadArray(out, int(size)) != int(size)) return false;
    consumed += size;
    return true;
}

}  // namespace

// ---- Saving -------------------------------------------------------------------------------------

bool World::SaveObjects(SavedGame& save, scStream& stream)
{
    // Each object's group (level or run-time) and rank once, not in every comparison of the sort.
    std::vector<std::pair<int, BaseObject*>> candidates;
    candidates.reserve(size_t(m_objects.GetCount()));
    const auto add = [&](BaseObject* object) {
        candidates.emplace_back((object->IsRuntime() ? 3 : 0) + SaveRank(object), object);
    };
    for (BaseObject* object : m_objects)
        if (object->ShouldSave()) add(object);
    for (BaseObject* object : m_advance_list)
        if (!object->IsInWorld() && object->ShouldSave()) add(object);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    if (!save.CreateChunk(kObjectsChunk)) return false;
    for (const auto& candidate : candidates) {
        BaseObject* object = candidate.second;
        // A run-time object no factory can make again (an item a spawner put in the level: the
        // spawner brings its item back itself) would fail every load of the checkpoint.
        if (object->IsRuntime() && !ObjectFactory::getInstance().hasFactoryMethod(object->GetType())) continue;
        stream.Reset(0);
        if (!object->SaveState(stream)) return false;
        const uint32_t length = stream.GetDataSize();
        // A record is never empty: an object that keeps no state (a health pack or a skull lying
        // in the level) has none, rather than failing every checkpoint taken while it exists.
        if (length == 0) continue;
        const uint32_t type = object->GetType();
        const bool negative = int32_t(type) < 0;
        if (length > MAX_OBJECT_RECORD || (!negative && type >= kNegativeTypeBit)) return false;
        const uint16_t code = negative ? uint16_t((type & 0x7FFF) | kNegativeTypeBit) : uint16_t(type);
        const uint32_t id = object->IsRuntime() ? kRuntimeId : object->GetID();
        if (!WriteRecordHeader(save, id, code, length)) return false;
        if (save.WriteArray(stream.GetData(), int(length)) != int(length)) return false;
    }
    return save.CloseChunk();
}

bool World::SaveState(SavedGame& save, scStream& stream)
{
    if (!SaveConsumer(*this, kStaticObjects, save, stream)) return false;
    if (!SaveObjects(save, stream)) return false;
    for (const ChunkConsumer& consumer : kConsumers)
        if (!SaveConsumer(*this, consumer, save, stream)) return false;
    return tvk::SaveStreamTables(save, stream);
}

bool World::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    if (!stream.WriteDWord(m_map_version)) return false;
    // The current camera; the world's own cameras are no level objects the stream knows, and stand
    // for "the fly camera" (index 0).
    if (!stream.WriteObject(m_current_camera) && !stream.WriteObject(nullptr)) return false;
    if (!m_clock.SaveState(stream)) return false;
    if (!stream.WriteFloat(m_timer_end) || !stream.WriteFloat(m_timer_pulsing_time)) return false;
    stream.WriteFlag(m_timer_running);
    // The renderer's entry joins here with the renderer's save state.
    if (!m_clipper.SaveState(stream)) return false;
    if (!stream.WriteFloat(m_auto_aim_time)) return false;
    stream.WriteFlag(m_auto_aim_enabled);
    // A status above 0xFFFF cannot be saved: the packed word refuses it.
    if (m_crosshair_status < 0 || !stream.WritePackedWord(uint32_t(m_crosshair_status))) return false;
    // The sound controller's state writes nothing.
    return true;
}

// ---- Loading ------------------------------------------------------------------------------------

bool World::LoadChunkInto(SavedGame& save, const char* chunk, scStream& stream)
{
    const int size = save.LoadChunk(chunk, stream.GetData(), int(stream.GetCapacity()));
    if (size < 0) {
        save.CloseChunk();  // larger than the stream: left open by the read
        return false;
    }
    stream.Reset(uint32_t(size));
    return true;
}

bool World::LoadState(SavedGame& save, scStream& stream)
{
    // 1-2: the stream's tables first; the string block stays with the world.
    std::unique_ptr<char[]> strings;
    if (!tvk::LoadStreamTables(save, stream, strings)) return false;
    m_checkpoint_strings = std::move(strings);
    const uint32_t flags = stream.GetNumFlags();

    // 3-5: the consumers, each reading exactly its chunk.
    const auto load = [&](const ChunkConsumer& consumer) {
        if (!LoadChunkInto(save, consumer.name, stream)) return false;
        const uint32_t size = stream.GetMaxReadDataSize();
        return consumer.load(*this, stream) && stream.GetDataSize() == size;
    };
    if (!load(kStaticObjects)) return false;
    if (!LoadObjects(save, stream)) return false;
    for (const ChunkConsumer& consumer : kConsumers)
        if (!load(consumer)) return false;

    // 6: nobody changed the flag table.
    return stream.GetNumFlags() == flags;
}

bool World::LoadObjects(SavedGame& save, scStream& stream)
{
    bool ok = true;
    if (save.OpenChunk(kObjectsChunk)) {
        const uint32_t size = save.GetChunkSize();
        uint32_t consumed = 0;
        while (ok && consumed < size) {
            uint8_t header[7];
            if (!ReadExactly(save, header, sizeof header, consumed)) {
                ok = false;
                break;
            }
            const uint32_t id = tvk::LoadLE32(header);
            const uint16_t code = tvk::LoadLE16(header + 4);
            uint32_t length = header[6];
            if (length == kLongLength) {
                uint8_t wide[2];
                if (!ReadExactly(save, wide, sizeof wide, consumed)) {
                    ok = false;
                    break;
                }
                length = tvk::LoadLE16(wide);
            }
            // A negative type comes back sign-extended from its 16 bits.
            const uint32_t type = (code & kNegativeTypeBit) ? uint32_t(int32_t(int16_t(code))) : code;
            if (length == 0 || length > stream.GetCapacity()) {
                ok = false;
                break;
            }

            BaseObject* object = nullptr;
            bool created = false;
            if (id == kRuntimeId) {
                object = BaseObject::CreateRuntime(type);
                if (object) {
                    object->GenerateID();
                    created = true;
                }
            } else {
                object = BaseObject::GetObjectFromID(id);
                if (object && object->GetType() != type) object = nullptr;
            }
            const bool read = object && ReadExactly(save, stream.GetData(), length, consumed);
            if (read) stream.Reset(length);
            ok = read && object->LoadState(stream) && stream.GetDataSize() == length;
            // A run-time object belongs to the world that made it: one that did not come back
            // whole goes (through the bin when a list of the world holds it); one restored
            // outside the world is kept with the precached objects, which the world resets and
            // deletes with the level.
            if (created) {
                const bool held = object->IsInWorld() || object->IsSet(BaseObject::FLAG_ADVANCE_TIME);
                if (!ok && !held) delete object;
                else if (!ok) AddToResetBin(object);
                else if (!object->IsInWorld()) AddToPrecachedList(object);
            }
        }
        if (ok && consumed != size) ok = false;
        save.CloseChunk();
    }
    // The clipper files every object again.
    RebuildClipper();
    return ok;
}

bool World::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    uint32_t version = 0;
    if (!stream.ReadDWord(version) || version != m_map_version) return false;
    const scClass* saved_camera = nullptr;
    if (!stream.ReadObject(&saved_camera)) return false;
    ClipObject* camera = m_fly_camera;
    if (saved_camera) {
        auto* object = const_cast<BaseObject*>(dynamic_cast<const BaseObject*>(saved_camera));
        BaseObject* as_camera = object ? object->DynamicCast(OT_CAMERA) : nullptr;
        if (!as_camera) return false;
        camera = static_cast<ClipObject*>(as_camera->DynamicCast(OT_CLIP_OBJECT));
    }
    if (!m_clock.LoadState(stream)) return false;
    float timer_end = 0.0f, pulsing = 0.0f, aim_time = 0.0f;
    bool running = false, aim = false;
    uint16_t status = 0;
    if (!stream.ReadFloat(timer_end) || !stream.ReadFloat(pulsing) || !stream.ReadFlag(running)) return false;
    if (!m_clipper.LoadState(stream)) return false;
    if (!stream.ReadFloat(aim_time) || !stream.ReadFlag(aim) || !stream.ReadPackedWord(status)) return false;
    m_timer_end = timer_end;
    m_timer_pulsing_time = pulsing;
    m_timer_running = running;
    m_auto_aim_time = aim_time;
    m_auto_aim_enabled = aim;
    m_crosshair_status = status;
    m_current_camera = camera;
    // A timer that ran shows again with the time it had left.
    if (m_timer_running) TimerStart(m_timer_end - GetTimeValue());
    return true;
}
