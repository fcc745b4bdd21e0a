// PrefabPosition.h: a placed prefab (object type 52): one copy of a prefab's objects at its own
// position in a level.
//
// A placement names a prefab file (by its name id, PrefabTemplate.h) and carries its own preset
// choice and values. While a level loads, `LoadPrefabs` gives every placement the template of its
// file: the first placement of a file loads it and owns the objects read from it (it is the
// template's scene prefab); every other placement receives copies of them with new ids and the
// same names, their links among themselves remapped to the copies and links to objects outside the
// prefab dropped. Each placement then resolves its objects' property values from three layers (own
// value > preset > origin), applies its preset's material overrides, moves its objects to its own
// place and attaches the prefab's scripts ("<prefab>.lua", "<prefab>_client.lua") to itself.
// Events that the prefab's objects handle are relayed to the placement's script, with the object
// as `BaseObject::GetReceiver`. After the level has started, placements that nothing refers to
// (neither named, linked, scripted, nor a scene prefab) are removed and their objects stay as
// ordinary objects (`DeleteUnusedPrefabs`).
//
// The children are kept by id; a child counts only while an object of that id exists and still
// names the placement as its owner, so ids that were freed and handed out again never count. A
// placement that goes lets its children go (they lose their owner) and stops being its template's
// scene prefab.
//
// Level record: the transform object's arrays, then the name id (u32), a byte telling whether own
// values follow, the own values (PrefabParamList.h) and the flags byte. Save state: the transform
// object's part, the preset id (4 bytes) and the hidden bit (one flag).
//
// Mesh children (type 1) are reached through the operations geometric objects offer for meshes
// (GeometricObject.h), their materials through GeometrySeam.h.
// Main thread (or the map-loading task while the main thread leaves level objects alone).
#pragma once

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "objects/TransformObject.h"

class GeometricObject;
class PrefabParamList;
class PrefabPreset;
class PrefabTemplate;

// One postponed grass update of a mesh.
struct GrassData {
    int32_t index = 0;
    GeometricObject* mesh = nullptr;
    bool operator==(const GrassData&) const = default;
};

class PrefabPosition : public TransformObject {
public:
    static constexpr uint8_t PREFAB_FLAG_CUSTOM = 0x1;
    static constexpr uint8_t PREFAB_FLAG_HIDDEN = 0x2;
    static constexpr uint8_t PREFAB_FLAG_SCRIPTED = 0x4;
    // The name id of a placement that names no prefab file.
    static constexpr uint32_t NO_NAME_ID = tvk::kNone32;
    // The prefab file name that the script names are made from is cut to this length.
    static constexpr uint32_t MAX_SCRIPT_FILE = 255;

    PrefabPosition();
    ~PrefabPosition() override;

    // ---- BaseObject / TransformObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    const char* getObjTypeName() override { return "PrefabPosition"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void Initialize() override;
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;
    bool IsPrefab() const override;
    PrefabPosition* GetOwnerPrefab() override;
    // A placement that moves while it is in the world (not during a reset or a load) takes its
    // children along, rigidly, relative to where the level put them.
    void SetCurrentMatrix(const MATRIX4& matrix) override;

    // ---- The placements of the current world
    // Adds the names of the file's "PrefabNameList" chunk (when a file is given), then builds every
    // placement of the world that names a prefab file (custom ones only without `skip_custom`),
    // then runs the postponed grass updates.
    static void LoadPrefabs(UChunkFile* file, const uint32_t& version, bool skip_custom);
    // Writes the "PrefabNameList" chunk naming, once each, the prefab files of the placements
    // among the objects (of the current world); false when it cannot be written.
    static bool SavePrefabs(UChunkFile* file);
    static bool SavePrefabs(UChunkFile* file, const SimpleListDynamic<BaseObject*, 4, 0>& objects);
    // Every placement with a template applies its current preset (or none).
    static void ApplyPresets();
    // Outside the editor build: every placement whose preset id names a preset of its template
    // applies it.
    static void UpdatePresets();
    // Removes every placement that is neither its template's scene prefab nor scripted; its
    // children stay in the world, marked as left over (flag 0x4000) and without an owner.
    static void DeleteUnusedPrefabs();
    // Frees the postponed grass updates.
    static void DestroyAll();
    static void AddGrassMesh(GeometricObject* mesh, int index);
    static void RemoveGrassMesh(GeometricObject* mesh);
    static const SimpleListDynamic<GrassData, 4, 0>& GetGrassMeshList() { return s_grass_mesh_list; }
    // A run-time placement at the matrix, initialised and in the world.
    static PrefabPosition* CreatePrefabPositionEngine(const MATRIX4& matrix);
    static BaseObject* createNew();

