// DecalInterface: decal records, insertion, the generation pass and the placing of built pieces
// into a renderable object's decal geometry set.
#include "materials/DecalInterface.h"

#include <algorithm>
#include <cmath>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/ObjectCreator.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Matrix.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/RenderableObject.h"
#include "materials/surface/DecalRegistry.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"

using tvk::decals::State;

namespace {

// Overlap: a decal is not laid on a spot two others cover already.
constexpr float kOverlapScale = 0.9f;
// Used in the overlap test of MakeDecal: reach = s * (0.9 - 0.66666 / (s + 0.166666)), s being the
// two decals' sizes added. For s = 2 the reach is about 1.18.
constexpr float kOverlapShrink = 0.66666f;
constexpr float kOverlapBias = 0.166666f;
// One overlapping decal is tolerated; the second one found makes MakeDecal refuse the new decal.
constexpr int32_t kMaxOverlapping = 1;
// Slot banks of 32: slot 0 of each bank is never chosen freely.
constexpr uint32_t kFreeSlots = 0xFFFFFFFEu;
constexpr int32_t kBankSize = 32;
// Spreads ids over a full bank: the factor is odd, so 32 consecutive ids give 32 different values
// of the low five bits.
constexpr int32_t kSlotIdFactor = -15;
constexpr uint32_t kSlotCodeBase = 2;

// The set is entered as its own geometry at every level of detail, so each level leads to the same
// decal blocks.
GeometrySet* NewDecalSet()
{
    GeometrySet* set = g_object_creator ? g_object_creator->CreateGeometrySet() : nullptr;
    if (!set) set = new GeometrySet();
    for (int32_t k = 0; k < GeometrySet::kLevelCount; ++k) set->SetLOD(k, set);
    return set;
}

// Does nothing when there is no renderer, so decals can still be built without one.
void RebuildBuffers(GeometrySet* set, int32_t block)
{
    if (g_renderer) g_renderer->UpdateRenderBlock(set, block);
}

}  // namespace

// ---- DecalStruct

DecalStruct::DecalStruct() = default;

// `size` is not set here: MakeDecal works it out from the two axes when the decal is built.
DecalStruct::DecalStruct(const SPtrReference<Material>& material_, const VECTOR3& centre_, const VECTOR3& depth_,
                         const VECTOR3& first_axis_, const VECTOR3& second_axis_, float lifetime_, int32_t flags_)
    : spare(0),
      centre(centre_),
      second_axis(second_axis_),
      first_axis(first_axis_),
      depth(depth_),
      material(material_),
      lifetime(lifetime_),
      flags(flags_)
{
}

DecalStruct::DecalStruct(const DecalStruct& other) { CopyFrom(other); }

DecalStruct& DecalStruct::operator=(const DecalStruct& other)
{
    // CopyFrom deletes this decal's instances before reading the other's, so copying a decal onto
    // itself would lose them all.
    if (this != &other) CopyFrom(other);
    return *this;
}

DecalStruct::~DecalStruct()
{
    for (DecalRobj* instance : instances) delete instance;
}

// The id and the pending index are copied as well, so a copy of a registered decal is not a new
// decal to InsertDecal: it finds the id taken and returns without registering the copy.
void DecalStruct::CopyFrom(const DecalStruct& other)
{
    for (DecalRobj* instance : instances) delete instance;
    instances.clear();
    // Instances are owned: a copy gets records of its own.
    for (const DecalRobj* instance : other.instances) instances.push_back(new DecalRobj(*instance));
    triangle_total = other.triangle_total;
    id = other.id;
    pending_index = other.pending_index;
    spare = other.spare;
    centre = other.centre;
    second_axis = other.second_axis;
    first_axis = other.first_axis;
    depth = other.depth;
    material = other.material;
    lifetime = other.lifetime;
    age = other.age;
    flags = other.flags;
    size = other.size;
}

// ---- Registry

