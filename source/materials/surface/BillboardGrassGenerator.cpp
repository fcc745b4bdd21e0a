// Billboard grass: the generator list, generation (full and update mode), the bounding quad and
// the quad-tree entry points.
#include "materials/BillboardGrassGenerator.h"

#include <algorithm>
#include <cfloat>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/BuildSwitches.h"
#include "foundation/RndGen.h"
#include "materials/GrassCollection.h"
#include "materials/RenderableObject.h"
#include "materials/surface/GroundSampler.h"
#include "objects/GeometricObject.h"
#include "scene/Mesh.h"

// Holds plain pointers that the constructor adds and the destructor takes out. Its order is also
// the order of the generators in the saved chunk.
std::vector<BillboardGrassGenerator*> BillboardGrassGenerator::s_grass_generator_list;
// One tree per target, shared by all generators, so a generator must take out its own items one by
// one rather than clear the tree.
GrassQuadTree BillboardGrassGenerator::s_grass_quad_tree_ng;
GrassQuadTree BillboardGrassGenerator::s_grass_quad_tree_wii;
// While this is false, Generate returns before touching any items, in full and in update mode
// alike.
bool BillboardGrassGenerator::s_grass_generation_enabled = false;
int32_t BillboardGrassGenerator::s_grass_allocations_wii = 0;

BillboardGrassGenerator::BillboardGrassGenerator(Mesh* owner) : m_owner(owner)
{
    s_grass_generator_list.push_back(this);
}

BillboardGrassGenerator::~BillboardGrassGenerator()
{
    // The entry may be gone already, because DestroyBillboardGrassGeneratorList empties the list
    // without deleting the generators.
    auto it = std::find(s_grass_generator_list.begin(), s_grass_generator_list.end(), this);
    if (it != s_grass_generator_list.end()) s_grass_generator_list.erase(it);
}

BillboardGrassGenerator* BillboardGrassGenerator::GetGenerator(int32_t i)
{
    return i >= 0 && i < GetGeneratorCount() ? s_grass_generator_list[size_t(i)] : nullptr;
}

void BillboardGrassGenerator::DestroyBillboardGrassGeneratorList()
{
    s_grass_generator_list = std::vector<BillboardGrassGenerator*>();
}

RenderableObject* BillboardGrassGenerator::GetRenderableObject() const
{
    return m_owner ? m_owner->GetRenderableObject() : nullptr;
}

const char* BillboardGrassGenerator::GetGrassMaskFile(int32_t slot) const
{
    return slot >= 0 && slot < kSlots ? m_mask_files[slot].c_str() : "";
}

void BillboardGrassGenerator::SetGrassMaskFile(int32_t slot, const char* name)
{
    if (slot >= 0 && slot < kSlots) m_mask_files[slot] = name ? name : "";
}

GrassCollection* BillboardGrassGenerator::GetGrassCollection(int32_t slot) const
{
    return slot >= 0 && slot < kSlots ? m_collections[slot] : nullptr;
}

// Affects later generation and loading only. Items already made carry their own collection pointer
// and keep it until the slot is generated again.
void BillboardGrassGenerator::SetGrassCollection(int32_t slot, GrassCollection* collection)
{
    if (slot >= 0 && slot < kSlots) m_collections[slot] = collection;
}

void BillboardGrassGenerator::UpdateGrassItemNG(int32_t slot, int32_t i)
{
    s_grass_quad_tree_ng.Update(GetGrassItemNG(slot, i));
}

void BillboardGrassGenerator::UpdateGrassItemWii(int32_t slot, int32_t i)
{
    s_grass_quad_tree_wii.Update(GetGrassItemWii(slot, i));
}

