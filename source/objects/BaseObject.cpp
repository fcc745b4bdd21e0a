// BaseObject: construction and destruction, identity, names, flags, platform filters and the
// class-wide statics. Links are in BaseObjectLinks.cpp, the level record in BaseObjectRecord.cpp,
// the save state in BaseObjectState.cpp, scripts and events in BaseObjectScript.cpp.
#include "objects/BaseObject.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabPosition.h"
#include "world/World.h"

BaseObject::IdTable BaseObject::s_ids;
BaseObject::NameTable BaseObject::s_names;
uint32_t BaseObject::s_last_object_id = 0;
// While this is false, SetID stores ids without entering them in s_ids, so GetObjectFromID does
// not find those objects and two objects may carry the same id.
bool BaseObject::s_has_valid_id = true;
bool BaseObject::s_script_manager_registration = true;
World* BaseObject::s_world = nullptr;
bool BaseObject::s_is_reseting = false;
bool BaseObject::s_is_loading = false;
int32_t BaseObject::s_objects_size = 0;
BaseObject* BaseObject::s_receiver = nullptr;
Map<uint64_t, int8_t> BaseObject::s_changed_links{4};
SimpleListDynamic<BaseObject*, 4, 0> BaseObject::s_base_object_list;
SimpleListDynamic<RenderableObject*, 4, 0> BaseObject::s_renderable_object_list;

BaseObject::BaseObject()
{
    m_properties.setObj(this);
    DeclareProperties();
}

BaseObject::~BaseObject()
{
    // A deleted object must not stay in any of the world's lists, the reset bin included (an
    // object may be binned after it left the world): the world would use it afterwards.
    if (s_world) s_world->ForgetObject(this);

    // The registry entry goes whatever the id switch says: a registered object that is deleted
    // while ids are not being registered must not leave its pointer behind.
    BaseObject* registered = nullptr;
    // The entry is removed only when it points to this object: another one may be registered under
    // the same id, and its entry must stay.
    if (m_id != NO_ID && s_ids.Find(m_id, registered) && registered == this) s_ids.Remove(m_id);
    m_id = NO_ID;

    if (m_name) {
        // The script global goes before the name's table entry, the same order as in SetName.
        ClearScriptGlobal();
        s_names.Remove(m_name);
        m_name = nullptr;
    }
    if (s_receiver == this) s_receiver = nullptr;
    // The deletion of any object frees this shared list, so a walk over it must not delete objects
    // on the way.
    s_renderable_object_list.Free();
    DestroyScript();
}

// ---- scClass ----------------------------------------------------------------------------------

bool BaseObject::IsEventHandled(const char*) { return false; }

// The buffer must hold SCRIPT_NAME_BUFFER characters. The answer is true only when the object's
// own name was copied; an unnamed object, or one whose name does not fit with its zero byte, gets
// a text made from its id, such as "[object - 12]", and false.
bool BaseObject::GetScriptName(char* buffer) const
{
    const char* name = GetName();
    if (name && std::strlen(name) < SCRIPT_NAME_BUFFER) {
        std::memcpy(buffer, name, std::strlen(name) + 1);
        return true;
    }
    std::snprintf(buffer, SCRIPT_NAME_BUFFER, "[object - %d]", int32_t(m_id));
    return false;
}

void BaseObject::Lock() { SetFlag(FLAG_LOCKED); }
void BaseObject::Unlock() { ClearFlag(FLAG_LOCKED); }
// An object created by a script counts as a runtime one, which ShouldSave keeps out of the save.
void BaseObject::scCreate() { SetFlag(FLAG_RUNTIME | FLAG_SELF_RESET); }

// Deletes the object, so it must come from the heap, and no pointer to it may be used after the
// call.
void BaseObject::scRelease()
{
    if (s_world) s_world->RemoveObjectFromWorld(this, true);
    delete this;
}

bool BaseObject::ShouldSave() const { return !IsSet(FLAG_RUNTIME); }

