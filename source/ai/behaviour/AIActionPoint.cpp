/*
 * Lets a bot use a point whose animations may be chained by a tree of nodes, and carries that
 * progress through a save. Each update runs the base first, then a pending restore, then the IK
 * switches, and steps the tree only once the bot is in position. Without tree animations, loading
 * and unloading fall back to the base's single animation. Loading a record only stores the
 * placement and node and arms m_restore_countdown; AdvanceRestore applies them later.
 */
#include "ai/behaviour/AIActionPoint.h"

#include <cstring>
#include <new>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "files/ResourceManager.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "world/InternalReset.h"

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

BaseObject* AIActionPoint::createNew() { return new (std::nothrow) AIActionPoint(); }

void AIActionPoint::SetAnimXMLFileName(const char* name)
{
    // The comparison is exact, so "*.XML" in capitals is kept as a file name, while null, "" and
    // "*.xml" all clear the stored name.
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
    // This runs before ParseXMLAnims, so on a first use the tree list is still empty and the call
    // goes to the base, which loads only for a point with dynamic load set.
    if (!AnimationsStreamed()) LoadAnimation();
    ClearHitBookkeeping();
    m_node_time = kNodeTime;
    // An internal reset keeps the tree already built and only rewinds it. Otherwise the tree is
    // built anew, a step that is skipped without a bot or controller.
    if (g_world_internal_reset) {
        m_current_node = m_root_node;
    } else if (csControllerActor* controller = bot ? bot->GetController() : nullptr) {
        ParseXMLAnims(controller);
    }
}

void AIActionPoint::Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction)
{
    // The base LoadState also gets here through its virtual Enter call, so a loaded use is first
    // rewound to the root; LoadTree runs afterwards and puts the saved node in its place.
    m_current_node = m_root_node;
    AIActionPointBase::Enter(bot, from, direction);
}

void AIActionPoint::Spawn(AIBot* bot)
{
    m_current_node = m_root_node;
    AIActionPointBase::Spawn(bot);
}

void AIActionPoint::LoadAnimation()
{
    if (m_tree_animations.empty()) {
        AIActionPointBase::LoadAnimation();
        return;
    }
    m_animation_requested = true;
    for (const auto& animation : m_tree_animations) animation->LoadAnimation();
}

void AIActionPoint::DestroyAnimation()
{
    if (m_tree_animations.empty()) {
        AIActionPointBase::DestroyAnimation();
        return;
    }
    m_animation_requested = false;
    for (const auto& animation : m_tree_animations) animation->DestroyAnimation();
}

bool AIActionPoint::IsAnimationLoaded()
{
    if (m_tree_animations.empty()) return AIActionPointBase::IsAnimationLoaded();
    for (const auto& animation : m_tree_animations)
        if (!animation->IsAnimationLoaded()) return false;
    return true;
}

asActorAnimationMixer* AIActionPoint::AnimalMixer() const
{
    BaseActor* actor = m_controller ? Character() : nullptr;
    return actor && actor->GetType() == OT_ANIMAL ? actor->GetAnimationMixer() : nullptr;
}

void AIActionPoint::ResetBot()
{
    // AdvanceTime switches IK off again on every update while the flags are set, so both kinds are
    // turned back on here whatever the flags say now.
    if (asActorAnimationMixer* mixer = AnimalMixer()) {
        mixer->IkTurnOn();
        mixer->IkTurnOnBodyrot();
    }
    AIActionPointBase::ResetBot();
}

