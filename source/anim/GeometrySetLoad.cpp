// The ".msh" reader (`GeometrySet::LoadMesh`) and the editor's console side file.
//
// The file is outside input: every array is checked against the size its record announces (the
// 9-byte header, 84-byte records, 48-byte bone matrices, 32 x V vertex, 6 x T triangle, 4 x T
// group-id, 4 x E edge and 8 x V fur bytes, a bone map no longer than the bones), names must end
// in their terminator within 260 bytes, triangle and edge indices must name vertices of their
// mesh, bone-map entries bones of the file and palette bytes / 3 entries of the bone map. A file
// that breaks any of these is refused whole. A card-leaf corner outside 0..3 is clamped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MeshPhysics.h"
#include "files/FileObject.h"
#include "files/MaterialManager.h"
#include "files/ResourceNames.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "materials/Material.h"
#include "physics/PhyWorld.h"

namespace {

constexpr const char* kHeaderChunk = "header";
constexpr const char* kMeshChunk = "mesh";
constexpr const char* kBoneChunk = "bone";
constexpr const char* kDummyChunk = "dummy";
constexpr int kHeaderSize = 9;
constexpr int kVertexBytes = 32;
constexpr int kFurBytes = 8;
constexpr const char* kMeshLeaves = "mesh_leaves";
constexpr const char* kCardLeaves = "card_leaves";
// Palette bytes hold three times the bone-map index.
constexpr uint32_t kPaletteStep = 3;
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

// Reads the next array whole when it has exactly `size` bytes.
bool ReadExact(UChunkFile& file, std::vector<uint8_t>& bytes, size_t size)
{
    bytes.resize(size);
    return file.GetCurrentArrayLength() == int(size) && file.GetNextArray(bytes.data(), int(size));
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
    std::vector<uint8_t> bytes;
    if (!ReadExact(file, bytes, tvk::ObjRecord::kSize)) return false;
    tvk::ObjRecord record;
    record.Read(bytes.data());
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
    block.SetVertexCount(vertices);
    block.SetTriangleCount(triangles);
    block.SetEdgeCount(edges);

    if (!ReadExact(file, bytes, size_t(edges) * 4)) return false;
    for (int32_t e = 0; e < edges; ++e) {
        for (int c = 0; c < 2; ++c) {
            const uint16_t v = tvk::LoadLE16(&bytes[size_t(e) * 4 + size_t(c) * 2]);
            if (v >= vertices) return false;
            block.edges[e].v[c] = v;
        }
    }
    block.AllocTriangleGroupIds();
    if (!ReadExact(file, bytes, size_t(triangles) * 4)) return false;
    for (int32_t t = 0; t < triangles; ++t) block.triangleGroupIds[t] = int32_t(tvk::LoadLE32(&bytes[size_t(t) * 4]));
    if (!ReadExact(file, bytes, size_t(triangles) * 6)) return false;
    for (int32_t t = 0; t < triangles; ++t) {
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = tvk::LoadLE16(&bytes[size_t(t) * 6 + size_t(c) * 2]);
            if (v >= vertices) return false;
            block.triangles[t].v[c] = v;
        }
    }
    if (!ReadExact(file, bytes, size_t(vertices) * kVertexBytes)) return false;
    const bool halved = (record.flagsB & kObjectFlagFullScaleUV) == 0;
    for (int32_t v = 0; v < vertices; ++v) {
        const uint8_t* raw = &bytes[size_t(v) * kVertexBytes];
        VERTEX& vertex = block.vertices[v];
        vertex = DecodeVertex(raw);
        // The file stores texture coordinates doubled unless it says otherwise.
        if (halved) {
            vertex.u = int16_t(vertex.u >> 1);
            vertex.v = int16_t(vertex.v >> 1);
        }
        if (block.type == RBT_CARD_LEAVES) ConvertCardLeaf(raw, vertex);
        if (block.type == RBT_MESH_LEAVES) ConvertMeshLeaf(raw, vertex);
    }
    if (!skinned) return true;

    // The bone map: one bone number per palette entry, no longer than the file's bones.
    const int length = file.GetCurrentArrayLength();
    if (length < 0 || length > mesh.GetBoneCount() || !ReadExact(file, bytes, size_t(length))) return false;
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
        if (!ReadExact(file, bytes, size_t(vertices) * kFurBytes)) return false;
        block.furVectors = new uint8_t[std::max<size_t>(bytes.size(), 1)];
        std::memcpy(block.furVectors, bytes.data(), bytes.size());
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
    std::vector<uint8_t> bytes;
    const int32_t meshes = rigid + skinned;
    for (int32_t b = 0; b < bones; ++b) {
        const bool opened = b == 0 ? file.OpenChunk(kBoneChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadExact(file, bytes, tvk::ObjRecord::kSize)) return false;
        tvk::ObjRecord record;
        record.Read(bytes.data());
        mesh->SetObjHeader(meshes + b, record, MOT_BONE);
        if (!mesh->LoadAdditionalData(&file, meshes + b) || !mesh->LoadBoneMatrix(&file, b)) return false;
    }
    for (int32_t d = 0; d < dummies; ++d) {
        const bool opened = d == 0 ? file.OpenChunk(kDummyChunk, UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadExact(file, bytes, tvk::ObjRecord::kSize)) return false;
        tvk::ObjRecord record;
        record.Read(bytes.data());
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
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < m_block_count; ++i) {
        const bool opened_chunk = i == 0 ? file->OpenChunk(kMeshChunk, UChunkFile::kAnyId, COT_NAME) : file->OpenNextChunk();
        if (!opened_chunk || !ReadExact(*file, bytes, tvk::ObjRecord::kSize)) return;
        tvk::ObjRecord record;
        record.Read(bytes.data());
        file->SkipNextArray();
        file->SkipNextArray();
        const uint16_t indices = record.triangleCount;
        if (!ReadExact(*file, bytes, size_t(indices) * 2)) return;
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
