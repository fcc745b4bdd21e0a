// Animal: leaving and re-entering the visible world (hide, show, unfreeze, hide and drop the item),
// respawn, its resources and its block of the save state.
//
// A save is outside input: every count must fit the bytes left and the item's position must be
// finite, or the load fails.
#include "actors/Animal.h"

#include <strings.h>

#include <cmath>

#include "actors/ActorBodyResources.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorSkin.h"
#include "actors/AnimalHost.h"
#include "actors/DamageZoneType.h"
#include "actors/TPCSetState.h"
#include "anim/AnimDescManager.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "files/MeshFileManager.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "materials/RenderableObject.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

using AnimalRenderableList = SimpleListDynamic<RenderableObject*, 4, 0>;

constexpr uint32_t kAnimalMeshLevel = 1;
constexpr QUAT kNoRotation(0.0f, 0.0f, 0.0f, 1.0f);
// Sounds an animal loads: no lifetime group (the animal owns them), the actors' category.
constexpr uint32_t kAnimalSoundLifetime = 0;
constexpr uint32_t kAnimalSoundCategory = 8;

// The bones an item drops from, tried in order.
constexpr const char* kDropBones[] = {"CATRigHead", "pin_center", "pine_pos"};

// Used after the animal is shown, saved or loaded, to flag the light state of its renderables.
void MarkAnimalRenderablesDirty(Animal& animal)
{
    AnimalRenderableList renderables;
    animal.GetRenderableObjects(&renderables, false);
    for (RenderableObject* renderable : renderables) renderable->SetLightDirtyFlag();
}

bool IsFiniteVector(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A TPC set can belong to another template, so loading and unloading compare the CRC first and
// touch only the animal's own.
bool IsOwnSet(Animal& animal, const gpTPCData* set) { return BaseActor::GetTPCTemplateCRC(set) == animal.GetTemplateNameCRC(); }

}  // namespace

// ---- Hiding and showing -----------------------------------------------------------------------

void Animal::Hide()
{
    // A second call does nothing. HideAsDead has to clear the hidden flag first for this reason.
    if (GetHidden()) return;
    RemoveDeadBody();
    SetHidden(true);
    m_die_timer = -1.0f;
    m_dead_body_timer = -1.0f;
    AnimalRenderableList renderables;
    GetRenderableObjects(&renderables, false);
    for (RenderableObject* renderable : renderables) renderable->RemoveLights();
    if (ActorController* controller = GetControllerActor()) controller->RemoveCapsule();
    // A dead animal loses its body object, a living one keeps it with collision suspended.
    // ShowInternal looks at whether the body still exists to choose between rebuilding it and
    // resuming collision.
    if (IsDead()) {
        if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->DestroyAnimableObject();
    } else {
        SuspendCollision();
    }
}

void Animal::HideAsDead()
{
    // A hidden animal is hidden properly: as a dead one, so its body goes too.
    SetHidden(false);
    // Read before the flag is forced, and put back after Hide. A living animal therefore counts as
    // living again afterwards, although its body has been destroyed.
    const bool dead = IsDead();
    SetDestroyed(true);
    Hide();
    SetDestroyed(dead);
}

// The part shared by Show and Unfreeze. It does not put back the capsule that Hide removed; the
// callers do that when they want it.
void Animal::ShowInternal()
{
    if (!GetHidden()) return;
    m_dead_body_timer = -1.0f;
    SetHidden(false);
    SetDestroyed(false);
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // The counterpart of the two ways out of Hide: a body that survived only needs its collision
    // back, a destroyed one is built again.
    if (mixer && mixer->GetAnimableObject())
        ResumeCollision();
    else
        tvk::RebuildActorBody(*this);
    MarkAnimalRenderablesDirty(*this);
    if (ActorController* controller = GetControllerActor())
        controller->SetPositionAndYaw(GetPosition(), mtGetYawFromDirVector(GetDirection()), true, true);
    HideInnerDamageZones(kAllInnerZones, false);
}

