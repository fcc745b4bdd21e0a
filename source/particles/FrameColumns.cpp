// A definition's columns and settings resolved for a batch of its particles.
#include "particles/FrameColumns.h"

#include <algorithm>

using tvk::particles::HolderAs;

// Each slot is cast to its column class once here, so per-particle lookups need no cast. The
// results are plain pointers into the definition's holders and own nothing: this object must not
// outlive those holders, and a holder replaced in the definition is not noticed. An empty slot
// gives a null column, which users have to test before calling Get.
Particle::FrameColumns::FrameColumns(const Particle& particle)
    : lifetime(HolderAs<StaticFloatValueHolder>(particle.m_holders[LIFETIME])),
      frames(HolderAs<StaticFramesValueHolder>(particle.m_holders[PICTURE_FRAMES])),
      blend(HolderAs<DynamicDiscreteValueHolder>(particle.m_holders[BLEND_MODE])),
      uvs(HolderAs<DynamicDiscreteTUVValueHolder>(particle.m_holders[UVS])),
      refraction(HolderAs<DynamicDiscreteTUVValueHolder>(particle.m_holders[REFRACTION_UVS])),
      masterZoom(particle.m_holders[MASTER_ZOOM]),
      damage(particle.m_holders[DAMAGE]),
      hitDampening(particle.m_holders[HIT_DAMPENING]),
      damageThreshold(particle.m_holders[DAMAGE_THRESHOLD]),
      dampening(particle.m_holders[DAMPENING]),
      speed(particle.m_holders[SPEED]),
      effectorEffect(particle.m_holders[EFFECTOR_EFFECT]),
      rotationVelocity(particle.m_holders[ROTATION_VELOCITY]),
      lightOuterRange(particle.m_holders[LIGHT_OUTER_RANGE]),
      lightInnerRange(particle.m_holders[LIGHT_INNER_RANGE]),
      lightIntensity(particle.m_holders[LIGHT_INTENSITY]),
      effectorRange(particle.m_holders[EFFECTOR_RANGE]),
      sizeX(particle.m_holders[SIZE_X]),
      sizeY(particle.m_holders[SIZE_Y]),
      childZoom(particle.m_holders[CHILD_ZOOM]),
      rotation(particle.m_holders[ROTATION]),
      opacity(particle.m_holders[OPACITY]),
      closeTransparency(particle.m_holders[CLOSE_TRANSPARENCY]),
      lightResponse(particle.m_holders[LIGHT_RESPONSE]),
      emissiveLight(particle.m_holders[EMISSIVE_LIGHT]),
      refractionIntensity(particle.m_holders[REFRACTION_INTENSITY]),
      inclination(particle.m_holders[INCLINATION]),
      centreOffset(particle.m_holders[CENTER_OFFSET]),
      position(particle.m_holders[POSITION]),
      gravity(particle.m_holders[GRAVITY]),
      effectorStaticForce(particle.m_holders[EFFECTOR_STATIC_FORCE]),
      effectorDynamicForce(particle.m_holders[EFFECTOR_DYNAMIC_FORCE]),
      lightColour(particle.m_holders[LIGHT_COLOR]),
      colour(particle.m_holders[COLOR_SLOT])
{
    // Settings are copied, unlike the columns, so a later change to the definition does not reach
    // a batch already resolved.
    std::copy(particle.m_settings, particle.m_settings + kSettingCount, settings);
    // Type 1 of the family is the spread between two bounds (StaticFloat); its row exists once
    // it has been set or loaded.
    if (lifetime && lifetime->GetTypeID() == 1) {
        if (const char* row = static_cast<StaticHolder*>(lifetime)->Row()) {
            // From here on Lifetime draws between the two copied bounds itself and skips the
            // virtual call. It must use up the random state just as the class does, or the draws
            // that follow for the same particle would change.
            lifetimeSpread = true;
            lifetimeBounds[0] = tvk::particles::RowFloat(row, 0);
            lifetimeBounds[1] = tvk::particles::RowFloat(row, 1);
        }
    }
}
