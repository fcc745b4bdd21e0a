/*
 * Saves the light colour and colour timer of live particle emitters and gives them back after a
 * restore. Emitters are recognised by their owner's id and the CRC of their particle file, not by
 * an id of their own. Several may share that pair, so the advance order, used both when saving and
 * when applying, decides which record goes to which.
 */
#include "EmitterColour_Talvek.h"

#include "BlockFields_Talvek.h"
#include "foundation/CRC32.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "world/World.h"

namespace {

// Stored in place of an owner's id, so that emitters without an owner can still be matched by
// file.
constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

// The world's live emitters with their owner's id and their file's CRC, in the advance order.
std::vector<std::pair<Emitter*, TalvekEmitterColour>> LiveEmitters()
{
    std::vector<std::pair<Emitter*, TalvekEmitterColour>> live;
    if (!g_world) return live;
    const auto& advanced = g_world->GetAdvanceList();
    for (int32_t i = 0; i < advanced.GetCount(); ++i) {
        BaseObject* object = advanced[i];
        // Objects waiting in the reset bin are passed over, so they neither add a record nor use
        // one up.
        if (!object || object->GetType() != OT_PARTICLE_EMITTER || g_world->GetResetBin().Find(object) >= 0) continue;
        auto* emitter = dynamic_cast<Emitter*>(object);
        if (!emitter) continue;
        TalvekEmitterColour key;
        const BaseObject* owner = emitter->GetOwner();
        key.owner = owner ? owner->GetID() : kNoOwner;
        key.file = emitter->Getparticle() ? CalcStringCRC32(emitter->Getparticle()) : 0;
        key.timer = emitter->GetLightColourTimer();
        key.colour = emitter->GetLightColour();
        live.emplace_back(emitter, key);
    }
    return live;
}

}  // namespace

bool SaveTalvekEmitterColours(scStream& stream)
{
    const auto live = LiveEmitters();
    if (!stream.WriteDWord(uint32_t(live.size()))) return false;
    for (const auto& [emitter, record] : live) {
        const COLOR& c = record.colour;
        if (!stream.WriteDWord(record.owner) || !stream.WriteDWord(record.file) || !stream.WriteFloat(record.timer) ||
            !stream.WriteFloat(c.r) || !stream.WriteFloat(c.g) || !stream.WriteFloat(c.b) || !stream.WriteFloat(c.a))
            return false;
    }
    return true;
}

bool ReadTalvekEmitterColours(scStream& stream, std::vector<TalvekEmitterColour>& out)
{
    uint32_t count = 0;
    if (!stream.ReadDWord(count)) return false;
    // Nothing reaches `out` until all `count` records have read with finite floats.
    std::vector<TalvekEmitterColour> records;
    for (uint32_t i = 0; i < count; ++i) {
        TalvekEmitterColour record;
        COLOR& c = record.colour;
        if (!stream.ReadDWord(record.owner) || !stream.ReadDWord(record.file) || !ReadFiniteField(stream, record.timer) ||
            !ReadFiniteField(stream, c.r) || !ReadFiniteField(stream, c.g) || !ReadFiniteField(stream, c.b) || !ReadFiniteField(stream, c.a))
            return false;
        records.push_back(record);
    }
    out = std::move(records);
    return true;
}

void ApplyTalvekEmitterColours(const std::vector<TalvekEmitterColour>& records)
{
    // Each record serves one emitter at most. If two emitters have owner 7 and the same file, the
    // first takes record 0; the second finds it taken and gets record 1. Without the marks both
    // would get record 0. An emitter with no matching record left keeps its present colour.
    std::vector<bool> taken(records.size(), false);
    for (const auto& [emitter, key] : LiveEmitters()) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (taken[i] || records[i].owner != key.owner || records[i].file != key.file) continue;
            emitter->RestoreLightColour(records[i].colour, records[i].timer);
            taken[i] = true;
            break;
        }
    }
}