// Shows a hidden animal, alive or dead. With reset_controller false the controller keeps its state
// and its capsule stays out, which Respawn relies on because it does both itself after placing the
// animal.
void Animal::Show(bool reset_controller)
{
    if (!GetHidden()) return;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // Set before ShowInternal, so the descriptor is in place when the body is rebuilt.
    if (mixer && GetAnimDesc()) mixer->SetAnimationDescriptorPath(GetAnimDesc());
    ShowInternal();
    ActorController* controller = GetControllerActor();
    if (reset_controller && controller) {
        controller->ResetState(false);
        controller->AddCapsule();
    }
}

// Brings back a living hidden animal with its controller state as it was, where Show(true) would
// reset it. A dead one stays hidden.
void Animal::Unfreeze()
{
    if (!GetHidden() || IsDead()) return;
    ShowInternal();
    if (ActorController* controller = GetControllerActor()) controller->AddCapsule();
}

void Animal::HideAndDrop()
{
    // An animal whose last hit was in the brain zone drops nothing and is only hidden.
    if (m_last_hit_zone_type != DZT_BRAIN) {
        // The item falls from the head or the centre; without those bones, from where the animal stands.
        VECTOR3 position = GetPosition();
        if (asAbstractAnimableObject* body = GetAnimableObject()) {
            for (const char* bone : kDropBones) {
                VECTOR3 found;
                // The first bone the body has wins; a body with the second and third but not the
                // first drops from the second.
                if (!body->GetAffineParts(bone, &found, nullptr)) continue;
                position = found;
                break;
            }
        }
        SpawnItems(position, kNoRotation);
    }
    // Hide comes last because it can destroy the body whose bones give the drop position.
    Hide();
}

void Animal::SpawnItems(const VECTOR3& position, const QUAT& rotation)
{
    tvk::AnimalHost& host = tvk::AnimalHost::Get();
    // The game state's veto on the item type is not asked for while a stream file is being
    // written. The template is still required in both cases.
    if (!tvk::ActorGameHost::Get().IsWritingStreamFile() && !host.CanSpawnItemType(m_item_type)) return;
    if (!m_item_template) return;
    // The position and the two flags below go into the save, from which LoadState can spawn the
    // item again.
    m_item_position = position;
    host.SpawnItem(*this, m_item_template, position, rotation);
    m_items_spawned = true;
    m_item_picked_up = false;
}

// ---- Respawn ----------------------------------------------------------------------------------

void Animal::Respawn(VECTOR3* position, float* yaw)
{
    tvk::ActorGameHost::Get().SendStateEvent("OnActorStartRespawn", this);
    m_create_time = tvk::AnimalHost::Get().GetRespawnCreateTime(*this);
    SetCollisionType(kCollisionClassAnimal);
    m_has_hit_player = false;
    m_hit_record_count = 0;
    // Remembered because Show clears the flag. It decides further down whether the body still has
    // to be rebuilt: for a hidden animal ShowInternal has already restored it.
    const bool was_hidden = GetHidden();
    if (was_hidden) Show(false);
    SetDestroyed(false);

    const MATRIX4& base = GetBaseMatrix();
    // Position and yaw fall back to the base matrix separately, so a caller can give one and leave
    // the other null.
    const VECTOR3 spawn = position ? *position : base.GetTranslation();
    const float spawn_yaw = yaw ? *yaw : mtGetYawFromDirVector(base.GetZVector());

    // In the shooting gallery health runs from the minimum to the maximum as difficulty goes from
    // 0 to 8: with 100 and 180, difficulty 4 gives 100 + 80 × 4 / 8 = 140.
    if (tvk::ActorGameHost::Get().IsShootingGallery())
        m_health = m_sg_health_min + (m_sg_health_max - m_sg_health_min) * float(GetDifficulty()) / 8.0f;
    else
        m_health = m_base_health;
    const uint32_t template_crc = GetTemplateNameCRC();
    // Modifiers apply to either starting value, multiplication first: 100 with multiplier 1.5 and
    // addend 20 becomes 170. Matching entries work in turn, each on the result of the one before.
    for (const AnimalHealthModif& entry : s_health_modifiers)
        if (entry.template_crc == template_crc) m_health = m_health * entry.multiplier + entry.addend;

    m_last_bullet_id = -1;
    if (ActorController* controller = GetControllerActor()) {
        // The controller is placed before its state is reset and its capsule added, so the capsule
        // enters at the spawn point.
        controller->SetPositionAndYaw(spawn, spawn_yaw, true, true);
        controller->ResetState(true);
        controller->AddCapsule();
    }
    if (!was_hidden) tvk::RebuildActorBody(*this);
    // Zones refill to their own full health; the modifiers above do not scale them.
    for (KillableDamageZone& zone : m_killable_zones) zone.current_health = zone.health;
    // Sent once health, place and zones are set, so a handler sees the respawned animal. The die
    // timer is cleared after it, so a value the handler leaves there does not last.
    OnEvent("OnRespawn", this);
    m_die_timer = -1.0f;
}

