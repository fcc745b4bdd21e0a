/*
 * Walks a template's XML tree and passes on the elements that apply to one actor. The actor's
 * condition bits are worked out once per parse and stay fixed, while the permission mask shrinks
 * with each nested section. ParseTemplateFile gets the root from the template cache and starts
 * with the full mask; the recursive walk then sorts children into sections, mixers, controllers
 * and class elements.
 */
#include "actors/TemplateSections.h"

#include <cstring>

#include "actors/baTemplateManager.h"
#include "base/Log.h"
#include "files/XMLClass.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"

namespace tvk {
namespace {

void ParseTemplateLevel(XMLElement& element, uint32_t mask, uint32_t conditions, TemplateElementReader& reader,
                        int depth)
{
    // A local player of kind 3 in single player has bits 4 + 1 + 32 = 37. Inside "player" the mask
    // is 63 - 2 = 61, which holds all of 37, so the children are read. Inside "ai" it is 62, which
    // lacks bit 1, so the whole subtree is skipped.
    if ((conditions & mask) != conditions) return;
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;  // a comment
        if (const uint32_t bit = TemplateSectionBit(name)) {
            // The root's children are at depth 0, so 32 nested sections are entered and the 33rd
            // is skipped, while its siblings are still read.
            if (depth >= kMaxTemplateSectionDepth) {
                LOG("Actor/Animal xml: conditional section \"%s\" nested deeper than %d skipped", name,
                    kMaxTemplateSectionDepth);
                continue;
            }
            ParseTemplateLevel(*child, mask & ~bit, conditions, reader, depth + 1);
        } else if (name[0] == 'm' && std::strcmp(name, "mixer") == 0) {
            reader.ReadMixerElement(*child);
        } else if (name[0] == 'c' && std::strcmp(name, "controller") == 0) {
            reader.ReadControllerElement(*child);
        } else {
            reader.ReadClassElement(*child);
        }
    }
}

}  // namespace

uint32_t TemplateConditionBits(int32_t control_kind, bool multiplayer)
{
    const bool remote = control_kind == kControlKindRemotePlayer;
    const bool local = control_kind >= kControlKindFirstLocalPlayer && control_kind <= kControlKindLastLocalPlayer;
    uint32_t bits = multiplayer ? 8u : 4u;
    if (remote || local) bits |= 1u;
    if (control_kind == kControlKindAI) bits |= 2u;
    if (remote) bits |= 16u;
    if (local) bits |= 32u;
    return bits;
}

uint32_t TemplateSectionBit(const char* name)
{
    // By first letter, so that an element that is no section costs one comparison at most.
    if (!name) return 0;
    // The bit returned is that of the opposite condition: "singleplayer" gives 8, the multiplayer
    // bit, and clearing it shuts out multiplayer actors. An actor with neither bit of a pair
    // passes both sections, as an AI does with "localplayer" and "remoteplayer".
    switch (name[0]) {
    case 'p': return std::strcmp(name, "player") == 0 ? 2u : 0u;
    case 'a': return std::strcmp(name, "ai") == 0 ? 1u : 0u;
    case 's': return std::strcmp(name, "singleplayer") == 0 ? 8u : 0u;
    case 'm': return std::strcmp(name, "multiplayer") == 0 ? 4u : 0u;
    case 'l': return std::strcmp(name, "localplayer") == 0 ? 16u : 0u;
    case 'r': return std::strcmp(name, "remoteplayer") == 0 ? 32u : 0u;
    default: return 0;
    }
}

void ParseTemplateElement(XMLElement& element, uint32_t mask, TemplateElementReader& reader)
{
    const uint32_t conditions = TemplateConditionBits(reader.TemplateControlKind(), SessionManager::IsMultiplayer());
    ParseTemplateLevel(element, mask, conditions, reader, 0);
}

bool ParseTemplateFile(const char* path, TemplateElementReader& reader)
{
    XMLClass* root = baTemplateManager::getXMLClass(path);
    if (!root) return false;
    ParseTemplateElement(*root, kTemplateMaskAll, reader);
    return true;
}

std::string TemplateFilePath(const char* root, const char* name)
{
    std::string path = std::string(GetSafeString(root)) + GetSafeString(name) + "\\" + GetSafeString(name) + "_template.xml";
    NormalizePath(path.data());
    // Normalising in place may shorten the text, so the length is taken anew.
    path.resize(std::strlen(path.c_str()));
    return path;
}

}  // namespace tvk