// ---- Default virtual operations ---------------------------------------------------------------

void BaseObject::Enable(bool enable) { Assign(FLAG_DISABLED, !enable); }
bool BaseObject::IgnoreScriptOnClient() { return false; }
void BaseObject::AdvanceTime(float) {}
void BaseObject::AfterAdvanceTime() {}
void BaseObject::GetParameterValues(const char*, SimpleListDynamic<const char*, 4, 0>&) {}
bool BaseObject::NeedDirectionalLinks() const { return false; }
void BaseObject::PostInitialize() {}
void BaseObject::postLoadUpdate() {}
int BaseObject::SaveState(uint32_t, uint8_t*, int32_t&) { return 0; }
int BaseObject::LoadStatePhase1(uint32_t, uint8_t*, int32_t& size) { return size; }
void BaseObject::LoadStatePhase2() {}

// A text longer than the buffer is cut and still terminated; the buffer itself is the answer, so
// that the call can stand inside a log line.
char* BaseObject::ToString(char* buffer, uint32_t size) const
{
    if (!buffer || size == 0) return buffer;
    std::snprintf(buffer, size, "Name: \"%s\"  ID: %d", GetSafeString(GetName()), int32_t(m_id));
    return buffer;
}

// Answers for the base type alone. GetObjectFromID with a type relies on this call, so a null here
// reads there as no such object.
BaseObject* BaseObject::DynamicCast(uint32_t type) { return type == OT_BASE_OBJECT ? this : nullptr; }
void BaseObject::Destructor() {}
// Only the flag changes: the object stays in the id table, but GetFirstObject and GetNextObject
// pass over it from now on.
void BaseObject::RemoveFromWorld() { ClearFlag(FLAG_IN_WORLD); }
void BaseObject::AddToWorld() { SetFlag(FLAG_IN_WORLD); }
asAbstractAnimableObject* BaseObject::GetAnimableObject() { return nullptr; }
void BaseObject::SetPhySyncDelay(int32_t) {}
int32_t BaseObject::GetPhySyncDelay() { return 1; }
// True for an object that a prefab position owns; the prefab position itself does not count by its
// own type.
bool BaseObject::IsPrefab() const { return m_owner && m_owner->GetType() == OT_PREFAB_POSITION; }

// The owner's class is asked, not only its type field (which a level record sets).
PrefabPosition* BaseObject::GetOwnerPrefab()
{
    return IsPrefab() ? dynamic_cast<PrefabPosition*>(m_owner) : nullptr;
}
int BaseObject::GetInternalParameter(int32_t, char*) const { return -1; }
int BaseObject::SetInternalParameter(int32_t, const char*) { return -1; }

// ---- Identity -----------------------------------------------------------------------------------

void BaseObject::SetID(uint32_t id)
{
    // An id out of range is only logged; the rest of the method takes it like any other.
    if (id > MAX_VALID_ID && id != NO_ID) {
        _LOG(0, 0, 0, "Invalid baseobject id found : 0x%x is beyond allowed range (address 0x%x)", id,
             uint32_t(reinterpret_cast<uintptr_t>(this)));
    }
    BaseObject* registered = nullptr;
    if (!s_has_valid_id) {
        // The registration follows the id: an entry left under the old id would outlive the object.
        if (m_id != NO_ID && s_ids.Find(m_id, registered) && registered == this) s_ids.Remove(m_id);
        m_id = id;
        return;
    }
    BaseObject* other = nullptr;
    // When another object holds the id, this one keeps the id it had. The caller gets no answer
    // about it, only the log line, and must compare GetID-style state itself if it matters.
    if (id != NO_ID && s_ids.Find(id, other) && other != this) {
        char mine[TO_STRING_BUFFER];
        char theirs[TO_STRING_BUFFER];
        _LOG(0, 0, 0, "Object with same ID already exists.\n\tThis object: %s\n\tOther object: %s", ToString(mine),
             other->ToString(theirs));
        return;
    }
    if (m_id != NO_ID && s_ids.Find(m_id, registered) && registered == this) s_ids.Remove(m_id);
    m_id = id;
    // The old entry is gone by now, so an object is never registered under two ids through this
    // method. NO_ID is stored but not registered.
    if (id != NO_ID) s_ids.Set(id, this);
}

