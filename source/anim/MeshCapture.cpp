// Console mesh stream capture: while a PS2 or Wii stream is created, a mesh is recorded as its
// console files (".p2m" / ".wmh", their level siblings, console morph targets, materials and the
// physics side file) instead of its ".msh". The files are read through so that the capture records
// them; no drawable data is built, and the mesh file keeps only its counts and names until the
// morph-target capture empties them. Also the object removal of stripped console meshes.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "anim/MeshCapture.h"
#include "anim/MeshFile.h"
#include "anim/MeshFormat.h"
#include "anim/MorphTargets.h"
#include "files/DataStreamer.h"
#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/MaterialManager.h"
#include "files/ResourceNames.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "materials/Material.h"
#include "physics/PhyWorld.h"

namespace {

using tvk::mesh_format::kHeaderSize;
using tvk::mesh_format::kEverywhere;
using tvk::mesh_format::kExtensionLength;
using tvk::mesh_format::kSideFilePiece;
using tvk::mesh_format::kPlatformWords;

// A batch of 62 triangles takes 64 strip indices, since a strip needs two indices before its first
// triangle.
constexpr int32_t kStripBatchTriangles = 62;

// The comparison is case-sensitive, unlike the test for "head" in ConsoleMorphTargetPath.
bool IsOneOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Arrays lie one after another in the chunk, so the count must match the layout for the kind of
// mesh; one too few or too many and the following reads start at the wrong array.
void Skip(UChunkFile& file, int count)
{
    for (int i = 0; i < count; ++i) file.SkipNextArray();
}

// The stored length is compared with the record size before reading, so an array of another size
// is refused instead of being read in part or past the buffer.
bool ReadRecord(UChunkFile& file, tvk::ObjRecord& record)
{
    uint8_t bytes[tvk::ObjRecord::kSize];
    if (file.GetCurrentArrayLength() != int(sizeof bytes) || !file.GetNextArray(bytes, int(sizeof bytes))) return false;
    record.Read(bytes);
    return true;
}

// The next array as a name: terminated within a name buffer.
char* ReadName(UChunkFile& file)
{
    // The stored length includes the terminator, so "head" takes 5 bytes and an empty name takes
    // 1. The caller gets a new[] buffer; a length out of range, a failed read or a missing
    // terminator gives null, with nothing left allocated.
    const int length = file.GetCurrentArrayLength();
    if (length < 1 || length > int(MeshFile::kNameBufferSize)) return nullptr;
    auto* name = new char[size_t(length)];
    if (!file.GetNextArray(name, length) || name[length - 1] != '\0') {
        delete[] name;
        return nullptr;
    }
    return name;
}

// "<name minus its last four characters><suffix>".
bool Stem(const char* name, const char* suffix, tvk::ResourceName& out)
{
    // A null name counts as length 0 and fails along with names shorter than an extension.
    // "hero.p2m" with "_strip.def" becomes "hero_strip.def". The length is tested before the stem
    // is assigned, and the suffix may still fail to fit, which also gives false.
    const size_t length = name ? std::strlen(name) : 0;
    if (length < kExtensionLength || length - kExtensionLength > tvk::ResourceName::kMaxLength) return false;
    return out.assign(std::string(name, length - kExtensionLength).c_str()) && out.append(suffix);
}

}  // namespace

namespace tvk {

// Rounds up to whole batches. 100 indices are 98 triangles: (98 + 61) / 62 = 2 batches, the last
// with 36 triangles and so 38 indices. 64 indices are exactly 62 triangles: 1 batch and a last
// length of 0. Two indices or fewer hold no triangle and give 0 for both, so a last length of 0
// means a full batch only when the batch count is not 0.
void StripBatches(int32_t indexCount, int32_t& batches, int32_t& lastLength)
{
    const int32_t triangles = indexCount - 2;
    if (triangles <= 0) {
        batches = lastLength = 0;
        return;
    }
    batches = (triangles + kStripBatchTriangles - 1) / kStripBatchTriangles;
    const int32_t rest = triangles % kStripBatchTriangles;
    // A full last batch records 0.
    lastLength = rest == 0 ? 0 : rest + 2;
}

// For the file "chars\hero.wmh" and the object "body" the result is "chars\hero_body.qmt". On the
// PS2 the object "Head" of "chars\hero.p2m" gives "chars\Head.qmt", which every mesh in that
// folder shares; the object's own spelling is kept.
bool ConsoleMorphTargetPath(const char* fileName, const char* object, bool wii, bool shared, ResourceName& out)
{
    ResourceName stem;
    if (!Stem(fileName, "", stem)) return false;
    if (!wii && (shared || strcasecmp(object, "head") == 0)) {
        // The folder and the object's name.
        const char* slash = std::strrchr(stem.c_str(), '\\');
        // The + 1 keeps the backslash, so the object's name can follow directly. A path without a
        // backslash gets an empty folder.
        const std::string folder = slash ? std::string(stem.c_str(), size_t(slash - stem.c_str()) + 1) : std::string();
        return out.assign(folder.c_str()) && out.append(object) && out.append(".qmt");
    }
    return out.assign(stem.c_str()) && out.append("_") && out.append(object) && out.append(".qmt");
}

}  // namespace tvk

