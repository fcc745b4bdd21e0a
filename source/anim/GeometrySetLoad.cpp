// The ".msh" reader (`GeometrySet::LoadMesh`) and the editor's console side file.
//
// The file is outside input: every array is checked against the size its record announces (the
// 9-byte header, 84-byte records, 48-byte bone matrices, 32 x V vertex, 6 x T triangle, 4 x T
// group-id, 4 x E edge and 8 x V fur bytes, a bone map no longer than the bones), names must end
// in their terminator within 260 bytes, triangle and edge indices must name vertices of their
// mesh, bone-map entries bones of the file and palette bytes / 3 entries of the bone map. A file
// that breaks any of these is refused whole. A card-leaf corner outside 0..3 is clamped.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MeshFormat.h"
#include "anim/MeshPhysics.h"
#include "files/FileObject.h"
#include "files/MaterialManager.h"
#include "files/ResourceNames.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "materials/Material.h"
#include "physics/PhyWorld.h"

namespace {

using tvk::mesh_format::kHeaderSize;
using tvk::mesh_format::kFurBytes;
using tvk::mesh_format::kPaletteStep;

constexpr const char* kHeaderChunk = "header";
constexpr const char* kMeshChunk = "mesh";
constexpr const char* kBoneChunk = "bone";
constexpr const char* kDummyChunk = "dummy";
constexpr int kVertexBytes = 32;
constexpr const char* kMeshLeaves = "mesh_leaves";
constexpr const char* kCardLeaves = "card_leaves";
// Leaf positions are fixed point with 8 fraction bits, sizes and angles with 10.
constexpr float kLeafPositionScale = 1.0f / 256.0f;
constexpr float kLeafSizeScale = 1.0f / 1024.0f;
constexpr float kLeafOffsetScale = 4.0f;

// A byte mapped onto -1.008..1.0 (2.008 / 255 a step), as the leaf form stores its directions.
float Unbyte(uint8_t b) { return float(b) * 0.007874509f - 1.008f; }
int16_t S16(const uint8_t* vertex, int offset) { return int16_t(tvk::LoadLE16(vertex + offset)); }

VERTEX DecodeVertex(const uint8_t* p)
{
    VERTEX v;
    v.position = VECTOR3(tvk::LoadLEFloat(p), tvk::LoadLEFloat(p + 4), tvk::LoadLEFloat(p + 8));
    v.normal = tvk::LoadLE32(p + 12);
    v.direction2 = tvk::LoadLE32(p + 16);
    v.texcoord2 = tvk::LoadLE32(p + 20);
    v.tangent = tvk::LoadLE32(p + 24);
    v.u = S16(p, 28);
    v.v = S16(p, 30);
    return v;
}

uint32_t TexturePair(const VERTEX& v) { return uint32_t(uint16_t(v.u)) | (uint32_t(uint16_t(v.v)) << 16); }

uint32_t PackWithHighByte(const VECTOR3& direction, uint8_t high)
{
    return WithPackedByte(VECTOR32DWORD(direction), 3, high);
}

// A camera-facing card: the stored centre, and the corner's offset turned by the card's angles.
void ConvertCardLeaf(const uint8_t* raw, VERTEX& v)
{
    const VECTOR3 centre = VECTOR3(S16(raw, 0), S16(raw, 2), S16(raw, 4)) * kLeafPositionScale;
    const int corner = std::clamp<int>(S16(raw, 6), 0, 3);
    const float pivotX = Unbyte(raw[12]);
    const float pivotY = Unbyte(raw[13]);
    const float width = S16(raw, 20) * kLeafSizeScale;
    const float height = S16(raw, 22) * kLeafSizeScale;
    const float a = S16(raw, 24) * kLeafSizeScale;
    const float b = S16(raw, 26) * kLeafSizeScale;
    MATRIX4 rotation;
    rotation.SetRotation(VECTOR3(-a, b, 0.0f));
    static const VECTOR3 kCorners[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    const VECTOR3& c = kCorners[corner];
    VECTOR3 offset;
    mtTransform3(rotation, VECTOR3((c.x - pivotX) * width * 0.5f, (c.y - pivotY) * height * 0.5f, 0.0f), offset);
    const uint32_t packed = PackWithHighByte(offset, raw[19]);
    v.position = centre;
    v.normal = v.direction2 = v.tangent = packed;
    v.texcoord2 = TexturePair(v);
}

// A leaf of a leaf mesh: the stored centre plus its offset, normal and tangent turned by its own
// rotation.
void ConvertMeshLeaf(const uint8_t* raw, VERTEX& v)
{
    const VECTOR3 centre = VECTOR3(S16(raw, 0), S16(raw, 2), S16(raw, 4)) * kLeafPositionScale;
    const VECTOR3 offset = VECTOR3(Unbyte(raw[12]), Unbyte(raw[13]), Unbyte(raw[14])) * kLeafOffsetScale;
    const VECTOR3 normal(Unbyte(raw[16]), Unbyte(raw[17]), Unbyte(raw[18]));
    const VECTOR3 tangent(Unbyte(raw[20]), Unbyte(raw[21]), Unbyte(raw[22]));
    const QUAT q(Unbyte(raw[24]), Unbyte(raw[25]), Unbyte(raw[26]), Unbyte(raw[27]));
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    VECTOR3 turned;
    mtTransform3(m, offset, turned);
    v.position = centre + turned;
    mtTransform3(m, normal, turned);
    v.normal = PackWithHighByte(turned, raw[19]);
    mtTransform3(m, tangent, turned);
    v.direction2 = v.tangent = PackWithHighByte(turned, raw[23]);
    v.texcoord2 = TexturePair(v);
}

// The highest of `count` (at least one) indices; eight at a time where the processor can.
uint16_t HighestIndex(const uint16_t* indices, size_t count)
{
    uint16_t highest = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // SSE2 compares signed words: indices are moved into the signed range and back.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    __m128i lanes = _mm_set1_epi16(int16_t(0x8000));
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
        lanes = _mm_max_epi16(lanes, _mm_xor_si128(eight, bias));
    }
    alignas(16) uint16_t lane[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), _mm_xor_si128(lanes, bias));
    for (uint16_t value : lane) highest = std::max(highest, value);
#endif
    for (; i < count; ++i) highest = std::max(highest, indices[i]);
    return highest;
}

