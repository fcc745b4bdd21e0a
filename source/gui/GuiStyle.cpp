/*
 * Keeps a style's attributes as records of name, name hash and value, and replays them by hash
 * onto other elements. A depth counter shared by the runs of a thread stops styles that lead back
 * to themselves.
 */
#include "gui/GuiStyle.h"

#include <cstring>

#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"

namespace {

// One counter for the thread's styles together, so a loop through several styles reaches the limit
// just as a self-reference does.
thread_local int32_t t_run_depth = 0;

}  // namespace

int32_t GuiStyle::GetRunDepth() { return t_run_depth; }

bool GuiStyle::SetAttribute(const char* name, const char* value)
{
    if (!name) return false;
    if (GuiElement::SetAttribute(name, value)) return true;
    for (GUI_ATTRIBUTE& stored : m_attributes) {
        if (std::strcmp(stored.name.get(), name) != 0) continue;
        stored.value = tvk::GuiCopy(value);
        return true;
    }
    GUI_ATTRIBUTE attribute;
    attribute.Init(name, CRC32NoCase(name), value);
    m_attributes.push_back(std::move(attribute));
    return true;
}

bool GuiStyle::GetAttribute(const char* name, char* buffer, size_t size)
{
    if (!name || !buffer || size == 0) return false;
    if (GuiElement::GetAttribute(name, buffer, size)) return true;
    for (const GUI_ATTRIBUTE& stored : m_attributes) {
        if (std::strcmp(stored.name.get(), name) != 0) continue;
        // A record without a value reads back as an empty string, still reported as found.
        tvk::CopyTruncated(buffer, size, stored.value ? stored.value.get() : "");
        return true;
    }
    return false;
}

void GuiStyle::Run(GuiElement* element) const
{
    if (!element) return;
    // Tested before the increment, so the early return leaves the counter balanced: runs at depths
    // 0 to 7 proceed, a ninth nested one is logged and dropped.
    if (t_run_depth >= kMaxNesting) {
        LOG("GUI: style \"%s\" not applied, styles nested more than %d deep", GetName() ? GetName() : "", kMaxNesting);
        return;
    }
    ++t_run_depth;
    // By index: a style that restyles its own element never changes this list, but stays safe if
    // one ever did.
    for (size_t i = 0; i < m_attributes.size(); ++i)
        element->SetAttributeEx(m_attributes[i].name_hash, m_attributes[i].value.get());
    --t_run_depth;
}
