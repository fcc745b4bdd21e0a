// RenderableObject: the block list (the lazily made remap structure), the materials of the drawn
// blocks and their morph-target state.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MorphBindings.h"
#include "anim/MorphTargets.h"
#include "anim/RenderBlock.h"
#include "files/MaterialManager.h"
#include "foundation/StringUtils.h"
#include "materials/ModuleTransparency.h"
#include "materials/RenderableObject.h"

namespace {

// The longest material name a suffixed copy is made of.
constexpr size_t kNameBufferSize = 260;

}  // namespace

// ---- Record state ---------------------------------------------------------------------------------

void RenderableObject::ReleaseRecordState(REMAPPED_BLOCK& record)
{
    record.meta_data.reset();
    // Ownership is read from original_index, so a record must be released before that index
    // changes; set to -1 first, a view into the object's array would be deleted as if it were
    // owned.
    if (record.OwnsMorphTargets()) delete record.morph_targets;
    else if (record.morph_targets) record.morph_targets->Reset();
    record.morph_targets = nullptr;
}

// Records have no destructor that frees an owned morph state, so this has to run before the remap
// structure is dropped. It also clears the state of the original blocks, which lives on in the
// object's array.
void RenderableObject::ReleaseAllRecordState()
{
    if (!m_remap) return;
    for (REMAPPED_BLOCK& record : m_remap->blocks) ReleaseRecordState(record);
}

// ---- The block list -------------------------------------------------------------------------------

void RenderableObject::InitMeshRemapStruct()
{
    if (m_remap) return;
    m_remap = std::make_unique<MESH_REMAP_STRUCT>();
    const int32_t count = m_geometry ? m_geometry->GetRenderBlockCount() : 0;
    m_remap->blocks.reserve(size_t(count));
    for (int32_t b = 0; b < count; ++b) {
        REMAPPED_BLOCK record;
        record.geometry = m_geometry;
        // The three indices start equal, so building the list changes nothing that is drawn: block
        // 2 stays at position 2 with matrix 2.
        record.block_index = record.matrix_index = record.original_index = b;
        record.material = m_geometry->GetMaterial(b);
        // The record points at the state the block already had while the list was direct, so
        // targets set before the first edit stay in force.
        record.morph_targets = m_morph_targets && b < m_morph_count ? &m_morph_targets[b] : nullptr;
        m_remap->blocks.push_back(std::move(record));
    }
}

// With i and source both given, position i is replaced; a source of -1 removes it, and an i of -1
// appends. Positions are not stable across a removal, so callers must look a block up again
// afterwards.
void RenderableObject::ReplaceRenderBlock(int32_t i, int32_t source, GeometrySet* set, int32_t matrix_index,
                                          int32_t meta_index)
{
    // A negative source means removal and passes without a set; a source beyond the set's blocks
    // leaves the list as it was.
    if (source >= 0 && (!set || source >= set->GetRenderBlockCount())) return;
    MorphBindings::CountChange();
    // A block of another skeleton cannot stand in for this one.
    if (i >= 0 && source >= 0 && m_geometry && i < m_geometry->GetRenderBlockCount() &&
        m_geometry->GetBoneCount(i) != set->GetBoneCount(source))
        return;
    InitMeshRemapStruct();
    std::vector<REMAPPED_BLOCK>& blocks = m_remap->blocks;
    const int32_t own_count = m_geometry ? m_geometry->GetRenderBlockCount() : 0;

    if (i >= 0) {
        // Has to come while position i still shows the old block: further down the record is
        // overwritten or the last one is moved into its place.
        UpdateDecalsForBlock(i, source < 0);
        REMAPPED_BLOCK& record = blocks[size_t(i)];
        ReleaseRecordState(record);
        // Read before the record changes, because the test for a freed matrix slot below needs the
        // index the old block used.
        const int32_t old_matrix = record.matrix_index;
        int32_t kept_matrix = -1;
        if (source < 0) {
            // The last record fills the gap, so removal does not keep the drawing order: removing
            // position 1 of A, B, C, D leaves A, D, C. When i is itself the last position there is
            // nothing to move.
            if (size_t(i) + 1 != blocks.size()) record = std::move(blocks.back());
            blocks.pop_back();
        } else {
            record.geometry = set;
            record.block_index = source;
            // A negative matrix index keeps the old one, so the new block is drawn where the
            // replaced block was.
            if (matrix_index >= 0) record.matrix_index = matrix_index;
            record.original_index = -1;
            record.meta_index = meta_index;
            record.material = set->GetMaterial(source);
            kept_matrix = record.matrix_index;
        }
        // An extra matrix slot that no record uses any more is freed (unless it was kept).
        if (old_matrix >= own_count && old_matrix != kept_matrix) {
            bool used = false;
            // Several records may share one matrix, so the slot is freed only when none of the
            // remaining ones uses it.
            for (const REMAPPED_BLOCK& other : blocks) used = used || other.matrix_index == old_matrix;
            const int32_t slot = old_matrix - own_count;
            if (!used && size_t(slot) < m_remap->slot_links.size()) {
                // Freed slots form a list threaded through slot_links. With 5 own blocks, matrix 7
                // is slot 2: its link takes the old head and it becomes the new head, the first to
                // be reused.
                m_remap->slot_links[size_t(slot)] = m_remap->free_head;
                m_remap->free_head = slot;
            }
        }
        return;
    }
    if (source < 0) return;
    REMAPPED_BLOCK record;
    record.geometry = set;
    record.block_index = source;
    // Without a matrix index the block takes the matrix with its own number in the source set, so
    // that number must also be valid in this object's array.
    record.matrix_index = matrix_index >= 0 ? matrix_index : source;
    record.original_index = -1;
    record.meta_index = meta_index;
    record.material = set->GetMaterial(source);
    blocks.push_back(std::move(record));
}

