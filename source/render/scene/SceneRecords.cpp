/*
 * Turns an object's render blocks into the geometry records that the render lists hold, and sorts
 * glowing ones into their groups. A RecordContext is built once before the walk, then
 * MakeBlockRecord is called for each block and either fills a record or rejects the block.
 * FurShellRecord and AddGlowRecord work from a finished record and rely on the material and object
 * it was given. AllLists gives code that must treat the whole normal set alike one array to walk.
 */
#include "render/scene/SceneRecords.h"

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "files/MaterialManager.h"
#include "materials/ModuleGlowFur.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/RenderSeams.h"

namespace tvk {

namespace {
// Blocks of one set keep their order under the key: block indices stay below this.
constexpr uint32_t kKeyBlocksPerSet = 1024;
// The fur-shell draw types follow the plain ones by this much.
constexpr int32_t kFurTypeOffset = DT_FUR - DT_RIGID;
}  // namespace

int32_t RecordKey(const GeometrySet* set, int32_t block)
{
    // Serial 3, block 5 gives 3 x 1024 + 5 = 3077. A block index of 1024 would run into the next
    // serial's keys: serial 3, block 1024 and serial 4, block 0 both give 4096. A null set counts
    // as serial 0.
    return int32_t((set ? set->GetSerial() : 0u) * kKeyBlocksPerSet + uint32_t(block));
}

RecordContext::RecordContext()
{
    if (MaterialManager* materials = MaterialManager::getInstance()) fallback = materials->get(0, true);
}

// On false, out may already be partly written, since the common fields are filled before the
// block's type is examined; use it only on true.
bool MakeBlockRecord(const RecordContext& context, RenderableObject* object, int32_t i, float distance,
                     GEOMETRY_RECORD& out)
{
    RENDER_BLOCK* block = object->GetRenderBlock(i, 0);
    if (!block || block->vertexBuffer.slot == -1) return false;
    GeometrySet* set = object->GetGeometrySet(i);
    Material* material = object->GetRenderMaterial(i);
    if (!material || material->isLoading() || material->isUnloading()) material = context.fallback.get();
    if (!material) return false;

    out.distance = distance;
    out.object = object;
    out.block = block;
    out.set = set;
    out.blockIndex = i;
    out.key = RecordKey(set, i);
    out.material = material;
    out.furShell = 0;
    switch (block->type) {
    case RBT_RIGID:
    case RBT_CARD_LEAVES:
    case RBT_MESH_LEAVES: {
        // A block whose matrix slot the object lacks would read past its matrices.
        const int32_t matrix = object->GetMatrixIndex(i);
        if (matrix < 0 || matrix >= object->GetMeshCount()) return false;
        // The record keeps the matrix's address, not its value, so the object's matrices must stay
        // in place while the record is in use.
        out.transform = &object->GetMeshMatrix(i);
        // The order of tests sets the priority: leaf kinds first, then active morph targets, then
        // the vertex transform. A rigid block with both a morph and a transform module becomes
        // DT_RIGID_MORPH.
        if (block->type == RBT_CARD_LEAVES) {
            out.drawType = DT_CARD_LEAVES;
        } else if (block->type == RBT_MESH_LEAVES) {
            out.drawType = DT_MESH_LEAVES;
        } else if (object->HasActiveMorphTargets(set, i)) {
            out.drawType = DT_RIGID_MORPH;
        } else if (context.vertexTransformType && material->GetModuleVertexTransform() && !material->GetModuleFur()) {
            out.drawType = DT_RIGID_VERTEX_TRANSFORM;
        } else {
            out.drawType = DT_RIGID;
        }
        return true;
    }
    case RBT_SKINNED:
        // Skinned blocks take the bone map from the block, so the matrix index test above does not
        // apply to them.
        out.transform = block->boneMap;
        out.drawType = object->HasActiveMorphTargets(set, i) ? DT_SKINNED_MORPH : DT_SKINNED;
        return true;
    default:
        // Kinds without a draw type of their own (the console's) are not drawn here.
        return false;
    }
}

GEOMETRY_RECORD FurShellRecord(const GEOMETRY_RECORD& record)
{
    GEOMETRY_RECORD shell = record;
    shell.furShell = 1;
    // DT_RIGID becomes DT_FUR, and the other types up to DT_SKINNED_MORPH move by the same
    // distance; higher ones keep their value.
    if (shell.drawType <= DT_SKINNED_MORPH) shell.drawType += kFurTypeOffset;
    return shell;
}

void AddGlowRecord(NormalListSet& lists, const GEOMETRY_RECORD& record, bool hunterSenseShowing, RenderHostSeam* host)
{
    const ModuleGlow* glow = record.material->GetModuleGlow();
    // The limit itself is excluded: an intensity equal to kVisibleStrength adds no record.
    if (!glow || glow->GetGlowIntensity() <= kVisibleStrength) return;
    if (glow->GetOnlyHunterSenseVisible() && !hunterSenseShowing) return;
    GeometricObject* owner = record.object->GetOwner();
    // Without a host, each glowing record goes to the first group.
    const bool second = host && host->GetObjectGlowType(owner) != 0;
    (second ? lists.secondGlow : lists.glow).values.Add(record);
    // The flags are only raised here, never cleared, and one group can have both set when it mixes
    // outlined and plain glows.
    bool& outline = second ? lists.secondGlowOutline : lists.glowOutline;
    bool& plain = second ? lists.secondGlowPlain : lists.glowPlain;
    (glow->GetOutline() ? outline : plain) = true;
}

std::array<RenderList*, 27> AllLists(NormalListSet& n)
{
    // The size is fixed by hand: a list added to the set needs a larger count here and in the
    // header, or the writes run past the end. Too large a count would leave null entries for
    // callers to trip over.
    std::array<RenderList*, 27> lists{};
    size_t k = 0;
    lists[k++] = &n.opaque;
    lists[k++] = &n.transparent;
    for (RenderList& list : n.passScratch) lists[k++] = &list;
    lists[k++] = &n.particleSorted;
    lists[k++] = &n.glow;
    lists[k++] = &n.secondGlow;
    lists[k++] = &n.furLightMap;
    for (RenderList& list : n.lightMapScratch) lists[k++] = &list;
    for (RenderList* list : {&n.zBiasOpaque, &n.zBiasTransparent, &n.mirror, &n.mirrorParticles, &n.refraction,
                             &n.refractionParticles, &n.xray, &n.xrayParticles})
        lists[k++] = list;
    return lists;
}

}  // namespace tvk
