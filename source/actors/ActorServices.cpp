// Actor: the services it offers beyond its own frame: its weapons (its inventory, through the weapon
// link), its camera and view, the special camera, the play-area warning, talk (the dialogue system
// and the HUD's game log, through the game host and the actor properties) and the centre that
// aiming and effects use.
#include "actors/Actor.h"

#include <cmath>
#include <cstdio>

#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTalkLine.h"
#include "actors/ActorWeaponLink.h"
#include "actors/DamageZones.h"
#include "actors/hud/ActorHud.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "files/TextDatabase.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "materials/RenderableObject.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "platform/Clock.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// Pi / 180: a limit of 90 degrees becomes about 1.5708 radians.
constexpr float kCameraLimitDegreesToRadians = 0.017453293f;
// The play-area warning stays up this long after the last call.
constexpr uint32_t kLeaveAreaWarningMs = 1000;
// The page and its text are looked up by these names, so they must match the ones in the GUI data.
constexpr const char* kLeaveAreaPage = "warning_msg";
constexpr const char* kLeaveAreaText = "warning_text";
// The mesh object whose position is a remote actor's centre (the ninth entry of the part table).
constexpr int32_t kCenterPart = 8;
// The voice of a multiplayer talk line.
constexpr uint32_t kTalkSoundCategory = 8;
constexpr float kTalkSoundVolume = 100.0f;
// The id for "no text". A script reaches it with -1, which the bindings turn into 0xFFFFFFFF.
constexpr uint32_t kNoTalkText = 0xFFFFFFFFu;
// The bone the held item hangs on, and the one a dropped item leaves from.
constexpr const char* kRightHandPin = "pin_R_hand";
// Used for position and rotation when an item is dropped; both drop functions have a fallback for
// a body without this bone.
constexpr const char* kDropPin = "pin_point";
// The trophy estimate: the range without a bullet template, the ray's filter, the class of a
// shot without an inner zone, and each inner-zone kind's class.
constexpr float kDefaultShotRange = 1000.0f;
constexpr uint32_t kShotEstimateFilter = 0x400008;
// Also the result for a zone kind the switch below does not know.
constexpr int32_t kWholeAnimalClass = 4;
// The kinds don't map in order, so the number can't be passed through: kind 2 gives class 3 and
// kind 3 gives class 2, while kind 4 gives class 0.
int32_t InnerZoneClass(int32_t kind)
{
    switch (kind) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 0;
    default: return kWholeAnimalClass;
    }
}
// A stored carrier yaw at or below this is real; above it (1000) none is stored.
constexpr float kBoundAngleStored = 100.0f;

}  // namespace

// ---- Weapons ----------------------------------------------------------------------------------

void Actor::UpdateAccuracyFromWeapon()
{
    float accuracy = 0.0f;
    float distance = 0.0f;
    // When the link has no template for this index the actor keeps the accuracy it had; the zeros
    // above are never stored.
    if (!tvk::ActorWeaponLink::Get().GetWeaponTemplateAccuracy(m_weapon_index, accuracy, distance)) return;
    // The template's value is scaled by 100, so 0.85 is stored as 85. The distance is taken
    // unscaled.
    m_accuracy = 100.0f * accuracy;
    m_accuracy_distance = distance;
}

// Hiding and showing work for any actor, while the weapon modes, scripted shots and cutscene
// weapons below are kept to the local player.
void Actor::HideWeapon() { tvk::ActorWeaponLink::Get().HideWeapon(this); }

void Actor::ShowWeapon() { tvk::ActorWeaponLink::Get().ShowWeapon(this); }

void Actor::ResumeGameWeapon() { ShowWeapon(); }

bool Actor::StartWeaponMode(int32_t mode)
{
    // The && keeps the link from being called for other actors; they get false.
    return IsLocalPlayer() && tvk::ActorWeaponLink::Get().StartWeaponMode(this, mode);
}

void Actor::StopWeaponMode()
{
    if (IsLocalPlayer()) tvk::ActorWeaponLink::Get().StopWeaponMode(this);
}

