/*
 * Applies light, morph-target, material and render-block changes to an object by gathering its
 * renderable objects into a shared scratch list and calling the installed GeometrySeam for each
 * one. Material replacements are also entered, by object id, in a process-wide list, and resetting
 * or destroying an object takes its entries out again. Saving turns those entries into ids and
 * string-table names. Loading runs the ordinary replacement methods with those names, and this
 * fills the list again with pointers valid in the new session. With no seam installed, the changes
 * to renderable objects are skipped.
 */
#include "objects/GeometricObject.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "objects/GeometrySeam.h"
#include "world/InternalReset.h"

SimpleListDynamic<MATERIAL_REPLACEMENT, 4, 0> GeometricObject::s_material_replacement_list;

namespace {

// A record in the save: object id (4 bytes) and two string indices (4 bytes each); the copy flag
// goes to the stream's flags.
constexpr uint32_t kSavedRecordSize = 12;
// The string index of a material that is not there.
constexpr uint32_t kNoString = tvk::kNone32;

// Null while no seam is installed, so callers test it before use or rely on a helper that has
// already failed without one.
tvk::GeometrySeam* Seam() { return tvk::GeometrySeam::Installed(); }

}  // namespace

GeometricObject::GeometricObject() = default;

GeometricObject::~GeometricObject()
{
    // The lookup must give back this very object: if the id is unregistered or now belongs to
    // another object, that object's records have to stay.
    if (GetID() != NO_ID && GetObjectFromID(GetID()) == this) RemoveReplacementsOf(GetID());
}

BaseObject* GeometricObject::DynamicCast(uint32_t type)
{
    return type == OT_GEOMETRIC_OBJECT ? this : ClipObject::DynamicCast(type);
}

// The visitor's return type selects the behaviour at compile time. A void visitor sees every
// non-null entry and the result is false; any other visitor ends the walk with its first true
// answer. An empty list gives false.
template <class Visit>
bool GeometricObject::ForEachRenderable(bool all, Visit&& visit)
{
    SimpleListDynamic<RenderableObject*, 4, 0>& list = s_renderable_object_list;
    list.Clear();
    GetRenderableObjects(&list, all);
    // Walked by index with the count read at every step: a visit may gather into the scratch list
    // again.
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        RenderableObject* object = list[i];
        if (!object) continue;
        if constexpr (std::is_void_v<std::invoke_result_t<Visit&, RenderableObject*>>)
            visit(object);
        else if (visit(object))
            return true;
    }
    return false;
}

// ---- Placement and lights

void GeometricObject::SetBaseMatrix(const MATRIX4& matrix)
{
    ClipObject::SetBaseMatrix(matrix);
    AssignLights(false);
}

void GeometricObject::SetCurrentMatrix(const MATRIX4& matrix)
{
    ClipObject::SetCurrentMatrix(matrix);
    // Outside the world nothing is marked here, whereas SetBaseMatrix marks the lights in either
    // case.
    if (IsInWorld()) AssignLights(false);
}

void GeometricObject::AssignLights(bool now)
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    // The mark comes before the assignment. With `now` false only the mark is left behind, for a
    // later assignment to pick up.
    ForEachRenderable(true, [&](RenderableObject* object) {
        seam->MarkForLightAssignment(object);
        if (now) seam->AssignLights(object);
    });
}

void GeometricObject::ClearLightDirtyFlags()
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ClearLightDirtyFlag(object); });
}

VECTOR3 GeometricObject::GetCenterPosition()
{
    const BOUNDING_VOLUME* volume = GetBoundingVolume();
    // Without a bounding volume the object's own position stands in for the centre.
    return volume ? volume->GetPivot() : GetPosition();
}

void GeometricObject::ResourceUpdated(ResourceOwner*) {}

void GeometricObject::ResourceLoaded(ResourceOwner*) {}

// ---- Lifecycle

