// wsItem: construction, initialisation, the common XML keys, owner binding, rendering and world
// membership.
#include "weapons/OwnedText.h"
#include "weapons/wsItem.h"

#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "anim/AnimDescManager.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationMixer.h"
#include "anim/MeshFile.h"
#include "base/Log.h"
#include "files/MeshFileManager.h"
#include "files/TextDatabase.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "sound/Sound.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

// Holds the behaviour items share: resetting, XML keys, first-person resources, ownership and
// membership of the world. ParseXMLElement mostly stores names and paths; the first-person mesh
// and descriptor are loaded from them later, on request, and AdvanceTime lets them go once a
// release countdown runs out. SetOwner links the item to its actor's inventory, and the destructor
// or a change of owner undoes that link. The two statics are shared by all items, so constructing
// or resetting one item changes the picking state for every other.
bool wsItem::s_can_picking = true;
bool wsItem::s_is_pickuping = false;

namespace {

// The level the meshes of items load at.
constexpr uint32_t kItemMeshLevel = 1;

// Reads the "path" of the first "resource" child of the element named `name`; null when missing.
const char* ResourcePath(XMLElement* root, const char* name) { return root->GetResourceFilename(name); }

// Keeps a particle path of an element with a "path" attribute, unless an emitter already plays one.
void ReadParticlePath(XMLElement* root, const char* name, bool has_emitter, std::unique_ptr<char[]>& path)
{
    // An element or attribute that is missing leaves the earlier path in place.
    XMLElement* element = root->GetElement(name);
    if (!element || has_emitter) return;
    char* value = nullptr;
    // The unique_ptr takes over the string and frees it with delete[], so it must not be freed
    // here as well.
    if (element->GetAttributeValue("path", value)) path.reset(value);
}

}  // namespace

wsItem::wsItem() : m_mixer(std::make_unique<asAnimationMixer>())
{
    SetType(OT_ITEM);
    m_mixer->SetOwner(this);
    // Constructing any item turns picking on again for all of them.
    s_can_picking = true;
    SetCollisionType(kCollisionType);
    SetFilterInfoFlagsSimple(kCollisionFilter);
    SetInputController(std::make_unique<wsItemInputController>());
}

wsItem::~wsItem()
{
    tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
    // The inventory is told while the item's mixer, controller and sounds still exist.
    if (m_inventory) m_inventory->OnItemDestroy(this);
    m_inventory = nullptr;
    // The base class lets go of its bare controller pointer before the controller itself is
    // destroyed.
    SetController(nullptr);
    m_input_controller.reset();
    for (int i = 0; i < kSoundSlots; ++i) {
        delete m_sounds_2d[i].sound;
        delete m_sounds_3d[i].sound;
    }
    m_mixer.reset();
    // While the world is being torn down, in the editor and during an internal reset the emitters
    // are not destroyed from here; only the list is freed.
    if (!World::IsDestructing() && !g_is_editor_version && !g_world_internal_reset) DestroyEmitters();
    m_emitters.Free();
}

void wsItem::ResetStatics()
{
    s_can_picking = true;
    s_is_pickuping = false;
}

// ---- Initialisation -----------------------------------------------------------------------------

void wsItem::ResetItemState(bool full)
{
    m_ground_normal = VECTOR3(0.0f, 1.0f, 0.0f);
    HoldSpawner(m_item_spawner, m_item_spawner_handle, nullptr);
    HoldSpawner(m_custom_spawner, m_custom_spawner_handle, nullptr);
    m_reserved = 0.0f;
    // Clearing the pending flag also cancels a first-person release that was counting down.
    SetItemFlag(FLAG_FP_ITEM | FLAG_RELEASE_FP_PENDING, false);
    // Only Initialize asks for the full reset. Reset keeps the item's age, the pick-up hold and
    // the ground-sound flag.
    if (full) {
        m_pickup_hold_start = 0.0f;
        // -1 marks an item that does not age, so it never reaches the multiplayer limit.
        m_life_time = -1.0f;
        SetItemFlag(FLAG_GROUND_SOUND_PLAYED | FLAG_PICKUP_KEY_HELD, false);
    }
    SetItemFlag(FLAG_FALL_ENABLED | FLAG_BOT_DROP | FLAG_FP_DROP | FLAG_FIRST_UPDATE, true);
    m_spawn_hold_off = -1;
    m_release_countdown = kReleaseCountdown;
    s_can_picking = true;
}