int32_t RenderableObject::InsertNewRenderBlock(int32_t source, GeometrySet* set, int32_t matrix_index)
{
    InitMeshRemapStruct();
    // A given matrix is shared with whatever block uses it already, and no extra slot is taken.
    if (matrix_index != -1) {
        ReplaceRenderBlock(-1, source, set, matrix_index, -1);
        return matrix_index;
    }
    MESH_REMAP_STRUCT& remap = *m_remap;
    int32_t slot = remap.free_head;
    if (slot >= 0) {
        remap.free_head = remap.slot_links[size_t(slot)];
        remap.slot_links[size_t(slot)] = -1;
    } else {
        slot = int32_t(remap.slot_links.size());
        remap.slot_links.push_back(-1);
        // Slot links and extra matrices grow together. The push can move the whole array, so
        // pointers from GetMeshMatrices must be fetched again after an insertion.
        m_mesh_matrices.push_back(MATRIX4::IdentityMatrix);
    }
    // Extra slots are numbered after the object's own blocks: with 5 of them, slot 0 is matrix 5.
    const int32_t matrix = slot + (m_geometry ? m_geometry->GetRenderBlockCount() : 0);
    ReplaceRenderBlock(-1, source, set, matrix, -1);
    return matrix;
}

void RenderableObject::RemoveRenderBlock(int32_t source, GeometrySet* set)
{
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        if (GetGeometrySet(i) == set && GetRemappedBlockIndex(i) == source) {
            // Only the first match goes. The loop must stop here, since the removal has just
            // changed the list it walks.
            ReplaceRenderBlock(i, -1, nullptr, -1, -1);
            return;
        }
    }
}

// Needed because a block's number and its position part ways after an edit: with blocks 0 to 3,
// hiding block 1 moves block 3 to position 1, so this answers 1 for block 3.
int32_t RenderableObject::FindOwnBlock(int32_t b) const
{
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i)
        if (GetRemappedBlockIndex(i) == b && GetGeometrySet(i) == m_geometry) return i;
    return -1;
}

void RenderableObject::HideRenderBlock(int32_t block)
{
    const int32_t position = FindOwnBlock(block);
    if (position >= 0) ReplaceRenderBlock(position, -1, nullptr, -1, -1);
}

// The block comes back at the end of the list as an added record: it has its old mesh matrix and
// the set's material, but original_index is -1 and its morph state starts empty. A block that is
// still shown is not added twice.
void RenderableObject::UnhideRenderBlock(int32_t block)
{
    if (FindOwnBlock(block) < 0) ReplaceRenderBlock(-1, block, m_geometry, block, -1);
}