void Actor::ShootWeapon(bool flag)
{
    // A scripted shot: no spread of its own, and it goes off whatever the magazine holds.
    if (IsLocalPlayer()) tvk::ActorWeaponLink::Get().Shoot(this, -1.0f, flag, true);
}

void Actor::LoadCutsceneWeapon(const char* name)
{
    // Does nothing for other actors, so a script may call it without testing whose actor it holds.
    if (IsLocalPlayer()) tvk::ActorWeaponLink::Get().LoadCutsceneWeapon(this, name);
}

void Actor::ChangeCutsceneWeapon(const char* name)
{
    if (IsLocalPlayer()) tvk::ActorWeaponLink::Get().ChangeCutsceneWeapon(this, name);
}

void Actor::WeaponShoot()
{
    // Only an AI actor has a bot to tell. For a player, or an AI actor whose bot is null, the call
    // ends here without effect.
    if (!IsAI()) return;
    if (AIBot* bot = GetBot()) tvk::ActorAiHost::Get().WeaponShoot(bot);
}

void Actor::BulletFeedback(BaseObject* shooter, const VECTOR3& position)
{
    if (!IsAI()) return;
    // Passes the shooter and position on to the bot's host; this actor keeps nothing of the event.
    if (AIBot* bot = GetBot()) tvk::ActorAiHost::Get().BulletFeedback(bot, shooter, position);
}

// ---- Camera and view --------------------------------------------------------------------------

bool Actor::IsFirstPersonView()
{
    ActorController* controller = GetControllerActor();
    // A remote player is never in first person here, whatever its controller says, and neither is
    // an actor without a controller. GetRenderableObjects relies on this to choose between the
    // body and the held weapon.
    return IsLocalPlayer() && controller && !controller->IsThirdPersonView();
}

float Actor::GetHeight()
{
    ActorController* controller = GetControllerActor();
    // The 0 without a controller makes GetCenterPosition fall back to the actor's plain position.
    return controller ? controller->GetHeight() : 0.0f;
}

float Actor::GetWidth()
{
    ActorController* controller = GetControllerActor();
    return controller ? controller->GetWidth() : 0.0f;
}

bool Actor::IsCrouched()
{
    ActorController* controller = GetControllerActor();
    // Movement state 3 is the only one that counts as crouched.
    return controller && controller->GetMovementState() == 3;
}

void Actor::SetCameraLimitAxisX(float a, float b)
{
    ActorController* controller = GetControllerActor();
    // Scripts give degrees and the controller takes radians; -30 and 45 become about -0.524 and
    // 0.785.
    if (IsLocalPlayer() && controller) controller->SetCameraLimitsX(a * kCameraLimitDegreesToRadians, b * kCameraLimitDegreesToRadians);
}

void Actor::SetCameraLimitAxisY(float a, float b)
{
    ActorController* controller = GetControllerActor();
    // Unlike the X axis, this one also needs a yaw to go with the limits, and takes the
    // controller's yaw at this moment. Calling it after the player has turned therefore gives a
    // different result.
    if (IsLocalPlayer() && controller)
        controller->SetCameraLimitsY(controller->GetYaw(), a * kCameraLimitDegreesToRadians, b * kCameraLimitDegreesToRadians);
}

void Actor::ResetCameraLimits()
{
    ActorController* controller = GetControllerActor();
    if (IsLocalPlayer() && controller) controller->ResetCameraLimits();
}

float Actor::PlaySpecialCamera(const char* name, TransformObject* target)
{
    ActorController* controller = GetControllerActor();
    // The 0 returned here, and on each failure below, means that no animation was started.
    if (!IsLocalPlayer() || !controller) return 0.0f;
    if (target) {
        // The player is placed and the pitch levelled before the animation is looked up, so a
        // failure below returns 0 with the player already at the target. A null target leaves the
        // player where it stands.
        controller->SetCameraPitch(0.0f);
        controller->SetPositionAndYaw(target->GetPosition(), mtGetYawFromDirVector(target->GetDirection()), true, true);
    }
    const int32_t index = controller->GetSpecialAnimIndex(name);
    if (index == -1) {
        char line[320];
        // snprintf cuts a long name to fit the buffer, and a null name is printed as empty text.
        std::snprintf(line, sizeof(line), "#600Actor::PlaySpecialCamera - animation not found: %s", name ? name : "");
        tvk::ActorGameHost::Get().ConsolePrint(line);
        return 0.0f;
    }
    // Input is masked and the camera flagged only after the animation has started. Doing it
    // earlier would leave the player without control when the start is refused.
    if (!controller->scPlaySpecialAnimEx(true, index, true, 1.0f, 0.0f, false)) return 0.0f;
    controller->SetMaskInput(true);
    controller->SetSpecialCamera(true);
    tvk::ActorWeaponLink::Get().StartAnimatedCamera(this);
    controller->ResetScreenAim();
    return controller->GetSpecialAnimLength(name);
}

