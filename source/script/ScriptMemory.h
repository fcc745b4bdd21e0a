// ScriptMemory.h: the memory bound of the script manager's state.
//
// Level scripts are outside input: a script that keeps what it allocates (a table filled in an
// endless loop) must not grow the process until the system ends it, and the instruction budget
// alone cannot stop it when single instructions are slow (concatenating megabyte strings). The
// state's allocator therefore refuses to grow past a limit (`TVK_SCRIPT_MEMORY` megabytes, 256
// unless the environment says otherwise); the library turns a refused allocation into its
// "not enough memory" error, which ends the script's call and leaves the engine running. Freeing
// and shrinking never fail.
#pragma once

#include <cstddef>

namespace tvk {

inline constexpr size_t kDefaultScriptMemoryMB = 256;

struct ScriptMemory {
    size_t used = 0;
    size_t limit = kDefaultScriptMemoryMB << 20;

    // A lua_Alloc whose user data is a ScriptMemory.
    static void* Allocate(void* self, void* block, size_t old_size, size_t new_size);
};

// TVK_SCRIPT_MEMORY (megabytes) when it is a positive decimal number, else the default; in bytes.
size_t ScriptMemoryLimitFromEnvironment();

}  // namespace tvk
