// FrameColumns.h: a definition's value columns and settings, resolved once for a batch of its
// particles (its records in a frame's update or render preparation) instead of per particle.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/RndGen.h"
#include "particles/Holder.h"
#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "particles/ValueColumns.h"

namespace tvk::particles {

// A column of family `Family` (null when the slot is empty). A uniform-value column (class
// `Uniform`) is blended inline; any other is asked through its class, with the same draws.
template <typename Family, typename Uniform>
class BatchColumn {
public:
    BatchColumn() = default;
    explicit BatchColumn(const std::unique_ptr<Holder>& slot)
        : m_holder(HolderAs<Family>(slot)), m_uniform(m_holder && m_holder->UniformValue() ? static_cast<Uniform*>(m_holder) : nullptr)
    {
    }
    explicit operator bool() const { return m_holder != nullptr; }
    // Inlined: the uniform blend is the common case of every per-particle lookup.
    [[gnu::always_inline]] float Get(int& state, float life) const { return m_uniform ? m_uniform->Value(life) : m_holder->GetVal(state, life); }
    template <typename V>
    [[gnu::always_inline]] void Get(V& out, int& state, float life) const
    {
        if (m_uniform) m_uniform->Value(out, life);
        else m_holder->GetVal(out, state, life);
    }

private:
    Family* m_holder = nullptr;
    Uniform* m_uniform = nullptr;
};

using BatchFloat = BatchColumn<DynamicFloatValueHolder, DynamicConstantFloat>;
using BatchVector2 = BatchColumn<DynamicVECTOR2ValueHolder, DynamicConstantVECTOR2>;
using BatchVector3 = BatchColumn<DynamicVECTOR3ValueHolder, DynamicConstantVECTOR3>;
using BatchColour = BatchColumn<DynamicVECTOR4ValueHolder, DynamicConstantVECTOR4>;

}  // namespace tvk::particles

struct Particle::FrameColumns {
    explicit FrameColumns(const Particle& particle);

    // The particle's lifetime drawn from `state` (the holder is not null). A spread between two
    // bounds is drawn here, as its class draws it.
    float Lifetime(int& state) const
    {
        if (!lifetimeSpread) return lifetime->GetVal(state);
        RndGen rnd(state);
        const float length = rnd.GetFloatRand(lifetimeBounds[0], lifetimeBounds[1]);
        state = rnd.GetSeed();
        return length;
    }

    StaticFloatValueHolder* lifetime;
    bool lifetimeSpread = false;
    float lifetimeBounds[2] = {};
    StaticFramesValueHolder* frames;
    DynamicDiscreteValueHolder* blend;
    DynamicDiscreteTUVValueHolder* uvs;
    DynamicDiscreteTUVValueHolder* refraction;
    tvk::particles::BatchFloat masterZoom, damage, hitDampening, damageThreshold, dampening, speed, effectorEffect, rotationVelocity,
        lightOuterRange, lightInnerRange, lightIntensity, effectorRange, sizeX, sizeY, childZoom, rotation, opacity, closeTransparency,
        lightResponse, emissiveLight, refractionIntensity, inclination;
    tvk::particles::BatchVector2 centreOffset;
    tvk::particles::BatchVector3 position, gravity, effectorStaticForce, effectorDynamicForce;
    tvk::particles::BatchColour lightColour, colour;
    int32_t settings[kSettingCount];
};
