// BaseObject.h: the root of every object that lives in a level.
//
// Every level object (meshes, lights, triggers, actors, prefab placements and the rest) gets
// from this class:
//   - identity: a 32-bit id in the process-wide id registry (`s_ids`), a name in the process-wide
//     name table (`s_names`, names may repeat), and its object type id (ObjectTypes.h);
//   - a 32-bit flag word (enabled, in world, created at run time, link behaviour, hints, and the
//     export-platform byte in bits 24-31);
//   - links: two-sided relations to other objects, each with a direction as seen from the holder
//     and an optional helper object; a link whose partner is missing or does not link back is
//     dropped when links are resolved;
//   - named events delivered to the object's own script, optionally forwarded to linked objects,
//     and relayed to the placed prefab the object belongs to;
//   - activation, enabling, reset and removal hooks that the world drives;
//   - an editable property table with three properties of its own;
//   - a per-object script (one file run where this machine is the authority, one on clients), and
//     the script class "BaseObject"; scripts hold objects through liveness handles, so a script
//     value of an object that is gone raises an error instead of reaching freed memory;
//   - its level-object record in a level file ("Object" chunk) and its block of the save state.
//
// Level records and saves are outside input: every count read from them is checked against what
// the chunk or stream holds before it is used, and a record that does not read whole is refused
// (LoadPhase1 answers non-zero) instead of being misread.
//
// An object deleted while it is still in a world leaves the world's lists first, so the world
// never keeps a pointer to a deleted object.
//
// Not thread-safe: the main thread, or the map-loading task while the main thread leaves level
// objects alone. The id registry has one built-in walk (`GetFirstObject`/`GetNextObject`); any
// other registry walk restarts it.
#pragma once

#include "foundation/Map.h"
#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/UHashTable.h"
#include "foundation/baseString.h"
#include "foundation/scClass.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimPropertyTable.h"
#include "script/ScriptHandle.h"

class NetObject;
class PrefabPosition;
class RenderableObject;
class TransformObject;
class UChunkFile;
class World;
class asAbstractAnimableObject;
class luaScript;
class scStream;
struct WorldSaveOptions;
namespace tvk {
class AdvanceBatch;
}

class BaseObject : public scClass, public tvk::ScriptTracked {
public:
    // One link to another level object, as seen from the object that holds it.
    struct LinkData {
        uint32_t linked_id = tvk::kNone32;
        int8_t direction = 0;                // CONST_LINK_DIR_IN, _NONE or _OUT
        BaseObject* linked_object = nullptr;  // once resolved
        int32_t helper_id = -1;              // -1: no helper
        BaseObject* helper_object = nullptr;  // once resolved
    };

    // Indexed: a level of thousands of objects gives every chain tens of ids.
    using IdTable = UHashTable<1023, BaseObject*, true>;
    using NameTable = UHashTableString<1023, BaseObject*>;

    static constexpr uint32_t NO_ID = tvk::kNone32;
    // Generated ids run from 1 to this value and then wrap to 1.
    static constexpr uint32_t MAX_GENERATED_ID = 0x7FFFFFFE;
    // Ids above this (other than NO_ID) are logged when set.
    static constexpr uint32_t MAX_VALID_ID = 0x7FFFFFFF;

    static constexpr int8_t CONST_LINK_DIR_IN = -1;
    static constexpr int8_t CONST_LINK_DIR_NONE = 0;
    static constexpr int8_t CONST_LINK_DIR_OUT = 1;
    // The change-list value of a pair that had no link.
    static constexpr int8_t LINK_STATE_NONE = 2;

