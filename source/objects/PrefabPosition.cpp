// PrefabPosition: the placement itself (record, save state, children, values, presets, matrices,
// scripts and events) and the operations over the placements of the current world. The script
// class is in PrefabPositionScript.cpp.
#include "objects/PrefabPosition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/UHashTable.h"
#include "foundation/math/Matrix.h"
#include "foundation/scStream.h"
#include "foundation/SessionManager.h"
#include "objects/GeometricObject.h"
#include "objects/GeometrySeam.h"
#include "objects/OrrimProperty.h"
#include "objects/PrefabParamList.h"
#include "objects/PrefabTemplate.h"
#include "script/ScriptFileSource.h"
#include "script/luaScript.h"
#include "script/luaScriptFile.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

// Grass updates queued by AddGrassMesh wait here until LoadPrefabs has built the placements, runs
// them and empties the list. Entries hold plain mesh pointers, so a mesh that goes away earlier
// has to be taken out through RemoveGrassMesh.
SimpleListDynamic<GrassData, 4, 0> PrefabPosition::s_grass_mesh_list;

namespace {

// The resource category of the prefab scripts: they belong to the level.
constexpr Resource::Category kLevelCategory = 0;
// The id map of one instancing: 127 buckets, keyed by the template child's id.
using IdMap = UHashTable<127, uint32_t>;

// Declared ahead of the registry because the two refer to each other: the registry is constructed
// with this function's address, and the function's body calls the registry.
void ReleasePrefabPositionProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_prefab_position_registry{&ReleasePrefabPositionProperty};
void ReleasePrefabPositionProperty(OrrimBaseProperty* property) { s_prefab_position_registry.Remove(property); }

// The class's own cast answers first: only a placement's class answers to the placement type, and
// the language's cast, which compares type names across libraries, then confirms it. A load scans
// every object of the world for placements several times.
PrefabPosition* AsPlacement(BaseObject* object)
{
    return object && object->DynamicCast(OT_PREFAB_POSITION) ? dynamic_cast<PrefabPosition*>(object) : nullptr;
}

bool IsMesh(BaseObject* object) { return object && object->DynamicCast(OT_MESH); }
// A mesh child as the geometric object that answers what a placement asks of meshes.
GeometricObject* AsMesh(BaseObject* object) { return IsMesh(object) ? dynamic_cast<GeometricObject*>(object) : nullptr; }

// The placements of the current world, as they are now.
std::vector<PrefabPosition*> WorldPlacements()
{
    // The result is a copy, so a caller may change the world's object list while walking it;
    // DeleteUnusedPrefabs removes and deletes placements that way. Without a world the list is
    // empty.
    std::vector<PrefabPosition*> placements;
    if (World* world = BaseObject::GetWorld())
        for (BaseObject* object : world->GetObjectList())
            if (PrefabPosition* placement = AsPlacement(object)) placements.push_back(placement);
    return placements;
}

}  // namespace

PrefabPosition::PrefabPosition()
{
    SetType(OT_PREFAB_POSITION);
    DeclareProperties(GetPropertyTable());
}

// Clears the pointers that children and templates hold back to this placement, which would
// otherwise dangle. ChildOfId filters the ids, so an object that has meanwhile gone to another
// owner keeps that owner.
PrefabPosition::~PrefabPosition()
{
    // The children stay in the world: they no longer belong to a prefab.
    for (uint32_t id : m_children)
        if (BaseObject* child = ChildOfId(id)) child->SetOwner(nullptr);
    // Every template that was read for this placement forgets it, also one that was refused and so
    // never became this placement's template (later placements of its file are built from it).
    for (PrefabTemplate* prefab_template : *PrefabTemplate::GetTemplateList())
        if (prefab_template->GetScenePrefab() == this) prefab_template->SetScenePrefab(nullptr);
    delete m_own_values;
}

void PrefabPosition::DeclareProperties(OrrimPropertyTable& table)
{
    s_prefab_position_registry.Declare<int32_t>(table, "Preset", ORRIM_PROPERTY_INT, &SetPresetProperty, &GetPresetProperty);
}

// Stores the id only. Values and materials follow when one of the apply methods next runs, so
// setting the property alone changes nothing visible on the children.
void PrefabPosition::SetPresetProperty(void* object, const int32_t* value)
{
    static_cast<PrefabPosition*>(object)->m_preset_id = *value;
}

int32_t PrefabPosition::GetPresetProperty(void* object) { return static_cast<PrefabPosition*>(object)->m_preset_id; }

