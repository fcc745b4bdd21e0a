// Actor: leaving and re-entering the visible world (hide, show, unfreeze), respawn, and its block
// of the save state.
//
// A save is outside input: the special camera's name must be a string of the stream's table and
// the count of loaded data sets must fit the bytes left, or the load fails.
#include "actors/Actor.h"

#include <strings.h>


#include "actors/ActorAiHost.h"
#include "actors/ActorBodyResources.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorSkin.h"
#include "actors/TPCSetState.h"
#include "actors/ActorWeaponLink.h"
#include "anim/AnimDescManager.h"
#include "anim/MeshContainer.h"
#include "files/MeshFileManager.h"
#include "anim/asActorAnimationMixer.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

using ActorRenderableList = SimpleListDynamic<RenderableObject*, 4, 0>;

// The bone the held item hangs on.
constexpr const char* kHeldItemPin = "pin_R_hand";
// The level of the meshes actors load.
constexpr uint32_t kActorMeshLevel = 1;

float YawOfDirection(const VECTOR3& direction) { return mtGetYawFromDirVector(direction); }

// Every renderable of the actor gets the light-dirty flag (its lights are gathered again).
void MarkActorRenderablesDirty(Actor& actor)
{
    ActorRenderableList renderables;
    actor.GetRenderableObjects(&renderables, true);
    for (RenderableObject* renderable : renderables) renderable->SetLightDirtyFlag();
}

// The third-person-combat sets of the actor's template.
bool IsOwnTPCSet(Actor& actor, const gpTPCData* set)
{
    // A set belongs to the actor when both carry the same template CRC; loading and unloading
    // below touch only those sets.
    return BaseActor::GetTPCTemplateCRC(set) == actor.GetTemplateNameCRC();
}

}  // namespace

// ---- Hiding and showing -----------------------------------------------------------------------

void Actor::Hide()
{
    // Takes the actor out of the visible world. A living actor keeps its animable object and only
    // has its collision suspended, while a dead one loses the object. ShowInternal later tells the
    // two cases apart by whether the mixer still has one.
    if (GetHidden()) return;
    RemoveDeadBody();
    RemoveDecals();
    SetHidden(true);
    m_die_timer = -1.0f;
    m_dead_body_timer = -1.0f;
    ActorRenderableList renderables;
    GetRenderableObjects(&renderables, false);
    // The lights taken off here come back through the dirty flag that ShowInternal sets on the
    // renderables.
    for (RenderableObject* renderable : renderables) renderable->RemoveLights();
    ActorController* controller = GetControllerActor();
    if (controller) controller->RemoveCapsule();
    if (IsDead()) {
        if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->DestroyAnimableObject();
    } else {
        SuspendCollision();
    }
}

// The part of showing that Show and Unfreeze share. It places the controller but does not put back
// the capsule that Hide removed; each caller decides that for itself.
void Actor::ShowInternal()
{
    if (!GetHidden()) return;
    m_dead_body_timer = -1.0f;
    SetHidden(false);
    SetDestroyed(false);
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // No animable object means the body was dropped while hidden, so properties are reset and the
    // body is built anew. Otherwise the body is still there and only the collision suspended by
    // Hide has to resume.
    if (mixer && !mixer->GetAnimableObject()) {
        if (ActorProperties* properties = GetActorProperties()) properties->ResetProperties();
        RebuildBodyHoldingItem();
    } else {
        ResumeCollision();
    }
    MarkActorRenderablesDirty(*this);
    if (ActorController* controller = GetControllerActor()) {
        const float yaw = YawOfDirection(GetDirection());
        controller->SetPositionAndYaw(GetPosition(), yaw, true, true);
        // A player whose camera is turned to the killer keeps that view; otherwise the camera
        // takes the actor's yaw, with no pitch or roll.
        if (IsPlayer() && !controller->IsTurnedToKiller()) controller->SetCameraRotation(VECTOR3(0.0f, yaw, 0.0f));
    }
    HideInnerDamageZones(kAllInnerZones, false);
}