void GeometricObject::Initialize()
{
    ClipObject::Initialize();
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    ForEachRenderable(true, [&](RenderableObject* object) { seam->SetOwner(object, this); });
}

void GeometricObject::Reset()
{
    // The base class resets first. Resetting the materials also drops this object's replacement
    // records, so a save made afterwards no longer replays them.
    ClipObject::Reset();
    ResetAllMaterials();
    ResetAllMorphTargets();
    StopEventSounds();
}

// ---- Morph targets

bool GeometricObject::FindMorphTarget(const char* block, const char* target, RenderableObject*& found,
                                      int& block_index, int& target_index)
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam || !block || !target) return false;
    // An object that has the block but not the target does not end the search; the walk goes on to
    // the next one. The indices are overwritten at each attempt, so after a false result they may
    // hold leftovers and must not be used.
    return ForEachRenderable(false, [&](RenderableObject* object) {
        block_index = seam->GetRenderBlockIndexByMorphTargets(object, block);
        if (block_index < 0) return false;
        target_index = seam->GetMorphTargetIndex(object, block_index, target);
        if (target_index < 0) return false;
        found = object;
        return true;
    });
}

void GeometricObject::SetMorphTarget(const char* block, const char* target, float weight)
{
    RenderableObject* object = nullptr;
    int block_index = -1;
    int target_index = -1;
    // Seam() needs no check of its own here, because the search fails when no seam is installed.
    if (FindMorphTarget(block, target, object, block_index, target_index))
        Seam()->SetMorphTarget(object, block_index, target_index, weight);
}

void GeometricObject::RemoveMorphTarget(const char* block, const char* target)
{
    RenderableObject* object = nullptr;
    int block_index = -1;
    int target_index = -1;
    if (FindMorphTarget(block, target, object, block_index, target_index))
        Seam()->RemoveMorphTarget(object, block_index, target_index);
}

bool GeometricObject::FindMorphBlock(const char* block, RenderableObject*& found, int& block_index)
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam || !block) return false;
    // `found` is set before the block index is judged, so both outputs mean something only when
    // the result is true.
    return ForEachRenderable(false, [&](RenderableObject* object) {
        block_index = seam->GetRenderBlockIndexByMorphTargets(object, block);
        found = object;
        return block_index >= 0;
    });
}

void GeometricObject::RemoveAllMorphTargets(const char* block)
{
    RenderableObject* object = nullptr;
    int block_index = -1;
    if (FindMorphBlock(block, object, block_index)) Seam()->ResetMorphTargets(object, block_index);
}

void GeometricObject::ResetAllMorphTargets()
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    ForEachRenderable(false, [&](RenderableObject* object) { seam->ResetAllMorphTargets(object); });
}

void GeometricObject::RemovePhonemeMorphTargets(const char* block)
{
    RenderableObject* object = nullptr;
    int block_index = -1;
    if (!FindMorphBlock(block, object, block_index)) return;
    tvk::GeometrySeam* seam = Seam();
    // The names run from "Head01p" to "Head11p". Targets the block lacks are skipped, and only the
    // first renderable object with the block is treated.
    for (int n = 1; n <= PHONEME_TARGETS; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "Head%02dp", n);
        const int target_index = seam->GetMorphTargetIndex(object, block_index, name);
        if (target_index >= 0) seam->RemoveMorphTarget(object, block_index, target_index);
    }
}

// ---- Materials

void GeometricObject::AddReplacement(const MATERIAL_REPLACEMENT& record)
{
    // An identical record is kept once, so repeating the same replacement does not make the list
    // or the save grow.
    if (s_material_replacement_list.Find(record) < 0) s_material_replacement_list.Add(record);
}

void GeometricObject::RemoveReplacementsOf(uint32_t object_id)
{
    // Walks from the end, so that a removal at i disturbs only positions that were already
    // checked.
    for (int i = s_material_replacement_list.GetCount() - 1; i >= 0; --i)
        if (s_material_replacement_list[i].object_id == object_id) s_material_replacement_list.RemoveAt(i);
}

