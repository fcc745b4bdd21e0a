// GrassGenerator.h: mask-driven grass clusters over one ground mesh, for one grass slot.
//
// A generator scatters blades of its collection's blade model over the ground's triangles at the
// collection's density per unit of area (only on faces sloping 60 degrees or less), thinned and
// scaled by an optional 8-bit greyscale mask, turns each about the ground normal by a random
// angle, and groups them by a grid over the ground into clusters of at most 48 (the copies of
// the blade in its clone render block). Generation is two passes over the same seeded draws: the
// first counts and sizes every array exactly, the second places. Both passes confine sample
// points to the cell grid in the same way.
//
// It keeps two generated sets, All (the collection's "Density", PC and NG) and Wii ("Wii
// Density"; sharing the All arrays when the two densities are equal), and an active set, a copy
// of the one the renderer draws (chosen by the platform mode). Items come in groups of four
// whose floats 12-15 hold the group's positions and scales in structure-of-arrays form.
//
// The sets are saved in the level's "GrassDataAll" and "GrassDataWii" chunks; the game only loads
// them (creating its generators there), the editor generates a set that the file lacks. The
// loaders check every array against its expected length and skip a record that does not fit.
//
// Masks are shared by every generator that names the same file (names compare without regard to
// case) and live until the world's teardown. Main thread.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Plane.h"

class GrassCollection;
class GrassGenerator;
class Mesh;
class RenderableObject;
class TGAClass;
class UChunkFile;
struct TGAInfoStruct;

// A greyscale image that thins and scales the grass: one byte per pixel, row 0 the top row.
struct GRASS_MASK {
    explicit GRASS_MASK(const char* name);
    ~GRASS_MASK();
    GRASS_MASK(const GRASS_MASK&) = delete;
    GRASS_MASK& operator=(const GRASS_MASK&) = delete;

    void New(const char* name);
    void Delete();
    // The pixel byte at (row, column), both wrapped by AND with size - 1.
    uint8_t Sample(float s, float t) const;
    // Loaded, described and an 8-bit greyscale image of at least one pixel.
    bool IsUsable() const;

    // The listed mask of that name, or null (also for a null or empty name).
    static GRASS_MASK* GetGrassMask(const char* name);
    // Creates, loads and lists a mask; null (nothing listed, one log line) when the file does not
    // load or is not an 8-bit greyscale image of at least 1 x 1.
    static GRASS_MASK* LoadGrassMask(const char* name);
    // Deletes every listed mask, last first.
    static void DestroyGrassMaskList();
    static int32_t GetMaskCount() { return int32_t(s_grass_mask_list.size()); }

    char* name = nullptr;
    uint32_t name_key = 0;
    TGAClass* image = nullptr;
    TGAInfoStruct* info = nullptr;
    bool loaded = false;
    bool info_valid = false;

    static std::vector<GRASS_MASK*> s_grass_mask_list;
};

struct GRASS_CLUSTER {
    GrassGenerator* owner = nullptr;
    int32_t first_item = 0;
    int32_t item_count = 0;
    float box_min[3] = {0, 0, 0};
    float box_max[3] = {0, 0, 0};
};

// One blade: rows x, y, z of (A, U, C, P) in floats 0-11; floats 12-15 belong to the group.
struct GRASS_ITEM {
    float f[16];
};

struct GRASS_ITEM_COLOR {
    uint32_t color;
};

struct GRASS_SET {
    int32_t cluster_count = 0;
    GRASS_CLUSTER* clusters = nullptr;
    int32_t item_count = 0;
    GRASS_ITEM* items = nullptr;
    int32_t color_count = 0;
    GRASS_ITEM_COLOR* colors = nullptr;
    float box[6] = {0, 0, 0, 0, 0, 0};  // minimum x, y, z, maximum x, y, z
    bool empty = true;
};

// Shader constants: 16 wind rows the renderer fills, and InvDistance in the last row.
struct GRASS_PERFORMANCE_DATA {
    float rows[17][4];
};

class GrassGenerator {
public:
    static constexpr int32_t kMaxClusterItems = 48;
    static constexpr int32_t kGroupSize = 4;
    static constexpr uint8_t kMaskThreshold = 85;
    // Bytes counted per cluster, item and colour.
    static constexpr int32_t kClusterBytes = 36;
    static constexpr int32_t kItemBytes = 64;
    static constexpr int32_t kColorBytes = 4;
    // Platform modes.
    enum Mode : int32_t { kModeAll = 0, kModeWii = 1, kModePS2 = 2 };

    GrassGenerator(Mesh* mesh, RenderableObject* renderable, GrassCollection* collection, const char* mask_file);
    ~GrassGenerator();
    GrassGenerator(const GrassGenerator&) = delete;
    GrassGenerator& operator=(const GrassGenerator&) = delete;

    void New(Mesh* mesh, RenderableObject* renderable, GrassCollection* collection, const char* mask_file);
    void Delete();

    void GenerateAll();
    void GenerateWii();
    static void GenerateGrassDataAll();
    static void GenerateGrassDataWii();
    static void DestroyGrassGeneratorList();

    // Six planes; corners[i] picks, for plane i, the box floats (0-5) of the tested corner.
    bool IsGeneratorVisible(const PLANE* planes, const int32_t (*corners)[3]) const;
    bool IsClusterVisible(const PLANE* planes, const int32_t (*corners)[3], int32_t cluster) const;

