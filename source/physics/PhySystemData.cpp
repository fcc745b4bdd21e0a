/*
 * Turns the rigid body chunks of an open mesh file into records and builds a Bullet compound shape
 * for each. Reading comes first and checks the input: a record's parts are placed relative to
 * their body, and triangle parts either load their own data or note which mesh object to copy
 * from. Building then makes a shape per part and hangs it in the record's compound. Bullet keeps
 * plain pointers to the child shapes and triangle arrays, so the record and its parts must outlive
 * the compound, and release runs in the reverse order of building.
 */
#include "physics/PhySystemData.h"

#include <btBulletCollisionCommon.h>

#include <strings.h>

#include <cstring>

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Scalar.h"
#include "physics/BulletConvert.h"
#include "physics/PhyMeshObjects.h"

// These are defined here because the header only forward-declares the Bullet types held by
// unique_ptr, and deleting them needs the full types included above. Moving a part or record hands
// over its heap buffers and shapes without relocating them, so pointers into them stay good.
PhyShapePart::PhyShapePart() = default;
PhyShapePart::~PhyShapePart() = default;
PhyShapePart::PhyShapePart(PhyShapePart&&) noexcept = default;
PhyShapePart& PhyShapePart::operator=(PhyShapePart&&) noexcept = default;
PhyRigidBodyRecord::PhyRigidBodyRecord() = default;
PhyRigidBodyRecord::~PhyRigidBodyRecord() = default;
PhyRigidBodyRecord::PhyRigidBodyRecord(PhyRigidBodyRecord&&) noexcept = default;
PhyRigidBodyRecord& PhyRigidBodyRecord::operator=(PhyRigidBodyRecord&&) noexcept = default;

namespace {

using tvk::ToBullet;

constexpr int kFrameSize = 48;  // four rows of three floats
constexpr int kShapeTypeMin = 2;
constexpr int kShapeTypeMax = 4;
// Arrays every part has at least: frame, name, shape type.
constexpr int kArraysPerPart = 3;
// The BVH of triangle meshes covers the broadphase's world box.
constexpr float kWorldExtent = 1000.0f;
constexpr const char kProxySuffix[] = "_proxy";
// The terminator is left out: seven bytes of array give a length of six.
constexpr size_t kProxySuffixLength = sizeof(kProxySuffix) - 1;

// One part of a chunk, read array by array; every reader fails on a missing or mis-sized array.
class ChunkReader {
public:
    // The readers share the file's cursor and each successful one consumes an array, so the order
    // of calls must match the order of the arrays in the chunk.
    explicit ChunkReader(UChunkFile& file) : m_file(file) {}

    bool Float(float& value)
    {
        uint8_t bytes[4];
        if (!m_file.GetNextArray(bytes, sizeof bytes)) return false;
        value = tvk::LoadLEFloat(bytes);
        return mtIsValid(value);
    }
    // A size or radius: finite and not negative.
    bool Extent(float& value) { return Float(value) && value >= 0.0f; }
    // Any value passes here; the caller has to check the range.
    bool U32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!m_file.GetNextArray(bytes, sizeof bytes)) return false;
        value = tvk::LoadLE32(bytes);
        return true;
    }
    bool ShapeType(uint16_t& value)
    {
        const int length = m_file.GetCurrentArrayLength();
        uint8_t bytes[kShapeTypeMax] = {};
        if (length < kShapeTypeMin || length > kShapeTypeMax || !m_file.GetNextArray(bytes, length)) return false;
        // Only the first two bytes count; a third or fourth byte is read to consume the array and
        // then ignored.
        value = tvk::LoadLE16(bytes);
        return true;
    }
    // Four rows: x axis, y axis, z axis, position.
    bool Frame(MATRIX4& frame)
    {
        uint8_t bytes[kFrameSize];
        if (!m_file.GetNextArray(bytes, kFrameSize)) return false;
        VECTOR3 rows[4];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Floats are packed row by row without padding: row 3, column 1 (the position's y)
                // starts at byte (3 * 3 + 1) * 4 = 40.
                const float value = tvk::LoadLEFloat(bytes + (r * 3 + c) * 4);
                if (!mtIsValid(value)) return false;
                rows[r][c] = value;
            }
        }
        frame.Set(rows[0], rows[1], rows[2], rows[3]);
        return true;
    }
    // The array reference keeps the size known, so sizeof gives the full 64 bytes. Part names fit
    // the same parameter because both kNameSize constants are 64.
    bool Name(char (&name)[PhyRigidBodyRecord::kNameSize]) { return m_file.GetNextString(name, sizeof name) >= 0; }
    // x, y, z floats; the length's tail that makes no whole point is ignored.
    bool Points(std::vector<float>& out)
    {
        const int length = m_file.GetCurrentArrayLength();
        // This must come before the cast below, where a negative length would turn into a huge
        // allocation.
        if (length < 0 || m_file.IsArraysFinished()) return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!m_file.GetNextArray(bytes.data(), length)) return false;
        // An array of 40 bytes gives 3 points, so 9 floats are decoded and the last 4 bytes are
        // skipped.
        const size_t points = size_t(length) / 12;
        out.resize(points * 3);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = tvk::LoadLEFloat(bytes.data() + i * 4);
            if (!mtIsValid(out[i])) return false;
        }
        return true;
    }
    // 16-bit indices, whole triangles only.
    bool Indices(std::vector<uint16_t>& out)
    {
        const int length = m_file.GetCurrentArrayLength();
        if (length < 0 || m_file.IsArraysFinished()) return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (!m_file.GetNextArray(bytes.data(), length)) return false;
        // Dividing before multiplying drops a partial triangle: 20 bytes give 20 / 6 * 3 = 9
        // indices, which use 18 bytes.
        out.resize(size_t(length) / 6 * 3);
        for (size_t i = 0; i < out.size(); ++i) out[i] = tvk::LoadLE16(bytes.data() + i * 2);
        return true;
    }

