/*
 * Keeps the registry of prefab templates, and loads and saves them with their presets, custom
 * parameters and the list of prefab file names. A template is known by the case-blind CRC32 of its
 * file name: Create returns a registered one or passes the id to LoadFromFile, which looks the
 * name up again, loads the file's objects into the world and hands them to a placement as
 * children. Loaded objects that must go again leave through g_prefab_interface, which can be
 * replaced. The Save and Load methods of each type mirror each other array by array, so a change
 * to one needs the same change in the other. Counts read from a file are checked against the size
 * of the chunk before they are used.
 */
#include "objects/PrefabTemplate.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/UHashTable.h"
#include "objects/BaseObject.h"
#include "objects/GeometricObject.h"
#include "objects/GeometrySeam.h"
#include "objects/PrefabPosition.h"
#include "objects/TransformObject.h"
#include "world/World.h"

// Holds each live template: the constructor adds it and the destructor removes it. The list owns
// them in the sense that DestroyAll deletes whatever is still in it.
SimpleListDynamic<PrefabTemplate*, 128, 0> PrefabTemplate::s_prefab_template_list;
// Maps an id back to its file name. LoadFromFile receives only the id, so a name has to be added
// here before its file can be loaded.
PrefabNameList PrefabTemplate::s_prefab_name_list;
// Goes up by one each time LoadFromFile turns down a file because of its version.
int32_t PrefabTemplate::s_oldPrefabsCount = 0;
PrefabInterface PrefabInterface::s_engine_prefab_interface;
// Starts at the engine's own implementation. SetPrefabInterface never stores null here, which is
// why the callers use it unchecked.
PrefabInterface* g_prefab_interface = &PrefabInterface::s_engine_prefab_interface;

