#include "physics/PhyFilter.h"

#include <cstring>

namespace {

struct NamedBit {
    uint16_t bit;
    const char* name;
};

// In the order the text form's lookup compares them.
constexpr NamedBit kNamedBits[] = {
    {PHY_FILTER_MESH_NO_CLIP, "MeshNoClip"},
    {PHY_FILTER_PLAYER_NO_CLIP, "PlayerNoClip"},
    {PHY_FILTER_BOT_NO_CLIP, "BotNoClip"},
    {PHY_FILTER_BULLET_NO_CLIP, "BulletNoClip"},
    {PHY_FILTER_GRENADE_NO_CLIP, "GrenadeNoClip"},
    {PHY_FILTER_VISIBILITY_NO_CLIP, "VisibilityNoClip"},
    {PHY_FILTER_PHANTOM_NO_CLIP, "PhantomNoClip"},
    {PHY_FILTER_RAGDOLL_NO_CLIP, "RagdollNoClip"},
    {PHY_FILTER_IK_NO_CLIP, "IKNoClip"},
    {PHY_FILTER_PATHGRAPH_NO_CLIP, "PathgraphNoClip"},
};

// Whether the character is one of the delimiters.
bool IsDelimiter(char c, const char* delimiters) { return c != '\0' && std::strchr(delimiters, c) != nullptr; }

// The next token of the text from `cursor` (strtok's rules with the given delimiters): its start,
// terminated in place, or null when none is left.
char* NextToken(char*& cursor, const char* delimiters)
{
    char* p = cursor;
    while (IsDelimiter(*p, delimiters)) ++p;
    if (*p == '\0') {
        cursor = p;
        return nullptr;
    }
    char* start = p;
    while (*p != '\0' && !IsDelimiter(*p, delimiters)) ++p;
    if (*p != '\0') *p++ = '\0';
    cursor = p;
    return start;
}

}  // namespace

const char* tvk::PhyFilterBitName(uint16_t bit)
{
    for (const NamedBit& named : kNamedBits)
        if (named.bit == bit) return named.name;
    return nullptr;
}

bool PhyFilterMaskToText(unsigned short mask, char* out)
{
    size_t length = 0;
    out[length++] = '(';
    for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
        const char* name = (mask & bit) ? tvk::PhyFilterBitName(uint16_t(bit)) : nullptr;
        if (!name) continue;
        const size_t n = std::strlen(name);
        std::memcpy(out + length, name, n);
        length += n;
        out[length++] = ' ';
    }
    if (out[length - 1] == ' ') --length;
    out[length++] = ')';
    out[length] = '\0';
    return true;
}

unsigned short PhyFilterMaskFromText(const char* text)
{
    if (!text) return 0;
    // The text is cut in a copy; one longer than the work buffer is read up to its length.
    char buffer[PHY_FILTER_TEXT_MAX + 1];
    const size_t length = strnlen(text, PHY_FILTER_TEXT_MAX);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    unsigned short mask = 0;
    char* cursor = buffer;
    // The first token may start after "(" or blanks; later ones end at ")" or a blank only.
    for (char* token = NextToken(cursor, "( )"); token; token = NextToken(cursor, ") ")) {
        for (const NamedBit& named : kNamedBits) {
            if (std::strcmp(token, named.name) == 0) {
                mask |= named.bit;
                break;
            }
        }
    }
    if (mask & PHY_FILTER_PATHGRAPH_NO_CLIP) mask |= PHY_FILTER_BOT_NO_CLIP;
    return mask;
}
