// PathGraph.h: the bots' navigation world, a graph of points standing on walkable ground.
//
// `AIPathGraph` holds the graph points (`AIGraphPoint`) joined by one-way links, the outline of the
// walkable area (boundary edges and corner points) and the switchable walls (dynamic edges). A grid
// of 2 m squares over x and z (the square indexation) lets every position query look only at the
// few squares near it; it is rebuilt explicitly (`CreateSquareIndexation`), never by the changes.
// A point's index in the point list is its identity everywhere (links, paths, squares); links and
// search parents keep indices in 16 bits, so a graph holds at most `kMaxPoints` points.
//
// Every two-dimensional test uses x and z; y is up. Positions handed in by behaviours and scripts
// may be anything: a position whose square would lie off the grid (non-finite or far away) counts
// as outside and is never turned into an index. Points own their link and path-length lists and
// move with them; a point cannot be copied.
//
// Main thread only: the queries write the search scratch of the points.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Vector.h"

class BaseObject;
class UChunkFile;
struct AIPathBuildInput;
namespace tvk {
class ByteReader;
class ByteWriter;
}  // namespace tvk

// One outgoing link of a point. The distance is the packed 3D length to the target; the link byte
// is 10 for links made by `AddConnection`/`AddObjectPoint`, 0 for links made by the builder.
struct AIGraphLink {
    int16_t target = -1;
    uint16_t distance = 0;
    uint8_t link_byte = 0;
};

struct AIGraphBoundaryEdge {
    VECTOR3 start;
    VECTOR3 end;
};

// A switchable wall: reaches from the lower end's height up by `height`; only enabled ones block.
struct AIGraphDynamicEdge {
    VECTOR3 start;
    VECTOR3 end;
    float height = 0.0f;
    bool enabled = false;
};

// The graph's entries of one 2 m square: exactly what lies in (or crosses) it.
struct AIGraphSquare {
    std::vector<int32_t> points;
    std::vector<int32_t> boundary_edges;
    std::vector<VECTOR3> boundary_points;   // copies of the outline corners, not indices
    std::vector<int32_t> dynamic_edges;
};

// What the graph asks of an AI zone to find points inside it. The zone objects implement it; only
// a plain AI zone (not a player zone) answers true to `IsPlainAIZone`.
class AIGraphZoneArea {
public:
    virtual ~AIGraphZoneArea() = default;
    virtual bool IsPlainAIZone() const = 0;
    virtual VECTOR3 GetAreaCentre() const = 0;
    virtual float GetAreaBoundRadius() const = 0;
    virtual bool PointInZone(const VECTOR3& position) const = 0;
};

class AIGraphPoint {
public:
    static constexpr uint32_t kNoObject = 0xFFFFFFFF;
    static constexpr uint8_t kNoConnection = 255;
    // The link byte of links made by `AddConnection` and `AddObjectPoint`: PackDistanceByte(1.0).
    static constexpr uint8_t kConnectionLinkByte = 10;

    AIGraphPoint() = default;
    virtual ~AIGraphPoint() = default;
    AIGraphPoint(const AIGraphPoint&) = delete;
    AIGraphPoint& operator=(const AIGraphPoint&) = delete;
    AIGraphPoint(AIGraphPoint&&) noexcept = default;
    AIGraphPoint& operator=(AIGraphPoint&&) noexcept = default;

    // ---- Packing (trunc toward zero)
    static uint16_t PackDistanceWord(float metres);   // > 6553.5 gives 65535
    static float UnpackDistanceWord(uint16_t value) { return float(value) * 0.1f; }
    static uint8_t PackDistanceByte(float metres);    // > 25.5 gives 255
    static float UnpackDistanceByte(uint8_t value) { return float(value) * 0.1f; }
    // Slopes beyond +-1 are kept at +-127 (a slope of the builder may reach about 1.73).
    static int8_t PackFloatChar(float slope);
    static float UnpackFloatChar(int8_t value) { return float(value) / 127.0f; }
    // Length clamped to 1023.75 in quarter metres in the top 12 bits, the index's low 16 bits low.
    static uint32_t PackGraphPathLength(float length, int index);
    static void UnpackGraphPathLength(uint32_t packed, float& length, int& index);