namespace {

constexpr const char kVersionChunk[] = "Version";
constexpr const char kTemplateChunk[] = "PrefabTemplate";
constexpr const char kNameListChunk[] = "PrefabNameList";
// The version array is read into a buffer of this size; the version is its first four bytes.
constexpr int kVersionBuffer = 1024;
// Chunks are written with this id, but the readers open them by name and accept any id.
constexpr uint32_t kChunkId = 0;
// The fewest arrays a record of each kind takes: a count beyond the chunk's arrays divided by it
// cannot be.
constexpr uint32_t kArraysPerPreset = 4;       // name, material count, two list counts
constexpr uint32_t kArraysPerMaterial = 2;     // object name, count; material name, key
constexpr uint32_t kArraysPerCustomParam = 5;  // name, data, origin, kind, value count

// Guards the loops and allocations that follow a count. With 10 arrays in the chunk and 4 per
// item, at most 2 items are accepted. The sign test refuses values from 0x80000000 up, which would
// turn negative once cast to int32_t.
bool CountFits(const UChunkFile& file, uint32_t bits, uint32_t arrays_per_item)
{
    return int32_t(bits) >= 0 && bits <= uint32_t(file.GetArraysCountInChunk()) / arrays_per_item;
}

// The copy belongs to the caller, who frees it with delete[]. Null stays null and does not become
// an empty text.
char* CopyText(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The copy is made before the old text is freed, so text may point into the field itself.
void ReplaceText(char*& field, const char* text)
{
    char* copy = CopyText(text);
    delete[] field;
    field = copy;
}

// A text of a custom parameter: zero-terminated, of any length, or an empty array for none.
bool ReadNullableText(UChunkFile& file, char*& out)
{
    out = nullptr;
    if (file.IsArraysFinished()) return false;
    // An empty array means null, while an empty string still has its terminator; this keeps the
    // two apart. The array has to be skipped by hand so that the next read starts at the one after
    // it.
    if (file.GetCurrentArrayLength() == 0) {
        file.SkipNextArray();
        return true;
    }
    return file.GetNextString(out);
}

// Counterpart of ReadNullableText: null becomes an array of length 0.
void WriteNullableText(UChunkFile& file, const char* text)
{
    if (text) file.WriteString(text);
    else file.WriteArray(nullptr, 0);
}

// The first four bytes of the "Version" chunk's array; false when the chunk or the bytes are
// missing.
bool ReadPrefabVersion(UChunkFile& file, uint32_t& version)
{
    if (!file.OpenChunk(kVersionChunk, UChunkFile::kAnyId, COT_NAME)) return false;
    uint8_t buffer[kVersionBuffer];
    const int length = file.GetCurrentArrayLength();
    // With fewer than 4 bytes nothing is decoded, so LoadLE32 never sees uninitialised buffer
    // bytes. The bytes are little-endian: 05 00 00 00 gives version 5.
    const bool read = length >= 4 && file.GetArray(-1, kVersionBuffer, buffer);
    file.CloseChunk();
    if (read) version = tvk::LoadLE32(buffer);
    return read;
}

}  // namespace

// ---- PrefabNameList -----------------------------------------------------------------------------

PrefabNameList::PrefabNameList() = default;
PrefabNameList::~PrefabNameList() = default;

// The id ignores case, so two spellings of one path share an entry and the first spelling is the
// one kept. A null name still returns an id but stores nothing.
uint32_t PrefabNameList::add(const char* file_name)
{
    const uint32_t id = CRC32NoCase(file_name);
    if (file_name && m_names.Find(id).IsEnd()) m_names.Set(id, baseString(file_name));
    return id;
}

// The pointer leads into the stored string, so it must not be kept across a clear of the list;
// LoadFromFile makes a copy.
const char* PrefabNameList::get(uint32_t id) const
{
    auto it = m_names.Find(id);
    return it.IsEnd() ? nullptr : it.GetValue().c_str();
}

// Only the count and the names are written. The ids are left out because load works them out again
// through add.
bool PrefabNameList::save(UChunkFile* file) const
{
    if (!file || !file->CreateChunk(kNameListChunk, kChunkId)) return false;
    tvk::WriteChunkU32(*file, m_names.GetCount());
    for (auto it = m_names.Begin(); !it.IsEnd(); ++it) file->WriteString(it.GetValue().c_str());
    return file->CloseChunk();
}

// Adds to the names already present instead of replacing them. When a name fails to read, those
// before it stay in the list although the result is false.
bool PrefabNameList::load(UChunkFile* file, const uint32_t&)
{
    if (!file || !file->OpenChunk(kNameListChunk, UChunkFile::kAnyId, COT_NAME)) return false;
    uint32_t count = 0;
    bool whole = tvk::ReadChunkU32(*file, count) && CountFits(*file, count, 1);
    char name[PrefabTemplate::MAX_NAME + 1];
    for (uint32_t i = 0; whole && i < count; ++i) {
        // A negative result is the failure sign of GetNextString, so an empty name, with length 0,
        // still passes.
        whole = file->GetNextString(name, sizeof name) >= 0;
        if (whole) add(name);
    }
    if (!whole) _LOG(0, 0, 0, "Prefab name list of '%s' does not read whole", file->GetFilename());
    file->CloseChunk();
    return whole;
}

void PrefabNameList::clear() { m_names.Clear(); }

// ---- SubObjectMaterial, ObjectMaterial, PrefabPreset ---------------------------------------------

SubObjectMaterial::~SubObjectMaterial() { delete[] m_material_name; }

// The name is copied, so the caller keeps ownership of its own text. Null clears it.
void SubObjectMaterial::SetMaterialName(const char* name) { ReplaceText(m_material_name, name); }

bool SubObjectMaterial::Save(UChunkFile* file) const
{
    if (!file) return false;
    file->WriteString(GetSafeString(m_material_name));
    tvk::WriteChunkU32(*file, m_material_key);
    return true;
}

// Both arrays are read into locals first, so a failed read leaves the name and key as they were.
bool SubObjectMaterial::Load(UChunkFile* file, const uint32_t&)
{
    char name[PrefabTemplate::MAX_NAME + 1];
    uint32_t key = 0;
    if (!file || file->GetNextString(name, sizeof name) < 0 || !tvk::ReadChunkU32(*file, key)) return false;
    SetMaterialName(name);
    m_material_key = key;
    // Fetched ahead of its use: the preset that names it may be applied while the level starts.
    if (tvk::GeometrySeam* geometry = tvk::GeometrySeam::Installed()) geometry->LoadMaterial(name, !g_is_editor_version);
    return true;
}

ObjectMaterial::~ObjectMaterial()
{
    delete[] m_object_name;
    // The list holds plain pointers that this object owns, handed over by release() in Load.
    m_sub_materials.DeleteAll();
}

void ObjectMaterial::SetObjectName(const char* name) { ReplaceText(m_object_name, name); }

bool ObjectMaterial::Save(UChunkFile* file) const
{
    if (!file) return false;
    file->WriteString(GetSafeString(m_object_name));
    tvk::WriteChunkU32(*file, uint32_t(m_sub_materials.GetCount()));
    for (const SubObjectMaterial* sub : m_sub_materials) sub->Save(file);
    return true;
}

// A failure halfway leaves the name and the sub-materials read so far. PrefabPreset::Load copes
// with that by dropping the whole object.
bool ObjectMaterial::Load(UChunkFile* file, const uint32_t& version)
{
    char name[PrefabTemplate::MAX_NAME + 1];
    uint32_t count = 0;
    if (!file || file->GetNextString(name, sizeof name) < 0 || !tvk::ReadChunkU32(*file, count) ||
        !CountFits(*file, count, kArraysPerMaterial))
        return false;
    SetObjectName(name);
    for (uint32_t i = 0; i < count; ++i) {
        // Owned by the unique_ptr until it has read completely; only then does the list take it
        // over.
        auto sub = std::make_unique<SubObjectMaterial>();
        if (!sub->Load(file, version)) return false;
        m_sub_materials.Add(sub.release());
    }
    return true;
}

PrefabPreset::~PrefabPreset()
{
    delete[] m_name;
    m_materials.DeleteAll();
}

// The name and the hash must change together, since GetPreset compares only the hash. A null name
// gets kNone32 in place of a CRC.
void PrefabPreset::SetName(const char* name)
{
    ReplaceText(m_name, name);
    m_hash = name ? CRC32NoCase(name) : tvk::kNone32;
}

// The order is name, material count, materials, then the two parameter lists. Load depends on it
// because the arrays carry no labels.
bool PrefabPreset::Save(UChunkFile* file) const
{
    if (!file) return false;
    file->WriteString(GetSafeString(m_name));
    tvk::WriteChunkU32(*file, uint32_t(m_materials.GetCount()));
    for (const ObjectMaterial* material : m_materials) material->Save(file);
    m_params.Save(file);
    m_remove_params.Save(file);
    return true;
}

bool PrefabPreset::Load(UChunkFile* file, const uint32_t& version)
{
    char name[PrefabTemplate::MAX_NAME + 1];
    uint32_t count = 0;
    if (!file || file->GetNextString(name, sizeof name) < 0 || !tvk::ReadChunkU32(*file, count) ||
        !CountFits(*file, count, kArraysPerMaterial))
        return false;
    SetName(name);
    for (uint32_t i = 0; i < count; ++i) {
        auto material = std::make_unique<ObjectMaterial>();
        if (!material->Load(file, version)) return false;
        m_materials.Add(material.release());
    }
    // The second list follows the first in the file, so it is read only if the first one
    // succeeded.
    return m_params.Load(file, version) && m_remove_params.Load(file, version);
}

// ---- PrefabCustomParam --------------------------------------------------------------------------

PrefabCustomParam::~PrefabCustomParam()
{
    delete[] m_name;
    delete[] m_data;
    delete[] m_origin_value;
    ReleaseValues();
}

void PrefabCustomParam::SetText(char*& field, const char* text) { ReplaceText(field, text); }

void PrefabCustomParam::SetData(const char* name, const char* data)
{
    SetText(m_name, name);
    SetText(m_data, data);
}

// The old values are freed first, so the array passed in must not be this object's own. A count of
// 0 or less, or a null array, leaves no values; null entries stay null.
void PrefabCustomParam::SetValues(const char* const* values, int32_t count)
{
    ReleaseValues();
    if (count <= 0 || !values) return;
    m_values = new char*[size_t(count)];
    for (int32_t i = 0; i < count; ++i) m_values[i] = CopyText(values[i]);
    m_value_count = count;
}

// Resets the pointer and the count as well, so that SetValues and the destructor can call it at
// any time, even with nothing stored.
void PrefabCustomParam::ReleaseValues()
{
    for (int32_t i = 0; i < m_value_count; ++i) delete[] m_values[i];
    delete[] m_values;
    m_values = nullptr;
    m_value_count = 0;
}

// Two kinds share the string type. The kind is a raw byte from the file, so other values can
// occur; they give 0xFFFFFFFF, which callers have to expect.
OrrimPropertyType PrefabCustomParam::getDataType() const
{
    switch (m_kind) {
    case KIND_BOOL: return ORRIM_PROPERTY_BOOL;
    case KIND_FLOAT: return ORRIM_PROPERTY_FLOAT;
    case KIND_INT: return ORRIM_PROPERTY_INT;
    case KIND_STRING:
    case KIND_TEXT: return ORRIM_PROPERTY_STRING;
    default: return OrrimPropertyType(0xFFFFFFFFu);
    }
}

// Texts go through WriteNullableText here, so a parameter without a name, data, origin or value
// loads back with null, not with an empty text.
bool PrefabCustomParam::Save(UChunkFile* file) const
{
    if (!file) return false;
    WriteNullableText(*file, m_name);
    WriteNullableText(*file, m_data);
    WriteNullableText(*file, m_origin_value);
    file->WriteArray(&m_kind, 1);
    tvk::WriteChunkU32(*file, uint32_t(m_value_count));
    for (int32_t i = 0; i < m_value_count; ++i) WriteNullableText(*file, m_values[i]);
    return true;
}

// All arrays are read before the first setter runs, so a failed load leaves the parameter
// unchanged and the locals free what was read.
bool PrefabCustomParam::Load(UChunkFile* file, const uint32_t&)
{
    if (!file) return false;
    // The texts are read at the length stored; each is owned as soon as it is read.
    std::unique_ptr<char[]> name, data, origin;
    char* text = nullptr;
    if (!ReadNullableText(*file, text)) return false;
    name.reset(text);
    if (!ReadNullableText(*file, text)) return false;
    data.reset(text);
    if (!ReadNullableText(*file, text)) return false;
    origin.reset(text);
    uint8_t kind = 0;
    uint32_t count = 0;
    // Each value takes one array, so the count may be no larger than the chunk's array count. This
    // bounds the vector allocated next.
    if (!file->GetNextArray(&kind, 1) || !tvk::ReadChunkU32(*file, count) || !CountFits(*file, count, 1)) return false;
    std::vector<std::unique_ptr<char[]>> values(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadNullableText(*file, text)) return false;
        values[i].reset(text);
    }
    SetData(name.get(), data.get());
    SetOriginValue(origin.get());
    m_kind = kind;
    std::vector<const char*> texts(count);
    for (uint32_t i = 0; i < count; ++i) texts[i] = values[i].get();
    // SetValues copies the texts, so the originals can be freed with the vectors on return. With a
    // count of 0 it just empties the values.
    SetValues(texts.data(), int32_t(count));
    return true;
}

