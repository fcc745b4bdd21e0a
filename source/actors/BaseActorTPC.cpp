// BaseActor: the third-person-combat data sets collected from the templates.
//
// The list is the sets' one owner: sets enter it only through the modes' factory and leave it only
// through `ResetTPCData` (the world's reset and destruction), so none is deleted twice and none
// outlives the list. Changing the factory first deletes the sets the old one made.
#include "actors/BaseActor.h"

#include <strings.h>

#include <cstring>
#include <iterator>

#include "actors/baTemplateManager.h"
#include "base/Log.h"
#include "files/XMLElement.h"

SimpleListDynamic<gpTPCData*, 4, 0> BaseActor::s_third_person_combat_data;
bool BaseActor::s_collectiong_tpc_data = false;

namespace {

// The weapon grip types a set names, by value; a set without one (or naming another) is for any grip.
constexpr const char* kGripTypes[] = {"pistol", "assaultrifle", "rpg", "handgrip_rifle", "smg", "knife"};
constexpr int32_t kAnyGrip = -1;

const char* TPCAttributeText(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

int32_t GripTypeOf(const XMLElement& element)
{
    const char* grip = TPCAttributeText(element, "grip_type");
    if (!grip) return kAnyGrip;
    for (size_t i = 0; i < std::size(kGripTypes); ++i)
        if (std::strcmp(kGripTypes[i], grip) == 0) return int32_t(i);
    return kAnyGrip;
}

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
    gpTPCData* set = MakeTPCData(element);
    if (set) s_third_person_combat_data.Add(set);
    return set;
}

gpTPCData* BaseActor::MakeTPCData(XMLElement* element)
{
    if (!s_hooks.create || !s_hooks.destroy) {
        if (!s_reported_missing_factory) {
            s_reported_missing_factory = true;
            LOG("Actors: no third-person-combat factory; template sets are ignored");
        }
        return nullptr;
    }
    return s_hooks.create(element);
}

gpTPCData* BaseActor::ReadTPCSet(XMLElement& element, SimpleListDynamic<gpTPCData*, 4, 0>& list, uint32_t template_crc)
{
    const char* name = TPCAttributeText(element, "name");
    const char* file = TPCAttributeText(element, "file_name");
    if (!name || !file) return nullptr;
    // A name is taken once per grip; a set for any grip takes it for every grip.
    const int32_t grip = GripTypeOf(element);
    for (const gpTPCData* set : list) {
        const char* known = GetTPCName(set);
        if (!known || strcasecmp(known, name) != 0) continue;
        const int32_t known_grip = GetTPCGripType(set);
        if (grip == kAnyGrip || known_grip == kAnyGrip || known_grip == grip) return nullptr;
    }
    if (!baTemplateManager::getXMLClass(file)) return nullptr;
    gpTPCData* set = MakeTPCData(&element);
    if (!set) return nullptr;
    if (s_hooks.set_template_crc) s_hooks.set_template_crc(set, template_crc);
    list.Add(set);
    return set;
}

void BaseActor::DestroyTPCData(gpTPCData* set)
{
    if (set && s_hooks.destroy) s_hooks.destroy(set);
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

bool BaseActor::IsTPCEnabled(const gpTPCData* set) { return set && s_hooks.enabled && s_hooks.enabled(set); }

bool BaseActor::IsTPCVlch(const gpTPCData* set) { return set && s_hooks.vlch && s_hooks.vlch(set); }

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