// ---- Resources ----------------------------------------------------------------------------------

bool Animal::executeLoadResources()
{
    const uint32_t group = GetLoadGroup();
    // Only the body decides the return value. The sounds requested below are asynchronous and are
    // not counted in it.
    const bool pending = tvk::LoadActorBody(*this, group, kAnimalMeshLevel);
    // Takes only sets of this template marked for loading; executeUnloadResources uses the same
    // test, so the two cover the same sets.
    for (gpTPCData* set : GetTPCData())
        if (IsOwnSet(*this, set) && GetTPCLoadFlag(set)) CollectOrLoadTPC(set);
    if (SoundController* sounds = SoundController::GetInstance()) {
        for (const char* path : m_die_sound_paths)
            m_die_sounds.AddSound(sounds->LoadSoundAsync(path, kAnimalSoundLifetime, kAnimalSoundCategory, group));
        // A sound that is already there is kept, so a repeated load does not replace it.
        for (AnimalSound& sound : m_random_sounds)
            if (!sound.sound) sound.sound = sounds->LoadSoundAsync(sound.path, kAnimalSoundLifetime, kAnimalSoundCategory, group);
    }
    return pending;
}

bool Animal::executeUnloadResources()
{
    // The body goes first, before the resources it is built from are unloaded.
    HideAsDead();
    tvk::UnloadActorBody(*this);
    m_die_sounds.DestroySound();
    m_die_sounds.Destroy();
    for (AnimalSound& sound : m_random_sounds) {
        delete sound.sound;
        // Must be null again: executeLoadResources requests a random sound only where the pointer
        // is null.
        sound.sound = nullptr;
    }
    for (gpTPCData* set : GetTPCData())
        if (IsOwnSet(*this, set) && GetTPCLoadFlag(set)) LoadTPCAnimations(set, false);
    if (ActorController* controller = GetControllerActor()) controller->OnAnimDescChanged();
    return true;
}

void Animal::ResourceLoaded(ResourceOwner*) { m_resources_loaded = true; }

void Animal::updateAfterLoad()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // A skin takes precedence, and the plain mesh is used only without one. A hidden animal with a
    // skin gets nothing applied here.
    ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr;
    if (skin && !GetHidden()) {
        skin->ApplySkin(this, true);
    } else if (!skin) {
        MeshFileManager* meshes = GetMeshFile() ? MeshFileManager::getInstance() : nullptr;
        if (MeshFile* mesh = meshes ? meshes->get(GetMeshFile()) : nullptr; mesh && mixer) mixer->SetMesh(mesh);
    }
    // The descriptor follows the skin or mesh, and the controller is told only after the mixer has
    // it.
    if (mixer && GetAnimDesc()) mixer->SetAnimationDescriptorPath(GetAnimDesc());
    if (ActorController* controller = GetControllerActor()) controller->OnAnimDescChanged();
    // A hidden animal goes through the full hide again, so a body the steps above may have set up
    // does not remain.
    if (GetHidden()) {
        HideAsDead();
        SetHidden(true);
    } else {
        HideInnerDamageZones(kAllInnerZones, false);
    }
}

// ---- Save state -------------------------------------------------------------------------------