    // ---- Place and shape
    const VECTOR3& GetPosition() const { return m_position; }
    void SetPosition(const VECTOR3& position) { m_position = position; }
    float GetRadius() const { return UnpackDistanceByte(m_radius); }
    void SetRadius(float metres) { m_radius = PackDistanceByte(metres); }
    uint8_t GetRadiusByte() const { return m_radius; }
    void SetRadiusByte(uint8_t value) { m_radius = value; }
    float GetBevelX() const { return UnpackFloatChar(m_bevel_x); }
    void SetBevelX(float slope) { m_bevel_x = PackFloatChar(slope); }
    float GetBevelZ() const { return UnpackFloatChar(m_bevel_z); }
    void SetBevelZ(float slope) { m_bevel_z = PackFloatChar(slope); }
    int8_t GetBevelXByte() const { return m_bevel_x; }
    int8_t GetBevelZByte() const { return m_bevel_z; }
    void SetBevelBytes(int8_t x, int8_t z)
    {
        m_bevel_x = x;
        m_bevel_z = z;
    }
    // The ground height of the point's patch under (x, z).
    float GetHeightAt(float x, float z) const;

    // ---- Weights: valid only while the stamp matches the facade's current stamp
    uint8_t GetWeight(uint8_t stamp) const { return stamp == m_weight_stamp ? m_weight : 0; }
    void SetWeight(uint8_t weight, uint8_t stamp)
    {
        m_weight = weight;
        m_weight_stamp = stamp;
    }
    uint8_t GetUpdate() const { return m_weight_stamp; }
    void SetUpdate(uint8_t stamp) { m_weight_stamp = stamp; }

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

    // ---- Object points
    uint8_t GetUsage() const { return m_usage; }
    void SetUsage(uint8_t usage) { m_usage = usage; }
    uint8_t GetObjConnection() const { return m_obj_connection; }
    void SetObjConnection(uint8_t index) { m_obj_connection = index; }
    // The target of the link at the object-connection index, or -1 when there is no such link.
    int GetObjConnectedPoint() const;
    uint32_t GetObjectId() const { return m_object_id; }
    void SetObjectId(uint32_t id) { m_object_id = id; }
    // Stores the object and takes its id.
    void SetObject(BaseObject* object);
    BaseObject* GetObjectA() const { return m_object; }
    // Looks the object up by id in the current world; one that cannot be found locks the point.
    void UpdateObjectPtr();

    // ---- Links (an absent list and an empty one differ: they are saved as -1 and 0)
    bool HasLinkList() const { return m_links != nullptr; }
    int GetLinkCount() const { return m_links ? int(m_links->size()) : 0; }
    const AIGraphLink& GetLink(int i) const { return (*m_links)[size_t(i)]; }
    AIGraphLink& GetLink(int i) { return (*m_links)[size_t(i)]; }
    void CreateLinkList(int reserve = 0);
    // Appends (creating the list when missing); returns the new link's index.
    int AddLink(const AIGraphLink& link);
    // The link to `target`, or -1.
    int FindLink(int target) const;
    // Removes link i by moving the last link into its place.
    void RemoveLink(int i);
    void FreeLinks() { m_links.reset(); }

    // ---- Precomputed path lengths (only loaded, never computed)
    bool HasPathLengths() const { return m_path_lengths != nullptr; }
    int GetPathLengthCount() const { return m_path_lengths ? int(m_path_lengths->size()) : 0; }
    uint32_t GetPathLength(int i) const { return (*m_path_lengths)[size_t(i)]; }
    void CreatePathLengthList(int reserve = 0);
    void AddPathLength(uint32_t packed);
    void FreePathLengths() { m_path_lengths.reset(); }

