/*
 * Turns body descriptions into chunks of a mesh file: one chunk per body, holding a run of
 * untagged byte arrays that a reader can tell apart only by their order. The check functions go
 * over the whole list before the first chunk is opened, while the layout functions encode whatever
 * they are given. Both sides read the same description fields, so a new shape type or field has to
 * be handled in each.
 */
#include "physics/PhySystemDataWriter.h"

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/math/Scalar.h"

namespace tvk {
namespace {

// The closing zero is part of the array, so an empty name still gives one byte.
std::vector<uint8_t> TextBytes(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The number of values each simple shape carries.
size_t ValueCount(uint16_t type)
{
    // Hulls and triangle meshes get 0 because their size lies in points and indices, which
    // `CheckPart` tests separately.
    switch (type) {
        case PHY_SHAPE_BOX: return 3;
        case PHY_SHAPE_SPHERE: return 1;
        case PHY_SHAPE_CAPSULE:
        case PHY_SHAPE_CYLINDER: return 2;
        default: return 0;
    }
}

bool FiniteFrame(const MATRIX4& frame)
{
    // Only the three columns that `PhyFrameArray` writes are tested; the fourth never reaches the
    // file.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!mtIsValid(frame.m[r][c])) return false;
    return true;
}

std::string CheckPart(const PhyPartDescription& part)
{
    if (part.name.size() >= PhyShapePart::kNameSize) return "part name \"" + part.name + "\" of 64 characters or more";
    if (!FiniteFrame(part.frame)) return "part \"" + part.name + "\": frame not finite";
    const size_t values = ValueCount(part.type);
    // Must come before the loop and the capsule test below, which index the values without looking
    // at the length again.
    if (part.values.size() < values) return "part \"" + part.name + "\": missing values";
    for (size_t i = 0; i < values; ++i)
        if (!mtIsValid(part.values[i]) || part.values[i] < 0.0f) return "part \"" + part.name + "\": bad size";
    // The height includes both caps: a radius of 0.5 needs a height of at least 1.0, at which the
    // capsule is a sphere.
    if (part.type == PHY_SHAPE_CAPSULE && part.values[1] < 2.0f * part.values[0])
        return "capsule \"" + part.name + "\" shorter than its caps";
    for (float value : part.points)
        if (!mtIsValid(value)) return "part \"" + part.name + "\": point not finite";
    // Three floats make a point, so 12 floats allow indices 0 to 3, and without points every index
    // is refused.
    const size_t points = part.points.size() / 3;
    for (uint16_t index : part.indices)
        if (index >= points) return "part \"" + part.name + "\": index beyond its points";
    return {};
}

}  // namespace

std::vector<uint8_t> PhyFloatArray(float value)
{
    ByteWriter out;
    out.f32(value);
    return out.buffer();
}

std::vector<uint8_t> PhyFrameArray(const MATRIX4& frame)
{
    ByteWriter out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out.f32(frame.m[r][c]);
    return out.buffer();
}

std::vector<std::vector<uint8_t>> PhysicsRigidBodyArrays(const PhyBodyDescription& body)
{
    std::vector<std::vector<uint8_t>> arrays;
    arrays.push_back(PhyFrameArray(body.frame));
    arrays.push_back(TextBytes(body.name));
    arrays.push_back(PhyFloatArray(body.mass));
    ByteWriter count;
    // A body without parts ends here, with four arrays and a count of 0.
    count.u32(uint32_t(body.parts.size()));
    arrays.push_back(count.buffer());
    for (const PhyPartDescription& part : body.parts) {
        arrays.push_back(PhyFrameArray(part.frame));
        arrays.push_back(TextBytes(part.name));
        ByteWriter type;
        type.u16(part.type);
        arrays.push_back(type.buffer());
        // Indices alone decide this: points given to a mesh without indices are not written.
        const bool proxy = part.type == PHY_SHAPE_TRIANGLE_MESH && !part.indices.empty();
        if (part.type == PHY_SHAPE_CONVEX_HULL || proxy) {
            if (proxy) {
                ByteWriter indices;
                for (uint16_t index : part.indices) indices.u16(index);
                arrays.push_back(indices.buffer());
            }
            ByteWriter points;
            for (float value : part.points) points.f32(value);
            arrays.push_back(points.buffer());
        } else if (part.type <= PHY_SHAPE_CYLINDER) {
            // Each size becomes an array of its own, unlike points, which share one.
            for (float value : part.values) arrays.push_back(PhyFloatArray(value));
        }
    }
    return arrays;
}

std::string CheckPhyBody(const PhyBodyDescription& body)
{
    if (body.name.size() >= PhyRigidBodyRecord::kNameSize) return "body name \"" + body.name + "\" of 64 characters or more";
    if (!FiniteFrame(body.frame)) return "body \"" + body.name + "\": frame not finite";
    if (!mtIsValid(body.mass) || body.mass < 0.0f) return "body \"" + body.name + "\": bad mass";
    for (const PhyPartDescription& part : body.parts) {
        std::string problem = CheckPart(part);
        if (!problem.empty()) return problem;
    }
    return {};
}

bool WritePhysicsRigidBodies(UChunkFile& file, const std::vector<PhyBodyDescription>& bodies, std::string* error)
{
    for (const PhyBodyDescription& body : bodies) {
        std::string problem = CheckPhyBody(body);
        if (problem.empty()) continue;
        if (error) *error = std::move(problem);
        return false;
    }
    // From here on `error` stays untouched: a false from this loop tells of the file, not of a
    // body.
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (!file.CreateChunk(kPhysicsRigidBodyChunk, uint32_t(i))) return false;
        for (const std::vector<uint8_t>& array : PhysicsRigidBodyArrays(bodies[i]))
            file.WriteArray(array.data(), int(array.size()));
        if (!file.CloseChunk()) return false;
    }
    return true;
}

}  // namespace tvk