// Shows a hidden actor and does nothing for a visible one. With reset_controller false the
// controller keeps its state and the capsule stays out, so the caller has to add it when it is
// wanted.
void Actor::Show(bool reset_controller)
{
    if (!GetHidden()) return;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // The descriptor path is handed to the mixer before ShowInternal, which may rebuild the body.
    if (mixer && GetAnimDesc()) mixer->SetAnimationDescriptorPath(GetAnimDesc());
    ShowInternal();
    ActorController* controller = GetControllerActor();
    if (controller && reset_controller) {
        controller->ResetState(false);
        // An actor bound to an object gets no capsule of its own; Unfreeze and Respawn keep the
        // same rule.
        if (!m_bound_to_object) controller->AddCapsule();
    }
}

// Brings back a living hidden actor with its controller state as it was, unlike Show(true), which
// resets it. Dead or visible actors are left alone.
void Actor::Unfreeze()
{
    if (!GetHidden() || IsDead()) return;
    ShowInternal();
    ActorController* controller = GetControllerActor();
    if (controller && !m_bound_to_object) controller->AddCapsule();
}

// Rebuilds the body and hangs the active item's mesh on the hand bone. The item is looked up first
// because the rebuild must be told whether one will follow. Without an item, a mixer or a built
// body there is nothing to bind.
void Actor::RebuildBodyHoldingItem()
{
    MeshFile* held = tvk::ActorWeaponLink::Get().GetActiveItemMesh(this);
    const tvk::RebuiltBody built = tvk::RebuildActorBody(*this, held != nullptr);
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (!held || !mixer || built == tvk::RebuiltBody::None) return;
    mixer->BindObject(held, CalcStringCRC32(kHeldItemPin), true);
    // The skin held the physics bodies back for the item: they go into the world with it.
    if (built == tvk::RebuiltBody::FromSkin) GetPhySystem()->AddToWorld();
}

// ---- Respawn ----------------------------------------------------------------------------------

void Actor::Respawn(VECTOR3* position, float* yaw)
{
    // The script event goes out before anything changes, so its handlers still see the actor as it
    // was; OnRespawn follows near the end, after the body and weapon are back.
    tvk::ActorGameHost::Get().SendStateEvent("OnActorStartRespawn", this);
    if (ActorProperties* properties = GetActorProperties()) properties->ResetProperties();
    // Remembered because Show clears the hidden flag, and the body step further down must know
    // which way the actor came in.
    const bool was_hidden = GetHidden();
    if (was_hidden) Show(true);
    SetDestroyed(false);

    const MATRIX4& base = GetBaseMatrix();
    // Position and yaw fall back separately to the base matrix: with a position but no yaw, the
    // actor stands at the given point facing the way its base matrix does.
    const VECTOR3 spawn = position ? *position : base.GetTranslation();
    const float spawn_yaw = yaw ? *yaw : YawOfDirection(base.GetZVector());
    if (ActorController* controller = GetControllerActor()) {
        // The killer view is stopped before the test below, which would otherwise leave the camera
        // where it was.
        if (IsPlayer()) controller->StopKillerPosition();
        controller->SetPositionAndYaw(spawn, spawn_yaw, true, true);
        if (IsPlayer() && !controller->IsTurnedToKiller())
            controller->SetCameraRotation(VECTOR3(0.0f, spawn_yaw, 0.0f));
        controller->ResetState(false);
        if (!m_bound_to_object) controller->AddCapsule();
    }
    RemoveDecals();
    if (IsLocalPlayer()) {
        // Clears what the last life left on the local player's screen: the fade goes to 0 and the
        // original HDR values are read and set again.
        if (g_renderer) {
            g_renderer->SetFadeFilterParam(0.0f);
            float p[5];
            g_renderer->GetOrigHDRParam(p[0], p[1], p[2], p[3], p[4]);
            g_renderer->SetHDRParam(p[0], p[1], p[2], p[3], p[4], true);
        }
        m_flash_effect = 0.0f;
        tvk::ActorWeaponLink::Get().ResetWeaponEffects();
    }
    // A hidden actor went through Show, which rebuilds a body that was dropped. One that died in
    // view did not, so its body is rebuilt here.
    if (!was_hidden) RebuildBodyHoldingItem();
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    // The weapon is switched in again after the body step, for the local player or, in
    // multiplayer, for any actor whose active item is a weapon.
    if ((IsLocalPlayer() || SessionManager::IsMultiplayer()) && weapons.IsActiveItemWeapon(this))
        weapons.SwitchToCurrentWeapon(this);
    OnEvent("OnRespawn", this);
    m_die_timer = -1.0f;
    m_hit_count = 0;
}

