/*
 * Supplies the base class's fixed host name and numbered player name, and defines the global
 * matchmaking pointer, which starts null.
 */
#include "net/DWMatchmaking.h"

#include <cstdio>

#include "foundation/RndGen.h"

DWMatchmaking* g_matchmaking = nullptr;

namespace {

constexpr wchar16 kDefaultHostName[] = {'M', 'y', ' ', 'H', 'o', 's', 't', 0};
constexpr uint32_t kNameNumberBase = 10;
constexpr uint32_t kNameNumberSpan = 990;

}  // namespace

DWMatchmaking::~DWMatchmaking() = default;

const wchar16* DWMatchmaking::GetHostName() { return kDefaultHostName; }

bool DWMatchmaking::GetLocalPlayerName(wchar16* out, int size)
{
    if (!out || size <= 0) return true;
    // Remainders 0 to 989 become 10 to 999. Every call draws anew, so repeated calls can return
    // different names.
    const uint32_t number = (g_global_rnd.Rand() & 0x7FFFFFFFu) % kNameNumberSpan + kNameNumberBase;
    char text[LOCAL_NAME_UNITS];
    std::snprintf(text, sizeof text, "Player - %u", number);
    const int room = size < LOCAL_NAME_UNITS ? size : LOCAL_NAME_UNITS;
    int i = 0;
    // Stops one unit early for the terminator: size 4 gives "Pla".
    for (; i < room - 1 && text[i]; ++i) out[i] = wchar16(uint8_t(text[i]));
    out[i] = 0;
    return true;
}
