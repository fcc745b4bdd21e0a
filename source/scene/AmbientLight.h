// AmbientLight.h: the light that gives renderables their ambient lighting (`AmbientLight`, object
// type 8, script class "AmbientLight").
//
// Its current colour is the ambient colour; a full-occlusion value, a reflection map and an
// environment map go with it to the renderer's ambient pass. A renderable holds at most one
// ambient light: a local light covers its cells (the ones it stands in and those whose cell mesh it
// links to) and takes renderables over from the light they had; a global light covers the level
// and gives way to any local one. A local light in no cell lights nothing.
#pragma once

#include "scene/BaseLight.h"

struct TEXTURE_STRUCT;

class AmbientLight : public BaseLight {
public:
    static constexpr float DEFAULT_FULL_OCCLUSION = 0.3f;
    static constexpr const char* DEFAULT_REFLECTION_MAP = "Materials\\common\\default_cube.dds";
    static constexpr const char* DEFAULT_ENVIRONMENT_MAP = "Materials\\common\\default_amb.dds";

    AmbientLight();
    ~AmbientLight() override;
    static BaseObject* createNew();
    static void DeclareScriptClass();

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseLight::LoadState;
    using BaseLight::SaveState;
    const char* getObjTypeName() override { return "AmbientLight"; }
    // The quick argument plays no part.
    void AssignLightToObjects(bool quick) override;
    void RemoveLightFromObjects() override;

    float GetFullOcclusion() const { return m_full_occlusion; }
    void SetFullOcclusion(float value) { m_full_occlusion = value; }
    TEXTURE_STRUCT* GetReflectionMap() const { return m_reflection_map; }
    void SetReflectionMap(TEXTURE_STRUCT* map) { m_reflection_map = map; }
    TEXTURE_STRUCT* GetEnvironmentMap() const { return m_environment_map; }
    void SetEnvironmentMap(TEXTURE_STRUCT* map) { m_environment_map = map; }
    // A name the texture manager cannot give keeps the present map.
    void SetReflectionMapFileName(const baseString& name);
    void SetEnvironmentMapFileName(const baseString& name);
    baseString GetReflectionMapFileName() const;
    baseString GetEnvironmentMapFileName() const;

private:
    float m_full_occlusion = DEFAULT_FULL_OCCLUSION;
    TEXTURE_STRUCT* m_reflection_map = nullptr;
    TEXTURE_STRUCT* m_environment_map = nullptr;
};
