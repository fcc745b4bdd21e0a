// The mask-driven grass chunk bodies ("GrassDataAll", "GrassDataWii"): a record count, then per
// generator its mesh and collection ids and six arrays of its set (three counts, the clusters,
// the item groups, the box).
#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "foundation/BuildSwitches.h"
#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"
#include "materials/surface/GrassChunkIO.h"
#include "materials/surface/GrassScatter.h"
#include "objects/ObjectTypes.h"
#include "scene/Mesh.h"

namespace {

// Stores grass sets as little-endian arrays in a chunk file, one record per generator, and loads
// them back. Saving walks the generator list; loading finds or creates the generator that a
// record's ids name and hands it the arrays of its set. Records are told apart by position alone,
// so a record that cannot be used still has its set arrays passed over. A set is replaced once its
// arrays have been read and checked, after which the generator's active set is refreshed.
constexpr int32_t kClusterChunkBytes = 32;
// Four items share one chunk: 72 bytes of axis values (4 x 9 x 2), 64 bytes of floats (4 rows of
// 4) and 16 bytes of colours.
constexpr int32_t kItemChunkBytes = 152;
constexpr int32_t kBoxBytes = 24;
constexpr int32_t kSetArrays = 6;
constexpr int32_t kAxisValues = 9;
constexpr float kAxisStep = 0.001f;
// Where the nine stored axis values (A.x, C.x, U.x, A.y, C.y, U.y, A.z, C.z, U.z) sit among an
// item's floats (rows of A, U, C, P).
constexpr int kAxisFloat[kAxisValues] = {0, 2, 1, 4, 6, 5, 8, 10, 9};

// The box minimum takes bytes 8 to 19 and the maximum bytes 20 to 31. LoadClusterChunk relies on
// the same offsets, so the two must change together.
void SaveClusterChunk(const GRASS_CLUSTER& cluster, uint8_t* p)
{
    tvk::StoreLE32(p, uint32_t(cluster.first_item));
    tvk::StoreLE32(p + 4, uint32_t(cluster.item_count));
    for (int i = 0; i < 3; ++i) {
        tvk::StoreLEFloat(p + 8 + 4 * i, cluster.box_min[i]);
        tvk::StoreLEFloat(p + 20 + 4 * i, cluster.box_max[i]);
    }
}

GRASS_CLUSTER LoadClusterChunk(const uint8_t* p, GrassGenerator* owner)
{
    GRASS_CLUSTER cluster;
    // The owner is not in the file; it is the generator doing the loading.
    cluster.owner = owner;
    cluster.first_item = int32_t(tvk::LoadLE32(p));
    cluster.item_count = int32_t(tvk::LoadLE32(p + 4));
    for (int i = 0; i < 3; ++i) {
        cluster.box_min[i] = tvk::LoadLEFloat(p + 8 + 4 * i);
        cluster.box_max[i] = tvk::LoadLEFloat(p + 20 + 4 * i);
    }
    return cluster;
}

// trunc(value x 1000) kept to its low 16 bits.
uint16_t PackAxis(float value)
{
    // 0.5 becomes 500 and -0.5 becomes -500, stored as 0xFE0C. Values beyond about 32.767 in size
    // wrap: 40.0 is stored as 40000 and loads as -25.536.
    const float scaled = value * 1000.0f;
    if (!(scaled == scaled)) return 0;
    // Converting a float outside the int64_t range is undefined in C++, so such values are pinned
    // before the cast.
    const int64_t whole = scaled >= 9.2e18f ? INT64_MAX : scaled <= -9.2e18f ? INT64_MIN : int64_t(scaled);
    return uint16_t(uint64_t(whole) & 0xFFFF);
}

void SaveItemChunk4(const GRASS_ITEM* items, const GRASS_ITEM_COLOR* colors, uint8_t* p)
{
    // The values are interleaved by axis value, then by item: value 3 of item 2 sits at byte 2 x
    // (4 x 3 + 2) = 28.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < kAxisValues; ++j) tvk::StoreLE16(p + 2 * (4 * j + k), PackAxis(items[k].f[kAxisFloat[j]]));
    // The last row of each item belongs to the group rather than to the item: items 0, 1 and 2
    // hold the x, y and z of all four positions, and item 3 holds the four scales.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) tvk::StoreLEFloat(p + 72 + 4 * (4 * r + k), items[r].f[12 + k]);
    for (int k = 0; k < 4; ++k) tvk::StoreLE32(p + 136 + 4 * k, colors ? colors[k].color : 0u);
}

void LoadItemChunk4(const uint8_t* p, GRASS_ITEM* items, GRASS_ITEM_COLOR* colors)
{
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < kAxisValues; ++j)
            items[k].f[kAxisFloat[j]] = float(int16_t(tvk::LoadLE16(p + 2 * (4 * j + k)))) * kAxisStep;
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) rows[r][k] = tvk::LoadLEFloat(p + 72 + 4 * (4 * r + k));
    // Each item's own position floats are not stored, so they are rebuilt from the group rows:
    // item 2 takes its x from rows[0][2], its y from rows[1][2] and its z from rows[2][2]. The
    // rows themselves go back into the last row of the four items.
    for (int k = 0; k < 4; ++k) {
        items[k].f[3] = rows[0][k];
        items[k].f[7] = rows[1][k];
        items[k].f[11] = rows[2][k];
        std::memcpy(&items[k].f[12], rows[k], sizeof(rows[k]));
    }
    for (int k = 0; k < 4; ++k) colors[k].color = tvk::LoadLE32(p + 136 + 4 * k);
}

