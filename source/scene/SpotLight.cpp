/*
 * Shapes a spot light's reach from its angle, range and transform, and tests objects against it.
 * RecomputeBoundingVolume derives the box, then the shadow matrices, then the clip planes from the
 * projection, so its steps depend on their order. The intersection tests and GetClipPlanes use the
 * planes left by its last run. AssignLightToObjects supplies those tests to the base's search, and
 * the save state keeps angle, range and projection settings.
 */
#include "scene/SpotLight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "anim/GeometrySet.h"
#include "foundation/math/Clip.h"
#include "foundation/math/MathConstants.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"

namespace {

void ReleaseSpotLightProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_spot_light_registry{&ReleaseSpotLightProperty};
void ReleaseSpotLightProperty(OrrimBaseProperty* property) { s_spot_light_registry.Remove(property); }

SpotLight& AsSpotLight(void* object) { return *static_cast<SpotLight*>(object); }

// A direction this close to the vertical has no horizontal side axis.
constexpr float kVerticalSide = 0.001f;

PLANE PlaneThrough(const VECTOR3& normal, const VECTOR3& point)
{
    PLANE plane;
    plane.n = normal;
    // Points on the plane satisfy dot(n, point) + d = 0: normal (0, 0, 1) through (0, 0, 5) gives
    // d = -5.
    plane.d = -mtDot(normal, point);
    return plane;
}

}  // namespace

SpotLight::SpotLight()
{
    SetType(OT_SPOT_LIGHT);
    OrrimPropertyTable& table = GetPropertyTable();
    s_spot_light_registry.Declare<float>(
        table, "Angle", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsSpotLight(o).SetAngle(*v); },
        [](void* o) { return AsSpotLight(o).GetAngle(); });
    s_spot_light_registry.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsSpotLight(o).SetRange(*v); },
        [](void* o) { return AsSpotLight(o).GetRange(); });
    DeclareProjectionProperties(s_spot_light_registry);
}

BaseObject* SpotLight::createNew() { return new (std::nothrow) SpotLight(); }

void SpotLight::SetAngle(const float& degrees)
{
    // Setting the same angle again skips the volume update.
    if (degrees == m_angle) return;
    m_angle = degrees;
    OnVolumeChanged();
}

void SpotLight::RecomputeBoundingVolume()
{
    const MATRIX4& world = GetCurrentMatrix();
    const VECTOR3 x = world.GetXVector(), y = world.GetYVector(), z = world.GetZVector();
    const VECTOR3 p = world.GetTranslation();
    const float r = GetRange();
    // m_angle is the full opening in degrees, so dividing by 360 gives half of it in radians. An
    // angle of 90 and a range of 10 give a rim radius of 10 * tan(45°) = 10. The angle has to stay
    // below 180, where the tangent has no finite value.
    const float c = r * std::tan(m_angle * tvk::kPi / 360.0f);

    // 1: the box of the cone, around the apex.
    BOUNDING_VOLUME box;
    const VECTOR3 side = CrossProduct(z, VECTOR3(0.0f, 1.0f, 0.0f));
    if (mtLength(side) > kVerticalSide) {
        const VECTOR3 u = Normalize(side);
        const VECTOR3 v = CrossProduct(z, u);
        const VECTOR3 rim[4] = {z * r + u * c, z * r - u * c, z * r + v * c, z * r - v * c};
        // The box starts at the apex, which is the origin here; the world position is added only
        // when the volume is set.
        box.min = box.max = VECTOR3(0.0f);
        for (const VECTOR3& point : rim) {
            box.min = VECTOR3(std::min(box.min.x, point.x), std::min(box.min.y, point.y), std::min(box.min.z, point.z));
            box.max = VECTOR3(std::max(box.max.x, point.x), std::max(box.max.y, point.y), std::max(box.max.z, point.z));
        }
    } else {
        // The cross product is too short to normalize here, so the axis is taken as straight up or
        // down. Pointing down with r = 10 and c = 10, the box runs from (-10, -10, -10) to (10, 0,
        // 10).
        box.min = VECTOR3(-c, z.y > 0.0f ? 0.0f : -r, -c);
        box.max = VECTOR3(c, z.y > 0.0f ? r : 0.0f, c);
    }
    SetBoundingVolume(BOUNDING_VOLUME(box.min + p, box.max + p));

    // 2-3: the shadow map's view and projection.
    RecomputeShadowMatrices(m_angle * tvk::kPi / 180.0f);
    const MATRIX4& projection = GetProjMatrix();

    // 4: the frustum, its near and far distances taken back from the projection.
    const float n = -projection.m[3][2] / projection.m[2][2];
    const float f = -projection.m[2][2] * n / (1.0f - projection.m[2][2]);
    // w and h are half the width and height of the near rectangle, whose centre is q.
    const float w = n / projection.m[0][0];
    const float h = n / projection.m[1][1];
    const VECTOR3 q = p + z * n;
    // All normals point into the frustum: near, the -x, +x, +y and -y sides, then far. Each side
    // plane goes through an edge of the near rectangle and also through the apex p.
    m_planes[0] = PlaneThrough(z, q);
    m_planes[1] = PlaneThrough(Normalize(x * n + z * w), q - x * w);
    m_planes[2] = PlaneThrough(Normalize(x * -n + z * w), q + x * w);
    m_planes[3] = PlaneThrough(Normalize(y * -n + z * h), q + y * h);
    m_planes[4] = PlaneThrough(Normalize(y * n + z * h), q - y * h);
    m_planes[5] = PlaneThrough(z * -1.0f, p + z * f);
}

// The caller's array must have room for PLANE_COUNT planes.
void SpotLight::GetClipPlanes(PLANE* planes) { std::copy(m_planes, m_planes + PLANE_COUNT, planes); }

bool SpotLight::IntersectsBoundingVolume(const BOUNDING_VOLUME* volume)
{
    return volume && !mtClipBoundingVolume(*volume, m_planes, PLANE_COUNT);
}

bool SpotLight::IntersectsGeometry(const RenderableObject* object)
{
    const GeometrySet* set = object ? object->GetGeometrySet() : nullptr;
    // An object with fewer meshes than the set has render blocks is turned down before its mesh
    // matrices are used.
    if (!set || object->GetMeshCount() < set->GetRenderBlockCount()) return false;
    return set->IsInsideConvexHull(object->GetMeshMatrices(), m_planes, PLANE_COUNT);
}

void SpotLight::AssignLightToObjects(bool quick)
{
    // The search chooses the test for each object through by_box: the bounding box against the
    // planes, or the actual geometry.
    AssignWithinReach(quick, [this](RenderableObject* object, bool by_box) {
        return by_box ? IntersectsBoundingVolume(object->GetBoundingVolume()) : IntersectsGeometry(object);
    });
}

bool SpotLight::SaveState(scStream& stream)
{
    // The chain stops at the first failed write, and LoadState reads in this same order.
    return BaseLight::SaveState(stream) && stream.WriteFloat(m_angle) && stream.WriteFloat(GetRange()) &&
           SaveProjectionState(stream);
}

bool SpotLight::LoadState(scStream& stream)
{
    float range = 0.0f;
    // The angle goes straight into the member, bypassing SetAngle and its volume update, while the
    // range is handed to RestoreRange.
    if (!BaseLight::LoadState(stream) || !stream.ReadFloat(m_angle) || !stream.ReadFloat(range)) return false;
    RestoreRange(range);
    return LoadProjectionState(stream);
}