// The item owns the controller and the base class only points to it. Initialize comes last, when
// both already refer to the new controller; passing null leaves the item without one.
void wsItem::SetInputController(std::unique_ptr<wsItemInputController> controller)
{
    m_input_controller = std::move(controller);
    SetController(m_input_controller.get());
    if (m_input_controller) m_input_controller->Initialize(this);
}

void wsItem::Initialize()
{
    // Only the transform part: an item joins the frame's pass when it is spawned.
    ClipObject::Initialize();
    ResetItemState(true);
}

void wsItem::Reset()
{
    ControllableObject::Reset();
    ResetItemState(false);
}

void wsItem::AdvanceTime(float seconds)
{
    ControllableObject::AdvanceTime(seconds);
    // StartReleaseFPResources sets the countdown back to its full length, so repeated calls
    // postpone the release.
    if (IsReleaseFPResourcesPending()) {
        m_release_countdown -= seconds;
        if (m_release_countdown < 0.0f) {
            ReleaseFPResources();
            StopReleaseFPResources();
        }
    }
    // Items dropped by an actor in a multiplayer game expire; spawned ones (-1) never do.
    if (SessionManager::IsServer()) {
        World* world = World::GetWorld();
        // The age is tested before this frame's time is added, so an item that passes the limit
        // now goes to the reset bin on the next update.
        if (m_life_time > kMultiplayerLifeTime && world) world->AddToResetBin(this);
        // The exact comparison works because -1 is stored as it stands and never advanced.
        if (m_life_time != -1.0f) m_life_time += seconds;
    }
    if (IsItem()) {
        // Lying is advanced first, so the pick-up check sees this frame's state.
        AdvanceLying(seconds);
        CheckPickUp();
    }
    // Counts updates, not seconds: a value of 2 goes to 1, 0 and then -1, where it stays.
    if (m_spawn_hold_off >= 0) --m_spawn_hold_off;
}

// The flag is shared, so this call clears it for all items, whichever one set it.
void wsItem::AfterAdvanceTime() { s_is_pickuping = false; }

void wsItem::StartReleaseFPResources()
{
    SetItemFlag(FLAG_RELEASE_FP_PENDING, true);
    m_release_countdown = kReleaseCountdown;
}

void wsItem::PickUpLoad()
{
    if (GetNeededResourcesToLoadCount() > 0) LoadFPResources(GetLoadGroup());
}

// ---- Template, names and resources --------------------------------------------------------------

void wsItem::SetItemTemplate(wsItemTemplate* item_template)
{
    // The CRC is kept next to the template and must change with it; without a template it is 0.
    m_template = item_template;
    m_item_crc = item_template ? item_template->GetNameCRC() : 0;
}

const char* wsItem::GetItemName() const { return m_template ? m_template->GetName() : nullptr; }

bool wsItem::SetTextName(const char* name)
{
    // A refused name leaves the previous name and id as they were. A name of exactly
    // kMaxTextNameLength characters is accepted, and null passes with the id kNoTextId.
    if (name && strlen(name) > kMaxTextNameLength) {
        LOG("Item text name refused (longer than %zu characters): \"%.64s...\"", kMaxTextNameLength, name);
        return false;
    }
    m_text_name = tvk::weapons::CopyOwnedText(name);
    m_text_id = name ? TextDatabase_GetIDFromLibrary(name) : kNoTextId;
    return true;
}

