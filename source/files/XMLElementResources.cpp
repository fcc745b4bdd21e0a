// The platform filter of XMLElement and the resource lists built on it.
#include <cstring>

#include "files/FileObject.h"
#include "files/XMLElement.h"

namespace {

// Platform numbers of platform attributes.
enum : uint32_t { kPlatformPC = 0, kPlatformXbox360 = 1, kPlatformPS2 = 2, kPlatformPS3 = 3, kPlatformWii = 4 };

bool Contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

}  // namespace

// The value is treated as free text in which platform words add up, so the order of words and the
// separators between them do not matter. A null value admits nothing, and a platform number
// outside the table can only pass through "all".
bool tvk::XmlPlatformMatches(const char* value, uint32_t platform)
{
    if (!value) return false;
    // The words are found anywhere in the value, also inside other words.
    if (Contains(value, "all")) return true;
    // PS2 and Wii fall through here and need their own word: "nextgen wii" admits 0, 1 and 3 here
    // and 4 in the table below.
    if (Contains(value, "nextgen") &&
        (platform == kPlatformPC || platform == kPlatformXbox360 || platform == kPlatformPS3))
        return true;
    struct Word {
        const char* text;
        uint32_t platform;
    };
    static const Word kWords[] = {
        {"wii", kPlatformWii}, {"ps3", kPlatformPS3}, {"xbox360", kPlatformXbox360},
        {"pc", kPlatformPC},   {"ps2", kPlatformPS2},
    };
    for (const Word& word : kWords)
        if (word.platform == platform && Contains(value, word.text)) return true;
    return false;
}

bool XMLElement::IsElementOfCorrectPlatform() const
{
    const XMLAttribute* platform = GetAttribute("platform");
    // A missing attribute admits the element, while an attribute with a null value rejects it.
    return !platform || tvk::XmlPlatformMatches(platform->GetValue(), g_saving_platform);
}

// Unlike GetResourcePath, this applies no platform filter.
const char* XMLElement::GetResourceFilename(const char* name) const
{
    const XMLElement* holder = GetElement(name);
    const XMLElement* resource = holder ? holder->GetElement("resource") : nullptr;
    const XMLAttribute* path = resource ? resource->GetAttribute("path") : nullptr;
    return path ? path->GetValue() : nullptr;
}

const char* XMLElement::GetResourcePath(const char* name, XMLElement*& iterator) const
{
    const XMLElement* holder = GetElement(name);
    if (!holder) {
        iterator = nullptr;
        return nullptr;
    }
    // A non-null iterator must be an element from an earlier call with the same name, because the
    // walk simply follows its siblings.
    XMLElement* resource = iterator ? iterator->GetNextElement() : holder->GetFirstElement();
    for (; resource; resource = resource->GetNextElement()) {
        // Comments have a null name, which strcmp must not receive.
        if (resource->GetName() && std::strcmp(resource->GetName(), "resource") == 0 &&
            resource->IsElementOfCorrectPlatform())
            break;
    }
    // Loops should end on a null iterator, not a null result, since a found resource without
    // "path" also returns null.
    iterator = resource;
    const XMLAttribute* path = resource ? resource->GetAttribute("path") : nullptr;
    return path ? path->GetValue() : nullptr;
}
