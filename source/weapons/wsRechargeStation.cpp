// wsRechargeStation: its life, its entries and its XML.
#include "weapons/wsRechargeStation.h"

#include <strings.h>

#include "files/XMLElement.h"
#include "objects/ObjectTypes.h"

namespace {

// An attribute that is missing or cannot be read leaves the entry's default in place: count -1,
// maximum 0, no refill. That is why numbers pass through `value` and are copied only on success.
wsRechargeStation::AmmoCategoryEntry ReadEntry(const XMLElement& element, bool with_add_to_full)
{
    wsRechargeStation::AmmoCategoryEntry entry;
    if (XMLAttribute* name = element.GetAttribute("name"); name && name->GetValue()) entry.name = name->GetValue();
    int value = 0;
    if (element.GetAttributeValue("count", value)) entry.count = value;
    if (element.GetAttributeValue("max_count", value)) entry.max_count = value;
    if (with_add_to_full) element.GetAttributeValue("add_to_full", entry.add_to_full);
    return entry;
}

// A null name or a count below 1 is dropped silently. The maximum is stored unchecked, and a
// repeated name becomes a second entry, not a larger count.
void AppendEntry(std::vector<wsRechargeStation::AmmoCategoryEntry>& entries, const char* name, int32_t count, int32_t max_count)
{
    if (!name || count < 1) return;
    entries.push_back({name, count, max_count, false});
}

}  // namespace

wsRechargeStation::wsRechargeStation() { SetType(OT_WSRECHARGE_STATION); }

void wsRechargeStation::Initialize()
{
    wsItem::Initialize();
    // A station stands where it was placed.
    SetItemFlag(FLAG_FALL_ENABLED, false);
    // Both lists start empty, so entries have to be parsed or added after this call; calling it
    // again discards them.
    m_ammo.clear();
    m_grenades.clear();
}

void wsRechargeStation::AdvanceTime(float seconds)
{
    // The item's own frame runs only while the station is flagged as an item; otherwise it does
    // nothing.
    if (HasItemFlag(FLAG_IS_ITEM)) wsItem::AdvanceTime(seconds);
}

// The item part is parsed first, even for a null root. Tag names match in any case, and other
// children are passed over here. Entries are appended to what is already there, so parsing twice
// without `Initialize` in between doubles them.
void wsRechargeStation::ParseXMLElement(XMLElement* root)
{
    wsItem::ParseXMLElement(root);
    if (!root) return;
    for (XMLElement* child = root->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        // From the file an entry is taken as written: a missing count (-1) never adds anything.
        if (strcasecmp(name, "ammo") == 0) m_ammo.push_back(ReadEntry(*child, true));
        else if (strcasecmp(name, "grenade") == 0) m_grenades.push_back(ReadEntry(*child, false));
    }
}

// Goes through the same filter as `AddGrenade`, unlike entries read from XML, which are kept
// whatever their count.
void wsRechargeStation::AddAmmoPerCategory(const char* category, int32_t count, int32_t max_count)
{
    AppendEntry(m_ammo, category, count, max_count);
}

void wsRechargeStation::AddGrenade(const char* name, int32_t count, int32_t max_count)
{
    AppendEntry(m_grenades, name, count, max_count);
}

void wsRechargeStation::SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    wsItem::SwitchToItem(position, rotation, velocity, actor);
    MakeMixerPhysical();
}
