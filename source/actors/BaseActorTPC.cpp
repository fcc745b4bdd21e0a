// BaseActor: the third-person-combat data sets collected from the templates.
//
// The list is the sets' one owner: sets enter it only through the modes' factory and leave it only
// through `ResetTPCData` (the world's reset and destruction), so none is deleted twice and none
// outlives the list. Changing the factory first deletes the sets the old one made.
#include "actors/BaseActor.h"

#include <strings.h>

#include "base/Log.h"

SimpleListDynamic<gpTPCData*, 4, 0> BaseActor::s_third_person_combat_data;
bool BaseActor::s_collectiong_tpc_data = false;

namespace {

tvk::TPCDataHooks s_hooks;
// Whether the missing factory was reported (once per process).
bool s_reported_missing_factory = false;

}  // namespace

void BaseActor::SetTPCDataHooks(const tvk::TPCDataHooks& hooks)
{
    ResetTPCData();
    s_hooks = hooks;
}

gpTPCData* BaseActor::CreateTPCData(XMLElement* element)
{
    if (!s_hooks.create || !s_hooks.destroy) {
        if (!s_reported_missing_factory) {
            s_reported_missing_factory = true;
            LOG("Actors: no third-person-combat factory; template sets are ignored");
        }
        return nullptr;
    }
    gpTPCData* set = s_hooks.create(element);
    if (set) s_third_person_combat_data.Add(set);
    return set;
}

gpTPCData* BaseActor::GetTPCData(const char* name)
{
    if (!name || !s_hooks.name) return nullptr;
    for (gpTPCData* set : s_third_person_combat_data) {
        if (s_hooks.enabled && !s_hooks.enabled(set)) continue;
        const char* set_name = s_hooks.name(set);
        if (set_name && strcasecmp(set_name, name) == 0) return set;
    }
    return nullptr;
}

const char* BaseActor::GetTPCName(const gpTPCData* set) { return set && s_hooks.name ? s_hooks.name(set) : nullptr; }

int32_t BaseActor::GetTPCGripType(const gpTPCData* set) { return set && s_hooks.grip_type ? s_hooks.grip_type(set) : -1; }

void BaseActor::LoadTPCAnimations(gpTPCData* set, bool load)
{
    if (set && s_hooks.load_animations) s_hooks.load_animations(set, load);
}

void BaseActor::EnableTPC(gpTPCData* set, bool enabled)
{
    if (set && s_hooks.set_enabled) s_hooks.set_enabled(set, enabled);
}

uint32_t BaseActor::GetTPCTemplateCRC(const gpTPCData* set)
{
    return set && s_hooks.template_crc ? s_hooks.template_crc(set) : 0;
}

bool BaseActor::GetTPCLoadFlag(const gpTPCData* set) { return set && s_hooks.load_flag && s_hooks.load_flag(set); }

bool BaseActor::IsTPCLoaded(const gpTPCData* set) { return set && s_hooks.loaded && s_hooks.loaded(set); }

void BaseActor::ResetTPCData()
{
    for (gpTPCData* set : s_third_person_combat_data)
        if (s_hooks.destroy) s_hooks.destroy(set);
    s_third_person_combat_data.Free();
}

void BaseActor::ResetTPCHooks()
{
    SetTPCDataHooks(tvk::TPCDataHooks());
    s_reported_missing_factory = false;
}
