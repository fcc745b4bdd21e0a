// StaticLightingContainer: the lighting file set of a level (the ".lgt" chunk file, the lightmap
// files and the ambient-occlusion files), read in the game and written by the editor.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "materials/RenderableObject.h"
#include "materials/StaticLightingContainer.h"
#include "materials/StaticLightingIO.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"

namespace {

// The lightmap files' extensions, by platform (PC, Wii).
constexpr const char* kLightmapExtension[2] = {"dds", "wit"};
// Wii lighting types saved as vertex lighting, and the lightmapped one.
constexpr int32_t kWiiLightmapped = RenderableObject::WII_TYPE_LIGHTMAPPED;

// The four arguments are passed whatever the format uses, and printf formatting ignores surplus
// ones, so "%s%s.lgt" can be given 0 and "" for the last two. With `b` null it is left out of the
// argument list, and the format must then hold one %s before the %i.
std::string Format(const char* format, const char* a, const char* b, int32_t i, const char* extension)
{
    // A path longer than 1023 characters is cut off here, not rejected.
    char text[1024];
    if (b) std::snprintf(text, sizeof text, format, a, b, int(i), extension);
    else std::snprintf(text, sizeof text, format, a, int(i), extension);
    return text;
}

// The file's bytes; false when it cannot be opened.
bool ReadFile(const std::string& name, std::vector<uint8_t>& bytes)
{
    FileObject file(name.c_str(), FOM_READ);
    if (!file.IsValid()) return false;
    bytes = tvk::ReadWholeFile(file);
    return true;
}

// The named file, or (missing) the same under the older name without the level's name.
bool ReadLightmapFile(const char* folder, const char* name, int32_t i, const char* extension,
                      std::vector<uint8_t>& bytes)
{
    return ReadFile(Format("%s%s_lightmap%i.%s", folder, name, i, extension), bytes) ||
           ReadFile(Format("%slightmap%i.%s", folder, nullptr, i, extension), bytes);
}

// True only when the whole buffer was accepted and the close succeeded too. Close stands first in
// the return expression so that it runs even after a short write.
bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FileObject file(name.c_str(), FOM_WRITE);
    if (!file.IsValid()) return false;
    const bool written = file.Write(bytes.data(), uint32_t(bytes.size())) == int(bytes.size());
    return file.Close() && written;
}

// Appends a file name to the caller's error text, ", " between names, within its capacity.
void AppendError(char* errors, uint32_t capacity, const std::string& name)
{
    if (!errors || capacity == 0) return;
    // The text already there must be terminated or empty. The search stops at capacity - 1, so
    // `room` below cannot wrap. With capacity 16 and "a.dds" present, used is 5 and room 10; ",
    // b.dds" takes 7 and the terminator lands at index 12.
    const size_t used = strnlen(errors, capacity - 1);
    const std::string text = (used ? ", " : "") + name;
    const size_t room = capacity - 1 - used;
    const size_t count = std::min(room, text.size());
    std::memcpy(errors + used, text.data(), count);
    errors[used + count] = '\0';
}

// Builds the key that getObjectFromID resolves on loading. A mesh in a prefab is saved under the
// prefab's id plus the CRC of its own name, so renaming the mesh breaks the link to records
// already saved.
LIGHTING_OWNER OwnerOf(BaseObject* object)
{
    PrefabPosition* prefab = object->IsPrefab() ? object->GetOwnerPrefab() : nullptr;
    if (!prefab) return {object->GetID(), 0xFFFFFFFFu};
    const char* name = object->GetName();
    return {prefab->GetID(), name && *name ? CalcStringCRC32(name) : 0xFFFFFFFFu};
}

// A mesh object with a renderable object that draws a geometry set.
struct DrawnMesh {
    GeometricObject* mesh = nullptr;
    RenderableObject* drawn = nullptr;
    GeometrySet* geometry = nullptr;
};

// Accepts only OT_MESH objects and looks at their first renderable alone; both writers take the
// lighting type and block count from it. `out` may be partly filled when the answer is false, so
// use it only after true.
bool AsDrawnMesh(BaseObject* object, DrawnMesh& out)
{
    if (!object || object->GetType() != OT_MESH) return false;
    out.mesh = static_cast<GeometricObject*>(object->DynamicCast(OT_GEOMETRIC_OBJECT));
    if (!out.mesh) return false;
    SimpleListDynamic<RenderableObject*, 4, 0> drawn;
    out.mesh->GetRenderableObjects(&drawn, true);
    out.drawn = drawn.IsEmpty() ? nullptr : drawn[0];
    out.geometry = out.drawn ? out.drawn->GetGeometrySet() : nullptr;
    return out.geometry != nullptr;
}

}  // namespace