// ---- PrefabInterface ----------------------------------------------------------------------------

bool PrefabInterface::setProperiesValueMapToObj(BaseObject* object, tvk::PropertyValueMap& values)
{
    if (object) object->setPropertiesValueMap(values);
    return true;
}

bool PrefabInterface::AddObjectToWorld(BaseObject*, BaseObject* object)
{
    if (World* world = BaseObject::GetWorld()) world->AddObjectToWorld(object, false);
    return true;
}

// Does nothing in the engine. LoadFromFile calls it once the template's chunk is read and before
// the roots are taken out of the object list, so a replacement still sees all loaded objects.
int PrefabInterface::EditorWorldLoad(UChunkFile*, uint32_t, int, SimpleListDynamic<BaseObject*, 4, 0>*) { return 0; }

void PrefabInterface::SetBaseMatrix(TransformObject* object, const MATRIX4& matrix)
{
    if (object) object->SetBaseMatrix(matrix);
}

// The world lets go of the object before it is torn down, and Destructor() runs before delete. The
// pointer is dead afterwards, so the caller must drop its own copies.
void PrefabInterface::RemoveObjectFromWorld(BaseObject* object)
{
    if (!object) return;
    if (World* world = BaseObject::GetWorld()) world->RemoveObjectFromWorld(object, true);
    object->Destructor();
    delete object;
}