void RenderableObject::ResetRenderBlocks()
{
    RemoveDecals();
    // Must precede the reset of the structure, which would otherwise lose the owned morph states.
    ReleaseAllRecordState();
    m_remap.reset();
    m_meta.index = -1;
    MorphBindings::CountChange();
}

// Does the same as ResetRenderBlocks except that the index in the object's meta data is kept.
void RenderableObject::RemoveAllCopyRB()
{
    RemoveDecals();
    ReleaseAllRecordState();
    m_remap.reset();
    MorphBindings::CountChange();
}

void RenderableObject::CopyAllRBWithMaterial(GeometrySet* set, const char* suffix)
{
    if (!set || !m_geometry) return;
    const int32_t count = set->GetRenderBlockCount();
    for (int32_t b = 0; b < count; ++b) {
        m_geometry->AdaptBoneMap(set, set->GetRenderBlock(b));
        // Passing b as the matrix index makes each added block follow the object's own matrix b,
        // without an extra slot.
        InsertNewRenderBlock(b, set, b);
    }
    MaterialManager* materials = MaterialManager::getInstance();
    // Insertions append, so these are the positions from the front of the list. With 3 blocks
    // shown and a set of 2, positions 0 and 1 get new materials while the added blocks at 3 and 4
    // keep theirs.
    for (int32_t p = 0; p < count && p < GetRenderBlockCount(); ++p) {
        const SPtrReference<Material> material = GetMaterial(p, false);
        // A material still loading has no name to make a copy's name of: the block keeps it.
        if (material.isNull() || !materials || !suffix) continue;
        char folder[kNameBufferSize], name[kNameBufferSize], extension[kNameBufferSize];
        const char* file = material->GetFileName();
        if (std::strlen(file) >= kNameBufferSize) continue;
        SplitPath(file, folder, name, extension);
        char copy[kNameBufferSize];
        // The format adds the underscore and the dot but no path separator: "mats/", "body" and
        // "mat" with suffix "wet" give "mats/body_wet.mat".
        const int written = std::snprintf(copy, sizeof copy, "%s%s_%s.%s", folder, name, suffix, extension);
        // snprintf answers the length it needed, so a value of the buffer size or more means the
        // name was cut; the block then keeps its material.
        if (written < 0 || size_t(written) >= sizeof copy) continue;
        SetMaterial(p, materials->get(copy, true));
    }
}

// ---- Materials ------------------------------------------------------------------------------------

SPtrReference<Material> RenderableObject::GetMaterial(int32_t i, bool allow_loading) const
{
    // While the list is direct, the position is the block number in the object's own set.
    SPtrReference<Material> material =
        m_remap ? m_remap->blocks[size_t(i)].material : (m_geometry ? m_geometry->GetMaterial(i) : SPtrReference<Material>());
    if (!allow_loading && !material.isNull() && (material->isLoading() || material->isUnloading())) return {};
    return material;
}

SPtrReference<Material> RenderableObject::GetMaterialByName(const char* name) const
{
    if (!name) return {};
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        SPtrReference<Material> material = GetMaterial(i, false);
        if (!material.isNull() && strcasecmp(material->GetFileName(), name) == 0) return material;
    }
    return {};
}

// Does nothing while the list is direct, as there is no record to hold the material; call
// InitMeshRemapStruct first when that can be the case.
void RenderableObject::SetMaterial(int32_t i, const SPtrReference<Material>& material)
{
    if (m_remap) m_remap->blocks[size_t(i)].material = material;
}

void RenderableObject::ResetAllMaterials()
{
    if (!m_remap) return;
    for (REMAPPED_BLOCK& record : m_remap->blocks)
        if (record.geometry) record.material = record.geometry->GetMaterial(record.block_index);
}

void RenderableObject::ReplaceMaterial(const Material* replaced, const SPtrReference<Material>& replacement)
{
    // The structure is made even if no material matches in the end, so the object counts as
    // remapped from here on.
    InitMeshRemapStruct();
    for (REMAPPED_BLOCK& record : m_remap->blocks)
        if (record.material.get() == replaced) record.material = replacement;
}