bool Animal::SaveState(scStream& stream)
{
    // The fields carry no tags, so LoadState must read them in exactly this order and under the
    // same conditions. The first failed write ends the save with false.
    if (!BaseActor::SaveState(stream)) return false;
    ActorController* controller = GetControllerActor();
    // Controller and mixer write a block only when they exist, so the animal that loads the save
    // must have the same ones.
    if (controller && !controller->SaveControllerState(stream)) return false;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (mixer && !mixer->SaveState(stream)) return false;
    if (!stream.WriteDWord(GetTeamID())) return false;
    stream.WriteFlag(GetInvincible());
    if (!stream.WriteFloat(GetVisibilityRange()) || !stream.WriteFloat(GetNoiseVolumeLevel())) return false;
    // A dead animal is saved as hidden, so it comes back hidden. The same value decides whether
    // the special animation state is written, and LoadState tests it again.
    const bool hidden = GetHidden() || IsDead();
    stream.WriteFlag(hidden);
    stream.WriteFlag(controller && controller->IsCapsuleInPhysics());
    if (!hidden && !SaveSpecialAnimState(stream)) return false;
    stream.WriteFlag(m_items_spawned);
    stream.WriteFlag(m_item_picked_up);
    if (!stream.WriteFloat(m_item_position.x) || !stream.WriteFloat(m_item_position.y) ||
        !stream.WriteFloat(m_item_position.z))
        return false;
    if (!tvk::SaveLoadedTPCSets(*this, s_third_person_combat_auto_data, stream)) return false;
    if (!tvk::SaveLoadedTPCSets(*this, GetTPCData(), stream)) return false;
    MarkAnimalRenderablesDirty(*this);
    return true;
}

bool Animal::LoadState(scStream& stream)
{
    if (!BaseActor::LoadState(stream)) return false;
    ActorController* controller = GetControllerActor();
    if (controller && !controller->LoadControllerState(stream)) return false;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (mixer && !mixer->LoadState(stream)) return false;
    uint32_t team = 0;
    bool invincible = false;
    float visibility = 0.0f;
    float noise = 0.0f;
    // All four values are read before any is applied, so a stream that ends here changes none of
    // them.
    if (!stream.ReadDWord(team) || !stream.ReadFlag(invincible) || !stream.ReadFloat(visibility) || !stream.ReadFloat(noise))
        return false;
    SetTeamID(team);
    SetInvincible(invincible);
    SetVisibilityRange(visibility);
    SetNoiseVolumeLevel(noise);
    bool hidden = false;
    bool capsule = false;
    if (!stream.ReadFlag(hidden) || !stream.ReadFlag(capsule)) return false;
    if (hidden) {
        Hide();
    } else {
        // Show(true) resets the controller of a hidden animal, so the state just loaded is read
        // first and entered again afterwards. The -1 is never used, since the switch has the same
        // condition.
        const int32_t state = controller && IsAI() ? controller->GetAnimationState() : -1;
        Show(true);
        if (controller && IsAI()) controller->SwitchToState(state, true);
    }
    if (controller) {
        // The saved flag has the last word: Hide has removed the capsule and Show may have added
        // it, whatever the save says.
        if (capsule)
            controller->AddCapsule();
        else
            controller->RemoveCapsule();
    }
    if (!hidden && !LoadSpecialAnimState(stream)) return false;
    bool spawned = false;
    bool picked = false;
    VECTOR3 position;
    if (!stream.ReadFlag(spawned) || !stream.ReadFlag(picked) || !stream.ReadFloat(position.x) ||
        !stream.ReadFloat(position.y) || !stream.ReadFloat(position.z))
        return false;
    // An item placed nowhere cannot be spawned again.
    if (!IsFiniteVector(position)) return false;
    // The shared auto sets come before the animal's own list, as in SaveState.
    if (!tvk::LoadLoadedTPCSets(*this, s_third_person_combat_auto_data, stream, true)) return false;
    if (!tvk::LoadLoadedTPCSets(*this, GetTPCData(), stream, true)) return false;
    // Last, once the whole block has been read: a block cut short leaves no item behind in the world.
    m_items_spawned = spawned;
    // Set before SpawnItems, which returns early without a template or when the type is refused;
    // the loaded values then still stand. An item already picked up is not spawned again.
    m_item_picked_up = picked;
    m_item_position = position;
    if (spawned && !picked) SpawnItems(position, kNoRotation);
    MarkAnimalRenderablesDirty(*this);
    return true;
}