    // The flag word.
    static constexpr uint32_t FLAG_DISABLED = 0x1;
    static constexpr uint32_t FLAG_IN_WORLD = 0x2;
    static constexpr uint32_t FLAG_RUNTIME = 0x4;
    static constexpr uint32_t FLAG_APPLY_TO_LINKED = 0x8;
    static constexpr uint32_t FLAG_SELF_RESET = 0x10;
    static constexpr uint32_t FLAG_LOCKED = 0x20;
    static constexpr uint32_t FLAG_CROSS_CELLS = 0x40;
    static constexpr uint32_t FLAG_AVOID_CLIPPER = 0x80;
    static constexpr uint32_t FLAG_ADVANCE_TIME = 0x400;
    static constexpr uint32_t FLAG_EVENT_TO_LINKED = 0x1000;
    static constexpr uint32_t FLAG_PREFAB_LEFTOVER = 0x4000;
    static constexpr uint32_t FLAG_TRANSFORM_LINK_UPDATE = 0x8000;
    static constexpr uint32_t FLAG_FORCE_SIMPLIFIED_RAYCAST = 0x10000;
    static constexpr uint32_t FLAG_FRIENDLY = 0x20000;
    static constexpr uint32_t FLAG_AIM_TO = 0x40000;
    static constexpr uint32_t EXPORT_FLAGS_SHIFT = 24;
    static constexpr uint32_t EXPORT_FLAGS_MASK = 0xFF000000;
    // Export bits (in the export byte): PC, PS2, Xbox 360 and PS3, Wii, and the default bit.
    static constexpr uint32_t EXPORT_PC = 0x1;
    static constexpr uint32_t EXPORT_PS2 = 0x2;
    static constexpr uint32_t EXPORT_XBOX360_PS3 = 0x4;
    static constexpr uint32_t EXPORT_WII = 0x8;
    // A new object: all five export bits, nothing else.
    static constexpr uint32_t INITIAL_FLAGS = 0x1F000000;

    // Record reader limits: the longest name that GetScriptName copies.
    static constexpr uint32_t SCRIPT_NAME_BUFFER = 260;
    // ToString's buffer: enough for the format with a name up to SCRIPT_NAME_BUFFER characters;
    // longer names are cut.
    static constexpr uint32_t TO_STRING_BUFFER = 320;
    // Levels at or below this version carry no property arrays.
    static constexpr uint32_t LAST_VERSION_WITHOUT_PROPERTIES = 36;

    BaseObject();
    ~BaseObject() override;
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    // ---- scClass
    bool OnEvent(const char* event, scClass* sender) override;
    bool IsEventHandled(const char* event) override;
    bool GetScriptName(char* buffer) const override;
    void Lock() override;
    void Unlock() override;
    void scCreate() override;
    void scRelease() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    bool ShouldSave() const override;