void BaseObject::GenerateID()
{
    uint32_t candidate = s_last_object_id;
    BaseObject* taken = nullptr;
    do {
        // Counts up from the last id given and skips those in use: after 41, with 42 and 43 taken,
        // the result is 44. At MAX_GENERATED_ID it starts again at 1, so 0 is never generated.
        candidate = (candidate == NO_ID || candidate >= MAX_GENERATED_ID) ? 1 : candidate + 1;
    } while (s_ids.Find(candidate, taken));
    // Kept apart from the table, so that the next call moves on even while SetID registers
    // nothing.
    s_last_object_id = candidate;
    SetID(candidate);
}

BaseObject* BaseObject::GetObjectFromID(uint32_t id)
{
    BaseObject* object = nullptr;
    return s_ids.Find(id, object) ? object : nullptr;
}

BaseObject* BaseObject::GetObjectFromID(uint32_t id, uint32_t type)
{
    BaseObject* object = GetObjectFromID(id);
    return object ? object->DynamicCast(type) : nullptr;
}

// Compares addresses and never reads through the pointer, so it can tell whether a pointer still
// belongs to a registered object. It walks the whole table, and the pointer must be the address of
// the BaseObject part.
BaseObject* BaseObject::FindObjectPtr(void* p)
{
    uint32_t id;
    BaseObject* object = nullptr;
    for (bool more = s_ids.GetFirst(id, object); more; more = s_ids.GetNext(id, object))
        if (object == p) return object;
    return nullptr;
}

int32_t BaseObject::EnumObjectCount()
{
    int32_t count = 0;
    uint32_t id;
    BaseObject* object = nullptr;
    for (bool more = s_ids.GetFirst(id, object); more; more = s_ids.GetNext(id, object)) ++count;
    return count;
}

BaseObject* BaseObject::GetFirstObject()
{
    uint32_t id;
    BaseObject* object = nullptr;
    for (bool more = s_ids.GetFirst(id, object); more; more = s_ids.GetNext(id, object))
        if (object->IsInWorld()) return object;
    return nullptr;
}

BaseObject* BaseObject::GetNextObject()
{
    uint32_t id;
    BaseObject* object = nullptr;
    // The id passed in is not set, so the place reached is the table's own and not the caller's.
    // Another walk over s_ids between GetFirstObject and this call, such as EnumObjectCount, would
    // disturb it.
    while (s_ids.GetNext(id, object))
        if (object->IsInWorld()) return object;
    return nullptr;
}

// Makes GenerateID go on above the ids in use: with 3, 7 and 20 registered the next one tried is
// 21. With an empty table it is 1.
void BaseObject::ResetIDGenerator()
{
    uint32_t largest = 0;
    uint32_t id;
    BaseObject* object = nullptr;
    for (bool more = s_ids.GetFirst(id, object); more; more = s_ids.GetNext(id, object))
        if (id != NO_ID && id > largest) largest = id;
    s_last_object_id = largest;
}

// The objects keep their m_id but can no longer be found by it. Their destructors cope, since they
// look for the entry before removing it.
void BaseObject::ResetIDList() { s_ids.Clear(); }

void BaseObject::EmptyHashTables()
{
    s_ids.Clear();
    s_names.Clear();
}

void BaseObject::DestroyAllLists()
{
    s_base_object_list.Free();
    s_renderable_object_list.Free();
}

// ---- Names --------------------------------------------------------------------------------------

