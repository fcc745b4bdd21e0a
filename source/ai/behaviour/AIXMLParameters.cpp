/*
 * Turns AI parameter files into parameter sets and lets scripts change single values in them.
 * AddTemplate walks the root's children: "main" fills the general values, and a mood element goes
 * to ReadMood, which reads its module's sections and then the child sections. Both take ranges at
 * m_range_position, so that is set first. SetXMLParameter splits a dotted name and searches the
 * same section table, in which the entries before kAIFirstChildSection belong to modules and the
 * rest to child elements.
 */
#include "ai/behaviour/AIXMLParameters.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "files/XMLClass.h"

using tvk::AIKeyDef;
using tvk::AISectionDef;

namespace {

// Maps difficulty 0..8 onto 0..1: difficulty 2 reads ranges at 0.25, difficulty 6 at 0.75.
constexpr float kRangePositionPerDifficulty = 1.0f / 8.0f;
constexpr int32_t kDefaultSetDifficulty = 4;

// The moods by element name; the script moods run fixed modules, the others name theirs.
struct MoodElement {
    const char* name;
    uint32_t fixed_module;  // 0: taken from the element's "module"
};

// The index of a row is the mood itself and goes straight into set->moods, so the rows must follow
// the AIMOOD order. A mood added without a row would leave a null name here for strcmp to read.
constexpr MoodElement kMoodElements[AIMOOD_COUNT] = {
    {"behaviour_script", AIHL_SCRIPT},
    {"behaviour_hard_script", AIHL_HARD_SCRIPT},
    {"behaviour_calm", AIHL_NONE},
    {"behaviour_nervous", AIHL_NONE},
    {"behaviour_alerted", AIHL_NONE},
};

constexpr std::string_view kMainName = "main";

// The match is exact, case included; AddTemplate skips an element that gets -1.
int MoodOfElement(const char* name)
{
    for (int mood = 0; mood < int(AIMOOD_COUNT); ++mood)
        if (std::strcmp(kMoodElements[mood].name, name) == 0) return mood;
    return -1;
}

// Takes a view because the mood name is cut out of a longer script name: in
// "behaviour_calm.path.turn_speed" it has no terminator of its own, and strcmp would read on into
// the rest.
int MoodOfScriptName(std::string_view name)
{
    for (int mood = 0; mood < int(AIMOOD_COUNT); ++mood)
        if (name == kMoodElements[mood].name) return mood;
    return -1;
}

std::unique_ptr<AIXMLTemplateParams> MakeDefaultSet()
{
    auto set = std::make_unique<AIXMLTemplateParams>();
    set->difficulty = kDefaultSetDifficulty;
    // Every mood gets every section, which is what lets GetSection fall back to this set without
    // finding an empty slot.
    for (AIMoodParams& mood : set->moods)
        for (const AISectionDef& section : tvk::AISections()) section.make(mood);
    return set;
}

// The key `key` of the section if `name` reads "<section>.<key>"; null otherwise.
const AIKeyDef* FindSectionKey(const AISectionDef& section, std::string_view name)
{
    const std::string_view section_name = section.name;
    // The length test comes first so that the character after the section name can be read. Asking
    // for the dot there keeps a section "path" from claiming a name such as "pathway.speed".
    if (name.size() <= section_name.size() || name.substr(0, section_name.size()) != section_name ||
        name[section_name.size()] != '.')
        return nullptr;
    const std::string key(name.substr(section_name.size() + 1));
    return tvk::FindAIScriptKey(section.keys, key.c_str());
}

// The change of "<section>.<key>" in the mood, among the sections; AIXP_UNKNOWN_KEY when none of
// them has that key.
AIXMLParamResult SetSectionValue(std::span<const AISectionDef> sections, AIMoodParams& mood, std::string_view name,
                                 const char* value)
{
    for (const AISectionDef& section : sections) {
        const AIKeyDef* key = FindSectionKey(section, name);
        // A section that lacks the key does not end the search, so a later section of the same
        // name can still supply it.
        if (!key) continue;
        void* record = section.find(mood);
        // The key is known but this mood has no such section. None is made, and set 0's, which the
        // mood reads instead, is left alone because other sets share it.
        if (!record) return AIXP_NO_SECTION;
        return tvk::SetAIKeyFromScript(record, *key, value);
    }
    return AIXP_UNKNOWN_KEY;
}

// A child section's key ("path.turn_speed"), else a key of the mood's module, which goes by the
// module's name: "attack_range" of an AnimalPack mood is "AnimalPack.attack_range".
AIXMLParamResult SetMoodValue(AIMoodParams& mood, std::string_view rest, const char* value)
{
    const auto sections = tvk::AISections();
    const AIXMLParamResult result = SetSectionValue(sections.subspan(tvk::kAIFirstChildSection), mood, rest, value);
    // Any other answer is final: a missing section or a value that failed to convert must not be
    // retried as a module key.
    if (result != AIXP_UNKNOWN_KEY) return result;
    // Only the mood's current module is tried, so a key that belongs to another module comes back
    // as unknown.
    const std::string joined = std::string(HLModuleName(mood.module_type)) + "." + std::string(rest);
    return SetSectionValue(sections.first(tvk::kAIFirstChildSection), mood, joined, value);
}

// Hands out the pointer itself, so Global and ResetGlobal work on the same one. It is built on the
// first call and so does not depend on the order in which static objects start.
std::unique_ptr<AIXMLParameters>& GlobalInstance()
{
    static std::unique_ptr<AIXMLParameters> instance;
    return instance;
}

}  // namespace