void RenderableObject::ReplaceMaterial(uint32_t key, const SPtrReference<Material>& replacement)
{
    InitMeshRemapStruct();
    for (REMAPPED_BLOCK& record : m_remap->blocks) {
        // Replaced and added blocks are passed over, including an own block that was hidden and
        // shown again.
        if (record.original_index == -1 || !record.geometry) continue;
        const MeshFile* mesh = record.geometry->GetMeshFile();
        const OBJECT_HEADER* header = mesh ? mesh->GetObjectHeader(record.block_index) : nullptr;
        if (header && header->nameCRC == key) record.material = replacement;
    }
}

void RenderableObject::ReplaceAllMaterials(const SPtrReference<Material>& material)
{
    InitMeshRemapStruct();
    for (REMAPPED_BLOCK& record : m_remap->blocks) record.material = material;
}

void RenderableObject::UpdateAllCopyRBMaterialTransparency(const char* pattern, const char* value)
{
    if (!m_remap || !pattern || !value) return;
    for (REMAPPED_BLOCK& record : m_remap->blocks) {
        Material* material = record.material.get();
        // Unlike GetMaterialByName, this match is case-sensitive. The parameter is set on the
        // material itself, not on a copy, so everything else that holds the same material changes
        // too.
        if (!material || !std::strstr(material->GetFileName(), pattern)) continue;
        if (ModuleTransparency* transparency = material->GetModuleTransparency())
            transparency->SetParameter("AlphaBlendValue", value);
    }
}

// ---- Morph targets --------------------------------------------------------------------------------

void RenderableObject::InitializeMorph()
{
    // From here until the loop at the end, the original records' pointers refer to freed memory,
    // so nothing in between may read them. Weights set on original blocks are lost; states owned
    // by other records are untouched.
    m_morph_targets.reset();
    m_morph_count = 0;
    const int32_t count = m_geometry ? m_geometry->GetRenderBlockCount() : 0;
    bool any = false;
    for (int32_t b = 0; b < count && !any; ++b) any = m_geometry->GetMorphTargets(b) != nullptr;
    if (any) {
        // One block with targets is enough to make an entry for every block, so the array can be
        // indexed by block number: 5 blocks of which only block 3 has targets still get 5 entries.
        m_morph_targets = std::make_unique<MORPH_TARGETS_STRUCT[]>(size_t(count));
        m_morph_count = count;
    }
    // Original records point into the array they were made with: they follow the new one.
    if (m_remap)
        for (REMAPPED_BLOCK& record : m_remap->blocks)
            if (!record.OwnsMorphTargets())
                record.morph_targets =
                    m_morph_targets && record.original_index < m_morph_count ? &m_morph_targets[record.original_index] : nullptr;
}

MORPH_TARGETS_STRUCT* RenderableObject::MorphStateFor(int32_t i, bool create)
{
    // In a direct list the position is also the index into the array, which is absent when no
    // block has targets.
    if (!m_remap) return m_morph_targets && i >= 0 && i < m_morph_count ? &m_morph_targets[i] : nullptr;
    REMAPPED_BLOCK& record = m_remap->blocks[size_t(i)];
    // Only a replaced or added block owns its state; an original block without the object's array
    // has nowhere to keep one.
    if (!record.morph_targets && create && record.OwnsMorphTargets()) record.morph_targets = new MORPH_TARGETS_STRUCT();
    return record.morph_targets;
}

bool RenderableObject::SetMorphTarget(int32_t i, int32_t key, float weight)
{
    MORPH_TARGETS_STRUCT* state = MorphStateFor(i, true);
    if (!state) return false;
    for (int32_t slot = 0; slot < MORPH_TARGETS_STRUCT::kSlots; ++slot) {
        // One pass is enough because used slots are packed at the front: no key can follow an
        // empty slot. With keys 7, 2, -1, -1, setting 2 updates slot 1 and setting 9 takes slot 2.
        if (state->keys[slot] == key || state->keys[slot] == -1) {
            state->keys[slot] = key;
            state->weights[slot] = weight;
            return true;
        }
    }
    return false;
}