// Undoes the input mask, the camera flag and the weapon link's animated camera set by
// PlaySpecialCamera. A new step added there that lasts beyond the call needs its counterpart here.
void Actor::StopSpecialCamera()
{
    ActorController* controller = GetControllerActor();
    if (!IsLocalPlayer() || !controller) return;
    controller->SetMaskInput(false);
    controller->SetSpecialCamera(false);
    tvk::ActorWeaponLink::Get().StopAnimatedCamera(this);
}

// ---- The play-area warning --------------------------------------------------------------------

void Actor::LeaveAreaMessage(int32_t id)
{
    World* world = GetWorld();
    // The warning belongs to this machine's screen, so calls on any other actor are ignored.
    if (!world || world->GetLocalPlayer() != this) return;
    GuiPage* page = g_gui ? g_gui->GetPage(kLeaveAreaPage) : nullptr;
    if (!page) return;
    // A negative id takes the warning down at once instead of waiting for the deadline.
    if (id < 0) {
        if (page->IsVisible()) g_gui->HidePage(page);
        return;
    }
    // A page without this text is still shown, only with nothing set on it.
    if (GuiText* text = page->GetText(kLeaveAreaText)) text->SetTextID(uint32_t(id));
    // 0 means nothing pending (the frame hides the page once the tick has passed): a deadline that
    // wraps to 0 moves on by a millisecond.
    m_warning_hide_tick = tvk::platform::TickMs() + kLeaveAreaWarningMs;
    // With a 32-bit tick of 4294966296, adding 1000 gives exactly 0, which would read as nothing
    // pending and leave the page up.
    if (m_warning_hide_tick == 0) m_warning_hide_tick = 1;
    // A call while the page is up only changes the text and moves the deadline, so a script can
    // repeat it to keep the warning visible.
    if (!page->IsVisible()) g_gui->ShowPage(page);
}

// ---- Centre -----------------------------------------------------------------------------------

VECTOR3 Actor::GetCenterPosition()
{
    // The fallback for each failed lookup below, so the function always returns a usable point.
    const VECTOR3& position = GetPosition();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    MeshContainer* container = mixer ? mixer->GetMeshContainer() : nullptr;
    // Only other actors use the mesh. The local player, and an actor whose mesh is missing or has
    // eight objects or fewer, gets the raised position at the end.
    if (!IsLocalPlayer() && container && container->GetObjectCount() > kCenterPart) {
        // The part table holds one entry per body: a shorter one has no entry to read, and an
        // entry must name one of the container's objects.
        const int32_t* parts = container->GetRbToObjMap();
        // The table goes from rigid body to object, so kCenterPart is an index into bodies here
        // and the result an index into objects. A missing or short table gives -1, which the next
        // test turns away.
        const int32_t object = parts && container->GetNumRigidBodies() > kCenterPart ? parts[kCenterPart] : -1;
        if (object < 0 || object >= container->GetObjectCount()) return position;
        VECTOR3 part = position;
        asAbstractAnimableObject* body = mixer->GetAnimableObject();
        const char* name = container->GetObjectName(object);
        // The part's position is used only when the body knows the name; otherwise the plain
        // position is returned.
        if (body && name && body->GetAffineParts(name, &part, nullptr)) return part;
        return position;
    }
    VECTOR3 centre = position;
    // Half the controller's height above the position: a height of 1.8 lifts the point by 0.9.
    // Without a controller the height is 0 and the point stays put.
    centre.y += GetHeight() * 0.5f;
    return centre;
}