// Gives the scale in steps of 1/4096, dimmed by the mask. With a range of 0.5 to 1.5, f = 0.5 and
// mask 128, the value is 1.0 * 128 / 256 * 4096 = 2048. The divisor is 256, so a full mask of 255
// gives 4080 for scale 1, not 4096.
int16_t BillboardGrassGenerator::ScaleValue(float min_scale, float max_scale, float f, uint8_t mask_value)
{
    const float value = ((min_scale + (max_scale - min_scale) * f) * float(mask_value) / 256.0f) * 4096.0f;
    // Only NaN differs from itself. It would pass both range checks below and reach the integer
    // conversion, which is undefined for it.
    if (!(value == value)) return 0;
    // A scale of 10 under mask 255 comes to 40800, beyond int16_t, and is held at 32767.
    if (value >= 32767.0f) return INT16_MAX;
    if (value <= -32768.0f) return INT16_MIN;
    return int16_t(int32_t(value));
}

void BillboardGrassGenerator::GenerateNG(int32_t slot, bool update) { Generate(kNG, slot, update); }
void BillboardGrassGenerator::GenerateWii(int32_t slot, bool update) { Generate(kWii, slot, update); }

// Full mode throws the slot's items away and scatters new ones; update mode keeps the items and
// their positions and rewrites only the scales. Both walk the ground with the same seed, which is
// what lets update mode match samples to existing items.
void BillboardGrassGenerator::Generate(int32_t target, int32_t slot, bool update)
{
    if (!s_grass_generation_enabled || !g_is_editor_version || slot < 0 || slot >= kSlots) return;
    GrassQuadTree& tree = Tree(target);
    if (!tree.HasRoot()) tree.Reset(-kEditorExtent, -kEditorExtent, kEditorExtent, kEditorExtent, kEditorDepth);
    std::vector<BILLBOARD_GRASS_ITEM>& items = m_items[target][slot];
    if (!update) {
        // The old items must leave the shared tree while their positions are still known. This
        // runs before the collection and density checks, so regenerating a slot whose collection
        // was removed, or whose density is zero, clears its grass.
        for (const BILLBOARD_GRASS_ITEM& item : items) tree.Remove(item.x, item.y, item.z);
        items.clear();
    }
    GrassCollection* collection = m_collections[slot];
    if (!collection) return;
    const float density = target == kNG ? collection->GetNGDensity() : collection->GetWiiDensity();
    if (density == 0.0f) return;

    RenderableObject* ground = GetRenderableObject();
    GeometrySet* set = ground ? ground->GetGeometrySet() : nullptr;
    const RENDER_BLOCK* block = set ? set->GetRenderBlock(0) : nullptr;
    if (!block) return;
    const MATRIX4 matrix = ground->GetMeshCount() > 0 ? ground->GetMeshMatrix(0) : MATRIX4::IdentityMatrix;
    const char* mask_name = m_mask_files[slot].c_str();
    const GRASS_MASK* mask = GRASS_MASK::GetGrassMask(mask_name);
    // The mask is loaded only when the lookup does not find it. If that yields nothing as well,
    // the walk is given a null mask.
    if (!mask) mask = GRASS_MASK::LoadGrassMask(mask_name);
    const float s0 = collection->GetMinScale();
    const float s1 = collection->GetMaxScale();
    const uint32_t owner_id = ground->GetOwner() ? ground->GetOwner()->GetID() : (m_owner ? m_owner->GetID() : 0u);

    RndGenMersenne& rnd = g_global_rnd;
    // The seed depends only on the owner's and the collection's ids, so the same pair repeats the
    // same draws on every run. The generator is the global one, so this also restarts the sequence
    // for whatever else draws from it.
    rnd.Seed(owner_id * collection->GetID());
    size_t next = 0;
    tvk::WalkGroundSamples(*block, matrix, density, mask, rnd, [&](const tvk::GroundSample& s) {
        if (s.mask_value < GrassGenerator::kMaskThreshold) {
            // A rejected sample draws too, at the point where a kept one draws its scale, so that
            // the sequence moves on in either case.
            rnd.Rand();
            return;
        }
        const int16_t scale = ScaleValue(s0, s1, rnd.UnitRand(), s.mask_value);
        // Items are matched by the order of accepted samples: the third accepted sample rewrites
        // items[2]. This holds only while density, ground and mask let the same samples through.
        if (update) {
            // The same draws meet the same items; past the end of the list there is nothing to
            // rewrite.
            if (next >= items.size()) return;
            items[next].scale = scale;
            // The tree has to be told of the new scale; writing it to the slot's list does not by
            // itself reach the tree.
            tree.Update(items[next]);
            ++next;
            return;
        }
        BILLBOARD_GRASS_ITEM item;
        item.x = s.position.x;
        item.y = s.position.y;
        item.z = s.position.z;
        item.color = 0xFFFF;
        item.scale = scale;
        item.collection = collection;
        items.push_back(item);
        // Each item goes into both the slot's list, for saving and later removal, and the tree,
        // which ClipAndSort and RenderNG or RenderWii work on.
        tree.Insert(item);
    });
}

