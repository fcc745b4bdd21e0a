// BaseActor: footsteps from animation events and the step material override.
#include "actors/BaseActor.h"

#include "foundation/StringUtils.h"

void BaseActor::StepEvent(bool, AnimationEventData*) {}

void BaseActor::SetStepMaterialOverride(const char* name)
{
    delete[] m_step_material_override;
    m_step_material_override = name ? CopyString(name) : nullptr;
}

void BaseActor::CancelStepMaterialOverride()
{
    delete[] m_step_material_override;
    m_step_material_override = nullptr;
}
