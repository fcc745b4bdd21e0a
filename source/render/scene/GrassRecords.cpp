// GrassRecords.cpp: grass cluster records of the normal scene and the cluster palette.
#include "render/scene/GrassRecords.h"

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/GrassGenerator.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneRecords.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"

namespace {

// The blade block of a generator's renderable: block 0 is the blade, block 1 its grass copies.
constexpr int32_t kBladeCopiesBlock = 1;
// Rows of the generator's shader data: two wind tables of eight, then the fade constants.
constexpr int32_t kWindTableRows = 8;
constexpr int32_t kSecondWindTable = 8;
constexpr int32_t kFadeConstantRow = 16;
constexpr int32_t kGrassNearPlane = 0, kGrassFarPlane = 5;

}  // namespace

namespace tvk {

// For each plane, picks which box bound to test on each axis: index 0 to 2 for the first three
// values, 3 to 5 for the last three. With a box laid out as minimum then maximum, that is the
// corner farthest along the normal. A normal of (0, -1, 0) gives 3, 1, 5, since a zero component
// counts as positive.
void GrassCornerTable(const PLANE* planes, int32_t corners[6][3])
{
    for (int i = 0; i < 6; ++i) {
        const float n[3] = {planes[i].n.x, planes[i].n.y, planes[i].n.z};
        for (int axis = 0; axis < 3; ++axis) corners[i][axis] = n[axis] < 0.0f ? axis : axis + 3;
    }
}

// Culls whole generators first, then their clusters, and adds one record per visible cluster. The
// sway array must hold eight entries, one per wind row, whenever a visible generator has
// performance data.
void AddGrassClusterRecords(NormalListSet& lists, Camera& camera, const RecordContext& context, const VECTOR4* sway)
{
    PLANE planes[Camera::PLANE_COUNT];
    camera.GetClipPlanes(planes);
    const VECTOR3 eye = camera.GetPosition();
    const VECTOR3 direction = camera.GetDirection();
    const VECTOR3 back = direction * -1.0f;
    // Nothing nearer than the camera; the far plane moves to each generator's drawing distance,
    // its normal the same, so the corner table is taken once, from the replaced set.
    planes[kGrassNearPlane] = PLANE(eye, direction);
    planes[kGrassFarPlane] = PLANE(eye, back);
    int32_t corners[6][3];
    GrassCornerTable(planes, corners);
    for (int32_t g = 0; g < GrassGenerator::GetGeneratorCount(); ++g) {
        GrassGenerator* generator = GrassGenerator::GetGenerator(g);
        if (!generator) continue;
        // Nothing beyond the generator's drawing distance.
        planes[kGrassFarPlane] = PLANE(eye + direction * generator->GetDistance(), back);
        if (!generator->IsGeneratorVisible(planes, corners)) continue;
        Mesh* mesh = generator->GetMesh();
        RenderableObject* blades = generator->GetRenderableObject();
        RenderableObject* ground = mesh ? mesh->GetRenderableObject() : nullptr;
        GeometrySet* set = blades ? blades->GetGeometrySet() : nullptr;
        if (!ground || !set || set->GetRenderBlockCount() <= kBladeCopiesBlock) continue;
        RENDER_BLOCK* block = set->GetRenderBlock(kBladeCopiesBlock);
        if (!block || block->vertexBuffer.slot == -1) continue;
        Material* material = set->GetMaterial(kBladeCopiesBlock).get();
        // A material still streaming is swapped for the context's fallback, so the grass keeps
        // drawing meanwhile; with no fallback either, the generator is skipped.
        if (!material || material->isLoading() || material->isUnloading()) material = context.fallback.get();
        if (!material) continue;

        // Writes this frame's wind into the generator's own data, where PackGrassClusterPalette
        // reads it later. Only element 1 is non-zero: it is added to the y factor of a blade's x
        // and z rows, so the push grows with height and the root stays put. A sway x of 0.5 at
        // wind speed 2 stores 1.
        if (GRASS_PERFORMANCE_DATA* data = generator->GetGrassPerformanceData()) {
            const float wind = generator->GetWindSpeed();
            for (int32_t j = 0; j < kWindTableRows; ++j) {
                float* first = data->rows[j];
                float* second = data->rows[kSecondWindTable + j];
                first[0] = first[2] = first[3] = 0.0f;
                second[0] = second[2] = second[3] = 0.0f;
                first[1] = sway[j].x * wind;
                second[1] = sway[j].z * wind;
            }
        }
        RenderList& list = material->GetTransparencyMode() == 0 ? lists.opaque : lists.transparent;
        for (int32_t c = 0; c < generator->GetClusterCount(); ++c) {
            if (!generator->IsClusterVisible(planes, corners, c)) continue;
            GEOMETRY_RECORD record;
            record.distance = 0.0f;
            // The record's object is the ground mesh's renderable, while its block and set belong
            // to the blades.
            record.object = ground;
            record.block = block;
            record.set = set;
            record.blockIndex = 0;
            // A key of -1 marks a grass record. RestoreGrassBlock and LightReachesGrass test it
            // before casting the transform back to a GRASS_CLUSTER, so the key and the transform
            // must be set together.
            record.key = -1;
            record.material = material;
            record.drawType = DT_SKINNED;
            record.furShell = 0;
            record.transform = generator->GetCluster(c);
            list.values.Add(record);
        }
    }
}

// Puts back the full copy counts that SetVSCGrassClusterPalette lowered for one cluster. The block
// is shared by all of a generator's cluster records, so otherwise the reduced counts would remain
// on it after the draw.
void RestoreGrassBlock(const GEOMETRY_RECORD* record)
{
    if (!record || record->key != -1 || !record->block || record->block->boneCount >= 1 || !record->transform) return;
    const GrassGenerator* generator = static_cast<const GRASS_CLUSTER*>(record->transform)->owner;
    if (!generator) return;
    record->block->vertexCount = generator->GetVertexCount() * GeometrySet::kGrassCopies;
    record->block->triangleCount = generator->GetTriangleCount() * GeometrySet::kGrassCopies;
}

// Filters grass alone: other records, and a null light, return true. The spot flag must match the
// light's real class, because the casts are unchecked.
bool LightReachesGrass(const GEOMETRY_RECORD& record, ProjectedLight* light, bool spot)
{
    if (record.key != -1 || !record.transform || !light) return true;
    const auto& cluster = *static_cast<const GRASS_CLUSTER*>(record.transform);
    BOUNDING_VOLUME box(VECTOR3(cluster.box_min[0], cluster.box_min[1], cluster.box_min[2]),
                        VECTOR3(cluster.box_max[0], cluster.box_max[1], cluster.box_max[2]));
    return spot ? static_cast<SpotLight*>(light)->IntersectsBoundingVolumeFast(&box)
                : static_cast<PointLight*>(light)->IntersectsBoundingVolumeFast(&box);
}

// Writes three rows per drawn blade and returns the number of blades, or 0 without a generator or
// its data. The output must have room for three times kMaxClusterBlades vectors.
int32_t PackGrassClusterPalette(const GRASS_CLUSTER& cluster, const VECTOR3& eye, VECTOR4* out)
{
    const GrassGenerator* generator = cluster.owner;
    const GRASS_PERFORMANCE_DATA* data = generator ? generator->GetGrassPerformanceData() : nullptr;
    if (!generator || !data) return 0;
    const int32_t items = generator->GetItemCount();
    const int32_t group = GrassGenerator::kGroupSize;
    int32_t packed = 0;
    for (int32_t k = 0; k < cluster.item_count && packed < kMaxClusterBlades; ++k) {
        const int32_t index = cluster.first_item + k;
        const int32_t lane = index % group;
        // Blades are stored in groups that share their position rows. If a group held 4, index 6
        // would be lane 2 of the group starting at 4; with 10 items, index 9 would belong to the
        // group at 8, which is incomplete and skipped.
        const int32_t first = index - lane;
        // Blades of an incomplete group have no position row: they are not drawn.
        if (index < 0 || first + group > items) continue;
        const GRASS_ITEM* rows = generator->GetItem(first);
        // The positions are stored across the group: its first three items hold the x, y and z
        // values and its fourth the base fade, with one lane per blade from element 12 on.
        const VECTOR3 p(rows[0].f[12 + lane], rows[1].f[12 + lane], rows[2].f[12 + lane]);
        const float base = rows[3].f[12 + lane];
        const VECTOR3 d = p - eye;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // The fade falls with the fourth power of the distance. A base of 1 and a constant of
        // 0.0001 at distance 5 give 1 - 0.0001 * 625 = 0.9375.
        const float fade = base - data->rows[kFadeConstantRow][lane] * (d2 * d2);
        // Written as a negated comparison so that a NaN fade is dropped as well.
        if (!(fade >= kMinBladeFade)) continue;
        const float* m = generator->GetItem(index)->f;
        const float* wind0 = data->rows[lane];
        const float* wind1 = data->rows[kSecondWindTable + lane];
        // The fade scales the first three elements but not the translation in the fourth, so a
        // distant blade shrinks in place instead of sliding towards the origin.
        const auto row = [fade](const float* r, const float* wind) {
            return VECTOR4((r[0] + wind[0]) * fade, (r[1] + wind[1]) * fade, (r[2] + wind[2]) * fade, r[3] + wind[3]);
        };
        static constexpr float kNoWind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        out[3 * packed] = row(m, wind0);
        out[3 * packed + 1] = row(m + 4, kNoWind);
        out[3 * packed + 2] = row(m + 8, wind1);
        // Advances for kept blades only, so the palette has no gaps and its first rows match the
        // copies that are drawn.
        ++packed;
    }
    return packed;
}

}  // namespace tvk

// The current record must be a grass record, since its transform is cast without checking the key.
// The counts changed here stay on the shared block until RestoreGrassBlock runs.
void Renderer::SetVSCGrassClusterPalette()
{
    const GEOMETRY_RECORD* record = GetCurrentRecord();
    if (!record || !record->block || !record->transform || !m_camera) return;
    const auto& cluster = *static_cast<const GRASS_CLUSTER*>(record->transform);
    const int32_t packed = tvk::PackGrassClusterPalette(cluster, m_camera->GetPosition(), &VSC(TVK_VC_WORLD));
    // The copies beyond the packed blades are not drawn.
    RENDER_BLOCK& block = *record->block;
    const GrassGenerator* generator = cluster.owner;
    // With 12 vertices per blade and 5 packed blades the block draws 60 vertices. With none packed
    // both counts are 0 and the upload is skipped.
    block.vertexCount = generator ? generator->GetVertexCount() * packed : 0;
    block.triangleCount = generator ? generator->GetTriangleCount() * packed : 0;
    if (packed > 0) UploadVSC(TVK_VC_WORLD, uint32_t(3 * packed));
}
