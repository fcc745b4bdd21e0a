// RenderParam.h: a placed set of post-processing values (`RenderParam`, object type 72, script
// class "RenderParam"): depth of field, HDR adaptation and blur, and the film, tint, soft and
// contrast filters.
//
// Every volume of the world shares in the values of a rendered frame, weighted by the camera's
// distance d to it against its Range R: w = 0.5^(d^2/R^2) + 0.001 (1 at the volume, one half at the
// Range, and a small share however far). The world's render pass sums the volumes (`SumBegin`,
// `Sum` for each, `SumEnd`); the weighted means stay in the class's statics between frames and are
// handed to the renderer's post filters. A Range of 0 or less counts as infinitely small: the
// volume then weighs 0.001 anywhere but at its own position, where it weighs 1.001. Every range
// and squared distance gives a weight from 0.001 to 1.001, so the blend is never 0/0. Gameplay code
// takes the depth of field or the HDR values over for a while with the two switches.
//
// Main thread.
#pragma once

#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"

// The values of a volume, and the blended values of a frame, in field order.
struct RenderParamValues {
    enum Index {
        DOF_MIN_DEPTH,
        DOF_MAX_DEPTH,
        DOF_INTENSITY,
        HDR_AVG_INTENSITY,
        HDR_MAX_DARKENING,
        HDR_MAX_BRIGHTENING,
        HDR_BLUR_POWER,
        HDR_RAYS_POWER,
        FILM_INTENSITY,
        TINT_INTENSITY,
        SOFT_INTENSITY,
        CONTRAST_INTENSITY,
        kCount
    };
    float values[kCount] = {};

    float& operator[](int i) { return values[i]; }
    float operator[](int i) const { return values[i]; }
};

class RenderParam : public TransformObject {
public:
    // Every volume's share, however far it is.
    static constexpr float MIN_WEIGHT = 0.001f;

    RenderParam();
    static BaseObject* createNew();
    static void DeclareScriptClass();

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::LoadState;
    using TransformObject::SaveState;
    const char* getObjTypeName() override { return "RenderParam"; }

    // ---- The blend
    static void SumBegin();
    // Adds this volume's weighted values for a camera at the position.
    void Sum(const VECTOR3& camera);
    // The weighted means into the statics and to the renderer's filters (depth of field and HDR
    // only while their switches are on); nothing when no volume took part.
    static void SumEnd();
    static float GetSum() { return s_sum; }
    static const RenderParamValues& GetBlend() { return s_blend; }
    // The weight of a volume of range R at squared distance d2.
    static float Weight(float d2, float range);

    static void ActivateDOF() { s_active_dof = true; }
    static void DeactivateDOF() { s_active_dof = false; }
    static void ActivateHDR() { s_active_hdr = true; }
    static void DeactivateHDR() { s_active_hdr = false; }
    static bool IsDOFActive() { return s_active_dof; }
    static bool IsHDRActive() { return s_active_hdr; }
    // Every static back to its first value. For tests.
    static void ResetStatics();

    // ---- Values
    float GetRange() const { return m_range; }
    void SetRange(float range) { m_range = range; }
    const RenderParamValues& GetValues() const { return m_values; }
    RenderParamValues& GetValues() { return m_values; }
    float GetDOFMinDepth() const { return m_values[RenderParamValues::DOF_MIN_DEPTH]; }
    void SetDOFMinDepth(float value) { m_values[RenderParamValues::DOF_MIN_DEPTH] = value; }
    float GetDOFMaxDepth() const { return m_values[RenderParamValues::DOF_MAX_DEPTH]; }
    void SetDOFMaxDepth(float value) { m_values[RenderParamValues::DOF_MAX_DEPTH] = value; }
    float GetDOFIntensity() const { return m_values[RenderParamValues::DOF_INTENSITY]; }
    void SetDOFIntensity(float value) { m_values[RenderParamValues::DOF_INTENSITY] = value; }
    float GetHDRAvgIntensity() const { return m_values[RenderParamValues::HDR_AVG_INTENSITY]; }
    void SetHDRAvgIntensity(float value) { m_values[RenderParamValues::HDR_AVG_INTENSITY] = value; }
    float GetHDRMaxDarkening() const { return m_values[RenderParamValues::HDR_MAX_DARKENING]; }
    void SetHDRMaxDarkening(float value) { m_values[RenderParamValues::HDR_MAX_DARKENING] = value; }
    float GetHDRMaxBrightening() const { return m_values[RenderParamValues::HDR_MAX_BRIGHTENING]; }
    void SetHDRMaxBrightening(float value) { m_values[RenderParamValues::HDR_MAX_BRIGHTENING] = value; }
    float GetHDRBlurPower() const { return m_values[RenderParamValues::HDR_BLUR_POWER]; }
    void SetHDRBlurPower(float value) { m_values[RenderParamValues::HDR_BLUR_POWER] = value; }
    float GetHDRRaysPower() const { return m_values[RenderParamValues::HDR_RAYS_POWER]; }
    void SetHDRRaysPower(float value) { m_values[RenderParamValues::HDR_RAYS_POWER] = value; }
    float GetFilmIntensity() const { return m_values[RenderParamValues::FILM_INTENSITY]; }
    void SetFilmIntensity(float value) { m_values[RenderParamValues::FILM_INTENSITY] = value; }
    float GetTintIntensity() const { return m_values[RenderParamValues::TINT_INTENSITY]; }
    void SetTintIntensity(float value) { m_values[RenderParamValues::TINT_INTENSITY] = value; }
    float GetSoftIntensity() const { return m_values[RenderParamValues::SOFT_INTENSITY]; }
    void SetSoftIntensity(float value) { m_values[RenderParamValues::SOFT_INTENSITY] = value; }
    float GetContrastIntensity() const { return m_values[RenderParamValues::CONTRAST_INTENSITY]; }
    void SetContrastIntensity(float value) { m_values[RenderParamValues::CONTRAST_INTENSITY] = value; }

private:
    float m_range = 1500.0f;
    RenderParamValues m_values;

    static float s_sum;
    static RenderParamValues s_blend;
    static bool s_active_dof;
    static bool s_active_hdr;
};
