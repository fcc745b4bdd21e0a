// PrefabTemplate.h: the loaded form of a prefab file (`PrefabTemplate`) with its presets
// (`PrefabPreset`, `ObjectMaterial`, `SubObjectMaterial`) and custom parameters
// (`PrefabCustomParam`); the global list that maps prefab name ids back to file names
// (`PrefabNameList`); the replaceable hooks through which template loading and instancing touch
// the world (`PrefabInterface`).
//
// A prefab is a group of level objects kept in a ".fab" file and placed many times in a level.
// The first placement of a file (PrefabPosition.h) loads it: the file's objects are merged into the
// world as that placement's children, and the template keeps what every later placement is built
// from: the scene prefab (that first placement), the pivot (where the prefab's origin was in the
// file), the origin values (every child's property values as loaded), the presets and the custom
// parameters. A file is read once per level; templates live until `DestroyAll` (the world's
// teardown) or `Release`.
//
// The prefab file is a chunk file:
//   "Version"         one array, the u32 format version in its first four bytes; files of
//                     version 36 and below are refused (and counted)
//   "Object" ...      the level-object records of the prefab's objects; the object of type 52
//                     among them is the prefab's root: its base matrix is the pivot and its links
//                     name the objects linked to the prefab itself
//   "LuaScriptSources", "SoundBank", "SceneFileName"   as in level files
//   "PrefabTemplate"  preset count (i32), the presets, custom parameter count (i32), the custom
//                     parameters (records below); every item one array
// Preset: name; material count (i32); the object-material records (object name; count (i32);
// per sub-material its material name and key (u32)); the parameter list and the removal list
// (PrefabParamList.h). Custom parameter: name, data text and origin value (each zero-terminated,
// or an empty array for none), kind (1 byte), value count (i32), the value texts (alike). Names of
// presets, objects and materials are at most 255 characters.
// Levels list the prefab files they use in a "PrefabNameList" chunk: count (i32), then the names
// (at most 255 characters) in ascending order of their name ids.
//
// Files are outside input. Every count is checked against what its chunk holds, every text
// against its limit; a prefab file whose objects or template chunk do not read whole fails its
// load as a whole: its objects leave the world again and its placements stay empty. Names are
// opened through the file layer, which keeps them inside the game's roots (absolute names and
// names that climb out are refused). Loading never runs into itself: the file's own placements
// are its roots and are dropped, and placements that a prefab's scene file names are looked for
// among the prefab's own objects only.
//
// Main thread (or the map-loading task while the main thread leaves level objects alone).
#pragma once

#include "foundation/Map.h"
#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "foundation/math/Matrix4.h"
#include "objects/OrrimPropertyType.h"
#include "objects/PrefabParamList.h"

class BaseObject;
class Mesh;
class PrefabPosition;
class TransformObject;
class UChunkFile;

// A file time as tools record it: two 32-bit halves, low first.
struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;
};

// Name id (the case-insensitive CRC-32 of a prefab file name) to the file name; the first name
// stored under an id stays.
class PrefabNameList {
public:
    PrefabNameList();
    virtual ~PrefabNameList();
    PrefabNameList(const PrefabNameList&) = delete;
    PrefabNameList& operator=(const PrefabNameList&) = delete;

    // Stores a copy of the name unless its id has one; the id.
    uint32_t add(const char* file_name);
    // The name stored under the id; null when none.
    const char* get(uint32_t id) const;
    uint32_t getCount() const { return m_names.GetCount(); }
    // Writes the "PrefabNameList" chunk; false when it cannot be created.
    bool save(UChunkFile* file) const;
    // Adds every name of the file's "PrefabNameList" chunk; false when there is none or it does
    // not read whole (the names read before the fault stay).
    bool load(UChunkFile* file, const uint32_t& version);
    void clear();

private:
    Map<uint32_t, baseString> m_names;
};

// One replaced material slot of a mesh: the slot's key and the material to put there.
class SubObjectMaterial {
public:
    SubObjectMaterial() = default;
    virtual ~SubObjectMaterial();
    SubObjectMaterial(const SubObjectMaterial&) = delete;
    SubObjectMaterial& operator=(const SubObjectMaterial&) = delete;

    void SetMaterialName(const char* name);
    const char* GetMaterialName() const { return m_material_name; }
    uint32_t GetMaterialKey() const { return m_material_key; }
    void SetMaterialKey(uint32_t key) { m_material_key = key; }

    bool Save(UChunkFile* file) const;
    // Reads the name and the key and fetches the material ahead of its use; false when the
    // record does not read whole.
    bool Load(UChunkFile* file, const uint32_t& version);

private:
    uint32_t m_material_key = tvk::kNone32;
    char* m_material_name = nullptr;
};

// The material overrides of one mesh object of the prefab, by the object's name.
class ObjectMaterial {
public:
    ObjectMaterial() = default;
    virtual ~ObjectMaterial();
    ObjectMaterial(const ObjectMaterial&) = delete;
    ObjectMaterial& operator=(const ObjectMaterial&) = delete;