// `count` little-endian 16-bit indices into `out`; false when one is not below `vertices`.
bool DecodeIndices(const uint8_t* bytes, size_t count, uint16_t* out, int32_t vertices)
{
    // Little-endian values of a little-endian host are their bytes: one copy decodes them all.
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out, bytes, count * sizeof(uint16_t));
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = tvk::LoadLE16(bytes + i * 2);
    }
    return count == 0 || HighestIndex(out, count) < vertices;
}

void DecodeGroupIds(const uint8_t* bytes, size_t count, int32_t* out)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (count > 0) std::memcpy(out, bytes, count * sizeof(int32_t));
    } else {
        for (size_t i = 0; i < count; ++i) out[i] = int32_t(tvk::LoadLE32(bytes + i * 4));
    }
}

// A buffer that grows and never clears what it holds: every array read fills it.
class Scratch {
public:
    uint8_t* Room(size_t size)
    {
        if (size > m_capacity) {
            m_bytes.reset(new uint8_t[size]);
            m_capacity = size;
        }
        return m_bytes.get();
    }
    uint8_t* data() { return m_bytes.get(); }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_capacity = 0;
};

// One per reading thread, kept between files: arrays are read into it and decoded from it.
Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// Reads the next array whole when it has exactly `size` bytes; its bytes, or null. A file held in
// memory gives them where they lie; only a file read in place is copied into the scratch.
const uint8_t* ReadExact(UChunkFile& file, Scratch& scratch, size_t size)
{
    if (size > size_t(INT32_MAX)) return nullptr;
    if (const uint8_t* bytes = file.GetNextArrayInMemory(int(size))) return bytes;
    uint8_t* room = scratch.Room(size);
    return file.GetCurrentArrayLength() == int(size) && file.GetNextArray(room, int(size)) ? room : nullptr;
}

