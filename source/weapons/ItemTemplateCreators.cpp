// The default creator table of item templates: which template class loads which root element.
// Each template class adds its rows here as it is built (this table replaces the original's
// chain of root-name comparisons, so that the registry itself never names a later class).
#include "weapons/wsItemTemplate.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsCollectableTemplates.h"
#include "weapons/wsWeaponTemplate.h"
#include "weapons/wsRechargeStation.h"

namespace tvk {
namespace {

constexpr ItemTemplateCreator kCreators[] = {
    {"item", &wsItemTemplate::CreateInstance},
    {weapons::kWeaponRoot, &wsWeaponTemplate::CreateInstance},
    {"ammunition_box", &wsRechargeStationTemplate::CreateInstance},
    {"flashlight", &wsFlashlightTemplate::CreateInstance},
    {"health", &wsHealthPackTemplate::CreateInstance},
    {"skull", &wsSkullTemplate::CreateInstance},
    {"experience_item", &wsSkullTemplate::CreateInstance},
    {"back_story_item", &wsAudioItemTemplate::CreateInstance},
};

}  // namespace

std::span<const ItemTemplateCreator> GetDefaultItemTemplateCreators() { return kCreators; }

}  // namespace tvk