void SkipSetArrays(UChunkFile* file, int32_t arrays)
{
    for (int32_t i = 0; i < arrays; ++i) file->SkipNextArray();
}

// Whether every cluster lies inside the items and holds no more than the clone block's copies.
bool ClustersFit(const std::vector<GRASS_CLUSTER>& clusters, int32_t item_count)
{
    for (const GRASS_CLUSTER& c : clusters) {
        if (c.first_item < 0 || c.item_count < 0 || c.item_count > GrassGenerator::kMaxClusterItems) return false;
        // The sum is made in 64 bits because first_item near the int32_t maximum would overflow
        // before the comparison.
        if (int64_t(c.first_item) + c.item_count > item_count) return false;
    }
    return true;
}

}  // namespace

void GrassGenerator::SaveSet(UChunkFile* file, GRASS_SET& set)
{
    tvk::WriteGrassI32(file, set.cluster_count);
    tvk::WriteGrassI32(file, set.item_count);
    tvk::WriteGrassI32(file, set.color_count);
    std::vector<uint8_t> bytes(size_t(set.cluster_count) * kClusterChunkBytes);
    for (int32_t c = 0; c < set.cluster_count; ++c) SaveClusterChunk(set.clusters[c], &bytes[size_t(c) * kClusterChunkBytes]);
    file->WriteArray(bytes.data(), int(bytes.size()));
    // Whole groups are written, so item_count has to be a multiple of kGroupSize; LoadSet refuses
    // a count that is not.
    const int32_t groups = set.item_count / kGroupSize;
    bytes.assign(size_t(groups) * kItemChunkBytes, 0);
    for (int32_t g = 0; g < groups; ++g)
        SaveItemChunk4(&set.items[g * kGroupSize], set.colors ? &set.colors[g * kGroupSize] : nullptr,
                       &bytes[size_t(g) * kItemChunkBytes]);
    file->WriteArray(bytes.data(), int(bytes.size()));
    uint8_t box[kBoxBytes];
    for (int i = 0; i < 6; ++i) tvk::StoreLEFloat(box + 4 * i, set.box[i]);
    file->WriteArray(box, kBoxBytes);
    // A saved set counts as filled, so EditorReceiver will not choose it for a loaded record.
    set.empty = false;
}

void GrassGenerator::SaveAll(UChunkFile* file, uint32_t) { SaveSet(file, m_all); }
void GrassGenerator::SaveWii(UChunkFile* file, uint32_t) { SaveSet(file, m_wii); }

