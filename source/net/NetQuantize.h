// NetQuantize.h: the quantising writers and readers of network records.
//
// Positions, angles and directions travel as ranged floats (see platform/net/BitBuffer.h): a
// position per axis over the world range at 0.005 units, an angle over [0, 2*pi) at pi/400 (10
// bits), a unit-vector component over [-1, 1] at sin(pi/400) (8 bits). The world range is never
// sent: the server and every client compute it from the same loaded map
// (`NetComputeWorldRange`): the boxes of the world's clip objects, enlarged by 2 units on every
// side. When no object qualifies, the range would stay inverted and positions meaningless, so a
// fixed range of +-1000 units on every axis (the physics world's extent) is used and logged.
//
// `NetWriteCompactUInt` sends an unsigned value in 2 + 0, 8, 16 or 32 bits (0xFFFFFFFF in 2).
// Readers answer whether the buffer has no read error afterwards; on false the values read are
// not to be used.
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "platform/net/BitBuffer.h"

class BaseObject;

using bdBitBuffer = tvk::net::BitBuffer;

// The world range, read-only: it changes only through `NetComputeWorldRange` and
// `NetSetWorldRange`, which also work out the position quantisers for it.
extern const VECTOR3& s_world_min;
extern const VECTOR3& s_world_max;

constexpr float NET_POSITION_PRECISION = 0.005f;
constexpr float NET_ANGLE_PRECISION = 0.0078539816f;  // pi / 400
constexpr float NET_ANGLE_MAX = 6.2831855f;
// The physics world's extent: the range used when no object of the world gives one.
constexpr float NET_FALLBACK_WORLD_EXTENT = 1000.0f;
// Boxes with a squared diagonal above this are not taken into the range.
constexpr float NET_MAX_BOX_DIAGONAL_SQ = 1e14f;

// sin(pi / 400), computed once from the angle precision.
float NetUnitVectorPrecision();
// Bits of a ranged float over [min, max] at `precision`; 32 (with a log line) when the quotient
// exceeds 32 bits.
int GetRangeBits(float min, float max, float precision);

void NetComputeWorldRange(const SimpleListDynamic<BaseObject*, 4, 0>& objects);
// Sets the range directly (tests and tools); the fallback range is `NetResetWorldRange`.
void NetSetWorldRange(const VECTOR3& min, const VECTOR3& max);
void NetResetWorldRange();

// The quantisers of the three axes over the world range, as one run, read-only like it.
extern const tvk::net::FloatRun<3>& s_position_run;

// Positions are the values sent most: the three axes go as one run, inline in the caller's loop.
inline void NetWritePosition(bdBitBuffer& buffer, const VECTOR3& p)
{
    const float values[3] = {p.x, p.y, p.z};
    buffer.writeRangedFloat32s(values, s_position_run);
}
inline bool NetReadPosition(bdBitBuffer& buffer, VECTOR3& p)
{
    float values[3];  // every path sets them
    const bool ok = buffer.readRangedFloat32s(values, s_position_run);
    p = VECTOR3(values[0], values[1], values[2]);
    return ok;
}
void NetWritePositionX(bdBitBuffer& buffer, float x);
bool NetReadPositionX(bdBitBuffer& buffer, float& x);
void NetWritePositionY(bdBitBuffer& buffer, float y);
bool NetReadPositionY(bdBitBuffer& buffer, float& y);
void NetWritePositionZ(bdBitBuffer& buffer, float z);
bool NetReadPositionZ(bdBitBuffer& buffer, float& z);
// The angle is wrapped into [0, 2*pi) first.
void NetWriteAngle(bdBitBuffer& buffer, float angle);
bool NetReadAngle(bdBitBuffer& buffer, float& angle);
void NetWriteUnitVector(bdBitBuffer& buffer, const VECTOR3& direction);
bool NetReadUnitVector(bdBitBuffer& buffer, VECTOR3& direction);
void NetWriteCompactUInt(bdBitBuffer& buffer, uint32_t value);
bool NetReadCompactUInt(bdBitBuffer& buffer, uint32_t& value);