BaseObject* PrefabPosition::createNew() { return new PrefabPosition(); }

BaseObject* PrefabPosition::DynamicCast(uint32_t type)
{
    return type == OT_PREFAB_POSITION ? this : TransformObject::DynamicCast(type);
}

// Counts the stored ids, not living children: a placement whose children have all been deleted
// still answers true until its list is freed.
bool PrefabPosition::IsPrefab() const { return m_children.GetCount() > 0; }

PrefabPosition* PrefabPosition::GetOwnerPrefab() { return IsPrefab() ? this : nullptr; }

// ---- Children -----------------------------------------------------------------------------------

BaseObject* PrefabPosition::ChildOfId(uint32_t id) const
{
    BaseObject* object = GetObjectFromID(id);
    return object && object->GetOwner() == this ? object : nullptr;
}

BaseObject* PrefabPosition::GetChildObject(int index) const
{
    if (index < 0 || index >= m_children.GetCount()) return nullptr;
    return ChildOfId(m_children.GetData()[index]);
}

// Names compare without regard to case, and ids whose object is gone or has another owner are
// passed over. ChildObjectByName filters the same way, so its valid indices run from 0 to this
// count minus 1.
int PrefabPosition::ChildsCountByName(const char* name) const
{
    if (!name) return 0;
    int count = 0;
    for (uint32_t id : m_children) {
        BaseObject* child = ChildOfId(id);
        if (child && child->GetName() && tvk::NamesEqualNoCase(child->GetName(), name)) ++count;
    }
    return count;
}

// The index counts matches, not list positions. With children "lamp", "door" and "Lamp", index 1
// for "lamp" gives the third child, and index 2 gives null.
BaseObject* PrefabPosition::ChildObjectByName(int index, const char* name) const
{
    if (!name || index < 0) return nullptr;
    int seen = 0;
    for (uint32_t id : m_children) {
        BaseObject* child = ChildOfId(id);
        if (!child || !child->GetName() || !tvk::NamesEqualNoCase(child->GetName(), name)) continue;
        // The counter is compared before it is raised, so the first match answers to index 0.
        if (seen++ == index) return child;
    }
    return nullptr;
}

// The ids are handed out unchecked, including those of children that no longer exist, so a caller
// has to resolve each one and expect null, as SetAllPrefabParamsToObjects does.
void PrefabPosition::GetAllPrefabObjects(SimpleListDynamic<uint32_t, 4, 0>* out) const
{
    if (!out) return;
    out->Clear();
    out->Add(GetID());
    for (uint32_t id : m_children) out->Add(id);
}

// ---- Accessors ----------------------------------------------------------------------------------

const char* PrefabPosition::GetPrefabName() const { return PrefabTemplate::GetNameList().get(m_name_id); }

void PrefabPosition::SetPrefabTemplate(PrefabTemplate* prefab_template)
{
    m_template = prefab_template;
    if (prefab_template) m_name_id = prefab_template->GetFileNameHash();
}

// Presets are looked up by hash, which is unsigned, while the id is kept signed. The casts are
// exact inverses: hash 0x80000001 is stored as -2147483647 and comes back here as 0x80000001.
PrefabPreset* PrefabPosition::GetPreset() const
{
    return m_template ? m_template->GetPreset(uint32_t(m_preset_id)) : nullptr;
}

const char* PrefabPosition::GetPreset_Name() const
{
    const PrefabPreset* preset = GetPreset();
    return preset && preset->GetName() ? preset->GetName() : "<none>";
}

bool PrefabPosition::IsTemplateScenePrefab() const { return m_template && m_template->GetScenePrefab() == this; }

// The placement owns the list; the reference holds until ReleasePrefabParams, a later LoadPhase1
// or the destructor deletes it.
PrefabParamList& PrefabPosition::MakePrefabParams()
{
    if (!m_own_values) m_own_values = new PrefabParamList();
    return *m_own_values;
}

void PrefabPosition::ReleasePrefabParams()
{
    delete m_own_values;
    m_own_values = nullptr;
}

// ---- Level record and save state ----------------------------------------------------------------