void AIActionPoint::AdvanceRestore()
{
    // Loading sets the countdown to 3: the first update makes it 2, the second 1, and the third
    // passes this test and restores. At 0 nothing is pending. Without a controller it stays at 1,
    // so the restore is tried again on the next update.
    if (m_restore_countdown > 1) {
        --m_restore_countdown;
        return;
    }
    if (m_restore_countdown != 1 || !m_controller) return;
    m_restore_countdown = 0;
    m_controller->SetPosition(m_saved_position, true);
    m_controller->SetYaw(m_saved_yaw, true);
    if (!m_restore_node) return;
    m_current_node = m_restore_node;
    AITreeAnimation* animation = m_restore_node->GetAnimation();
    if (!animation) return;
    m_controller->PlaySpecialAnimEx(1, animation->GetAnimationIndex(), false, m_restore_node->GetAnimationSpeed(),
                                    kPlayBlend, m_restore_node->GetAnimationOffset());
    BaseActor* actor = m_controller->GetActor();
    asAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    // The play above starts at the node's own offset, so the saved time has to be set after it, on
    // the instance now playing.
    if (asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr)
        playing->SetTimePos(m_saved_animation_time);
}

void AIActionPoint::AdvanceTime(float dt)
{
    AIActionPointBase::AdvanceTime(dt);
    // The restore comes before the tree step, so AdvanceTree can continue from the restored node
    // in the same update.
    AdvanceRestore();
    if (asActorAnimationMixer* mixer = AnimalMixer()) {
        if (m_ik_off) mixer->IkTurnOff();
        if (m_ik_body_rotation_off) mixer->IkTurnOffBodyrot();
    }
    // The tree waits for the bot to stand on the point: the end of a walk in puts the character
    // into the point's stage, which would cut an animation started on the way (and, with it, end
    // the tree).
    if (IsInPosition()) AdvanceTree(dt);
}

// ---- Save state

bool AIActionPoint::SaveTree(scStream& stream)
{
    if (!m_root_node->SaveState(stream, m_current_node) || !stream.WriteFloat(m_received_damage) ||
        !stream.WriteFloat(m_node_time))
        return false;
    // The playing time is written only when a node is current, and LoadTree reads it under the
    // same condition. When nothing is playing a 0 is written, so the record keeps its length.
    if (!m_current_node) return true;
    BaseActor* actor = m_controller->GetActor();
    asAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    return stream.WriteFloat(playing ? playing->GetTimePos() : 0.0f);
}

bool AIActionPoint::SaveState(scStream& stream)
{
    if (!AIActionPointBase::SaveState(stream)) return false;
    // SaveTree uses the root and the controller unchecked, so this test must cover both.
    const bool tree = m_root_node && m_user_bot && m_controller;
    stream.WriteFlag(tree);
    if (tree && !SaveTree(stream)) return false;
    // The same condition as the base record's user: a user with a character.
    const BaseActor* actor = Character();
    if (!actor) return true;
    const VECTOR3 position = m_controller ? m_controller->GetPosition() : actor->GetPosition();
    const float yaw = m_controller ? m_controller->GetYaw() : 0.0f;
    return stream.WriteFloat(position.x) && stream.WriteFloat(position.y) && stream.WriteFloat(position.z) &&
           stream.WriteFloat(yaw);
}

bool AIActionPoint::LoadTree(scStream& stream)
{
    // Tree state only fits the tree of the same file: without one its length is unknown.
    if (!m_root_node) return false;
    AITreeNode* current = nullptr;
    float damage = 0.0f;
    float node_time = 0.0f;
    if (!m_root_node->LoadState(stream, &current) || !stream.ReadFloat(damage) || !stream.ReadFloat(node_time))
        return false;
    float time = 0.0f;
    if (current && !stream.ReadFloat(time)) return false;
    m_current_node = current;
    m_received_damage = damage;
    m_node_time = node_time;
    if (current) {
        m_saved_animation_time = time;
        m_restore_countdown = kRestoreDelay;
        m_restore_node = current;
    }
    return true;
}

bool AIActionPoint::LoadState(scStream& stream)
{
    if (!AIActionPointBase::LoadState(stream)) return false;
    // Cleared so that a record without tree state cannot replay a node left from an earlier load.
    m_restore_node = nullptr;
    bool tree = false;
    if (!stream.ReadFlag(tree) || (tree && !LoadTree(stream))) return false;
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
