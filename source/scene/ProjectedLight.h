// ProjectedLight.h: what point and spot lights share besides their shape (`ProjectedLight`): the
// range, the distance attenuation and texture projection switches, the projection map, and the
// records the renderer keeps for the light's shadow map (shadow-map slot, view and projection
// matrices, visibility, two occlusion-query records).
//
// Both rebuild their box (and planes) after level loading and whenever a dynamic light in the
// world moves or changes its range; a static one keeps its box and attachments until its next full
// assignment. The shadow-map slot is -1 (none) until the renderer gives the light one. After a save
// state is loaded the renderer's records start again: visibility 0, every query record reset.
#pragma once

#include <cstdint>

#include "foundation/baseString.h"
#include "foundation/math/Matrix4.h"
#include "scene/BaseLight.h"
#include "scene/OcclusionRecords.h"

struct TEXTURE_STRUCT;
namespace tvk {
class OrrimPropertyRegistry;
}

class ProjectedLight : public BaseLight, public OcclusionRecords {
public:
    static constexpr float DEFAULT_RANGE = 10.0f;
    static constexpr const char* DEFAULT_PROJECTION_MAP = "Materials\\common\\default_cube.dds";
    // The near plane of the light's shadow projection.
    static constexpr float SHADOW_NEAR = 0.2f;

    ProjectedLight();


    int LoadPhase2() override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    // The light's box (the global switch plays no part).
    BOUNDING_VOLUME* GetBoundingVolume() override { return ClipObject::GetBoundingVolume(); }
    float GetLightRange() override { return m_range; }

    float GetRange() const { return m_range; }
    // The same range changes nothing.
    void SetRange(const float& range);
    bool GetDistanceAttenuation() const { return m_distance_attenuation; }
    void SetDistanceAttenuation(bool on) { m_distance_attenuation = on; }
    bool GetTextureProjection() const { return m_texture_projection; }
    void SetTextureProjection(bool on) { m_texture_projection = on; }
    TEXTURE_STRUCT* GetTexProjMap() const { return m_projection_map; }
    void SetTexProjMap(TEXTURE_STRUCT* map) { m_projection_map = map; }
    // A name the texture manager cannot give keeps the present map.
    void SetTexProjMapFileName(const baseString& name);
    baseString GetTexProjMapFileName() const;
    int32_t GetShadowIndex() const { return m_shadow_index; }
    void SetShadowIndex(int32_t index) { m_shadow_index = index; }
    const MATRIX4& GetViewMatrix() const { return m_view; }
    void SetViewMatrix(const MATRIX4& m) { m_view = m; }
    const MATRIX4& GetProjMatrix() const { return m_projection; }
    void SetProjMatrix(const MATRIX4& m) { m_projection = m; }

protected:
    // The properties "Distance Attenuation", "Texture Projection" and "Tex Proj Map", after the
    // class's own, into its registry.
    void DeclareProjectionProperties(tvk::OrrimPropertyRegistry& registry);
    // The two switches and the projection map, as the light's save state ends; loading them starts
    // the renderer's records again.
    bool SaveProjectionState(scStream& stream);
    bool LoadProjectionState(scStream& stream);
    // A range read from a save state, stored as it is (the volume follows in LoadStatePhase2).
    void RestoreRange(float range) { m_range = range; }
    // The shadow projection (field of view, aspect 1, the near plane, the range as far plane) and
    // the view, the inverse of the light's placement.
    void RecomputeShadowMatrices(float fov);

private:
    float m_range = DEFAULT_RANGE;
    bool m_distance_attenuation = true;
    bool m_texture_projection = false;
    TEXTURE_STRUCT* m_projection_map = nullptr;
    int32_t m_shadow_index = -1;
    MATRIX4 m_view = MATRIX4::IdentityMatrix;
    MATRIX4 m_projection = MATRIX4::IdentityMatrix;
};
