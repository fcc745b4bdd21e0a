// DyingAnimals.h: how the scene passes dissolve a dying animal. Over the last two seconds of its
// death timer an animal's pixels drop out against the noise texture (stage 11), more of them as
// the timer runs down; a pass adds the dissolve threshold, in whole 255ths, to the material's alpha
// reference in vertex register 16.z. Until actors land the timer comes through tvk::ActorSeam.
#pragma once

#include <cmath>
#include <cstdint>

struct GEOMETRY_RECORD;

namespace tvk {

inline constexpr float kDissolveSeconds = 2.0f;
inline constexpr float kDissolveSteps = 128.0f;
// The system texture whose noise is the dissolve's dither.
inline constexpr uint32_t kDissolveNoiseTexture = 4;

// The death timer of the record's owner, as the actors answer it; negative when the owner is no
// dead animal (or nothing answers).
float RecordDeathTimer(const GEOMETRY_RECORD& record);

inline bool Dissolving(float deathTimer) { return deathTimer >= 0.0f && deathTimer <= kDissolveSeconds; }

// Register 16.z of a dissolving draw: the threshold's whole steps over the alpha reference.
inline float DissolveThreshold(float deathTimer, float alphaReference)
{
    return std::floor((kDissolveSeconds - deathTimer) * kDissolveSteps) + alphaReference;
}

}  // namespace tvk