DecalStruct* DecalInterface::GetDecal(int32_t id) { return State().registry.Find(id); }
int32_t DecalInterface::GetDecalCount() { return State().registry.Count(); }
// The index is not checked and must lie in 0 to GetDecalCount() - 1. It is no lasting handle,
// since a removal can put another decal at the same index; keep the id instead.
DecalStruct* DecalInterface::GetDecalAt(int32_t index) { return State().registry.At(index); }
int32_t DecalInterface::GetPendingCount() { return int32_t(State().pending.size()); }

// Ids start from 0 again, which is why the registered decals and the loaded ones still waiting to
// be adopted are dropped first.
void DecalInterface::Reset()
{
    DeleteAllDecals();
    DropLoadedDecals();
    State().next_id = 0;
}

// When the lookup or the cast gives null, the decal is still registered and queued, but without
// instances of its own there is nothing to build it on.
int32_t DecalInterface::InsertDecal(DecalStruct* decal, uint32_t object_id)
{
    return InsertDecal(decal, dynamic_cast<GeometricObject*>(BaseObject::GetObjectFromID(object_id)));
}

// Registers the decal, queues it for ProcessDelayedDecals and gives it one instance per renderable
// part of the object. No geometry is made here. Returns the decal's id, or -1 for a null decal.
int32_t DecalInterface::InsertDecal(DecalStruct* decal, GeometricObject* object)
{
    if (!decal) return -1;
    auto& state = State();
    if (decal->id == -1) {
        decal->id = state.next_id++;
    } else {
        // A taken id ends the call: the decal passed in is neither registered nor queued, and the
        // returned id belongs to the decal already there. A caller with a preset id has to look it
        // up first, as AdoptLoadedDecals does.
        if (state.registry.Find(decal->id)) return decal->id;
        if (decal->id == state.next_id) ++state.next_id;
    }
    state.registry.Insert(decal->id, decal);
    // The index is the decal's place in the pending list, so it is taken before the push.
    decal->pending_index = int32_t(state.pending.size());
    state.pending.push_back(decal);
    if (!decal->instances.empty()) {
        // Supplied instances (a load) are listed on their objects too, so that an object going
        // away takes the decal with it before it is built.
        for (DecalRobj* instance : decal->instances)
            if (instance->object) instance->object->GetDecalInfo().ids.push_back(decal->id);
        // Supplied instances are used as they are; `object` is not looked at in this case.
        return decal->id;
    }
    while (state.registry.Find(state.next_id)) ++state.next_id;
    if (object) {
        SimpleListDynamic<RenderableObject*, 4, 0> objects;
        object->GetRenderableObjects(&objects, true);
        for (int32_t i = 0; i < objects.GetCount(); ++i) {
            RenderableObject* renderable = objects[i];
            if (!renderable) continue;
            GeometricObject* owner = renderable->GetOwner();
            // The first renderable is exempt from this test, so a decal on an actor gets an
            // instance for that one, while further renderables owned by an actor are passed over.
            if (i > 0 && owner && owner->GetType() == OT_ACTOR) continue;
            auto* instance = new DecalRobj();
            instance->object = renderable;
            decal->instances.push_back(instance);
            // The link back from the renderable to the decal; the instance holds the link the
            // other way.
            renderable->GetDecalInfo().ids.push_back(decal->id);
        }
    }
    return decal->id;
}

// ---- Generation

void DecalInterface::ProcessDelayedDecals()
{
    auto& state = State();
    if (state.pending.empty()) return;
    // Building never inserts or deletes decals, so the list stays as it is during the walk.
    for (DecalStruct* decal : state.pending) {
        MakeDecal(*decal);
        // -1 marks the decal as no longer queued; the list itself is emptied after the walk.
        decal->pending_index = -1;
    }
    state.pending.clear();
}

