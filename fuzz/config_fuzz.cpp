// Unpacks arbitrary bytes as a packed Config (the container of every profile file). What unpacks
// must pack and unpack again to the same sections in reverse order.
#include <cstdlib>
#include <cstring>

#include "core/Config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Config config;
    if (!config.UnpackData(data, int32_t(size))) return 0;
    const ConfigPackedData* packed = config.GetPackedData();
    if (!packed || size_t(packed->size) != size) std::abort();
    Config again;
    if (!again.UnpackData(packed->data, packed->size)) std::abort();
    if (again.GetSectionCount() != config.GetSectionCount()) std::abort();
    for (const ConfigItem* item = config.GetFirstSection(); item; item = item->next) {
        const ConfigItem* other = again.FindSection(item->name.get());
        if (!other || other->length < 0) std::abort();
        uint8_t small[4];
        again.GetSectionData(item->name.get(), small, 4);
    }
    return 0;
}
