/*
 * Keeps one model's object tables (headers, names, bone matrices) and the link to its drawable
 * data. The constructor ties the file to a geometry set by pointers in both directions; blocks and
 * detail levels are reached through that set. `InitHeaders` comes first: it sizes the tables, and
 * the setters after it write nothing for an index outside them. Readers answer null, -1 or an
 * empty name when tables or index are missing, so an unloaded file can still be queried.
 * `moveMeshFileData` hands a loaded file's contents to another and leaves the source empty.
 */
#include "anim/MeshFile.h"

#include <cstdio>
#include <cstring>

#include "anim/MorphTargets.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/ObjectCreator.h"
#include "files/ResourceNames.h"
#include "physics/PhySystemData.h"
#include "physics/PhyWorld.h"

namespace {

// Four rows of three 4-byte floats: 4 * 3 * 4 = 48.
constexpr int kBoneMatrixBytes = 48;

std::unique_ptr<char[]> CopyName(const char* name)
{
    if (!name) return nullptr;
    const size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    return copy;
}

}  // namespace

MeshFile::MeshFile(uint32_t level, bool isLOD, bool resourceFlag) : Resource(resourceFlag, 0), m_level(level)
{
    m_geometry = g_object_creator ? g_object_creator->CreateGeometrySet() : nullptr;
    // Tools and tests run without a platform creator: the plain set is the PC's.
    if (!m_geometry) m_geometry = new GeometrySet();
    m_geometry->SetMeshFile(this);
    m_geometry->SetIsLOD(isLOD);
}

MeshFile::~MeshFile()
{
    // Bodies may still use the description, so the world is told before the file goes; without a
    // world there is nobody to tell.
    if (m_phy_data)
        if (PhyWorld* world = PhyWorld::GetExisting()) world->UnloadPhySystem(this);
    // The geometry set deletes its mesh file: it is on its way out when this runs.
    if (m_geometry && m_geometry->GetMeshFile() == this) m_geometry->SetMeshFile(nullptr);
}

void MeshFile::SetFileName(const char* name)
{
    m_file_name = CopyName(name);
    // The key is taken through the getter, so a null name is hashed as "" and not as a null
    // pointer.
    m_file_name_crc = CalcStringCRC32(GetFileName());
}

void MeshFile::SetBaseFileName(const char* name)
{
    m_base_file_name = CopyName(name);
    m_base_file_name_crc = CalcStringCRC32(GetBaseFileName());
}

// Takes a bone number, not an object index: with 2 meshes, object 4 is bone 2.
const MATRIX4* MeshFile::GetBoneMatrix(int32_t bone) const
{
    return m_bone_matrices && bone >= 0 && bone < m_bone_count ? &m_bone_matrices[bone] : nullptr;
}

const OBJECT_HEADER* MeshFile::GetObjectHeader(int32_t index) const
{
    return m_headers && index >= 0 && index < m_object_count ? &m_headers[index] : nullptr;
}

const ADDITIONAL_DATA* MeshFile::GetAdditionalData(int32_t index) const
{
    return m_names && index >= 0 && index < m_object_count ? &m_names[index] : nullptr;
}

const char* MeshFile::GetObjectName(int32_t index) const
{
    const ADDITIONAL_DATA* data = GetAdditionalData(index);
    return data && data->name ? data->name : "";
}

// Scans in object order, so a mesh wins over a bone or dummy of the same name. Objects without a
// name are passed over.
int32_t MeshFile::GetObjectIndexByName(const char* name) const
{
    if (!name) return -1;
    for (int32_t i = 0; m_names && i < m_object_count; ++i)
        if (m_names[i].name && tvk::EqualsNoCase(m_names[i].name, name)) return i;
    return -1;
}

// Stops at the mesh count: a bone with the same key is not found, and the result can be used
// directly as a render block index.
int32_t MeshFile::GetRenderBlockIndex(uint32_t crc) const
{
    for (int32_t i = 0; m_headers && i < m_mesh_count; ++i)
        if (m_headers[i].nameCRC == crc) return i;
    return -1;
}

int32_t MeshFile::GetRenderBlockIndex(const char* name) const { return name ? GetRenderBlockIndex(CalcStringCRC32(name)) : -1; }

MeshFile* MeshFile::GetLOD(int32_t level) const
{
    GeometrySet* set = m_geometry ? m_geometry->GetLOD(level) : nullptr;
    return set ? set->GetMeshFile() : nullptr;
}

void MeshFile::CheckMeshes() const
{
    for (int32_t i = 0; i < m_mesh_count; ++i) {
        const RENDER_BLOCK* block = m_geometry->GetRenderBlock(i);
        if (!block || block->vertexCount == 0 || block->triangleCount == 0)
            _LOG(0, 0, 0, "Incorrect mesh %s in file %s", GetObjectName(i), GetFileName());
    }
}