// Reads the chunks in their stored order: header, meshes, bones, dummies. The new names are
// gathered in a local table and the members are replaced only once everything has been read, so a
// failure part way leaves the old tables and counts in place. The file name is already changed by
// then, though.
bool MeshFile::StreamGeometrySet(const char* name, uint32_t loadGroup, bool wii)
{
    tvk::ResourceName path;
    if (!path.assign(name) || !path.replaceExtension(wii ? "wmh" : "p2m")) return false;
    UChunkFile file(path.c_str(), CFM_READ);
    uint8_t header[kHeaderSize];
    if (!file.IsValid() || !file.OpenChunk("header", UChunkFile::kAnyId, COT_NAME) ||
        file.GetCurrentArrayLength() != kHeaderSize || !file.GetNextArray(header, kHeaderSize))
        return false;
    SetFileName(name);
    const uint8_t version = header[0];
    // The four counts are little-endian 16-bit values at offsets 1, 3, 5 and 7, right behind the
    // version byte. Rigid meshes come before skinned ones, and the names table keeps the order
    // meshes, bones, dummies that the later loops index by.
    const int32_t rigid = tvk::LoadLE16(header + 1), skinned = tvk::LoadLE16(header + 3);
    const int32_t bones = tvk::LoadLE16(header + 5), dummies = tvk::LoadLE16(header + 7);
    const int32_t meshes = rigid + skinned, objects = meshes + bones + dummies;
    auto names = std::make_unique<ADDITIONAL_DATA[]>(size_t(objects > 0 ? objects : 1));
    std::vector<RENDER_BLOCK> blocks(static_cast<size_t>(meshes));
    MaterialManager* materials = MaterialManager::getInstance();
    const Resource::Category category = m_level == 1 ? 0 : 1;
    for (int32_t i = 0; i < meshes; ++i) {
        tvk::ObjRecord record;
        // The first chunk of a kind is found by its name and the following ones are simply the
        // next in the file, so the counts in the header must agree with the chunks.
        const bool opened = i == 0 ? file.OpenChunk("mesh", UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadRecord(file, record) || !(names[i].name = ReadName(file))) return false;
        char material[kNameBufferSize];
        if (file.GetNextString(material, int(sizeof material)) < 0) return false;
        RENDER_BLOCK& block = blocks[size_t(i)];
        // The material request is made for its effect on the capture; the blocks that receive the
        // pointers are local. The editor loads at once when there is no load group, while the
        // other cases queue the load under the group.
        if (materials) {
            if (wii) block.material = materials->loadAsync(material, category, loadGroup, nullptr, isTemporaryResource());
            else if (g_is_editor_version && loadGroup == 0) block.material = materials->load(material, category, nullptr, false);
            else block.material = materials->loadAsync(material, category, loadGroup, nullptr, false);
        }
        const bool isSkinned = i >= rigid;
        // From here the arrays are passed over without being kept, and their number depends on
        // platform and kind. A PS2 mesh has 5, and 3 more when skinned.
        if (!wii) {
            tvk::StripBatches(record.triangleCount, block.stripBatchCount, block.lastStripBatchLength);
            block.stripBatches = new int32_t[size_t(block.stripBatchCount > 0 ? block.stripBatchCount : 1)]();
            Skip(file, 5);
            if (isSkinned) Skip(file, 3);
        } else if (isSkinned) {
            block.type = RBT_SKINNED;
            // A skinned Wii mesh has 10 arrays from version 2 on and 9 before that.
            Skip(file, 2 + (version > 1 ? 6 : 5) + 2);
        } else {
            // Rigid Wii meshes with these exact object names are laid out differently: cards have
            // 2 arrays, branches 5 and plain rigid meshes 6. The type has to be chosen before the
            // skip, which depends on it.
            const char* object = names[i].name;
            block.type = IsOneOf(object, {"branches", "fronds", "mesh_leaves"}) ? RBT_WII_BRANCHES
                         : IsOneOf(object, {"card_leaves"})                       ? RBT_WII_CARDS
                                                                                  : RBT_RIGID;
            block.box = record.box;
            Skip(file, block.type == RBT_WII_CARDS ? 2 : block.type == RBT_WII_BRANCHES ? 5 : 6);
        }
    }
    for (int32_t b = 0; b < bones; ++b) {
        tvk::ObjRecord record;
        const bool opened = b == 0 ? file.OpenChunk("bone", UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadRecord(file, record) || !(names[meshes + b].name = ReadName(file))) return false;
        // One more array follows the bone's name and is passed over; dummies have none.
        Skip(file, 1);
    }
    for (int32_t d = 0; d < dummies; ++d) {
        tvk::ObjRecord record;
        const bool opened = d == 0 ? file.OpenChunk("dummy", UChunkFile::kAnyId, COT_NAME) : file.OpenNextChunk();
        if (!opened || !ReadRecord(file, record) || !(names[meshes + bones + d].name = ReadName(file))) return false;
    }
    // Only the names and counts stay; the blocks, records and matrices were for the capture.
    FreeTables();
    m_names = std::move(names);
    m_object_count = objects;
    m_mesh_count = meshes;
    m_bone_count = bones;
    m_dummy_count = dummies;
    if (!wii) {
        tvk::ResourceName strip;
        // The list of objects to strip lies next to the mesh: "hero.p2m" looks for
        // "hero_strip.def". It is applied last because it edits the names and counts stored just
        // above.
        if (Stem(path.c_str(), "_strip.def", strip)) StripPS2(strip.c_str());
    }
    return true;
}