int PrefabPosition::LoadPhase1(UChunkFile* file, uint32_t version)
{
    const int result = TransformObject::LoadPhase1(file, version);
    if (result != 0) return result;
    // Each damaged part ends the load through this helper, which logs the file and the reason and
    // returns -1, the failure value of this record.
    const auto refuse = [&](const char* what) {
        _LOG(0, 0, 0, "Placed prefab record in '%s' skipped: %s", file->GetFilename(), what);
        return -1;
    };
    // The record is read into locals and taken over only at the end. A record that breaks off
    // halfway therefore leaves the name id, own values and flags as they were, though the base
    // class part has already been loaded.
    uint32_t name_id = 0;
    if (!tvk::ReadChunkU32(*file, name_id)) return refuse("no prefab name id");
    std::unique_ptr<PrefabParamList> own;
    if (version <= PrefabParamList::LAST_OLD_FORMAT_VERSION) {
        // Two lists of the older format, read and dropped; the placement starts with no values.
        PrefabParamList dropped;
        // Both reads are needed even though their contents are dropped: they move the file
        // position past the two lists, so that the flags byte is read from the right place.
        if (!dropped.Load(file, version) || !dropped.Load(file, version)) return refuse("old parameter lists damaged");
        own = std::make_unique<PrefabParamList>();
    } else {
        uint8_t has_values = 0;
        if (!file->GetNextArray(&has_values, 1)) return refuse("no own-values byte");
        if (has_values) {
            own = std::make_unique<PrefabParamList>();
            if (!own->Load(file, version)) return refuse("own values damaged");
        }
    }
    uint8_t flags = 0;
    if (!file->GetNextArray(&flags, 1)) return refuse("no prefab flags");
    // From here on nothing can fail. The previous own values are deleted before the pointer is
    // replaced, and release() hands the new list, or null, over to the placement.
    m_name_id = name_id;
    ReleasePrefabParams();
    m_own_values = own.release();
    m_prefab_flags = flags;
    return 0;
}

int PrefabPosition::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    // Without a file nothing is written and the result is still 0, which is success.
    if (!file) return 0;
    if (const int result = TransformObject::Save(file, version, options); result != 0) return result;
    tvk::WriteChunkU32(*file, m_name_id);
    // An empty list is stored as "no values", so a placement whose MakePrefabParams list was never
    // filled comes back from the file with a null list. The order of the writes below has to match
    // the reads in LoadPhase1.
    const uint8_t has_values = m_own_values && !m_own_values->isEmpty() ? 1 : 0;
    file->WriteArray(&has_values, 1);
    if (has_values && !m_own_values->Save(file)) return -1;
    file->WriteArray(&m_prefab_flags, 1);
    return 0;
}

bool PrefabPosition::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    // An id of -1 is written as 0xFFFFFFFF and turns into -1 again in LoadState. The two methods
    // must keep the same order and sizes, because the stream carries no field names.
    if (!stream.WriteDWord(uint32_t(m_preset_id))) return false;
    stream.WriteFlag(IsHidden());
    return true;
}

bool PrefabPosition::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    // Both fields are read before either is assigned, so a stream that ends early changes neither.
    // Only the id and the flag are restored: the preset is not applied here, and Hide or Show is
    // not called on the children.
    uint32_t preset = 0;
    bool hidden = false;
    if (!stream.ReadDWord(preset) || !stream.ReadFlag(hidden)) return false;
    m_preset_id = int32_t(preset);
    AssignFlag(PREFAB_FLAG_HIDDEN, hidden);
    return true;
}

// ---- Building -----------------------------------------------------------------------------------

