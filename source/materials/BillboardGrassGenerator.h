// BillboardGrassGenerator.h: distant grass drawn as camera-facing quads, for one ground mesh.
//
// For each of the mesh's eight grass slots the generator holds the slot's collection, the name of
// its mask and two item lists (NG: PC and next-generation platforms; Wii). In the editor it
// scatters items over the ground's triangles (density from the collection, thinned and scaled by
// the mask, only on faces sloping 60 degrees or less) with draws seeded from the two object ids,
// so that update mode can revisit the same items and change only their scales; the items are saved
// with the level and, in the game, only loaded. Every item is also copied into one of the two
// static quad trees, from which the renderer takes the visible items back to front each frame.
//
// A scale is fixed point (4096 = 1.0) and saturates at the 16-bit range. Loaders check each array
// against the length its count implies and take at most 8 slots; a record that does not fit is
// skipped. Main thread (the quad trees: render thread, which is the main thread here).
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "materials/BillboardGrassItem.h"
#include "materials/GrassQuadTree.h"

class GrassCollection;
class Mesh;
class RenderableObject;
class UChunkFile;
struct VECTOR2;

class BillboardGrassGenerator {
public:
    static constexpr int32_t kSlots = 8;
    // Bytes of one saved item, and of one Wii item counted while loading.
    static constexpr int32_t kSavedItemBytes = 16;
    static constexpr int32_t kWiiItemBytes = 20;
    // The trees in the editor and in the game.
    static constexpr float kEditorExtent = 2000.0f;
    static constexpr int32_t kEditorDepth = 8;
    static constexpr int32_t kGameDepth = 5;

    explicit BillboardGrassGenerator(Mesh* owner);
    ~BillboardGrassGenerator();
    BillboardGrassGenerator(const BillboardGrassGenerator&) = delete;
    BillboardGrassGenerator& operator=(const BillboardGrassGenerator&) = delete;

    // Full mode (update false) replaces the slot's items; update mode rewrites only the scales of
    // the items met again, stopping at the end of the slot's list.
    void GenerateNG(int32_t slot, bool update);
    void GenerateWii(int32_t slot, bool update);
    static void GenerateGrassDataNG();
    static void GenerateGrassDataWii();

    // ---- Grass data chunks ("BillboardGrassDataNG", "BillboardGrassDataWii")
    static void SaveGrassDataNG(UChunkFile* file, uint32_t value);
    static void SaveGrassDataWii(UChunkFile* file, uint32_t value);
    static void LoadGrassDataNG(UChunkFile* file, uint32_t value);
    static void LoadGrassDataWii(UChunkFile* file, uint32_t value);
    void SaveNG(UChunkFile* file, uint32_t value);
    void SaveWii(UChunkFile* file, uint32_t value);
    void LoadNG(UChunkFile* file, uint32_t value);
    void LoadWii(UChunkFile* file, uint32_t value);

    // The extent (x, z) of all items of every generator; inverted (+-3.4028235e38) with none.
    static void GetBoundingQuadNG(float& min_x, float& min_z, float& max_x, float& max_z);
    static void GetBoundingQuadWii(float& min_x, float& min_z, float& max_x, float& max_z);

    // ---- Accessors
    Mesh* GetOwner() const { return m_owner; }
    RenderableObject* GetRenderableObject() const;
    const char* GetGrassMaskFile(int32_t slot) const;
    void SetGrassMaskFile(int32_t slot, const char* name);
    GrassCollection* GetGrassCollection(int32_t slot) const;
    void SetGrassCollection(int32_t slot, GrassCollection* collection);
    int32_t GetGrassItemCountNG(int32_t slot) const { return int32_t(m_items[0][Slot(slot)].size()); }
    int32_t GetGrassItemCountWii(int32_t slot) const { return int32_t(m_items[1][Slot(slot)].size()); }
    BILLBOARD_GRASS_ITEM& GetGrassItemNG(int32_t slot, int32_t i) { return m_items[0][Slot(slot)][size_t(i)]; }
    BILLBOARD_GRASS_ITEM& GetGrassItemWii(int32_t slot, int32_t i) { return m_items[1][Slot(slot)][size_t(i)]; }
    void UpdateGrassItemNG(int32_t slot, int32_t i);
    void UpdateGrassItemWii(int32_t slot, int32_t i);

    static int32_t GetGeneratorCount() { return int32_t(s_grass_generator_list.size()); }
    static BillboardGrassGenerator* GetGenerator(int32_t i);
    static void DestroyBillboardGrassGeneratorList();
    static void SetGrassGenerationEnabled(bool enabled) { s_grass_generation_enabled = enabled; }
    static bool GetGrassGenerationEnabled() { return s_grass_generation_enabled; }
    static int32_t GetTotalMemoryAllocatedNG() { return 0; }
    static int32_t GetTotalMemoryAllocatedWii() { return s_grass_allocations_wii; }

    // ---- The quad trees
    static void ClipAndSortNG(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t count);
    static void ClipAndSortWii(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t count);
    static void RenderNG();
    static void RenderWii();
    static BILLBOARD_GRASS_ITEM** GetRenderableItemArrayNG() { return s_grass_quad_tree_ng.GetItemArray(); }
    static BILLBOARD_GRASS_ITEM** GetRenderableItemArrayWii() { return s_grass_quad_tree_wii.GetItemArray(); }
    static int32_t GetRenderableItemCountNG() { return s_grass_quad_tree_ng.GetItemCount(); }
    static int32_t GetRenderableItemCountWii() { return s_grass_quad_tree_wii.GetItemCount(); }
    static void CleanupGrassQuadTreeNG();
    static void CleanupGrassQuadTreeWii();
    static GrassQuadTree& GetQuadTreeNG() { return s_grass_quad_tree_ng; }
    static GrassQuadTree& GetQuadTreeWii() { return s_grass_quad_tree_wii; }

    // Scale value of a draw: trunc(((s0 + (s1 - s0) f) v / 256) 4096), saturated to 16 bits.
    static int16_t ScaleValue(float min_scale, float max_scale, float f, uint8_t mask_value);

private:
    enum Target : int32_t { kNG = 0, kWii = 1 };

    static size_t Slot(int32_t slot) { return size_t(slot) & (kSlots - 1); }
    static GrassQuadTree& Tree(int32_t target) { return target == kNG ? s_grass_quad_tree_ng : s_grass_quad_tree_wii; }
    void Generate(int32_t target, int32_t slot, bool update);
    void Save(int32_t target, UChunkFile* file);
    // False when the body is malformed past recovery (the caller stops reading it).
    bool Load(int32_t target, UChunkFile* file);
    static void SaveGrassData(int32_t target, UChunkFile* file);
    static void LoadGrassData(int32_t target, UChunkFile* file);
    static void GetBoundingQuad(int32_t target, float& min_x, float& min_z, float& max_x, float& max_z);

    Mesh* m_owner;
    std::string m_mask_files[kSlots];
    GrassCollection* m_collections[kSlots] = {};
    std::vector<BILLBOARD_GRASS_ITEM> m_items[2][kSlots];  // [NG, Wii][slot]

    static std::vector<BillboardGrassGenerator*> s_grass_generator_list;
    static GrassQuadTree s_grass_quad_tree_ng;
    static GrassQuadTree s_grass_quad_tree_wii;
    static bool s_grass_generation_enabled;
    static int32_t s_grass_allocations_wii;
};
