// PhyFilter.h: the collision-filter model shared by every physics object and ray query.
//
// A filter info is 32 bits read as two halves that use the same bit positions: the low half says
// which kinds an object (or a ray) is, the high half which kinds pass through it. Two objects
// collide, and a ray hits an object, unless the high half of one holds a bit of the other's low
// half. Ten of the sixteen bits have names; their text form "(MeshNoClip BotNoClip)" is what
// material parameters store.
#pragma once

#include "base/Types.h"

enum PhyFilterBit : uint16_t {
    PHY_FILTER_MESH_NO_CLIP = 1,
    PHY_FILTER_PLAYER_NO_CLIP = 2,
    PHY_FILTER_BOT_NO_CLIP = 4,
    PHY_FILTER_BULLET_NO_CLIP = 8,
    PHY_FILTER_GRENADE_NO_CLIP = 16,
    PHY_FILTER_VISIBILITY_NO_CLIP = 32,
    PHY_FILTER_PHANTOM_NO_CLIP = 64,
    PHY_FILTER_RAGDOLL_NO_CLIP = 128,
    PHY_FILTER_IK_NO_CLIP = 256,
    PHY_FILTER_PATHGRAPH_NO_CLIP = 512,
};

// Room for the text of any mask: every name once, blanks and both parentheses, terminated.
inline constexpr uint32_t PHY_FILTER_TEXT_SIZE = 160;
// The longest text PhyFilterMaskFromText reads; anything after it is ignored.
inline constexpr uint32_t PHY_FILTER_TEXT_MAX = 4095;

// Writes "(" + the names of the named bits set in the mask, ascending, one blank apart + ")" into
// `out` (at least PHY_FILTER_TEXT_SIZE bytes); true.
bool PhyFilterMaskToText(unsigned short mask, char* out);
// The mask of the names in the text (exact, case-sensitive; unknown words are ignored); naming the
// path-graph bit also sets the bot bit. Null or empty text gives 0.
unsigned short PhyFilterMaskFromText(const char* text);

namespace tvk {

// The name of one named bit, null for the unnamed ones.
const char* PhyFilterBitName(uint16_t bit);

// Whether two filter infos let their objects (or a ray and an object) meet.
constexpr bool PhyFiltersMeet(uint32_t a, uint32_t b)
{
    return (a & (b << 16)) == 0 && (b & (a << 16)) == 0;
}

}  // namespace tvk