void BaseObject::SetName(const char* name)
{
    // The object's own name goes with its table entry: keep a copy when asked to set it again.
    std::string own;
    // An address test, not a text one: only a caller that passes GetName () itself needs the copy,
    // as an equal text held elsewhere outlasts the removal.
    if (m_name && name == m_name->name) {
        own = name;
        name = own.c_str();
    }
    if (m_name) {
        ClearScriptGlobal();
        s_names.Remove(m_name);
        m_name = nullptr;
    }
    // A null name leaves the object unnamed, with its old entry and script global already gone.
    if (!name) return;
    // Names need not be unique: nothing here looks for another holder, and GetByName tells them
    // apart by index.
    m_name = s_names.Insert(name, this);
    PublishScriptGlobal();
}

const char* BaseObject::GetName() const { return m_name ? m_name->name : nullptr; }

baseString BaseObject::get_Name() const { return baseString(GetName()); }

// Index 0 is the first object of that name and n the n-th after it: with three called "door", 2
// gives the third and 3 gives null. A negative index gives the first only when Find also hands
// back a following node.
BaseObject* BaseObject::GetByName(int32_t index, const char* name)
{
    BaseObject* first = nullptr;
    NameTable::Node* next = nullptr;
    if (!name || !s_names.Find(name, first, next)) return nullptr;
    if (index == 0) return first;
    if (index < 0) return next ? first : nullptr;
    int32_t count = 0;
    // The nodes after the first match may carry other names, so each is compared before it counts.
    for (NameTable::Node* node = next; node; node = node->next)
        if (tvk::NamesEqualNoCase(node->name, name) && ++count == index) return node->value;
    return nullptr;
}

int32_t BaseObject::CountByName(const char* name)
{
    BaseObject* first = nullptr;
    NameTable::Node* next = nullptr;
    if (!name || !s_names.Find(name, first, next)) return 0;
    // Starts at 1 for the first match, which Find hands back apart from the nodes that follow it.
    int32_t count = 1;
    for (NameTable::Node* node = next; node; node = node->next)
        if (tvk::NamesEqualNoCase(node->name, name)) ++count;
    return count;
}

namespace {

// Type 0 matches everything. Otherwise the type must be equal; DynamicCast is not asked, so an
// object of a derived type does not match its base type.
bool TypeMatches(const BaseObject* object, uint32_t type) { return type == 0 || object->GetType() == type; }

// The three cases of the name searches; `take` receives each match in order and answers whether
// the search goes on.
template <class Take>
void SearchObjects(const char* name, BaseObject* linked_to, uint32_t type, Take take)
{
    if (linked_to) {
        // The object itself is tried before its links, by name alone: the type is not tested for
        // it, and without a name it is not offered.
        if (name && tvk::NamesEqualNoCase(name, linked_to->GetName()) && !take(linked_to)) return;
        for (int32_t i = 0; i < linked_to->GetLinkedObjectsCount(); ++i) {
            BaseObject* object = BaseObject::GetObjectFromID(uint32_t(linked_to->GetLinkedObjectID(i)));
            // A link may name an id that has no registered object; it is passed over.
            if (!object || !TypeMatches(object, type)) continue;
            if (name && !tvk::NamesEqualNoCase(object->GetName(), name)) continue;
            if (!take(object)) return;
        }
        return;
    }
    if (!name) {
        // With neither name nor type there is nothing to search for, so the result is empty and
        // not every object.
        if (type == 0) return;
        uint32_t id;
        BaseObject* object = nullptr;
        BaseObject::IdTable& ids = BaseObject::GetIDHashTable();
        for (bool more = ids.GetFirst(id, object); more; more = ids.GetNext(id, object))
            if (object->GetType() == type && !take(object)) return;
        return;
    }
    BaseObject* first = nullptr;
    BaseObject::NameTable::Node* next = nullptr;
    if (!BaseObject::GetNameHashTable().Find(name, first, next)) return;
    // The type is tested before take is called, so a first object of the wrong type does not end
    // the search; it goes on with the nodes after it.
    if (TypeMatches(first, type) && !take(first)) return;
    for (BaseObject::NameTable::Node* node = next; node; node = node->next)
        if (tvk::NamesEqualNoCase(node->name, name) && TypeMatches(node->value, type) && !take(node->value)) return;
}

}  // namespace