PrefabPosition* PrefabInterface::CreatePrefabPosition()
{
    // The result is checked by its real type: an object of another class is deleted and null
    // returned. If creation gave null, the cast and the delete both accept it.
    BaseObject* object = BaseObject::CreateObjectFromType(OT_PREFAB_POSITION);
    auto* placement = dynamic_cast<PrefabPosition*>(object);
    if (!placement) {
        delete object;
        return nullptr;
    }
    // The id is generated before the object joins the world.
    placement->GenerateID();
    if (World* world = BaseObject::GetWorld()) world->AddObjectToWorld(placement, true);
    return placement;
}

// Two separate tests apply: DynamicCast(OT_MESH) decides whether the object is kept at all, and
// the cast to GeometricObject whether it gets the file name and its bounding volume.
BaseObject* PrefabInterface::CreateMesh(const char* mesh_file)
{
    BaseObject* object = BaseObject::CreateObjectFromType(OT_MESH);
    if (!object) return nullptr;
    if (!object->DynamicCast(OT_MESH)) {
        delete object;
        return nullptr;
    }
    object->GenerateID();
    if (auto* mesh = dynamic_cast<GeometricObject*>(object)) {
        mesh->SetMeshFileName(mesh_file);
        mesh->UpdateGeometryBoundingVolume();
    }
    if (World* world = BaseObject::GetWorld()) world->AddObjectToWorld(object, true);
    return object;
}