private:
    UChunkFile& m_file;
};

// The suffix from the name's last "_" (the whole name when that is its first character); a name
// without one has none. Compared over the suffix's six characters without regard to case.
bool IsProxyName(const char* name)
{
    // "wall_Proxy" matches, and so does "wall_proxy2", since only six characters are compared.
    // "wall_proxy_1" does not, because its last underscore starts "_1".
    const char* underscore = std::strrchr(name, '_');
    return underscore && strncasecmp(underscore, kProxySuffix, kProxySuffixLength) == 0;
}

bool ReadPart(ChunkReader& in, const MATRIX4& inverse_body, const tvk::PhyMeshObjects* objects, PhyShapePart& part)
{
    MATRIX4 frame;
    // The && chain runs left to right and stops at the first failure, which keeps the reads in
    // file order.
    if (!in.Frame(frame) || !in.Name(part.name) || !in.ShapeType(part.shapeType)) return false;
    // Frame and body frame are stored in the same space; multiplying by the body's inverse leaves
    // the part's place within the body, which is what the compound needs.
    mtMultiplyRT(frame, inverse_body, part.localFrame);
    switch (part.shapeType) {
        case PHY_SHAPE_BOX:
            return in.Extent(part.boxSize[0]) && in.Extent(part.boxSize[1]) && in.Extent(part.boxSize[2]);
        case PHY_SHAPE_SPHERE:
            return in.Extent(part.sphereRadius);
        case PHY_SHAPE_CAPSULE:
            // The capsule's cylinder is what the height leaves between the two caps.
            return in.Extent(part.radius) && in.Extent(part.height) && part.height >= 2.0f * part.radius;
        case PHY_SHAPE_CYLINDER:
            return in.Extent(part.radius) && in.Extent(part.height);
        case PHY_SHAPE_CONVEX_HULL:
            part.ownData = true;
            return in.Points(part.loadedVertices);
        case PHY_SHAPE_TRIANGLE_MESH: {
            if (IsProxyName(part.name)) {
                part.ownData = true;
                if (!in.Indices(part.loadedIndices) || !in.Points(part.loadedVertices)) return false;
                const size_t vertices = part.loadedVertices.size() / 3;
                // With 8 vertices the indices 0 to 7 pass. GatherTriangles copies a part's own
                // indices without checking them again, so this test is what keeps Bullet inside
                // the vertex array.
                for (uint16_t index : part.loadedIndices)
                    if (index >= vertices) return false;
                return true;
            }
            // A name that is not found is no error: the source stays null, GatherTriangles finds
            // nothing and the part ends up without a shape.
            const int32_t object = objects ? objects->FindMeshObject(part.name) : -1;
            if (object >= 0) {
                part.sourceObjects = objects;
                part.sourceBlock = object;
            }
            return true;
        }
        default:
            return true;
    }
}