// ---- Save state -------------------------------------------------------------------------------

bool Actor::SaveState(scStream& stream)
{
    // The stream has no field names, so LoadState must read in exactly this order and under the
    // same conditions. Any change to one of the two has to be made in the other.
    if (!BaseActor::SaveState(stream)) return false;
    ActorController* controller = GetControllerActor();
    if (controller && !controller->SaveControllerState(stream)) return false;
    // The flag tells the reader whether a camera block follows; only a player with a camera writes
    // one.
    const bool has_camera = IsPlayer() && m_camera;
    stream.WriteFlag(has_camera);
    if (has_camera && !m_camera->SaveState(stream)) return false;
    if (!tvk::ActorWeaponLink::Get().SaveInventoryState(this, stream)) return false;
    ActorProperties* properties = GetActorProperties();
    if (properties && !properties->SaveState(stream)) return false;
    if (!stream.WriteDWord(GetTeamID())) return false;
    stream.WriteFlag(GetInvincible());
    if (!stream.WriteFloat(GetVisibilityRange()) || !stream.WriteFloat(GetNoiseVolumeLevel()) ||
        !stream.WriteFloat(m_accuracy))
        return false;
    // A dead actor is saved as hidden even if its body is still in view, so loading sends it
    // through Hide. The flag also decides whether the special animation block is written at the
    // end.
    const bool hidden = GetHidden() || IsDead();
    stream.WriteFlag(hidden);
    if (IsPlayer() && (!stream.WriteFloat(m_hurt_timer) || !stream.WriteFloat(m_hurt_flash))) return false;
    stream.WriteFlag(controller && controller->IsCapsuleInPhysics());
    if (!hidden) {
        if (!SaveSpecialAnimState(stream)) return false;
        if (IsLocalPlayer()) {
            // The camera's name is taken from the hands animation and only while the special
            // camera runs; in every other case a false flag is written alone.
            const char* camera = controller && controller->IsSpecialCamera()
                                     ? tvk::ActorWeaponLink::Get().GetHandsAnimation(this)
                                     : nullptr;
            stream.WriteFlag(camera != nullptr);
            // An index above 0xFFFF cannot be written: the packed word refuses it.
            if (camera && !stream.WritePackedWord(stream.AddString(camera, true))) return false;
        }
    }
    if (!tvk::SaveLoadedTPCSets(*this, GetTPCData(), stream)) return false;
    MarkActorRenderablesDirty(*this);
    return true;
}