// Null brings back the engine's implementation. The pointer is not owned, so a replacement has to
// outlive its use here.
void PrefabInterface::SetPrefabInterface(PrefabInterface* prefab_interface)
{
    g_prefab_interface = prefab_interface ? prefab_interface : &s_engine_prefab_interface;
}

// ---- PrefabTemplate: registry ---------------------------------------------------------------------

PrefabTemplate::PrefabTemplate() { s_prefab_template_list.Add(this); }

// Leaves the registry first, then scans the whole table of object ids for placements. That scan
// makes deleting a template cost time in proportion to the number of objects.
PrefabTemplate::~PrefabTemplate()
{
    s_prefab_template_list.Remove(this);
    // Placements that still name this template lose it, so that none keeps a pointer to it.
    uint32_t id = 0;
    BaseObject* object = nullptr;
    BaseObject::IdTable& ids = BaseObject::GetIDHashTable();
    for (bool more = ids.GetFirst(id, object); more; more = ids.GetNext(id, object)) {
        auto* placement = dynamic_cast<PrefabPosition*>(object);
        if (placement && placement->GetPrefabTemplate() == this) placement->SetPrefabTemplate(nullptr);
    }
    m_presets.DeleteAll();
    m_custom_params.DeleteAll();
    delete[] m_text;
    delete[] m_scene_file_name;
}

uint32_t PrefabTemplate::AddPrefabName(const char* file_name) { return s_prefab_name_list.add(file_name); }

// Also records the name, even if no template is found. Create relies on this: it is how
// LoadFromFile can turn the id back into a path.
PrefabTemplate* PrefabTemplate::Find(const char* file_name)
{
    if (!file_name) return nullptr;
    return Find(AddPrefabName(file_name));
}

