// Mask-driven grass generators: life cycle, the generator list, generation into the All and Wii
// sets, activation, the updates that follow the collection, and the visibility tests.
#include "materials/GrassGenerator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/GrassCollection.h"
#include "materials/RenderableObject.h"
#include "materials/surface/GrassScatter.h"
#include "scene/Mesh.h"

// Keeps a list of grass generators, each with an All set and a Wii set of scattered grass plus an
// active set that is drawn from one of them. The active set borrows its arrays, and the All and
// Wii sets may share theirs, so releasing goes through FreeSet, which frees shared arrays once and
// keeps the byte total right. The static mode decides which set is activated and which distance
// feeds the fade value. Changes to the collection are pulled in by the update methods, which
// rescale in place or rebuild.
std::vector<GrassGenerator*> GrassGenerator::s_grass_generator_list;
bool GrassGenerator::s_grass_generation_enabled = false;
int32_t GrassGenerator::s_grass_wii_enabled = GrassGenerator::kModeAll;
int32_t GrassGenerator::s_total_memory_allocated = 0;

namespace {

// The two factors widen the range slightly, so equal limits still leave a width for RemapScales to
// divide by: 1 and 1 become 0.9997 and 1.0003.
constexpr float kMinScaleFactor = 0.9997f;
constexpr float kMaxScaleFactor = 1.0003f;
constexpr float kLowestWiiDensity = 0.01f;
constexpr float kLowestWiiDistance = 5.0f;
constexpr int32_t kInvDistanceRow = 16;

// Compares pointers, not contents. Two sets without arrays also compare equal, which is why
// FreeSet asks HoldsArrays first.
bool SameArrays(const GRASS_SET& a, const GRASS_SET& b)
{
    return a.clusters == b.clusters && a.items == b.items && a.colors == b.colors;
}

bool HoldsArrays(const GRASS_SET& set) { return set.clusters || set.items || set.colors; }

// Works from the counts, so it has to be called before a set is reset.
int32_t SetBytes(const GRASS_SET& set)
{
    return GrassGenerator::kClusterBytes * set.cluster_count + GrassGenerator::kItemBytes * set.item_count +
           GrassGenerator::kColorBytes * set.color_count;
}

float Fourth(float d) { return d * d * d * d; }

}  // namespace

GrassGenerator::GrassGenerator(Mesh* mesh, RenderableObject* renderable, GrassCollection* collection,
                               const char* mask_file)
{
    New(mesh, renderable, collection, mask_file);
    // New may already have generated grass by this point, so the generator joins the list after
    // its sets are built.
    s_grass_generator_list.push_back(this);
}

GrassGenerator::~GrassGenerator()
{
    Delete();
    auto it = std::find(s_grass_generator_list.begin(), s_grass_generator_list.end(), this);
    if (it != s_grass_generator_list.end()) s_grass_generator_list.erase(it);
}

GrassGenerator* GrassGenerator::GetGenerator(int32_t i)
{
    return i >= 0 && i < GetGeneratorCount() ? s_grass_generator_list[size_t(i)] : nullptr;
}

bool GrassGenerator::IsListed(const GrassGenerator* generator)
{
    // Looks for the pointer without reading through it, so the generator need not exist any more.
    return generator &&
           std::find(s_grass_generator_list.begin(), s_grass_generator_list.end(), generator) != s_grass_generator_list.end();
}

void GrassGenerator::ResetStatics()
{
    s_grass_generation_enabled = false;
    s_grass_wii_enabled = kModeAll;
    s_total_memory_allocated = 0;
}

