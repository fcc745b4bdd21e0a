// The ".qmt" generator: morph targets modelled as extra meshes of a mesh file ("<...>_<base>.msh":
// the base mesh and targets whose names contain the base's name) become the deltas of a morph
// target file beside it.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/MeshFile.h"
#include "anim/MeshFormat.h"
#include "anim/MorphTargets.h"
#include "files/FileObject.h"
#include "files/MeshFileManager.h"
#include "files/ResourceNames.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"

namespace {

using tvk::mesh_format::kExtensionLength;

// A component as long as the scale packs to 127 or -127, so both signs reach equally far and -128
// is not used.
constexpr float kPackRange = 127.0f;
// A displacement shorter than this share of the scale packs to zero.
constexpr float kDeadZone = 1.0f / 128.0f * 0.5f;
// Moves a signed byte into 0 to 255: -127 becomes 1, 0 becomes 128, 127 becomes 255.
constexpr int32_t kBias = 128;
constexpr uint32_t kGeneratorLevel = 2;

// Writes one target chunk in the order MorphTargets::Read takes it back: name, CRC, scale,
// positions, normals. Each is an array of its own, because the reader works out the vertex count
// from the length of the positions array. `bytes` is the size of each of the two vertex arrays,
// not of both together.
void WriteTarget(UChunkFile& file, const char* chunk, const char* name, float scale, const void* positions,
                 const void* normals, int bytes)
{
    file.CreateChunk(chunk, UChunkFile::kAnyId);
    file.WriteString(name);
    uint8_t word[4];
    tvk::StoreLE32(word, CalcStringCRC32(name));
    file.WriteArray(word, 4);
    tvk::StoreLEFloat(word, scale);
    file.WriteArray(word, 4);
    file.WriteArray(positions, bytes);
    file.WriteArray(normals, bytes);
    file.CloseChunk();
}

// The base name: what lies between the path's last '_' (or its folder) and its extension.
std::string BaseName(const char* path)
{
    const size_t length = std::strlen(path);
    if (length < kExtensionLength) return {};
    const std::string stem(path, length - kExtensionLength);
    // The underscore is looked for first and a folder separator is the fallback: a stem
    // "meshes/head_jaw" gives "jaw", and "meshes/jaw" gives "jaw" too.
    size_t start = stem.find_last_of('_');
    if (start == std::string::npos) start = stem.find_last_of("\\/");
    return start == std::string::npos ? stem : stem.substr(start + 1);
}

// Gives the mesh file back to its manager (one user less).
struct MeshUse {
    // Both pointers are borrowed. The destructor gives the mesh back on every way out of the
    // generator, early returns included.
    MeshFileManager* manager;
    MeshFile* mesh;
    ~MeshUse()
    {
        if (manager && mesh) manager->unload(mesh, false);
    }
};

struct Arrays {
    std::unique_ptr<VECTOR3[]> positions;
    std::unique_ptr<VECTOR3[]> normals;
    int32_t count = 0;
};

// The geometry set hands out two arrays through raw pointers; they are adopted at once, so they
// are freed with delete[] when the result goes out of scope.
Arrays TakeArrays(const GeometrySet& set, int32_t block)
{
    VECTOR3* positions = nullptr;
    VECTOR3* normals = nullptr;
    Arrays arrays;
    set.GetPositionNormalArray(block, &positions, &normals, &arrays.count);
    arrays.positions.reset(positions);
    arrays.normals.reset(normals);
    return arrays;
}

}  // namespace

// Works in two passes, because packing needs the longest displacement of the whole target before
// the first vertex can be packed. The matrix is applied to the target alone, so the base arrays
// must already be in the space it leads to. All input and output arrays must hold n elements; with
// n of 0 or less the scale comes back as 0 and nothing is written to them.
void MorphTargets::GenerateMorphTarget(int32_t n, const VECTOR3* basePositions, const VECTOR3* baseNormals,
                                       const VECTOR3* targetPositions, const VECTOR3* targetNormals,
                                       PACKED_8BIT_VECTOR* outPositions, PACKED_8BIT_VECTOR* outNormals, float& scale,
                                       const MATRIX4& matrix)
{
    std::unique_ptr<VECTOR3[]> moved(new VECTOR3[size_t(n > 0 ? n : 1)]);
    std::unique_ptr<VECTOR3[]> turned(new VECTOR3[size_t(n > 0 ? n : 1)]);
    scale = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        mtTransform(matrix, targetPositions[i], moved[i]);
        mtTransform3(matrix, targetNormals[i], turned[i]);
        scale = std::fmax(scale, mtLength(moved[i] - basePositions[i]));
    }
    for (int32_t i = 0; i < n; ++i) {
        VECTOR3 d = moved[i] - basePositions[i];
        // With a scale of 2 the limit is 2 / 256 = 0.0078, about half of one packed step (2 / 127
        // = 0.0157).
        if (scale * kDeadZone > mtLength(d)) d = VECTOR3(0.0f);
        // With no movement at all every delta is zero.
        const float k = scale > 0.0f ? kPackRange / scale : 0.0f;
        // The conversion cuts towards zero: with a scale of 2, k is 63.5 and a movement of 0.5
        // gives 31.75, stored as 31, which stands for 31 * 2 / 127 = 0.488.
        outPositions[i] = {int8_t(d.x * k), int8_t(d.y * k), int8_t(d.z * k)};
        // Components of two unit normals differ by at most 2, so the difference is halved to fit
        // the byte: -2 packs to -127 and 1 to 63. Unlike positions, normals use this fixed range
        // and not the scale, so the base normals must have unit length.
        const VECTOR3 e = Normalize(turned[i]) - baseNormals[i];
        outNormals[i] = {int8_t(e.x * 0.5f * kPackRange), int8_t(e.y * 0.5f * kPackRange), int8_t(e.z * 0.5f * kPackRange)};
    }
}