// The next array as a name: terminated within the buffer.
bool ReadName(UChunkFile& file, char (&name)[MeshFile::kNameBufferSize])
{
    const int length = file.GetCurrentArrayLength();
    if (length < 1 || length > int(sizeof name) || !file.GetNextArray(name, length)) return false;
    return name[length - 1] == '\0';
}

SPtrReference<Material> LoadMaterial(const char* name, const MeshFile& mesh, uint32_t loadGroup)
{
    MaterialManager* materials = MaterialManager::getInstance();
    if (!materials) return {};
    const Resource::Category category = mesh.GetLevel() == 1 ? 0 : 1;
    const bool temporary = mesh.isTemporaryResource();
    if (g_is_editor_version && loadGroup == 0) return materials->load(name, category, nullptr, temporary);
    return materials->loadAsync(name, category, loadGroup, nullptr, temporary);
}

}  // namespace

bool GeometrySet::ReadMeshChunk(UChunkFile& file, int32_t index, bool skinned, uint32_t loadGroup)
{
    MeshFile& mesh = *m_mesh_file;
    Scratch& scratch = ThreadScratch();
    const uint8_t* bytes = ReadExact(file, scratch, tvk::ObjRecord::kSize);
    if (!bytes) return false;
    tvk::ObjRecord record;
    record.Read(bytes);
    mesh.SetObjHeader(index, record, skinned ? MOT_SKINNED_MESH : MOT_RIGID_MESH);
    if (!mesh.LoadAdditionalData(&file, index)) return false;
    char material[MeshFile::kNameBufferSize];
    if (!ReadName(file, material)) return false;

    RENDER_BLOCK& block = m_blocks[index];
    block.material = LoadMaterial(material, mesh, loadGroup);
    const char* name = mesh.GetObjectName(index);
    block.type = skinned ? RBT_SKINNED : RBT_RIGID;
    if (!skinned && std::strcmp(name, kMeshLeaves) == 0) block.type = RBT_MESH_LEAVES;
    if (!skinned && std::strcmp(name, kCardLeaves) == 0) block.type = RBT_CARD_LEAVES;
    if (block.type == RBT_MESH_LEAVES || block.type == RBT_CARD_LEAVES) block.box = record.box;
    block.cloneSource = nullptr;
    block.boneMapAdapted = false;
    const int32_t vertices = record.vertexCount, triangles = record.triangleCount, edges = record.edgeCount;
    // Every entry is read below.
    block.SetVertexCount(vertices, false);
    block.SetTriangleCount(triangles, false);
    block.SetEdgeCount(edges, false);

    // Indices are checked once per array (the highest against the vertex count), so the copies
    // stay plain loops.
    if (!(bytes = ReadExact(file, scratch, size_t(edges) * 4))) return false;
    uint16_t* edgeIndices = edges > 0 ? block.edges[0].v : nullptr;
    if (!DecodeIndices(bytes, size_t(edges) * 2, edgeIndices, vertices)) return false;
    if (!block.triangleGroupIds) block.triangleGroupIds = new int32_t[size_t(std::max(block.triangleCapacity, 1))];
    if (!(bytes = ReadExact(file, scratch, size_t(triangles) * 4))) return false;
    DecodeGroupIds(bytes, size_t(triangles), block.triangleGroupIds);
    if (!(bytes = ReadExact(file, scratch, size_t(triangles) * 6))) return false;
    uint16_t* triangleIndices = triangles > 0 ? block.triangles[0].v : nullptr;
    if (!DecodeIndices(bytes, size_t(triangles) * 3, triangleIndices, vertices)) return false;
    if (!(bytes = ReadExact(file, scratch, size_t(vertices) * kVertexBytes))) return false;
    const bool halved = (record.flagsB & kObjectFlagFullScaleUV) == 0;
    VERTEX* decoded = block.vertices;
    for (int32_t v = 0; v < vertices; ++v) {
        const uint8_t* raw = bytes + size_t(v) * kVertexBytes;
        VERTEX& vertex = decoded[v];
        vertex = DecodeVertex(raw);
        // The file stores texture coordinates doubled unless it says otherwise.
        if (halved) {
            vertex.u = int16_t(vertex.u >> 1);
            vertex.v = int16_t(vertex.v >> 1);
        }
    }
    if (block.type == RBT_CARD_LEAVES || block.type == RBT_MESH_LEAVES) {
        for (int32_t v = 0; v < vertices; ++v) {
            const uint8_t* raw = bytes + size_t(v) * kVertexBytes;
            if (block.type == RBT_CARD_LEAVES) ConvertCardLeaf(raw, decoded[v]);
            else ConvertMeshLeaf(raw, decoded[v]);
        }
    }
    if (!skinned) return true;

    // The bone map: one bone number per palette entry, no longer than the file's bones.
    const int length = file.GetCurrentArrayLength();
    if (length < 0 || length > mesh.GetBoneCount() || !(bytes = ReadExact(file, scratch, size_t(length)))) return false;
    std::vector<uint32_t> map(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        if (bytes[size_t(i)] >= mesh.GetBoneCount()) return false;
        map[size_t(i)] = bytes[size_t(i)];
    }
    block.SetBoneMap(map.data(), length);
    for (int32_t v = 0; v < vertices; ++v)
        for (int i = 0; i < 4; ++i)
            if (PackedByte(block.vertices[v].direction2, i) / kPaletteStep >= uint32_t(length)) return false;
    if (record.flagsB & kObjectFlagFur) {
        const size_t furBytes = size_t(vertices) * kFurBytes;
        if (!(bytes = ReadExact(file, scratch, furBytes))) return false;
        block.furVectors = new uint8_t[std::max<size_t>(furBytes, 1)];
        std::memcpy(block.furVectors, bytes, furBytes);
        block.furCount = vertices;
    }
    return true;
}

