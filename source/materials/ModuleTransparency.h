// ModuleTransparency.h: the render module that makes a material transparent
// (`ModuleTransparency`, type 0, "Transparency"): blend mode, alpha test, alpha blend, sorting
// layer, double-sided drawing and the stencil mask. The material keeps a copy of these values
// (`Material::UpdateTransparency`), refreshed after every accepted parameter.
#pragma once

#include "materials/ModuleBase.h"
#include "materials/TableParameterObject.h"

struct TransparencyValues {
    int32_t transparency_mode = 0;
    int32_t alpha_test_value = 0;
    float alpha_blend_value = 0.0f;
    float current_alpha_test_value = 0.0f;
    int32_t transparency_layer = 0;
    float current_transparency_layer = 0.0f;
    bool sort_with_particles = false;
    bool double_sided = false;
    bool stencil_mask = false;
};

// The current alpha test value of a test value (0 to 255) and a blend value: test ÷ blend ÷ 255;
// a blend value of 0 or less (or NaN) counts as 1, and a quotient beyond the float range is the
// largest float of its sign, so the value is finite for every input.
float CurrentAlphaTestValue(int32_t test, float blend);

class ModuleTransparency final
    : public tvk::TableParameterObject<ModuleTransparency, ModuleBase, TransparencyValues, false> {
public:
    static constexpr uint8_t TYPE = TRANSPARENCY;
    // The single-precision value of 1/4095: a layer of 4095 is 1.
    static constexpr float kLayerScale = 0.00024420026f;

    explicit ModuleTransparency(const SPtrReference<Material>& material);
    ModuleTransparency(const ModuleTransparency& source, const SPtrReference<Material>& material);

    static ModuleBase* CreateNew(const SPtrReference<Material>& material) { return new ModuleTransparency(material); }
    static ModuleBase* CreateNewCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        return new ModuleTransparency(static_cast<const ModuleTransparency&>(*source), material);
    }
    static tvk::ParamRows<ModuleTransparency> Rows();
    uint8_t GetType() const override { return TYPE; }
    // Every accepted parameter refreshes the material's copy of the values.
    bool SetParameter(const char* name, const char* value) override;

    int32_t GetTransparencyMode() const { return values().transparency_mode; }
    int32_t GetAlphaTestValue() const { return values().alpha_test_value; }
    float GetAlphaBlendValue() const { return values().alpha_blend_value; }
    float GetCurrentAlphaTestValue() const { return values().current_alpha_test_value; }
    int32_t GetTransparencyLayer() const { return values().transparency_layer; }
    float GetCurrentTransparencyLayer() const { return values().current_transparency_layer; }
    bool GetSortWithParticles() const { return values().sort_with_particles; }
    bool GetDoubleSided() const { return values().double_sided; }
    bool GetStencilMask() const { return values().stencil_mask; }

private:
    static void UpdateCurrentAlphaTestValue(ModuleTransparency& module);
    static void UpdateCurrentTransparencyLayer(ModuleTransparency& module);
};
