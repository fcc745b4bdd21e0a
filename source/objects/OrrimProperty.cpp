/*
 * Deletes a property descriptor when both its reference count and its keep count are spent,
 * whichever goes last, and serves a registry's lookups by name, where a change counter tells when
 * remembered answers are stale.
 */
#include "objects/OrrimProperty.h"

#include <cstdint>
#include <cstring>

#include "objects/OrrimPropertyTable.h"

void OrrimBaseProperty::Release(OrrimBaseProperty* property)
{
    if (!property || --property->m_reference_count > 0) return;
    // Runs before the delete because Remove still reads the descriptor's name.
    if (property->m_release_hook) property->m_release_hook(property);
    if (property->m_keeps == 0) delete property;
}

void OrrimBaseProperty::LetGo(OrrimBaseProperty* property)
{
    if (!property || --property->m_keeps > 0 || property->m_reference_count > 0) return;
    delete property;
}

namespace tvk {

void OrrimPropertyRegistry::Remove(const OrrimBaseProperty* property)
{
    auto it = m_properties.Find(property->GetName());
    // After Reset, a newer descriptor can own this name, and its entry must stay.
    if (!it.IsEnd() && it.GetValue() == property) {
        m_properties.EraseAt(it);
        ++m_changes;
    }
}

OrrimBaseProperty* OrrimPropertyRegistry::FindDeclared(const char* name)
{
    // The names come from the classes' declarations, so their addresses recur.
    Recent& recent = m_recent[(reinterpret_cast<uintptr_t>(name) >> 3) % kRecent];
    // A null answer is also stored but is not reused, so a missing name is looked up again.
    if (recent.changes == m_changes && recent.property) {
        const baseString& known = recent.property->GetName();
        if (std::strcmp(known.c_str(), name) == 0 && std::strlen(name) == size_t(known.length())) return recent.property;
    }
    OrrimBaseProperty* found = Find(name);
    recent = Recent{found, m_changes};
    return found;
}

OrrimBaseProperty* OrrimPropertyRegistry::Find(const char* name) const
{
    auto it = m_properties.Find(name);
    return it.IsEnd() ? nullptr : it.GetValue();
}

void OrrimPropertyRegistry::AddToTable(OrrimPropertyTable& table, OrrimBaseProperty* property)
{
    table.addProperty(property);
}

}  // namespace tvk