// Overwrites the sets and the performance block without releasing them, so an existing generator
// must go through Delete first. Without a collection, the values normally taken from it keep what
// they had.
void GrassGenerator::New(Mesh* mesh, RenderableObject* renderable, GrassCollection* collection, const char* mask_file)
{
    m_mesh = mesh;
    m_renderable = renderable;
    m_collection = collection;
    m_mask_file = mask_file ? mask_file : "";
    m_vertex_count = 0;
    m_triangle_count = 0;
    if (renderable && renderable->GetGeometrySet()) {
        if (const RENDER_BLOCK* blade = renderable->GetGeometrySet()->GetRenderBlock(0)) {
            m_vertex_count = blade->vertexCount;
            m_triangle_count = blade->triangleCount;
        }
    }
    if (collection) {
        m_density = collection->GetDensity();
        m_distance = collection->GetDistance();
        m_wind_speed = collection->GetWindSpeed();
        m_always_up = collection->GetAlwaysUp();
        m_simple_up = collection->GetSimpleUp();
        m_min_scale = collection->GetMinScale() * kMinScaleFactor;
        m_max_scale = collection->GetMaxScale() * kMaxScaleFactor;
        // A Wii density below the threshold means the ordinary density, copied exactly so that
        // later equality tests let the two sets share arrays.
        m_wii_density = collection->GetWiiDensity() < kLowestWiiDensity ? m_density : collection->GetWiiDensity();
    }
    const float wii_distance = GrassCollection::GetWiiDistance();
    m_wii_distance = wii_distance < kLowestWiiDistance ? m_distance : wii_distance;
    // The maximum scale over the fourth power of the distance: scale 2 at distance 10 gives
    // 0.0002. PS2 mode leaves the value unchanged.
    if (s_grass_wii_enabled == kModeAll) m_inv_distance = m_max_scale / Fourth(m_distance);
    else if (s_grass_wii_enabled == kModeWii) m_inv_distance = m_max_scale / Fourth(m_wii_distance);

    m_active = GRASS_SET{};
    m_all = GRASS_SET{};
    m_wii = GRASS_SET{};
    m_performance = static_cast<GRASS_PERFORMANCE_DATA*>(tvk::AllocGrassBytes(sizeof(GRASS_PERFORMANCE_DATA)));
    WriteInvDistance();
    SetUpBladeBlock();
    if (s_grass_generation_enabled) {
        // The All set comes first because GenerateWii may copy its array pointers.
        GenerateAll();
        GenerateWii();
    }
}

void GrassGenerator::Delete()
{
    // When both sets share arrays, the first call leaves them to m_wii and clears m_all; the
    // second then finds no sharer and frees them once.
    FreeSet(m_all);
    FreeSet(m_wii);
    m_active = GRASS_SET{};
    tvk::FreeGrassArray(m_performance);
    m_performance = nullptr;
}

void GrassGenerator::FreeSet(GRASS_SET& set)
{
    // The sharing test needs the opposite set, so the argument must be m_all or m_wii itself, not
    // a copy such as m_active.
    GRASS_SET& other = &set == &m_all ? m_wii : m_all;
    // Shared arrays stay with the other set, which keeps them counted.
    if (HoldsArrays(set) && !SameArrays(set, other)) {
        // The active set would otherwise keep pointers to the arrays freed below.
        if (SameArrays(m_active, set)) m_active = GRASS_SET{};
        tvk::FreeGrassArray(set.clusters);
        tvk::FreeGrassArray(set.items);
        tvk::FreeGrassArray(set.colors);
        s_total_memory_allocated -= SetBytes(set);
    }
    set = GRASS_SET{};
}

void GrassGenerator::WriteInvDistance()
{
    if (!m_performance) return;
    for (float& f : m_performance->rows[kInvDistanceRow]) f = m_inv_distance;
}

void GrassGenerator::SetUpBladeBlock()
{
    GeometrySet* set = m_renderable ? m_renderable->GetGeometrySet() : nullptr;
    // Update calls this again for a renderable, so a geometry set that does not have exactly one
    // block is left alone.
    if (!set || set->GetRenderBlockCount() != 1) return;
    m_renderable->InsertNewRenderBlock(1, set, -1);
    if (m_renderable->GetMeshCount() > 1) m_renderable->SetMeshMatrix(1, m_renderable->GetMeshMatrix(0));
    set->AddGrassRenderBlockClone();
    m_renderable->HideRenderBlock(1);
}

// ---- Generation

