// World: construction and teardown, the object registry and the per-frame object pass.
#include "world/World.h"

#include <algorithm>
#include <unordered_set>

#include "objects/BaseObject.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "physics/PhyWorld.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"

World* g_world = nullptr;

World::World(bool full) : m_full(full)
{
    if (m_full) {
        BaseObject::InstallScriptOwnerHooks();
        BaseObject::ResetIDGenerator();
        BaseObject::SetWorld(this);
        g_world = this;
    }
}

World::~World()
{
    // The world owns its objects. They are taken out of every list first, so that deleting them
    // does not walk the lists once per object.
    std::unordered_set<BaseObject*> owned;
    SimpleListDynamic<BaseObject*, 4, 0> doomed;
    // Room for every object at once: growing a few entries at a time would copy the list once per
    // few objects.
    const int32_t count = m_objects.GetCount() + m_reset_bin.GetCount();
    owned.reserve(size_t(count));
    doomed.Resize(count);
    const auto take = [&](BaseObject* object) {
        if (object && owned.insert(object).second) doomed.Add(object);
    };
    for (BaseObject* object : m_objects) take(object);
    for (BaseObject* object : m_reset_bin) take(object);
    for (BaseObject* object : m_advance_list) object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    m_objects.Free();
    m_loaded_objects.Free();
    m_reset_bin.Free();
    m_advance_list.Free();
    m_pending_removals.Free();
    for (BaseObject* object : doomed) {
        object->ClearFlag(BaseObject::FLAG_IN_WORLD | BaseObject::FLAG_ADVANCE_TIME);
        object->Destructor();
        delete object;
    }
    if (m_full) {
        PrefabTemplate::DestroyAll();
        PrefabPosition::DestroyAll();
    }
    if (BaseObject::GetWorld() == this) BaseObject::SetWorld(nullptr);
    if (g_world == this) g_world = nullptr;
}

World* World::GetWorld() { return g_world; }

// ---- Objects ------------------------------------------------------------------------------------

void World::AddObjectToWorld(BaseObject* object, bool)
{
    if (!object || object->IsInWorld()) return;  // never twice in the list
    object->AddToWorld();
    m_objects.Add(object);
    const uint32_t id = object->GetID();
    for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
        BaseObject* partner = GetObjectByID(uint32_t(object->GetLinkedObjectID(i)));
        if (partner && partner != object) partner->LinkObject(id, int8_t(-object->GetLinkDirection(i)));
    }
}

void World::RemoveObjectFromWorld(BaseObject* object, bool leave_advance_list)
{
    if (!object) return;
    if (object->IsInWorld()) {
        object->RemoveFromWorld();
        m_objects.Remove(object);
        // Objects made at run time are never among the level's loaded objects.
        if (!object->IsRuntime()) m_loaded_objects.Remove(object);
        const uint32_t id = object->GetID();
        // A partner's UnlinkObject may change this object's links too: look at each step again.
        for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
            BaseObject* partner = GetObjectByID(uint32_t(object->GetLinkedObjectID(i)));
            if (partner && partner != object) partner->UnlinkObject(id);
        }
    }
    if (leave_advance_list) UnregisterObjectFromAdvanceTime(object);
}

void World::RegisterObjectToAdvanceTime(BaseObject* object)
{
    if (!object) return;
    if (m_in_object_pass) m_pending_removals.RemoveAt(m_pending_removals.Find(object));
    if (object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) return;
    object->SetFlag(BaseObject::FLAG_ADVANCE_TIME);
    m_advance_list.Add(object);
}

void World::UnregisterObjectFromAdvanceTime(BaseObject* object)
{
    if (!object || !object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) return;
    if (m_in_object_pass) {
        m_pending_removals.Add(object);
        return;
    }
    object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    m_advance_list.Remove(object);
}

bool World::IsObjectInAdvanceTime(BaseObject* object) const
{
    return object && object->IsSet(BaseObject::FLAG_ADVANCE_TIME);
}

void World::AddToResetBin(BaseObject* object)
{
    if (object && m_reset_bin.Find(object) < 0) m_reset_bin.Add(object);
}

void World::ReserveObjects(int32_t additional)
{
    const int32_t needed = m_objects.GetCount() + (additional > 0 ? additional : 0);
    if (needed > m_objects.GetCapacity()) m_objects.Resize(std::max(needed, 2 * m_objects.GetCapacity()));
}