// ---- Reading --------------------------------------------------------------------------------------

void StaticLightingContainer::load(const char* folder, const char* name)
{
    // The order of the steps matters: the lightmaps must be in the list before the lighting
    // records are read, because a record's indices are checked against the lightmaps that loaded.
    // Nothing is removed first, so entries are appended to what the current platform already
    // holds, while file numbering starts at 0.
    if (!folder || !name) return;
    UChunkFile file(Format("%s%s.lgt", folder, name, 0, "").c_str(), CFM_READ);
    uint32_t magic = 0;
    if (!file.IsValid() || !file.OpenChunk("Magic", UChunkFile::kAnyId, COT_NAME)) return;
    // The result is kept in a flag so that the chunk is closed before a foreign file is turned
    // away.
    const bool ours = tvk::ReadLightingU32(file, magic) && magic == LIGHTING_MAGIC;
    file.CloseChunk();
    if (!ours) return;
    const char* extension = kLightmapExtension[m_platform];

    if (file.OpenChunk("Lightmaps", UChunkFile::kAnyId, COT_NAME)) {
        uint32_t count = 0;
        // An unreadable or excessive count skips the lightmaps only; the chunk is still closed and
        // the record chunks are still tried.
        if (tvk::ReadLightingU32(file, count) && count <= MAX_LIGHTMAPS) {
            for (uint32_t i = 0; i < count; ++i) {
                std::vector<uint8_t> bytes;
                // A missing lightmap keeps its index (a null entry).
                if (ReadLightmapFile(folder, name, int32_t(i), extension, bytes) && m_platform == SLC_PLATFORM_WII)
                    bytes = tvk::WiiLightmapToDds(bytes);
                // Called even when no file was found or the Wii conversion gave nothing; `bytes`
                // is then empty and the entry holds the index. If file 1 of 3 is missing, file 2
                // still becomes entry 2.
                createLightmap(LIGHTMAP_TEXTURE_NAME, bytes.data(), uint32_t(bytes.size()));
                // Ambient-occlusion maps are loaded in the editor only. There one is appended per
                // lightmap, an empty one if need be, so that both lists share their indices, which
                // save() relies on.
                if (!g_is_editor_version) continue;
                AO_MAP map;
                std::vector<uint8_t> ao;
                if (ReadLightmapFile(folder, name, int32_t(i), "ao", ao) && tvk::ParseAOFile(ao, map))
                    createAmbOcclusionMap(map.data.get(), map.width, map.height);
                else createAmbOcclusionMap(nullptr, 0, 0);
            }
        }
        file.CloseChunk();
    }
    if (file.OpenChunk("StaticLightingInfo", UChunkFile::kAnyId, COT_NAME)) {
        ReadLightingRecords(file);
        file.CloseChunk();
    }
    // The PC's lighting file holds no vertex lighting, and a PC mesh has nowhere to keep it.
    if (m_platform == SLC_PLATFORM_WII && file.OpenChunk("VertexLighting", UChunkFile::kAnyId, COT_NAME)) {
        ReadVertexLighting(file);
        file.CloseChunk();
    }
}

// ---- Writing --------------------------------------------------------------------------------------

void StaticLightingContainer::WriteLightingRecords(UChunkFile& file, const std::vector<BaseObject*>& objects)
{
    // Each record is an owner followed by its block records. Meshes that fail a test are left out
    // entirely, owner included, because a reader expects block records after every owner but the
    // end mark.
    for (BaseObject* object : objects) {
        DrawnMesh drawn;
        if (!AsDrawnMesh(object, drawn)) continue;
        if (m_platform == SLC_PLATFORM_PC && (drawn.drawn->GetLightingFlags() & RenderableObject::LIGHTING_FLAG_NO_STATIC_LIGHTING))
            continue;
        if (m_platform == SLC_PLATFORM_WII && drawn.drawn->GetWiiLightingType() != kWiiLightmapped) continue;
        const STATIC_LIGHTING_INFO* records = drawn.mesh->GetStaticLightingInfo(m_platform);
        const int32_t blocks = drawn.geometry->GetRenderBlockCount();
        // The mesh may hold more records than the geometry has blocks, and only the first `blocks`
        // are written. With fewer, the mesh is skipped, as the write would run past the array.
        if (!records || drawn.mesh->GetStaticLightingRBCount(m_platform) < blocks) continue;
        bool lit = false;
        // One lit block is enough to save the whole mesh: indices -1, -1, 2 are written as three
        // records, while -1, -1, -1 writes nothing.
        for (int32_t b = 0; b < blocks; ++b) lit = lit || records[b].lightmap_index != -1;
        if (!lit) continue;
        tvk::WriteLightingOwner(file, OwnerOf(object));
        tvk::WriteLightingRecords(file, records, uint32_t(blocks));
    }
    // The default owner is (-1, -1), the end mark. It is written even when no mesh qualified, so
    // the list is always terminated.
    tvk::WriteLightingOwner(file, LIGHTING_OWNER());
}