bool PrefabPosition::CreateFromTemplate()
{
    if (!m_template) return false;
    PrefabPosition* scene = m_template->GetScenePrefab();
    // The scene prefab already owns the objects read from the file, so copying is skipped for it;
    // freeing its list here would lose the source for the other placements. It still goes through
    // the value and matrix steps below.
    if (scene != this) {
        m_children.Free();
        SimpleListDynamic<BaseObject*, 4, 0> sources;
        SimpleListDynamic<BaseObject*, 4, 0> copies;
        IdMap ids;
        if (scene) {
            // The scene prefab's own id maps to this placement, so a child's link to its prefab is
            // redirected like a link between children.
            ids.Set(scene->GetID(), GetID());
            const int count = scene->GetChildObjectsCount();
            m_children.Resize(count);
            sources.Resize(count);
            copies.Resize(count);
            tvk::PropertyValueMap values;
            // The first child of each name holds the origin values of that name, which resolving
            // the values below sets whole: its copy needs no values of its own first.
            std::unordered_set<uint32_t> origin_names;
            for (int i = 0; i < count; ++i) {
                BaseObject* source = scene->GetChildObject(i);
                // A source that is gone, or whose type cannot be created, is left out. The copy
                // may thus have fewer children than the scene prefab, and links to the missing
                // ones find no entry in the map and are dropped.
                if (!source) continue;
                BaseObject* copy = CreateObjectFromType(source->GetType());
                if (!copy) continue;
                auto* placed = dynamic_cast<TransformObject*>(copy);
                auto* source_placed = dynamic_cast<TransformObject*>(source);
                if (placed && source_placed) placed->SetCurrentMatrix(source_placed->GetCurrentMatrix());
                copy->GenerateID();
                copy->SetName(source->GetName());
                // Insertion fails when the name has been seen before, so with two children called
                // "lamp" the first skips this block and the second takes the property values of
                // its own source.
                if (!origin_names.insert(CalcStringCRC32(source->GetName())).second) {
                    values.Clear();
                    source->getPropertiesValueMap(values);
                    copy->setPropertiesValueMap(values);
                }
                // The copied links still carry the scene prefab's ids. They are remapped in a
                // second pass because a link may point to a child that is only created later in
                // this loop.
                copy->SetLinkList(source->GetLinkList());
                copy->SetOwner(this);
                m_children.Add(copy->GetID());
                ids.Set(source->GetID(), copy->GetID());
                // The two lists grow together, so the same index names a source and its copy when
                // they are added to the world.
                sources.Add(source);
                copies.Add(copy);
            }
        }
        // Links inside the prefab point to this copy's own objects (and to this placement instead
        // of the scene prefab); links to anything else are dropped.
        for (BaseObject* copy : copies) {
            // Taken by value because the loop unlinks and relinks on the same object. Example:
            // scene prefab 10 has children 11 and 12, and this placement 20 has copies 21 and 22.
            // The link 11 to 12 becomes 21 to 22, 12 to 10 becomes 22 to 20, and a link to an
            // outside object 50 disappears.
            const SimpleListStatic<LinkData> links = copy->GetLinkList();
            for (int32_t l = links.GetCount() - 1; l >= 0; --l) {
                const LinkData& link = links.GetData()[l];
                copy->UnlinkObject(link.linked_id);
                uint32_t mapped = 0;
                if (!ids.Find(link.linked_id, mapped)) continue;
                copy->LinkObject(mapped, link.direction);
                uint32_t helper = 0;
                // A negative helper id means the link has no helper. A helper outside the prefab
                // is not carried over, but the link itself stays.
                if (link.helper_id >= 0 && ids.Find(uint32_t(link.helper_id), helper))
                    copy->SetLinkHelperID(copy->FindLinkedObject(mapped), helper);
            }
        }
        if (World* world = GetWorld()) world->ReserveObjects(copies.GetCount());
        // The copies enter the world only after their ids, owners and links are final, so none of
        // them is added while still linked to the scene prefab's objects.
        for (int32_t i = 0; i < copies.GetCount(); ++i) g_prefab_interface->AddObjectToWorld(sources[i], copies[i]);
    }

    // ApplyPreset resolves the values itself, so only a placement without a valid preset needs the
    // direct call. The matrices come afterwards and start from each child's base matrix as the
    // values left it.
    if (const PrefabPreset* preset = GetPreset()) ApplyPreset(preset->GetName());
    else SetAllPrefabParamsToObjects();
    UpdateChildsMatrix();
    return true;
}

void PrefabPosition::SetAllPrefabParamsToObjects(bool)
{
    if (!m_template) return;
    const PrefabParamList& origin = *m_template->GetOriginParams();
    const PrefabPreset* preset = GetPreset();
    // Own values form a single group that is not tied to a child: an own value for a property
    // reaches each object of the placement whose origin values contain that property.
    const tvk::PropertyValueMap* own = m_own_values ? m_own_values->findValues("") : nullptr;
    SimpleListDynamic<uint32_t, 4, 0> ids;
    GetAllPrefabObjects(&ids);
    tvk::PropertyValueMap result;
    for (uint32_t id : ids) {
        // The placement's own id needs this special case because ChildOfId accepts only objects
        // owned by the placement.
        BaseObject* object = id == GetID() ? this : ChildOfId(id);
        if (!object) continue;
        const char* name = GetSafeString(object->GetName());
        const tvk::PropertyValueMap* origin_values = origin.findValues(name);
        if (!origin_values) continue;
        const tvk::PropertyValueMap* preset_values = preset ? preset->getPrefabParamList().findValues(name) : nullptr;
        result.Clear();
        // The origin values decide which properties are set at all. With origin A=1, B=2, C=3,
        // preset B=5, C=6, D=4 and own C=9, the object receives A=1, B=5, C=9; D is ignored
        // because the origin lacks it.
        for (auto it = origin_values->Begin(); !it.IsEnd(); ++it) {
            const baseString& property = it.GetKey();
            const OrrimPropertyValue* value = &it.GetValue();
            if (own) {
                auto found = own->Find(property);
                if (!found.IsEnd()) {
                    result.InsertMulti(property, found.GetValue());
                    continue;
                }
            }
            if (preset_values) {
                auto found = preset_values->Find(property);
                if (!found.IsEnd()) value = &found.GetValue();
            }
            result.InsertMulti(property, *value);
        }
        g_prefab_interface->setProperiesValueMapToObj(object, result);
    }
}

