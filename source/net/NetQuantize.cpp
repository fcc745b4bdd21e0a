/*
 * Packs positions, angles, unit vectors and small integers into few bits for network records.
 * Positions are quantised against a world range held in file-level state, which
 * `NetComputeWorldRange` derives from the level's clip objects. Writer and reader must hold the
 * same range, or the same bits decode to other positions. Set the range before positions are
 * exchanged; angles and unit vectors use fixed ranges and do not depend on it.
 */
#include "net/NetQuantize.h"

#include <cfloat>
#include <cmath>

#include "base/Log.h"
#include "foundation/math/Angles.h"
#include "objects/ClipObject.h"

namespace {

using tvk::net::FloatRange;

constexpr float kWorldMargin = 2.0f;

// These definitions depend on their order: the axis ranges are built from the two corners, and the
// run from the axis ranges.
VECTOR3 s_range_min(-NET_FALLBACK_WORLD_EXTENT, -NET_FALLBACK_WORLD_EXTENT, -NET_FALLBACK_WORLD_EXTENT);
VECTOR3 s_range_max(NET_FALLBACK_WORLD_EXTENT, NET_FALLBACK_WORLD_EXTENT, NET_FALLBACK_WORLD_EXTENT);
// The quantisers of the three axes, worked out whenever the range is set.
FloatRange s_axis_ranges[3] = {
    FloatRange(s_range_min.x, s_range_max.x, NET_POSITION_PRECISION),
    FloatRange(s_range_min.y, s_range_max.y, NET_POSITION_PRECISION),
    FloatRange(s_range_min.z, s_range_max.z, NET_POSITION_PRECISION),
};
tvk::net::FloatRun<3> s_axis_run(s_axis_ranges);

const FloatRange& AngleRange()
{
    // Built on the first call and kept, since its limits do not change.
    static const FloatRange range(0.0f, NET_ANGLE_MAX, NET_ANGLE_PRECISION);
    return range;
}

const FloatRange& UnitRange()
{
    static const FloatRange range(-1.0f, 1.0f, NetUnitVectorPrecision());
    return range;
}

// Size codes of the compact unsigned value.
constexpr uint32_t kCompact8 = 0;
constexpr uint32_t kCompact16 = 1;
constexpr uint32_t kCompact32 = 2;
constexpr uint32_t kCompactNone = 3;

}  // namespace

// References to the live corners, so other code sees each new range without being able to write
// it.
const VECTOR3& s_world_min = s_range_min;
const VECTOR3& s_world_max = s_range_max;
const tvk::net::FloatRun<3>& s_position_run = s_axis_run;

float NetUnitVectorPrecision()
{
    // A unit vector tilted by a small angle off an axis gains a sideways component of the sine of
    // that angle, so this step gives components about the resolution of the angles.
    static const float precision = std::sin(NET_ANGLE_PRECISION);
    return precision;
}

int GetRangeBits(float min, float max, float precision)
{
    bool overflow = false;
    const uint32_t steps = tvk::net::RangeFloatSteps(min, max, precision, &overflow);
    // The step count is not usable after an overflow, so the full 32 bits are reported.
    if (overflow) {
        LOG("GetRangeBits: range/precision exceeds 32 bits");
        return 32;
    }
    return int(tvk::net::RangeBits(steps));
}

void NetSetWorldRange(const VECTOR3& min, const VECTOR3& max)
{
    s_range_min = min;
    s_range_max = max;
    s_axis_ranges[0] = FloatRange(min.x, max.x, NET_POSITION_PRECISION);
    s_axis_ranges[1] = FloatRange(min.y, max.y, NET_POSITION_PRECISION);
    s_axis_ranges[2] = FloatRange(min.z, max.z, NET_POSITION_PRECISION);
    // Rebuilt last, because it is made from the three ranges just replaced.
    s_axis_run = tvk::net::FloatRun<3>(s_axis_ranges);
}

void NetResetWorldRange()
{
    const float e = NET_FALLBACK_WORLD_EXTENT;
    NetSetWorldRange(VECTOR3(-e, -e, -e), VECTOR3(e, e, e));
}

