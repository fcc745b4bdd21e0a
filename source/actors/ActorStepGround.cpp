// The material properties under a footstep.
#include "actors/ActorStepGround.h"

#include "files/MaterialManager.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "objects/DamageInfo.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"

namespace tvk {

SPtrReference<MaterialProperties> StepOverrideProperties(const char* name)
{
    // A null name skips the manager altogether, so a step with no imposed material simply yields a
    // null result.
    MaterialManager* materials = name ? MaterialManager::getInstance() : nullptr;
    if (!materials) return SPtrReference<MaterialProperties>();
    const SPtrReference<Material> material = materials->get(name, true);
    return material.isNull() ? SPtrReference<MaterialProperties>() : material->GetMaterialProperties();
}

SPtrReference<MaterialProperties> StepGroundProperties(const PhyRaycastOutput& hit, const VECTOR3& at)
{
    // The ray's result is repacked as damage info, the form the material lookup takes. The block
    // and renderable indices go along to tell which part of the object was struck.
    DamageInfo info;
    info.SetHitObject(hit.collidable);
    info.SetHitPosition(at);
    info.SetHitNormal(hit.normal);
    info.SetHitId1(hit.blockIndex);
    info.SetHitId2(hit.renderableIndex);
    return MaterialProperties::ExtractMaterialProperties(info);
}

SPtrReference<MaterialProperties> StepGround(const CollidableObject* self, const char* imposed, const VECTOR3& from,
                                             const VECTOR3& to, PhyRaycastOutput& hit, VECTOR3& at)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return SPtrReference<MaterialProperties>();
    const PhyRaycastInput ray(from, to, 0, false, self);
    physics->WorldRayCast(ray, hit);
    // The ray must strike something even when a material is imposed, so a foot over empty space
    // gets no properties. `at` is written only past this point.
    if (!hit.hit || !hit.collidable) return SPtrReference<MaterialProperties>();
    at = hit.GetHitPosition(ray);
    SPtrReference<MaterialProperties> set = StepOverrideProperties(imposed);
    // An imposed material that is unknown or has no properties does not silence the step: the
    // ground struck is used instead.
    return set.isNull() ? StepGroundProperties(hit, at) : set;
}

}  // namespace tvk
