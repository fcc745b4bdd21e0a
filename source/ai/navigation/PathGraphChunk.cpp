// The path graph's record and its level chunks.
#include "ai/navigation/PathGraphChunk.h"

#include <cmath>
#include <cstdlib>

#include "ai/navigation/PathGraph.h"
#include "base/ByteOrder.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"

namespace {

// The oldest chunk with a spacing array, and the newest whose graphs cannot be read.
constexpr uint32_t kFirstVersionWithSubdivision = 3;
constexpr uint32_t kLastUnreadableVersion = 15;
// From this version on a point record carries two more one-byte fields, which is why the smallest
// record below grows from 27 to 29 bytes.
constexpr uint32_t kFirstVersionWithUsage = 17;

// Two vectors of three four-byte floats: the minimum corner, then the maximum.
constexpr size_t kBoxBytes = 24;
constexpr size_t kBoundaryPointBytes = 12;
constexpr size_t kBoundaryEdgeBytes = 24;
// The smallest point record of each layout (no links, no path lengths).
constexpr size_t kMinPointRecordV17 = 29;
constexpr size_t kMinPointRecordV16 = 27;

bool ReadVector(tvk::ByteReader& in, VECTOR3& v) { return in.f32(v.x) && in.f32(v.y) && in.f32(v.z); }

void WriteVector(tvk::ByteWriter& out, const VECTOR3& v)
{
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
}

// A count read from the record: -1 (none) or one whose entries of `unit` bytes fit what is left.
bool ReadCount(tvk::ByteReader& in, size_t unit, int32_t& count)
{
    // Dividing what is left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 100 bytes left and a unit of 12, a count of 8 passes and 9 is refused.
    // Callers reserve memory only after this check, so the record's size bounds the allocation.
    if (!in.i32(count) || count < -1) return false;
    return count < 0 || size_t(count) <= in.remaining() / unit;
}

}  // namespace

std::vector<uint8_t> AIPathGraph::SaveRecord() const
{
    // The exact size of the record: the box, three four-byte counts, the points and both boundary
    // lists. It only spares the buffer from growing, but a new field has to be added here, in the
    // writes below and in `LoadRecord`, at the same place in the order.
    size_t measure = kBoxBytes + 4 + 4 + kBoundaryPointBytes * m_boundary_points.size() + 4 +
                     kBoundaryEdgeBytes * m_boundary_edges.size();
    for (const AIGraphPoint& point : m_points) measure += size_t(point.SaveMeasure());
    tvk::ByteWriter out;
    out.buffer().reserve(measure);
    WriteVector(out, m_box_min);
    WriteVector(out, m_box_max);
    out.i32(int32_t(m_points.size()));
    for (const AIGraphPoint& point : m_points) point.Save(out);
    out.i32(int32_t(m_boundary_points.size()));
    for (const VECTOR3& p : m_boundary_points) WriteVector(out, p);
    out.i32(int32_t(m_boundary_edges.size()));
    for (const AIGraphBoundaryEdge& edge : m_boundary_edges) {
        WriteVector(out, edge.start);
        WriteVector(out, edge.end);
    }
    return std::move(out.buffer());
}

int AIPathGraph::LoadRecord(const uint8_t* data, size_t size, uint32_t version)
{
    Done();
    m_points.clear();
    m_boundary_points.clear();
    m_boundary_edges.clear();
    m_box_min = m_box_max = VECTOR3(0.0f);
    // Every refusal after this goes through here, so points already read from a bad record are
    // dropped and the graph ends up empty.
    auto fail = [this]() {
        Done();
        m_points.clear();
        m_boundary_points.clear();
        m_boundary_edges.clear();
        m_box_min = m_box_max = VECTOR3(0.0f);
        return -1;
    };
    // A null record is a normal call: the chunk loader uses it to empty the graph and get -1.
    if (version <= kLastUnreadableVersion || !data) return fail();
    tvk::ByteReader in(data, size);
    // A box the square indexation can be built on: finite, ordered (its height too), and of a
    // bounded number of squares.
    VECTOR3 min, max;
    GridShape grid;
    // The box stays in locals until the whole record has been accepted; only then does it reach
    // the members.
    if (!ReadVector(in, min) || !ReadVector(in, max) || min.y > max.y || !GridForBox(min, max, grid)) return fail();
    const size_t min_point = version >= kFirstVersionWithUsage ? kMinPointRecordV17 : kMinPointRecordV16;
    int32_t n = 0;
    if (!ReadCount(in, min_point, n) || n > kMaxPoints) return fail();
    if (n > 0) m_points.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        AIGraphPoint& point = m_points.emplace_back();
        // The total count goes along, not the number read so far, because a link may name a point
        // that comes later in the record.
        if (point.Load(in, version, n) != 0) return fail();
    }
    int32_t m = 0;
    if (!ReadCount(in, kBoundaryPointBytes, m)) return fail();
    if (m > 0) m_boundary_points.reserve(size_t(m));
    for (int32_t i = 0; i < m; ++i) {
        VECTOR3 p;
        // The result can be ignored, since `ReadCount` has shown that all m entries are there. The
        // same holds for the edges below, and `in.ok()` has the last word.
        ReadVector(in, p);
        m_boundary_points.push_back(p);
    }
    int32_t e = 0;
    if (!ReadCount(in, kBoundaryEdgeBytes, e)) return fail();
    if (e > 0) m_boundary_edges.reserve(size_t(e));
    for (int32_t i = 0; i < e; ++i) {
        AIGraphBoundaryEdge edge;
        ReadVector(in, edge.start);
        ReadVector(in, edge.end);
        m_boundary_edges.push_back(edge);
    }
    if (!in.ok()) return fail();
    // Edges whose walks would take the indexation past any real level's are a damaged record,
    // refused here rather than stalling the level's start.
    if (EdgeWalkSamples(grid) > kMaxEdgeWalkSamples) return fail();
    m_box_min = min;
    m_box_max = max;
    // Done last, when nothing can fail any more. It looks objects up in the world and locks each
    // point whose object is not found, so the level's objects have to be there before the graph is
    // loaded.
    for (AIGraphPoint& point : m_points) point.UpdateObjectPtr();
    return 0;
}

