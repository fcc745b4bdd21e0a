// AIBehaviourMoves.h: the small geometry and flag helpers every behaviour moves a bot with.
//
// The flag word of a behaviour (a parameter word with bit 31 clear) carries the stage bits
// 0x10, 0x20, 0x40, 0x200, 0x400 (stage indices 0 to 4) and the movement bits 0x1 (run) and
// 0x1000 (slow); the path behaviour adds its own bits. Direction sectors name eight directions
// round a forward vector: 0 ahead, 1 to 3 on the first side (where the y of target x forward is
// negative), 4 behind, 5 to 7 on the other; 2 and 6 are the pure sides, 1 and 7 the forward
// diagonals, 3 and 5 the backward ones. A sector is used as the controller's transition index.
//
// "2D" means the x-z plane, y ignored. Stage, movement and module names live with the parameter
// names (AIParameterNames.h), the turning of a direction in AIDirectionTurn.h, the horizontal ray
// tests in ZoneRayTests.h. Pure functions but for the random ones, which draw from
// `g_global_rnd` (main thread).
#pragma once

#include <cstdint>

#include "foundation/TArray.h"
#include "foundation/math/Vector.h"

class BaseActor;
class TransformObject;
struct SAIAvoidZone;

namespace ai_flags {
inline constexpr uint32_t kRun = 0x1;
inline constexpr uint32_t kSlow = 0x1000;
inline constexpr uint32_t kStage0 = 0x10;
inline constexpr uint32_t kStage1 = 0x20;
inline constexpr uint32_t kStage2 = 0x40;
inline constexpr uint32_t kStage3 = 0x200;
inline constexpr uint32_t kStage4 = 0x400;
}  // namespace ai_flags

// ---- Flags and bands
// The stage bit of stage index i (0..4); 0x40 for any other.
uint32_t StageFlagFromIndex(uint32_t i);
// The same counted from 1 (1..5).
uint32_t StageFlagFromIndex1(uint32_t i);
// 0x1000 (slow) for movement 1, else 0x1 (run).
uint32_t MovementFlagFromIndex(uint32_t movement);
// The first set bit in the order 0x10, 0x20, 0x40, 0x1, 0x2, 0x4, 0x8, 0x80, 0x100, 0x200 gives
// 0..9; none gives `fallback`.
int32_t StageFromFlags(uint32_t flags, int32_t fallback);
// The first set stage bit (0x10, 0x20, 0x40, 0x200, 0x400) gives 0..4; none gives `fallback`.
int32_t StageIndexFromFlags(uint32_t flags, int32_t fallback);
// 0 below 39, 1 below 79, else 2 (one below the mood levels 40 and 80).
int32_t AlertBand(float alert);
// The yaw offset of a sector (0 for 0 and anything past 7).
float DirectionSectorAngle(uint32_t sector);
// The sector mirrored across the forward axis.
uint32_t MirrorDirectionSector(uint32_t sector);

// ---- Angles and plane geometry
// to - from wrapped once into [-pi, pi]: all of it when total is (nearly) 0 or not above dt,
// otherwise the part dt / total of it.
float mtScaledAngleStep(float from, float to, float total, float dt);
// to - from wrapped once into [-pi, pi], limited to speed x dt either way.
float mtClampedAngleStep(float from, float to, float speed, float dt);
// current moved towards target by at most speed x dt, never past it.
float mtApproach(float current, float target, float speed, float dt);
float mtDistanceSq2D(const VECTOR3& a, const VECTOR3& b);
float mtDistance2D(const VECTOR3& a, const VECTOR3& b);
float mtDot2D(const VECTOR3& a, const VECTOR3& b);
// p's squared distance from the line through a and b (from a when they coincide).
float mtPointLineDistanceSq2D(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p);
// y := 0 and unit length in x-z; (1, 0, 0) for a vector too short to have a direction.
void mtNormalize2D(VECTOR3& v);
// A random unit direction in x-z.
void RandomDirection2D(VECTOR3& v);
// 0, 1 or 2 with the weights a, b and c.
int32_t RandomPick3(float a, float b, float c);
// A character: an actor or an animal.
bool IsBaseActorType(const TransformObject* object);
// Where to aim at the object: an actor's aim point, else the object's position.
VECTOR3 GetTargetAimPosition(TransformObject* object);

// ---- Direction sectors (forward and target are unit vectors)
// Eight sectors; `direction` is the sector's direction, `side` 0 on the first side, 1 on the other.
uint32_t DirectionSector8(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction, int32_t& side);
// Ahead, behind and the two sides (2 also when the target lies on the forward axis).
uint32_t DirectionSector4(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction, int32_t& side);
// Ahead, the two sides and the two backward diagonals.
uint32_t DirectionSector6(const VECTOR3& forward, const VECTOR3& target, VECTOR3& direction);

// ---- Field of view (degrees; the half angle less 2.5 degrees, from the 1024-step cosine table)
bool IsInFov(const VECTOR3& point, const VECTOR3& origin, const VECTOR3& direction, float fov);
bool IsInActorFov(const VECTOR3& point, const BaseActor& actor);
// The same, but false for a point nearer than `distance` in x-z.
bool IsInFovBeyond(const VECTOR3& point, const VECTOR3& origin, const VECTOR3& direction, float fov, float distance);
bool IsInActorFovBeyond(const VECTOR3& point, const BaseActor& actor, float distance);

// ---- Avoid zones
bool IsPointInAvoidZone(const VECTOR3& point, const SAIAvoidZone& zone);
bool IsPointInAvoidZones(const VECTOR3& point, const TArray<SAIAvoidZone>& zones);
// The segment from-to passes through the zone; `t` takes the exit distance along it.
bool IsSegmentInAvoidZone(const VECTOR3& from, const VECTOR3& to, const SAIAvoidZone& zone, float& t);
bool IsSegmentInAvoidZones(const VECTOR3& from, const VECTOR3& to, const TArray<SAIAvoidZone>& zones);