// A linear search that returns the first match. It never loads anything.
PrefabTemplate* PrefabTemplate::Find(const uint32_t& id)
{
    for (PrefabTemplate* candidate : s_prefab_template_list)
        if (candidate->m_name_id == id) return candidate;
    return nullptr;
}

// A registered template is returned as it is, and the placement is then neither used nor attached
// to it; the placement matters only when the file has to be loaded.
PrefabTemplate* PrefabTemplate::Create(const char* file_name, PrefabPosition* placement)
{
    if (!file_name) return nullptr;
    if (PrefabTemplate* existing = Find(file_name)) return existing;
    return LoadFromFile(CRC32NoCase(file_name), placement);
}

// Deleting is enough: the destructor takes the template off the list and detaches its placements.
// The name stays in the name list.
bool PrefabTemplate::Release(const char* file_name)
{
    PrefabTemplate* found = Find(file_name);
    if (!found) return false;
    delete found;
    return true;
}

// Each delete shortens the list through the destructor, which is what ends the loop. The names are
// cleared last.
void PrefabTemplate::DestroyAll()
{
    while (s_prefab_template_list.GetCount() > 0) delete s_prefab_template_list[s_prefab_template_list.GetCount() - 1];
    s_prefab_template_list.Free();
    s_prefab_name_list.clear();
}

// The template is chosen by the name of the file being written, so the file must carry the
// prefab's own name; otherwise nothing is written and the result is false.
bool PrefabTemplate::SaveTemplate(UChunkFile* file)
{
    if (!file) return false;
    PrefabTemplate* own = Find(file->GetFilename());
    return own && own->Save(file);
}

void PrefabTemplate::SetSceneFileName(const char* name) { ReplaceText(m_scene_file_name, name); }

// ---- PrefabTemplate: the file ---------------------------------------------------------------------

bool PrefabTemplate::Save(UChunkFile* file)
{
    if (!file || !file->CreateChunk(kTemplateChunk, kChunkId)) return false;
    tvk::WriteChunkU32(*file, uint32_t(m_presets.GetCount()));
    for (const PrefabPreset* preset : m_presets) preset->Save(file);
    tvk::WriteChunkU32(*file, uint32_t(m_custom_params.GetCount()));
    for (const PrefabCustomParam* param : m_custom_params) param->Save(file);
    return file->CloseChunk();
}

// Reports a missing chunk and a malformed one alike as false. LoadFromFile needs the difference
// and calls LoadChunk directly.
bool PrefabTemplate::Load(UChunkFile* file, const uint32_t& version)
{
    return file && LoadChunk(*file, version) == ChunkStatus::Read;
}

// Missing means a refused version or no such chunk, Malformed a chunk that does not read whole.
// Only Read adds presets and parameters to the template; the other two leave its lists untouched.
PrefabTemplate::ChunkStatus PrefabTemplate::LoadChunk(UChunkFile& file, uint32_t version)
{
    if (version <= LAST_REFUSED_VERSION || !file.OpenChunk(kTemplateChunk, UChunkFile::kAnyId, COT_NAME))
        return ChunkStatus::Missing;
    // Read whole before anything is kept.
    std::vector<std::unique_ptr<PrefabPreset>> presets;
    std::vector<std::unique_ptr<PrefabCustomParam>> params;
    // A lambda lets the many failure returns share one CloseChunk below, so the chunk is closed on
    // each path.
    const auto read = [&] {
        uint32_t count = 0;
        // For a chunk of 20 arrays this allows at most 20 / 4 = 5 presets, and the later check at
        // most 20 / 5 = 4 parameters.
        if (!tvk::ReadChunkU32(file, count) || !CountFits(file, count, kArraysPerPreset)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            presets.push_back(std::make_unique<PrefabPreset>());
            if (!presets.back()->Load(&file, version)) return false;
        }
        if (!tvk::ReadChunkU32(file, count) || !CountFits(file, count, kArraysPerCustomParam)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            params.push_back(std::make_unique<PrefabCustomParam>());
            if (!params.back()->Load(&file, version)) return false;
        }
        return true;
    };
    const bool whole = read();
    file.CloseChunk();
    if (!whole) return ChunkStatus::Malformed;
    for (auto& preset : presets) m_presets.Add(preset.release());
    for (auto& param : params) m_custom_params.Add(param.release());
    return ChunkStatus::Read;
}

