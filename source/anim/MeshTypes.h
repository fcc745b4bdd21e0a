// MeshTypes.h: the records of mesh files in memory and on disk: the 32-byte vertex (`VERTEX`),
// triangles and edges, the object header of every mesh, bone and dummy (`OBJECT_HEADER`), an
// object's name (`ADDITIONAL_DATA`), and the 84-byte object record of the ".msh" format
// (`tvk::ObjRecord`, read and written field by field).
//
// The vertex is the layout the renderer uploads as it is, so it is kept as one packed record:
//
//   offset  rigid blocks (types 0, 5, 6)                skinned blocks (type 2)
//   0       position x, y, z (floats)                   same
//   12      packed normal (x byte 0 ... , byte 3 a carried value)   same
//   16      a second packed direction                   four palette bytes: 3 x bone-map index
//   20      a second texture pair (2 x s16)             four weight bytes (weight = byte / 255)
//   24      packed tangent; byte 3 0xFF: binormal = normal x tangent, else its negation   same
//   28      texture coordinates u, v (2 x s16, value / 2048)                              same
//
// Packed directions are one byte per component (`VECTOR32DWORD`, `DWORD2VECTOR3`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

struct VERTEX {
    VECTOR3 position;
    uint32_t normal;
    uint32_t direction2;  // skinned: palette bytes
    uint32_t texcoord2;   // skinned: weight bytes
    uint32_t tangent;
    int16_t u;
    int16_t v;
};
static_assert(sizeof(VERTEX) == 32 && offsetof(VERTEX, normal) == 12 && offsetof(VERTEX, direction2) == 16 &&
              offsetof(VERTEX, texcoord2) == 20 && offsetof(VERTEX, tangent) == 24 && offsetof(VERTEX, u) == 28);
static_assert(std::is_trivially_copyable_v<VERTEX> && std::is_standard_layout_v<VERTEX>);

struct TRIANGLE {
    uint16_t v[3];
};
static_assert(sizeof(TRIANGLE) == 6);

struct EDGE {
    uint16_t v[2];
};
static_assert(sizeof(EDGE) == 4);

// The byte i (0 = lowest) of a packed word.
inline uint8_t PackedByte(uint32_t word, int i) { return uint8_t(word >> (8 * i)); }
inline uint32_t WithPackedByte(uint32_t word, int i, uint8_t value)
{
    return (word & ~(0xFFu << (8 * i))) | (uint32_t(value) << (8 * i));
}

// Object kinds of a mesh file.
enum MeshObjectType : uint32_t {
    MOT_RIGID_MESH = 1,
    MOT_SKINNED_MESH = 2,
    MOT_DUMMY = 4,
    MOT_BONE = 16,
    MOT_REMOVED = 0xFFFFFFFF,
};

// Flags B of an object record.
inline constexpr uint16_t kObjectFlagFur = 0x8000;         // skinned meshes carry fur vectors
inline constexpr uint16_t kObjectFlagFullScaleUV = 0x4000;  // texture coordinates stored unhalved

struct OBJECT_HEADER {
    uint32_t type = 0;
    uint32_t nameCRC = 0;
    uint32_t parentCRC = 0;  // 0: no parent inside the file
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 scale{1.0f, 1.0f, 1.0f};
    QUAT rotation{0.0f, 0.0f, 0.0f, 1.0f};  // the file's quaternion conjugated
    uint16_t flagsA = 0;
    uint16_t flagsB = 0;
};

// An object's name: one owned, terminated text (null until read).
struct ADDITIONAL_DATA {
    ADDITIONAL_DATA() = default;
    ~ADDITIONAL_DATA() { delete[] name; }
    ADDITIONAL_DATA(const ADDITIONAL_DATA&) = delete;
    ADDITIONAL_DATA& operator=(const ADDITIONAL_DATA&) = delete;
    ADDITIONAL_DATA(ADDITIONAL_DATA&& other) noexcept : name(other.name) { other.name = nullptr; }
    ADDITIONAL_DATA& operator=(ADDITIONAL_DATA&& other) noexcept
    {
        if (this != &other) {
            delete[] name;
            name = other.name;
            other.name = nullptr;
        }
        return *this;
    }

    char* name = nullptr;
};

namespace tvk {

// The 84-byte object record shared by meshes, bones and dummies in ".msh" files (and the console
// mesh files). Reserved bytes are written as zeros.
struct ObjRecord {
    static constexpr size_t kSize = 84;

    uint32_t nameCRC = 0;
    uint32_t parentCRC = 0;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    QUAT rotation{0.0f, 0.0f, 0.0f, 1.0f};  // as stored (not conjugated)
    uint16_t vertexCount = 0;
    uint16_t triangleCount = 0;  // the index count of console strips
    uint16_t edgeCount = 0;
    BOUNDING_VOLUME box;  // read only for leaf meshes
    uint16_t flagsA = 0;
    uint16_t flagsB = 0;

    // From exactly kSize bytes.
    void Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;
};

}  // namespace tvk
