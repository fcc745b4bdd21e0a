// TemplateSections.h: reading a template file's elements for one actor.
//
// A template's root ("parameters") holds class elements and conditional sections: "player",
// "ai", "singleplayer", "multiplayer", "localplayer", "remoteplayer" (names compared exactly).
// A section's children count as its parent's, but only for actors that meet its condition, and a
// nested section must meet every condition on its way. The actor's condition bits come from its
// control kind and from whether the game is a multiplayer session:
//
//   bit 1 player (control kind 1, 3-6)   bit 2 AI (kind 2)
//   bit 4 single player                  bit 8 multiplayer session
//   bit 16 remote player (kind 1)        bit 32 local player (kinds 3-6)
//
// Each section clears one bit of the permission mask it passes down ("player" clears 2, "ai" 1,
// "singleplayer" 8, "multiplayer" 4, "localplayer" 16, "remoteplayer" 32); an element's children
// are read only when every condition bit of the actor is in the mask. So an actor of kind 0 reads
// both "player" and "ai" sections. Sections nest at most kMaxTemplateSectionDepth deep; deeper
// ones are skipped (logged), so a file cannot run the reader's stack out.
//
// The other children go, in document order, to the reader: "mixer" to its mixer, "controller" to
// its controller, anything else to its class's handlers (which ignore names they do not know). An
// element that stands in several sections is read once for each section that applies.
#pragma once

#include <string>

#include "base/Types.h"

class XMLElement;

namespace tvk {

// Control kinds of actors.
inline constexpr int32_t kControlKindNone = 0;
inline constexpr int32_t kControlKindRemotePlayer = 1;
inline constexpr int32_t kControlKindAI = 2;
inline constexpr int32_t kControlKindFirstLocalPlayer = 3;
inline constexpr int32_t kControlKindLastLocalPlayer = 6;

// The mask of the top call: every actor meets it.
inline constexpr uint32_t kTemplateMaskAll = 63;
inline constexpr int kMaxTemplateSectionDepth = 32;

uint32_t TemplateConditionBits(int32_t control_kind, bool multiplayer);
// The section bit a name clears, or 0 when the name is no conditional section.
uint32_t TemplateSectionBit(const char* name);

// What reads a template's elements for one actor.
class TemplateElementReader {
public:
    virtual ~TemplateElementReader() = default;
    virtual int32_t TemplateControlKind() const = 0;
    virtual void ReadMixerElement(XMLElement&) {}
    // Only called for an actor with a controller: the reader answers for that.
    virtual void ReadControllerElement(XMLElement&) {}
    virtual void ReadClassElement(XMLElement&) {}
};

// Reads the children of `element` under `mask` (see above); the session is the one running now.
void ParseTemplateElement(XMLElement& element, uint32_t mask, TemplateElementReader& reader);
// Reads the cached template file at `path` from its root; false (nothing read) when there is none.
bool ParseTemplateFile(const char* path, TemplateElementReader& reader);

// The file of the template `name` of a class whose templates live under `root`:
// "<root><name>\<name>_template.xml", normalised.
std::string TemplateFilePath(const char* root, const char* name);

}  // namespace tvk
