/*
 * Tests points against a sphere given by the trigger's position and range, and refreshes the
 * bounding volume after its state is restored.
 */
#include "objects/RadialTrigger.h"

#include "script/ScriptBinding.h"

RadialTrigger::RadialTrigger() { SetType(OT_RADIAL_TRIGGER); }

RadialTrigger::~RadialTrigger() = default;

BaseObject* RadialTrigger::createNew() { return new RadialTrigger(); }

bool RadialTrigger::IsInActiveRange(const VECTOR3& point)
{
    if (!GetEnabled()) return false;
    const VECTOR3 d = point - GetPosition();
    // Squared lengths avoid a root: with range 5, distance 3 passes as 9 < 25.
    return mtDot(d, d) < GetRange() * GetRange();
}

bool RadialTrigger::LoadState(scStream& stream)
{
    if (!BaseTrigger::LoadState(stream)) return false;
    UpdateBoundingVolume();
    return true;
}

void RadialTrigger::DeclareScriptClass() { ScriptBinding<RadialTrigger>::Register<BaseTrigger>("RadialTrigger"); }
