// RenderLists.cpp: what every list set shares: the sort orders and the pointer lists built from
// the value lists, the mirror-plane table, the release and destruction of the lists, the split of
// a list by transparency layer and the scene side's storage in the renderer.
#include "render/scene/RenderLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/math/Compare.h"
#include "materials/Material.h"
#include "render/Renderer.h"
#include "render/scene/RecordSort.h"
#include "render/scene/SceneCasterLists.h"
#include "render/scene/SceneRecords.h"

namespace tvk {

void SceneListsDeleter::operator()(SceneLists* lists) const { delete lists; }

namespace {

// Squared distances compare as their bit patterns (the same order for non-negative floats, and a
// consistent one whatever a damaged value holds).
inline int32_t DistanceBits(float distance)
{
    int32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits;
}

inline bool Nearer(const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b)
{
    return DistanceBits(a->distance) < DistanceBits(b->distance);
}

inline bool Farther(const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) { return Nearer(b, a); }

inline int32_t PriorityOf(const GEOMETRY_RECORD* r, const std::array<int32_t, 4>& priority)
{
    const uint8_t type = r->material ? r->material->GetShaderType() : 0;
    return type < priority.size() ? priority[type] : 0;
}

inline int32_t LayerOf(const GEOMETRY_RECORD* r) { return r->material ? r->material->GetTransparencyLayer() : 0; }

// Blended order: the distance test is the original's, which is not transitive; SortRecords
// tolerates that.
inline bool BlendedBefore(const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b)
{
    if (a->furShell != b->furShell) return a->furShell < b->furShell;
    if (std::fabs(a->distance - b->distance) < 1.0f) return a->key < b->key;
    return Farther(a, b);
}

// Two signed numbers as one unsigned key that orders as the pair (first, then second).
inline uint64_t SignedPairKey(int32_t first, int32_t second)
{
    return uint64_t(uint32_t(first) ^ 0x80000000u) << 32 | (uint32_t(second) ^ 0x80000000u);
}

// Sorts by a key worked out once per record rather than at every comparison (which would read
// each record's material again); records with equal keys keep their order in the list, so frames
// are reproducible. The keys order strictly, so the standard sort is safe on them.
template <class KeyOf>
void SortByRecordKey(GEOMETRY_RECORD** p, int32_t n, KeyOf keyOf)
{
    struct KeyedRecord {
        uint64_t key;
        uint32_t index;
        bool operator<(const KeyedRecord& other) const
        {
            return key != other.key ? key < other.key : index < other.index;
        }
    };
    thread_local std::vector<KeyedRecord> keyed;
    thread_local std::vector<GEOMETRY_RECORD*> listed;
    keyed.resize(size_t(n));
    listed.assign(p, p + n);
    for (int32_t i = 0; i < n; ++i) keyed[size_t(i)] = {keyOf(p[i]), uint32_t(i)};
    std::sort(keyed.begin(), keyed.end());
    for (int32_t i = 0; i < n; ++i) p[i] = listed[keyed[size_t(i)].index];
}

void SortPointers(GEOMETRY_RECORD** p, int32_t n, RecordOrder order, const std::array<int32_t, 4>& priority)
{
    switch (order) {
    case RecordOrder::ShaderPriority:
        // Priority, then nearer first.
        SortByRecordKey(p, n, [&priority](const GEOMETRY_RECORD* r) {
            return SignedPairKey(PriorityOf(r, priority), DistanceBits(r->distance));
        });
        break;
    case RecordOrder::Blended:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) { return BlendedBefore(a, b); });
        break;
    case RecordOrder::BackToFront:
        SortRecords(p, n, Farther);
        break;
    case RecordOrder::FurLightMap:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) {
            if (a->object == b->object) return a->material < b->material;
            return Nearer(a, b);
        });
        break;
    case RecordOrder::Material:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) { return a->material < b->material; });
        break;
    case RecordOrder::MaterialThenKey:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) {
            return a->material != b->material ? a->material < b->material : a->key < b->key;
        });
        break;
    case RecordOrder::Layer:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) {
            const int32_t la = LayerOf(a), lb = LayerOf(b);
            return la != lb ? la < lb : Farther(a, b);
        });
        break;
    case RecordOrder::LayerOnly:
        SortRecords(p, n, [](const GEOMETRY_RECORD* a, const GEOMETRY_RECORD* b) { return LayerOf(a) < LayerOf(b); });
        break;
    }
}

}  // namespace

void BuildPointerList(RenderList& list, RecordOrder order, const std::array<int32_t, 4>& priority)
{
    const int32_t count = list.values.GetCount();
    if (count == 0) return;
    list.pointers.SetCount(count + 1);
    GEOMETRY_RECORD** pointers = list.pointers.GetData();
    GEOMETRY_RECORD* records = list.values.GetData();
    for (int32_t i = 0; i < count; ++i) pointers[i] = records + i;
    SortPointers(pointers, count, order, priority);
    pointers[count] = nullptr;
}

