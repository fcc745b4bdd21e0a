// ActorProperties: the template's "properties" element. Names compare without case, except the
// "resource" children of the sound lists, which are named exactly so.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "files/XMLElement.h"

namespace {

// A null name matches nothing; the check comes first because strcasecmp may not be given a null
// pointer.
bool NameIs(const char* name, const char* expected) { return name && strcasecmp(name, expected) == 0; }

const char* Attribute(const XMLElement& element, const char* name)
{
    // The first matching attribute wins, so a repeated one further along is ignored.
    for (const XMLAttribute* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute())
        if (NameIs(attribute->GetName(), name)) return attribute->GetValue();
    return nullptr;
}

enum class TemplateNumber { Missing, Valid, Invalid };

// A "%f" value: missing, a finite number, or something else (which the template may not hold).
TemplateNumber ReadNumber(const XMLElement& element, const char* name, float& value)
{
    const char* text = Attribute(element, name);
    if (!text) return TemplateNumber::Missing;
    float read = 0.0f;
    // Reading stops at the first character that does not fit, so "100hp" is Valid as 100, while
    // "abc", "nan" and "inf" are Invalid.
    if (std::sscanf(text, "%f", &read) != 1 || !std::isfinite(read)) return TemplateNumber::Invalid;
    // The caller's value is written only on Valid; in the other two cases it keeps what it held.
    value = read;
    return TemplateNumber::Valid;
}

// The "path" of the first "resource" child; null when there is none.
const char* ResourcePath(const XMLElement& element)
{
    const XMLElement* resource = element.GetElement("resource");
    return resource ? Attribute(*resource, "path") : nullptr;
}

// Visits direct children only, in sibling order, and calls visit before returning, so a lambda may
// capture the caller's locals by reference.
template <class F>
void ForEachResource(const XMLElement& element, F&& visit)
{
    for (const XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement())
        if (child->GetName() && std::strcmp(child->GetName(), "resource") == 0) visit(*child);
}

}  // namespace

bool ActorProperties::ParseXMLElement(XMLElement* element)
{
    // A missing or foreign element is not an error: it changes nothing and still returns true.
    // False is kept for a number that cannot be read.
    if (!element || !NameIs(element->GetName(), "properties")) return true;
    float value = 0.0f;
    // An absent attribute leaves the current base health alone. An invalid one ends the parse
    // before any child element is loaded.
    switch (ReadNumber(*element, "base_health", value)) {
    case TemplateNumber::Invalid: return false;
    case TemplateNumber::Valid: SetBaseHealth(value); break;
    case TemplateNumber::Missing: break;
    }
    switch (ReadNumber(*element, "base_sprint_stamina", value)) {
    case TemplateNumber::Invalid: return false;
    case TemplateNumber::Valid: SetBaseSprintStamina(value); break;
    case TemplateNumber::Missing: break;
    }
    // Only the exact text "true" turns the display on; "True" or "1" turns it off, and without the
    // attribute the setting stays as it was. AI owners skip it.
    if (const char* progress = Attribute(*element, "health_progress"))
        if (!IsOwnerAI()) ShowHealthProgress(std::strcmp(progress, "true") == 0);

    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (NameIs(name, "bullet_categories") || NameIs(name, "damage_zones")) {
            const char* def = Attribute(*child, "def");
            const char* section = Attribute(*child, "section");
            // Both attributes are needed to load a table, so an incomplete element is skipped and
            // the parse goes on.
            if (!def || !section) continue;
            if (NameIs(name, "damage_zones")) LoadDamageZones(def, section);
            else LoadBulletCategories(def, section);
        } else if (NameIs(name, "pickup_item_sound")) {
            if (const char* path = ResourcePath(*child)) LoadPickupItemSound(path);
        } else if (NameIs(name, "drop_item_sound")) {
            if (const char* path = ResourcePath(*child)) LoadDropItemSound(path);
        } else if (NameIs(name, "lock_aim_sounds") || NameIs(name, "esr_sounds") || NameIs(name, "hs_sounds")) {
            // The three lists share one walk and differ only in the loader called. An entry
            // without a path or a category is passed over.
            ForEachResource(*child, [&](const XMLElement& resource) {
                const char* path = Attribute(resource, "path");
                const char* category = Attribute(resource, "category");
                if (!path || !category) return;
                if (NameIs(name, "lock_aim_sounds")) LoadLockAimSound(path, category);
                else if (NameIs(name, "esr_sounds")) AddESRSound(path, category);
                else LoadHSSound(path, category);
            });
        } else if (NameIs(name, "die_sounds")) {
            ForEachResource(*child, [&](const XMLElement& resource) {
                const char* path = Attribute(resource, "path");
                // Death sounds take no category, and this is the one list that filters its entries
                // by platform.
                if (path && resource.IsElementOfCorrectPlatform()) AddDeathSound(path);
            });
        }
    }
    return true;
}
