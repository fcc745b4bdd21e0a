// DecalInterface.h: decals, the textured patches (bullet holes, footprints) cut into the meshes
// they land on.
//
// A decal is a world-space box (centre, two surface half-axes, a depth half-axis), a material, a
// lifetime and a flag word (`DecalStruct`). `DecalInterface` (static members only) registers
// decals by id, keeps the list of decals whose geometry is still to be built, builds it once per
// decal at the next frame start (`ProcessDelayedDecals`), ages decals and purges them past 256
// decals or 64,000 decal triangles, and saves and loads them with the level ("Decals" chunk).
//
// Built geometry goes into a second geometry set owned by each renderable object that takes the
// decal (`DecalInfoStruct::geometry`): pieces of one object, one material and one matrix share
// blocks of up to 2048 vertices; each piece is one `DecalOffset` record, and the records always
// describe exactly the pieces in that set. A renderable object's destructor and block-list
// resets remove its decals, so no decal keeps a pointer to an object that is gone.
//
// Threads: everything runs on the main thread, except `LoadDecals`, which the map-loading task
// calls: it only reads the file and resolves objects, and leaves the decals in a locked hand-over
// list that the main thread registers (`AdoptLoadedDecals`) once the world is handed over; they
// are built at the next frame start.
//
// Declared here with forward declarations only; the implementations read geometry sets, render
// blocks and scene objects and live in materials/surface/.
#pragma once

#include <cstdint>
#include <vector>

#include "files/SPtrReference.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class GeometricObject;
class GeometrySet;
class Material;
class RenderableObject;
class UChunkFile;
struct RENDER_BLOCK;
struct VERTEX;
struct WorldLoadOptions;
struct WorldSaveOptions;

// One instance of a decal on one renderable object.
struct DecalRobj {
    static constexpr int32_t kNotStarted = -1;
    static constexpr int32_t kDone = -2;

    RenderableObject* object = nullptr;  // not owned
    std::vector<int32_t> offsets;         // indices into the object's DecalOffset list
    bool pending = true;
    int32_t next_block = kNotStarted;
    int32_t block_end = 0;
};

// One decal. Owned by the registry once inserted.
struct DecalStruct {
    // The lifetime of an expired decal; any other negative lifetime never expires.
    static constexpr float kExpired = -3.4028235e38f;
    // Flag bit 1: the first slot bank and wrap texture addressing.
    static constexpr int32_t kFlagWrap = 2;

    DecalStruct();
    DecalStruct(const SPtrReference<Material>& material, const VECTOR3& centre, const VECTOR3& depth,
                const VECTOR3& first_axis, const VECTOR3& second_axis, float lifetime, int32_t flags);
    DecalStruct(const DecalStruct& other);
    DecalStruct& operator=(const DecalStruct& other);
    ~DecalStruct();

    int32_t triangle_total = 0;
    std::vector<DecalRobj*> instances;  // owned
    int32_t id = -1;
    int32_t pending_index = -1;
    int32_t spare = -1;
    VECTOR3 centre{0.0f, 0.0f, 0.0f};
    VECTOR3 second_axis{0.0f, 0.0f, 0.0f};
    VECTOR3 first_axis{0.0f, 0.0f, 0.0f};
    VECTOR3 depth{0.0f, 0.0f, 0.0f};
    SPtrReference<Material> material;
    float lifetime = 0.0f;
    float age = 0.0f;
    int32_t flags = 0;
    float size = 0.0f;  // 0 until built: not counted by other decals' overlap test

private:
    void CopyFrom(const DecalStruct& other);
};

// One built piece: one decal's triangles from one source block, inside one decal block.
struct DecalOffset {
    int32_t decal_block = 0;
    int32_t source_block = 0;
    int32_t first_vertex = 0;
    int32_t vertex_count = 0;
    int32_t first_triangle = 0;
    int32_t triangle_count = 0;
    int32_t decal_id = -1;
    int32_t instance = 0;
    int32_t slot = 0;
    int32_t spare = 0;
};

// The decals of one renderable object (held by value in it).
struct DecalInfoStruct {
    std::vector<DecalOffset> offsets;
    std::vector<int32_t> ids;         // decals with an instance on the object
    GeometrySet* geometry = nullptr;  // one reference held; null until the first piece
};

struct DecalHasher {
    static int32_t Transform(int32_t key, int32_t buckets) { return key % buckets; }
};

// A scratch vertex of the geometry builder.
struct DecalWorkVertex {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    float u = 0.0f, v = 0.0f;
    float distance = 0.0f;
    VECTOR3 normal{0.0f, 0.0f, 0.0f};
    int32_t source = -1;  // -1: made by cutting
    int32_t palette[4] = {-1, -1, -1, -1};
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The source vertex nearest to a cut vertex among the corners its cut edge came from, and that
    // corner's position: a cut vertex copies that corner's bytes 16-19.
    int32_t nearer_source = -1;
    VECTOR3 nearer_position{0.0f, 0.0f, 0.0f};
};

