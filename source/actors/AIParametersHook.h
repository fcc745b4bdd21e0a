// AIParametersHook.h: how actor and animal templates hand their AI parameter files to the AI
// above them.
//
// A template names its AI file in an element "ai_parameters" (attribute "file"); the hook reads
// that file (through the template cache) into a parameter set for the character's difficulty,
// whose index the character keeps. With no hook installed, or a file that cannot be had, the
// character keeps the index it has (set 0, the AI's defaults) and no file is read.
// `Install(nullptr)` removes the hook; the installer keeps it alive. Main thread.
#pragma once

#include <cstdint>

class BaseActor;
class XMLElement;

namespace tvk {

class AIParametersHook {
public:
    virtual ~AIParametersHook() = default;

    // A new parameter set from the AI file at the path, at the difficulty (0..8); its index, or -1
    // when none was made.
    virtual int32_t AddTemplateFile(const char* /*path*/, int32_t /*difficulty*/) { return -1; }

    static void Install(AIParametersHook* hook) { s_installed = hook; }
    // The installed hook, or one that makes no set.
    static AIParametersHook& Get()
    {
        static AIParametersHook neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static AIParametersHook* s_installed = nullptr;
};

// Reads a template's "ai_parameters" element for the character: its file's set becomes the
// character's AI parameter index.
void ReadAIParametersElement(const XMLElement& element, BaseActor& actor);

}  // namespace tvk