    // ---- Search scratch of the path finder
    int16_t GetSearchParent() const { return m_search_parent; }
    uint16_t GetSearchDistance() const { return m_search_distance; }
    uint8_t GetSearchId() const { return m_search_id; }
    void SetSearch(uint8_t search_id, int16_t parent, uint16_t distance)
    {
        m_search_id = search_id;
        m_search_parent = parent;
        m_search_distance = distance;
    }

    // ---- The chunk record (little-endian, no padding): `SaveMeasure` is exactly what `Save`
    // writes. `Load` answers -1 (the point left as read so far) for a version below 15, a record
    // that does not fit what is left of the reader, a count below -1, or a link target outside
    // 0..point_count-1.
    int SaveMeasure() const;
    void Save(tvk::ByteWriter& out) const;
    int Load(tvk::ByteReader& in, uint32_t version, int point_count);

private:
    std::unique_ptr<std::vector<AIGraphLink>> m_links;
    std::unique_ptr<std::vector<uint32_t>> m_path_lengths;
    int16_t m_search_parent = 0;
    uint16_t m_search_distance = 0;
    uint8_t m_search_id = 0;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    uint8_t m_radius = 0;
    int8_t m_bevel_x = 0;
    int8_t m_bevel_z = 0;
    uint8_t m_weight = 0;
    uint8_t m_weight_stamp = 0;
    bool m_locked = false;
    uint32_t m_object_id = kNoObject;
    BaseObject* m_object = nullptr;
    uint8_t m_usage = 0;
    uint8_t m_obj_connection = kNoConnection;
};

class AIPathGraph {
public:
    // Links and search parents hold point indices in 16 bits.
    static constexpr int kMaxPoints = 32767;
    // The squares are 2 m wide whatever the building's point spacing.
    static constexpr float kSquareSize = 2.0f;
    // A loaded or built box whose grid would need more squares than this (a level of about 2 x 2
    // km) is refused.
    static constexpr int64_t kMaxSquares = int64_t(1) << 20;
    // The most samples the square indexation's walks along the outline and obstacle edges may
    // take (an edge is sampled every 0.2 m over the grid). A real level's short edges take a few
    // million at most; a graph whose edges would take more (only a damaged or hand-made record,
    // say long edges along a long narrow grid) is refused. Points are bounded by their count and
    // radius byte, so they need no such limit.
    static constexpr int64_t kMaxEdgeWalkSamples = int64_t(1) << 24;
    // The version the chunk record is written in.
    static constexpr uint32_t kChunkVersion = 17;

    AIPathGraph();
    virtual ~AIPathGraph();
    AIPathGraph(const AIPathGraph&) = delete;
    AIPathGraph& operator=(const AIPathGraph&) = delete;

    // ---- Lifecycle
    // Empties the dynamic-edge list (before switchable obstacles register their walls).
    void Init();
    // Frees the squares, the error text and every point's lists; the points stay (their callers
    // empty the list: `ClearPoints`).
    void Done();
    void ClearPoints() { m_points.clear(); }

    // ---- The lists
    std::vector<AIGraphPoint>& GetAIGraphPoints() { return m_points; }
    const std::vector<AIGraphPoint>& GetAIGraphPoints() const { return m_points; }
    std::vector<AIGraphBoundaryEdge>& GetAIGraphBoundary() { return m_boundary_edges; }
    const std::vector<AIGraphBoundaryEdge>& GetAIGraphBoundary() const { return m_boundary_edges; }
    std::vector<VECTOR3>& GetAIGraphBoundaryPoints() { return m_boundary_points; }
    const std::vector<VECTOR3>& GetAIGraphBoundaryPoints() const { return m_boundary_points; }
    const std::vector<AIGraphDynamicEdge>& GetDynamicEdges() const { return m_dynamic_edges; }
    int GetPointCount() const { return int(m_points.size()); }
    AIGraphPoint& GetPoint(int index) { return m_points[size_t(index)]; }
    const AIGraphPoint& GetPoint(int index) const { return m_points[size_t(index)]; }
    // True when 0 <= index < point count.
    bool IsValidPoint(int index) const { return index >= 0 && index < GetPointCount(); }

