// AIParameterKeys.h: the keys of AI parameter files: for each section and for the main values,
// the attribute names, their types, the names scripts change them by, and the fields they fill.
//
// One table drives both the file reader (attributes of an element, ranges resolved at the set's
// difficulty) and the scripts' changes by name (single values, checked strictly and answered with
// a result code), so a key is spelt, typed and placed in exactly one place.
#pragma once

#include <cstdint>
#include <span>

#include "ai/behaviour/AIParameterSections.h"

class XMLElement;

// Result codes of a script's change of a value by name.
enum AIXMLParamResult : int32_t {
    AIXP_DONE = 0,
    AIXP_NULL_ARGUMENT = 1,
    AIXP_NO_DOT = 2,
    AIXP_UNKNOWN_MOOD = 3,
    AIXP_UNKNOWN_KEY = 4,
    AIXP_NO_SECTION = 5,
    AIXP_NOT_FROM_SCRIPT = 6,
    AIXP_NOT_FLOAT = 8,
    AIXP_NOT_INT = 9,
    AIXP_NOT_BOOL = 10,
    AIXP_NOT_BOOL3 = 11,
};

namespace tvk {

enum class AIKeyType : uint8_t {
    Range,     // float, "a" or "a;b" by difficulty in a file
    Float,     // float, one number
    IntDec,    // int32_t, base 10
    IntAny,    // int32_t, base by prefix
    Bool,      // bool: "true" in any case
    Bool3,     // AI3Bool: "true", else false; a script may also say "unknown"
    Text,      // std::string; files only
    Stage,     // int32_t: a stage name in a file, the number from a script
    Movement,  // int32_t: a movement name in a file, the number from a script
};

struct AIKeyDef {
    const char* name;         // the attribute
    const char* script_name;  // the key of a script's dotted name; null: files only
    AIKeyType type;
    void* (*field)(void* record);
};

// A tuning section: the module or element name, its keys, and its slot in a mood.
struct AISectionDef {
    const char* name;
    uint32_t module;  // the module whose mood element holds its keys; 0 for a child element
    std::span<const AIKeyDef> keys;
    // A fresh record with the defaults in the mood's slot (freeing the one it replaces).
    void* (*make)(AIMoodParams& mood);
    // The mood's record, or null.
    void* (*find)(AIMoodParams& mood);
    // Reads what the element holds beyond its attributes; null when nothing.
    void (*read_children)(void* record, const XMLElement& element, float position);
};

// The 19 sections in slot order: the module sections first, then the child elements.
std::span<const AISectionDef> AISections();
inline constexpr size_t kAIFirstChildSection = 11;
std::span<const AIKeyDef> AIMainKeys();

// Fills the record's fields from the element's attributes; a missing or unreadable one keeps its
// value. `position` is the set's difficulty / 8.
void ReadAIKeys(void* record, std::span<const AIKeyDef> keys, const XMLElement& element, float position);
// Reads a whole section from its element into a fresh record in the mood's slot.
void ReadAISection(const AISectionDef& section, AIMoodParams& mood, const XMLElement& element, float position);
// The key a script names (exactly), or null.
const AIKeyDef* FindAIScriptKey(std::span<const AIKeyDef> keys, const char* script_name);
// A script's value converted into the key's field; the field is untouched unless AIXP_DONE.
AIXMLParamResult SetAIKeyFromScript(void* record, const AIKeyDef& key, const char* value);

}  // namespace tvk