// Accepts both units: a value from kFovDegreesFrom upwards is taken as degrees, so 90 in that
// range becomes about 1.57, while a smaller one is kept as radians.
void wsItem::SetModelFov(float fov) { m_model_fov = fov >= kFovDegreesFrom ? fov * kDegreesToRadians : fov; }

void wsItem::SetMesh(const char* path)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!path || !meshes) return;
    // The editor waits for the mesh; the game only queues it, so m_mesh may not be loaded yet when
    // this returns.
    m_mesh = g_is_editor_version ? meshes->createAndLoad(path, kItemMeshLevel) : meshes->loadAsync(path, kItemMeshLevel, 0);
}

// This setter and the next two only store a name. A mesh or descriptor already held is not
// replaced by a new name until it has been released.
void wsItem::SetFPMesh(const char* path) { m_fp_mesh_path = tvk::weapons::CopyOwnedText(path); }
void wsItem::SetAnimationDescriptor(const char* name) { m_anim_desc_name = tvk::weapons::CopyOwnedText(name); }
void wsItem::SetSoundDescriptor(const char* name) { m_sound_desc_name = tvk::weapons::CopyOwnedText(name); }

MeshFile* wsItem::RequestFPMesh()
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    // A reference to the pointer, so the assignment below stores the mesh in m_fp_resources.
    MeshFile*& mesh = m_fp_resources.mesh;
    if (!mesh && m_fp_mesh_path && meshes) mesh = meshes->createAndLoad(m_fp_mesh_path.get(), kItemMeshLevel);
    // A load started earlier may still be running; it is joined first so that GetFPMesh can find
    // the mesh loaded.
    JoinFPResourceLoads();
    return GetFPMesh();
}

MeshFile* wsItem::GetFPMesh()
{
    MeshFile* mesh = m_fp_resources.mesh;
    // Until the first-person mesh is loaded the world mesh stands in for it, and that one may be
    // null.
    return mesh && mesh->state() == ResourceOwner::State::Loaded ? mesh : m_mesh;
}

SPtrReference<asAnimationDescriptor> wsItem::GetAnimationDescriptor()
{
    SPtrReference<asAnimationDescriptor>& descriptor = m_fp_resources.descriptor;
    // The descriptor is created on the first request and kept. If creation gives nothing, the
    // reference returned is null and the next call tries again.
    if (m_anim_desc_name && descriptor.isNull()) {
        if (AnimDescManager* descriptors = AnimDescManager::getInstance()) {
            descriptor = descriptors->create(m_anim_desc_name.get());
            // Sounds are requested only with a newly created descriptor, so later calls do not
            // queue them again.
            if (!descriptor.isNull() && m_sound_desc_name) descriptor->LoadAllSoundsAsync(m_sound_desc_name.get());
        }
    }
    return descriptor;
}

void wsItem::LoadItemFPResources(uint32_t group)
{
    m_fp_resources.Load(m_fp_mesh_path.get(), m_anim_desc_name.get(), m_sound_desc_name.get(), group);
}

