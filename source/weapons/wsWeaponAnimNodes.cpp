// Clips on single nodes of the first-person weapon: the arms and magazines of a two-handed
// weapon's shots, the bolt that stays open on an empty magazine, the camera's hit clips, and the
// round and shell objects of the model.
#include <algorithm>

#include "actors/Actor.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "foundation/CRC32.h"
#include "materials/RenderableObject.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

namespace {

// The three nodes a two-handed weapon's shot animates, per barrel: the muzzle, the arm, the
// magazine; stopped arm first.
const char* const kShotNodes[2][3] = {{"pin_point", "Bip01 R UpperArm", "zasobnik23"},
                                      {"pin_point01", "Bip01 L UpperArm", "zasobnik01"}};
// PlayHitOn starts clips on this node and AdvanceHitAnimation stops them, so both have to use the
// same name.
constexpr const char* kCameraNode = "pin_cam";

}  // namespace

// A node hash of 0 means no node, which is what the overload below passes for a null name. A model
// without the "NodeAnimation" component has nothing to stop.
void wsWeapon::StopNodeAnimation(uint32_t node)
{
    if (node == 0) return;
    asAnimationMixer* mixer = GetWeaponMixer();
    asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
    auto* nodes = animable ? dynamic_cast<asNodeAnimationAnimableObject*>(animable->GetComponent("NodeAnimation")) : nullptr;
    if (nodes) nodes->StopNodeAnimation(node, true);
}

void wsWeapon::StopNodeAnimation(const char* node) { StopNodeAnimation(node ? CalcStringCRC32(node) : 0u); }

// The node is stopped before the clip is looked up, so a null or unknown animation still ends what
// was running there. The name is used as given, without the hand-grip or launcher variant.
void wsWeapon::PlayNodeAnimation(uint32_t node, const char* animation)
{
    if (node == 0) return;
    StopNodeAnimation(node);
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!mixer || !animation) return;
    const int32_t index = mixer->GetAnimationIndex(1, animation);
    if (index != -1) mixer->PlayNodeAnimation(node, index, false);
}

void wsWeapon::PlayNodeAnimation(const char* node, const char* animation)
{
    PlayNodeAnimation(node ? CalcStringCRC32(node) : 0u, animation);
}

// Plays one clip on the muzzle, arm and magazine nodes of a single barrel. The index should come
// from GetAnimationIndex, which has already chosen the variant. The clip's sound is started once
// for the shot, not once per node.
void wsWeapon::PlayShootNodeAnimations(int32_t index, bool barrel1)
{
    asAnimationMixer* mixer = GetWeaponMixer();
    if (!mixer || index < 0) return;
    const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
    const asAnimationDescription* description = descriptor.isNull() ? nullptr : descriptor->GetAnimationDescription(index);
    if (description && description->sound)
        if (Actor* actor = GetOwnerActor()) actor->PlayActorSound(description->sound);
    for (const char* name : kShotNodes[barrel1 ? 1 : 0]) {
        const uint32_t node = CalcStringCRC32(name);
        // Stopped first so that a quick second shot does not meet the clip of the one before.
        StopNodeAnimation(node);
        mixer->PlayNodeAnimation(node, index, false);
    }
}

void wsWeapon::StopShootNodeAnimations(bool barrel1)
{
    const char* const* nodes = kShotNodes[barrel1 ? 1 : 0];
    StopNodeAnimation(nodes[1]);
    StopNodeAnimation(nodes[0]);
    StopNodeAnimation(nodes[2]);
    // The bolt comes last: started earlier, its open clip would be stopped again if a bolt node
    // were one of the three above.
    PlayBoltAnimations(barrel1);
}

// A barrel with a round, or a weapon being reloaded, has its bolt closed, which means no clip on
// the bolt nodes. Otherwise the open pose is "default_last" after the last shot and
// "default_empty" in other cases. Entries of 0 are unused.
void wsWeapon::PlayBoltAnimations(bool barrel1)
{
    const WeaponData& barrel = GetBarrel(barrel1);
    const bool closed = barrel.HasRound() || GetActiveModeType() == WS_WM_RELOAD;
    for (uint32_t node : barrel.bolt_nodes) {
        if (node == 0) continue;
        if (closed) StopNodeAnimation(node);
        else PlayNodeAnimation(node, barrel.last_shot ? "default_last" : "default_empty");
    }
}

