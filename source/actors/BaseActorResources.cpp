// BaseActor: loading and unloading the actor's resources, the shared load group of a frame, and
// the per-frame advance and its statistics.
#include "actors/BaseActor.h"

#include "anim/asActorAnimationMixer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/ResourceManager.h"
#include "foundation/CRC32.h"

uint32_t BaseActor::s_loadGroup = ResourceLoader::INVALID_GROUP_ID;

namespace {

// Whether the resource manager loads and unloads resources while the game runs.
bool ResourcesStream()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

}  // namespace

bool BaseActor::LoadResources() { return m_resource_module.LoadResources(); }

bool BaseActor::UnloadResources() { return ResourcesStream() && m_resource_module.UnloadResources(); }

void BaseActor::ResetLoadGroup() { s_loadGroup = ResourceLoader::INVALID_GROUP_ID; }

uint32_t BaseActor::GetLoadGroup()
{
    if (s_loadGroup == ResourceLoader::INVALID_GROUP_ID) {
        if (ResourceManager* manager = ResourceManager::getInstance())
            s_loadGroup = manager->getResourceLoader().createLoadGroup(CalcStringCRC32("ActorStream"), 0, true);
    }
    return uint32_t(s_loadGroup);
}

void BaseActor::AdvanceTime(float seconds)
{
    if (m_hidden) return;
    if (m_dead_body_timer >= 0.0f) {
        m_dead_body_timer += seconds;
        if (m_dead_body_timer > m_dead_body_min_visible_time) {
            m_dead_body_timer = -1.0f;
            AddDeadBody();
        }
    }
    asAbstractAnimableObject* chain = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (auto* physical = chain ? dynamic_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr) {
        if (physical->IsAllKeyframed())
            ++s_keyframed_actors;
        else if (physical->IsAllDynamic())
            ++s_dynamic_actors;
        else
            ++s_blended_actors;
    }
    // The triggers are left to the subclass's frame, which checks them at its own step: checked
    // here as well, an actor would be "in the area" twice a frame.
}

void BaseActor::AfterAdvanceTime()
{
    ControllableObject::AfterAdvanceTime();
    s_loadGroup = ResourceLoader::INVALID_GROUP_ID;
}