// Needs a listed name, a placement and a world. Null means no usable prefab, but from the point
// where the template is created it stays registered and attached to the placement, even when the
// result is null.
PrefabTemplate* PrefabTemplate::LoadFromFile(const uint32_t& id, PrefabPosition* placement)
{
    const char* listed = s_prefab_name_list.get(id);
    World* world = BaseObject::GetWorld();
    if (!listed || !listed[0] || !placement || !world) return nullptr;
    // Copied because listed points into the name list, and the name is still needed for messages
    // after the world has loaded.
    const std::string name(listed);
    UChunkFile file(name.c_str(), CFM_READ);
    if (!file.IsValid()) {
        _LOG(0, 0, 0, "Prefab file '%s' cannot be read", name.c_str());
        return nullptr;
    }
    uint32_t version = 0;
    if (!ReadPrefabVersion(file, version)) {
        _LOG(0, 0, 0, "Prefab file '%s' has no version", name.c_str());
        return nullptr;
    }

    auto* loaded = new PrefabTemplate();
    loaded->m_scene_prefab = placement;
    loaded->m_name_id = id;
    // Attached before anything is loaded. StoreOriginParams later finds the children through
    // m_scene_prefab, the same placement seen from the template's side.
    placement->SetPrefabTemplate(loaded);
    BaseObject::ResetIDGenerator();
    if (version <= LAST_REFUSED_VERSION) {
        _LOG(0, 0, 0, "Prefab '%s' was made in an old version (%u): save it again with the prefab editor", name.c_str(),
             version);
        ++s_oldPrefabsCount;
        return nullptr;
    }

    // The file's objects join the world with ids after every id in use; with the valid range used
    // up to its top there is no room for them.
    const uint64_t first_free_id = uint64_t(BaseObject::GetLastObjectID()) + 1;
    // The sum is made in 64 bits, so a last id of 0xFFFFFFFF gives 0x100000000 and is refused
    // instead of wrapping to 0. A last id of 41 makes 42 the first free one.
    if (first_free_id > BaseObject::MAX_VALID_ID) {
        _LOG(0, 0, 0, "Prefab file '%s' is left out: no object ids are free after the ids in use", name.c_str());
        return nullptr;
    }
    // Switched off while the file's objects load. Both ways out after this line set it back to
    // true, and a new return added in between must do so too.
    BaseObject::SetHasValidID(false);
    SimpleListDynamic<BaseObject*, 4, 0> objects;
    WorldLoadOptions options;
    // The options work both ways: they pass in the first id and the list to fill, and bring back
    // the loaded objects and the number of refused records.
    options.first_free_id = int32_t(first_free_id);
    options.loaded_objects = &objects;
    world->Load(&file, version, &options);
    const int32_t offset = options.first_free_id;

    // A missing chunk is no failure here: the objects are kept and the prefab simply has no
    // presets or custom parameters. A malformed chunk or a single refused record undoes the load.
    if (loaded->LoadChunk(file, version) == ChunkStatus::Malformed || options.refused_records > 0) {
        _LOG(0, 0, 0, "Prefab file '%s' is damaged: the prefab is left out", name.c_str());
        // The objects are already in the world, so each has to be removed and deleted; the list
        // itself only holds pointers.
        for (int32_t i = objects.GetCount() - 1; i >= 0; --i) g_prefab_interface->RemoveObjectFromWorld(objects[i]);
        BaseObject::ResetIDGenerator();
        BaseObject::SetHasValidID(true);
        return nullptr;
    }
    g_prefab_interface->EditorWorldLoad(&file, version, offset, &objects);

    // The roots leave; everything else becomes the placement's children.
    SimpleListDynamic<uint32_t, 1, 0>& children = placement->GetChildList();
    // Children the placement had before are dropped from its list, so afterwards it names only
    // objects from this file.
    children.Free();
    children.Resize(objects.GetCount());
    // The index moves on only for kept objects, because RemoveAt puts another object into slot i.
    // With a, root, b: a stays at 0, root is removed at 1, and b is then examined at 1.
    for (int32_t i = 0; i < objects.GetCount();) {
        BaseObject* object = objects[i];
        auto* root = dynamic_cast<PrefabPosition*>(object);
        if (!root) {
            object->SetOwner(placement);
            children.Add(object->GetID());
            ++i;
            continue;
        }
        // The root's matrix becomes the pivot before the root is deleted. If a file holds several
        // roots, the last one sets it.
        loaded->m_pivot = root->GetBaseMatrix();
        for (int32_t l = 0; l < root->GetLinkedObjectsCount(); ++l) {
            const uint32_t linked = uint32_t(root->GetLinkedObjectID(l));
            const int8_t direction = root->GetLinkDirection(l);
            // The root's links pass to the placement, since the root is about to go. Only links to
            // objects of this file count, and a link of the root to itself is skipped.
            for (BaseObject* candidate : objects) {
                if (candidate->GetID() != linked) continue;
                if (candidate != root) {
                    placement->LinkObject(linked, direction);
                    // The other end gets the opposite sign: a direction of 1 on the placement
                    // becomes -1 on the linked object.
                    candidate->LinkObject(placement->GetID(), int8_t(-direction));
                }
                break;
            }
        }
        // Taken off the list before it is deleted, so the link search for a later root does not
        // meet a dead pointer.
        objects.RemoveAt(i);
        g_prefab_interface->RemoveObjectFromWorld(root);
    }

    BaseObject::ResetIDGenerator();
    BaseObject::SetHasValidID(true);
    // Has to come last: it reads the placement's children and the custom parameters, which are
    // complete only now.
    loaded->StoreOriginParams(true);
    return loaded;
}

