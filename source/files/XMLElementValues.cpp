// Typed access to attribute values of XMLElement: numbers, flags, word tables and ranges.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "files/XMLElement.h"
#include "foundation/math/Vector.h"

namespace {

// The value of the attribute `name` of `element` ("" for an attribute without a value), or null
// when the element has no such attribute.
const char* ValueOf(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    if (!attribute) return nullptr;
    return attribute->GetValue() ? attribute->GetValue() : "";
}

// One number read from `text` with a scanf conversion; `value` changes only when it was read.
template <class Number>
bool ScanNumber(const char* text, const char* format, Number& value)
{
    Number read;
    if (!text || std::sscanf(text, format, &read) != 1) return false;
    value = read;
    return true;
}

// The separators of flag words: the white space that a "%s" conversion stops at.
bool IsWordSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Flag words are taken at most this many characters at a time; a longer run of characters reads
// as several words.
constexpr size_t kMaxFlagWord = 999;
constexpr int kFlagBits = 32;

}  // namespace

bool XMLElement::GetAttributeValue(const char* name, float& value) const
{
    return ScanNumber(ValueOf(*this, name), "%f", value);
}

bool XMLElement::GetAttributeValue(const char* name, int& value) const
{
    return ScanNumber(ValueOf(*this, name), "%d", value);
}

bool XMLElement::GetAttributeValue(const char* name, uint32_t& value) const
{
    unsigned int read;
    if (!ScanNumber(ValueOf(*this, name), "%u", read)) return false;
    value = read;
    return true;
}

bool XMLElement::GetAttributeValue(const char* name, bool& value) const
{
    const char* text = ValueOf(*this, name);
    if (!text) return false;
    value = strcasecmp(text, "true") == 0;
    return true;
}

bool XMLElement::GetAttributeValue(const char* name, char*& value) const
{
    const char* text = ValueOf(*this, name);
    if (!text) return false;
    size_t length = std::strlen(text);
    value = new char[length + 1];
    std::memcpy(value, text, length + 1);
    return true;
}

bool XMLElement::GetAttributeValue(const char* name, VECTOR3& value) const
{
    const char* text = ValueOf(*this, name);
    float x, y, z;
    if (!text || std::sscanf(text, "%f,%f,%f", &x, &y, &z) != 3) return false;
    value = VECTOR3(x, y, z);
    return true;
}

bool XMLElement::GetAttributeValue(const char* name, VECTOR2& value) const
{
    const char* text = ValueOf(*this, name);
    float x, y;
    if (!text || std::sscanf(text, "%f,%f", &x, &y) != 2) return false;
    value = VECTOR2(x, y);
    return true;
}

bool XMLElement::GetAttributeValue(const char* name, int& index, const char** table, int count) const
{
    const char* text = ValueOf(*this, name);
    if (!text || !table) return false;
    for (int i = 0; i < count; ++i) {
        if (table[i] && strcasecmp(text, table[i]) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool XMLElement::GetAttributeValue(const char* name, uint32_t& index, const char** table) const
{
    const char* text = ValueOf(*this, name);
    if (!text || !table) return false;
    for (uint32_t i = 0; table[i]; ++i) {
        if (strcasecmp(text, table[i]) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool XMLElement::GetAttributeRange(const char* name, float& min, float& max) const
{
    const char* text = ValueOf(*this, name);
    if (!text) return false;
    float low, high;
    int read = std::sscanf(text, "%f;%f", &low, &high);
    if (read == 2) {
        min = low;
        max = high;
        return true;
    }
    // One number alone sets both ends; "a;" with something else after it is no range.
    if (read != 1 || std::strchr(text, ';')) return false;
    min = max = low;
    return true;
}

bool XMLElement::GetAttributeFlags(const char* name, uint32_t& flags, const char** table) const
{
    const char* text = ValueOf(*this, name);
    if (!text) return false;
    flags = 0;
    while (IsWordSeparator(*text)) ++text;
    if (*text == '(') ++text;

    char word[kMaxFlagWord + 1];
    for (;;) {
        while (IsWordSeparator(*text)) ++text;
        if (!*text) break;
        size_t length = 0;
        while (text[length] && !IsWordSeparator(text[length]) && length < kMaxFlagWord) ++length;
        std::memcpy(word, text, length);
        word[length] = '\0';
        text += length;
        if (!table) continue;
        for (int i = 0; table[i]; ++i) {
            if (strncasecmp(word, table[i], std::strlen(table[i])) != 0) continue;
            if (i < kFlagBits) flags |= 1u << i;
            break;
        }
    }
    return true;
}