bool Actor::LoadState(scStream& stream)
{
    // The local player's destroyed flag is cleared before the base state is read, so a player who
    // died before the load does not enter it as dead.
    if (World* world = GetWorld(); world && world->GetLocalPlayer() == this) SetDestroyed(false);
    if (!BaseActor::LoadState(stream)) return false;
    ActorController* controller = GetControllerActor();
    if (controller && !controller->LoadControllerState(stream)) return false;
    bool has_camera = false;
    if (!stream.ReadFlag(has_camera)) return false;
    // The record holds a camera only an actor with one can read.
    if (has_camera && (!m_camera || !m_camera->LoadState(stream))) return false;
    // Showing the actor and putting its capsule back below place the player's controller again,
    // which sets the camera at the eye; the saved camera is what the player saw: it is kept.
    const MATRIX4 saved_camera = has_camera ? m_camera->GetCurrentMatrix() : MATRIX4::IdentityMatrix;
    if (!tvk::ActorWeaponLink::Get().LoadInventoryState(this, stream)) return false;
    ActorProperties* properties = GetActorProperties();
    if (properties && !properties->LoadState(stream)) return false;
    // These four are read into locals and applied together, so a stream that ends early leaves the
    // team, invincibility, visibility and noise as they were. The accuracy is read straight into
    // its member.
    uint32_t team = 0;
    bool invincible = false;
    float visibility = 0.0f;
    float noise = 0.0f;
    if (!stream.ReadDWord(team) || !stream.ReadFlag(invincible) || !stream.ReadFloat(visibility) ||
        !stream.ReadFloat(noise) || !stream.ReadFloat(m_accuracy))
        return false;
    SetTeamID(team);
    SetInvincible(invincible);
    SetVisibilityRange(visibility);
    SetNoiseVolumeLevel(noise);

    bool hidden = false;
    if (!stream.ReadFlag(hidden)) return false;
    if (hidden) {
        Hide();
    } else {
        // An AI keeps its animation state across the show.
        const int32_t state = controller && IsAI() ? controller->GetAnimationState() : -1;
        Show(true);
        if (controller && IsAI()) controller->SwitchToState(state, true);
    }
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    if (!IsPlayer() && weapons.IsWeaponHidden(this)) weapons.HideWeapon(this);
    MarkActorRenderablesDirty(*this);
    if (IsPlayer() && (!stream.ReadFloat(m_hurt_timer) || !stream.ReadFloat(m_hurt_flash))) return false;
    bool capsule = false;
    if (!stream.ReadFlag(capsule)) return false;
    if (controller) {
        // Show may already have added the capsule and Hide may have removed it; the saved flag has
        // the last word.
        if (capsule) {
            controller->AddCapsule();
            // The crouch is restored only once the capsule is back in.
            if (IsPlayer() && controller->GetMovementState() == 3 && controller->GetSecondMovementState() != -1)
                controller->CrouchGameState();
        } else {
            controller->RemoveCapsule();
        }
    }
    // Placed after the last step that moves the controller, so nothing above can overwrite the
    // saved view.
    if (has_camera) m_camera->SetCurrentMatrix(saved_camera);
    if (!hidden) {
        if (!LoadSpecialAnimState(stream)) return false;
        if (IsLocalPlayer()) {
            bool camera = false;
            if (!stream.ReadFlag(camera)) return false;
            if (camera) {
                uint16_t index = 0;
                if (!stream.ReadPackedWord(index)) return false;
                // Index 0 counts as no string, so it fails the load just as an index without a
                // string does.
                const char* name = index ? stream.GetString(index) : nullptr;
                if (!name) return false;
                // The camera is only noted here; updateAfterLoad plays it, once the resources are
                // in.
                m_pending_special_camera = name;
            }
        }
    }
    return tvk::LoadLoadedTPCSets(*this, GetTPCData(), stream, false);
}

// ---- Resources ----------------------------------------------------------------------------------

bool Actor::executeLoadResources()
{
    const uint32_t group = GetLoadGroup();
    const bool pending = tvk::LoadActorBody(*this, group, kActorMeshLevel);
    for (gpTPCData* set : GetTPCData())
        if (IsOwnTPCSet(*this, set) && GetTPCLoadFlag(set)) LoadTPCAnimations(set, true);
    if (ActorProperties* properties = GetActorProperties()) properties->LoadResources(group);
    return pending;
}

bool Actor::executeUnloadResources()
{
    // The body is dropped first, so the actor no longer shows meshes that are about to be
    // unloaded.
    HideAsDead();
    // The observer is detached only if the current mixer is the one it was attached to in
    // updateAfterLoad; a mixer never observed is left alone.
    if (asActorAnimationMixer* mixer = GetAnimationMixer(); mixer && mixer == m_observed_mixer)
        GetResourceModule().detachObserver(mixer);
    m_observed_mixer = nullptr;
    tvk::UnloadActorBody(*this);
    if (ActorProperties* properties = GetActorProperties()) properties->UnloadResources();
    for (gpTPCData* set : GetTPCData())
        if (IsOwnTPCSet(*this, set) && GetTPCLoadFlag(set)) LoadTPCAnimations(set, false);
    if (ActorController* controller = GetControllerActor()) controller->OnAnimDescChanged();
    return true;
}