// ---- Talk -------------------------------------------------------------------------------------

void Actor::TalkCutscene(const char* name, uint32_t id)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    // No cutscene line is added while the host is writing a stream file.
    if (host.IsWritingStreamFile()) return;
    // A line without text is dropped only while a dialogue is active; otherwise it is still passed
    // to the host.
    if (host.IsDialogActive() && id == kNoTalkText) return;
    host.AddCutsceneLine(this, id, name);
}

void Actor::TalkPDA(const char* name, uint32_t id, bool flag)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (host.IsDialogActive() && id == kNoTalkText) return;
    // The order matters: the reset clears the way, the line is added, and only then is the
    // dialogue started. The test above comes first so that a line without text can't reset an
    // active dialogue.
    host.ResetDialog();
    host.AddDialogLine(this, id, name, true, flag);
    host.StartDialog();
}

void Actor::AddPDA(const char* name, uint32_t id, bool flag)
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (host.IsDialogActive() && id == kNoTalkText) return;
    // Neither resets nor starts, so repeated calls add up until StartPDA.
    host.AddDialogLine(this, id, name, true, flag);
}

void Actor::StartPDA()
{
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    // Starting is skipped while a dialogue is active, so a second call does not begin it again.
    if (!host.IsDialogActive()) host.StartDialog();
}

void Actor::TalkMP(const char* name, uint32_t id, int32_t colour)
{
    ActorProperties* properties = GetActorProperties();
    ActorHud* hud = properties ? properties->GetHud() : nullptr;
    // Without a HUD, or without a text, the voice below is not played either.
    if (!hud || id == kNoTalkText) return;
    // -1 lets the HUD look the text up by its id; any other colour needs the line formatted here
    // first.
    if (colour == -1) {
        hud->GameLog_SetTextID(id);
    } else {
        wchar16 line[tvk::kTalkLineLength];
        // Only colour 1 picks FFFF0000; 0, 2 or any other value that gets here picks FF00FF00. The
        // buffer's length comes from the same constant that the talk-line helper's header offers.
        tvk::FormatTalkLine(TextDatabase::GetText(id), colour == 1 ? "FFFF0000" : "FF00FF00", "FFFFFFFF", line);
        hud->GameLog_SetTextUNICODE(line, true);
    }
    char path[260];
    // The name "abc" gives "sounds\voices\abc.xbw". A name too long for the buffer is cut off, and
    // a null one leaves the file's base name empty.
    std::snprintf(path, sizeof(path), "sounds\\voices\\%s.xbw", name ? name : "");
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->LoadAndPlay2DSoundRuntime(path, kTalkSoundCategory, kTalkSoundVolume);
}

ActorHud* Actor::GetHUD()
{
    ActorProperties* properties = GetActorProperties();
    // Null for an actor without properties as well as for properties without a HUD, so callers
    // need just one test.
    return properties ? properties->GetHud() : nullptr;
}

void Actor::LoadMPSkins() { tvk::ActorGameHost::Get().LoadMPSkins(); }

// ---- Renderables ------------------------------------------------------------------------------

void Actor::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all)
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    asAbstractAnimableObject* body = mixer ? mixer->GetAnimableObject() : nullptr;
    // Nothing is listed for a hidden actor, one without a body, or one whose resources are not
    // fully loaded.
    if (!out || GetHidden() || !body || GetResourceModule().state() != ResourceOwner::State::Loaded) return;
    const bool first_person = IsFirstPersonView();
    // The caller's list may already hold entries. If it has 3, the flags below start at index 3
    // and leave the earlier ones alone.
    const int32_t first = out->GetCount();
    // In first person the own body is only listed when every renderable is asked for; the
    // inventory adds the weapon held before the eyes.
    if (all || !first_person) body->GetRenderableObjects(*out);
    if (first_person) tvk::ActorWeaponLink::Get().GetInventoryRenderables(m_inventory, out);
    // The lighting flags are changed only when everything is asked for; a plain listing leaves the
    // renderables as they are.
    if (!all) return;
    // In first person both the body and the held weapon get the no-shadow flag; otherwise the body
    // gets the stored-lights flag.
    for (int32_t i = first; i < out->GetCount(); ++i) {
        if (first_person)
            (*out)[i]->SetLightingFlag(RenderableObject::LIGHTING_FLAG_NO_SHADOW);
        else
            (*out)[i]->SetPS2LightingFlag(RenderableObject::PS2_LIGHTING_STORED_LIGHTS);
    }
}