Material* GeometricObject::GetMaterial(const char* name)
{
    tvk::GeometrySeam* seam = Seam();
    return seam && name ? seam->GetMaterial(name) : nullptr;
}

Material* GeometricObject::GetMaterialCopy(const char* name)
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam || !name) return nullptr;
    char converted[MATERIAL_NAME_BUFFER];
    const size_t length = strnlen(name, MATERIAL_NAME_BUFFER);
    // The longest accepted name has 259 characters, which leaves room for the terminator that the
    // loop below copies as well.
    if (length >= MATERIAL_NAME_BUFFER) return nullptr;
    // Material names are looked up with backslashes: "a/b" is searched as "a\b".
    for (size_t i = 0; i <= length; ++i) converted[i] = name[i] == '/' ? '\\' : name[i];
    Material* found = nullptr;
    ForEachRenderable(true, [&](RenderableObject* object) {
        found = seam->GetMaterialByName(object, converted);
        return found != nullptr;
    });
    return found;
}

Material* GeometricObject::CreateMaterialCopy(const char* name)
{
    Material* material = GetMaterial(name);
    if (!material) return nullptr;
    tvk::GeometrySeam* seam = Seam();
    // The seam is present at this point, since GetMaterial answers null without one.
    Material* copy = seam->CreateMaterialCopy(material);
    if (!copy) return nullptr;
    // The copy flag makes a load create a fresh copy from the replaced material's name instead of
    // loading the replacement by name. All renderable objects of this object share the one copy.
    AddReplacement({GetID(), material, copy, true});
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ReplaceMaterial(object, material, copy); });
    return copy;
}

void GeometricObject::ReplaceMaterial(const char* material_name, const char* replacement_name)
{
    Material* replaced = GetMaterial(material_name);
    tvk::GeometrySeam* seam = Seam();
    Material* replacement = seam && replacement_name ? seam->LoadMaterial(replacement_name, !g_is_editor_version) : nullptr;
    if (!replaced || !replacement) return;
    AddReplacement({GetID(), replaced, replacement, false});
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ReplaceMaterial(object, replaced, replacement); });
}

void GeometricObject::ReplaceAllMaterials(const char* name)
{
    tvk::GeometrySeam* seam = Seam();
    Material* material = seam && name ? seam->LoadMaterial(name, false) : nullptr;
    if (!material) return;
    // The null `replaced` pointer stands for all materials; it is saved as kNoString and leads a
    // load back to this method.
    AddReplacement({GetID(), nullptr, material, false});
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ReplaceAllMaterials(object, material); });
}

void GeometricObject::ResetAllMaterials()
{
    RemoveReplacementsOf(GetID());
    // During an internal world reset, an object with FLAG_PREFAB_LEFTOVER loses its records but
    // its renderable objects keep their present materials.
    if (g_world_internal_reset && IsSet(FLAG_PREFAB_LEFTOVER)) return;
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ResetAllMaterials(object); });
}

// ---- Render blocks

bool GeometricObject::ReplaceRenderBlock(const char* block, const char* source_block, const char* mesh_file)
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam || !block || !source_block || !mesh_file) return false;
    MeshFile* mesh = seam->LoadMeshFile(mesh_file, !g_is_editor_version);
    if (!mesh) return false;
    const int source_index = seam->GetMeshRenderBlockIndex(mesh, source_block);
    // The mesh and its source block are checked before any renderable object is touched, so these
    // failures leave the object unchanged.
    if (source_index < 0) return false;
    GeometrySet* geometry = seam->GetGeometrySet(mesh);
    bool changed = false;
    ForEachRenderable(true, [&](RenderableObject* object) {
        const int block_index = seam->GetRenderBlockIndex(object, block);
        if (block_index < 0) return;
        seam->ReplaceRenderBlock(object, block_index, source_index, geometry, -1, -1);
        changed = true;
    });
    return changed;
}

