// SpotLight.h: a cone of light (`SpotLight`, object type 32, script class "SpotLight"): a position,
// the direction of its matrix, a full opening angle in degrees and a range.
//
// Its box holds the cone; its six clip planes (normals in: near, the four sides through the apex,
// far) bound the frustum its shadow map is drawn with. A full assignment attaches the renderables
// whose geometry lies partly inside the planes, a quick one those whose box does. Moving a dynamic
// light in the world or changing its angle or range works as for point lights (ProjectedLight.h). A
// carried flashlight's light is marked as such; the mark is neither a property nor saved, and the
// closest-light query leaves such lights out.
#pragma once

#include "scene/ProjectedLight.h"

class SpotLight : public ProjectedLight {
public:
    static constexpr float DEFAULT_ANGLE = 60.0f;
    static constexpr int32_t PLANE_COUNT = 6;

    SpotLight();
    static BaseObject* createNew();
    static void DeclareScriptClass();

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseLight::LoadState;
    using BaseLight::SaveState;
    const char* getObjTypeName() override { return "SpotLight"; }
    void RecomputeBoundingVolume() override;
    // The six stored planes.
    void GetClipPlanes(PLANE* planes) override;
    void AssignLightToObjects(bool quick) override;

    float GetAngle() const { return m_angle; }
    // The same value changes nothing.
    void SetAngle(const float& degrees);
    bool GetFlashlight() const { return m_flashlight; }
    void SetFlashlight(bool on) { m_flashlight = on; }
    // False when the box lies wholly outside one of the planes.
    bool IntersectsBoundingVolume(const BOUNDING_VOLUME* volume);
    bool IntersectsBoundingVolumeFast(const BOUNDING_VOLUME* volume) { return IntersectsBoundingVolume(volume); }
    // Whether some part of the renderable's geometry lies inside the planes.
    bool IntersectsGeometry(const RenderableObject* object);

private:
    float m_angle = DEFAULT_ANGLE;
    bool m_flashlight = false;
    PLANE m_planes[PLANE_COUNT] = {};
};