void RenderableObject::RemoveMorphTarget(int32_t i, int32_t key)
{
    MORPH_TARGETS_STRUCT* state = MorphStateFor(i, false);
    if (!state) return;
    constexpr int32_t last = MORPH_TARGETS_STRUCT::kSlots - 1;
    for (int32_t slot = 0; slot < MORPH_TARGETS_STRUCT::kSlots; ++slot) {
        if (state->keys[slot] != key) continue;
        // Closes the gap to keep the slots packed, which SetMorphTarget and IsEmpty rely on:
        // removing 2 from 7, 2, 9, -1 leaves 7, 9, -1, -1.
        for (int32_t k = slot; k < last; ++k) {
            state->keys[k] = state->keys[k + 1];
            state->weights[k] = state->weights[k + 1];
        }
        state->keys[last] = -1;
        state->weights[last] = 0.0f;
        break;
    }
    // An owned state is freed once its last target goes, and SetMorphTarget makes a new one when
    // needed. A view stays, since its entry belongs to the object's array.
    if (m_remap && state->IsEmpty()) {
        REMAPPED_BLOCK& record = m_remap->blocks[size_t(i)];
        if (record.OwnsMorphTargets()) {
            delete record.morph_targets;
            record.morph_targets = nullptr;
        }
    }
}

void RenderableObject::ResetMorphTargets(int32_t i)
{
    if (i == -1) {
        // Clearing the array covers every original record, as those only point into it; the loop
        // below is left with the owned states.
        for (int32_t b = 0; b < m_morph_count; ++b) m_morph_targets[b].Reset();
        if (m_remap)
            for (REMAPPED_BLOCK& record : m_remap->blocks)
                if (record.OwnsMorphTargets()) {
                    delete record.morph_targets;
                    record.morph_targets = nullptr;
                }
        return;
    }
    if (!m_remap) {
        if (m_morph_targets && i >= 0 && i < m_morph_count) m_morph_targets[i].Reset();
        return;
    }
    REMAPPED_BLOCK& record = m_remap->blocks[size_t(i)];
    if (record.OwnsMorphTargets()) {
        delete record.morph_targets;
        record.morph_targets = nullptr;
    } else if (record.morph_targets) {
        record.morph_targets->Reset();
    }
}

bool RenderableObject::HasActiveMorphTargets(GeometrySet* set, int32_t i) const
{
    // The caller's set counts only while the list is direct; an edited list knows the set of each
    // position.
    GeometrySet* source = m_remap ? GetGeometrySet(i) : set;
    const int32_t block = GetRemappedBlockIndex(i);
    const MORPH_TARGETS_STRUCT* state = GetMorphTargetsStruct(i);
    return source && source->GetMorphTargets(block) && state && !state->IsEmpty();
}

// Only looks the state up and never makes one, so null is a normal answer for a block without
// targets.
MORPH_TARGETS_STRUCT* RenderableObject::GetMorphTargetsStruct(int32_t i) const
{
    if (m_remap) return m_remap->blocks[size_t(i)].morph_targets;
    return m_morph_targets && i >= 0 && i < m_morph_count ? &m_morph_targets[i] : nullptr;
}

// The answer is a position in the drawn list, not a block number, and the first match wins; the
// next edit of the list can make it stale.
int32_t RenderableObject::GetRenderBlockIndexByMorphTargets(const char* name) const
{
    if (!name) return -1;
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        const GeometrySet* set = GetGeometrySet(i);
        const MorphTargets* targets = set ? set->GetMorphTargets(GetRemappedBlockIndex(i)) : nullptr;
        if (targets && std::strcmp(targets->GetBaseName(), name) == 0) return i;
    }
    return -1;
}

int32_t RenderableObject::GetRenderBlockIndexByMorphTargets(uint32_t key) const
{
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        const GeometrySet* set = GetGeometrySet(i);
        const MorphTargets* targets = set ? set->GetMorphTargets(GetRemappedBlockIndex(i)) : nullptr;
        // Compares checksums only, so a caller with a precomputed key needs no string.
        if (targets && targets->GetBaseNameCRC() == key) return i;
    }
    return -1;
}
