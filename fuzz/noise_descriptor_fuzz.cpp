// Fuzz target: arbitrary bytes as an XML document whose root and every child element are read as
// noise descriptors (as weapons read their "noise_system" entries and bullets their
// "noise_explosion"), each then made into a noise: the system keeps a noise only when its
// duration is a positive number, hears it without fault, and lets a noise of finite duration go
// once that time has passed.
#include <cmath>
#include <string_view>

#include "ai/behaviour/NoiseSystem.h"
#include "files/XMLClass.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

void MakeNoiseOf(const XMLElement* element)
{
    NoiseDescriptor noise;
    NoiseSystem::ParseXMLElement(element, &noise);
    NoiseSystem& system = *NoiseSystem::GetInstance();
    system.scNoise(VECTOR3(1.0f, 0.0f, -2.0f), 1u, &noise, nullptr);
    Require(system.GetNoiseCount() == (noise.duration > 0.0f ? 1 : 0));
    float loudness = 0.0f;
    system.GetMostNoisyNoise(VECTOR3(0.0f, 0.0f, 0.0f), &loudness);
    system.GetNoiseAtPositionFromTeam(VECTOR3(0.0f, 0.0f, 0.0f), 1);
    bool ultimate = false;
    const bool heard = system.IsNoiseAtPositionFromTeam(VECTOR3(500.0f, 0.0f, 0.0f), 0.0f, 1, &ultimate);
    Require(heard == (system.GetNoiseCount() == 1 && noise.ultimate) && ultimate == heard);
    if (std::isfinite(noise.duration)) {
        // Twice the duration: a step of one second would vanish against a very long one.
        system.AdvanceTime(noise.duration);
        system.AdvanceTime(noise.duration);
        Require(system.GetNoiseCount() == 0);
    }
    system.Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    MakeNoiseOf(&document);
    for (const XMLElement* child = document.GetFirstElement(); child; child = child->GetNextElement()) MakeNoiseOf(child);
    NoiseSystem::Destroy();
    return 0;
}