// ---- Mirror planes ------------------------------------------------------------------------------

namespace {
// Two planes are one mirror when their normals and distances are this close.
constexpr float kMirrorNormalTolerance = 0.01f;
constexpr float kMirrorDistanceTolerance = 0.05f;
}  // namespace

int32_t MirrorPlaneTable::FindAmong(const PLANE& plane, int32_t count) const
{
    for (int32_t i = 0; i < count; ++i)
        if (mtEqual(m_planes[size_t(i)], plane, kMirrorNormalTolerance, kMirrorDistanceTolerance)) return i;
    return -1;
}

void MirrorPlaneTable::Add(const PLANE& plane, float distance)
{
    const int32_t found = FindAmong(plane, m_count);
    if (found >= 0) {
        m_distances[size_t(found)] = std::min(m_distances[size_t(found)], distance);
        return;
    }
    if (m_count < kCapacity) {
        m_planes[size_t(m_count)] = plane;
        m_distances[size_t(m_count)] = distance;
        ++m_count;
        return;
    }
    // Full: the farthest plane gives way to a nearer one.
    int32_t farthest = 0;
    for (int32_t i = 1; i < m_count; ++i)
        if (m_distances[size_t(i)] > m_distances[size_t(farthest)]) farthest = i;
    if (distance < m_distances[size_t(farthest)]) {
        m_planes[size_t(farthest)] = plane;
        m_distances[size_t(farthest)] = distance;
    }
}

void MirrorPlaneTable::Select(int32_t limit)
{
    m_inUse = std::max(0, std::min(m_count, limit));
    for (int32_t k = 0; k < m_inUse; ++k) {
        int32_t nearest = k;
        for (int32_t i = k + 1; i < m_count; ++i)
            if (m_distances[size_t(i)] < m_distances[size_t(nearest)]) nearest = i;
        std::swap(m_planes[size_t(k)], m_planes[size_t(nearest)]);
        std::swap(m_distances[size_t(k)], m_distances[size_t(nearest)]);
    }
}

int32_t MirrorPlaneTable::Find(const PLANE& plane) const { return FindAmong(plane, m_inUse); }

}  // namespace tvk

// ---- The renderer's scene storage ---------------------------------------------------------------

tvk::SceneLists& Renderer::GetSceneLists()
{
    if (!m_sceneLists) {
        m_sceneLists.reset(new tvk::SceneLists());
        m_sceneLists->casters = std::make_unique<tvk::SceneCasterLists>(*this);
    }
    return *m_sceneLists;
}

void Renderer::ReleaseNormalRenderLists()
{
    tvk::NormalListSet& n = GetSceneLists().normal;
    n.furLightMapObjects.Clear();
    n.frameLights.Clear();
    for (tvk::RenderList* list : tvk::AllLists(n)) list->Clear();
    n.particleInterleave.Clear();
    n.particleInterleaveDistances.Clear();
    n.glowOutline = n.glowPlain = n.secondGlowOutline = n.secondGlowPlain = false;
    // The light-map slots belong to the frame's records, which go with the lists.
    ReleaseLightMapSlots();
}

void Renderer::DestroyRenderLists()
{
    if (!m_sceneLists) return;
    tvk::SceneLists& scene = *m_sceneLists;
    tvk::NormalListSet& n = scene.normal;
    n.furLightMapObjects.Free();
    n.frameLights.Free();
    for (tvk::RenderList* list : tvk::AllLists(n)) list->Free();
    n.particleInterleave.Free();
    n.particleInterleaveDistances.Free();
    n.glowOutline = n.glowPlain = n.secondGlowOutline = n.secondGlowPlain = false;
    for (tvk::RenderList* list : {&scene.mirror.opaque, &scene.mirror.transparent, &scene.mirror.furLightMap,
                                  &scene.shadowCasters, &scene.environment})
        list->Free();
}

void Renderer::SetMirrorPlaneLimit(int32_t limit)
{
    GetSceneLists().mirrorPlaneLimit = std::max(0, std::min(limit, tvk::MirrorPlaneTable::kCapacity));
}

void Renderer::SplitTransparencyLayers(const RecordPointerList* list)
{
    tvk::NormalListSet& n = GetSceneLists().normal;
    for (tvk::RenderList& layer : n.passScratch) layer.pointers.Clear();
    if (!list) return;
    for (GEOMETRY_RECORD* record : *list) {
        if (!record) break;
        const int32_t layer = record->material ? record->material->GetTransparencyLayer() : 0;
        if (layer < 0 || layer >= tvk::NormalListSet::kLayers) continue;
        n.passScratch[size_t(layer)].pointers.Add(record);
    }
    for (tvk::RenderList& layer : n.passScratch)
        if (!layer.pointers.IsEmpty()) layer.pointers.Add(nullptr);
}