    // ---- Level object
    // The name of the object's script class ("Actor", "RadialTrigger", ...).
    virtual const char* getObjTypeName() = 0;
    // Re-numbers the object and its links for a merge: ids holds every id read from the file,
    // offset moves them (see BaseObjectLinks.cpp).
    virtual void Reindex(const SimpleListDynamic<int32_t, 4, 0>& ids, int32_t offset);
    virtual void Enable(bool enable);
    virtual void Activate();
    virtual void Deactivate();
    virtual bool IgnoreScriptOnClient();
    virtual void AdvanceTime(float seconds);
    virtual void AfterAdvanceTime();
    virtual void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out);
    virtual bool NeedDirectionalLinks() const;
    virtual void UnlinkObject(uint32_t id);
    virtual void LinkObject(uint32_t id, int8_t direction);
    virtual void ResetLinkList();
    virtual void Initialize();
    virtual void PostInitialize();
    virtual void Reset();
    // Reads the level-object record from the current chunk; 0 when it read whole, -1 when the
    // record is malformed (the caller then drops the object).
    virtual int LoadPhase1(UChunkFile* file, uint32_t version);
    virtual int LoadPhase2();
    // Writes the level-object record into the chunk being written; 0.
    virtual int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options);
    virtual void postLoadUpdate();
    virtual int SaveState(uint32_t kind, uint8_t* buffer, int32_t& size);
    virtual int LoadStatePhase1(uint32_t kind, uint8_t* buffer, int32_t& size);
    virtual void LoadStatePhase2();
    // "Name: \"%s\"  ID: %d" into the buffer of `size` bytes (cut to fit); returns the buffer.
    virtual char* ToString(char* buffer, uint32_t size = TO_STRING_BUFFER) const;
    virtual BaseObject* DynamicCast(uint32_t type);
    // This object as a transform object, or null: what a dynamic_cast answers, for the paths that
    // ask every frame.
    virtual TransformObject* AsTransformObject() { return nullptr; }
    virtual void Destructor();
    virtual void RemoveFromWorld();
    virtual void AddToWorld();
    virtual asAbstractAnimableObject* GetAnimableObject();
    virtual void SetPhySyncDelay(int32_t delay);
    virtual int32_t GetPhySyncDelay();
    virtual bool IsPrefab() const;
    // The placed prefab this object belongs to (its owner, when that is one); null otherwise.
    virtual PrefabPosition* GetOwnerPrefab();
    // The batch that steps this object with others of its kind in the world's pass
    // (AdvanceBatch.h); none for most objects, which the world steps one by one.
    virtual tvk::AdvanceBatch* GetAdvanceBatch() { return nullptr; }

    // ---- Identity and the id registry
    void SetID(uint32_t id);
    void setId(const uint32_t& id) { SetID(id); }
    void GenerateID();
    uint32_t GetID() const { return m_id; }
    uint32_t getId() const { return m_id; }
    uint32_t GetType() const { return m_type; }
    void SetType(uint32_t type) { m_type = type; }

    static BaseObject* GetObjectFromID(uint32_t id);
    // The object registered under the id when it is of the class of `type` (DynamicCast), else
    // null: the lookup for object references read from files and saves.
    static BaseObject* GetObjectFromID(uint32_t id, uint32_t type);
    static BaseObject* FindObjectPtr(void* p);
    static int32_t EnumObjectCount();
    static BaseObject* GetFirstObject();
    static BaseObject* GetNextObject();
    static void ResetIDGenerator();
    static void SetLastObjectID(uint32_t id) { s_last_object_id = id; }
    static uint32_t GetLastObjectID() { return s_last_object_id; }
    static void ResetIDList();
    static void EmptyHashTables();
    static IdTable& GetIDHashTable() { return s_ids; }
    static NameTable& GetNameHashTable() { return s_names; }
    static void DestroyAllLists();
    static bool HasValidID() { return s_has_valid_id; }
    static void SetHasValidID(bool valid) { s_has_valid_id = valid; }

    // ---- Names
    void SetName(const char* name);
    void set_Name(const baseString& name) { SetName(name.c_str()); }
    const char* GetName() const;
    baseString get_Name() const;

    static BaseObject* GetByName(int32_t index, const char* name);
    static int32_t CountByName(const char* name);
    static BaseObject* FindObject(const char* name, BaseObject* linked_to, uint32_t type);
    static int32_t FindAllObjects(const char* name, SimpleListDynamic<BaseObject*, 4, 0>& out, BaseObject* linked_to,
                                  uint32_t type);

    // ---- Links
    int32_t GetLinkedObjectsCount() const { return m_links.GetCount(); }
    int32_t GetLinkedObjectID(int32_t index) const;
    int32_t GetLinkHelperID(int32_t index) const;
    int8_t GetLinkDirection(int32_t index) const;
    BaseObject* GetLinkedObject(int32_t index);
    BaseObject* GetLinkHelper(int32_t index);
    int32_t FindLinkedObject(uint32_t id) const;
    int32_t FindLinkedHelperObject(uint32_t id) const;
    void SetLinkHelperID(int32_t index, uint32_t id);
    BaseObject* GetLinkedWithName(const char* name, int32_t index);
    int32_t GetLinkedWithNameCount(const char* name);
    void ActivateLinked();
    void DeactivateLinked();
    void EnableLinked(bool enable);
    void SendEventToLinkedObjects(const char* event, scClass* sender);
    const SimpleListStatic<LinkData>& GetLinkList() const { return m_links; }
    void SetLinkList(const SimpleListStatic<LinkData>& links) { m_links = links; }

    // Script link editing: A links (or unlinks) B on both sides, recording the pair's state from
    // before the first change so that ResetLinks can restore it.
    void CreateLink(BaseObject* other, int8_t direction);
    void DestroyLink(BaseObject* other);
    static void AddLinkToChangeList(uint32_t a, uint32_t b, int8_t direction);
    static void ResetLinks();

    // ---- Flags
    void SetFlag(uint32_t mask) { WriteFlags(m_flags | mask); }
    void ClearFlag(uint32_t mask) { WriteFlags(m_flags & ~mask); }
    bool IsSet(uint32_t mask) const { return (m_flags & mask) != 0; }
    uint32_t GetFlags() const { return m_flags; }

    void SetEnabled(bool enable) { Enable(enable); }
    bool IsEnabled() const { return !IsSet(FLAG_DISABLED); }
    bool GetEnabled() const { return IsEnabled(); }
    bool IsInWorld() const { return IsSet(FLAG_IN_WORLD); }
    bool IsRuntime() const { return IsSet(FLAG_RUNTIME); }
    void SetApplyToLinked(bool on) { Assign(FLAG_APPLY_TO_LINKED, on); }
    bool GetApplyToLinked() const { return IsSet(FLAG_APPLY_TO_LINKED); }
    void SetSelfReset(bool on) { Assign(FLAG_SELF_RESET, on); }
    void SetCrossCells(bool on) { Assign(FLAG_CROSS_CELLS, on); }
    bool GetCrossCells() const { return IsSet(FLAG_CROSS_CELLS); }
    // Sets or clears the avoid-clipper bit on the object and every object reached through its
    // outgoing links (each object once, so a cycle of links ends).
    void SetAvoidClipper() { SetAvoidClipperRecursive(true); }
    void ClearAvoidClipper() { SetAvoidClipperRecursive(false); }
    bool GetAvoidClipper() const { return IsSet(FLAG_AVOID_CLIPPER); }
    void SetEventToLinked(bool on) { Assign(FLAG_EVENT_TO_LINKED, on); }
    bool GetEventToLinked() const { return IsSet(FLAG_EVENT_TO_LINKED); }
    void SetForceSimplifiedRaycast(bool on) { Assign(FLAG_FORCE_SIMPLIFIED_RAYCAST, on); }
    bool GetForceSimplifiedRaycast() const { return IsSet(FLAG_FORCE_SIMPLIFIED_RAYCAST); }
    void SetIsFriendly(bool on) { Assign(FLAG_FRIENDLY, on); }
    bool GetIsFriendly() const { return IsSet(FLAG_FRIENDLY); }
    void SetAimTo(bool on) { Assign(FLAG_AIM_TO, on); }
    bool GetAimTo() const { return IsSet(FLAG_AIM_TO); }
    uint32_t GetExportFlags() const { return m_flags >> EXPORT_FLAGS_SHIFT; }
    void SetExportFlags(uint32_t flags)
    {
        WriteFlags((m_flags & ~EXPORT_FLAGS_MASK) | ((flags & 0xFF) << EXPORT_FLAGS_SHIFT));
    }

    // Whether the object belongs to the platform being built or run (see BaseObject.cpp).
    bool IsForPlatform() const;
    bool IsForEditorPlatform(bool flag) const;

    // ---- Owner and companions
    void SetOwner(BaseObject* owner) { m_owner = owner; }
    BaseObject* GetOwner() const { return m_owner; }
    void SetNetObject(NetObject* object) { m_net_object = object; }
    NetObject* GetNetObject() const { return m_net_object; }
    void SetEditorObject(void* object) { m_editor_object = object; }
    void* GetEditorObject() const { return m_editor_object; }
    void setTypeName(const char* name) { m_type_name = name; }
    const char* getTypeName() const { return m_type_name.c_str(); }
    const baseString& getTypeNameS() const { return m_type_name; }

    // ---- Properties
    bool hasProperty(const baseString& name) const { return m_properties.hasProperty(name); }
    void getPropertiesValueMap(tvk::PropertyValueMap& out) { m_properties.getValueMap(out); }
    void setPropertiesValueMap(const tvk::PropertyValueMap& values) { m_properties.setValueMap(values); }
    bool setFloatProperty(const char* name, float value, OrrimPropertyTable::FloatSlot& slot)
    {
        return m_properties.setFloat(name, value, slot);
    }

    // ---- Scripts
    void loadScript(const char* file, bool replace);
    // The setters store only where the session lets this machine run that script (authority,
    // or client / editor build).
    void setAuthorityScriptFile(const baseString& file);
    baseString getAuthorityScriptFile() const { return m_authority_script_file; }
    void setClientScriptFile(const baseString& file);
    baseString getClientScriptFile() const { return m_client_script_file; }
    luaScript* GetScript() const { return m_script; }

    static BaseObject* GetReceiver() { return s_receiver; }
    static void SetReceiver(BaseObject* receiver) { s_receiver = receiver; }

    // Declares the script class "BaseObject" (the engine's registration table runs it).
    static void DeclareScriptClass();
    // Gives the script runtime its view of level objects as the owners of scripts (their ids,
    // their script values, Class:this()). A full world installs it, and so does every level object
    // that makes itself a script: from then on every script owner is a level object.
    static void InstallScriptOwnerHooks();

    // ---- Creation through the object factory
    static BaseObject* CreateObjectFromType(uint32_t type);
    static BaseObject* CreateRuntime(uint32_t type);

    // ---- The current world and other switches
    static void SetWorld(World* world) { s_world = world; }
    static World* GetWorld() { return s_world; }
    static bool IsReseting() { return s_is_reseting; }
    static void SetIsReseting(bool reseting) { s_is_reseting = reseting; }
    static void SetLoadingState(bool loading) { s_is_loading = loading; }
    static bool IsLoading() { return s_is_loading; }
    static void SetScriptManagerRegistration(bool on) { s_script_manager_registration = on; }
    static bool IsScriptManagerRegistration() { return s_script_manager_registration; }
    static int32_t GetObjectsSize() { return s_objects_size; }
    static void ResetObjectsSize() { s_objects_size = 0; }

    // Every class-wide static back to its first value (registry, names, change list, switches,
    // scratch lists, property registry untouched while objects hold descriptors). For tests, with
    // no object alive.
    static void ResetStatics();

    // Scratch lists for object queries; contents valid only inside one call.
    static SimpleListDynamic<BaseObject*, 4, 0> s_base_object_list;
    static SimpleListDynamic<RenderableObject*, 4, 0> s_renderable_object_list;

