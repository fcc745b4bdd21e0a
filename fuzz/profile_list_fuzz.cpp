// Reads arbitrary bytes as "Profiles\profiles.dat": the list is taken or refused whole, and a
// taken list names at most 16 distinct profiles 0 to 15 with terminated names.
#include <cstdlib>
#include <cstring>

#include "core/pc/ProfileManagerPC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    ProfileManagerPC manager;
    if (manager.LoadListFromBytes(data, uint32_t(size)) <= 0) return 0;
    int count = manager.GetProfileCount();
    if (count < 0 || count > ProfileManagerPC::MAX_PROFILES) std::abort();
    bool seen[ProfileManagerPC::MAX_PROFILES] = {};
    for (int i = 0; i < count; ++i) {
        int number = manager.GetPCProfileID(i);
        if (number < 0 || number >= ProfileManagerPC::MAX_PROFILES || seen[number]) std::abort();
        seen[number] = true;
        const char* name = manager.GetListedName(uint32_t(number));
        if (!name || std::strlen(name) >= size_t(ProfileManagerPC::NAME_SIZE)) std::abort();
    }
    return 0;
}