    void SetObjectName(const char* name);
    const char* GetObjectName() const { return m_object_name; }
    SimpleListDynamic<SubObjectMaterial*, 4, 0>& GetSubMaterials() { return m_sub_materials; }
    const SimpleListDynamic<SubObjectMaterial*, 4, 0>& GetSubMaterials() const { return m_sub_materials; }

    bool Save(UChunkFile* file) const;
    // Appends the sub-materials read; false when the record does not read whole.
    bool Load(UChunkFile* file, const uint32_t& version);

private:
    char* m_object_name = nullptr;
    SimpleListDynamic<SubObjectMaterial*, 4, 0> m_sub_materials;
};

// A named set of parameter values and material overrides of a prefab.
class PrefabPreset {
public:
    PrefabPreset() = default;
    virtual ~PrefabPreset();
    PrefabPreset(const PrefabPreset&) = delete;
    PrefabPreset& operator=(const PrefabPreset&) = delete;

    // A copy, and the hash CRC32NoCase (name); null clears both (hash -1).
    void SetName(const char* name);
    const char* GetName() const { return m_name; }
    uint32_t getHash() const { return m_hash; }
    PrefabParamList& getPrefabParamList() { return m_params; }
    const PrefabParamList& getPrefabParamList() const { return m_params; }
    // Carried for the tools; the engine applies nothing from it.
    PrefabParamList& getPrefabParamRemoveList() { return m_remove_params; }
    SimpleListDynamic<ObjectMaterial*, 4, 0>& getMaterialList() { return m_materials; }
    const SimpleListDynamic<ObjectMaterial*, 4, 0>& getMaterialList() const { return m_materials; }

    bool Save(UChunkFile* file) const;
    // Sets the name, appends the overrides read and replaces both lists; false when the record
    // does not read whole.
    bool Load(UChunkFile* file, const uint32_t& version);

private:
    PrefabParamList m_params;
    PrefabParamList m_remove_params;
    SimpleListDynamic<ObjectMaterial*, 4, 0> m_materials;
    uint32_t m_hash = tvk::kNone32;
    char* m_name = nullptr;
};

// A typed parameter of a prefab that the scripts of its placements read.
class PrefabCustomParam {
public:
    // Kinds and the property types they stand for (any other kind: none).
    static constexpr uint8_t KIND_BOOL = 1;
    static constexpr uint8_t KIND_FLOAT = 2;
    static constexpr uint8_t KIND_INT = 3;
    static constexpr uint8_t KIND_STRING = 4;
    static constexpr uint8_t KIND_TEXT = 15;

    PrefabCustomParam() = default;
    virtual ~PrefabCustomParam();
    PrefabCustomParam(const PrefabCustomParam&) = delete;
    PrefabCustomParam& operator=(const PrefabCustomParam&) = delete;

    // Frees the old text and stores a copy (or null).
    static void SetText(char*& field, const char* text);
    void SetData(const char* name, const char* data);
    void SetOriginValue(const char* value) { SetText(m_origin_value, value); }
    // The value texts are carried for the tools, like the data text.
    void SetValues(const char* const* values, int32_t count);
    void ReleaseValues();
    void SetKind(uint8_t kind) { m_kind = kind; }

    const char* GetName() const { return m_name; }
    const char* GetData() const { return m_data; }
    const char* GetOriginValue() const { return m_origin_value; }
    int32_t GetValueCount() const { return m_value_count; }
    const char* GetValue(int32_t index) const
    {
        return index >= 0 && index < m_value_count ? m_values[index] : nullptr;
    }
    uint8_t GetKind() const { return m_kind; }
    // The property type of the kind; -1 (as a code) for a kind that names none.
    OrrimPropertyType getDataType() const;
    void UpdateObjectParam() {}

    bool Save(UChunkFile* file) const;
    // False when the record does not read whole.
    bool Load(UChunkFile* file, const uint32_t& version);

private:
    char* m_name = nullptr;
    char* m_data = nullptr;
    char** m_values = nullptr;
    int32_t m_value_count = 0;
    char* m_origin_value = nullptr;
    uint8_t m_kind = 0;
};

// The world operations of template loading and instancing. The engine's own object does them on
// the current world; tools may install their own.
class PrefabInterface {
public:
    virtual ~PrefabInterface() = default;

    // Applies the values to the object's property table; true.
    virtual bool setProperiesValueMapToObj(BaseObject* object, tvk::PropertyValueMap& values);
    // Adds the new object to the world with cell assignment; the template object is not used.
    virtual bool AddObjectToWorld(BaseObject* template_object, BaseObject* object);
    // For tools: what they load of the file beside the engine; 0.
    virtual int EditorWorldLoad(UChunkFile* file, uint32_t version, int id_offset,
                                SimpleListDynamic<BaseObject*, 4, 0>* loaded_objects);
    virtual void SetBaseMatrix(TransformObject* object, const MATRIX4& matrix);
    // Removes the object from the world, gives it its Destructor hook and deletes it.
    virtual void RemoveObjectFromWorld(BaseObject* object);
    // A new placement (type 52) with a new id, in the world (placement deferred); null when none
    // can be made.
    virtual PrefabPosition* CreatePrefabPosition();
    // A new mesh object (type 1) of the mesh file, with a new id, in the world; null when the
    // engine has no mesh objects.
    virtual BaseObject* CreateMesh(const char* mesh_file);