bool PrefabPosition::ApplyPreset(const char* name, bool)
{
    tvk::GeometrySeam* geometry = tvk::GeometrySeam::Installed();
    // Materials go back to their defaults first, so that overrides of the previous preset do not
    // remain on meshes the new one leaves alone.
    if (geometry) {
        for (uint32_t id : m_children) {
            GeometricObject* child = AsMesh(ChildOfId(id));
            if (!child) continue;
            if (RenderableObject* renderable = child->GetRenderableObject()) geometry->ResetAllMaterials(renderable);
        }
    }
    PrefabPreset* preset = m_template ? m_template->GetPreset(name) : nullptr;
    // The id has to be set before the values are resolved, because SetAllPrefabParamsToObjects
    // finds the preset through it. An unknown name therefore still has an effect: the id becomes
    // -1, the objects get own and origin values, and the result is false.
    m_preset_id = preset ? int32_t(preset->getHash()) : -1;
    SetAllPrefabParamsToObjects();
    if (!preset) return false;
    // Without installed geometry the values are in place and only the material overrides are left
    // out; this still counts as success.
    if (!geometry) return true;
    for (const ObjectMaterial* material : preset->getMaterialList()) {
        // Only the first mesh child of the override's name changes.
        GeometricObject* target = nullptr;
        for (uint32_t id : m_children) {
            GeometricObject* child = AsMesh(ChildOfId(id));
            if (child && child->GetName() && tvk::NamesEqualNoCase(child->GetName(), material->GetObjectName())) {
                target = child;
                break;
            }
        }
        RenderableObject* renderable = target ? target->GetRenderableObject() : nullptr;
        if (!renderable) continue;
        for (const SubObjectMaterial* sub : material->GetSubMaterials()) {
            // When the replacement cannot be loaded, the key is skipped and keeps the material
            // from the reset above.
            if (Material* replacement = geometry->LoadMaterial(sub->GetMaterialName(), !g_is_editor_version))
                target->ReplaceMaterialAtKey(renderable, sub->GetMaterialKey(), replacement);
        }
    }
    return true;
}

void PrefabPosition::SetPreset_Name(const char* name)
{
    // A hidden placement ignores the call entirely, so its preset id does not change either.
    if (IsHidden()) return;
    struct Kept {
        TransformObject* child;
        MATRIX4 matrix;
    };
    // Resolving the values may set properties that move a child, so the current matrices are noted
    // first and put back after the preset is applied.
    std::vector<Kept> kept;
    for (uint32_t id : m_children)
        if (auto* child = dynamic_cast<TransformObject*>(ChildOfId(id))) kept.push_back({child, child->GetCurrentMatrix()});
    ApplyPreset(name);
    for (const Kept& entry : kept) entry.child->SetCurrentMatrix(entry.matrix);
}

// ---- Matrices -----------------------------------------------------------------------------------

void PrefabPosition::UpdateChildsMatrix()
{
    // Children are moved by the step from the template's pivot to this placement. With the pivot
    // at x=10, the placement at x=100 and a child at x=12, the step is +90 and the child lands at
    // x=102. The step starts from the child's present base matrix, so calling this again on a copy
    // would shift its children once more.
    if (!m_template) return;
    MATRIX4 inverse_pivot;
    MATRIX4 relative;
    mtInverseRT(m_template->GetPivotMatrix(), inverse_pivot);
    mtMultiplyRT(inverse_pivot, GetBaseMatrix(), relative);
    for (uint32_t id : m_children) {
        auto* child = dynamic_cast<TransformObject*>(ChildOfId(id));
        if (!child) continue;
        MATRIX4 placed;
        mtMultiplyRT(child->GetBaseMatrix(), relative, placed);
        g_prefab_interface->SetBaseMatrix(child, placed);
    }
    // The scene prefab's children have just moved to its place, so the pivot has to follow: later
    // copies take their matrices from those children. It also makes a repeated call on an unmoved
    // scene prefab a step of zero.
    if (IsTemplateScenePrefab()) m_template->SetPivotMatrix(GetBaseMatrix());
}