void GrassGenerator::Generate(GRASS_SET& set, float density)
{
    // Released before the early return, so a generator without a mesh ends up with an empty set.
    FreeSet(set);
    if (!m_mesh) return;  // bound later: nothing to scatter over
    tvk::GrassGround ground;
    const BOUNDING_VOLUME* box = m_mesh->GetBoundingVolume();
    ground.box_min = box->min;
    ground.box_max = box->max;
    if (RenderableObject* r = m_mesh->GetRenderableObject()) {
        if (r->GetGeometrySet()) ground.block = r->GetGeometrySet()->GetRenderBlock(0);
        if (r->GetMeshCount() > 0) ground.matrix = r->GetMeshMatrix(0);
    }
    const char* mask_file = m_mask_file.c_str();
    const GRASS_MASK* mask = GRASS_MASK::GetGrassMask(mask_file);
    // The file is loaded when no mask is found under that name.
    if (!mask) mask = GRASS_MASK::LoadGrassMask(mask_file);
    tvk::GrassScatterParams params;
    params.density = density;
    params.min_scale = m_min_scale;
    params.max_scale = m_max_scale;
    params.always_up = m_always_up;
    params.simple_up = m_simple_up;
    // Built from ids alone, so the same collection and mesh give the same seed for every run and
    // for both densities; without a collection it is 0.
    params.seed = (m_collection ? m_collection->GetID() : 0u) * m_mesh->GetID();
    tvk::ScatterGrass(ground, params, mask, this, set);
    s_total_memory_allocated += SetBytes(set);
}

void GrassGenerator::GenerateAll()
{
    Generate(m_all, m_density);
    // Generate has replaced the arrays, so the active copy must be taken again. A Wii set that
    // shared the old arrays keeps them until GenerateWii runs.
    Activate(s_grass_wii_enabled);
}

void GrassGenerator::GenerateWii()
{
    if (m_wii_density == m_density) {
        FreeSet(m_wii);
        // This copies pointers, so the byte total is not raised; clearing empty marks the set as
        // filled even if the All set holds nothing.
        m_wii = m_all;
        m_wii.empty = false;
    } else {
        Generate(m_wii, m_wii_density);
    }
    Activate(s_grass_wii_enabled);
}

void GrassGenerator::GenerateGrassDataAll()
{
    for (GrassGenerator* g : s_grass_generator_list) g->GenerateAll();
}

void GrassGenerator::GenerateGrassDataWii()
{
    for (GrassGenerator* g : s_grass_generator_list) g->GenerateWii();
}

// The destructor takes its generator off the list, so each delete shortens the list and the loop
// ends.
void GrassGenerator::DestroyGrassGeneratorList()
{
    while (!s_grass_generator_list.empty()) delete s_grass_generator_list.back();
    s_grass_generator_list = std::vector<GrassGenerator*>();
}

// ---- Visibility

namespace {

// Tests one corner per plane, which is enough if corners[i] picks the corner farthest along that
// plane's normal. Its three entries index the box, stored as minimum xyz then maximum xyz. For
// normal (1,0,0), d = -5 and a largest x of 4, the sum is -1 and the box is hidden; a corner
// exactly on the plane still counts as visible.
bool BoxVisible(const float box[6], const PLANE* planes, const int32_t (*corners)[3])
{
    for (int i = 0; i < 6; ++i) {
        const float x = box[corners[i][0]], y = box[corners[i][1]], z = box[corners[i][2]];
        if (planes[i].n.x * x + planes[i].n.y * y + planes[i].n.z * z + planes[i].d < 0.0f) return false;
    }
    return true;
}

}  // namespace

bool GrassGenerator::IsGeneratorVisible(const PLANE* planes, const int32_t (*corners)[3]) const
{
    return BoxVisible(m_active.box, planes, corners);
}

bool GrassGenerator::IsClusterVisible(const PLANE* planes, const int32_t (*corners)[3], int32_t cluster) const
{
    if (cluster < 0 || cluster >= m_active.cluster_count) return false;
    const GRASS_CLUSTER& c = m_active.clusters[cluster];
    const float box[6] = {c.box_min[0], c.box_min[1], c.box_min[2], c.box_max[0], c.box_max[1], c.box_max[2]};
    return BoxVisible(box, planes, corners);
}

// ---- Activation and updates

void GrassGenerator::Activate(int32_t mode)
{
    // PS2 mode matches neither branch and leaves the active set alone, whereas ActivatePS2 clears
    // it.
    if (mode == kModeAll) m_active = m_all;
    else if (mode == kModeWii) m_active = m_wii;
}

void GrassGenerator::ActivateAll() { m_active = m_all; }
void GrassGenerator::ActivateWii() { m_active = m_wii; }
void GrassGenerator::ActivatePS2() { m_active = GRASS_SET{}; }

