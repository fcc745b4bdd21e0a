// RadialTrigger.h: a trigger shaped as a sphere of radius Range around its position (the boundary
// is outside). Object type OT_RADIAL_TRIGGER; the object factory creates it. Main thread.
#pragma once

#include "objects/BaseTrigger.h"

class RadialTrigger : public BaseTrigger {
public:
    RadialTrigger();
    ~RadialTrigger() override;

    static BaseObject* createNew();

    bool LoadState(scStream& stream) override;
    const char* getObjTypeName() override { return "RadialTrigger"; }
    bool IsInActiveRange(const VECTOR3& point) override;
    using BaseTrigger::IsInActiveRange;

    // Declares the script class "RadialTrigger" (the engine's registration table runs it).
    static void DeclareScriptClass();
};
