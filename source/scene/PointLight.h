// PointLight.h: light radiating from a point up to a range (`PointLight`, object type 12, script
// class "PointLight").
//
// Its box is the cube of half-size range around it and its clip planes that box's six faces
// (normals in); it keeps the view and projection of its cube shadow map (91.13 degrees, so that
// the six faces overlap). A full assignment attaches the renderables whose geometry meets its
// sphere, a quick one those whose box does. A dynamic light in the world that moves or changes
// range detaches itself and is attached again by the next quick assignment (ProjectedLight.h).
// The world also makes dynamic point lights at run time (particles that give light).
#pragma once

#include "scene/ProjectedLight.h"

class PointLight : public ProjectedLight {
public:
    // The shadow projection's field of view: 2 atan(1.0199...), a little over a quarter turn.
    static constexpr float SHADOW_HALF_FOV_TANGENT = 1.0199203491210938f;

    PointLight();
    static BaseObject* createNew();
    static void DeclareScriptClass();

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseLight::LoadState;
    using BaseLight::SaveState;
    const char* getObjTypeName() override { return "PointLight"; }
    void RecomputeBoundingVolume() override;
    // The six faces of the box, normals in.
    void GetClipPlanes(PLANE* planes) override;
    void AssignLightToObjects(bool quick) override;

    // Whether the light's sphere touches the box.
    bool IntersectsBoundingVolume(const BOUNDING_VOLUME* volume);
    // Whether the light's box overlaps the box.
    bool IntersectsBoundingVolumeFast(const BOUNDING_VOLUME* volume);
    // Whether the sphere touches the front of a triangle of the renderable's geometry.
    bool IntersectsGeometry(const RenderableObject* object);
};