// Full generation of every slot of every listed generator. The checks in Generate still apply, so
// this does nothing in the game or while generation is disabled.
void BillboardGrassGenerator::GenerateGrassDataNG()
{
    for (BillboardGrassGenerator* g : s_grass_generator_list)
        for (int32_t slot = 0; slot < kSlots; ++slot) g->GenerateNG(slot, false);
}

void BillboardGrassGenerator::GenerateGrassDataWii()
{
    for (BillboardGrassGenerator* g : s_grass_generator_list)
        for (int32_t slot = 0; slot < kSlots; ++slot) g->GenerateWii(slot, false);
}

// Spans the items of all generators for one target in the ground plane; height is ignored. It
// reads the slot lists, not the tree.
void BillboardGrassGenerator::GetBoundingQuad(int32_t target, float& min_x, float& min_z, float& max_x, float& max_z)
{
    // The starting values are inverted so that the first item sets all four bounds. With no items
    // they come back that way, minimum above maximum, and a caller can tell an empty result by it.
    min_x = min_z = FLT_MAX;
    max_x = max_z = -FLT_MAX;
    for (const BillboardGrassGenerator* g : s_grass_generator_list) {
        for (const auto& slot : g->m_items[target]) {
            for (const BILLBOARD_GRASS_ITEM& item : slot) {
                min_x = std::min(min_x, item.x);
                min_z = std::min(min_z, item.z);
                max_x = std::max(max_x, item.x);
                max_z = std::max(max_z, item.z);
            }
        }
    }
}

void BillboardGrassGenerator::GetBoundingQuadNG(float& min_x, float& min_z, float& max_x, float& max_z)
{
    GetBoundingQuad(kNG, min_x, min_z, max_x, max_z);
}

void BillboardGrassGenerator::GetBoundingQuadWii(float& min_x, float& min_z, float& max_x, float& max_z)
{
    GetBoundingQuad(kWii, min_x, min_z, max_x, max_z);
}

void BillboardGrassGenerator::ClipAndSortNG(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t count)
{
    s_grass_quad_tree_ng.ClipAndSort(view_direction, polygon, count);
}

void BillboardGrassGenerator::ClipAndSortWii(const VECTOR2& view_direction, const VECTOR2* polygon, int32_t count)
{
    s_grass_quad_tree_wii.ClipAndSort(view_direction, polygon, count);
}

void BillboardGrassGenerator::RenderNG() { s_grass_quad_tree_ng.CollectVisible(); }
void BillboardGrassGenerator::RenderWii() { s_grass_quad_tree_wii.CollectVisible(); }
// Empties the tree only; the generators' slot lists keep their items.
void BillboardGrassGenerator::CleanupGrassQuadTreeNG() { s_grass_quad_tree_ng.Clear(); }

void BillboardGrassGenerator::CleanupGrassQuadTreeWii()
{
    s_grass_quad_tree_wii.Clear();
    // The total describes what was loaded into this tree, so it goes back to zero with it.
    s_grass_allocations_wii = 0;
}
