#include "anim/MeshTypes.h"

#include "base/ByteOrder.h"

namespace tvk {
namespace {

constexpr size_t kPositionAt = 8;
constexpr size_t kRotationAt = 20;
constexpr size_t kVertexCountAt = 48;
constexpr size_t kTriangleCountAt = 50;
constexpr size_t kEdgeCountAt = 52;
constexpr size_t kBoxAt = 56;
constexpr size_t kFlagsAAt = 80;
constexpr size_t kFlagsBAt = 82;

VECTOR3 LoadVector(const uint8_t* p) { return VECTOR3(LoadLEFloat(p), LoadLEFloat(p + 4), LoadLEFloat(p + 8)); }

void StoreVector(uint8_t* p, const VECTOR3& v)
{
    StoreLEFloat(p, v.x);
    StoreLEFloat(p + 4, v.y);
    StoreLEFloat(p + 8, v.z);
}

}  // namespace

void ObjRecord::Read(const uint8_t* bytes)
{
    nameCRC = LoadLE32(bytes);
    parentCRC = LoadLE32(bytes + 4);
    position = LoadVector(bytes + kPositionAt);
    rotation = QUAT(LoadLEFloat(bytes + kRotationAt), LoadLEFloat(bytes + kRotationAt + 4),
                    LoadLEFloat(bytes + kRotationAt + 8), LoadLEFloat(bytes + kRotationAt + 12));
    vertexCount = LoadLE16(bytes + kVertexCountAt);
    triangleCount = LoadLE16(bytes + kTriangleCountAt);
    edgeCount = LoadLE16(bytes + kEdgeCountAt);
    box.min = LoadVector(bytes + kBoxAt);
    box.max = LoadVector(bytes + kBoxAt + 12);
    flagsA = LoadLE16(bytes + kFlagsAAt);
    flagsB = LoadLE16(bytes + kFlagsBAt);
}

void ObjRecord::Write(uint8_t* bytes) const
{
    for (size_t i = 0; i < kSize; ++i) bytes[i] = 0;
    StoreLE32(bytes, nameCRC);
    StoreLE32(bytes + 4, parentCRC);
    StoreVector(bytes + kPositionAt, position);
    StoreLEFloat(bytes + kRotationAt, rotation.x);
    StoreLEFloat(bytes + kRotationAt + 4, rotation.y);
    StoreLEFloat(bytes + kRotationAt + 8, rotation.z);
    StoreLEFloat(bytes + kRotationAt + 12, rotation.w);
    StoreLE16(bytes + kVertexCountAt, vertexCount);
    StoreLE16(bytes + kTriangleCountAt, triangleCount);
    StoreLE16(bytes + kEdgeCountAt, edgeCount);
    StoreVector(bytes + kBoxAt, box.min);
    StoreVector(bytes + kBoxAt + 12, box.max);
    StoreLE16(bytes + kFlagsAAt, flagsA);
    StoreLE16(bytes + kFlagsBAt, flagsB);
}

}  // namespace tvk
