/*
 * Stores and restores which combat sets were loaded on demand, identifying each by its name's CRC
 * instead of its place in the list. Saving filters the sets and writes a count followed by the
 * keys; loading checks the count, then matches each key against the actor's own template sets.
 */
#include "actors/TPCSetState.h"

#include <vector>

#include "actors/BaseActor.h"
#include "foundation/CRC32.h"
#include "foundation/scStream.h"

namespace tvk {

namespace {

bool IsTemplateSet(BaseActor& actor, const gpTPCData* set) { return BaseActor::GetTPCTemplateCRC(set) == actor.GetTemplateNameCRC(); }

uint32_t SetNameKey(const gpTPCData* set)
{
    const char* name = BaseActor::GetTPCName(set);
    return name ? CalcStringCRC32(name) : 0;
}

}  // namespace

bool SaveLoadedTPCSets(BaseActor& actor, const SimpleListDynamic<gpTPCData*, 4, 0>& sets, scStream& stream)
{
    // Collected first because the count precedes the keys in the stream.
    std::vector<uint32_t> loaded;
    for (gpTPCData* set : sets)
        if (IsTemplateSet(actor, set) && BaseActor::IsTPCLoaded(set) && !BaseActor::GetTPCLoadFlag(set))
            loaded.push_back(SetNameKey(set));
    if (!stream.WriteDWord(uint32_t(loaded.size()))) return false;
    for (uint32_t crc : loaded)
        if (!stream.WriteDWord(crc)) return false;
    return true;
}

bool LoadLoadedTPCSets(BaseActor& actor, const SimpleListDynamic<gpTPCData*, 4, 0>& sets, scStream& stream,
                       bool skip_load_flag)
{
    uint32_t count = 0;
    if (!stream.ReadDWord(count)) return false;
    // Each entry is four bytes.
    const uint32_t end = stream.GetMaxReadDataSize();
    const uint32_t at = stream.GetDataSize();
    // Dividing avoids the overflow that count * 4 could have, and the first test keeps the
    // subtraction from wrapping. With 12 bytes left, a count of 3 passes and 4 fails.
    if (at > end || count > (end - at) / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t crc = 0;
        if (!stream.ReadDWord(crc)) return false;
        for (gpTPCData* set : sets) {
            if (!IsTemplateSet(actor, set) || BaseActor::IsTPCLoaded(set) || SetNameKey(set) != crc) continue;
            if (skip_load_flag && BaseActor::GetTPCLoadFlag(set)) continue;
            BaseActor::LoadTPCAnimations(set, true);
            // One key loads at most one set; a key that matches none is ignored.
            break;
        }
    }
    return true;
}

}  // namespace tvk