    // ---- Activation and updates
    void ActivateAll();
    void ActivateWii();
    void ActivatePS2();
    static void ActivateGrassDataAll();
    static void ActivateGrassDataWii();
    static void ActivateGrassDataPS2();
    // Binds the generator to its ground mesh and blade model (after loading).
    void Update(Mesh* mesh, RenderableObject* renderable);
    void UpdateScale();
    void UpdateWindSpeed();
    void UpdateDistance();
    void UpdateWiiDistance() { UpdateDistance(); }
    void UpdateDensity();
    void UpdateAlwaysUp() { UpdateDensity(); }
    void UpdateSimpleUp() { UpdateDensity(); }
    void UpdateWiiDensity() { UpdateDensity(); }

    // ---- Grass data chunks
    static void SaveGrassDataAll(UChunkFile* file, uint32_t value);
    static void SaveGrassDataWii(UChunkFile* file, uint32_t value);
    static void LoadGrassDataAll(UChunkFile* file, uint32_t value);
    static void LoadGrassDataWii(UChunkFile* file, uint32_t value);
    void SaveAll(UChunkFile* file, uint32_t value);
    void SaveWii(UChunkFile* file, uint32_t value);
    // False (set untouched, the six arrays passed over) when the record does not read whole.
    bool LoadAll(UChunkFile* file, uint32_t value);
    bool LoadWii(UChunkFile* file, uint32_t value);

    // ---- Accessors (sets: the active one)
    Mesh* GetMesh() const { return m_mesh; }
    RenderableObject* GetRenderableObject() const { return m_renderable; }
    GrassCollection* GetGrassCollection() const { return m_collection; }
    const char* GetGrassMaskFile() const { return m_mask_file.c_str(); }
    int32_t GetVertexCount() const { return m_vertex_count; }
    int32_t GetTriangleCount() const { return m_triangle_count; }
    float GetDensity() const { return m_density; }
    float GetDistance() const { return m_distance; }
    float GetMinScale() const { return m_min_scale; }
    float GetMaxScale() const { return m_max_scale; }
    float GetWindSpeed() const { return m_wind_speed; }
    bool GetAlwaysUp() const { return m_always_up; }
    bool GetSimpleUp() const { return m_simple_up; }
    float GetWiiDensity() const { return m_wii_density; }
    float GetWiiDistance() const { return m_wii_distance; }
    float GetInvDistance() const { return m_inv_distance; }
    const float* GetBoundingVolume() const { return m_active.box; }
    int32_t GetClusterCount() const { return m_active.cluster_count; }
    GRASS_CLUSTER* GetCluster(int32_t i) const { return &m_active.clusters[i]; }
    int32_t GetItemCount() const { return m_active.item_count; }
    GRASS_ITEM* GetItem(int32_t i) const { return &m_active.items[i]; }
    int32_t GetItemColorCount() const { return m_active.color_count; }
    GRASS_ITEM_COLOR* GetItemColor(int32_t i) const { return &m_active.colors[i]; }
    GRASS_PERFORMANCE_DATA* GetGrassPerformanceData() const { return m_performance; }
    const GRASS_SET& GetAllSet() const { return m_all; }
    const GRASS_SET& GetWiiSet() const { return m_wii; }
    const GRASS_SET& GetActiveSet() const { return m_active; }
    bool SharesWiiArrays() const { return m_wii_density == m_density; }

    static int32_t GetGeneratorCount() { return int32_t(s_grass_generator_list.size()); }
    static GrassGenerator* GetGenerator(int32_t i);
    // Whether the generator is live (the world's teardown may have destroyed it before its holder).
    static bool IsListed(const GrassGenerator* generator);
    static void SetGrassGenerationEnabled(bool enabled) { s_grass_generation_enabled = enabled; }
    static bool GetGrassGenerationEnabled() { return s_grass_generation_enabled; }
    static void SetGrassWiiEnabled(int32_t mode) { s_grass_wii_enabled = mode; }
    static int32_t GetGrassWiiEnabled() { return s_grass_wii_enabled; }
    static int32_t GetTotalMemoryAllocated() { return s_total_memory_allocated; }
    // Program-start values of the switches and the memory count (tests).
    static void ResetStatics();

private:
    void Generate(GRASS_SET& set, float density);
    void FreeSet(GRASS_SET& set);
    void Activate(int32_t mode);
    void ActivateLoaded();
    void SetUpBladeBlock();
    bool LoadSet(UChunkFile* file, GRASS_SET& set);
    void SaveSet(UChunkFile* file, GRASS_SET& set);
    void WriteInvDistance();

    Mesh* m_mesh = nullptr;
    RenderableObject* m_renderable = nullptr;
    GrassCollection* m_collection = nullptr;
    std::string m_mask_file;  // a copy, so that a renamed slot cannot leave it dangling
    int32_t m_vertex_count = 0;
    int32_t m_triangle_count = 0;
    float m_density = 0.0f;
    float m_distance = 0.0f;
    float m_min_scale = 0.0f;
    float m_max_scale = 0.0f;
    float m_wind_speed = 0.0f;
    bool m_always_up = false;
    bool m_simple_up = false;
    float m_wii_density = 0.0f;
    float m_wii_distance = 0.0f;
    float m_inv_distance = 0.0f;
    GRASS_SET m_active;
    GRASS_SET m_all;
    GRASS_SET m_wii;
    GRASS_PERFORMANCE_DATA* m_performance = nullptr;

    static std::vector<GrassGenerator*> s_grass_generator_list;
    static bool s_grass_generation_enabled;
    static int32_t s_grass_wii_enabled;
    static int32_t s_total_memory_allocated;
};
