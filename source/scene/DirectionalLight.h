// DirectionalLight.h: light from one direction without a position (`DirectionalLight`, object type
// 9, script class "DirectionalLight").
//
// It shines along the direction of its matrix. A renderable holds at most one directional light,
// assigned as ambient lights are (AmbientLight.h): a local light covers its cells, a global one
// the level and gives way to any local one. Each rendered frame the last directional light of the
// world that is dynamic, active and of positive intensity is the renderer's directional light and
// gives the clipper its shadow direction.
#pragma once

#include "scene/BaseLight.h"

class DirectionalLight : public BaseLight {
public:
    DirectionalLight();
    ~DirectionalLight() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    const char* getObjTypeName() override { return "DirectionalLight"; }
    // The quick argument plays no part.
    void AssignLightToObjects(bool quick) override;
    void RemoveLightFromObjects() override;
};