void NetComputeWorldRange(const SimpleListDynamic<BaseObject*, 4, 0>& objects)
{
    // The corners start inverted, so the first accepted box replaces both.
    VECTOR3 min(FLT_MAX, FLT_MAX, FLT_MAX);
    VECTOR3 max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    int taken = 0;
    for (BaseObject* object : objects) {
        // Level meshes that keep out of the range join this test with the mesh objects.
        auto* clip = dynamic_cast<ClipObject*>(object);
        if (!clip) continue;
        const BOUNDING_VOLUME* box = clip->GetBoundingVolume();
        if (!box) continue;
        const VECTOR3 size = box->max - box->min;
        // A box with its minimum above its maximum on some axis is left out.
        if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) continue;
        // Written as a negated "within the limit" so that a NaN size, which passes the test above,
        // is skipped here too. One oversized box would otherwise widen the range and cost every
        // position extra bits.
        if (!(mtLengthSq(size) <= NET_MAX_BOX_DIAGONAL_SQ)) continue;
        min = VECTOR3(std::fmin(min.x, box->min.x), std::fmin(min.y, box->min.y), std::fmin(min.z, box->min.z));
        max = VECTOR3(std::fmax(max.x, box->max.x), std::fmax(max.y, box->max.y), std::fmax(max.z, box->max.z));
        ++taken;
    }
    if (taken == 0) {
        LOG("Can't determine world range");
        // An inverted range would make every position meaningless: take the physics world's.
        LOG("   Using the fixed range of +-%.0f units", double(NET_FALLBACK_WORLD_EXTENT));
        NetResetWorldRange();
    } else {
        // Leaves room for positions slightly outside the boxes: boxes spanning 0 to 100 on an axis
        // give a range of -2 to 102.
        const VECTOR3 margin(kWorldMargin, kWorldMargin, kWorldMargin);
        NetSetWorldRange(min - margin, max + margin);
    }
    const float unit = NetUnitVectorPrecision();
    LOG("Bit counts for quantized data:");
    // Read after the range is set, so the log shows the values in force, fallback included.
    LOG("   Position: %d, %d, %d", GetRangeBits(s_world_min.x, s_world_max.x, NET_POSITION_PRECISION),
        GetRangeBits(s_world_min.y, s_world_max.y, NET_POSITION_PRECISION),
        GetRangeBits(s_world_min.z, s_world_max.z, NET_POSITION_PRECISION));
    LOG("      s_world_min: %f, %f, %f", double(s_world_min.x), double(s_world_min.y), double(s_world_min.z));
    LOG("      s_world_max: %f, %f, %f", double(s_world_max.x), double(s_world_max.y), double(s_world_max.z));
    LOG("   Angle: %d", GetRangeBits(0.0f, NET_ANGLE_MAX, NET_ANGLE_PRECISION));
    const int unit_bits = GetRangeBits(-1.0f, 1.0f, unit);
    LOG("   Unit vector: %d, %d, %d", unit_bits, unit_bits, unit_bits);
}

// Each axis has its own range and may have its own bit count, so a value must be read by the
// function of the axis that wrote it.
void NetWritePositionX(bdBitBuffer& b, float x) { b.writeRangedFloat32(x, s_axis_ranges[0]); }
void NetWritePositionY(bdBitBuffer& b, float y) { b.writeRangedFloat32(y, s_axis_ranges[1]); }
void NetWritePositionZ(bdBitBuffer& b, float z) { b.writeRangedFloat32(z, s_axis_ranges[2]); }
bool NetReadPositionX(bdBitBuffer& b, float& x) { return b.readRangedFloat32(x, s_axis_ranges[0]); }
bool NetReadPositionY(bdBitBuffer& b, float& y) { return b.readRangedFloat32(y, s_axis_ranges[1]); }
bool NetReadPositionZ(bdBitBuffer& b, float& z) { return b.readRangedFloat32(z, s_axis_ranges[2]); }

// Wrapped first because the range starts at 0. A negative angle therefore comes back as its
// positive equivalent, not as the value passed in.
void NetWriteAngle(bdBitBuffer& buffer, float angle) { buffer.writeRangedFloat32(mtWrapAngle2PI(angle), AngleRange()); }

bool NetReadAngle(bdBitBuffer& buffer, float& angle) { return buffer.readRangedFloat32(angle, AngleRange()); }

void NetWriteUnitVector(bdBitBuffer& buffer, const VECTOR3& d)
{
    const FloatRange& range = UnitRange();
    buffer.writeRangedFloat32(d.x, range);
    buffer.writeRangedFloat32(d.y, range);
    buffer.writeRangedFloat32(d.z, range);
}

bool NetReadUnitVector(bdBitBuffer& buffer, VECTOR3& d)
{
    // The components are rounded one by one and not normalised again, so the length may be
    // slightly off 1.
    const FloatRange& range = UnitRange();
    buffer.readRangedFloat32(d.x, range);
    buffer.readRangedFloat32(d.y, range);
    buffer.readRangedFloat32(d.z, range);
    // The three reads are not checked singly; an error left in the buffer by an earlier read also
    // gives false.
    return !buffer.HasReadError();
}

void NetWriteCompactUInt(bdBitBuffer& buffer, uint32_t value)
{
    // Tested first: this value needs only its code, and would otherwise take the 32-bit branch.
    if (value == 0xFFFFFFFFu) {
        buffer.writeRangedUInt32(kCompactNone, 0, 3);
    } else if (value <= 0xFF) {
        buffer.writeRangedUInt32(kCompact8, 0, 3);
        buffer.writeUChar8(uint8_t(value));
    } else if (value <= 0xFFFF) {
        // For example, 300 is above 0xFF, so it goes out as code 1 and a 16-bit value.
        buffer.writeRangedUInt32(kCompact16, 0, 3);
        buffer.writeUInt16(uint16_t(value));
    } else {
        buffer.writeRangedUInt32(kCompact32, 0, 3);
        buffer.writeUInt32(value);
    }
}

bool NetReadCompactUInt(bdBitBuffer& buffer, uint32_t& value)
{
    uint32_t code = 0;
    // If the code cannot be read, `value` keeps what the caller had in it.
    if (!buffer.readRangedUInt32(code, 0, 3)) return false;
    switch (code) {
    case kCompact8: {
        uint8_t v = 0;
        if (!buffer.readUChar8(v)) return false;
        // The width is not checked against the value: 5 sent in 16 bits still reads as 5.
        value = v;
        return true;
    }
    case kCompact16: {
        uint16_t v = 0;
        if (!buffer.readUInt16(v)) return false;
        value = v;
        return true;
    }
    case kCompact32: return buffer.readUInt32(value);
    // The codes run from 0 to 3, so this is `kCompactNone`, which has no payload to read.
    default: value = 0xFFFFFFFFu; return true;
    }
}