// The two "_hb" names are removed whether or not the definition file exists. After that the
// commands of the first section are read, each command name being the name of an object to remove.
void MeshFile::StripPS2(const char* defFile)
{
    // Removing by name drops the name only: the capture keeps nothing else of the objects.
    const auto remove = [this](const char* name) {
        // The names behind the removed one move down a place, so the table stays dense and in
        // order, and the emptied last entry is cleared. The mesh count falls only when the index
        // lies among the meshes, which come first. An unknown name changes nothing.
        const int32_t index = GetObjectIndexByName(name);
        if (index < 0) return;
        for (int32_t k = index; k + 1 < m_object_count; ++k) m_names[k] = std::move(m_names[k + 1]);
        m_names[m_object_count - 1] = ADDITIONAL_DATA();
        if (index < m_mesh_count) --m_mesh_count;
        --m_object_count;
    };
    remove("L_hb");
    remove("R_hb");
    DefFileObject strip(defFile, false);
    if (!strip.IsValid() || !strip.OpenNextSection()) return;
    while (strip.OpenNextCommand())
        if (const char* name = strip.GetCommandName()) remove(name);
}

// Rebuilds the headers, names and bone matrices without the listed objects, keeping the order of
// the rest. Indices refer to the table as it was on entry, so all of them are marked before
// anything moves. Duplicates and indices out of range do no harm: with 5 objects, the list 1, 1, 9
// removes one and keeps 4.
void MeshFile::StripObjects(const int32_t* indices, int32_t count)
{
    if (!indices || !m_headers || !m_names) return;
    std::vector<bool> removed(size_t(m_object_count), false);
    for (int32_t i = 0; i < count; ++i)
        if (indices[i] >= 0 && indices[i] < m_object_count) removed[size_t(indices[i])] = true;
    int32_t kept = 0;
    for (bool gone : removed) kept += gone ? 0 : 1;
    auto headers = std::make_unique<OBJECT_HEADER[]>(size_t(kept > 0 ? kept : 1));
    auto names = std::make_unique<ADDITIONAL_DATA[]>(size_t(kept > 0 ? kept : 1));
    std::unique_ptr<MATRIX4[]> matrices;
    // Three cursors run along: next is the new object slot, bone the new matrix slot and oldBone
    // the old matrix slot. With bones A, B, C and B removed, A takes old matrix 0 and C takes old
    // matrix 2 into new slot 1.
    int32_t next = 0, bone = 0, oldBone = 0, bonesKept = 0;
    for (int32_t i = 0; i < m_object_count; ++i)
        if (!removed[size_t(i)] && m_headers[i].type == MOT_BONE) ++bonesKept;
    if (bonesKept > 0) matrices = std::make_unique<MATRIX4[]>(size_t(bonesKept));
    for (int32_t i = 0; i < m_object_count; ++i) {
        OBJECT_HEADER& header = m_headers[i];
        // Taken before the header's type is overwritten below, so that a removed bone still moves
        // oldBone forward.
        const bool isBone = header.type == MOT_BONE;
        if (removed[size_t(i)]) {
            if (header.type == MOT_RIGID_MESH || header.type == MOT_SKINNED_MESH) --m_mesh_count;
            else if (header.type == MOT_DUMMY) --m_dummy_count;
            else if (isBone) --m_bone_count;
            header.type = MOT_REMOVED;
        } else {
            headers[next] = header;
            names[next] = std::move(m_names[i]);
            // A kept bone keeps its matrix.
            if (isBone) matrices[bone++] = m_bone_matrices ? m_bone_matrices[oldBone] : MATRIX4::IdentityMatrix;
            ++next;
        }
        if (isBone) ++oldBone;
    }
    m_headers = std::move(headers);
    m_names = std::move(names);
    m_bone_matrices = std::move(matrices);
    m_object_count = kept;
}

