/*
 * Describes meshes and morph targets in memory, lays them out as chunk-file bytes, and keeps the
 * manager through which a test loads them. The shape functions fill a description, MeshChunks and
 * MeshImage turn it into bytes, and Write puts those under the data root for Load to find. The
 * fuzz seeds use the same builders without needing a fixture. Methods that add files to the root
 * also invalidate the path resolver, so a load that follows does not rely on stale lookups.
 */
#include "support/MeshFixture.h"

#include <filesystem>

#include "anim/GeometrySet.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MorphTargets.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/math/PackedFormats.h"
#include "platform/PathResolver.h"
#include "support/PhysicsFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {

VERTEX MakeVertex(const VECTOR3& position, const VECTOR3& normal, int16_t u, int16_t v)
{
    // The braces zero the fields not set below, so an image built from the vertex has the same
    // bytes each time.
    VERTEX vertex{};
    vertex.position = position;
    vertex.normal = VECTOR32DWORD(normal);
    vertex.tangent = VECTOR32DWORD(VECTOR3(1.0f, 0.0f, 0.0f));
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

MeshDescription QuadMesh(const std::string& name, float halfSize, const VECTOR3& at)
{
    MeshDescription mesh;
    mesh.name = name;
    mesh.material = "materials\\test\\" + name + ".mtl";
    const float s = halfSize;
    // The order makes (B - A) x (C - A) point up: with s = 1 the first triangle gives (0, 0, 2) x
    // (2, 0, 2) = (0, 4, 0).
    mesh.vertices = {MakeVertex(at + VECTOR3(-s, 0, -s), VECTOR3(0, 1, 0), 0, 0),
                     MakeVertex(at + VECTOR3(-s, 0, s), VECTOR3(0, 1, 0), 0, 4096),
                     MakeVertex(at + VECTOR3(s, 0, s), VECTOR3(0, 1, 0), 4096, 4096),
                     MakeVertex(at + VECTOR3(s, 0, -s), VECTOR3(0, 1, 0), 4096, 0)};
    mesh.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    // Four outline edges, then the diagonal that both triangles share.
    mesh.edges = {{{0, 1}}, {{1, 2}}, {{2, 3}}, {{3, 0}}, {{0, 2}}};
    mesh.box = BOUNDING_VOLUME(at - VECTOR3(s, 0, s), at + VECTOR3(s, 0, s));
    return mesh;
}

int32_t AddMeshBlock(GeometrySet& set, const MeshDescription& mesh, int32_t type)
{
    // The block is created with the description's own counts because the loops below write exactly
    // that many elements through its pointers.
    const int32_t index = set.AddRenderBlock(int32_t(mesh.vertices.size()), int32_t(mesh.triangles.size()),
                                             int32_t(mesh.edges.size()), type);
    RENDER_BLOCK* block = set.GetRenderBlock(index);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) block->vertices[i] = mesh.vertices[i];
    for (size_t i = 0; i < mesh.triangles.size(); ++i) block->triangles[i] = mesh.triangles[i];
    for (size_t i = 0; i < mesh.edges.size(); ++i) block->edges[i] = mesh.edges[i];
    block->box = mesh.box;
    return index;
}

