/*
 * Derives the box, clip planes and shadow matrices of a light that reaches equally far in all
 * directions, and tests which renderables it touches. RecomputeBoundingVolume builds the box from
 * position and range; GetClipPlanes and the fast box test read that stored box, so they see a
 * change only after it has run. The sphere tests read position and range directly. Assignment
 * hands AssignWithinReach a callback that chooses between the box test and the geometry test.
 */
#include "scene/PointLight.h"

#include <cmath>
#include <new>

#include "anim/GeometrySet.h"
#include "foundation/math/Intersect.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"

namespace {

// Declared ahead of its body because the registry needs its address and the body needs the
// registry.
void ReleasePointLightProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_point_light_registry{&ReleasePointLightProperty};
void ReleasePointLightProperty(OrrimBaseProperty* property) { s_point_light_registry.Remove(property); }

// The cast checks nothing, so the pointer must really be that of a PointLight.
PointLight& AsPointLight(void* object) { return *static_cast<PointLight*>(object); }

}  // namespace

PointLight::PointLight()
{
    SetType(OT_POINT_LIGHT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_point_light_registry.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsPointLight(o).SetRange(*v); },
        [](void* o) { return AsPointLight(o).GetRange(); });
    DeclareProjectionProperties(s_point_light_registry);
}

BaseObject* PointLight::createNew() { return new (std::nothrow) PointLight(); }

void PointLight::RecomputeBoundingVolume()
{
    const VECTOR3& p = GetPosition();
    const VECTOR3 reach(GetRange());
    // A light at (5, 0, 0) with range 10 gets the box from (-5, -10, -10) to (15, 10, 10).
    SetBoundingVolume(BOUNDING_VOLUME(p - reach, p + reach));
    // The matrices depend on placement and range just as the box does, so they are rebuilt along
    // with it.
    RecomputeShadowMatrices(2.0f * std::atan(SHADOW_HALF_FOV_TANGENT));
}

void PointLight::GetClipPlanes(PLANE* planes)
{
    const BOUNDING_VOLUME& box = *ClipObject::GetBoundingVolume();
    const VECTOR3 normals[6] = {VECTOR3(1, 0, 0), VECTOR3(-1, 0, 0), VECTOR3(0, 1, 0),
                                VECTOR3(0, -1, 0), VECTOR3(0, 0, 1), VECTOR3(0, 0, -1)};
    // A point p is inside a plane when n.p + d is at least 0. With min.x = -5 the first plane has
    // d = 5, so x = -5 gives 0 and x = 0 gives 5.
    const float distances[6] = {-box.min.x, box.max.x, -box.min.y, box.max.y, -box.min.z, box.max.z};
    for (int i = 0; i < 6; ++i) {
        planes[i].n = normals[i];
        planes[i].d = distances[i];
    }
}

bool PointLight::IntersectsBoundingVolume(const BOUNDING_VOLUME* volume)
{
    return volume && mtBoxSphereIntersect(volume->min, volume->max, GetPosition(), GetRange());
}

bool PointLight::IntersectsBoundingVolumeFast(const BOUNDING_VOLUME* volume)
{
    const BOUNDING_VOLUME& box = *ClipObject::GetBoundingVolume();
    // Looser than the sphere test: at range 10 a corner of the cube is about 17.3 away, so a
    // volume there passes here but fails against the sphere.
    return volume && mtBoxBoxIntersect(box.min, box.max, volume->min, volume->max);
}

bool PointLight::IntersectsGeometry(const RenderableObject* object)
{
    const GeometrySet* set = object ? object->GetGeometrySet() : nullptr;
    // The matrices are passed on without a count, so an object with fewer meshes than the set has
    // render blocks is turned down first.
    if (!set || object->GetMeshCount() < set->GetRenderBlockCount()) return false;
    return set->SphereIntersect(object->GetMeshMatrices(), GetPosition(), GetRange(), nullptr);
}

void PointLight::AssignLightToObjects(bool quick)
{
    AssignWithinReach(quick, [this](RenderableObject* object, bool by_box) {
        return by_box ? IntersectsBoundingVolume(object->GetBoundingVolume()) : IntersectsGeometry(object);
    });
}

bool PointLight::SaveState(scStream& stream)
{
    return BaseLight::SaveState(stream) && stream.WriteFloat(GetRange()) && SaveProjectionState(stream);
}

bool PointLight::LoadState(scStream& stream)
{
    float range = 0.0f;
    if (!BaseLight::LoadState(stream) || !stream.ReadFloat(range)) return false;
    // Stored without SetRange, so OnVolumeChanged does not run in the middle of a load; until the
    // volume is recomputed the box still belongs to the old range.
    RestoreRange(range);
    return LoadProjectionState(stream);
}
