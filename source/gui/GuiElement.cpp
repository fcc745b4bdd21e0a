/*
 * Gives elements their by-name and by-key attribute access. The name forms hash with CRC32NoCase
 * and call the key forms, which wrap text in a GuiVariable and end in the virtual SetAttributeVar
 * or GetAttributeVar, so a class that overrides those two is reached by every route.
 */
#include "gui/GuiElement.h"

#include "foundation/CRC32.h"
#include "gui/GuiParsers.h"
#include "gui/GuiRecords.h"

bool GuiElement::SetAttribute(const char* name, const char* value)
{
    return name && SetAttributeEx(CRC32NoCase(name), value);
}

bool GuiElement::GetAttribute(const char* name, char* buffer, size_t size)
{
    return name && GetAttributeEx(CRC32NoCase(name), buffer, size);
}

bool GuiElement::SetAttributeEx(uint32_t key, const char* value)
{
    GuiVariable variable;
    variable.SetString(value, false);
    return SetAttributeVar(key, variable, false);
}

bool GuiElement::GetAttributeEx(uint32_t key, char* buffer, size_t size)
{
    GuiVariable variable;
    if (!GetAttributeVar(key, variable)) return false;
    variable.ConvertToString(buffer, size);
    return true;
}

void GuiElement::SetName(const char* name)
{
    m_name = tvk::GuiCopy(name);
    // Set together with the name so that the two stay in step; a null name has key 0.
    m_name_key = name ? CRC32NoCase(name) : 0;
}

bool GuiElement::SetAttributeVar(uint32_t key, const GuiVariable& value, bool)
{
    if (key != KEY_NAME && key != KEY_PLATFORM && key != KEY_VERSION) return false;
    // Refused even for a known key, leaving the name and both flags as they were.
    if (!value.IsString()) return false;
    if (key == KEY_NAME) SetName(value.GetString());
    else if (key == KEY_PLATFORM) m_platform = guiParsePlatform(value.GetString());
    else m_version = false;
    return true;
}

bool GuiElement::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    if (key != KEY_NAME) return false;
    value.SetString(GetName(), false);
    return true;
}
