// Fuzz target: an aim-assist parameter file of a run folder read as the game reads it, and every
// parameter checked to be a finite number.
#include <cmath>

#include "controllers/AimAssistParams.h"
#include "support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::FuzzRunFolder("aimassist_params");
    tvk::test::WriteFuzzInput("aimassist_params", "config/a.txt", data, size);
    csAimAssistParams::DestroyAll();
    const csAimAssistParams* set = csAimAssistParams::Create("config/a.txt", "AimAssistParams");
    if (!set) __builtin_trap();
    const float values[] = {set->GetClosestAngle(),     set->GetDepthScale(),        set->GetStickyNearDistance(),
                            set->GetStickyFarDistance(), set->GetClosestDistance(),   set->GetYBottomBound(),
                            set->GetXZBound(),           set->GetStickyZoneBoxScale(2), set->GetBaseSlowFactor(1),
                            set->GetAimLockMaxDistance(0), set->GetAimLockFactor(2), set->GetYTopBound(4),
                            set->GetStickyExtraDistanceSlowerValue(), set->GetStickyExtraStrafeSlowerValue()};
    for (float value : values)
        if (!std::isfinite(value)) __builtin_trap();
    csAimAssistParams::DestroyAll();
    return 0;
}