void GeometricObject::ResetRenderBlocks()
{
    tvk::GeometrySeam* seam = Seam();
    if (!seam) return;
    ForEachRenderable(true, [&](RenderableObject* object) { seam->ResetRenderBlocks(object); });
}

// ---- Event sounds

void GeometricObject::StopEventSounds()
{
    if (tvk::GeometrySeam* seam = Seam())
        for (uint32_t sound : m_event_sounds) seam->StopSound(sound);
    // The ids are forgotten even when no seam is there to stop the sounds.
    m_event_sounds.Resize(0);
}

void GeometricObject::SetEventSoundID(uint32_t sound_id)
{
    // Emptying the list before adding is what keeps it at one sound.
    StopEventSounds();
    m_event_sounds.Add(sound_id);
}

// ---- Save state of the replacement list

bool GeometricObject::SaveMaterialReplacementList(scStream& stream)
{
    const int32_t count = s_material_replacement_list.GetCount();
    // Checked before anything is written: 65535 records pass, 65536 fail.
    if (uint32_t(count) > MAX_SAVED_REPLACEMENTS || !stream.WritePackedWord(uint32_t(count))) return false;
    tvk::GeometrySeam* seam = Seam();
    // A null material is valid and yields kNoString, while a string index of 0 counts as failure
    // and ends the save.
    const auto name_index = [&](const Material* material, uint32_t& index) {
        index = kNoString;
        if (!material) return true;
        index = stream.AddString(seam ? seam->GetMaterialName(material) : nullptr, true);
        return index != 0;
    };
    for (const MATERIAL_REPLACEMENT& record : s_material_replacement_list) {
        uint32_t replaced = kNoString;
        uint32_t replacement = kNoString;
        // The order of id, copy flag, replaced name and replacement name must match the reads in
        // LoadMaterialReplacementList.
        if (!stream.WriteDWord(record.object_id)) return false;
        stream.WriteFlag(record.copy);
        if (!name_index(record.replaced, replaced) || !name_index(record.replacement, replacement)) return false;
        if (!stream.WriteDWord(replaced) || !stream.WriteDWord(replacement)) return false;
    }
    return true;
}

bool GeometricObject::LoadMaterialReplacementList(scStream& stream)
{
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count)) return false;
    const uint32_t end = stream.GetMaxReadDataSize();
    const uint32_t remaining = end > stream.GetDataSize() ? end - stream.GetDataSize() : 0;
    // Bounds the count by the data left before any record is read. With 100 bytes remaining, 100 /
    // 12 allows 8 records and a count of 9 is refused; with nothing remaining only 0 passes.
    if (count > remaining / kSavedRecordSize) return false;
    // A name index is either "none" or an entry the save's string table holds.
    const auto name_of = [&](uint32_t index, const char*& name) {
        name = index == kNoString ? nullptr : stream.GetString(index);
        return index == kNoString || name;
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        bool copy = false;
        uint32_t replaced_index = 0;
        uint32_t replacement_index = 0;
        if (!stream.ReadDWord(id) || !stream.ReadFlag(copy) || !stream.ReadDWord(replaced_index) ||
            !stream.ReadDWord(replacement_index))
            return false;
        const char* replaced = nullptr;
        const char* replacement = nullptr;
        if (!name_of(replaced_index, replaced) || !name_of(replacement_index, replacement)) return false;
        auto* object = dynamic_cast<GeometricObject*>(GetObjectFromID(id, OT_GEOMETRIC_OBJECT));
        // A refused record ends the load at once, but the replacements replayed before it stay in
        // effect.
        if (!object) return false;
        // A missing replaced name is tested first, because it means all materials whatever the
        // copy flag says. Each of the three methods records its replacement again, so nothing is
        // added to the list directly here.
        if (!replaced)
            object->ReplaceAllMaterials(replacement);
        else if (copy)
            object->CreateMaterialCopy(replaced);
        else
            object->ReplaceMaterial(replaced, replacement);
    }
    return true;
}