    // ---- Building
    // Copies the template's objects into this placement (unless it is the scene prefab), resolves
    // their values or applies the preset, and places them; false without a template.
    bool CreateFromTemplate();
    // Gives every object of the placement (itself and its children) that has origin values the
    // values own > preset > origin, property by property. The argument has no effect.
    void SetAllPrefabParamsToObjects(bool = false);
    // Resets the mesh children's materials, takes the preset of that name (none: id -1), resolves
    // the values and applies the preset's material overrides (each to the first mesh child of
    // the override's name); false when the template has no such preset. The bool has no effect.
    bool ApplyPreset(const char* name, bool = false);
    // Applies the preset without moving the children; nothing while hidden.
    void SetPreset_Name(const char* name);
    // child base x inverse (pivot) x own base for every transform child; the scene prefab's pivot
    // then becomes its base matrix.
    void UpdateChildsMatrix();
    // Attaches "<prefab file without extension>.lua" where this machine is the authority and
    // "..._client.lua" everywhere; a file that exists marks the placement scripted.
    void CreateScripts();
    // The event of a child (the receiver): to the linked objects first when flag bit 12 is set,
    // then to this placement's script with the receiver as `BaseObject::GetReceiver`.
    bool OnEvent(const char* event, scClass* sender, scClass* receiver);
    using BaseObject::OnEvent;

    // ---- Custom parameters
    // The placement's own value (empty name), else its preset's ("~Custom Param~"), else the
    // origin value; null when the template has no parameter of that name. Valid until the
    // values change.
    const char* GetCustomParamValue(const char* name);
    const char* GetCustomParamString(const char* name) { return GetCustomParamValue(name); }
    // True only for the text "true".
    bool GetCustomParamBool(const char* name);
    // The leading decimal integer (0 without one); -1 when there is no such parameter.
    int GetCustomParamInt(const char* name);
    // The leading number (0 without one or without such a parameter).
    float GetCustomParamFloat(const char* name);

    // ---- Children
    int GetChildObjectsCount() const { return m_children.GetCount(); }
    // Null outside 0..count-1 or when the child no longer exists.
    BaseObject* GetChildObject(int index) const;
    int ChildsCountByName(const char* name) const;
    BaseObject* ChildObjectByName(int index, const char* name) const;
    // Empties `out`, then this placement's id followed by the children's ids.
    void GetAllPrefabObjects(SimpleListDynamic<uint32_t, 4, 0>* out) const;
    SimpleListDynamic<uint32_t, 1, 0>& GetChildList() { return m_children; }

    // ---- Visibility and animation
    void Hide();
    void Show();
    bool IsHidden() const { return (m_prefab_flags & PREFAB_FLAG_HIDDEN) != 0; }
    // The first mesh child plays it: the length of its first animation, -1 when it has none or no
    // child is a mesh.
    float PlayAnimation(const char* animation, float a, float b, bool c);

    // ---- Accessors
    const char* GetPrefabName() const;
    uint32_t GetPrefabNameHash() const { return m_name_id; }
    void SetPrefabNameHash(const uint32_t& id) { m_name_id = id; }
    PrefabTemplate* GetPrefabTemplate() const { return m_template; }
    // Also takes the template's name id (a null template leaves the id).
    void SetPrefabTemplate(PrefabTemplate* prefab_template);
    int getPresetHash() const { return m_preset_id; }
    void setPresetHash(const int& id) { m_preset_id = id; }
    PrefabPreset* GetPreset() const;
    const char* GetPreset_Name() const;
    uint8_t GetPrefabFlags() const { return m_prefab_flags; }
    void SetPrefabFlags(uint8_t flags) { m_prefab_flags = flags; }
    bool IsCustomPrefab() const { return (m_prefab_flags & PREFAB_FLAG_CUSTOM) != 0; }
    void SetCustomPrefab(bool on) { AssignFlag(PREFAB_FLAG_CUSTOM, on); }
    bool IsScriptedPrefab() const { return (m_prefab_flags & PREFAB_FLAG_SCRIPTED) != 0; }
    void SetScriptedPrefab(bool on) { AssignFlag(PREFAB_FLAG_SCRIPTED, on); }
    bool IsTemplateScenePrefab() const;
    // The own values; null when the placement has none.
    PrefabParamList* GetPrefabParams() const { return m_own_values; }
    // The own values, made empty first when there are none (for tools).
    PrefabParamList& MakePrefabParams();
    void ReleasePrefabParams();

    // Declares the script class "PrefabPosition" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    void UpdateChildsCurrentMatrix(const MATRIX4& matrix);

private:
    void AssignFlag(uint8_t flag, bool on) { m_prefab_flags = on ? uint8_t(m_prefab_flags | flag) : uint8_t(m_prefab_flags & ~flag); }
    // The child of the id when it still belongs to this placement.
    BaseObject* ChildOfId(uint32_t id) const;
    // Marks the placement scripted when the script file exists (and this is not the editor build)
    // and attaches it.
    void AttachPrefabScript(const char* file);
    static void DeclareProperties(OrrimPropertyTable& table);
    static void SetPresetProperty(void* object, const int32_t* value);
    static int32_t GetPresetProperty(void* object);

    uint8_t m_prefab_flags = 0;
    uint32_t m_name_id = 0;
    PrefabTemplate* m_template = nullptr;
    PrefabParamList* m_own_values = nullptr;
    int32_t m_preset_id = -1;
    SimpleListDynamic<uint32_t, 1, 0> m_children;
    // True while the placement passes a relayed event on to its linked objects: an event that
    // comes back to it through them is handled, not passed on again.
    bool m_relaying_event = false;

    static SimpleListDynamic<GrassData, 4, 0> s_grass_mesh_list;
};
