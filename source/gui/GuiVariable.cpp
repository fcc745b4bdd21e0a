/*
 * Copies, fills and prints the typed GUI value, and reads a colour out of it. Every change of text
 * first goes through Release, which frees an owned string and forgets a borrowed one. The type tag
 * then tells ConvertToString which field holds the value.
 */
#include "gui/GuiVariable.h"

#include <cstdio>
#include <cstring>

#include "foundation/StringUtils.h"
#include "gui/GuiParsers.h"

GuiVariable& GuiVariable::operator=(const GuiVariable& other)
{
    // Without this test, Release would free the very text about to be copied.
    if (this == &other) return *this;
    Release();
    m_type = other.m_type;
    m_bool = other.m_bool;
    m_int = other.m_int;
    m_dword = other.m_dword;
    m_float = other.m_float;
    m_vec2 = other.m_vec2;
    m_vec4 = other.m_vec4;
    m_mask = other.m_mask;
    m_owned = other.m_owned;
    // An owned text is duplicated so that each variable frees its own; a borrowed pointer is
    // shared and must outlive both.
    m_text = other.m_owned ? CopyString(other.m_text) : other.m_text;
    return *this;
}

void GuiVariable::FreeText()
{
    delete[] m_text;
    m_owned = false;
}

void GuiVariable::SetString(const char* text, bool copy)
{
    Release();
    m_type = STRING;
    // A null text is never marked as owned.
    m_owned = copy && text;
    m_text = copy ? CopyString(text) : const_cast<char*>(text);
}

void GuiVariable::ConvertToString(char* buffer, size_t size) const
{
    if (!buffer || size == 0) return;
    switch (m_type) {
    case BOOL: std::snprintf(buffer, size, "%s", m_bool ? "true" : "false"); break;
    case INT: std::snprintf(buffer, size, "%d", m_int); break;
    case DWORD: std::snprintf(buffer, size, "%u", m_dword); break;
    case FLOAT: std::snprintf(buffer, size, "%g", double(m_float)); break;
    case STRING: std::snprintf(buffer, size, "%s", m_text ? m_text : ""); break;
    case VEC2:
    case VEC2_MASK: std::snprintf(buffer, size, "%g,%g", double(m_vec2.x), double(m_vec2.y)); break;
    case VEC4_MASK:
        std::snprintf(buffer, size, "%g,%g,%g,%g", double(m_vec4.x), double(m_vec4.y), double(m_vec4.z),
                      double(m_vec4.w));
        break;
    case COLOR: std::snprintf(buffer, size, "%08x", m_dword); break;
    // The stored radians become degrees: pi/2 is written as "90".
    case ANGLE: std::snprintf(buffer, size, "%g", double(m_float) * kDegreesPerRadian); break;
    default: buffer[0] = 0; break;
    }
}

// An unsigned word is refused, although it shares its field with colours.
bool guiColorValue(const GuiVariable& value, uint32_t& out)
{
    if (value.IsColor()) {
        out = value.GetColor();
        return true;
    }
    return value.IsString() && guiParseHex(value.GetString(), out);
}