    void GetBoundingBox(VECTOR3& min, VECTOR3& max) const
    {
        min = m_box_min;
        max = m_box_max;
    }
    void SetBoundingBox(const VECTOR3& min, const VECTOR3& max)
    {
        m_box_min = min;
        m_box_max = max;
    }
    const VECTOR3& GetOrigin() const { return m_origin; }
    int GetSquaresW() const { return m_w; }
    int GetSquaresH() const { return m_h; }
    // The square (col, row) of a position; false, with col and row untouched, when it lies off the
    // grid (also for a non-finite position).
    bool GetSquare(const VECTOR3& position, int& col, int& row) const;
    const AIGraphSquare* GetSquareAt(int col, int row) const;

    const char* GetErrorString() const { return m_error.c_str(); }
    void AppendError(const char* text) { m_error += text; }
    void ClearErrors() { m_error.clear(); }
    bool HasErrors() const { return !m_error.empty(); }

    // ---- Queries (true on success; indices are point indices)
    bool FindPoint(const VECTOR3& position, int& index);
    bool FindPointSafe(const VECTOR3& position, int& index, float offset);
    bool FindPointSafeVertical(const VECTOR3& position, int& index, float offset, float drop);
    bool FindPointInZone(const VECTOR3& position, const AIGraphZoneArea* zone, int& index, VECTOR3* found);
    bool FindObjectPoint(uint32_t object_id, int& index) const;
    // True when the way from a to b is blocked (also when a is off the grid).
    bool FullLineTest2D(const VECTOR3& a, const VECTOR3& b) const;
    bool FullLineTest2Dr(const VECTOR3& a, const VECTOR3& b, float radius, const VECTOR3* ignore1,
                         const VECTOR3* ignore2) const;
    // A ray against every boundary edge; `t` (lengths of dir) gets the nearest hit, or 1000.
    bool FullRayCast2D(const VECTOR3& origin, const VECTOR3& dir, float* t) const;
    void GetStatistics(int& a, int& points, int& c, int& boundary_bytes, int& links) const;

    // ---- Changes
    bool AddObjectPoint(const VECTOR3& position, BaseObject* object, uint8_t usage, int* index);
    // Same, for an object known only by id (tests, tools).
    bool AddObjectPointById(const VECTOR3& position, uint32_t object_id, uint8_t usage, int* index);
    void AddConnection(int from, int to, bool mark);
    int AddDynamicEdge(const VECTOR3& start, const VECTOR3& end, float height, bool enabled);
    void SwitchDynamicEdge(int index, bool enabled);
    void SetPointsUpdate(uint8_t stamp);
    void SetPointsWeight(uint8_t stamp, uint8_t weight, const VECTOR3& centre, float radius);
    void AddPointsWeightDec(uint8_t stamp, uint8_t centre_weight, uint8_t edge_weight, const VECTOR3& centre,
                            float radius);
    // Builds the squares from the box and the lists; false (and no grid) when the box is unusable
    // or the edges' walks would pass `kMaxEdgeWalkSamples`.
    bool CreateSquareIndexation();
    // Builds the graph anew from walkable meshes (PathGraphBuilder.h) and indexes it: -1 when the
    // spacing is below 0.1, else 0 (also when nothing could be built). Messages are appended to
    // the error text, which is emptied first with `clear_messages`.
    int Recreate(const AIPathBuildInput& input, bool clear_messages);