protected:
    virtual int GetInternalParameter(int32_t index, char* buffer) const;
    virtual int SetInternalParameter(int32_t index, const char* value);
    // The disabled bit of the flag word changed (by any of its writers: Enable, the flag
    // operations, a loaded state), for an object that keeps a copy of it.
    virtual void OnEnabledChanged() {}

    OrrimPropertyTable& GetPropertyTable() { return m_properties; }

private:
    friend class World;

    void Assign(uint32_t mask, bool on) { on ? SetFlag(mask) : ClearFlag(mask); }
    // Every write of the flag word goes through here.
    void WriteFlags(uint32_t flags)
    {
        const bool enabled_changed = ((flags ^ m_flags) & FLAG_DISABLED) != 0;
        m_flags = flags;
        if (enabled_changed) OnEnabledChanged();
    }
    void ResolveLinkPointers();
    void SetAvoidClipperRecursive(bool on);
    // Runs the step (Activate or Deactivate) on every resolved linked object, one step along.
    void PassAlongLinks(void (BaseObject::*step)());
    // The link's partner when it is resolved and still the object registered under its id.
    BaseObject* ResolvedPartner(int32_t index) const;
    // Sets or clears the script global named like the object.
    void PublishScriptGlobal();
    void ClearScriptGlobal();
    // Loads the file through the script files and drops the reference, so that loadScript finds
    // it.
    static void PreloadScriptFile(const baseString& file);
    // Hands the script back to the script manager; the object is left without one.
    void DestroyScript();
    void DeclareProperties();

    // Property accessors of the three BaseObject properties.
    static void SetExportPlatform(void* object, const uint32_t* value);
    static uint32_t GetExportPlatform(void* object);
    static void SetAuthorityScriptProperty(void* object, const baseString* value);
    static baseString GetAuthorityScriptProperty(void* object);
    static void SetClientScriptProperty(void* object, const baseString* value);
    static baseString GetClientScriptProperty(void* object);

    OrrimPropertyTable m_properties;
    NameTable::Node* m_name = nullptr;
    uint32_t m_id = NO_ID;
    SimpleListStatic<LinkData> m_links;
    uint32_t m_type = 0;
    uint32_t m_flags = INITIAL_FLAGS;
    BaseObject* m_owner = nullptr;
    NetObject* m_net_object = nullptr;
    void* m_editor_object = nullptr;
    luaScript* m_script = nullptr;
    baseString m_type_name;
    baseString m_authority_script_file;
    baseString m_client_script_file;
    // True while the object forwards an event to its linked objects: an event coming back to it
    // through a cycle of links is handled, not forwarded again.
    bool m_forwarding_event = false;

    static IdTable s_ids;
    static NameTable s_names;
    static uint32_t s_last_object_id;
    static bool s_has_valid_id;
    static bool s_script_manager_registration;
    static World* s_world;
    static bool s_is_reseting;
    static bool s_is_loading;
    static int32_t s_objects_size;
    static BaseObject* s_receiver;
    static Map<uint64_t, int8_t> s_changed_links;
};
