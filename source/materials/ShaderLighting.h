// ShaderLighting.h: the lighting values that `ShaderPhong` and `ShaderLayer` share, and the side
// effects of their parameters: the derived "current" colours and the shader masks they keep on
// their material.
//
// The value records of both classes name these fields alike, so one set of effects serves both.
#pragma once

#include "foundation/math/Color.h"
#include "materials/Material.h"
#include "materials/ParameterTable.h"

namespace tvk {

// The default texture names.
inline constexpr const char* kDefaultWhiteTexture = "Materials\\common\\default_white.dds";
inline constexpr const char* kDefaultNormalTexture = "Materials\\common\\default_norm.dds";
inline constexpr const char* kDefaultCubeTexture = "Materials\\common\\default_cube.dds";
inline constexpr const char* kDefaultPs2WhiteTexture = "Materials\\common\\ps2\\default_white.pst";
inline constexpr const char* kDefaultWiiWhiteTexture = "Materials\\common\\wii\\default_white.wit";

// Shader-mask bits the lighting parameters keep (vertex mask, pixel mask).
namespace mask {
constexpr uint32_t kAlphaTestVS = 0x8, kAlphaTestPS = 0x1;
constexpr uint32_t kLayerVS = 0x8, kLayerPS = 0x1;
constexpr uint32_t kParallaxVS = 0x10, kParallaxPS = 0x2;
constexpr uint32_t kSpecularVS = 0x20, kSpecularPS = 0x4, kRimSpecularPS = 0x8;
constexpr uint32_t kReflectionVS = 0x40, kReflectionPS = 0x10;
constexpr uint32_t kAmbientMapVS = 0x20, kAmbientMapPS = 0x4;
constexpr uint32_t kNormalMapVS = 0x80, kNormalMapPS = 0x20;
}  // namespace mask

// Parallax thresholds of the two UV sets.
constexpr float kParallaxUV1Threshold = 0.01f;
constexpr float kParallaxUV2Threshold = 0.001f;

struct LightingEffects {
    template <class O>
    static void Emissive(O& o)
    {
        auto& v = o.values();
        v.current_emissive_color = CurrentColor(v.emissive_intensity, v.emissive_color);
    }
    template <class O>
    static void Ambient(O& o)
    {
        auto& v = o.values();
        v.current_ambient_color = CurrentColor(v.ambient_intensity, v.ambient_color);
    }
    template <class O>
    static void Diffuse(O& o)
    {
        auto& v = o.values();
        v.current_diffuse_color = CurrentColor(v.diffuse_intensity, v.diffuse_color);
    }
    template <class O>
    static void Parallax(O& o)
    {
        auto& v = o.values();
        const bool on = v.paralax_uv1 >= kParallaxUV1Threshold || v.paralax_uv2 >= kParallaxUV2Threshold;
        if (Material* m = o.GetMaterial()) {
            m->SetShaderMaskF(mask::kParallaxVS, mask::kParallaxPS, on);
            m->SetShaderMaskD(mask::kParallaxVS, mask::kParallaxPS, on);
        }
    }
    template <class O>
    static void Specular(O& o)
    {
        auto& v = o.values();
        v.current_specular_color = CurrentColor(v.specular_intensity, v.specular_color);
        if (Material* m = SpecularSumMask(o)) m->SetShaderMaskF(0, mask::kSpecularPS, v.current_specular_color);
    }
    template <class O>
    static void RimSpecular(O& o)
    {
        auto& v = o.values();
        v.current_reen_specular_color = CurrentColor(v.reen_specular_intensity, v.reen_specular_color);
        if (Material* m = SpecularSumMask(o)) m->SetShaderMaskF(0, mask::kRimSpecularPS, v.current_reen_specular_color);
    }
    template <class O>
    static void Reflection(O& o)
    {
        auto& v = o.values();
        v.current_reflection_color = CurrentColor(v.reflection_intensity, v.reflection_color);
        if (Material* m = o.GetMaterial()) m->SetShaderMaskF(mask::kReflectionVS, mask::kReflectionPS, v.current_reflection_color);
    }
    template <class O>
    static void AmbientMap(O& o)
    {
        if (Material* m = o.GetMaterial())
            m->SetShaderMaskD(mask::kAmbientMapVS, mask::kAmbientMapPS,
                              strcasecmp(o.values().ambient_map.name.c_str(), kDefaultWhiteTexture) != 0);
    }
    template <class O>
    static void NormalMapSet(O& o)
    {
        if (Material* m = o.GetMaterial()) m->SetShaderMaskD(mask::kNormalMapVS, mask::kNormalMapPS, true);
    }
    // The current colours of the plain construction and the copy.
    template <class O>
    static void AllCurrent(O& o)
    {
        auto& v = o.values();
        v.current_emissive_color = CurrentColor(v.emissive_intensity, v.emissive_color);
        v.current_ambient_color = CurrentColor(v.ambient_intensity, v.ambient_color);
        v.current_diffuse_color = CurrentColor(v.diffuse_intensity, v.diffuse_color);
        v.current_specular_color = CurrentColor(v.specular_intensity, v.specular_color);
        v.current_reen_specular_color = CurrentColor(v.reen_specular_intensity, v.reen_specular_color);
        v.current_reflection_color = CurrentColor(v.reflection_intensity, v.reflection_color);
    }

private:
    // The vertex bit of specular or rim specular, from the sum of both current colours; answers
    // the material for the pixel bit of the one that changed.
    template <class O>
    static Material* SpecularSumMask(O& o)
    {
        auto& v = o.values();
        Material* m = o.GetMaterial();
        if (!m) return nullptr;
        COLOR sum = v.current_specular_color;
        sum += v.current_reen_specular_color;
        m->SetShaderMaskF(mask::kSpecularVS, 0, sum);
        return m;
    }
};

}  // namespace tvk