    // Installs the interface; null puts the engine's own back.
    static void SetPrefabInterface(PrefabInterface* prefab_interface);
    static PrefabInterface s_engine_prefab_interface;
};

extern PrefabInterface* g_prefab_interface;

class PrefabTemplate {
public:
    // Prefab files (and their template chunks) of this version and below are refused.
    static constexpr uint32_t LAST_REFUSED_VERSION = 36;
    // Names of presets, objects, materials and prefab files are at most this long.
    static constexpr uint32_t MAX_NAME = 255;

    // Registers itself.
    PrefabTemplate();
    // Leaves the registry; deletes its presets and custom parameters. Its scene prefab and the
    // children belong to the world; placements that used it are left without a template.
    virtual ~PrefabTemplate();
    PrefabTemplate(const PrefabTemplate&) = delete;
    PrefabTemplate& operator=(const PrefabTemplate&) = delete;

    // ---- The registry and the name list
    static uint32_t AddPrefabName(const char* file_name);
    // The template of the file (the name is added to the name list first); null when none.
    static PrefabTemplate* Find(const char* file_name);
    // The template of the file, loading the file for the placement when there is none yet.
    static PrefabTemplate* Create(const char* file_name, PrefabPosition* placement);
    static bool Release(const char* file_name);
    // Deletes every template (last first), frees the registry and empties the name list.
    static void DestroyAll();
    // The template of the chunk file's own name writes its "PrefabTemplate" chunk; false when
    // there is none or the chunk cannot be written.
    static bool SaveTemplate(UChunkFile* file);
    static SimpleListDynamic<PrefabTemplate*, 128, 0>* GetTemplateList() { return &s_prefab_template_list; }
    static PrefabNameList& GetNameList() { return s_prefab_name_list; }
    // Prefab files refused as too old since the last full level load.
    static int32_t GetOldPrefabsCount() { return s_oldPrefabsCount; }
    static void SetOldPrefabsCount(int32_t count) { s_oldPrefabsCount = count; }

    // ---- The template
    // Appends the presets and custom parameters of the "PrefabTemplate" chunk; false when it is
    // missing, the version is refused, or it does not read whole (nothing is appended then).
    bool Load(UChunkFile* file, const uint32_t& version);
    // The origin values: every existing child's values under its name (the empty name when it has
    // none; the first child of a name wins), then each custom parameter's origin value under
    // "~Custom Param~".
    void StoreOriginParams(bool release);
    PrefabPreset* GetPreset(uint32_t hash);
    PrefabPreset* GetPreset(const char* name);
    PrefabCustomParam* GetCustomParam(const char* name);

    const char* GetFileName() const { return s_prefab_name_list.get(m_name_id); }
    const char* GetShortName() const { return GetFileName(); }
    uint32_t GetFileNameHash() const { return m_name_id; }
    void SetFileNameHash(uint32_t id) { m_name_id = id; }
    const FILETIME& GetFileTime() const { return m_file_time; }
    void SetFileTime(const FILETIME& time) { m_file_time = time; }
    const char* GetText() const { return m_text; }
    PrefabParamList* GetOriginParams() { return &m_origin_params; }
    PrefabPosition* GetScenePrefab() const { return m_scene_prefab; }
    void SetScenePrefab(PrefabPosition* placement) { m_scene_prefab = placement; }
    const MATRIX4& GetPivotMatrix() const { return m_pivot; }
    void SetPivotMatrix(const MATRIX4& matrix) { m_pivot = matrix; }
    SimpleListDynamic<PrefabPreset*, 4, 0>* GetPresetList() { return &m_presets; }
    const char* GetSceneFileName() const { return m_scene_file_name; }
    void SetSceneFileName(const char* name);
    SimpleListDynamic<PrefabCustomParam*, 4, 0>* GetCustomParams() { return &m_custom_params; }

protected:
    // Creates the "PrefabTemplate" chunk and writes it; false when the chunk cannot be written.
    bool Save(UChunkFile* file);
    static PrefabTemplate* Find(const uint32_t& id);
    static PrefabTemplate* LoadFromFile(const uint32_t& id, PrefabPosition* placement);

private:
    enum class ChunkStatus { Read, Missing, Malformed };
    ChunkStatus LoadChunk(UChunkFile& file, uint32_t version);

    FILETIME m_file_time;
    uint32_t m_name_id = 0;
    char* m_text = nullptr;
    PrefabParamList m_origin_params;
    PrefabPosition* m_scene_prefab = nullptr;
    MATRIX4 m_pivot = MATRIX4::IdentityMatrix;
    SimpleListDynamic<PrefabPreset*, 4, 0> m_presets;
    char* m_scene_file_name = nullptr;
    SimpleListDynamic<PrefabCustomParam*, 4, 0> m_custom_params;

    static SimpleListDynamic<PrefabTemplate*, 128, 0> s_prefab_template_list;
    static PrefabNameList s_prefab_name_list;
    static int32_t s_oldPrefabsCount;
};
