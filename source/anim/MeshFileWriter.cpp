#include "anim/MeshFileWriter.h"

#include "anim/MeshFormat.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"

namespace tvk {
namespace {

using tvk::mesh_format::kPaletteStep;

constexpr size_t kMaxCount = 65535;
constexpr size_t kNameLimit = 260;
constexpr uint32_t kNoId = 0xFFFFFFFF;

uint32_t NameKey(const std::string& name) { return name.empty() ? 0 : CalcStringCRC32(name.c_str()); }

std::vector<uint8_t> Text(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> Record(const ObjRecord& record)
{
    std::vector<uint8_t> bytes(ObjRecord::kSize);
    record.Write(bytes.data());
    return bytes;
}

std::string CheckMesh(const MeshDescription& mesh, size_t bones)
{
    const std::string who = "mesh \"" + mesh.name + "\": ";
    if (mesh.name.size() >= kNameLimit || mesh.material.size() >= kNameLimit) return who + "name of 260 characters or more";
    if (mesh.vertices.size() > kMaxCount) return who + "more than 65,535 vertices";
    if (mesh.triangles.size() > kMaxCount || mesh.edges.size() > kMaxCount) return who + "more than 65,535 triangles or edges";
    if (!mesh.groupIds.empty() && mesh.groupIds.size() != mesh.triangles.size()) return who + "one group id per triangle";
    for (const TRIANGLE& t : mesh.triangles)
        for (uint16_t v : t.v)
            if (v >= mesh.vertices.size()) return who + "triangle index beyond the vertices";
    for (const EDGE& e : mesh.edges)
        for (uint16_t v : e.v)
            if (v >= mesh.vertices.size()) return who + "edge index beyond the vertices";
    if (!mesh.skinned) return (mesh.flagsB & kObjectFlagFur) ? who + "fur on a rigid mesh" : std::string();
    if (mesh.boneMap.size() > bones) return who + "bone map longer than the bones";
    for (uint8_t bone : mesh.boneMap)
        if (bone >= bones) return who + "bone map names a missing bone";
    for (const VERTEX& v : mesh.vertices)
        for (int i = 0; i < 4; ++i)
            if (PackedByte(v.direction2, i) / kPaletteStep >= mesh.boneMap.size()) return who + "palette byte beyond the bone map";
    const bool fur = (mesh.flagsB & kObjectFlagFur) != 0;
    if (fur != !mesh.fur.empty() || (fur && mesh.fur.size() != mesh.vertices.size() * 8))
        return who + "fur vectors: 8 bytes per vertex, with the fur flag";
    return {};
}

MeshFileChunk MeshChunk(const MeshDescription& mesh)
{
    MeshFileChunk chunk{"mesh", kNoId, {}};
    auto& a = chunk.arrays;
    ObjRecord record = MakeObjRecord(mesh);
    record.vertexCount = uint16_t(mesh.vertices.size());
    record.triangleCount = uint16_t(mesh.triangles.size());
    record.edgeCount = uint16_t(mesh.edges.size());
    a.push_back(Record(record));
    a.push_back(Text(mesh.name));
    a.push_back(Text(mesh.material));
    ByteWriter edges;
    for (const EDGE& e : mesh.edges) {
        edges.u16(e.v[0]);
        edges.u16(e.v[1]);
    }
    a.push_back(edges.buffer());
    ByteWriter ids;
    for (size_t t = 0; t < mesh.triangles.size(); ++t)
        ids.u32(t < mesh.groupIds.size() ? uint32_t(mesh.groupIds[t]) : 0u);
    a.push_back(ids.buffer());
    ByteWriter triangles;
    for (const TRIANGLE& t : mesh.triangles)
        for (uint16_t v : t.v) triangles.u16(v);
    a.push_back(triangles.buffer());
    ByteWriter vertices;
    for (const VERTEX& v : mesh.vertices) {
        vertices.f32(v.position.x);
        vertices.f32(v.position.y);
        vertices.f32(v.position.z);
        vertices.u32(v.normal);
        vertices.u32(v.direction2);
        vertices.u32(v.texcoord2);
        vertices.u32(v.tangent);
        vertices.u16(uint16_t(v.u));
        vertices.u16(uint16_t(v.v));
    }
    a.push_back(vertices.buffer());
    if (mesh.skinned) {
        a.push_back(mesh.boneMap);
        if (mesh.flagsB & kObjectFlagFur) a.push_back(mesh.fur);
    }
    return chunk;
}

}  // namespace

ObjRecord MakeObjRecord(const MeshObjectDescription& object)
{
    ObjRecord record;
    record.nameCRC = NameKey(object.name);
    record.parentCRC = NameKey(object.parent);
    record.position = object.position;
    record.rotation = object.rotation;
    record.box = object.box;
    record.flagsA = object.flagsA;
    record.flagsB = object.flagsB;
    return record;
}

std::string CheckMeshFile(const MeshFileDescription& file)
{
    if (file.meshes.size() > kMaxCount || file.bones.size() > 255 || file.dummies.size() > kMaxCount)
        return "too many objects (bones are numbered by a byte)";
    for (const MeshDescription& mesh : file.meshes) {
        std::string problem = CheckMesh(mesh, file.bones.size());
        if (!problem.empty()) return problem;
    }
    for (const BoneDescription& bone : file.bones)
        if (bone.name.size() >= kNameLimit) return "bone name of 260 characters or more";
    for (const MeshObjectDescription& dummy : file.dummies)
        if (dummy.name.size() >= kNameLimit) return "dummy name of 260 characters or more";
    for (const PhyBodyDescription& body : file.bodies) {
        std::string problem = CheckPhyBody(body);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::vector<MeshFileChunk> MeshFileChunks(const MeshFileDescription& description)
{
    std::vector<MeshFileChunk> chunks;
    uint16_t rigid = 0, skinned = 0;
    for (const MeshDescription& mesh : description.meshes) ++(mesh.skinned ? skinned : rigid);
    ByteWriter header;
    header.u8(description.version);
    header.u16(rigid);
    header.u16(skinned);
    header.u16(uint16_t(description.bones.size()));
    header.u16(uint16_t(description.dummies.size()));
    chunks.push_back({"header", kNoId, {header.buffer()}});
    // Rigid meshes first: object i of the file is render block i.
    for (bool skinnedPass : {false, true})
        for (const MeshDescription& mesh : description.meshes)
            if (mesh.skinned == skinnedPass) chunks.push_back(MeshChunk(mesh));
    for (const BoneDescription& bone : description.bones) {
        ByteWriter matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) matrix.f32(bone.matrix.m[r][c]);
        chunks.push_back({"bone", kNoId, {Record(MakeObjRecord(bone)), Text(bone.name), matrix.buffer()}});
    }
    for (const MeshObjectDescription& dummy : description.dummies)
        chunks.push_back({"dummy", kNoId, {Record(MakeObjRecord(dummy)), Text(dummy.name)}});
    for (size_t i = 0; i < description.bodies.size(); ++i)
        chunks.push_back({kPhysicsRigidBodyChunk, uint32_t(i), PhysicsRigidBodyArrays(description.bodies[i])});
    return chunks;
}

bool WriteMeshChunks(UChunkFile& file, const std::vector<MeshFileChunk>& chunks)
{
    for (const MeshFileChunk& chunk : chunks) {
        if (!file.CreateChunk(chunk.name.c_str(), chunk.id)) return false;
        for (const std::vector<uint8_t>& array : chunk.arrays) file.WriteArray(array.data(), int(array.size()));
        if (!file.CloseChunk()) return false;
    }
    return true;
}

bool WriteMeshFile(const char* path, const MeshFileDescription& description, std::string* error)
{
    std::string problem = CheckMeshFile(description);
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    FileObject::CreatePathRecursive(path, true);
    UChunkFile file(path, CFM_WRITE);
    if (!file.IsValid()) {
        if (error) *error = std::string("cannot create ") + path;
        return false;
    }
    if (!WriteMeshChunks(file, MeshFileChunks(description))) {
        file.HardCloseFile();
        if (error) *error = std::string("cannot write ") + path;
        return false;
    }
    if (!file.CloseChunkFile()) {
        if (error) *error = std::string("cannot finish ") + path;
        return false;
    }
    return true;
}

}  // namespace tvk
