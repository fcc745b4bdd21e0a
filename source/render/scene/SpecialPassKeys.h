// SpecialPassKeys.h: the Simple shader keys the special passes (environment, mirror, refraction,
// X-ray, glow) select, the intensity ramp of X-ray and glow colours, and the occlusion-query slot a
// mirror surface uses; plain functions, so that the shader manifest's entries and the passes'
// choices can be checked against each other without a device.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "render/ShaderKeys.h"

struct GEOMETRY_RECORD;
class RenderableObject;

namespace tvk {

struct SimpleKeys {
    uint32_t vertex = 0, pixel = 0;
    bool operator==(const SimpleKeys&) const = default;
};

// A mirror (or refraction) surface: distorting when its parallax or refraction is not zero; the
// Fresnel weighting; the fog bit when the frame's fog reads a fog map that exists.
inline SimpleKeys MirrorKeys(bool distorting, bool fresnel, bool fogMap)
{
    const uint32_t variant = (distorting ? 0u : 4u) + (fresnel ? 2u : 0u) + (fogMap ? 1u : 0u);
    return {TVK_SIMPLE_MIRROR_VS + variant, TVK_SIMPLE_MIRROR_PS + variant};
}

inline SimpleKeys RefractionKeys(bool distorting, bool fresnel, bool fogMap)
{
    const uint32_t variant = (distorting ? 0u : 4u) + (fresnel ? 2u : 0u) + (fogMap ? 1u : 0u);
    return {TVK_SIMPLE_REFRACTION_VS + variant, TVK_SIMPLE_REFRACTION_PS + variant};
}

// X-ray (and plain glow) keys by radius and draw type; only rigid (0) and skinned (2) records
// have programs: false for the others, which keep the current shaders.
inline bool XrayKeys(bool radius, int32_t drawType, SimpleKeys& out)
{
    if (drawType != 0 && drawType != 2) return false;
    out = {TVK_SIMPLE_XRAY_VS + (radius ? 2u : 0u) + (drawType == 2 ? 1u : 0u), TVK_SIMPLE_XRAY_PS + (radius ? 1u : 0u)};
    return true;
}

inline bool GlowKeys(bool outline, bool radius, int32_t drawType, SimpleKeys& out)
{
    if (!outline) return XrayKeys(radius, drawType, out);
    if (drawType != 0 && drawType != 2) return false;
    out = {TVK_SIMPLE_GLOW_OUTLINE_VS + (drawType == 2 ? 1u : 0u), TVK_SIMPLE_GLOW_OUTLINE_PS};
    return true;
}

// The strength of an X-ray or glow colour: 1.5 for anything but an animal; an animal's colour
// fades in over the first 1.5 s of its life (age) and out with its death timer.
inline constexpr float kFullRamp = 1.5f;
inline float IntensityRamp(bool animal, bool dead, float deathTimer, float age)
{
    if (!animal) return kFullRamp;
    const float t = dead ? deathTimer : age;
    return t < kFullRamp ? (t > 0.0f ? t : 0.0f) : kFullRamp;
}

// The query slot of a mirror record this frame: one per frame parity, so that a query read two
// frames later was never reused in between.
inline int32_t MirrorQueryParity(uint32_t frame) { return int32_t(frame & 1u); }

// The ramp of a record's owner (animals through the actor seam).
float GlowRamp(const GEOMETRY_RECORD& record);

// The view-projection of the environment pass: the camera's, as if it stood at the environment
// centre, after the mirror's reflection in a mirror view.
MATRIX4 EnvironmentViewProjection(const MATRIX4& viewProjection, const VECTOR3& eye, const VECTOR3& centre,
                                  const MATRIX4* reflection);

struct SceneLists;
struct MirrorRecord;
// The object's record in the mirror-object list, or null.
MirrorRecord* FindMirrorRecord(SceneLists& scene, const RenderableObject* object);
// ... found or added (a new record starts unseen).
MirrorRecord& MirrorRecordOf(SceneLists& scene, const RenderableObject* object);

}  // namespace tvk
