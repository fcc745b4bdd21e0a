// StaticLightingContainer: the lists, the level file's lighting chunks and the lighting records
// handed to meshes. The file set itself is read and written in StaticLightingFile.cpp.
#include "materials/StaticLightingContainer.h"

#include <cstring>

#include "files/TextureManager.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "materials/StaticLightingIO.h"
#include "objects/GeometricObject.h"
#include "objects/PrefabPosition.h"

namespace {

// Lightmaps and maps belong to the level's resources.
constexpr uint32_t kLightmapLevel = 1;

// The level file's chunks, by platform (PC, Wii).
constexpr const char* kLevelLightmaps[2] = {"Lightmaps", "LightmapsWii"};
constexpr const char* kLevelAOMaps[2] = {"AmbientOcclusionMaps", "AmbientOcclusionMapsWii"};
// The records refer to lightmaps by index, so this chunk is read after the lightmaps chunk.
constexpr const char* kLevelRecords[2] = {"StaticLightingInfos", "StaticLightingInfosWii"};
constexpr const char* kLevelVertexLighting[2] = {"VertexLighting", "VertexLightingWii"};

// getAmbOcclusionMap returns a reference and needs something lasting to refer to when the index is
// out of range.
const AO_MAP kNoMap{};

// Gives null for a missing object and for anything but a mesh. That includes the prefab position
// that getObjectFromID returns when no child matches, so callers need only one null test.
GeometricObject* AsMesh(BaseObject* object)
{
    if (!object || object->GetType() != OT_MESH) return nullptr;
    return static_cast<GeometricObject*>(object->DynamicCast(OT_GEOMETRIC_OBJECT));
}

}  // namespace

// The platform chosen here selects which set of lists the other methods read and change.
StaticLightingContainer::StaticLightingContainer(SLC_PLATFORM platform) : m_platform(platform) {}

StaticLightingContainer::~StaticLightingContainer()
{
    if (g_is_editor_version) {
        // In the editor both platforms' lists may be filled, while removeLightmaps clears only the
        // current one. The platform is switched for each pass and then put back.
        const SLC_PLATFORM current = m_platform;
        for (SLC_PLATFORM platform : {SLC_PLATFORM_PC, SLC_PLATFORM_WII}) {
            m_platform = platform;
            removeLightmaps();
        }
        m_platform = current;
        return;
    }
    removeLightmaps();
}

// ---- The lists ------------------------------------------------------------------------------------

int32_t StaticLightingContainer::createLightmap(const char* name, const uint8_t* bytes, uint32_t size)
{
    TextureManager* textures = TextureManager::getInstancePtr();
    // No manager, no bytes or a zero size gives a null texture instead of a failure.
    TEXTURE_STRUCT* texture = textures && bytes && size ? textures->load(name, kLightmapLevel, bytes, size) : nullptr;
    // A null texture still takes a slot, because records name lightmaps by position. If the second
    // of three has no bytes, index 1 is null and the third stays at index 2.
    m_lightmaps[m_platform].push_back(texture);
    // The editor keeps its own copy of the bytes for getLightmapData. An entry is added even when
    // it is empty, so both lists share the same indices.
    if (g_is_editor_version) {
        LIGHTMAP_DATA copy;
        if (texture) {
            copy.data = std::make_unique<uint8_t[]>(size);
            std::memcpy(copy.data.get(), bytes, size);
            copy.size = size;
        }
        m_lightmap_data[m_platform].push_back(std::move(copy));
    }
    return int32_t(m_lightmaps[m_platform].size()) - 1;
}