// `size` is the full extent, halved into h: a size of (2, 4, 6) spans at - (1, 2, 3) to at + (1,
// 2, 3).
MeshDescription BoxShape(const std::string& name, const VECTOR3& size, const VECTOR3& at)
{
    MeshDescription mesh;
    mesh.name = name;
    mesh.material = "materials\\test\\" + name + ".mtl";
    const VECTOR3 h = size * 0.5f;
    // Each face: its normal and two axes spanning it, wound so that (B - A) x (C - A) faces out.
    struct Face {
        VECTOR3 n, a, b;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                           {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        // Faces share no vertices, because each corner needs a separate normal for each of its
        // three faces. `first` therefore steps through 0, 4, 8 and so on up to 20.
        const uint16_t first = uint16_t(mesh.vertices.size());
        const VECTOR3 centre = at + f.n.MulComponents(h);
        const VECTOR3 a = f.a.MulComponents(h), b = f.b.MulComponents(h);
        for (const VECTOR3& corner : {centre - a - b, centre + a - b, centre + a + b, centre - a + b})
            mesh.vertices.push_back(MakeVertex(corner, f.n));
        mesh.triangles.push_back({{first, uint16_t(first + 1), uint16_t(first + 2)}});
        mesh.triangles.push_back({{first, uint16_t(first + 2), uint16_t(first + 3)}});
        // The modulo closes the outline: on the second face, where first is 4, the edges are 4-5,
        // 5-6, 6-7 and 7-4. Unlike the quad, a face lists no diagonal, which makes 24 edges for
        // the box.
        for (int e = 0; e < 4; ++e) mesh.edges.push_back({{uint16_t(first + e), uint16_t(first + (e + 1) % 4)}});
    }
    mesh.box = BOUNDING_VOLUME(at - h, at + h);
    return mesh;
}

MeshDescription SkinnedQuad(const std::string& name, uint8_t bone)
{
    MeshDescription mesh = QuadMesh(name, 1.0f);
    mesh.skinned = true;
    mesh.boneMap = {bone};
    for (VERTEX& v : mesh.vertices) {
        // Palette index 0 goes through boneMap to `bone`, and 255 fills only the lowest byte of
        // the weights, so no other entry has influence.
        v.direction2 = 0;
        v.texcoord2 = 255;
    }
    return mesh;
}

BoneDescription Bone(const std::string& name, const std::string& parent, const VECTOR3& position)
{
    BoneDescription bone;
    bone.name = name;
    bone.parent = parent;
    bone.position = position;
    // The matrix carries the opposite translation of the position: a bone at (1, 0, 0) gets (-1,
    // 0, 0), which takes a point at the bone to the origin.
    bone.matrix.SetTranslation(position * -1.0f);
    return bone;
}

MeshObjectDescription Dummy(const std::string& name, const std::string& parent, const VECTOR3& position)
{
    MeshObjectDescription dummy;
    dummy.name = name;
    dummy.parent = parent;
    dummy.position = position;
    return dummy;
}

std::vector<ChunkContent> MeshChunks(const MeshFileDescription& description)
{
    std::vector<ChunkContent> chunks;
    // The reference is not const so that each chunk's arrays can be moved out instead of copied.
    for (MeshFileChunk& chunk : MeshFileChunks(description))
        chunks.push_back({chunk.name, chunk.id, std::move(chunk.arrays)});
    return chunks;
}

std::vector<uint8_t> MeshImage(const std::vector<ChunkContent>& chunks) { return BuildChunkFile(chunks).bytes; }

std::vector<uint8_t> MeshImage(const MeshFileDescription& description) { return MeshImage(MeshChunks(description)); }

std::vector<NamedInput> MeshFuzzSeeds()
{
    MeshFileDescription rigid;
    rigid.meshes = {QuadMesh("floor", 2.0f), BoxShape("crate", VECTOR3(1.0f))};
    rigid.dummies = {Dummy("tip", "crate", VECTOR3(0, 1, 0))};
    rigid.bodies = {BoxBody("crate", 20.0f, VECTOR3(1.0f))};
    // This extra part gives the crate's body a triangle-mesh shape beside what BoxBody made, and
    // refers to the other mesh of the file by name.
    PhyPartDescription floor;
    floor.name = "floor";
    floor.type = PHY_SHAPE_TRIANGLE_MESH;
    rigid.bodies[0].parts.push_back(floor);

    MeshFileDescription skinned;
    skinned.bones = {Bone("root", "", VECTOR3(0)), Bone("arm", "root", VECTOR3(1, 0, 0))};
    skinned.meshes = {SkinnedQuad("skin", 1)};
    skinned.meshes[0].flagsB = kObjectFlagFur;
    // Fur data takes 8 bytes per vertex, so the quad's four vertices need 32.
    skinned.meshes[0].fur.assign(skinned.meshes[0].vertices.size() * 8, 7);

    MeshFileDescription leaves;
    leaves.meshes = {QuadMesh("card_leaves", 1.0f), QuadMesh("mesh_leaves", 1.0f)};
    // Only the first mesh gets the flag, so one seed holds leaves both with and without it.
    leaves.meshes[0].flagsB = kObjectFlagFullScaleUV;
    return {{"rigid.msh", MeshImage(rigid)}, {"skinned.msh", MeshImage(skinned)}, {"leaves.msh", MeshImage(leaves)},
            {"empty.msh", MeshImage(MeshFileDescription{})}};
}

// `declared` goes into the header as given and is not checked against the number of targets, which
// lets a caller build a header that disagrees with its chunks.
std::vector<ChunkContent> MorphChunks(int32_t declared, const std::string& base,
                                      const std::vector<std::string>& targets, int vertices)
{
    std::vector<ChunkContent> chunks{{"Header", 0, {U32Array(uint32_t(declared)), StringArray(base)}}};
    // Four bytes per vertex, each at 128, the middle of the byte range, which stands for no
    // movement. Both arrays of a target use the same values.
    const std::vector<uint8_t> values(size_t(vertices) * 4, 128);
    for (const std::string& name : targets)
        chunks.push_back({"MorphTargetDX", 0, {StringArray(name), U32Array(CalcStringCRC32(name.c_str())),
                                               FloatArray(1.0f), values, values}});
    return chunks;
}

std::vector<NamedInput> MorphFuzzSeeds()
{
    // Joins the two texts of one input. The length prefix has 16 bits, so `def` must stay below
    // 65536 bytes for the split to come out right.
    const auto input = [](const std::string& def, const std::vector<ChunkContent>& qmt) {
        ByteWriter bytes;
        bytes.u16(uint16_t(def.size()));
        bytes.bytes(def.data(), def.size());
        const std::vector<uint8_t> image = BuildChunkFile(qmt).bytes;
        bytes.bytes(image.data(), image.size());
        return bytes.buffer();
    };
    // The entries form a chain: beam names grin, which itself names smile, so beam is reached only
    // through another virtual target.
    const std::string virtuals = "#VirtualMorphTargets\n{\ngrin = \"smile\"\nbeam = \"grin\"\n}\n";
    return {{"two_targets.bin", input("", MorphChunks(2, "face", {"smile", "frown"}, 4))},
            {"virtual.bin", input(virtuals, MorphChunks(1, "face", {"smile"}, 4))},
            {"short_header.bin", input("", MorphChunks(9, "face", {"smile"}, 4))}};
}

MeshFileDescription ContainerStateMesh(int which)
{
    MeshFileDescription file;
    file.meshes = {QuadMesh(which == 0 ? "a" : "b", 1.0f)};
    file.bones = {Bone("root", "", VECTOR3(0))};
    return file;
}

std::vector<NamedInput> ContainerStateFuzzSeeds()
{
    // The indices count from 1, so 3 is the name without a file. A first byte of 255 announces a
    // 16-bit count, low byte first: {255, 2, 0, 1, 2} says the same as {2, 1, 2}.
    return {{"two_files.bin", {2, 1, 2}}, {"one_file.bin", {1, 2}}, {"none.bin", {0}},
            {"missing_file.bin", {1, 3}}, {"wide_count.bin", {255, 2, 0, 1, 2}}};
}

// ---- The setting

MeshFixture::MeshFixture() { meshes = std::make_unique<MeshFileManager>(loader()); }

// Jobs are drained first, and containers go before the manager of the files they use. The
// materials member is destroyed only after this body, so the loader outlives all these steps.
MeshFixture::~MeshFixture()
{
    loader().waitForCompleteAllJobs();
    MeshContainer::DestroyAll();
    meshes.reset();
    MorphTargets::destroyAll();
}

void MeshFixture::Write(const std::string& relative, const MeshFileDescription& description)
{
    Write(relative, MeshImage(description));
}

void MeshFixture::Write(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    materials.harness.roots.data().write(relative, bytes);
    platform::PathResolver::Invalidate();
}

MeshFile* MeshFixture::Load(const char* name) { return meshes->createAndLoad(name, 1); }

void MeshFixture::CopyDemoCrate(const char* models) { CopyDemoModels(models, "demo", {"crate.msh", "crate_lod2.msh"}); }

void MeshFixture::CopyDemoModels(const char* models, const char* folder, std::initializer_list<const char*> files)
{
    namespace fs = std::filesystem;
    // The source folder is always spelled "Models", while the copy takes the caller's spelling.
    // Overwriting lets a test call this for several folders, although the shared materials and
    // property sets are copied again each time.
    const fs::path demo = BinaryDir() / "demo_data";
    const fs::path data = materials.harness.roots.data().path();
    fs::create_directories(data / models / folder);
    for (const char* file : files)
        fs::copy_file(demo / "Models" / folder / file, data / models / folder / file, fs::copy_options::overwrite_existing);
    for (const char* shared : {"materials", "propsets"})
        fs::copy(demo / shared, data / shared, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    platform::PathResolver::Invalidate();
}

}  // namespace tvk::test