// ---- Weapons and items that leave the actor ---------------------------------------------------

bool Actor::IsDropedWeapon()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // The weapon counts as dropped when the object in the right hand is hidden, which is the state
    // DropWeapon leaves behind. Without a mixer the answer is false.
    return mixer && mixer->IsBindedObjectHidden(CalcStringCRC32(kRightHandPin));
}

void Actor::DropAllBindedItems()
{
    for (wsItem* item : m_binded_items) tvk::ActorWeaponLink::Get().DropBindedItem(item, this);
    // Emptied only after the loop, since the loop still walks the list; afterwards the actor no
    // longer refers to the dropped items.
    m_binded_items.Clear();
}

void Actor::DropBindedItem(int32_t index)
{
    if (index < 0 || index >= m_binded_items.GetCount()) return;
    // Taken out of the list before RemoveAt, which ends that slot's hold on it. An index out of
    // range was turned away above.
    wsItem* item = m_binded_items[index];
    tvk::ActorWeaponLink::Get().DropBindedItem(item, this);
    m_binded_items.RemoveAt(index);
}

void Actor::DropWeapon()
{
    // The bound items go first and in every case, even when the tests below keep the active weapon
    // from being dropped.
    DropAllBindedItems();
    if (IsPlayer() && !m_fp_damage_system) return;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    if (!weapons.GetActiveItemObject(this)) return;
    // Position and rotation start as the actor's own place and no turn, and are used that way if
    // the body is missing.
    VECTOR3 position = GetPosition();
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (asAbstractAnimableObject* body = GetAnimableObject()) body->GetAffineParts(kDropPin, &position, &rotation);
    // Only the authority puts the copy into the world, so a session doesn't end up with one per
    // machine. Hiding the object in the hand below is done on each of them.
    if (SessionManager::IsAuthority()) weapons.DropActiveItemCopy(this, position, rotation);
    if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->HideBindedObject(CalcStringCRC32(kRightHandPin));
}

void Actor::DropWeaponFirstPerson(int32_t index)
{
    if (!IsPlayer()) return;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    // The starting point for an item that isn't in the hand, or for a body without the drop bone.
    VECTOR3 position = GetCenterPosition();
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // Only the weapon currently held leaves from the bone and is unbound from the hand. Another
    // item from the inventory leaves from the actor's centre, and the hand keeps what it holds.
    if (index == weapons.GetCurrentWeaponIndex(this)) {
        if (asAbstractAnimableObject* body = GetAnimableObject()) body->GetAffineParts(kDropPin, &position, &rotation);
        if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->UnbindObject(CalcStringCRC32(kRightHandPin));
    }
    weapons.DropFirstPersonItem(this, index, position, rotation);
}

// ---- Riding on another object -----------------------------------------------------------------

void Actor::BindedObjectBindedCb()
{
    // While riding, the position is taken from the carrier's matrix, so the capsule goes until
    // BindedObjectUnbindedCb puts it back.
    if (ActorController* controller = GetControllerActor()) controller->RemoveCapsule();
    m_bound_to_object = true;
    // Marks that no angles are stored yet. Without this the first matrix change would turn the
    // camera by the difference from an earlier ride.
    m_bound_object_yaw = kNoBoundAngle;
    m_bound_object_pitch = kNoBoundAngle;
}

void Actor::BindedObjectUnbindedCb()
{
    if (ActorController* controller = GetControllerActor()) {
        // A dead or hidden actor gets no capsule back, as it would stand in the way without being
        // seen or alive.
        if (!IsDead() && !GetHidden()) controller->AddCapsule();
        // The roll was set from the carrier's tilt; left alone, the view would stay tilted after
        // getting off.
        if (IsPlayer()) controller->SetCameraRoll(0.0f);
    }
    m_bound_to_object = false;
}