// GetTemplate and GetSection use the front of the list without checking, so set 0 must be there
// before any other call.
AIXMLParameters::AIXMLParameters() { m_sets.push_back(MakeDefaultSet()); }

AIXMLParameters::~AIXMLParameters() = default;

int32_t AIXMLParameters::AddTemplate(const XMLClass* file, const char* name, int32_t difficulty)
{
    if (!file) return -1;
    auto set = std::make_unique<AIXMLTemplateParams>();
    set->name = name ? name : "";
    set->difficulty = difficulty;
    m_range_position = float(difficulty) * kRangePositionPerDifficulty;

    // A mood or "main" given twice is read twice: the later values and sections replace the
    // earlier ones.
    for (const XMLElement* element = file->GetFirstElement(); element; element = element->GetNextElement()) {
        const char* element_name = element->GetName();
        if (!element_name) continue;
        // One side is a string_view, so this compares the text and not the two pointers.
        if (element_name == kMainName) {
            tvk::ReadAIKeys(&set->main, tvk::AIMainKeys(), *element, m_range_position);
            continue;
        }
        const int mood = MoodOfElement(element_name);
        if (mood < 0) continue;
        uint32_t module = kMoodElements[mood].fixed_module;
        if (module == AIHL_NONE) {
            const XMLAttribute* attribute = element->GetAttribute("module");
            // Skipping the element leaves the mood as it was: with no sections, which means set
            // 0's are read, or with those of an earlier element of the same name.
            if (!attribute || !attribute->GetValue()) continue;
            module = HLModuleFromName(attribute->GetValue());
            if (module == AIHL_NONE) continue;
        }
        ReadMood(set->moods[mood], *element, module);
    }
    // Sets are only ever appended, and each is held by pointer, so growing the list changes no
    // earlier index and moves no set that a caller still refers to.
    m_sets.push_back(std::move(set));
    return GetCount() - 1;
}

void AIXMLParameters::ReadMood(AIMoodParams& mood, const XMLElement& element, uint32_t module) const
{
    // The module is stored in one byte, so module values must stay below 256. SetMoodValue later
    // turns it back into a name to find the module's keys.
    mood.module_type = uint8_t(module);
    const auto sections = tvk::AISections();
    // A module's sections take their keys from the mood element's own attributes, unlike the child
    // sections below.
    for (const AISectionDef& section : sections.first(tvk::kAIFirstChildSection))
        if (section.module == module) tvk::ReadAISection(section, mood, element, m_range_position);
    for (const XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* child_name = child->GetName();
        if (!child_name) continue;
        for (const AISectionDef& section : sections.subspan(tvk::kAIFirstChildSection))
            if (std::strcmp(section.name, child_name) == 0) tvk::ReadAISection(section, mood, *child, m_range_position);
    }
}

AIXMLTemplateParams& AIXMLParameters::GetTemplate(int32_t index)
{
    // Indices outlive their sets when the AI resets, and a set 0 reader is always safe.
    if (index < 0 || index >= GetCount()) return *m_sets.front();
    return *m_sets[size_t(index)];
}

const AIXMLTemplateParams& AIXMLParameters::GetTemplate(int32_t index) const
{
    // The cast only shares the range check; the other overload changes nothing.
    return const_cast<AIXMLParameters*>(this)->GetTemplate(index);
}

AIXMLParamResult AIXMLParameters::SetXMLParameter(AIXMLTemplateParams* set, const char* name, const char* value)
{
    if (!set || !name || !value) return AIXP_NULL_ARGUMENT;
    const std::string_view full = name;
    // These two take a name that is converted by its own function, so they are handled before the
    // key table is searched.
    if (full == "main.default_stage") {
        set->main.default_stage = StageFromName(value);
        return AIXP_DONE;
    }
    if (full == "main.default_movement") {
        set->main.default_movement = MovementFromName(value);
        return AIXP_DONE;
    }
    // Only the first dot splits: "behaviour_calm.path.turn_speed" gives "behaviour_calm" and
    // "path.turn_speed", and SetMoodValue deals with the second dot.
    const size_t dot = full.find('.');
    if (dot == std::string_view::npos) return AIXP_NO_DOT;
    const std::string_view mood_name = full.substr(0, dot);
    const std::string_view rest = full.substr(dot + 1);
    if (mood_name == kMainName) {
        const AIKeyDef* key = tvk::FindAIScriptKey(tvk::AIMainKeys(), std::string(rest).c_str());
        if (!key) return AIXP_UNKNOWN_KEY;
        return tvk::SetAIKeyFromScript(&set->main, *key, value);
    }
    const int mood = MoodOfScriptName(mood_name);
    if (mood < 0) return AIXP_UNKNOWN_MOOD;
    return SetMoodValue(set->moods[mood], rest, value);
}

AIXMLParameters& AIXMLParameters::Global()
{
    std::unique_ptr<AIXMLParameters>& instance = GlobalInstance();
    if (!instance) instance = std::make_unique<AIXMLParameters>();
    return *instance;
}

// References from Global or GetTemplate dangle after this. An index kept across it reads set 0
// until the list grows that far again, then whichever set has taken the place.
void AIXMLParameters::ResetGlobal() { GlobalInstance().reset(); }