void GrassGenerator::ActivateGrassDataAll()
{
    // The mode is set before the loop because UpdateDistance reads it to choose the distance.
    s_grass_wii_enabled = kModeAll;
    for (GrassGenerator* g : s_grass_generator_list) {
        g->ActivateAll();
        g->UpdateDistance();
    }
}

void GrassGenerator::ActivateGrassDataWii()
{
    s_grass_wii_enabled = kModeWii;
    for (GrassGenerator* g : s_grass_generator_list) {
        g->ActivateWii();
        g->UpdateDistance();
    }
}

void GrassGenerator::ActivateGrassDataPS2()
{
    s_grass_wii_enabled = kModePS2;
    for (GrassGenerator* g : s_grass_generator_list) {
        g->ActivatePS2();
        g->UpdateDistance();
    }
}

void GrassGenerator::Update(Mesh* mesh, RenderableObject* renderable)
{
    // Binds a mesh and renderable to a generator without touching its grass, so sets loaded before
    // the mesh was known stay in use.
    m_mesh = mesh;
    m_renderable = renderable;
    if (renderable && renderable->GetGeometrySet()) {
        if (const RENDER_BLOCK* blade = renderable->GetGeometrySet()->GetRenderBlock(0)) {
            m_vertex_count = blade->vertexCount;
            m_triangle_count = blade->triangleCount;
        }
    }
    SetUpBladeBlock();
}

void GrassGenerator::UpdateDistance()
{
    if (m_collection) m_distance = m_collection->GetDistance();
    const float wii_distance = GrassCollection::GetWiiDistance();
    // A Wii distance under 5 falls back to the generator's own: 3 is ignored, 40 is used.
    m_wii_distance = wii_distance < kLowestWiiDistance ? m_distance : wii_distance;
    if (s_grass_wii_enabled == kModeAll) m_inv_distance = m_max_scale / Fourth(m_distance);
    else if (s_grass_wii_enabled == kModeWii) m_inv_distance = m_max_scale / Fourth(m_wii_distance);
    WriteInvDistance();
}

void GrassGenerator::UpdateWindSpeed()
{
    if (m_collection) m_wind_speed = m_collection->GetWindSpeed();
}

namespace {

// Maps the scale row of every group from the old range onto the new one; an old range without
// width has nothing to map from, so every scale takes the new minimum.
void RemapScales(GRASS_SET& set, float old_min, float old_max, float new_min, float new_max)
{
    const float old_range = old_max - old_min;
    // Old range 1 to 2 and new range 2 to 4 give a ratio of 2, so a scale of 1.5 becomes 2 + 2 x
    // 0.5 = 3.
    const float ratio = old_range != 0.0f ? (new_max - new_min) / old_range : 0.0f;
    for (int32_t g = 0; g + 3 < set.item_count; g += GrassGenerator::kGroupSize) {
        // The last row of a group's fourth item holds the scales of all four items; the loop
        // condition admits full groups only.
        float* scales = &set.items[g + 3].f[12];
        for (int k = 0; k < 4; ++k) scales[k] = old_range != 0.0f ? new_min + ratio * (scales[k] - old_min) : new_min;
    }
}

}  // namespace

void GrassGenerator::UpdateScale()
{
    // The old limits are kept because the stored scales can be mapped only relative to the range
    // they were made with.
    const float old_min = m_min_scale;
    const float old_max = m_max_scale;
    if (m_collection) {
        m_min_scale = m_collection->GetMinScale() * kMinScaleFactor;
        m_max_scale = m_collection->GetMaxScale() * kMaxScaleFactor;
    }
    RemapScales(m_all, old_min, old_max, m_min_scale, m_max_scale);
    // Shared arrays must be mapped once: in the example above, a second pass would turn 3 into 6.
    if (!SameArrays(m_wii, m_all)) RemapScales(m_wii, old_min, old_max, m_min_scale, m_max_scale);
    // The inverse distance contains the maximum scale, so it has to follow the change.
    UpdateDistance();
}

void GrassGenerator::UpdateDensity()
{
    // Copied so that New does not receive a pointer into the member string it assigns to.
    const std::string mask_file = m_mask_file;
    Delete();
    // New rereads the collection but scatters again only while generation is enabled; otherwise
    // the sets stay empty. The generator keeps its place in the list, which only the constructor
    // and destructor change here.
    New(m_mesh, m_renderable, m_collection, mask_file.c_str());
}