bool GrassGenerator::LoadSet(UChunkFile* file, GRASS_SET& set)
{
    // Read all six arrays (passing over the rest once one does not fit), then check them together.
    int32_t counts[3] = {0, 0, 0};
    // Counts the arrays already taken. A failed read leaves the cursor in place, so skipping
    // kSetArrays - consumed covers the array that failed as well: a bad cluster array is met with
    // consumed at 3, and the three remaining arrays are skipped.
    int32_t consumed = 0;
    for (int32_t& count : counts) {
        if (!tvk::ReadGrassI32(file, count)) {
            SkipSetArrays(file, kSetArrays - consumed);
            return false;
        }
        ++consumed;
    }
    const int32_t clusters = counts[0], items = counts[1], colors = counts[2];
    std::vector<uint8_t> cluster_bytes, item_bytes, box_bytes;
    // The item chunk carries one colour per item, so the two counts must be equal, and items must
    // come in full groups for the division below to lose nothing.
    const bool counts_fit = clusters >= 0 && items >= 0 && items % kGroupSize == 0 && colors == items;
    if (!counts_fit || !tvk::ReadGrassRecords(file, clusters, kClusterChunkBytes, cluster_bytes)) {
        SkipSetArrays(file, kSetArrays - consumed);
        return false;
    }
    ++consumed;
    if (!tvk::ReadGrassRecords(file, items / kGroupSize, kItemChunkBytes, item_bytes)) {
        SkipSetArrays(file, kSetArrays - consumed);
        return false;
    }
    ++consumed;
    if (!tvk::ReadGrassRecords(file, 1, kBoxBytes, box_bytes)) {
        SkipSetArrays(file, kSetArrays - consumed);
        return false;
    }
    std::vector<GRASS_CLUSTER> loaded(static_cast<size_t>(clusters));
    for (int32_t c = 0; c < clusters; ++c) loaded[size_t(c)] = LoadClusterChunk(&cluster_bytes[size_t(c) * kClusterChunkBytes], this);
    // Nothing is skipped here because all six arrays have been consumed by now.
    if (!ClustersFit(loaded, items)) return false;

    // The old set survives every failure above. From here on it is released, and FreeSet takes its
    // bytes off the running total before the new ones are added below.
    FreeSet(set);
    set.cluster_count = clusters;
    set.item_count = items;
    set.color_count = colors;
    set.clusters = tvk::AllocGrassArray<GRASS_CLUSTER>(clusters);
    set.items = tvk::AllocGrassArray<GRASS_ITEM>(items);
    set.colors = tvk::AllocGrassArray<GRASS_ITEM_COLOR>(colors);
    for (int32_t c = 0; c < clusters; ++c) set.clusters[c] = loaded[size_t(c)];
    for (int32_t g = 0; g < items / kGroupSize; ++g)
        LoadItemChunk4(&item_bytes[size_t(g) * kItemChunkBytes], &set.items[g * kGroupSize], &set.colors[g * kGroupSize]);
    for (int i = 0; i < 6; ++i) set.box[i] = tvk::LoadLEFloat(&box_bytes[size_t(4 * i)]);
    set.empty = false;
    s_total_memory_allocated += kClusterBytes * clusters + kItemBytes * items + kColorBytes * colors;
    return true;
}

void GrassGenerator::ActivateLoaded()
{
    // The active set is a shallow copy holding the same array pointers, so it has to be taken
    // again after a load replaces them. In PS2 mode it is left as it is.
    if (s_grass_wii_enabled == kModeAll) m_active = m_all;
    else if (s_grass_wii_enabled == kModeWii) ActivateWii();
}

bool GrassGenerator::LoadAll(UChunkFile* file, uint32_t)
{
    if (!LoadSet(file, m_all)) return false;
    ActivateLoaded();
    return true;
}

bool GrassGenerator::LoadWii(UChunkFile* file, uint32_t)
{
    // Equal densities mean the Wii set shares the arrays of the All set, so the stored copy is
    // passed over. The All set must already be loaded, since its pointers are copied at this
    // moment. The exact float comparison works because New copies m_density when the collection
    // gives no usable Wii density.
    if (m_wii_density == m_density) {
        SkipSetArrays(file, kSetArrays);
        FreeSet(m_wii);
        m_wii = m_all;
        m_wii.empty = false;
    } else if (!LoadSet(file, m_wii)) {
        return false;
    }
    ActivateLoaded();
    return true;
}

