// Fuzz target: an AI parameter file built into a set at three difficulties, then each of its
// attributes handed back as a script's change by its dotted name, and the sets looked at.
#include <string>

#include "ai/behaviour/AIParameterKeys.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "files/XMLClass.h"

namespace {

// Traps rather than asserts, so a broken check still stops the run in a build that defines NDEBUG.
void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

// Zero passes without a lookup; any other number must survive the trip to its name and back
// unchanged, so a number the name table can't map back fails.
bool IsKnownModule(uint8_t module) { return module == 0 || HLModuleFromName(HLModuleName(module)) == module; }

// Holds for a freshly built set and again after script changes: in each mood the module type is
// known and the sections asked for exist.
void CheckSet(const AIXMLParameters& parameters, int32_t index)
{
    for (uint32_t mood = 0; mood < AIMOOD_COUNT; ++mood) {
        Require(IsKnownModule(parameters.GetTemplate(index).moods[mood].module_type));
        Require(parameters.GetSection(index, mood, &AIMoodParams::path) != nullptr);
        Require(parameters.GetSection(index, mood, &AIMoodParams::close_fight_animal) != nullptr);
        Require(parameters.GetSection(index, mood, &AIMoodParams::animal_ambush)->unused == 0);
    }
}

// Every attribute of the element as "<prefix><attribute>" = its value.
void ChangeByAttributes(AIXMLTemplateParams& set, const XMLElement& element, const std::string& prefix)
{
    for (const XMLAttribute* attribute = element.GetFirstAttribute(); attribute;
         attribute = attribute->GetNextAttribute()) {
        // A name is needed to build the dotted key, while a missing value is passed on as empty
        // text, so the setter never gets a null pointer from here.
        if (!attribute->GetName()) continue;
        const std::string name = prefix + attribute->GetName();
        const char* value = attribute->GetValue() ? attribute->GetValue() : "";
        const int32_t code = AIXMLParameters::SetXMLParameter(&set, name.c_str(), value);
        // Refusing a change is fine, as the input is arbitrary; only a code outside the range, or
        // 7 within it, fails.
        Require(code >= AIXP_DONE && code <= AIXP_NOT_BOOL3 && code != 7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's bytes have no terminating zero, so they are copied into a string; a zero byte
    // among them ends the text early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    XMLClass document;
    if (document.Read(text.c_str(), 0) != 0) return 0;
    AIXMLParameters parameters;
    for (int32_t difficulty : {0, 4, 8}) {
        const int32_t index = parameters.AddTemplate(&document, "ai\\fuzz.xml", difficulty);
        // Each new set must be the last one, and index 0 is never handed out, which is why set 1
        // can be changed below.
        Require(index == parameters.GetCount() - 1 && index >= 1);
        CheckSet(parameters, index);
    }
    AIXMLTemplateParams& set = parameters.GetTemplate(1);
    // An attribute c of element a becomes "a.c", and one of its child b becomes "a.b.c"; deeper
    // elements are not visited.
    for (const XMLElement* element = document.GetFirstElement(); element; element = element->GetNextElement()) {
        if (!element->GetName()) continue;
        const std::string mood = std::string(element->GetName()) + ".";
        ChangeByAttributes(set, *element, mood);
        for (const XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement())
            if (child->GetName()) ChangeByAttributes(set, *child, mood + child->GetName() + ".");
    }
    CheckSet(parameters, 1);
    return 0;
}