// Follows the same owner, record, end mark layout as WriteLightingRecords, but chooses meshes by
// other Wii lighting types, so a mesh lands in at most one of the two lists.
void StaticLightingContainer::WriteVertexLighting(UChunkFile& file, const std::vector<BaseObject*>& objects)
{
    for (BaseObject* object : objects) {
        DrawnMesh drawn;
        if (!AsDrawnMesh(object, drawn)) continue;
        const int32_t type = drawn.drawn->GetWiiLightingType();
        if (type != 0 && type != 3 && type != 4) continue;
        const VERTEX_LIGHTING_DATA* data = drawn.mesh->GetVertexLightingData();
        const int32_t blocks = drawn.geometry->GetRenderBlockCount();
        if (!data || data->GetBlockCount() != blocks) continue;
        bool matches = true;
        // The lighting must fit the geometry as it is now: one colour per vertex in every block. A
        // mesh of blocks with 10 and 20 vertices but colours for 10 and 18 is left out whole.
        for (int32_t b = 0; b < blocks; ++b)
            matches = matches && int32_t(data->blocks[size_t(b)].colors.size()) == drawn.geometry->GetRenderBlock(b)->vertexCount;
        if (!matches) continue;
        tvk::WriteLightingOwner(file, OwnerOf(object));
        tvk::WriteVertexLightingRecord(file, *data);
    }
    tvk::WriteLightingOwner(file, LIGHTING_OWNER());
}

// Only failing to open the chunk file stops the save. After that, a failed lightmap or map is
// noted in `errors` and the rest is still written, so false can mean a partly written set.
bool StaticLightingContainer::save(const char* folder, const char* name, const std::vector<BaseObject*>& objects,
                                   char* errors, uint32_t capacity)
{
    if (!folder || !name) return false;
    const std::string path = Format("%s%s.lgt", folder, name, 0, "");
    FileObject::CreatePathRecursive(path.c_str(), true);
    UChunkFile file(path.c_str(), CFM_WRITE);
    if (!file.IsValid()) {
        AppendError(errors, capacity, path);
        return false;
    }
    bool complete = true;
    file.CreateChunk("Magic", 0);
    tvk::WriteLightingU32(file, LIGHTING_MAGIC);
    file.CloseChunk();

    // The count includes null entries. They get no file, yet still take up a number, so that the
    // indices in the lighting records stay right when the set is loaded again.
    const int32_t count = getLightmapCount();
    if (count > 0) {
        file.CreateChunk("Lightmaps", 0);
        tvk::WriteLightingU32(file, uint32_t(count));
        file.CloseChunk();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<uint8_t[]> data;
            uint32_t size = 0;
            // A null lightmap leaves `data` null and is passed over without an error, as there is
            // nothing to write for it.
            if (getLightmap(i)) getLightmapData(i, data, size);
            if (data) {
                std::vector<uint8_t> bytes(data.get(), data.get() + size);
                if (m_platform == SLC_PLATFORM_WII) bytes = tvk::DdsLightmapToWii(bytes);
                const std::string lightmap = Format("%s%s_lightmap%i.%s", folder, name, i, kLightmapExtension[m_platform]);
                // Empty bytes mean the Wii conversion failed; this is reported under the file's
                // name just like a failed write.
                if (bytes.empty() || !WriteFile(lightmap, bytes)) {
                    AppendError(errors, capacity, lightmap);
                    complete = false;
                }
            }
            // Looked up by the lightmap's index. An index past the end of the map list gives an
            // empty map, which the next line skips.
            const AO_MAP& map = getAmbOcclusionMap(i);
            if (!map.data) continue;
            const std::string ao = Format("%s%s_lightmap%i.%s", folder, name, i, "ao");
            if (!WriteFile(ao, tvk::AOFileBytes(map))) {
                AppendError(errors, capacity, ao);
                complete = false;
            }
        }
    }
    file.CreateChunk("StaticLightingInfo", 0);
    WriteLightingRecords(file, objects);
    file.CloseChunk();
    if (m_platform == SLC_PLATFORM_WII) {
        file.CreateChunk("VertexLighting", 0);
        WriteVertexLighting(file, objects);
        file.CloseChunk();
    }
    // The chunk file's own success is known only here, after the lightmap files have been written,
    // so its path can come last in `errors`.
    if (!file.CloseChunkFile()) {
        AppendError(errors, capacity, path);
        complete = false;
    }
    return complete;
}