void MorphTargets::GenerateDxDataFormat(int32_t n, const PACKED_8BIT_VECTOR* positions,
                                        const PACKED_8BIT_VECTOR* normals, uint32_t* outPositions,
                                        uint32_t* outNormals)
{
    const auto biased = [](const PACKED_8BIT_VECTOR& v) {
        // The sum is done in int and lies in 0 to 255, so no component spills into its neighbour's
        // byte: (-127, 0, 127) becomes 0x00FF8001.
        return uint32_t(v.x + kBias) | (uint32_t(v.y + kBias) << 8) | (uint32_t(v.z + kBias) << 16);
    };
    for (int32_t i = 0; i < n; ++i) {
        outPositions[i] = biased(positions[i]);
        outNormals[i] = biased(normals[i]);
    }
}

bool MorphTargets::GenerateMorphTargetsFromMesh(const char* meshPath)
{
    MeshFileManager* manager = MeshFileManager::getInstance();
    if (!meshPath || !manager) return false;
    const std::string base = BaseName(meshPath);
    tvk::ResourceName output;
    const size_t length = std::strlen(meshPath);
    // The empty check has to come first: BaseName returns an empty text for a path shorter than
    // the extension, and the subtraction would wrap around for such a path.
    if (base.empty() || length - kExtensionLength > tvk::ResourceName::kMaxLength ||
        !output.assign(std::string(meshPath, length - kExtensionLength).c_str()) || !output.append(".qmt"))
        return false;
    MeshFile* mesh = g_is_editor_version ? manager->createAndLoad(meshPath, kGeneratorLevel)
                                         : manager->loadAsync(meshPath, kGeneratorLevel, 0);
    if (!mesh) return false;
    const MeshUse use{manager, mesh};
    const int32_t baseIndex = mesh->GetObjectIndexByName(base.c_str());
    // The index also serves as a block index of the geometry set below, so an object beyond the
    // meshes is refused even when its name matches.
    if (baseIndex < 0 || baseIndex >= mesh->GetMeshCount()) return false;

    FileObject::CreatePathRecursive(output.c_str(), true);
    // Opened after the mesh and its base have been found, so the refusals above leave an existing
    // output file alone.
    UChunkFile file(output.c_str(), CFM_WRITE);
    if (!file.IsValid()) return false;
    file.CreateChunk(kHeaderChunk, UChunkFile::kAnyId);
    uint8_t count[4];
    // An upper limit, since meshes whose names lack the base's name are counted but get no chunk.
    // With five meshes, one of them the base and one unrelated, this says 4 while three chunks of
    // each kind follow; Read takes the smaller number.
    tvk::StoreLE32(count, uint32_t(mesh->GetMeshCount() - 1));
    file.WriteArray(count, 4);
    file.WriteString(mesh->GetObjectName(baseIndex));
    file.CloseChunk();

    const GeometrySet& set = *mesh->GetGeometrySet();
    const Arrays baseArrays = TakeArrays(set, baseIndex);
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
    const OBJECT_HEADER* header = mesh->GetObjectHeader(baseIndex);
    // The matrix takes the base's position and rotation, not its scale. For other object types the
    // identity leaves the target's vertices as they are.
    if (header->type == MOT_SKINNED_MESH) mtMatrixFromAffineParts(matrix, header->position, header->rotation);
    for (int32_t j = 0; j < mesh->GetMeshCount(); ++j) {
        const char* name = mesh->GetObjectName(j);
        if (j == baseIndex || !std::strstr(name, base.c_str())) continue;
        const Arrays target = TakeArrays(set, j);
        // Vertices are paired by index, so a delta has a meaning only when both meshes have the
        // same number of them.
        if (target.count != baseArrays.count) {
            // Nothing of a file that cannot be whole is left behind.
            file.HardCloseFile();
            return false;
        }
        const int32_t n = target.count;
        const size_t count = static_cast<size_t>(n);
        std::vector<PACKED_8BIT_VECTOR> positions(count), normals(count);
        float scale = 0.0f;
        GenerateMorphTarget(n, baseArrays.positions.get(), baseArrays.normals.get(), target.positions.get(),
                            target.normals.get(), positions.data(), normals.data(), scale, matrix);
        std::vector<uint32_t> dxPositions(count), dxNormals(count);
        GenerateDxDataFormat(n, positions.data(), normals.data(), dxPositions.data(), dxNormals.data());
        // The DX buffers hold four bytes a vertex and the console buffers three, so 100 vertices
        // give arrays of 400 and 300 bytes. The PS2 and Wii chunks get the same bytes.
        tvk::ByteWriter dxp, dxn, cp, cn;
        for (int32_t v = 0; v < n; ++v) {
            dxp.u32(dxPositions[size_t(v)]);
            dxn.u32(dxNormals[size_t(v)]);
            for (int8_t c : {positions[size_t(v)].x, positions[size_t(v)].y, positions[size_t(v)].z}) cp.u8(uint8_t(c));
            for (int8_t c : {normals[size_t(v)].x, normals[size_t(v)].y, normals[size_t(v)].z}) cn.u8(uint8_t(c));
        }
        WriteTarget(file, kTargetChunkDX, name, scale, dxp.buffer().data(), dxn.buffer().data(), int(dxp.size()));
        WriteTarget(file, kTargetChunkPS2, name, scale, cp.buffer().data(), cn.buffer().data(), int(cp.size()));
        WriteTarget(file, kTargetChunkWii, name, scale, cp.buffer().data(), cn.buffer().data(), int(cp.size()));
    }
    return file.CloseChunkFile();
}