void PrefabPosition::UpdateChildsCurrentMatrix(const MATRIX4& matrix)
{
    // The movement is measured from base matrices, so repeated moves do not add up. With the
    // placement's base at x=100 and a child's at x=102, moving to 105 puts the child at 107, and
    // then moving to 110 puts it at 112. A child's own movement since then is overwritten.
    MATRIX4 inverse_base;
    MATRIX4 relative;
    mtInverseRT(GetBaseMatrix(), inverse_base);
    mtMultiplyRT(inverse_base, matrix, relative);
    for (uint32_t id : m_children) {
        auto* child = dynamic_cast<TransformObject*>(ChildOfId(id));
        if (!child) continue;
        MATRIX4 moved;
        mtMultiplyRT(child->GetBaseMatrix(), relative, moved);
        child->SetCurrentMatrix(moved);
    }
}

void PrefabPosition::SetCurrentMatrix(const MATRIX4& matrix)
{
    if (IsInWorld() && !IsReseting() && !IsLoading() && m_children.GetCount() > 0) UpdateChildsCurrentMatrix(matrix);
    TransformObject::SetCurrentMatrix(matrix);
}

// ---- Scripts and events -------------------------------------------------------------------------

void PrefabPosition::Initialize()
{
    TransformObject::Initialize();
    // Initialisation makes the placement count as visible again, whatever the record's flags byte
    // or an earlier Hide left behind.
    AssignFlag(PREFAB_FLAG_HIDDEN, false);
    if (!g_world_internal_reset && !g_is_editor_version) {
        const char* name = GetName();
        // A name or a link means that something may refer to this placement, so it is marked
        // scripted, which keeps DeleteUnusedPrefabs from removing it.
        if ((name && name[0]) || GetLinkedObjectsCount() > 0) SetScriptedPrefab(true);
    }
    CreateScripts();
}

void PrefabPosition::AttachPrefabScript(const char* file)
{
    // During an internal reset the file is not looked up again and the scripted flag keeps its
    // earlier state; the script itself is attached in either case.
    if (!g_world_internal_reset) {
        tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
        if (source && source->load(file, kLevelCategory) && !g_is_editor_version) SetScriptedPrefab(true);
    }
    loadScript(file, false);
}

void PrefabPosition::CreateScripts()
{
    const char* prefab = m_template ? m_template->GetFileName() : nullptr;
    // Script names come from the template's file name, so a placement that is initialised before
    // it has a template gets no scripts here.
    if (!prefab) return;
    // The name is cut to 255 characters before the extension is looked for, and a name without any
    // dot gets no scripts. For example, "crates/box.v2.pfb" loses only what follows its last dot
    // and gives "crates/box.v2.lua" and "crates/box.v2_client.lua".
    std::string script(prefab, std::min<size_t>(std::strlen(prefab), MAX_SCRIPT_FILE));
    const size_t dot = script.find_last_of('.');
    if (dot == std::string::npos) return;
    script.erase(dot);
    if (SessionManager::IsAuthority()) AttachPrefabScript((script + ".lua").c_str());
    AttachPrefabScript((script + "_client.lua").c_str());
}

bool PrefabPosition::OnEvent(const char* event, scClass* sender, scClass* receiver)
{
    // An event coming back through the linked objects (the children link to their placement) is
    // handled here once more but not passed on again, so a relay never runs in a circle.
    if (IsSet(FLAG_EVENT_TO_LINKED) && !m_relaying_event) {
        m_relaying_event = true;
        SendEventToLinkedObjects(event, sender);
        m_relaying_event = false;
    }
    // A receiver that is not a BaseObject becomes null, and the script then runs without a
    // receiver.
    BaseObject* child = dynamic_cast<BaseObject*>(receiver);
    SetReceiver(child);
    bool handled = false;
    if (luaScript* script = GetScript()) handled = script->callEvent(event, dynamic_cast<BaseObject*>(sender), nullptr);
    // The script may have caused another event that set a different receiver; the receiver is
    // cleared only if it is still the one set here. The result reports this placement's script
    // alone, not what the linked objects did.
    if (GetReceiver() == child) SetReceiver(nullptr);
    return handled;
}

// ---- Custom parameters --------------------------------------------------------------------------