bool ReadRecord(UChunkFile& file, const tvk::PhyMeshObjects* objects, PhyRigidBodyRecord& record)
{
    ChunkReader in(file);
    uint32_t part_count = 0;
    if (!in.Frame(record.bodyFrame) || !in.Name(record.name) || !in.Float(record.mass) || record.mass < 0.0f ||
        !in.U32(part_count))
        return false;
    // Each part takes at least three arrays: a count beyond what the chunk holds is refused
    // before anything is made for it.
    const int arrays_left = file.GetArraysCountInChunk() - 4;
    // The four arrays already read are frame, name, mass and count. A chunk of 12 arrays leaves 8,
    // so at most 8 / 3 = 2 parts are accepted.
    if (arrays_left < 0 || part_count > uint32_t(arrays_left / kArraysPerPart)) return false;
    MATRIX4 inverse_body;
    mtInverseRT(record.bodyFrame, inverse_body);
    record.parts.resize(part_count);
    for (PhyShapePart& part : record.parts)
        if (!ReadPart(in, inverse_body, objects, part)) return false;
    return true;
}

// The frame's position moved along the frame's own up axis (the stored frame sits on the bottom
// of boxes, capsules and cylinders).
void Raise(MATRIX4& frame, float distance)
{
    frame.SetTranslation(frame.GetTranslation() + frame.GetYVector() * distance);
}

// The triangles of a part: from its own data, or copied from the drawn render block it names
// (which it then forgets). False when there is nothing to build.
bool GatherTriangles(PhyShapePart& part)
{
    if (part.ownData) {
        const size_t vertex_count = part.loadedVertices.size() / 3;
        // Each vertex takes four floats, the fourth staying 0, to match the 16-byte stride given
        // to Bullet in MakeTriangleMesh.
        part.builtVertices.assign(vertex_count * 4, 0.0f);
        for (size_t v = 0; v < vertex_count; ++v)
            std::memcpy(&part.builtVertices[v * 4], &part.loadedVertices[v * 3], 3 * sizeof(float));
        part.builtIndices.assign(part.loadedIndices.begin(), part.loadedIndices.end());
    } else {
        tvk::PhyRenderBlockTriangles block;
        const bool found = part.sourceObjects && part.sourceObjects->GetMeshTriangles(part.sourceBlock, block);
        // The source pointer is borrowed from the caller of the load. Once the triangles are
        // copied, or found missing, nothing here refers to the mesh objects any more.
        part.sourceObjects = nullptr;
        part.sourceBlock = -1;
        if (!found || !block.vertices || !block.indices || block.vertex_count <= 0 || block.triangle_count <= 0)
            return false;
        part.builtVertices.assign(size_t(block.vertex_count) * 4, 0.0f);
        for (int32_t v = 0; v < block.vertex_count; ++v) {
            const uint8_t* vertex = block.vertices + size_t(v) * tvk::PhyRenderBlockTriangles::kVertexStride;
            for (int c = 0; c < 3; ++c) part.builtVertices[size_t(v) * 4 + size_t(c)] = tvk::LoadLEFloat(vertex + c * 4);
        }
        const size_t index_count = size_t(block.triangle_count) * 3;
        part.builtIndices.resize(index_count);
        for (size_t i = 0; i < index_count; ++i) {
            if (block.indices[i] >= block.vertex_count) {
                // One index out of range discards the whole mesh, not just its triangle: the
                // emptied list fails the size test below.
                part.builtIndices.clear();
                break;
            }
            part.builtIndices[i] = block.indices[i];
        }
    }
    if (part.builtIndices.size() < 3) {
        part.builtVertices.clear();
        part.builtIndices.clear();
        return false;
    }
    return true;
}

std::unique_ptr<btCollisionShape> MakeTriangleMesh(PhyShapePart& part)
{
    if (!GatherTriangles(part)) return nullptr;
    const int triangles = int(part.builtIndices.size() / 3);
    const int vertices = int(part.builtVertices.size() / 4);
    // Bullet reads these two arrays in place through the interface, so they must not be resized or
    // cleared while the shape exists. Strides are 12 bytes per triangle and 16 per vertex.
    part.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
        triangles, part.builtIndices.data(), 3 * int(sizeof(int32_t)), vertices, part.builtVertices.data(),
        4 * int(sizeof(float)));
    const btVector3 world_min(-kWorldExtent, -kWorldExtent, -kWorldExtent);
    const btVector3 world_max(kWorldExtent, kWorldExtent, kWorldExtent);
    return std::make_unique<btBvhTriangleMeshShape>(part.meshInterface.get(), true, world_min, world_max, true);
}