namespace {

void SaveGrassData(UChunkFile* file, bool wii)
{
    tvk::WriteGrassI32(file, GrassGenerator::GetGeneratorCount());
    for (int32_t i = 0; i < GrassGenerator::GetGeneratorCount(); ++i) {
        GrassGenerator* g = GrassGenerator::GetGenerator(i);
        // A missing mesh or collection is written as -1 so that the record keeps its shape.
        tvk::WriteGrassI32(file, g->GetMesh() ? int32_t(g->GetMesh()->GetID()) : -1);
        tvk::WriteGrassI32(file, g->GetGrassCollection() ? int32_t(g->GetGrassCollection()->GetID()) : -1);
        if (wii) g->SaveWii(file, 0);
        else g->SaveAll(file, 0);
    }
}

// The game's receiver of a record: a new generator in the first slot of the mesh whose
// collection has the id; null when the id names no mesh or no slot matches.
GrassGenerator* GameReceiver(uint32_t mesh_id, uint32_t collection_id, Mesh*& mesh, int& slot)
{
    BaseObject* object = BaseObject::GetObjectFromID(mesh_id);
    // The type is checked before the downcast, as the id may name another kind of object.
    if (!object || object->GetType() != OT_MESH) return nullptr;
    mesh = static_cast<Mesh*>(object);
    for (slot = 0; slot < Mesh::kGrassSlots; ++slot) {
        GrassCollection* collection = mesh->GetGrassCollection(slot);
        if (!collection || collection->GetID() != collection_id) continue;
        // The mesh is not given to the constructor, so generation has nothing to scatter over and
        // the set comes from the file.
        auto* generator = new GrassGenerator(nullptr, nullptr, collection, mesh->GetGrassMaskFile(slot));
        mesh->SetGrassGenerator(slot, generator);
        return generator;
    }
    return nullptr;
}

GrassGenerator* EditorReceiver(uint32_t mesh_id, uint32_t collection_id, bool wii)
{
    for (int32_t i = 0; i < GrassGenerator::GetGeneratorCount(); ++i) {
        GrassGenerator* g = GrassGenerator::GetGenerator(i);
        const GRASS_SET& set = wii ? g->GetWiiSet() : g->GetAllSet();
        // Requiring an empty set lets two records with the same ids fill two generators: once the
        // first has loaded, its set is no longer empty and the search moves on to the next match.
        if (set.empty && g->GetMesh() && g->GetMesh()->GetID() == mesh_id && g->GetGrassCollection() &&
            g->GetGrassCollection()->GetID() == collection_id)
            return g;
    }
    return nullptr;
}

void LoadGrassData(UChunkFile* file, bool wii)
{
    int32_t records = 0;
    if (!tvk::ReadGrassI32(file, records) || records <= 0) return;
    for (int32_t r = 0; r < records; ++r) {
        int32_t mesh_id = 0, collection_id = 0;
        // Without both ids the position of the next record is unknown, so loading stops instead of
        // skipping.
        if (!tvk::ReadGrassI32(file, mesh_id) || !tvk::ReadGrassI32(file, collection_id)) return;
        // Stops before a receiver is made for a record that has no set arrays behind it.
        if (file->IsArraysFinished()) return;
        Mesh* mesh = nullptr;
        int slot = 0;
        // The editor fills generators that already exist and leaves mesh null, so the removal
        // after a failed load applies to the game's branch alone.
        GrassGenerator* receiver = g_is_editor_version
                                       ? EditorReceiver(uint32_t(mesh_id), uint32_t(collection_id), wii)
                                       : GameReceiver(uint32_t(mesh_id), uint32_t(collection_id), mesh, slot);
        if (!receiver) {
            SkipSetArrays(file, kSetArrays);
            continue;
        }
        const bool loaded = wii ? receiver->LoadWii(file, 0) : receiver->LoadAll(file, 0);
        // The game made the generator for this record alone: a record that did not load leaves none.
        if (!loaded && mesh) mesh->SetGrassGenerator(slot, nullptr);
    }
}

}  // namespace

void GrassGenerator::SaveGrassDataAll(UChunkFile* file, uint32_t) { SaveGrassData(file, false); }
void GrassGenerator::SaveGrassDataWii(UChunkFile* file, uint32_t) { SaveGrassData(file, true); }
void GrassGenerator::LoadGrassDataAll(UChunkFile* file, uint32_t) { LoadGrassData(file, false); }
void GrassGenerator::LoadGrassDataWii(UChunkFile* file, uint32_t) { LoadGrassData(file, true); }