// Builds every instance of the decal. The size has to be set first, because the overlap test in
// the per-instance overload reads it for this decal and for those already built.
bool DecalInterface::MakeDecal(DecalStruct& decal)
{
    decal.size = std::max(mtLength(decal.first_axis), mtLength(decal.second_axis));
    for (int32_t i = 0; i < int32_t(decal.instances.size()); ++i) {
        DecalRobj& instance = *decal.instances[size_t(i)];
        // An instance marked for rebuilding may still have pieces from an earlier build; they are
        // removed first, or the new pieces would come on top of them.
        if (instance.pending && !instance.offsets.empty()) DeleteDecalInstance(decal, i);
        instance.pending = false;
        MakeDecal(decal, i);
    }
    return true;
}

// Builds one instance, block by block. `next_block` is the progress mark: kNotStarted runs the
// overlap test, a block number is the next block to do, and kDone makes further calls return at
// once.
bool DecalInterface::MakeDecal(DecalStruct& decal, int32_t index)
{
    DecalRobj& instance = *decal.instances[size_t(index)];
    if (instance.next_block == DecalRobj::kDone || !instance.object) return true;
    RenderableObject& object = *instance.object;
    if (instance.next_block == DecalRobj::kNotStarted) {
        std::vector<int32_t> ids;
        // An object holds one offset record per placed piece, so a decal spread over several
        // blocks appears several times. Sorting and removing repeats counts it once: 7, 3, 7
        // becomes 3, 7.
        for (const DecalOffset& offset : object.GetDecalInfo().offsets) ids.push_back(offset.decal_id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        int32_t overlapping = 0;
        for (int32_t id : ids) {
            const DecalStruct* other = GetDecal(id);
            // A size of 0 means the other decal has not been measured by MakeDecal yet, so it
            // cannot take part in the test.
            if (!other || other == &decal || other->size == 0.0f) continue;
            const float s = decal.size + other->size;
            // Two decals of size 1 give s = 2 and t of about 1.18, so they overlap when their
            // centres are less than 1.18 apart. Squares are compared to avoid a square root.
            const float t = s * (kOverlapScale - kOverlapShrink / (s + kOverlapBias));
            if (t * t > mtDistanceSq(decal.centre, other->centre)) ++overlapping;
        }
        if (overlapping > kMaxOverlapping) {
            // The refusal is final for this instance: it is marked done without any geometry.
            instance.next_block = DecalRobj::kDone;
            return true;
        }
        instance.next_block = 0;
        // The end is noted before any piece is placed, because PlacePiece hooks decal blocks into
        // this same object. Blocks appended during the walk stay outside it.
        instance.block_end = object.GetRenderBlockCount();
    }
    while (instance.next_block < instance.block_end && instance.next_block < object.GetRenderBlockCount()) {
        MakeDecal(decal, index, instance.next_block);
        ++instance.next_block;
    }
    instance.next_block = DecalRobj::kDone;
    return true;
}

// Collects the triangles of one source block that the decal covers and hands them to PlacePiece. A
// block that does not qualify is passed over silently and the walk goes on with the next.
void DecalInterface::MakeDecal(DecalStruct& decal, int32_t index, int32_t block)
{
    // A material can refuse decals through its properties. A decal without a material, or a
    // material without properties, passes.
    if (Material* material = decal.material.get()) {
        SPtrReference<MaterialProperties> properties = material->GetMaterialProperties();
        if (!properties.isNull() && !properties->HasDecals()) return;
    }
    RenderableObject& object = *decal.instances[size_t(index)]->object;
    DecalInfoStruct& info = object.GetDecalInfo();
    // Blocks from the object's decal set are skipped, so decals are not laid on other decals.
    if (object.GetGeometrySet(block) == info.geometry && info.geometry) return;
    RENDER_BLOCK* source = object.GetRenderBlock(block);
    if (!source || source->vertexCount <= 0 || !source->vertices || !source->triangles) return;
    // One piece is shared by all calls to keep its buffers allocated, so this method must not run
    // on two threads at once.
    static DecalPiece piece;
    if (source->type == RBT_SKINNED) {
        CollectSkinnedTriangles(piece, object.GetBoneMatrices(), object.GetBoneCount(), *source, decal.centre,
                                decal.depth, decal.second_axis, decal.first_axis);
    } else {
        const int32_t matrix = object.GetMatrixIndex(block);
        if (matrix < 0 || matrix >= object.GetMeshCount()) return;
        CollectStaticTriangles(piece, *source, object.GetMeshMatrix(block), decal.centre, decal.depth,
                               decal.second_axis, decal.first_axis);
    }
    const int32_t vertices = int32_t(piece.vertices.size());
    // A piece with too many vertices is dropped whole, not split. Triangles store 16-bit vertex
    // indices, so a block's vertex count has to stay bounded.
    if (piece.TriangleCount() == 0 || vertices > kMaxBlockVertices) return;
    PlacePiece(decal, index, block, piece);
}

// Picks a slot, finds or makes a decal block, appends the piece to it and records where it went.
// That record is what later slot choices and overlap tests on this object read, so it must match
// the data written.
void DecalInterface::PlacePiece(DecalStruct& decal, int32_t index, int32_t b, const DecalPiece& piece)
{
    DecalRobj& instance = *decal.instances[size_t(index)];
    RenderableObject& object = *instance.object;
    DecalInfoStruct& info = object.GetDecalInfo();
    RENDER_BLOCK& source = *object.GetRenderBlock(b);
    const bool skinned = source.type == RBT_SKINNED;
    const bool values = source.triangleGroupIds != nullptr;
    const int32_t v_count = int32_t(piece.vertices.size());
    const int32_t t_count = piece.TriangleCount();

    // 1. The slot.
    uint32_t masks[2] = {kFreeSlots, kFreeSlots};
    // Clears the bit of each slot in use on this object, leaving one mask of free slots per bank.
    for (const DecalOffset& offset : info.offsets)
        if (offset.slot >= 0 && offset.slot < 2 * kBankSize)
            masks[offset.slot / kBankSize] &= ~(1u << uint32_t(offset.slot % kBankSize));
    // Wrapping decals use bank 0 (slots 1 to 31), the others bank 1 (slots 33 to 63).
    const int32_t bank = (decal.flags & DecalStruct::kFlagWrap) ? 0 : 1;
    int32_t in_bank = 0;
    // Takes the lowest free slot: with 33 and 34 in use, `in_bank` is 3 and the slot 35. The mask
    // is not zero here, so the search ends.
    if (masks[bank]) {
        while (!(masks[bank] & (1u << uint32_t(in_bank)))) ++in_bank;
    } else {
        // With the bank full a slot is shared, chosen by id: id 3 gives -45, whose low five bits
        // are 19, so slot 51 in bank 1. Id 32 gives 0, which is moved to 1.
        in_bank = int32_t(uint32_t(kSlotIdFactor * decal.id) & uint32_t(kBankSize - 1));
        if (in_bank == 0) in_bank = 1;
    }
    const int32_t slot = bank * kBankSize + in_bank;

    // 2-5. The decal block.
    if (!info.geometry) info.geometry = NewDecalSet();
    GeometrySet* set = info.geometry;
    const int32_t matrix = object.GetMatrixIndex(b);
    int32_t target = -1;
    // A skinned piece gets a block of its own, since the block takes over the bone map of its one
    // source block.
    if (!skinned) {
        for (int32_t k = 0; k < set->GetRenderBlockCount() && target < 0; ++k) {
            const RENDER_BLOCK* candidate = set->GetRenderBlock(k);
            // A block can be shared only if it agrees on group ids and material, is not skinned,
            // and stays below the vertex limit after the piece is added.
            if ((candidate->triangleGroupIds != nullptr) != values || candidate->material.get() != decal.material.get() ||
                candidate->type == RBT_SKINNED || candidate->vertexCount >= kMaxBlockVertices - v_count)
                continue;
            // The block must also be attached to this object with the same matrix index, because
            // all its vertices are drawn with one matrix.
            for (int32_t i = 0; i < object.GetRenderBlockCount(); ++i) {
                if (object.GetGeometrySet(i) == set && object.GetRemappedBlockIndex(i) == k &&
                    object.GetMatrixIndex(i) == matrix) {
                    target = k;
                    break;
                }
            }
        }
    }
    int32_t first_vertex = 0;
    int32_t first_triangle = 0;
    if (target < 0) {
        target = set->AddRenderBlock(v_count, t_count, 0, skinned ? RBT_SKINNED : RBT_RIGID);
        RENDER_BLOCK* added = set->GetRenderBlock(target);
        // The presence of group ids is made to match the source, as the search above relies on it
        // and the fill loop below tests it.
        if (values) {
            added->AllocTriangleGroupIds();
        } else if (added->triangleGroupIds) {
            delete[] added->triangleGroupIds;
            added->triangleGroupIds = nullptr;
        }
        set->SetMaterial(target, decal.material);
        object.ReplaceRenderBlock(-1, target, set, matrix, -1);
    } else {
        set->SetMaterial(target, decal.material);
        // The old counts are where the new data starts, so they are read before the block grows. A
        // block of 40 vertices gives first_vertex = 40.
        first_vertex = set->GetRenderBlock(target)->vertexCount;
        first_triangle = set->GetRenderBlock(target)->triangleCount;
        set->ExpandRenderBlock(target, v_count, t_count, 0);
    }
    // Fetched only now, after the block was added or expanded.
    RENDER_BLOCK& block = *set->GetRenderBlock(target);
    RebuildBuffers(set, target);
    if (skinned) block.SetExternalBoneMap(source.boneMap, source.boneCount);
    block.decalFlags[0] = (decal.flags & DecalStruct::kFlagWrap) ? 0 : 1;

    // 7. Vertices, triangles and values.
    VertexFrame frame;
    frame.centre = decal.centre;
    frame.depth_unit = Normalize(decal.depth);
    frame.second_unit = Normalize(decal.second_axis);
    frame.first_unit = Normalize(decal.first_axis);
    const float first_length = mtLength(decal.first_axis);
    const float second_length = mtLength(decal.second_axis);
    // An axis of length zero gets a scale of 0 instead of a division by zero.
    frame.inv_first = first_length > 0.0f ? 1.0f / first_length : 0.0f;
    frame.inv_second = second_length > 0.0f ? 1.0f / second_length : 0.0f;
    // Slot 35 gives 3 * 35 + 2 = 107.
    frame.slot_code = 3u * uint32_t(slot) + kSlotCodeBase;
    if (skinned) {
        for (int32_t j = 0; j < v_count; ++j)
            MakeSkinnedDecalVertex(block.vertices[first_vertex + j], piece.vertices[size_t(j)], source.vertices, frame,
                                   object.GetBoneMatrices(), object.GetBoneCount(), source.boneMap, source.boneCount);
    } else {
        MATRIX4 inverse;
        mtInverseRT(object.GetMeshMatrix(b), inverse);
        for (int32_t j = 0; j < v_count; ++j)
            MakeDecalVertex(block.vertices[first_vertex + j], piece.vertices[size_t(j)], source.vertices, frame, inverse);
    }
    // Piece indices count from 0 and are shifted to the piece's place in the block: index 5
    // becomes 45 when first_vertex is 40.
    for (int32_t t = 0; t < t_count; ++t) {
        for (int c = 0; c < 3; ++c)
            block.triangles[first_triangle + t].v[c] = uint16_t(piece.indices[size_t(3 * t + c)] + first_vertex);
        if (block.triangleGroupIds) block.triangleGroupIds[first_triangle + t] = piece.values[size_t(t)];
    }

    // 8. The record.
    instance.offsets.push_back(int32_t(info.offsets.size()));
    decal.triangle_total += t_count;
    DecalOffset offset;
    offset.decal_block = target;
    offset.source_block = b;
    offset.first_vertex = first_vertex;
    offset.vertex_count = v_count;
    offset.first_triangle = first_triangle;
    offset.triangle_count = t_count;
    offset.decal_id = decal.id;
    offset.instance = index;
    offset.slot = slot;
    info.offsets.push_back(offset);
}