// The part's shape and, through `frame`, where it sits in the body; null for a part without one.
std::unique_ptr<btCollisionShape> MakeShape(PhyShapePart& part, MATRIX4& frame)
{
    frame = part.localFrame;
    switch (part.shapeType) {
        case PHY_SHAPE_BOX:
            Raise(frame, part.boxSize[1] * 0.5f);
            // Bullet takes half extents around the centre. A box 2 high gets a half extent of 1
            // and is raised by 1, so its bottom face stays on the stored frame.
            return std::make_unique<btBoxShape>(
                btVector3(part.boxSize[0] * 0.5f, part.boxSize[1] * 0.5f, part.boxSize[2] * 0.5f));
        case PHY_SHAPE_SPHERE:
            return std::make_unique<btSphereShape>(part.sphereRadius);
        case PHY_SHAPE_CAPSULE:
            Raise(frame, part.height * 0.5f);
            // Bullet wants only the length between the cap centres: radius 0.5 and height 2 give
            // 1. ReadPart refuses a height below twice the radius, so this cannot go negative.
            return std::make_unique<btCapsuleShape>(part.radius, part.height - 2.0f * part.radius);
        case PHY_SHAPE_CYLINDER:
            Raise(frame, part.height * 0.5f);
            return std::make_unique<btCylinderShape>(btVector3(part.radius, part.height * 0.5f, part.radius));
        case PHY_SHAPE_CONVEX_HULL: {
            const size_t points = part.loadedVertices.size() / 3;
            if (points == 0) return nullptr;
            auto hull = std::make_unique<btConvexHullShape>();
            for (size_t p = 0; p < points; ++p) {
                const float* point = &part.loadedVertices[p * 3];
                // The bounds are recalculated only with the last point, which saves doing it for
                // every point added.
                hull->addPoint(btVector3(point[0], point[1], point[2]), p + 1 == points);
            }
            return hull;
        }
        case PHY_SHAPE_TRIANGLE_MESH:
            return MakeTriangleMesh(part);
        default:
            return nullptr;
    }
}

btTransform ChildTransform(const MATRIX4& frame)
{
    QUAT q;
    mtMatrixToQuat(frame, q);
    btQuaternion rotation(q.x, q.y, q.z, q.w);
    // Brings the quaternion back to unit length in case the frame's axes carry rounding errors.
    rotation.normalize();
    return btTransform(rotation, ToBullet(frame.GetTranslation()));
}

}  // namespace

std::unique_ptr<PhySystemData> tvk::ReadPhySystemData(UChunkFile& file, const PhyMeshObjects* objects)
{
    if (!file.OpenChunk(kPhysicsRigidBodyChunk, UChunkFile::kAnyId, COT_NAME)) return nullptr;
    auto data = std::make_unique<PhySystemData>();
    do {
        data->records.emplace_back();
        // One malformed chunk fails the load, including the bodies already read from earlier
        // chunks.
        if (!ReadRecord(file, objects, data->records.back())) {
            ReleasePhySystemData(*data);
            return nullptr;
        }
    } while (file.OpenNextChunk());
    // Shapes are built before returning, while `objects` is still valid, so the caller need not
    // keep it for the description's sake.
    BuildPhyShapes(*data);
    return data;
}

void tvk::BuildPhyShapes(PhySystemData& data)
{
    for (PhyRigidBodyRecord& record : data.records) {
        // Makes repeated calls harmless: existing shapes, which bodies may be using, are not
        // replaced. A record whose parts gave no shape still gets an empty compound and is skipped
        // too.
        if (record.compound) continue;
        auto compound = std::make_unique<btCompoundShape>(true);
        for (PhyShapePart& part : record.parts) {
            MATRIX4 frame;
            std::unique_ptr<btCollisionShape> shape = MakeShape(part, frame);
            if (!shape) continue;
            // The compound stores a plain pointer. Moving the unique_ptr into children afterwards
            // does not move the shape itself, so that pointer stays valid.
            compound->addChildShape(ChildTransform(frame), shape.get());
            record.children.push_back(std::move(shape));
        }
        record.compound = std::move(compound);
    }
}

// Bodies using these compounds must be gone before this runs. It also accepts half-read records
// from a failed load, whose shapes are still null.
void tvk::ReleasePhySystemData(PhySystemData& data)
{
    for (PhyRigidBodyRecord& record : data.records) {
        // The compound refers to its children and a triangle mesh to its part's interface and
        // arrays: each goes before what it refers to.
        record.compound.reset();
        record.children.clear();
        for (PhyShapePart& part : record.parts) {
            part.meshInterface.reset();
            part.builtVertices.clear();
            part.builtIndices.clear();
            part.loadedVertices.clear();
            part.loadedIndices.clear();
        }
    }
    data.records.clear();
}