BaseObject* World::GetObjectByID(uint32_t id) const { return BaseObject::GetObjectFromID(id); }

BaseObject* World::ObjectByName(int32_t index, const char* name) const { return BaseObject::GetByName(index, name); }

int32_t World::CountByName(const char* name) const { return name ? BaseObject::CountByName(name) : 0; }

void World::ForgetObject(BaseObject* object)
{
    if (!object) return;
    RemoveObjectFromWorld(object, false);
    // Only a registered object is in the advance list (or waits for its deferred removal).
    const int32_t index = object->IsSet(BaseObject::FLAG_ADVANCE_TIME) ? m_advance_list.Find(object) : -1;
    if (index >= 0) {
        m_advance_list.RemoveAt(index);
        if (index <= m_pass_index) --m_pass_index;
    }
    object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    // Entries of the lists that are being walked become empty slots instead of moving the walk.
    for (BaseObject*& entry : m_pending_removals)
        if (entry == object) entry = nullptr;
    for (BaseObject*& entry : m_reset_bin)
        if (entry == object) entry = nullptr;
}

void World::DestroyObject(BaseObject* object)
{
    RemoveObjectFromWorld(object, true);
    object->Destructor();
    delete object;
}

// ---- Per frame ----------------------------------------------------------------------------------

void World::Pause(bool pause)
{
    if (m_clock.GetTimePause() != pause) {
        m_clock.SetTimePause(pause);
        // Two advances at once, so that the paused interval never reaches the next step.
        if (!pause) {
            m_clock.AdvanceTime();
            m_clock.AdvanceTime();
        }
    }
    m_paused = pause;
}

void World::AdvanceTime()
{
    if (m_paused) return;
    m_clock.AdvanceTime();
    const float step = m_clock.GetTimeDelta();
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->advanceTime(step);

    m_pending_removals.Clear();
    m_in_object_pass = true;
    for (m_pass_index = 0; m_pass_index < m_advance_list.GetCount(); ++m_pass_index)
        m_advance_list[m_pass_index]->AdvanceTime(step);
    // Objects move their keyframed bodies before the step and read their dynamic ones after it.
    if (PhyWorld* physics = PhyWorld::GetExisting()) physics->Step(step);
    for (m_pass_index = 0; m_pass_index < m_advance_list.GetCount(); ++m_pass_index)
        m_advance_list[m_pass_index]->AfterAdvanceTime();
    m_pass_index = -1;
    m_in_object_pass = false;
    ApplyPendingRemovals();

    EmptyResetBin();

    if (m_first_advance) {
        CallLevelScriptsMain();
        m_first_advance = false;
    }
}

void World::postLoadUpdate()
{
    m_in_object_pass = true;
    for (m_pass_index = 0; m_pass_index < m_advance_list.GetCount(); ++m_pass_index)
        m_advance_list[m_pass_index]->postLoadUpdate();
    m_pass_index = -1;
    m_in_object_pass = false;
    ApplyPendingRemovals();
}

void World::ApplyPendingRemovals()
{
    for (BaseObject* object : m_pending_removals) {
        if (!object || !object->IsSet(BaseObject::FLAG_ADVANCE_TIME)) continue;
        object->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
        m_advance_list.Remove(object);
    }
    m_pending_removals.Clear();
}

void World::EmptyResetBin()
{
    // An object's Destructor hook may put further objects in the bin: the count is read each step.
    for (int32_t i = 0; i < m_reset_bin.GetCount(); ++i) {
        BaseObject* object = m_reset_bin[i];
        m_reset_bin[i] = nullptr;
        if (object) DestroyObject(object);
    }
    m_reset_bin.Clear();
}

void World::CallLevelScriptsMain()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    if (!scripts) return;
    const int32_t count = m_objects.GetCount();
    for (int32_t i = 0; i < count && i < m_objects.GetCount(); ++i) {
        luaScript* script = scripts->getScript(m_objects[i]);
        if (!script) continue;
        script->callMain();
        // The main function may have destroyed the script (or its object): look again.
        if (i < m_objects.GetCount() && (script = scripts->getScript(m_objects[i]))) script->callClientMain();
    }
}