const char* PrefabPosition::GetCustomParamValue(const char* name)
{
    if (!m_template || !name) return nullptr;
    PrefabCustomParam* param = m_template->GetCustomParam(name);
    if (!param) return nullptr;
    // The value lists are searched with the name as the template's parameter spells it, not as the
    // caller wrote it.
    const baseString key(GetSafeString(param->GetName()));
    if (m_own_values) {
        if (const tvk::PropertyValueMap* own = m_own_values->findValues("")) {
            auto it = own->Find(key);
            // An empty text counts as not set and falls through to the next layer: with own "",
            // preset "5" and origin "1" the answer is "5".
            if (!it.IsEnd() && !it.GetValue().text.empty()) return it.GetValue().text.c_str();
        }
    }
    if (const PrefabPreset* preset = GetPreset()) {
        if (const tvk::PropertyValueMap* values = preset->getPrefabParamList().findValues(PrefabParamList::CUSTOM_PARAM_GROUP)) {
            auto it = values->Find(key);
            if (!it.IsEnd() && !it.GetValue().text.empty()) return it.GetValue().text.c_str();
        }
    }
    return param->GetOriginValue();
}

bool PrefabPosition::GetCustomParamBool(const char* name)
{
    const char* value = GetCustomParamValue(name);
    // The comparison is exact, so "True" and "1" give false, as does a missing parameter.
    return value && std::strcmp(value, "true") == 0;
}

int PrefabPosition::GetCustomParamInt(const char* name)
{
    // The parameter is looked up first to tell "no such parameter" (-1) from "no number in the
    // text" (0). A text of "12abc" gives 12; a parameter whose value is "-1" cannot be told from a
    // missing one.
    if (!m_template || !m_template->GetCustomParam(name)) return -1;
    const char* value = GetCustomParamValue(name);
    return value ? int(std::strtol(value, nullptr, 10)) : 0;
}

float PrefabPosition::GetCustomParamFloat(const char* name)
{
    const char* value = GetCustomParamValue(name);
    return value ? std::strtof(value, nullptr) : 0.0f;
}

// ---- Visibility and animation -------------------------------------------------------------------

void PrefabPosition::Hide()
{
    // The flag is also what SetPreset_Name tests and SaveState stores. Unlike PlayAnimation,
    // hiding reaches each child that is a geometric object, not just meshes.
    AssignFlag(PREFAB_FLAG_HIDDEN, true);
    for (uint32_t id : m_children)
        if (auto* child = dynamic_cast<GeometricObject*>(ChildOfId(id))) child->Hide();
}

void PrefabPosition::Show()
{
    AssignFlag(PREFAB_FLAG_HIDDEN, false);
    for (uint32_t id : m_children)
        if (auto* child = dynamic_cast<GeometricObject*>(ChildOfId(id))) child->Show();
}

float PrefabPosition::PlayAnimation(const char* animation, float a, float b, bool c)
{
    // The loop returns at the first mesh child, whatever that child answers; later meshes are not
    // tried.
    for (uint32_t id : m_children)
        if (GeometricObject* child = AsMesh(ChildOfId(id))) return child->PlayAnimation(animation, a, b, c);
    return -1.0f;
}

// ---- The placements of the current world ---------------------------------------------------------

void PrefabPosition::LoadPrefabs(UChunkFile* file, const uint32_t& version, bool skip_custom)
{
    // The names must be in the list before the loop, which turns each placement's name id into a
    // file name through it.
    if (file) PrefabTemplate::GetNameList().load(file, version);
    if (World* world = GetWorld()) {
        const SimpleListDynamic<BaseObject*, 4, 0>& objects = world->GetObjectList();
        // The objects that building adds lie beyond the count taken here and are not visited.
        const int32_t count = objects.GetCount();
        tvk::GameFlowSeam& flow = tvk::GameFlowSeam::Get();
        for (int32_t i = 0; i < count && i < objects.GetCount(); ++i) {
            // Building the placements is the loading page's stretch from 0.3 to 0.6.
            flow.SetLoadProgress(0.3f + 0.3f * float(i) / float(count));
            PrefabPosition* placement = AsPlacement(objects[i]);
            if (!placement || placement->m_name_id == NO_NAME_ID || (skip_custom && placement->IsCustomPrefab())) continue;
            const char* name = PrefabTemplate::GetNameList().get(placement->m_name_id);
            PrefabTemplate* prefab_template = PrefabTemplate::Create(name, placement);
            // If no template comes back, the placement keeps its name id, CreateFromTemplate does
            // nothing, and SavePrefabs can still write the name.
            placement->SetPrefabTemplate(prefab_template);
            placement->CreateFromTemplate();
        }
    }
    // Postponed until the loop is over, so an update runs when the placements of this load have
    // been built. The list is then freed, so a second load does not repeat them.
    for (const GrassData& grass : s_grass_mesh_list)
        if (grass.mesh) grass.mesh->UpdateGrass(grass.index);
    s_grass_mesh_list.Free();
}