    // ---- The chunk record (the third array of the graph chunk): -1 on failure. A load that
    // fails leaves the graph empty; a version of 15 or lower fails.
    int SavePathgraph(UChunkFile& file, int pass_through, uint32_t version) const;
    int LoadPathgraph(UChunkFile& file, int pass_through, uint32_t version);
    // The record as bytes, and read from bytes (the two above write and read one array of them).
    std::vector<uint8_t> SaveRecord() const;
    int LoadRecord(const uint8_t* data, size_t size, uint32_t version);

private:
    struct SquareRange {
        int col0, col1, row0, row1;
        bool empty() const { return col0 > col1 || row0 > row1; }
    };
    // The horizontal box round the positions of the points a square lists (empty: min above max),
    // which bounds from below the distance of any of them, so a look-up passes over a square that
    // holds nothing nearer than its best so far.
    struct SquareExtent {
        float min_x = INFINITY, max_x = -INFINITY, min_z = INFINITY, max_z = -INFINITY;
        void Add(const VECTOR3& p);
        // No less than the squared horizontal distance from `q` to any position added.
        float DistanceSqFrom(const VECTOR3& q) const;
    };
    struct GridShape {
        VECTOR3 origin{0.0f, 0.0f, 0.0f};
        int32_t w = 0;
        int32_t h = 0;
    };
    // The grid a box asks for: false when the box is not finite and ordered or needs too many squares.
    static bool GridForBox(const VECTOR3& min, const VECTOR3& max, GridShape& grid);
    // The squares covering x in [cx - r, cx + r] and z in [cz - r, cz + r], clamped to the grid
    // (computed in float, so no position can overflow an index).
    static SquareRange SquaresAround(const GridShape& grid, float cx, float cz, float r);
    SquareRange SquaresAround(float cx, float cz, float r) const;
    // The part [t_lo, t_hi] of an edge from `start` along unit `dir` of `length` that lies over the
    // grid with a square of margin; false when none does.
    static bool EdgeSpanOverGrid(const GridShape& grid, const VECTOR3& start, const VECTOR3& dir, float length,
                                 double& t_lo, double& t_hi);
    // The samples the walks along the current edges would take on `grid` (see kMaxEdgeWalkSamples);
    // stops counting once past the limit.
    int64_t EdgeWalkSamples(const GridShape& grid) const;
    AIGraphSquare& Square(int col, int row) { return m_squares[size_t(col) + size_t(row) * size_t(m_w)]; }
    const AIGraphSquare& Square(int col, int row) const
    {
        return m_squares[size_t(col) + size_t(row) * size_t(m_w)];
    }
    // Squares that the walk of a segment visits, in the order the line tests use.
    template <class Test>
    bool WalkSquares(const VECTOR3& a, const VECTOR3& b, Test&& test) const;
    bool TestSquareEdges(const VECTOR3& a, const VECTOR3& b, int col, int row) const;
    bool TestSquarePoints(const VECTOR3& a, const VECTOR3& b, int col, int row, float radius,
                          const VECTOR3* ignore1, const VECTOR3* ignore2) const;
    bool FindPointDiagonals(const VECTOR3& position, int& index, float offset, float y);
    // FindPoint over one group of squares round (col, row), given as column and row offsets: the
    // point, -1 for none, or -2 when more points are near than the gathering holds; the second
    // visits the points in order with a line test per nearer point, for any number of them.
    int FindPointInGroup(const VECTOR3& position, int col, int row, const int8_t (*offsets)[2], int count) const;
    int FindPointInGroupInOrder(const VECTOR3& position, int col, int row, const int8_t (*offsets)[2],
                                int count) const;
    bool AddObjectPointAt(const VECTOR3& position, uint32_t object_id, BaseObject* object, uint8_t usage,
                          int* index);

    VECTOR3 m_origin{0.0f, 0.0f, 0.0f};
    std::vector<AIGraphSquare> m_squares;
    std::vector<SquareExtent> m_square_extents;  // parallel to m_squares
    int32_t m_w = 0;
    int32_t m_h = 0;
    std::string m_error;
    std::vector<AIGraphDynamicEdge> m_dynamic_edges;
    VECTOR3 m_box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_box_max{0.0f, 0.0f, 0.0f};
    std::vector<AIGraphPoint> m_points;
    std::vector<AIGraphBoundaryEdge> m_boundary_edges;
    std::vector<VECTOR3> m_boundary_points;
};
