// Fuzz target: a definition file read from memory, every command's parameters converted to every
// type, then one parameter changed.
#include <string>

#include "files/DefFileObject.h"

namespace {

constexpr int kMaxParamsVisited = 64;

void ConvertParams(DefFileObject& def)
{
    for (int i = 0; i < def.GetCommandParamCount() && i < kMaxParamsVisited; ++i) {
        int32_t i32 = 0;
        float f = 0;
        uint8_t b = 0;
        int16_t s = 0;
        uint32_t hex = 0;
        uint8_t color[4];
        char text[32];
        def.GetCommandParam(DFO_INT, i, i32);
        def.GetCommandParam(DFO_FLOAT, i, f);
        def.GetCommandParam(DFO_BOOL, i, b);
        def.GetCommandParam(DFO_SHORT, i, s);
        def.GetCommandParam(DFO_HEX, i, hex);
        def.GetCommandParam(DFO_COLOR, i, color);
        def.GetCommandParam(DFO_STRING, i, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DefFileObject def("fuzz.def", reinterpret_cast<const char*>(data), size);
    std::string firstSection, firstCommand;
    while (def.OpenNextSection()) {
        if (firstSection.empty()) firstSection = def.GetSectionName();
        def.GetCommandCount();
        while (def.OpenNextCommand()) {
            if (firstCommand.empty()) firstCommand = def.GetCommandName();
            ConvertParams(def);
        }
    }
    // Rewrite a parameter of an existing command (in memory: the object is read-only), then read
    // the rebuilt line back.
    if (!firstSection.empty() && !firstCommand.empty()) {
        const char* value = "new, value";
        if (def.CreateCommandParam(firstSection.c_str(), firstCommand.c_str(), DFO_STRING, 2, value)) {
            def.OpenSection(firstSection.c_str());
            while (def.OpenNextCommand()) ConvertParams(def);
        }
    }
    return 0;
}
