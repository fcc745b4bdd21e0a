/*
 * Answers the calls that placed objects make to the animable, world-cell and geometry subsystems,
 * from plain records that a test fills in and inspects. An opaque engine pointer is cast back to
 * the record whose Handle produced it, so only handles of these fakes may come in. Requests change
 * just the records: replacements and morph weights are stored beside an object's own materials and
 * blocks, which stay as the test set them. Lookups by name scan in list order and answer null or
 * -1 when nothing matches.
 */
#include "support/ObjectSeamFakes.h"

#include <algorithm>

#include "script/luaParams.h"

namespace tvk::test {

namespace {

// These casts undo Handle and cannot check their argument: a pointer to anything but the matching
// fake record would be read as one.
FakeAnimable& AnimableOf(asAbstractAnimableObject& animable) { return *reinterpret_cast<FakeAnimable*>(&animable); }
FakeRenderable& RenderableOf(RenderableObject* object) { return *reinterpret_cast<FakeRenderable*>(object); }
FakeMaterial* MaterialOf(Material* material) { return reinterpret_cast<FakeMaterial*>(material); }
const FakeMaterial* MaterialOf(const Material* material) { return reinterpret_cast<const FakeMaterial*>(material); }
FakeMesh& MeshOf(MeshFile* mesh) { return *reinterpret_cast<FakeMesh*>(mesh); }

}  // namespace

// ---- Animable objects

bool FakeAnimableSeam::BindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id, uint32_t node_crc, bool)
{
    // Counted before the checks, so refused binds are included.
    ++bind_calls;
    FakeAnimable& fake = AnimableOf(animable);
    auto* object = dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(object_id));
    // Both the node and a live transform object are required; a refusal leaves the binds as they
    // were and calls nothing back.
    if (!fake.nodes.count(node_crc) || !object) return false;
    // Runs on a rebind too: binding one object to two nodes in turn gives two callbacks but a
    // single entry.
    object->BindedObjectBindedCb();
    auto same = std::find_if(fake.binds.begin(), fake.binds.end(), [&](const BindStruct& b) { return b.object_id == object_id; });
    // Keeps one entry per object id. A rebind changes the node in place, so the object keeps its
    // position in bind order.
    if (same != fake.binds.end()) same->node_crc = node_crc;
    else fake.binds.push_back({object_id, node_crc});
    return true;
}

void FakeAnimableSeam::UnbindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id)
{
    FakeAnimable& fake = AnimableOf(animable);
    auto same = std::find_if(fake.binds.begin(), fake.binds.end(), [&](const BindStruct& b) { return b.object_id == object_id; });
    // An id that is not bound gets no unbound callback.
    if (same == fake.binds.end()) return;
    // The entry goes before the callback, so a callback that asks for the binds no longer sees it.
    // It also goes when the id no longer resolves to an object.
    fake.binds.erase(same);
    if (auto* object = dynamic_cast<TransformObject*>(BaseObject::GetObjectFromID(object_id))) object->BindedObjectUnbindedCb();
}

void FakeAnimableSeam::GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<uint32_t, 4, 0>& ids)
{
    for (const BindStruct& bind : AnimableOf(animable).binds) ids.Add(bind.object_id);
}

void FakeAnimableSeam::GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<BindStruct, 4, 0>& binds)
{
    for (const BindStruct& bind : AnimableOf(animable).binds) binds.Add(bind);
}

// ---- World clipper

void FakeClipper::AssignObjectToCells(BaseObject* object, bool dynamic, bool is_clip_object)
{
    auto* clip = static_cast<ClipObject*>(object);
    calls.push_back({clip, true, dynamic, is_clip_object});
    clip->GetCellList().Add(cell);
}

void FakeClipper::RemoveObjectFromCells(BaseObject* object, bool dynamic, bool is_clip_object)
{
    auto* clip = static_cast<ClipObject*>(object);
    calls.push_back({clip, false, dynamic, is_clip_object});
    // Empties both lists instead of taking out one cell, so a single removal undoes any number of
    // assignments.
    clip->GetCellList().Resize(0);
    clip->GetShadowCellList().Resize(0);
}

// ---- Render objects

int FakeRenderable::BlockIndex(const char* name) const
{
    // With duplicate block names the lowest index wins.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].name == name) return int(i);
    return -1;
}

FakeMaterial* FakeGeometry::AddMaterial(const std::string& name)
{
    // Each material has its own allocation, so handles stay valid when the vector grows. Names are
    // not checked for duplicates; Find returns the earliest one added.
    materials.push_back(std::make_unique<FakeMaterial>(FakeMaterial{name}));
    return materials.back().get();
}

FakeMaterial* FakeGeometry::Find(const std::string& name)
{
    for (auto& material : materials)
        if (material->name == name) return material.get();
    return nullptr;
}

void FakeGeometry::MarkForLightAssignment(RenderableObject* object) { RenderableOf(object).light_flag = true; }

void FakeGeometry::ClearLightDirtyFlag(RenderableObject* object) { RenderableOf(object).light_flag = false; }

void FakeGeometry::AssignLights(RenderableObject* object)
{
    // Assigning lights clears the flag as ClearLightDirtyFlag does, but also counts, so a test can
    // tell the two apart.
    RenderableOf(object).light_flag = false;
    ++RenderableOf(object).light_assignments;
}

void FakeGeometry::SetOwner(RenderableObject* object, BaseObject* owner) { RenderableOf(object).owner = owner; }

Material* FakeGeometry::GetMaterialByName(RenderableObject* object, const char* name)
{
    // Searches the object's own materials, not their replacements, so a replaced material is still
    // found under its original name.
    for (FakeMaterial* material : RenderableOf(object).materials)
        if (material->name == name) return material->Handle();
    return nullptr;
}