// ---- Third-person-combat data -------------------------------------------------------------------

namespace {

// The sets of the template whose animations wait for the map-loading task.
SimpleListDynamic<gpTPCData*, 4, 0> s_collected_sets;

// Runs the action on each set with the name, ignoring case, so several sets sharing a name are all
// handled. Sets without a name are skipped.
template <class Action>
void ForSetsNamed(const SimpleListDynamic<gpTPCData*, 4, 0>& sets, const char* name, Action action)
{
    for (gpTPCData* set : sets)
        if (const char* known = BaseActor::GetTPCName(set); known && strcasecmp(known, name) == 0) action(set);
}

void LoadSetsNamed(const SimpleListDynamic<gpTPCData*, 4, 0>& sets, const char* name, bool load)
{
    ForSetsNamed(sets, name, [load](gpTPCData* set) { BaseActor::LoadTPCAnimations(set, load); });
}

}  // namespace

// Goes through the animal's own list and the static auto list. A set in the auto list is shared,
// so the change reaches other animals that use it.
void Animal::TPCEnable(const char* name, bool enabled)
{
    if (!name) return;
    const auto enable = [enabled](gpTPCData* set) { BaseActor::EnableTPC(set, enabled); };
    ForSetsNamed(GetTPCData(), name, enable);
    ForSetsNamed(s_third_person_combat_auto_data, name, enable);
}

void Animal::CollectOrLoadTPC(gpTPCData* set)
{
    // While collecting, a set is only queued for LoadCollectedTPC, and once even if several
    // animals ask for it, because the queue is shared. Otherwise it loads at once.
    if (GetCollectTPC()) {
        if (s_collected_sets.Find(set) < 0) s_collected_sets.Add(set);
    } else {
        LoadTPCAnimations(set, true);
    }
}

void Animal::TPCLoadAnimations(const char* name)
{
    if (!name) return;
    LoadSetsNamed(GetTPCData(), name, true);
    LoadSetsNamed(s_third_person_combat_auto_data, name, true);
}

void Animal::TPCUnloadAnimations(const char* name)
{
    if (!name) return;
    LoadSetsNamed(GetTPCData(), name, false);
    LoadSetsNamed(s_third_person_combat_auto_data, name, false);
}

// Picks among the auto sets that are enabled, belong to this template and are not marked by
// IsTPCVlch; null when there are none. Drawing again after a miss gives each eligible set the same
// chance, at the price of more draws: one eligible among five takes five on average.
gpTPCData* Animal::GetTPCRandomAutoData()
{
    const uint32_t own = GetTemplateNameCRC();
    const auto eligible = [own](const gpTPCData* set) {
        return IsTPCEnabled(set) && GetTPCTemplateCRC(set) == own && !IsTPCVlch(set);
    };
    const SimpleListDynamic<gpTPCData*, 4, 0>& sets = s_third_person_combat_auto_data;
    bool any = false;
    for (const gpTPCData* set : sets) any = any || eligible(set);
    if (!any) return nullptr;
    // Drawn from the whole list until an eligible one comes up (one exists, so the draw ends).
    for (;;) {
        gpTPCData* set = sets[int32_t(g_global_rnd.Rand(uint32_t(sets.GetCount())))];
        if (eligible(set)) return set;
    }
}

void Animal::LoadCollectedTPC()
{
    // Only sets still listed are loaded: a reset may have deleted others since.
    for (gpTPCData* set : s_collected_sets)
        if (GetTPCData().Find(set) >= 0 || s_third_person_combat_auto_data.Find(set) >= 0) LoadTPCAnimations(set, true);
    // Only the pointers are dropped, not the sets, so the next collection starts empty.
    s_collected_sets.Free();
}

void Animal::ResetTPCData()
{
    BaseActor::ResetTPCData();
    // The auto sets are destroyed here before the list lets go of their pointers. The list is
    // static, so one reset clears it for all animals.
    for (gpTPCData* set : s_third_person_combat_auto_data) DestroyTPCData(set);
    s_third_person_combat_auto_data.Free();
    // The queue may hold pointers to sets just destroyed, so it is emptied too.
    s_collected_sets.Free();
}
