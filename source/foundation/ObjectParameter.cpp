/*
 * Stores the description of one editable value and converts that value between text and the raw
 * bytes of a table row. The descriptor owns its constant names as heap copies, while its other
 * texts sit in fixed, zero-filled buffers. `ConvertToRaw` and `ConvertFromRaw` pick a static
 * converter by the descriptor's kind; those converters keep no state and also work on name lists
 * passed in by a caller. Failed parses are reported through fallback values, so a caller can't
 * tell a stored -1 or 0 from bad text.
 */
#include "foundation/ObjectParameter.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/math/Color.h"

namespace {

// Clearing the whole buffer first and copying at most `size - 1` characters keeps the field
// terminated, even when the text is cut. A null text leaves the field empty. The clear comes
// before the copy, so `text` must not point into the same field.
void CopyField(char* field, size_t size, const char* text)
{
    std::memset(field, 0, size);
    if (!text) return;
    std::strncpy(field, text, size - 1);
}

// Null gives an allocated empty string, so each entry of a descriptor's own name list is non-null
// and can be released with `delete[]`.
char* CopyText(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Raw values are native 4-byte words of the table rows.
int32_t LoadWord(const void* raw)
{
    int32_t value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

void StoreWord(void* raw, int32_t value) { std::memcpy(raw, &value, sizeof value); }

// Longest word of a flag text that is compared against the names.
constexpr size_t kFlagWordSize = 1000;

}  // namespace

ObjectParameter::ObjectParameter() = default;

ObjectParameter::ObjectParameter(const char* name, const char* description, const char* const* constants,
                                 int constantCount, const char* defaultText, ObjectParamType kind,
                                 const char* category, const CInfo& limits)
    : m_kind(kind), m_limits(limits)
{
    CopyField(m_name, sizeof m_name, name);
    CopyField(m_description, sizeof m_description, description);
    CopyField(m_category, sizeof m_category, category);
    CopyField(m_default, sizeof m_default, defaultText);
    if (constants) setValues(constants, constantCount);
}

ObjectParameter::ObjectParameter(const ObjectParameter& other) { CopyFrom(other); }

ObjectParameter& ObjectParameter::operator=(const ObjectParameter& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

ObjectParameter::~ObjectParameter() { FreeConstants(); }

// The name list is copied deeply, so both descriptors can free their own. `m_value` is cleared
// rather than copied. In the copy constructor the member initialisers have already run, so the old
// list released here is null.
void ObjectParameter::CopyFrom(const ObjectParameter& other)
{
    m_kind = other.m_kind;
    std::memcpy(m_name, other.m_name, sizeof m_name);
    std::memcpy(m_description, other.m_description, sizeof m_description);
    std::memset(m_value, 0, sizeof m_value);
    std::memcpy(m_category, other.m_category, sizeof m_category);
    std::memcpy(m_default, other.m_default, sizeof m_default);
    m_limits = other.m_limits;
    m_wordA = other.m_wordA;
    m_wordB = other.m_wordB;
    if (other.m_constants) setValues(other.m_constants, other.m_constantCount);
    else FreeConstants();
}

void ObjectParameter::FreeConstants()
{
    for (int i = 0; i < m_constantCount && m_constants; ++i) delete[] m_constants[i];
    delete[] m_constants;
    m_constants = nullptr;
    m_constantCount = 0;
}

// The copies are made before the old list is freed, because `names` may be that list. `count` is a
// reference and may be `m_constantCount`, which `FreeConstants` zeroes, so its value is taken into
// `n` first. A null list or a count of zero or less leaves the descriptor without constants.
void ObjectParameter::setValues(const char* const* names, const int& count)
{
    // The new names may be this descriptor's own.
    const int n = (names && count > 0) ? count : 0;
    char** copies = n ? new char*[size_t(n)] : nullptr;
    for (int i = 0; i < n; ++i) copies[i] = CopyText(names[i]);
    FreeConstants();
    m_constants = copies;
    m_constantCount = n;
}

void ObjectParameter::SetName(const char* name) { CopyField(m_name, sizeof m_name, name); }

void ObjectParameter::SetDefault(const char* text) { CopyField(m_default, sizeof m_default, text); }

int ObjectParameter::GetParamSize() const
{
    switch (m_kind) {
    case OPT_BOOL: return 1;
    case OPT_FLOAT:
    case OPT_INTEGER:
    case OPT_FLAGS:
    case OPT_TEXT:
    case OPT_CONSTANT: return 4;
    case OPT_COLOR: return 16;
    default: return 0;
    }
}

// `raw` must have room for `GetParamSize()` bytes. Kinds without a case here write nothing, among
// them text, whose size is nevertheless 4.
void ObjectParameter::ConvertToRaw(void* raw, const char* text) const
{
    if (!raw) return;
    switch (m_kind) {
    case OPT_BOOL: *static_cast<uint8_t*>(raw) = ConvertStringToBool(text) ? 1 : 0; break;
    case OPT_FLOAT: {
        const float value = ConvertStringToFloat(text);
        std::memcpy(raw, &value, sizeof value);
        break;
    }
    case OPT_INTEGER:
        // An integer with constants is stored as the index of the matching name, or -1 when no
        // name matches.
        StoreWord(raw, m_constants ? ConvertStringToConstant(text, m_constants, m_constantCount)
                                   : ConvertStringToInteger(text));
        break;
    case OPT_FLAGS: StoreWord(raw, int32_t(ConvertStringToFlag(text, m_constants, m_constantCount))); break;
    case OPT_COLOR: {
        COLOR color;
        // The current colour is loaded first because a partial parse sets just the components it
        // read; the others must go back unchanged.
        std::memcpy(&color, raw, sizeof color);
        ConvertStringToColor(text, color);
        std::memcpy(raw, &color, sizeof color);
        break;
    }
    case OPT_CONSTANT: StoreWord(raw, ConvertStringToConstant(text, m_constants, m_constantCount)); break;
    default: break;
    }
}

// Kinds without a case leave `text` as it was, so a caller should not expect it to be cleared.
void ObjectParameter::ConvertFromRaw(const void* raw, char* text) const
{
    if (!raw || !text) return;
    switch (m_kind) {
    case OPT_BOOL: ConvertBoolToString(*static_cast<const uint8_t*>(raw) != 0, text); break;
    case OPT_FLOAT: {
        float value;
        std::memcpy(&value, raw, sizeof value);
        ConvertFloatToString(value, text);
        break;
    }
    case OPT_INTEGER:
        if (m_constants) ConvertConstantToString(LoadWord(raw), text, m_constants, m_constantCount, nullptr);
        else ConvertIntegerToString(LoadWord(raw), text);
        break;
    case OPT_COLOR: {
        COLOR color;
        std::memcpy(&color, raw, sizeof color);
        ConvertColorToString(color, text);
        break;
    }
    case OPT_CONSTANT: ConvertConstantToString(LoadWord(raw), text, m_constants, m_constantCount, nullptr); break;
    default: break;
    }
}

bool ObjectParameter::ConvertStringToColor(const char* text, COLOR& color)
{
    if (!text) return false;
    float values[4];
    // Components read before a mismatch are still applied: "( 1 0.5" sets r and g, leaves b and a
    // alone and answers false. Text without the opening bracket sets nothing. An empty text makes
    // sscanf return a negative count, which the loop bound also handles.
    const int read = std::sscanf(text, " ( %f %f %f %f )", &values[0], &values[1], &values[2], &values[3]);
    float* targets[4] = {&color.r, &color.g, &color.b, &color.a};
    for (int i = 0; i < read && i < 4; ++i) *targets[i] = values[i];
    return read == 4;
}

void ObjectParameter::ConvertColorToString(const COLOR& color, char* text)
{
    if (text) std::sprintf(text, "( %.3f %.3f %.3f %.3f )", double(color.r), double(color.g), double(color.b), double(color.a));
}

// Case is ignored and the first match wins. The search ends at `count` or at a null name,
// whichever comes first.
int ObjectParameter::ConvertStringToConstant(const char* text, const char* const* names, int count)
{
    if (!text || !names) return -1;
    for (int i = 0; i < count && names[i]; ++i)
        if (strcasecmp(text, names[i]) == 0) return i;
    return -1;
}

bool ObjectParameter::ConvertConstantToString(int index, char* text, const char* const* names, int count,
                                              const char* fallback)
{
    if (!text) return false;
    if (names && index >= 0 && index < count && names[index]) {
        std::strcpy(text, names[index]);
        return true;
    }
    std::strcpy(text, fallback ? fallback : "");
    return false;
}

// The whole text must be a decimal number: "12" gives 12, while "12x", "12 " and an empty text
// give -1.
int ObjectParameter::ConvertStringToInteger(const char* text)
{
    if (!text) return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') return -1;
    return int(value);
}

void ObjectParameter::ConvertIntegerToString(int value, char* text)
{
    if (text) std::sprintf(text, "%i", value);
}

float ObjectParameter::ConvertStringToFloat(const char* text)
{
    if (!text) return 0.0f;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0') return 0.0f;
    return value;
}

void ObjectParameter::ConvertFloatToString(float value, char* text)
{
    if (text) std::snprintf(text, 64, "%.3f", double(value));
}

bool ObjectParameter::ConvertStringToBool(const char* text) { return text && strcasecmp(text, "true") == 0; }

void ObjectParameter::ConvertBoolToString(bool value, char* text)
{
    if (text) std::strcpy(text, value ? "true" : "false");
}

// Bit i is set when a word begins with name i, ignoring case. With the names "red" and "blue",
// "(red blue)" splits into "red" and "blue)" and gives 1 | 2 = 3; matching by prefix is what lets
// the closing bracket stay on the last word. The first matching name takes the word, so a name
// that begins a later name hides it. Unknown words are ignored.
uint32_t ObjectParameter::ConvertStringToFlag(const char* text, const char* const* names, int count)
{
    uint32_t bits = 0;
    if (!text || !names) return 0;
    if (*text == '(') ++text;
    char word[kFlagWordSize];
    while (*text) {
        while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
        size_t length = 0;
        while (text[length] && !std::isspace(static_cast<unsigned char>(text[length]))) ++length;
        if (length == 0) break;
        const size_t kept = length < kFlagWordSize - 1 ? length : kFlagWordSize - 1;
        std::memcpy(word, text, kept);
        word[kept] = '\0';
        // Skips the full word even when `word` holds a cut copy, so the tail isn't read as another
        // word.
        text += length;
        for (int i = 0; i < count && i < 32 && names[i]; ++i) {
            const size_t nameLength = std::strlen(names[i]);
            // An empty name would match every word, hence the length test.
            if (nameLength > 0 && strncasecmp(word, names[i], nameLength) == 0) {
                bits |= 1u << i;
                break;
            }
        }
    }
    return bits;
}

// The inverse of `ConvertStringToFlag`: bits 3 with the names "red" and "blue" give "(red blue)",
// and no named bits give "()". The buffer must hold all the set names together, each with one
// separator, plus two more bytes, and at least three in total.
const char* ObjectParameter::ConvertFlagToString(uint32_t bits, char* text, const char* const* names, int count)
{
    if (!text) return text;
    std::strcpy(text, "(");
    bool any = false;
    for (int i = 0; i < count && i < 32; ++i) {
        if (!(bits & (1u << i)) || !names || !names[i]) continue;
        std::strcat(text, names[i]);
        std::strcat(text, " ");
        any = true;
    }
    // Each name was followed by a space, so the last space becomes the closing bracket.
    if (any) text[std::strlen(text) - 1] = ')';
    else std::strcat(text, ")");
    return text;
}
