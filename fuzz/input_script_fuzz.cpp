// Parses arbitrary bytes as a TVK_INPUT_SCRIPT file: nothing may crash, and what loads must be in
// frame order with every key on a real SDL scancode and every button one of the four.
#include <SDL2/SDL_scancode.h>

#include <cstdlib>
#include <string_view>

#include "platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const auto script = InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!script) {
        if (error.empty()) std::abort();
        return 0;
    }
    uint32_t frame = 0;
    for (const InputScript::Event& event : script->GetEvents()) {
        if (event.frame < frame) std::abort();
        frame = event.frame;
        if (event.kind == InputScript::Kind::Key && (event.a <= 0 || event.a >= SDL_NUM_SCANCODES)) std::abort();
        if (event.kind == InputScript::Kind::Button && (event.a < 1 || event.a > 4)) std::abort();
    }
    return 0;
}
