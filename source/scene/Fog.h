// Fog.h: the level object that sets the scene's distance fog (`Fog`, object type 11, script class
// "Fog").
//
// It carries the fog's intensity and colour, and the current colour derived from both (red, green
// and blue times the intensity times 0.666, alpha 1), refreshed whenever either changes (a script
// writing a component through the "Color" view included); the strongest fog, the range (the
// distance scale, and the camera's far clip distance while clipping is on), the PS2 density, the
// Wii fog function, the clipping switch and an optional fog map it does not own. Each rendered
// frame the last fog in the world's object list is the renderer's fog.
//
// Main thread.
#pragma once

#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "objects/TransformObject.h"

struct TEXTURE_STRUCT;

class Fog : public TransformObject {
public:
    static constexpr float CURRENT_COLOR_FACTOR = 0.666f;
    static constexpr float DEFAULT_RANGE = 250.0f;

    Fog();
    ~Fog() override;

    // The object factory's function for type 11; null when the allocation fails.
    static BaseObject* createNew();
    static void DeclareScriptClass();
    const char* getObjTypeName() override { return "Fog"; }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::LoadState;
    using TransformObject::SaveState;

    const COLOR& GetColor() const { return m_color; }
    const COLOR& GetCurrentColor() const { return m_current_color; }
    void SetColor(const COLOR& color);
    float GetIntensity() const { return m_intensity; }
    void SetIntensity(float intensity);
    void UpdateCurrentColor();

    float GetMaxFog() const { return m_max_fog; }
    void SetMaxFog(float value) { m_max_fog = value; }
    float GetRange() const { return m_range; }
    void SetRange(float range) { m_range = range; }
    float GetPS2Density() const { return m_ps2_density; }
    void SetPS2Density(float density) { m_ps2_density = density; }
    int32_t GetWiiFogFunction() const { return m_wii_fog_function; }
    void SetWiiFogFunction(int32_t function) { m_wii_fog_function = function; }
    bool GetClipping() const { return m_clipping; }
    void SetClipping(bool on) { m_clipping = on; }
    bool GetUseFogMap() const { return m_use_fog_map; }
    void SetUseFogMap(bool use) { m_use_fog_map = use; }
    TEXTURE_STRUCT* GetFogMap() const { return m_fog_map; }
    void SetFogMap(TEXTURE_STRUCT* texture) { m_fog_map = texture; }
    // A map the texture manager cannot give keeps the present one.
    void SetFogMapFileName(const baseString& name);
    baseString GetFogMapFileName() const;

private:
    friend struct FogScript;

    float m_intensity = 1.0f;
    COLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_current_color;
    float m_max_fog = 1.0f;
    float m_range = DEFAULT_RANGE;
    float m_ps2_density = 1.0f;
    int32_t m_wii_fog_function = 0;
    bool m_clipping = false;
    bool m_use_fog_map = false;
    TEXTURE_STRUCT* m_fog_map = nullptr;
};
