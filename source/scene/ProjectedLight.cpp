/*
 * Holds the range, projection map and shadow matrices that a derived light builds on, and reacts
 * when range or placement changes. SetRange and the two matrix setters store the new value and
 * then call OnVolumeChanged. The derived class supplies the shape: its RecomputeBoundingVolume
 * calls back into RecomputeShadowMatrices with its own field of view. Its save and load methods
 * likewise end with the projection state kept here.
 */
#include "scene/ProjectedLight.h"

#include "foundation/math/Matrix.h"
#include "foundation/math/Projection.h"
#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "scene/SceneTextures.h"

namespace {

ProjectedLight& AsProjectedLight(void* object) { return *static_cast<ProjectedLight*>(object); }

}  // namespace

ProjectedLight::ProjectedLight() : m_projection_map(tvk::RequestSceneTexture(DEFAULT_PROJECTION_MAP)) {}


// The accessors capture nothing and reach the light only through the pointer they are given, which
// must be that of a ProjectedLight.
void ProjectedLight::DeclareProjectionProperties(tvk::OrrimPropertyRegistry& registry)
{
    OrrimPropertyTable& table = GetPropertyTable();
    registry.Declare<bool>(
        table, "Distance Attenuation", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { AsProjectedLight(o).SetDistanceAttenuation(*v); },
        [](void* o) { return AsProjectedLight(o).GetDistanceAttenuation(); });
    registry.Declare<bool>(
        table, "Texture Projection", ORRIM_PROPERTY_BOOL,
        [](void* o, const bool* v) { AsProjectedLight(o).SetTextureProjection(*v); },
        [](void* o) { return AsProjectedLight(o).GetTextureProjection(); });
    registry.Declare<baseString>(
        table, "Tex Proj Map", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { AsProjectedLight(o).SetTexProjMapFileName(*v); },
        [](void* o) { return AsProjectedLight(o).GetTexProjMapFileName(); });
}

int ProjectedLight::LoadPhase2()
{
    BaseObject::LoadPhase2();
    // A virtual call, so the derived light builds its own shape from the range and placement it
    // now has.
    RecomputeBoundingVolume();
    return 0;
}

void ProjectedLight::SetRange(const float& range)
{
    if (range == m_range) return;
    // Stored before the notification, so that anything rebuilt from there reads the new range.
    m_range = range;
    OnVolumeChanged();
}

void ProjectedLight::SetBaseMatrix(const MATRIX4& matrix)
{
    BaseLight::SetBaseMatrix(matrix);
    // The base class takes the matrix first, so the volume follows the new placement. Outside the
    // world nothing is rebuilt here.
    if (IsInWorld()) OnVolumeChanged();
}

void ProjectedLight::SetCurrentMatrix(const MATRIX4& matrix)
{
    BaseLight::SetCurrentMatrix(matrix);
    if (IsInWorld()) OnVolumeChanged();
}

void ProjectedLight::SetTexProjMapFileName(const baseString& name)
{
    if (TEXTURE_STRUCT* map = tvk::RequestSceneTexture(name.c_str())) m_projection_map = map;
}

baseString ProjectedLight::GetTexProjMapFileName() const { return baseString(tvk::SceneTextureName(m_projection_map)); }

void ProjectedLight::RecomputeShadowMatrices(float fov)
{
    mtInverseRT(GetCurrentMatrix(), m_view);
    // The range is the far plane: a light of range 10 gets shadow depth from 0.2 to 10. A new
    // range therefore needs this call again, not just a new box.
    mtProjection(m_projection, fov, 1.0f, SHADOW_NEAR, m_range);
}

bool ProjectedLight::SaveProjectionState(scStream& stream)
{
    stream.WriteFlag(m_distance_attenuation);
    stream.WriteFlag(m_texture_projection);
    return tvk::SaveTextureReference(stream, m_projection_map);
}

bool ProjectedLight::LoadProjectionState(scStream& stream)
{
    // The flags are read straight into the members, in the order they were saved, so a failed load
    // can leave the light partly restored.
    if (!stream.ReadFlag(m_distance_attenuation) || !stream.ReadFlag(m_texture_projection)) return false;
    if (!tvk::LoadTextureReference(stream, m_projection_map)) return false;
    // Reached only when everything was read; the old records describe queries issued before the
    // load.
    ResetOcclusionRecords();
    return true;
}