// ---- PrefabTemplate: values ------------------------------------------------------------------------

void PrefabTemplate::StoreOriginParams(bool release)
{
    if (release) m_origin_params.Release();
    if (m_scene_prefab) {
        tvk::PropertyValueMap values;
        for (int32_t i = 0; i < m_scene_prefab->GetChildObjectsCount(); ++i) {
            BaseObject* child = m_scene_prefab->GetChildObject(i);
            if (!child) continue;
            // One map serves all children, so it is emptied each time; otherwise one child's
            // properties would be recorded for the next as well.
            values.Clear();
            child->getPropertiesValueMap(values);
            m_origin_params.setPropertiesValueMapForObject(GetSafeString(child->GetName()), values);
        }
    }
    for (const PrefabCustomParam* param : m_custom_params)
        m_origin_params.addParamValue(PrefabParamList::CUSTOM_PARAM_GROUP, GetSafeString(param->GetName()),
                                      GetSafeString(param->GetOriginValue()), param->getDataType());
}

// Compares hashes only, and the first preset with a matching hash wins.
PrefabPreset* PrefabTemplate::GetPreset(uint32_t hash)
{
    for (PrefabPreset* preset : m_presets)
        if (preset->getHash() == hash) return preset;
    return nullptr;
}

// Hashes the name the same way as PrefabPreset::SetName, so case does not matter.
PrefabPreset* PrefabTemplate::GetPreset(const char* name) { return name ? GetPreset(CRC32NoCase(name)) : nullptr; }

// Parameters keep no hash, so the names themselves are compared, ignoring case. If two share a
// name, the earlier one is returned.
PrefabCustomParam* PrefabTemplate::GetCustomParam(const char* name)
{
    if (!name) return nullptr;
    for (PrefabCustomParam* param : m_custom_params)
        if (tvk::NamesEqualNoCase(param->GetName(), name)) return param;
    return nullptr;
}