bool PrefabPosition::SavePrefabs(UChunkFile* file, const SimpleListDynamic<BaseObject*, 4, 0>& objects)
{
    PrefabNameList names;
    for (BaseObject* object : objects) {
        const PrefabPosition* placement = AsPlacement(object);
        if (!placement || placement->m_name_id == NO_NAME_ID) continue;
        // An id without a known name is passed over and adds nothing to the chunk.
        if (const char* name = PrefabTemplate::GetNameList().get(placement->m_name_id)) names.add(name);
    }
    return names.save(file);
}

bool PrefabPosition::SavePrefabs(UChunkFile* file)
{
    if (World* world = GetWorld()) return SavePrefabs(file, world->GetObjectList());
    // Without a world the chunk is still written, from an empty object list.
    return SavePrefabs(file, SimpleListDynamic<BaseObject*, 4, 0>());
}

void PrefabPosition::ApplyPresets()
{
    for (PrefabPosition* placement : WorldPlacements()) {
        // Unlike UpdatePresets, this also handles placements without a valid preset: ApplyPreset
        // gets a null name, which resets their materials, sets the id to -1 and resolves the
        // values without a preset layer.
        if (!placement->m_template) continue;
        const PrefabPreset* preset = placement->GetPreset();
        placement->ApplyPreset(preset ? preset->GetName() : nullptr);
    }
}

void PrefabPosition::UpdatePresets()
{
    if (g_is_editor_version) return;
    for (PrefabPosition* placement : WorldPlacements())
        if (const PrefabPreset* preset = placement->GetPreset()) placement->ApplyPreset(preset->GetName());
}

void PrefabPosition::DeleteUnusedPrefabs()
{
    World* world = GetWorld();
    if (!world) return;
    for (PrefabPosition* placement : WorldPlacements()) {
        // A scene prefab has to stay because later placements of its file are copied from its
        // children.
        if (placement->IsTemplateScenePrefab() || placement->IsScriptedPrefab()) continue;
        for (uint32_t id : placement->m_children) {
            if (BaseObject* child = placement->ChildOfId(id)) {
                child->SetFlag(FLAG_PREFAB_LEFTOVER);
                // Owners are cleared and the id list is freed before the placement is deleted, so
                // its destructor finds no children to let go. Removal from the world also comes
                // before the deletion, so the world does not keep a pointer to a deleted object.
                child->SetOwner(nullptr);
            }
        }
        placement->m_children.Free();
        world->RemoveObjectFromWorld(placement, true);
        placement->Destructor();
        delete placement;
    }
}

void PrefabPosition::DestroyAll() { s_grass_mesh_list.Free(); }

void PrefabPosition::AddGrassMesh(GeometricObject* mesh, int index)
{
    const GrassData entry{index, mesh};
    // The pair of mesh and index is what counts as a duplicate: the same mesh may wait with
    // indices 1 and 2, but only once with each.
    if (s_grass_mesh_list.Find(entry) < 0) s_grass_mesh_list.Add(entry);
}

void PrefabPosition::RemoveGrassMesh(GeometricObject* mesh)
{
    for (int32_t i = 0; i < s_grass_mesh_list.GetCount();) {
        // Removal may put another entry into slot i, so i advances only when nothing was removed;
        // otherwise the entry moved there would go untested.
        if (s_grass_mesh_list[i].mesh == mesh) s_grass_mesh_list.RemoveAtUnordered(i);
        else ++i;
    }
}

PrefabPosition* PrefabPosition::CreatePrefabPositionEngine(const MATRIX4& matrix)
{
    BaseObject* object = CreateRuntime(OT_PREFAB_POSITION);
    PrefabPosition* placement = AsPlacement(object);
    if (!placement) {
        // An object of an unexpected class is deleted here because nobody else has received it;
        // deleting null does nothing.
        delete object;
        return nullptr;
    }
    // An id that the creation step already gave is kept. Id, matrix and initialisation are settled
    // before the placement enters the world.
    if (placement->GetID() == NO_ID) placement->GenerateID();
    placement->SetBaseMatrix(matrix);
    placement->Initialize();
    if (World* world = GetWorld()) world->AddObjectToWorld(placement, false);
    return placement;
}