// Needs the names and mesh count left by StreamGeometrySet, and ends by dropping them, so it can
// run once per read mesh. The MorphTargets object is a throwaway: reading the file is what
// matters. Objects without a name, or without a morph file, are passed over.
void MeshFile::StreamMorphTargets(bool wii)
{
    for (int32_t i = 0; i < m_mesh_count; ++i) {
        const char* object = GetObjectName(i);
        tvk::ResourceName path;
        if (!*object || !tvk::ConsoleMorphTargetPath(GetFileName(), object, wii, s_shared_morph_targets, path)) continue;
        if (!FileObject::FileExists(path.c_str(), kEverywhere, kEverywhere)) continue;
        MorphTargets console;
        if (wii) console.StreamMorphTargetsWII(path.c_str());
        else console.StreamMorphTargetsPS2(path.c_str());
    }
    m_names.reset();
    m_object_count = m_mesh_count = 0;
}

// Returns false only when the path cannot be built or the main mesh cannot be read; failures in
// the levels, morph targets or physics side file do not change the result.
bool MeshFile::StreamMeshFile(uint32_t loadGroup, bool wii)
{
    tvk::ResourceName path;
    if (!path.assign(GetBaseFileName())) return false;
    path.normalize();
    if (!path.replaceExtension(wii ? "wmh" : "p2m")) return false;
    // The resource is prepared under its normalized console name before the first read, so the
    // same string must be used for both.
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path.c_str());
    if (!StreamGeometrySet(path.c_str(), loadGroup, wii)) {
        LOG("mesh: the console mesh \"%s\" cannot be read", path.c_str());
        return false;
    }
    SetBaseFileName(path.c_str());
    StreamMorphTargets(wii);
    // A missing level does not end the search, so a mesh may have "_lod2" without "_lod1".
    // "hero.wmh" gives "hero_lod1.wmh" for the first level.
    for (int32_t d = 1; d <= kMaxLevel; ++d) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_lod%d.%s", int(d), wii ? "wmh" : "p2m");
        tvk::ResourceName level;
        if (!Stem(path.c_str(), suffix, level) || !FileObject::FileExists(level.c_str(), kEverywhere, kEverywhere)) continue;
        auto* lod = new MeshFile(m_level, true, false);
        lod->SetFileName(level.c_str());
        lod->SetBaseFileName(level.c_str());
        if (lod->StreamGeometrySet(level.c_str(), 0, wii)) {
            // The level takes the main mesh's base name, but its file name remains its own, and
            // that is what the morph-target path is built from: "hero_lod1_body.qmt".
            lod->SetBaseFileName(GetBaseFileName());
            lod->StreamMorphTargets(wii);
        }
        delete lod->GetGeometrySet();
    }
    char folder[tvk::ResourceName::kBufferSize], name[tvk::ResourceName::kBufferSize];
    char extension[tvk::ResourceName::kBufferSize];
    // The length test makes sure each part of the split path fits its buffer, and the platform
    // number is checked before it indexes the word table. If either fails, only the side file is
    // skipped.
    if (std::strlen(GetFileName()) < sizeof folder && g_saving_platform < std::size(kPlatformWords)) {
        SplitPath(GetFileName(), folder, name, extension);
        char side[2 * tvk::ResourceName::kBufferSize + 16];
        std::snprintf(side, sizeof side, "%s%s_%s.hkp", folder, name, kPlatformWords[g_saving_platform]);
        // On the Wii a missing side file ends the capture here with success, so the physics system
        // below is not loaded either.
        if (wii && !FileObject::FileExists(side, kEverywhere, kEverywhere)) return true;
        if (wii)
            if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(side);
        FileObject file(side, FOM_READ);
        uint8_t piece[kSideFilePiece];
        // The data is thrown away piece by piece; reading to the end is the whole purpose of the
        // loop.
        while (file.IsValid() && file.Read(piece, kSideFilePiece) > 0) {
        }
    }
    // The flag is off while the physics system is loaded and unloaded again, then set only if it
    // was set before, so a caller that was not recording does not start to.
    const bool recording = g_stream_recording.load();
    g_stream_recording.store(false);
    if (PhyWorld* world = PhyWorld::GetExisting()) {
        world->LoadPhySystem(this, GetFileName());
        world->UnloadPhySystem(this);
    }
    if (recording) g_stream_recording.store(true);
    return true;
}
