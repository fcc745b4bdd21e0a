// World: explosions.
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

// The noise of an explosion: duration, volume, and the far range as a multiple of the radius.
constexpr float kNoiseDuration = 0.2f;
constexpr float kNoiseVolume = 100.0f;
constexpr float kNoiseFarRange = 3.0f;

}  // namespace

void World::ExplosionEx(TransformObject* object, float force, float radius, float damage, uint32_t, BaseObject*, float)
{
    if (!object) return;
    const VECTOR3 centre = object->GetPosition();
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) {
        seam.RaiseNoise(kNoiseDuration, centre, kNoiseVolume, radius, kNoiseFarRange * radius, 0, nullptr);
    });
    // The objects around the centre take their damage here once destroyable objects exist.
    tvk::GameFlowSeam::Get().Explosion(centre, force, radius, damage);
}