void FakeGeometry::ReplaceMaterial(RenderableObject* object, Material* replaced, Material* replacement)
{
    FakeRenderable& fake = RenderableOf(object);
    // Takes effect only if the replaced material is one of the object's own; a second replacement
    // of the same material overwrites the first.
    for (FakeMaterial* own : fake.materials)
        if (own == MaterialOf(replaced)) fake.replaced[own] = MaterialOf(replacement);
}

void FakeGeometry::ReplaceAllMaterials(RenderableObject* object, Material* material)
{
    // Held apart from the per-material replacements, which remain recorded.
    RenderableOf(object).all_replaced_by = MaterialOf(material);
}

void FakeGeometry::ResetAllMaterials(RenderableObject* object)
{
    // Drops all three kinds of replacement: per material, whole object and by key. The reset is
    // counted even if there was nothing to drop.
    RenderableOf(object).replaced.clear();
    RenderableOf(object).all_replaced_by = nullptr;
    RenderableOf(object).by_key.clear();
    ++RenderableOf(object).material_resets;
}

int FakeGeometry::GetRenderBlockIndex(RenderableObject* object, const char* block)
{
    return RenderableOf(object).BlockIndex(block);
}

void FakeGeometry::ReplaceRenderBlock(RenderableObject* object, int block, int source_block, GeometrySet*, int, int)
{
    // Requests are appended in call order without checking the indices, so replacing the same
    // block twice leaves two entries. The geometry and the last two arguments are not recorded.
    RenderableOf(object).block_replacements.push_back({block, source_block});
}

void FakeGeometry::ResetRenderBlocks(RenderableObject* object) { RenderableOf(object).block_replacements.clear(); }

int FakeGeometry::GetRenderBlockIndexByMorphTargets(RenderableObject* object, const char* block)
{
    const FakeRenderable& fake = RenderableOf(object);
    const int index = fake.BlockIndex(block);
    // A block that exists but has no morph targets gives -1, the same answer as a missing block.
    return index >= 0 && !fake.blocks[size_t(index)].morph_targets.empty() ? index : -1;
}

int FakeGeometry::GetMorphTargetIndex(RenderableObject* object, int block, const char* target)
{
    // The block index must be valid: at() throws for one out of range, and -1 becomes a huge
    // size_t and throws as well.
    const auto& targets = RenderableOf(object).blocks.at(size_t(block)).morph_targets;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i] == target) return int(i);
    return -1;
}

bool FakeGeometry::SetMorphTarget(RenderableObject* object, int block, int target, float weight)
{
    // Stores the weight under (block, target) without checking that either exists; setting the
    // pair again overwrites its weight.
    RenderableOf(object).morphs[{block, target}] = weight;
    return true;
}

void FakeGeometry::RemoveMorphTarget(RenderableObject* object, int block, int target)
{
    RenderableOf(object).morphs.erase({block, target});
}

void FakeGeometry::ResetMorphTargets(RenderableObject* object, int block)
{
    auto& morphs = RenderableOf(object).morphs;
    // Erasing invalidates the current iterator, so the loop goes on from the one erase returns.
    // With keys (0,1), (1,0) and (1,2), resetting block 1 leaves only (0,1).
    for (auto it = morphs.begin(); it != morphs.end();) it = it->first.first == block ? morphs.erase(it) : std::next(it);
}

void FakeGeometry::ResetAllMorphTargets(RenderableObject* object) { RenderableOf(object).morphs.clear(); }

Material* FakeGeometry::GetMaterial(const char* name)
{
    FakeMaterial* material = Find(name);
    return material ? material->Handle() : nullptr;
}

Material* FakeGeometry::LoadMaterial(const char* name, bool async)
{
    // Logged before the lookup, so requests for unknown materials show up too. An asynchronous
    // request is answered at once, like any other.
    material_loads.emplace_back(name, async);
    return GetMaterial(name);
}

Material* FakeGeometry::CreateMaterialCopy(Material* material)
{
    ++copies;
    // The counter is shared by all materials: copying "rust" and then "moss" gives "rust#copy1"
    // and "moss#copy2". Copies join the known materials, so GetMaterial finds them by these names.
    return AddMaterial(MaterialOf(material)->name + "#copy" + std::to_string(copies))->Handle();
}

const char* FakeGeometry::GetMaterialName(const Material* material) { return MaterialOf(material)->name.c_str(); }

MeshFile* FakeGeometry::LoadMeshFile(const char* name, bool)
{
    auto it = meshes.find(name);
    // The handle points into the map's own entry, which stays put when other meshes are added.
    return it == meshes.end() ? nullptr : it->second.Handle();
}

int FakeGeometry::GetMeshRenderBlockIndex(MeshFile* mesh, const char* block)
{
    const auto& blocks = MeshOf(mesh).blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] == block) return int(i);
    return -1;
}

GeometrySet* FakeGeometry::GetGeometrySet(MeshFile* mesh) { return MeshOf(mesh).Geometry(); }

// Scripts see the fake material as its name.
void FakeGeometry::PushMaterial(luaParams& params, Material* material)
{
    params.PushString(material ? MaterialOf(material)->name.c_str() : nullptr);
}

const char* FakeGeometry::GetPropsetName(BaseObject*) { return propset.empty() ? nullptr : propset.c_str(); }

void FakeGeometry::StopSound(uint32_t sound_id) { stopped_sounds.push_back(sound_id); }

void FakeGeometric::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all)
{
    // The view applies only when the caller does not ask for all and the view has entries, so an
    // empty view cannot stand for "nothing visible".
    for (FakeRenderable* fake : (all || view.empty()) ? renderables : view) out->Add(fake->Handle());
}

}  // namespace tvk::test
