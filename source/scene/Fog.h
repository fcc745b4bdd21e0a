// Fog.h: the fog level object (`Fog`, object type 11), as the world's renderer set-up and the
// renderer read it.
//
// It carries the fog's intensity and colour, and the current colour derived from both (red, green
// and blue times the intensity times 0.666, alpha 1), refreshed whenever either changes; the
// maximum fog, the range, the PS2 density, the Wii fog function (0 to 4), the clipping switch
// (the fog's range becomes the camera's far plane) and an optional fog-map texture it does not
// own. The fog's editable properties and script class come with the scene objects.
#pragma once

#include "foundation/math/Color.h"
#include "objects/TransformObject.h"

struct TEXTURE_STRUCT;

class Fog : public TransformObject {
public:
    static constexpr float CURRENT_COLOR_FACTOR = 0.666f;

    Fog();

    // The object factory's function for type 11; null when the allocation fails.
    static BaseObject* createNew();
    const char* getObjTypeName() override { return "Fog"; }

    const COLOR& GetColor() const { return m_color; }
    const COLOR& GetCurrentColor() const { return m_current_color; }
    void SetColor(const COLOR& color);
    float GetIntensity() const { return m_intensity; }
    void SetIntensity(float intensity);
    void UpdateCurrentColor();

    float GetMaxFog() const { return m_max_fog; }
    float GetRange() const { return m_range; }
    float GetPS2Density() const { return m_ps2_density; }
    int32_t GetWiiFogFunction() const { return m_wii_fog_function; }
    bool GetClipping() const { return m_clipping; }
    bool GetUseFogMap() const { return m_use_fog_map; }
    void SetUseFogMap(bool use) { m_use_fog_map = use; }
    TEXTURE_STRUCT* GetFogMap() const { return m_fog_map; }
    void SetFogMap(TEXTURE_STRUCT* texture) { m_fog_map = texture; }

private:
    float m_intensity = 1.0f;
    COLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_current_color;
    float m_max_fog = 1.0f;
    float m_range = 0.0f;
    float m_ps2_density = 0.0f;
    int32_t m_wii_fog_function = 0;
    bool m_clipping = false;
    bool m_use_fog_map = false;
    TEXTURE_STRUCT* m_fog_map = nullptr;
};