// What a collection pass answers: work vertices, index triples into them and a value per triangle.
struct DecalPiece {
    std::vector<DecalWorkVertex> vertices;
    std::vector<int32_t> indices;   // three per triangle
    std::vector<int32_t> values;    // one per triangle
    int32_t TriangleCount() const { return int32_t(values.size()); }
};

class DecalInterface {
public:
    static constexpr int32_t kBuckets = 17;
    static constexpr int32_t kMaxDecals = 256;
    static constexpr int32_t kMaxTriangles = 64000;
    static constexpr int32_t kMaxBlockVertices = 2048;
    static constexpr const char* kChunkName = "Decals";

    // Registers and queues the decal (instances on every renderable object of the object when it
    // has none); answers its id. An id already registered is answered at once and the decal is
    // left to the caller.
    static int32_t InsertDecal(DecalStruct* decal, uint32_t object_id);
    // The same for an object given itself (null: no instances).
    static int32_t InsertDecal(DecalStruct* decal, GeometricObject* object);
    static void DeleteDecal(int32_t id);
    static void DeleteAllDecals();
    static void DeleteGameDecals();
    static DecalStruct* GetDecal(int32_t id);
    static void AdvanceTimeDecals(float dt);
    static void ProcessDelayedDecals();
    static bool SaveDecals(UChunkFile* file, uint32_t version, WorldSaveOptions* options);
    // Any thread: the decals read wait in the hand-over list. False when the chunk is absent.
    static bool LoadDecals(UChunkFile* file, uint32_t version, WorldLoadOptions* options);
    // Main thread: registers the decals of the hand-over list (built at the next frame start).
    static void AdoptLoadedDecals();
    // Deletes the loaded decals not adopted yet (a world torn down before its hand-over).
    static void DropLoadedDecals();
    static int32_t DeleteDecalFromBlock(DecalInfoStruct& info, int32_t index);

    // The registered decals in registry order; their count.
    static int32_t GetDecalCount();
    static DecalStruct* GetDecalAt(int32_t index);
    static int32_t GetPendingCount();
    // Empties everything (tests): the registry, the pending and hand-over lists, the next id.
    static void Reset();

    // ---- The geometry builder (DecalGeometry.cpp, DecalSkinned.cpp, DecalVertex.cpp)
    static void CollectStaticTriangles(DecalPiece& out, const RENDER_BLOCK& block, const MATRIX4& mesh_matrix,
                                       const VECTOR3& centre, const VECTOR3& depth, const VECTOR3& second_axis,
                                       const VECTOR3& first_axis);
    static void BuildSkinnedLookup(RENDER_BLOCK& block);
    static void CollectSkinnedTriangles(DecalPiece& out, const MATRIX4* bones, int32_t bone_count,
                                        RENDER_BLOCK& block, const VECTOR3& centre, const VECTOR3& depth,
                                        const VECTOR3& second_axis, const VECTOR3& first_axis);
    // `matrix` is the mesh matrix (static) or null; `bones` with `palette` skin the vertex.
    static void MakeWorkVertex(DecalWorkVertex& out, const VERTEX* vertices, int32_t index, const MATRIX4* matrix,
                               const MATRIX4* bones, int32_t bone_count, const uint32_t* palette,
                               int32_t palette_count);
    // The decal texture coordinate of c in [-4, 4] (clamped first): -1 -> 0, 0 -> 2048, 1 -> 4096.
    static int16_t DecalCoordinate(float c);
    struct VertexFrame {
        VECTOR3 centre, depth_unit, second_unit, first_unit;
        float inv_first = 0.0f, inv_second = 0.0f;
        uint32_t slot_code = 0;
    };
    // Static block: `inverse` is the inverse mesh matrix.
    static void MakeDecalVertex(VERTEX& out, const DecalWorkVertex& work, const VERTEX* source,
                                const VertexFrame& frame, const MATRIX4& inverse);
    static void MakeSkinnedDecalVertex(VERTEX& out, const DecalWorkVertex& work, const VERTEX* source,
                                       const VertexFrame& frame, const MATRIX4* bones, int32_t bone_count,
                                       const uint32_t* palette, int32_t palette_count);

protected:
    static bool MakeDecal(DecalStruct& decal);
    static bool MakeDecal(DecalStruct& decal, int32_t instance);
    static void MakeDecal(DecalStruct& decal, int32_t instance, int32_t block);
    static void DeleteDecalInstance(DecalStruct& decal, int32_t instance);
    static void DeleteDecalRenderBlock(DecalInfoStruct& info, RenderableObject& object, int32_t block);
    static void DeleteDecalGeometry(DecalInfoStruct& info);
    // Places a built piece into the object's decal set and records it.
    static void PlacePiece(DecalStruct& decal, int32_t instance, int32_t block, const DecalPiece& piece);
};