void Actor::HideAsDead()
{
    // Hiding a dead actor drops its body: the dead flag is raised for the call only.
    const bool dead = IsDead();
    SetDestroyed(true);
    Hide();
    // Hide returns at once for an actor already hidden, so the animable object has to be destroyed
    // here as well.
    if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->DestroyAnimableObject();
    SetDestroyed(dead);
}

// Only raises a flag; the work waits for postLoadUpdate. Several resources reported before that
// call therefore cause a single update.
void Actor::ResourceLoaded(ResourceOwner*) { m_resources_loaded = true; }

void Actor::postLoadUpdate()
{
    if (!m_resources_loaded) return;
    // Lowered before the update runs, so a load reported during it raises the flag again and gets
    // its own pass.
    m_resources_loaded = false;
    updateAfterLoad();
}

// Fits the actor to its loaded resources: mesh or skin first, then weapon, descriptor and AI data,
// and last the special camera and animation. It can run more than once for the same actor, so each
// step must bear repeating.
void Actor::updateAfterLoad()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr;
    // Without a skin the actor's own mesh file goes to the mixer, provided the manager already has
    // it. A skin is applied only to a visible actor.
    if (!skin) {
        MeshFileManager* meshes = GetMeshFile() ? MeshFileManager::getInstance() : nullptr;
        if (MeshFile* mesh = meshes ? meshes->get(GetMeshFile()) : nullptr; mesh && mixer) mixer->SetMesh(mesh);
    } else if (!GetHidden()) {
        skin->ApplySkin(this, true);
    }
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    if (weapons.IsActiveItemWeapon(this)) weapons.SwitchToCurrentWeapon(this);
    if (mixer && GetAnimDesc()) mixer->SetAnimationDescriptorPath(GetAnimDesc());
    ActorController* controller = GetControllerActor();
    if (controller) controller->OnAnimDescChanged();
    if (IsAI() && mixer && !g_is_editor_version) {
        // A mixer still loading reports to the module, which runs this again once it is in.
        if (m_observed_mixer != mixer) GetResourceModule().attachObserver(mixer);
        m_observed_mixer = mixer;
        // Attack positions are worked out only from a loaded mixer, and not while a stream file is
        // being written.
        if (mixer->state() == ResourceOwner::State::Loaded && !tvk::ActorGameHost::Get().IsWritingStreamFile())
            tvk::ActorAiHost::Get().CalcAttackPositions(mixer);
    }
    // The steps above may have given a hidden actor a body again, so it is dropped once more.
    if (GetHidden())
        HideAsDead();
    else
        HideInnerDamageZones(kAllInnerZones, false);
    if (IsLocalPlayer() && !m_pending_special_camera.empty()) {
        // The name is copied and the member emptied before the camera starts, so the string stays
        // valid during the call and a later run does not play it again.
        const baseString name = m_pending_special_camera;
        m_pending_special_camera = "";
        PlaySpecialCamera(name.c_str(), nullptr);
    }
    PlaySpecialAnimGameState();
}

void Actor::CheckIsAllMeshFilesLoaded()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    if (!container) return;
    // One missing or unfinished mesh ends the check with nothing changed; the skin is applied only
    // when the whole list is loaded. An empty list passes.
    for (MeshFile* mesh : container->GetMeshList())
        if (!mesh || mesh->state() != ResourceOwner::State::Loaded) return;
    m_all_mesh_files_loaded = true;
    if (ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr) skin->ApplySkin(this, true);
}

// A null name keeps the current skin, and names are compared without regard to case, so "Guard"
// over "guard" sets nothing. With apply false only the name changes and the body keeps its look
// until a later application.
void Actor::ChangeSkin(const char* name, bool apply)
{
    const char* current = GetActorSkinName();
    if (name && (!current || strcasecmp(current, name) != 0)) setActorSkin(name);
    if (!apply) return;
    if (ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr) skin->ApplySkin(this, true);
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    // The weapon is switched in again because the skin has just been applied to the body that
    // holds it.
    if (weapons.IsActiveItemWeapon(this)) weapons.SwitchToCurrentWeapon(this);
}