// Meshes, descriptors, field of view and flags keep their present values when their key is
// missing, so an element need only name what differs. Emitters are different: each parse creates
// those it lists.
void wsItem::ParseXMLElement(XMLElement* root)
{
    if (!root) return;
    if (const char* path = ResourcePath(root, "mesh")) SetMesh(path);
    if (const char* path = ResourcePath(root, "fp_mesh")) SetFPMesh(path);
    if (const char* name = ResourcePath(root, "animation_descriptor")) SetAnimationDescriptor(name);
    if (const char* name = ResourcePath(root, "sound_descriptor")) SetSoundDescriptor(name);
    float fov = 0.0f;
    if (root->GetAttributeValue("model_fov", fov)) SetModelFov(fov);
    if (XMLAttribute* text_name = root->GetAttribute("text_name")) SetTextName(text_name->GetValue());
    if (XMLAttribute* type = root->GetAttribute("type")) ParseItemTypeName(type->GetValue(), m_item_type);

    constexpr struct {
        const char* key;
        uint32_t flag;
    } kBooleans[] = {
        {"animated_item", FLAG_ANIMATED},
        {"can_bot_item_drop", FLAG_BOT_DROP},
        {"can_fp_item_drop", FLAG_FP_DROP},
        {"fall_after_hit", FLAG_FALL_AFTER_HIT},
    };
    for (const auto& boolean : kBooleans) {
        bool value = false;
        // The flag is written only when the attribute is present, so an explicit false can clear a
        // drop flag that ResetItemState turned on, while a missing key leaves it on.
        if (root->GetAttributeValue(boolean.key, value)) SetItemFlag(boolean.flag, value);
    }
    root->GetAttributeValue("pos_offset", m_pos_offset);
    root->GetAttributeValue("rot_offset", m_rot_offset);

    ReadParticlePath(root, "spawn_particle", m_spawn_emitter != nullptr, m_spawn_particle_path);
    ReadParticlePath(root, "pickup_particle", m_pickup_emitter != nullptr, m_pickup_particle_path);
    ReadParticlePath(root, "pull_particle", m_pull_emitter != nullptr, m_pull_particle_path);

    constexpr struct {
        const char* element;
        bool first_person;
    } kEmitterLists[] = {{"particles", true}, {"particles_3", false}};
    for (const auto& list : kEmitterLists) {
        XMLElement* element = root->GetElement(list.element);
        if (!element) continue;
        for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
            if (!child->GetName()) continue;  // a comment
            XMLAttribute* path = child->GetAttribute("path");
            XMLAttribute* pin = child->GetAttribute("pin");
            // An emitter needs both a particle path and a pin to sit on; a child lacking either is
            // skipped.
            if (!path || !pin) continue;
            if (list.first_person) CreateEmitter(path->GetValue(), pin->GetValue());
            else CreateEmitter3(path->GetValue(), pin->GetValue());
        }
    }
}

// ---- Owner ---------------------------------------------------------------------------------------

void wsItem::SetOwner(BaseObject* owner)
{
    BaseObject::SetOwner(owner);
    m_owner_actor = dynamic_cast<Actor*>(owner);
    wsInventory* inventory = m_owner_actor ? m_owner_actor->GetInventory() : nullptr;
    // OnItemDestroy here makes the old inventory forget the item, which itself lives on. Setting
    // an owner with the same inventory again sends no notice.
    if (m_inventory && m_inventory != inventory) m_inventory->OnItemDestroy(this);
    m_inventory = inventory;
    // An owner that is null or not an Actor leaves the item with no inventory and input type 0.
    SetInputType(m_owner_actor ? m_owner_actor->GetInputType() : InputType(0));
}

bool wsItem::IsFirstPersonOwner() const
{
    return m_owner_actor && m_owner_actor->IsLocalPlayerInput() && m_owner_actor->IsFirstPersonView();
}

// ---- The world -----------------------------------------------------------------------------------

void wsItem::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool /*all*/)
{
    // An item that glows only in hunter sense adds nothing to the drawing list unless a player
    // exists and has that sense turned on.
    if (m_hs_glow_type == kGlowOnlyInHunterSense) {
        ActorProperties* player = ActorProperties::getPlayerAP();
        if (!player || !player->IsTurnedOnHS()) return;
    }
    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (animable && out) animable->GetRenderableObjects(*out);
}

void wsItem::AddToWorld()
{
    ControllableObject::AddToWorld();
    // The highlight is left alone during an internal reset, here and in RemoveFromWorld, so the
    // two stay paired.
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, true);
}

void wsItem::RemoveFromWorld()
{
    ControllableObject::RemoveFromWorld();
    // Cleared during an internal reset too, unlike the highlight below.
    m_filing.in_world = false;
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
}