void Actor::BindedObjectMatrixChangedCb(MATRIX4& node_matrix)
{
    ActorController* controller = GetControllerActor();
    if (!controller) return;
    // Both players and others are moved here; the two paths part only over how they turn.
    controller->SetPosition(node_matrix.GetTranslation(), true);
    const VECTOR3& direction = node_matrix.GetZVector();
    const float yaw = mtGetYawFromDirVector(direction);
    if (!IsPlayer()) {
        // Others take the carrier's yaw outright and the whole matrix as the mesh root, so they
        // have no view of their own to preserve.
        controller->SetYaw(yaw, true);
        if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->SetRootMatrix(node_matrix);
        return;
    }
    const float pitch = mtGetPitchFromDirVector(direction);
    // A stored yaw above 100 is none: the first change only stores the carrier's angles.
    if (m_bound_object_yaw <= kBoundAngleStored) {
        const VECTOR3& x_axis = node_matrix.GetXVector();
        const VECTOR3& y_axis = node_matrix.GetYVector();
        // The carrier's sideways tilt. Level, the two Y parts are 0 and 1 and the roll is 0;
        // tilted by 30 degrees they are 0.5 and 0.866, which gives about 0.524 radians.
        controller->SetCameraRoll(std::atan2(x_axis.y, y_axis.y));
        // Only the carrier's change since the last call is added, so the player can still look
        // around. If its pitch goes from 0.10 to 0.15, the camera's rises by 0.05.
        controller->SetCameraPitch(controller->GetCameraPitch() + (pitch - m_bound_object_pitch));
        controller->SetYaw((yaw - m_bound_object_yaw) + controller->GetYaw(), true);
        // The limits get the carrier's new angles, so that they turn along with it.
        controller->UpdateCameraLimits(yaw, pitch);
    }
    // Stored after use, since the differences above need the previous values. This also ends the
    // first-call case, as a real yaw lies far below 100.
    m_bound_object_yaw = yaw;
    m_bound_object_pitch = pitch;
    // The first-person weapon follows the carrier in the same frame.
    tvk::ActorWeaponLink::Get().FollowCarrier(this);
}

// ---- The trophy estimate of a shot --------------------------------------------------------------

bool Actor::GetShotIntegrityEstimation(int32_t& zone_class, float& integrity)
{
    ActorController* controller = GetControllerActor();
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!IsPlayer() || !controller || !physics) return false;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    float range = kDefaultShotRange;
    // The default is set first and passed in by reference; the link's result is not tested, so the
    // default stands when it writes nothing.
    weapons.GetFirstBulletRange(this, range);
    VECTOR3 origin;
    VECTOR3 direction;
    // The estimate follows the line of the player's screen aim, not the weapon's muzzle.
    if (!controller->GetScreenAim(origin, direction)) return false;
    World* world = GetWorld();
    const auto* player = world ? dynamic_cast<const CollidableObject*>(world->GetLocalPlayer()) : nullptr;
    // The ray ends at origin + direction * range, so the direction must have length 1 for the
    // range to hold as a distance.
    const PhyRaycastInput ray(origin, origin + direction * range, kShotEstimateFilter, false, player);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    // The hit must be the very actor the controller has locked. Cover in front of the animal, or
    // another animal, gives no estimate.
    if (!out.hit || !out.collidable || out.collidable != controller->GetLockedActor()) return false;
    if (out.collidable->GetType() != OT_ANIMAL) return false;
    auto* animal = dynamic_cast<BaseActor*>(out.collidable);
    if (!animal) return false;
    // Both outputs are written only from here on. Each false return above leaves the caller's
    // values untouched, so they may be read only after true.
    integrity = weapons.GetBulletTrophyIntegrity(this);
    zone_class = kWholeAnimalClass;
    // The whole-animal class stands when the animal has no inner zones, the bullet ignores them or
    // the line misses them all.
    if (animal->HasInnerDamageZones() && !weapons.BulletIgnoresInnerZones(this)) {
        // Casts the same line again, this time against the inner zones alone. A hit on a zone of
        // kind 2 gives class 3.
        if (const DamageZonesParams* zone = animal->RaycastInnerDamageZones(origin, direction))
            zone_class = InnerZoneClass(zone->inner_zone_type);
    }
    return true;
}