TEXTURE_STRUCT* StaticLightingContainer::getLightmap(int32_t index) const
{
    const std::vector<TEXTURE_STRUCT*>& list = m_lightmaps[m_platform];
    // The sign is tested before the conversion to size_t, so the -1 of a record without a lightmap
    // gives null.
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

void StaticLightingContainer::getLightmapData(int32_t index, std::unique_ptr<uint8_t[]>& bytes, uint32_t& size) const
{
    // The outputs are cleared first, so a bad index or an empty entry leaves null and 0. Otherwise
    // the caller receives a copy of its own.
    bytes.reset();
    size = 0;
    const std::vector<LIGHTMAP_DATA>& list = m_lightmap_data[m_platform];
    if (index < 0 || size_t(index) >= list.size() || !list[size_t(index)].data) return;
    const LIGHTMAP_DATA& entry = list[size_t(index)];
    bytes = std::make_unique<uint8_t[]>(entry.size);
    std::memcpy(bytes.get(), entry.data.get(), entry.size);
    size = entry.size;
}

void StaticLightingContainer::createAmbOcclusionMap(const uint8_t* bytes, uint32_t width, uint32_t height)
{
    AO_MAP map;
    // One byte per texel. Width is widened before multiplying, so with a 64-bit size_t 65536 by
    // 65536 gives 4294967296 instead of wrapping to 0.
    const size_t size = size_t(width) * height;
    if (bytes && size) {
        map.width = width;
        map.height = height;
        map.data = std::make_unique<uint8_t[]>(size);
        std::memcpy(map.data.get(), bytes, size);
    }
    // An empty map is stored too, which keeps later maps at their expected index.
    m_ao_maps[m_platform].push_back(std::move(map));
}

// The reference points into the list, so it holds only until a map is added or the lists are
// cleared.
const AO_MAP& StaticLightingContainer::getAmbOcclusionMap(int32_t index) const
{
    const std::vector<AO_MAP>& list = m_ao_maps[m_platform];
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : kNoMap;
}

// Works on the current platform alone. The three lists are emptied together, even without a
// renderer, so the next lightmap created gets index 0 again.
void StaticLightingContainer::removeLightmaps()
{
    TextureManager* textures = TextureManager::getInstancePtr();
    tvk::TextureRenderer* renderer = textures ? textures->getRenderer() : nullptr;
    for (TEXTURE_STRUCT* texture : m_lightmaps[m_platform])
        if (texture && renderer) renderer->DestroyTexture(texture, false);
    m_lightmaps[m_platform].clear();
    m_ao_maps[m_platform].clear();
    m_lightmap_data[m_platform].clear();
}

// ---- Owners ---------------------------------------------------------------------------------------

BaseObject* StaticLightingContainer::getObjectFromID(const LIGHTING_OWNER& owner) const
{
    // A mesh inside a prefab is found in two steps: the id gives the prefab position, then the CRC
    // of a child's name picks the mesh. Other objects are returned directly, and null stays null.
    BaseObject* object = BaseObject::GetObjectFromID(owner.id);
    if (!object || object->GetType() != OT_PREFAB_POSITION) return object;
    const auto* prefab = static_cast<PrefabPosition*>(object);
    for (int32_t i = 0; i < prefab->GetChildObjectsCount(); ++i) {
        BaseObject* child = prefab->GetChildObject(i);
        const char* name = child ? child->GetName() : nullptr;
        // Unnamed children are passed over. If two meshes share a name, the first one wins.
        if (child && child->GetType() == OT_MESH && name && *name && CalcStringCRC32(name) == owner.crc) return child;
    }
    return object;
}

// An index of -1 means no lightmap and passes, as does an empty set of records. With two lightmaps
// loaded, indices -1 and 1 pass, but a single 2 rejects the whole set.
bool StaticLightingContainer::RecordsNameLoadedLightmaps(const STATIC_LIGHTING_INFO* records, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (records[i].lightmap_index != -1 && !getLightmap(records[i].lightmap_index)) return false;
    return true;
}

// ---- Records --------------------------------------------------------------------------------------

void StaticLightingContainer::ReadLightingRecords(UChunkFile& file)
{
    LIGHTING_OWNER owner;
    // Owners and their records alternate until an end owner or a failed read.
    while (tvk::ReadLightingOwner(file, owner) && !owner.IsEnd()) {
        std::unique_ptr<STATIC_LIGHTING_INFO[]> records;
        uint32_t count = 0;
        // After a failed read the position in the chunk is unknown, so the rest is given up;
        // meshes already served keep their records.
        if (!tvk::ReadLightingRecords(file, records, count)) return;
        GeometricObject* mesh = AsMesh(getObjectFromID(owner));
        // The records were read before this test so that the file stands at the next owner even
        // when this one is skipped.
        if (!mesh || !RecordsNameLoadedLightmaps(records.get(), count)) continue;
        // The mesh takes ownership of the array, so records must not be used after this call.
        mesh->SetStaticLightingInfo(m_platform, std::move(records), int32_t(count));
        mesh->CheckLightingData();
    }
}

void StaticLightingContainer::ReadVertexLighting(UChunkFile& file)
{
    LIGHTING_OWNER owner;
    while (tvk::ReadLightingOwner(file, owner) && !owner.IsEnd()) {
        std::unique_ptr<VERTEX_LIGHTING_DATA> data;
        // The editor flag is handed to the reader; a failure ends the loop, as the next owner
        // cannot be located.
        if (!tvk::ReadVertexLightingRecord(file, g_is_editor_version, data)) return;
        GeometricObject* mesh = AsMesh(getObjectFromID(owner));
        if (!mesh) continue;
        mesh->SetVertexLightingData(std::move(data));
        mesh->CheckLightingData();
    }
}

// ---- The level file's chunks ----------------------------------------------------------------------

void StaticLightingContainer::load(UChunkFile* file, uint32_t version)
{
    // Appends to the current platform's lists without clearing them. Record indices count from the
    // start of the list, so it should be empty beforehand.
    if (!file || version < FIRST_LIGHTING_VERSION) return;
    const int32_t p = m_platform;
    if (file->OpenChunk(kLevelLightmaps[p], UChunkFile::kAnyId, COT_NAME)) {
        uint32_t count = 0;
        // A count above MAX_LIGHTMAPS skips the whole list, but the chunk is still closed below.
        if (tvk::ReadLightingU32(*file, count) && count <= MAX_LIGHTMAPS) {
            for (uint32_t i = 0; i < count; ++i) {
                std::vector<uint8_t> bytes;
                // Lightmaps created before a failed read are kept; records naming a later index
                // are then refused.
                if (!tvk::ReadSizedArray(*file, bytes)) break;
                // Conversion comes before createLightmap, so the editor's stored copy holds the
                // DDS bytes too.
                if (m_platform == SLC_PLATFORM_WII) bytes = tvk::WiiLightmapToDds(bytes);
                createLightmap(LIGHTMAP_TEXTURE_NAME, bytes.data(), uint32_t(bytes.size()));
            }
        }
        file->CloseChunk();
    }
    // The editor flag is tested first, so outside the editor this chunk is not even opened.
    if (g_is_editor_version && file->OpenChunk(kLevelAOMaps[p], UChunkFile::kAnyId, COT_NAME)) {
        uint32_t count = 0;
        if (tvk::ReadLightingU32(*file, count) && count <= MAX_LIGHTMAPS) {
            for (uint32_t i = 0; i < count; ++i) {
                AO_MAP map;
                if (!tvk::ReadAOMapArrays(*file, map)) break;
                createAmbOcclusionMap(map.data.get(), map.width, map.height);
            }
        }
        file->CloseChunk();
    }
    if (file->OpenChunk(kLevelRecords[p], UChunkFile::kAnyId, COT_NAME)) {
        // Must follow the lightmaps: records that name one not yet loaded would be dropped.
        ReadLightingRecords(*file);
        file->CloseChunk();
    }
    // Vertex lighting has nowhere to go on the PC.
    if (m_platform == SLC_PLATFORM_WII && file->OpenChunk(kLevelVertexLighting[p], UChunkFile::kAnyId, COT_NAME)) {
        // Unlike the records, this data is attached without a check against the lightmap list.
        ReadVertexLighting(*file);
        file->CloseChunk();
    }
}
