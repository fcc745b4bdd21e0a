// BulletRays.h: the filter values of the rays bullets cast (what each selects is the physics
// filter's business, PhyFilter.h; the values are fixed by the game's data).
#pragma once

#include <cstdint>

namespace tvk::bullet_rays {

inline constexpr uint32_t kBullet = 8;             // hit rays, the trace's probes
inline constexpr uint32_t kJumpingBullet = 16;     // grenades and other bouncing bullets
inline constexpr uint32_t kPlayerBullet = 0x40;    // added to a player's hit rays
inline constexpr uint32_t kProximity = 0x100000;   // explode-on-impact tests
inline constexpr uint32_t kPlayerProximity = 0x400000;
inline constexpr uint32_t kAnything = 0;           // fire spots, burning
inline constexpr uint32_t kFlash = 0x200020;       // the flash's first sight line

}  // namespace tvk::bullet_rays