// Counts of 2 meshes, 5 bones and 1 dummy give 8 headers and 8 names but only 5 matrices. These
// start as identity, so a bone whose matrix is never read keeps a usable one.
void MeshFile::InitHeaders(int32_t meshes, int32_t bones, int32_t dummies)
{
    m_mesh_count = meshes;
    m_bone_count = bones;
    m_dummy_count = dummies;
    m_object_count = meshes + bones + dummies;
    m_headers = std::make_unique<OBJECT_HEADER[]>(size_t(m_object_count));
    m_names = std::make_unique<ADDITIONAL_DATA[]>(size_t(m_object_count));
    m_bone_matrices = bones > 0 ? std::make_unique<MATRIX4[]>(size_t(bones)) : nullptr;
    for (int32_t b = 0; b < bones; ++b) m_bone_matrices[b] = MATRIX4::IdentityMatrix;
}

void MeshFile::SetObjHeader(int32_t index, const tvk::ObjRecord& record, uint32_t type)
{
    if (!m_headers || index < 0 || index >= m_object_count) return;
    OBJECT_HEADER& header = m_headers[index];
    header.type = type;
    header.nameCRC = record.nameCRC;
    header.parentCRC = record.parentCRC;
    header.position = record.position;
    header.scale = VECTOR3(1.0f, 1.0f, 1.0f);
    // Negating x, y and z but not w gives the conjugate, which for a unit quaternion is the
    // opposite rotation: a record turned +90 degrees about z is kept as -90.
    header.rotation = QUAT(-record.rotation.x, -record.rotation.y, -record.rotation.z, record.rotation.w);
    header.flagsA = record.flagsA;
    header.flagsB = record.flagsB;
}

bool MeshFile::LoadAdditionalData(UChunkFile* file, int32_t index)
{
    if (!file || !m_names || index < 0 || index >= m_object_count) return false;
    const int length = file->GetCurrentArrayLength();
    // The length counts the terminator, so an empty name has length 1 and the longest has 259
    // characters.
    if (length < 1 || length > int(kNameBufferSize)) return false;
    auto name = std::make_unique<char[]>(size_t(length));
    if (!file->GetNextArray(name.get(), length) || name[size_t(length) - 1] != '\0') return false;
    // The table holds raw pointers. The old name is freed only once the new one has been read and
    // checked, so a failed read leaves it in place and a second load does not leak it.
    delete[] m_names[index].name;
    m_names[index].name = name.release();
    return true;
}

bool MeshFile::LoadBoneMatrix(UChunkFile* file, int32_t bone)
{
    uint8_t bytes[kBoneMatrixBytes];
    if (!file || !m_bone_matrices || bone < 0 || bone >= m_bone_count || file->GetCurrentArrayLength() != kBoneMatrixBytes ||
        !file->GetNextArray(bytes, kBoneMatrixBytes))
        return false;
    // The file has no fourth column; it keeps the identity's 0, 0, 0, 1. Row 3, column 1 is read
    // from byte (3 * 3 + 1) * 4 = 40.
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) matrix.m[r][c] = tvk::LoadLEFloat(bytes + (r * 3 + c) * 4);
    m_bone_matrices[bone] = matrix;
    return true;
}

// The counts fall to zero along with the tables, so loops bounded by them do nothing afterwards.
// Names, geometry set and physics description are untouched.
void MeshFile::FreeTables()
{
    m_headers.reset();
    m_names.reset();
    m_bone_matrices.reset();
    m_object_count = m_mesh_count = m_bone_count = m_dummy_count = 0;
}

void MeshFile::moveMeshFileData(MeshFile* from)
{
    if (!from || from == this) return;
    m_object_count = from->m_object_count;
    m_mesh_count = from->m_mesh_count;
    m_bone_count = from->m_bone_count;
    m_dummy_count = from->m_dummy_count;
    m_bone_matrices = std::move(from->m_bone_matrices);
    m_headers = std::move(from->m_headers);
    m_names = std::move(from->m_names);
    // The moves have emptied the source's tables but not its counts; this clears those too.
    from->FreeTables();
    m_geometry->moveGeometrySet(from->m_geometry);
    // The description was made for this file (its owner) while the other was read.
    if (from->m_phy_data) m_phy_data = from->m_phy_data;
    // Cleared so that the source's destructor does not unload the description this file has just
    // taken.
    from->m_phy_data = nullptr;
    setSize(from->getSize());
}

void MeshFile::Describe(char* out, size_t size) const
{
    int bodies = 0;
    if (m_phy_data) bodies = int(m_phy_data->records.size());
    char levels[64] = "";
    size_t used = 0;
    // `snprintf` returns the length it wanted to write, so after a cut `used` can pass 64; the
    // loop test then stops before the remaining size wraps round.
    for (int32_t k = 0; k < GeometrySet::kLevelCount && used < sizeof levels; ++k) {
        const GeometrySet* level = m_geometry->GetLOD(k);
        // A level slot that is null reads as "full". With only a first sibling on disk the list
        // begins "full, lod1, lod1", because coarser slots repeat the finer set.
        const int32_t index = level ? level->GetLODIndex() : 0;
        char name[16];
        if (index == 0) std::snprintf(name, sizeof name, "full");
        else std::snprintf(name, sizeof name, "lod%d", int(index));
        used += size_t(std::snprintf(levels + used, sizeof levels - used, "%s%s", k ? ", " : "", name));
    }
    std::snprintf(out, size, "%d blocks, %d bones, %d dummies, %d bodies, levels %s", int(m_geometry->GetRenderBlockCount()),
                  int(m_bone_count), int(m_dummy_count), bodies, levels);
}
