// Fuzz target: a key-binding file of a run folder read into sets of three sections, and every
// binding looked up again by its action.
#include "input/KeyBindings.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::FuzzRunFolder("key_bindings");
    tvk::test::WriteFuzzInput("key_bindings", "config/k.txt", data, size);
    csKeyBindings::DestroyAll();
    for (const char* section : {"gui", "actor", "weapon"}) {
        const csKeyBindings* set = csKeyBindings::Create("config/k.txt", section);
        if (!set) continue;
        for (int32_t i = 0; i < set->GetBindingCount(); ++i) {
            const KeyBinding* binding = set->GetBinding(i);
            if (set->GetActionIndex(binding->action.c_str()) > i || binding->type < KeyPress || binding->type > InvAxisAbs)
                __builtin_trap();
        }
    }
    csKeyBindings::DestroyAll();
    return 0;
}
