// Fuzz target: arbitrary bytes as the AI file ("scripts\ai.xml"): the noise-alarm times it gives,
// applied to an alarm ramp that hears a noise every other step of a quarter second. The ramp's level
// stays a number of 0 or more, and a file whose root is not "ai" gives no times.
#include <cmath>
#include <optional>
#include <string_view>
#include <strings.h>

#include "ai/behaviour/AIAlert.h"
#include "files/XMLClass.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    const std::optional<AINoiseAlertFileTimes> times = ReadAIFileNoiseAlertTimes(document);
    Require(times.has_value() == (document.GetName() && strcasecmp(document.GetName(), "ai") == 0));
    AIAlert alert;
    if (times) alert.NoiseAlert_SetFileTimes(*times);
    alert.Initialize();
    for (int step = 0; step < 64; ++step) {
        if (step % 2 == 0) alert.NoiseAlert_Noise();
        alert.NoiseAlert_Update(0.25f);
        const float level = alert.NoiseAlert_GetLevel();
        Require(!std::isnan(level) && level >= 0.0f);
    }
    return 0;
}