bool GeometrySet::LoadMesh(const char* fileName, uint32_t loadGroup, MeshFile* owner)
{
    MeshFile* mesh = m_mesh_file;
    if (!mesh || !fileName) return false;
    UChunkFile file(fileName, CFM_READ);
    if (!file.IsValid()) return false;
    mesh->setSize(file.GetTotalSize());
    // A mesh file the manager registered keeps its registry name.
    if (!*mesh->GetFileName()) mesh->SetFileName(fileName);

    uint8_t header[kHeaderSize];
    if (!file.OpenChunk(kHeaderChunk, UChunkFile::kAnyId, COT_NAME) || file.GetCurrentArrayLength() != kHeaderSize ||
        !file.GetNextArray(header, kHeaderSize))
        return false;
    const int32_t rigid = tvk::LoadLE16(header + 1), skinned = tvk::LoadLE16(header + 3);
    const int32_t bones = tvk::LoadLE16(header + 5), dummies = tvk::LoadLE16(header + 7);
    mesh->InitHeaders(rigid + skinned, bones, dummies);
    InitRenderBlockStruct(rigid + skinned);
    for (int32_t i = 0; i < rigid + skinned; ++i) {
        const bool opened = i == 0 ? file.OpenChunk(kMeshChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadMeshChunk(file, i, i >= rigid, loadGroup)) return false;
    }
    mesh->CheckMeshes();
    Scratch& scratch = ThreadScratch();
    const int32_t meshes = rigid + skinned;
    for (int32_t b = 0; b < bones; ++b) {
        const bool opened = b == 0 ? file.OpenChunk(kBoneChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        const uint8_t* bytes = opened ? ReadExact(file, scratch, tvk::ObjRecord::kSize) : nullptr;
        if (!bytes) return false;
        tvk::ObjRecord record;
        record.Read(bytes);
        mesh->SetObjHeader(meshes + b, record, MOT_BONE);
        if (!mesh->LoadAdditionalData(&file, meshes + b) || !mesh->LoadBoneMatrix(&file, b)) return false;
    }
    for (int32_t d = 0; d < dummies; ++d) {
        const bool opened = d == 0 ? file.OpenChunk(kDummyChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        const uint8_t* bytes = opened ? ReadExact(file, scratch, tvk::ObjRecord::kSize) : nullptr;
        if (!bytes) return false;
        tvk::ObjRecord record;
        record.Read(bytes);
        mesh->SetObjHeader(meshes + bones + d, record, MOT_DUMMY);
        if (!mesh->LoadAdditionalData(&file, meshes + bones + d)) return false;
    }

    // The model's physics belongs to its full file: a level of detail's chunks are not read.
    PhyWorld* world = PhyWorld::GetExisting();
    if (world && !IsLOD()) {
        const tvk::MeshFileObjects objects(*mesh);
        if (PhySystemData* description = world->LoadOwnPhySystem(&file, &objects, owner))
            mesh->setPhyData(description);
    }
    LOG("mesh: \"%s\" read: %d meshes, %d bones, %d dummies, %u bytes", fileName, int(meshes), int(bones),
        int(dummies), unsigned(file.GetTotalSize()));
    if (g_is_editor_version && loadGroup == 0) ReadConsoleSideFile(fileName);
    return true;
}

void GeometrySet::ReadConsoleSideFile(const char* fileName)
{
    tvk::ResourceName name;
    UChunkFile* file = nullptr;
    std::unique_ptr<UChunkFile> opened;
    if (name.assign(fileName) && name.replaceExtension("p2m")) {
        opened = std::make_unique<UChunkFile>(name.c_str(), CFM_READ);
        if (opened->IsValid()) file = opened.get();
    }
    m_console_mesh = file != nullptr;
    for (int32_t i = 0; i < m_block_count; ++i) {
        RENDER_BLOCK& block = m_blocks[i];
        delete[] block.consoleIndices;
        delete[] block.consoleStripData;
        block.consoleIndices = nullptr;
        block.consoleStripData = nullptr;
        block.consoleIndexCount = 0;
        block.consoleStripBytes = 0;
    }
    if (!file) return;
    Scratch& scratch = ThreadScratch();
    for (int32_t i = 0; i < m_block_count; ++i) {
        const bool opened_chunk = i == 0 ? file->OpenChunk(kMeshChunk, UChunkFile::kAnyId, COT_NAME) : file->OpenNextChunk();
        const uint8_t* bytes = opened_chunk ? ReadExact(*file, scratch, tvk::ObjRecord::kSize) : nullptr;
        if (!bytes) return;
        tvk::ObjRecord record;
        record.Read(bytes);
        file->SkipNextArray();
        file->SkipNextArray();
        const uint16_t indices = record.triangleCount;
        if (!(bytes = ReadExact(*file, scratch, size_t(indices) * 2))) return;
        RENDER_BLOCK& block = m_blocks[i];
        block.consoleIndexCount = indices;
        block.consoleIndices = new uint16_t[std::max<size_t>(indices, 1)];
        for (uint16_t k = 0; k < indices; ++k) block.consoleIndices[k] = tvk::LoadLE16(&bytes[size_t(k) * 2]);
        const int length = file->GetCurrentArrayLength();
        if (length <= 0) continue;
        block.consoleStripData = new uint8_t[size_t(length)];
        if (!file->GetNextArray(block.consoleStripData, length)) return;
        block.consoleStripBytes = length;
    }
}
