#include "script/ScriptMemory.h"

#include <cerrno>
#include <cstdlib>

namespace tvk {

void* ScriptMemory::Allocate(void* self, void* block, size_t old_size, size_t new_size)
{
    ScriptMemory& memory = *static_cast<ScriptMemory*>(self);
    if (new_size == 0) {
        std::free(block);
        memory.used -= old_size;
        return nullptr;
    }
    const bool growing = new_size > old_size;
    if (growing && new_size - old_size > memory.limit - memory.used) return nullptr;
    void* moved = std::realloc(block, new_size);
    if (!moved && growing) return nullptr;
    // Counted as the library sees it: a shrink the C library cannot do keeps the larger block,
    // which the library frees later by its new size.
    memory.used = memory.used - old_size + new_size;
    return moved ? moved : block;
}

size_t ScriptMemoryLimitFromEnvironment()
{
    const char* text = std::getenv("TVK_SCRIPT_MEMORY");
    constexpr size_t kDefault = kDefaultScriptMemoryMB << 20;
    if (!text || *text < '0' || *text > '9') return kDefault;
    char* end = nullptr;
    errno = 0;
    const unsigned long long megabytes = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || megabytes == 0 || megabytes > (~size_t(0) >> 21)) return kDefault;
    return size_t(megabytes) << 20;
}

}  // namespace tvk
