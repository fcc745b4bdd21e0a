#include "ai/behaviour/AIActionPoint.h"

#include <cstring>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "anim/asActorAnimationMixer.h"
#include "files/ResourceManager.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"

namespace {

bool AnimationsStreamed()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

}  // namespace

AIActionPoint::AIActionPoint()
{
    SetType(OT_AI_ACTION_POINT);
    DeclareActionPointProperties();
}

AIActionPoint::~AIActionPoint() = default;

BaseObject* AIActionPoint::createNew() { return new AIActionPoint(); }

void AIActionPoint::SetAnimXMLFileName(const char* name)
{
    if (name && name[0] != '\0' && std::strcmp(name, kNoAnimXml) != 0)
        m_anim_xml = baseString(name);
    else
        m_anim_xml = baseString();
}

EAIPointEventHandling AIActionPoint::GetEventHandling(uint8_t kind)
{
    if (kind == AIPEK_ALERT) return EAIPointEventHandling(m_alert_handling);
    if (kind == AIPEK_NERVOUS) return EAIPointEventHandling(m_nervous_handling);
    return AIActionPointBase::GetEventHandling(kind);
}

void AIActionPoint::InitializeFromAI(AIBot* bot)
{
    AIActionPointBase::InitializeFromAI(bot);
    if (!AnimationsStreamed()) LoadAnimation();
}

asActorAnimationMixer* AIActionPoint::AnimalMixer() const
{
    BaseActor* actor = m_controller ? Character() : nullptr;
    return actor && actor->GetType() == OT_ANIMAL ? actor->GetAnimationMixer() : nullptr;
}

void AIActionPoint::ResetBot()
{
    if (asActorAnimationMixer* mixer = AnimalMixer()) {
        mixer->IkTurnOn();
        mixer->IkTurnOnBodyrot();
    }
    AIActionPointBase::ResetBot();
}

void AIActionPoint::AdvanceTime(float dt)
{
    AIActionPointBase::AdvanceTime(dt);
    if (m_restore_countdown == 1 && m_controller) {
        m_restore_countdown = 0;
        m_controller->SetPosition(m_saved_position, true);
        m_controller->SetYaw(m_saved_yaw, true);
    } else if (m_restore_countdown > 1) {
        --m_restore_countdown;
    }
    if (asActorAnimationMixer* mixer = AnimalMixer()) {
        if (m_ik_off) mixer->IkTurnOff();
        if (m_ik_body_rotation_off) mixer->IkTurnOffBodyrot();
    }
}

// ---- Save state

bool AIActionPoint::SaveState(scStream& stream)
{
    if (!AIActionPointBase::SaveState(stream)) return false;
    // No tree state: the point plays no tree.
    stream.WriteFlag(false);
    // The same condition as the base record's user: a user with a character.
    const BaseActor* actor = Character();
    if (!actor) return true;
    const VECTOR3 position = m_controller ? m_controller->GetPosition() : actor->GetPosition();
    const float yaw = m_controller ? m_controller->GetYaw() : 0.0f;
    return stream.WriteFloat(position.x) && stream.WriteFloat(position.y) && stream.WriteFloat(position.z) &&
           stream.WriteFloat(yaw);
}

bool AIActionPoint::LoadState(scStream& stream)
{
    if (!AIActionPointBase::LoadState(stream)) return false;
    bool tree = false;
    // Tree state is a tree's to read: without one the record cannot be taken.
    if (!stream.ReadFlag(tree) || tree) return false;
    if (!m_loaded_with_user) return true;
    VECTOR3 position;
    float yaw = 0.0f;
    if (!stream.ReadFloat(position.x) || !stream.ReadFloat(position.y) || !stream.ReadFloat(position.z) ||
        !stream.ReadFloat(yaw))
        return false;
    m_saved_position = position;
    m_saved_yaw = yaw;
    m_restore_countdown = kRestoreDelay;
    return true;
}