int AIPathGraph::SavePathgraph(UChunkFile& file, int /*pass_through*/, uint32_t version) const
{
    // Only the current layout is written.
    if (version != kChunkVersion) return -1;
    const std::vector<uint8_t> record = SaveRecord();
    file.WriteArray(record.data(), int(record.size()));
    return 0;
}

int AIPathGraph::LoadPathgraph(UChunkFile& file, int /*pass_through*/, uint32_t version)
{
    const int length = file.GetCurrentArrayLength();
    std::vector<uint8_t> record;
    if (length > 0) {
        record.resize(size_t(length));
        if (!file.GetNextArray(record.data(), length)) record.clear();
    }
    // A missing, empty or unreadable array all end here, which empties the graph and returns -1.
    if (record.empty()) return LoadRecord(nullptr, 0, version);
    return LoadRecord(record.data(), record.size(), version);
}

namespace tvk {

int SavePathGraphChunk(UChunkFile& file, const AIPathGraph& graph, float subdivision, const char* chunk_name)
{
    if (!file.CreateChunk(chunk_name, UChunkFile::kAnyId)) return -1;
    WriteChunkU32(file, AIPathGraph::kChunkVersion);
    WriteChunkFloat(file, subdivision);
    const int saved = graph.SavePathgraph(file, 0, AIPathGraph::kChunkVersion);
    // Closed even when saving the record failed, so the chunk opened above does not stay open; its
    // result is kept apart so that `&&` cannot skip the call.
    const bool closed = file.CloseChunk();
    return saved == 0 && closed ? 0 : -1;
}

int LoadPathGraphChunk(UChunkFile& file, AIPathGraph& graph, float& subdivision, const char* chunk_name)
{
    if (!file.OpenChunk(chunk_name, UChunkFile::kAnyId, COT_NAME)) return -1;
    int result = -1;
    uint32_t version = 0;
    if (ReadChunkU32(file, version)) {
        float spacing = kOldChunkSubdivision;
        // Below version 3 nothing is read and the spacing stays 0.49. Such a chunk still fails in
        // `LoadRecord`, but `subdivision` has been set by then.
        const bool spacing_read = version < kFirstVersionWithSubdivision || ReadChunkFloat(file, spacing);
        // A spacing that is infinite or not a number is refused before it can reach the caller's
        // variable.
        if (spacing_read && std::isfinite(spacing)) {
            subdivision = spacing;
            result = graph.LoadPathgraph(file, 0, version);
        }
    }
    if (result != 0) graph.LoadRecord(nullptr, 0, 0);  // whatever failed, the graph is left empty
    file.CloseChunk();
    return result;
}

bool SaveMapSettingsAI(UChunkFile& file, float new_subdivision)
{
    if (!file.CreateChunk(kMapSettingsAIChunkName, UChunkFile::kAnyId)) return false;
    WriteChunkFloat(file, new_subdivision);
    return file.CloseChunk();
}

bool LoadMapSettingsAI(UChunkFile& file, float& new_subdivision)
{
    if (!file.OpenChunk(kMapSettingsAIChunkName, UChunkFile::kAnyId, COT_NAME)) return false;
    float value = 0.0f;
    const bool read = ReadChunkFloat(file, value);
    file.CloseChunk();
    // The caller's value changes only after a good read, so a default set beforehand survives a
    // bad chunk.
    if (read) new_subdivision = value;
    return read;
}

}  // namespace tvk