// A bolt_delay of 0 means nothing is pending, so a delay that runs out is set to exactly 0 and its
// bolt is handled once. From 0.05 with a dt of 0.02 it goes to 0.03, 0.01 and then below zero, and
// the third call plays the bolt.
void wsWeapon::AdvanceBoltAnimations(float dt)
{
    for (int barrel = 0; barrel < (m_two_hands ? 2 : 1); ++barrel) {
        WeaponData& data = m_barrels[barrel];
        if (data.bolt_delay == 0.0f) continue;
        data.bolt_delay -= dt;
        if (data.bolt_delay <= 0.0f) {
            data.bolt_delay = 0.0f;
            PlayBoltAnimations(barrel == 1);
        }
    }
}

// The clip supplies only the time; what moves is the camera node, playing nodeClip or, when that
// is null, the clip itself. Leaving the scope comes first, so it happens even if the model has no
// hit clip.
void wsWeapon::PlayHitOn(const char* clip, const char* nodeClip)
{
    wsModeBase* active = GetActiveMode();
    if (active && active->IsAiming() && active->GetModeType() == WS_WM_AIM) {
        // A hit throws the player out of the scope.
        active->OnWeaponDeactivate();
        // The mode is told while it is still on the stack, and active is not used after the pop.
        PopWeaponMode();
    }
    asAnimationMixer* mixer = GetAnimationMixer();
    if (!mixer) return;
    const int32_t index = mixer->GetAnimationIndex(1, clip);
    const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
    const asAnimationDescription* description =
        index == -1 || descriptor.isNull() ? nullptr : descriptor->GetAnimationDescription(index);
    if (!description || description->clip.isNull() || description->speed == 0.0f) return;
    // Length 0.6 at speed 1.5 gives 0.4 until the camera node is released; the check above keeps a
    // zero speed out of the division.
    m_hit_anim_time = description->clip->GetAnimationLength() / description->speed;
    PlayNodeAnimation(kCameraNode, nodeClip ? nodeClip : clip);
}

void wsWeapon::PlayHitAnimation(const char* animation) { PlayHitOn("hit", animation); }

void wsWeapon::PlayLowHitAnimation() { PlayHitOn("hit_low", nullptr); }

// The camera clip is stopped once, when the time runs out. A new hit before that overwrites the
// remaining time in PlayHitOn.
void wsWeapon::AdvanceHitAnimation(float dt)
{
    if (m_hit_anim_time <= 0.0f) return;
    m_hit_anim_time -= dt;
    if (m_hit_anim_time <= 0.0f) {
        m_hit_anim_time = 0.0f;
        StopNodeAnimation(kCameraNode);
    }
}

// Gathers the render objects of the weapon and its shown attachments, then switches the named
// object in the first mesh that has it. A null name does nothing, which SetRoundObjectsVisible
// relies on for barrels that name no such object.
void wsWeapon::SetBulletObjectVisible(const char* object, bool visible)
{
    asAbstractAnimableObject* animable = object ? GetAnimableObject() : nullptr;
    if (!animable) return;
    asAbstractAnimableObject::RenderableList objects;
    animable->GetRenderableObjects(objects);
    for (const wsBindedItem& attached : m_attachments) {
        if (attached.hidden || !attached.item) continue;
        asAnimationMixer* own = attached.item->wsItem::GetAnimationMixer();
        if (own && own->GetAnimableObject()) own->GetAnimableObject()->GetRenderableObjects(objects);
    }
    for (RenderableObject* renderable : objects) {
        MeshFile* mesh = renderable ? renderable->GetMeshFile() : nullptr;
        const int32_t block = mesh ? mesh->GetObjectIndexByName(object) : -1;
        if (block < 0) continue;
        if (visible) renderable->UnhideRenderBlock(block);
        else renderable->HideRenderBlock(block);
        break;
    }
    // The loop above leaves by break, not by return, so that the list is always freed here.
    objects.Free();
}

void wsWeapon::SetRoundObjectsVisible(const WeaponData& barrel, bool visible)
{
    SetBulletObjectVisible(NameOrNull(barrel.bullet_object_name), visible);
    SetBulletObjectVisible(NameOrNull(barrel.shell_object_name), visible);
}