BaseObject* BaseObject::FindObject(const char* name, BaseObject* linked_to, uint32_t type)
{
    BaseObject* found = nullptr;
    SearchObjects(name, linked_to, type, [&](BaseObject* object) {
        found = object;
        // False ends the search at the first match.
        return false;
    });
    return found;
}

int32_t BaseObject::FindAllObjects(const char* name, SimpleListDynamic<BaseObject*, 4, 0>& out, BaseObject* linked_to,
                                   uint32_t type)
{
    SearchObjects(name, linked_to, type, [&](BaseObject* object) {
        out.Add(object);
        return true;
    });
    // Matches are appended, and the answer is the length of the whole list: a list that came in
    // with 2 objects and gains 3 gives 5. Clear it first to get the number of matches.
    return out.GetCount();
}

// ---- Platform filters ---------------------------------------------------------------------------

namespace {

// The export bit of a platform number; 0 for an unknown number.
uint32_t ExportBitOf(uint32_t platform)
{
    switch (platform) {
    case PLATFORM_PC: return BaseObject::EXPORT_PC;
    case PLATFORM_XBOX360:
    case PLATFORM_PS3: return BaseObject::EXPORT_XBOX360_PS3;
    case PLATFORM_PS2: return BaseObject::EXPORT_PS2;
    case PLATFORM_WII: return BaseObject::EXPORT_WII;
    default: return 0;
    }
}

}  // namespace

bool BaseObject::IsForPlatform() const
{
    if (g_is_creating_stream) {
        // While a stream is being created, the target platform's bit alone decides. A platform
        // without a bit falls through to the editor and PC tests below.
        if (const uint32_t bit = ExportBitOf(g_saving_platform)) return (GetExportFlags() & bit) != 0;
    }
    if (g_is_editor_version) return true;
    return (GetExportFlags() & EXPORT_PC) != 0;
}

bool BaseObject::IsForEditorPlatform(bool flag) const
{
    if (!g_is_editor_version) return true;
    // With the editor platform at -1, the flag chooses between testing the PC bit and accepting
    // every object. Any other negative number has no bit and so accepts none.
    if (g_editor_platform == -1) return flag ? (GetExportFlags() & EXPORT_PC) != 0 : true;
    const uint32_t bit = g_editor_platform < 0 ? 0 : ExportBitOf(uint32_t(g_editor_platform));
    return bit && (GetExportFlags() & bit) != 0;
}

// ---- Creation -----------------------------------------------------------------------------------

BaseObject* BaseObject::CreateObjectFromType(uint32_t type) { return ObjectFactory::getInstance().createObject(type); }

BaseObject* BaseObject::CreateRuntime(uint32_t type)
{
    BaseObject* object = CreateObjectFromType(type);
    // The flag keeps the object out of the save (see ShouldSave); a type the factory answers with
    // null is passed on as null.
    if (object) object->SetFlag(FLAG_RUNTIME);
    return object;
}

// ---- Statics ------------------------------------------------------------------------------------

void BaseObject::ResetStatics()
{
    EmptyHashTables();
    DestroyAllLists();
    s_changed_links.Clear();
    // With the id table emptied above, generated ids start again at 1.
    s_last_object_id = 0;
    s_has_valid_id = true;
    s_script_manager_registration = true;
    // Objects deleted after this no longer tell the world, as the destructor calls ForgetObject
    // only when s_world is set.
    s_world = nullptr;
    s_is_reseting = false;
    s_is_loading = false;
    s_objects_size = 0;
    s_receiver = nullptr;
}
