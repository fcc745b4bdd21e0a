/*
 * Places a mesh in the world and links its flags, physics bodies, drawing object and baked
 * lighting. Lighting settings take one of two routes: while a pending record exists they are
 * written to and read from it, otherwise they go straight to the renderable, which is reachable
 * once the mesh file is loaded. storeROParameters opens such a record from the present renderable,
 * and restoreROParameters closes it and applies its values to the new one. CheckLightingData then
 * drops baked lighting that no longer matches the geometry. Hiding and showing run through
 * SetFlags, which also keeps collision and portals in step.
 */
#include "scene/Mesh.h"

#include <cmath>
#include <new>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "files/FileObject.h"
#include "files/MeshFileManager.h"
#include "files/TextureManager.h"
#include "foundation/BuildSwitches.h"
#include "materials/RenderableObject.h"
#include "materials/StaticLightingContainer.h"
#include "objects/OrrimProperty.h"
#include "physics/PhyWorld.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace {

// The registry needs the hook's address and the hook needs the registry, so the hook is declared
// first.
void MeshReleaseHook(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_mesh_registry{&MeshReleaseHook};
void MeshReleaseHook(OrrimBaseProperty* property) { s_mesh_registry.Remove(property); }

// An unchecked cast: the property accessors below must be handed a pointer that really is a Mesh.
Mesh& MeshOf(void* object) { return *static_cast<Mesh*>(object); }

// The slot number is a template parameter because the accessors capture nothing and receive just
// the object; each slot therefore gets its own pair of functions.
template <int N>
void DeclareGrassSlot(OrrimPropertyTable& table, const char* name)
{
    s_mesh_registry.Declare<baseString>(
        table, name, ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) {
            // The setter is called when the name differs from the stored one, so writing back an
            // equal name does nothing.
            if (baseString(MeshOf(o).GetGrassName(N)) != *v) MeshOf(o).SetGrassName(N, v->c_str());
        },
        [](void* o) { return baseString(MeshOf(o).GetGrassName(N)); });
}

template <int N>
void DeclareGrassMask(OrrimPropertyTable& table, const char* name)
{
    s_mesh_registry.Declare<baseString>(
        table, name, ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) {
            if (baseString(MeshOf(o).GetGrassMaskFile(N)) != *v) MeshOf(o).SetGrassMaskFile(N, v->c_str());
        },
        [](void* o) { return baseString(MeshOf(o).GetGrassMaskFile(N)); });
}

// Declares the slot names first and then the masks, expanding once per slot number. Each number
// indexes both eight-entry tables, so kGrassSlots must not exceed eight unless the tables grow
// too.
template <int... N>
void DeclareGrass(OrrimPropertyTable& table, std::integer_sequence<int, N...>)
{
    static const char* const kNames[] = {"Grass 1", "Grass 2", "Grass 3", "Grass 4",
                                         "Grass 5", "Grass 6", "Grass 7", "Grass 8"};
    static const char* const kMasks[] = {"Grass Mask 1", "Grass Mask 2", "Grass Mask 3", "Grass Mask 4",
                                         "Grass Mask 5", "Grass Mask 6", "Grass Mask 7", "Grass Mask 8"};
    (DeclareGrassSlot<N>(table, kNames[N]), ...);
    (DeclareGrassMask<N>(table, kMasks[N]), ...);
}

// "Wii Lighting Flags" of a renderable's flag word: value bit 0 is flag bit 4, value bits 1-2 are
// flag bits 24-25.
uint32_t WiiFlagsOf(uint32_t word) { return (((word >> 24) << 1) & 7u) | ((word >> 4) & 1u); }

// The saving platform whose ambient maps are not set.
constexpr uint32_t kPs2Platform = 2;

// "Wii-PS2 Average Multiply" is kept as a byte of 127ths.
constexpr float kAverageMultiplyScale = 127.0f;

}  // namespace

// The two slots are bound to this mesh before the body runs. Type, collision and a fixed motion
// are set before the properties are declared.
Mesh::Mesh()
    : m_mesh_updated_slot(this, &Mesh::meshUpdated), m_resource_slot(this, &Mesh::resourceUpdated)
{
    SetType(OT_MESH);
    SetCollisionType(1);
    SetFilterInfoFlagsSimple(0);
    SetMotionType(MotionType(M_FIXED));
    DeclareProperties();
}

BaseObject* Mesh::createNew() { return new (std::nothrow) Mesh(); }

// The accessors go through the public methods instead of touching members, so a property written
// while a pending record is open lands in that record, and one written later lands in the
// renderable.
void Mesh::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    s_mesh_registry.Declare<uint32_t>(
        table, "0 Flags", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).SetFlags(*v); },
        [](void* o) { return MeshOf(o).GetMeshFlagWord(); });
    s_mesh_registry.Declare<baseString>(
        table, "1 Mesh File", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { MeshOf(o).SetMesh_File(v->c_str()); },
        [](void* o) { return baseString(MeshOf(o).GetMesh_File()); });
    s_mesh_registry.Declare<baseString>(
        table, "2 Animation File", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { MeshOf(o).setAnimation_File(v->c_str()); },
        [](void* o) { return baseString(MeshOf(o).getAnimation_File().c_str()); });
    s_mesh_registry.Declare<baseString>(
        table, "Ambient Map", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { MeshOf(o).setAmbientMap(v->c_str()); },
        [](void* o) { return baseString(MeshOf(o).getAmbientMap().c_str()); });
    s_mesh_registry.Declare<float>(
        table, "LOD Bias", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { MeshOf(o).setLodBias(*v); },
        [](void* o) { return MeshOf(o).getLodBias(); });
    s_mesh_registry.Declare<float>(
        table, "Clip Distance", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { MeshOf(o).setClipDistance(*v); },
        [](void* o) { return MeshOf(o).getClipDistance(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "Lighting Flags", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).setLightingFlags(*v); },
        [](void* o) { return MeshOf(o).getLightingFlags(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "PS2 Lighting Flags", ORRIM_PROPERTY_U32,
        [](void* o, const uint32_t* v) { MeshOf(o).setLightingFlagsPS2(*v); },
        [](void* o) { return MeshOf(o).getLightingFlagsPS2(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "Wii Lighting Flags", ORRIM_PROPERTY_U32,
        [](void* o, const uint32_t* v) { MeshOf(o).setLightingFlagsWII(*v); },
        [](void* o) { return MeshOf(o).getLightingFlagsWII(); });
    s_mesh_registry.Declare<float>(
        table, "Amb Occlusion Range", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { MeshOf(o).setAmbientOcclusionRange(*v); },
        [](void* o) { return MeshOf(o).getAmbientOcclusionRange(); });
    s_mesh_registry.Declare<float>(
        table, "Lightmap Density Mod", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { MeshOf(o).setLightmapDensityModifier(*v); },
        [](void* o) { return MeshOf(o).getLightmapDensityModifier(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "Wii Lighting", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).SetWiiLightingType(*v); },
        [](void* o) { return MeshOf(o).GetWiiLightingType(); });
    s_mesh_registry.Declare<float>(
        table, "Wii-PS2 Average Multiply", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { MeshOf(o).setWiiPS2AverageMultiply(*v); },
        [](void* o) { return MeshOf(o).getWiiPS2AverageMultiply(); });
    s_mesh_registry.Declare<bool>(
        table, "Looping", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { MeshOf(o).setLooping(*v); },
        [](void* o) { return MeshOf(o).getLooping(); });
    s_mesh_registry.Declare<float>(
        table, "TimeScale", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { MeshOf(o).setTimeScale(*v); },
        [](void* o) { return MeshOf(o).getTimeScale(); });
    s_mesh_registry.Declare<float>(
        table, "Phase", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { MeshOf(o).setPhase(*v); },
        [](void* o) { return MeshOf(o).getPhase(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "Motion Type", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).SetMotion(*v); },
        [](void* o) { return MeshOf(o).GetMotion(); });
    DeclareGrass(table, std::make_integer_sequence<int, kGrassSlots>());
    s_mesh_registry.Declare<uint32_t>(
        table, "Hunter Sense", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).SetHunterSenseType(*v); },
        [](void* o) { return MeshOf(o).GetHunterSenseType(); });
    s_mesh_registry.Declare<uint32_t>(
        table, "HS Glow Type", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { MeshOf(o).setHSGlowType(*v); },
        [](void* o) { return MeshOf(o).getHSGlowType(); });
    s_mesh_registry.Declare<bool>(
        table, "+ Load Resources", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { MeshOf(o).setLoadRes(*v); },
        [](void* o) { return MeshOf(o).getLoadRes(); });
}

// Leaves the outside holders first (the hunter-sense list, the grass, the mesh file, the physics
// world) while the members are still alive. The explicit resets then fix the order of the last
// two, the pending record before the animable, however the members are declared.
Mesh::~Mesh()
{
    tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
    ReleaseGrass();
    LeaveMeshFile();
    // A mesh already taken out of the world has nothing to remove here.
    if (IsInWorld()) GetPhySystem()->RemoveFromWorld();
    m_pending_params.reset();
    m_animable.reset();
}

// Answers for its own type and passes any other type up to the parent class.
BaseObject* Mesh::DynamicCast(uint32_t type) { return type == OT_MESH ? this : DestroyableObject::DynamicCast(type); }

// ---- Flags and visibility

float Mesh::getClipDistance() const { return std::sqrt(m_square_clip_distance); }

// Stores the whole flag word and carries out what a change of it means. Collision and portals
// react to a change of the hidden bit, not to its value, so setting the same flags twice does not
// suspend or resume again.
void Mesh::SetFlags(const uint32_t& flags)
{
    SetForceSimplifiedRaycast((flags & FLAG_FORCE_SIMPLIFIED_RAYCAST) != 0);
    SetIsFriendly((flags & FLAG_FRIENDLY) != 0);
    SetAimTo((flags & FLAG_AIM_TO) != 0);
    // These compare the new word with the old one and so must be worked out before m_flags is
    // overwritten. Hidden to hidden gives neither hide nor show.
    const bool hide = (flags & FLAG_HIDDEN) && !(m_flags & FLAG_HIDDEN);
    const bool show = !(flags & FLAG_HIDDEN) && (m_flags & FLAG_HIDDEN);
    const bool portal = (m_flags & FLAG_PORTAL) != 0;
    m_flags = flags;
    if (hide) SuspendCollision();
    if (show) {
        ResumeCollision();
        SetMotion(GetMotion());
    }
    // A hidden portal mesh closes its doorway to the camera; shown again, it opens it.
    if (portal && (hide || show))
        if (World* world = GetWorld()) world->GetWorldClipper().ActivatePortal(GetID(), show);
    // Without a loaded mesh file there is no renderable, and the flag word alone keeps the
    // setting.
    if (RenderableObject* renderable = GetRenderableObject()) {
        if (m_flags & FLAG_NO_ADVANCE_REGISTRATION) renderable->SetNoMirrorFlag();
        else renderable->ClearNoMirrorFlag();
    }
}

// Changes the bit alone, without the side effects of SetFlags; Initialize is where the interaction
// time is brought into line with it.
void Mesh::SetInteractive(bool on) { m_flags = on ? (m_flags | FLAG_INTERACTIVE) : (m_flags & ~FLAG_INTERACTIVE); }

// SetFlags resumes collision when the mesh was hidden; the second call also covers a visible mesh
// whose collision was suspended in some other way.
void Mesh::Show()
{
    SetFlags(m_flags & ~FLAG_HIDDEN);
    ResumeCollision();
}

// The mirror of Show: the extra call suspends collision even when the mesh was hidden already.
void Mesh::Hide()
{
    SetFlags(m_flags | FLAG_HIDDEN);
    SuspendCollision();
}

// ---- Life in the world

void Mesh::Initialize()
{
    DestroyableObject::Initialize();
    // Sets the mesh's own motion again, since AddToWorld leaves the bodies keyframed.
    SetMotion(GetMotion());
    if (IsHidden()) SuspendCollision();
    else ResumeCollision();
    AssignLights(true);
    const bool interactive = (m_flags & FLAG_INTERACTIVE) != 0;
    // Brings the time into line with the interactive bit. An interactive mesh without a time gets
    // 0 and one with a time, say 3, keeps it; a mesh that is not interactive loses any time it
    // had.
    if (interactive && GetInteractionTime() == NO_INTERACTION_TIME) SetInteractionTime(0.0f);
    if (!interactive && GetInteractionTime() != NO_INTERACTION_TIME) SetInteractionTime(NO_INTERACTION_TIME);
    // An internal reset keeps the game's hunter-sense list as it is.
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, true);
    // A load or unload that arrived before (a level's loader can finish its loads while the level
    // loads) is not dropped: it stays pending for the next advance, which applies it.
    if (m_pending_load || m_pending_unload) RegisterForAdvance();
}

void Mesh::Reset()
{
    // Drops a refresh still waiting from an earlier load.
    m_post_load_refresh = false;
    if (m_animable) {
        UnregisterFromAdvance();
        // The first clip goes back to its start, looping at normal speed; a mesh without an
        // animable skips this and the leaving of the advance list.
        if (asAnimationInstance* clip = m_animable->GetAnimation(0)) {
            clip->SetLoopingStatus(true);
            clip->SetSpeed(1.0f);
            clip->SetTimePos(0.0f);
        }
    }
    GetPhySystem()->Reset();
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
    // The parent's reset comes last, after the mesh has dealt with its own clip, bodies and list
    // entry.
    GeometricObject::Reset();
}

void Mesh::AddToWorld()
{
    BaseObject::AddToWorld();
    // A sleeping mesh is out of the advance list, so it learns from the physics world that a
    // collision woke its bodies.
    if (PhyWorld* physics = PhyWorld::GetExisting()) physics->SetActivationListener(&Mesh::EntityActivate);
    // With s_keep_physics the bodies stay in the physics world between removals, so resuming them
    // is enough. Otherwise they are added and at once suspended; Initialize resumes them if the
    // mesh is not hidden.
    if (s_keep_physics) {
        ResumeCollision();
    } else {
        GetPhySystem()->AddToWorld();
        GetPhySystem()->SuspendCollision();
    }
    GetPhySystem()->SetMotionType(-1, PHY_MOTION_KEYFRAMED);
}

// Undoes AddToWorld in reverse: the bodies first, the base object last. s_keep_physics selects the
// branch here as it does there, so the two must be changed together.
void Mesh::RemoveFromWorld()
{
    if (s_keep_physics) SuspendCollision();
    else GetPhySystem()->RemoveFromWorld();
    BaseObject::RemoveFromWorld();
}

void Mesh::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool force)
{
    if (!out || !m_animable) return;
    // A mesh with no file at all passes this test and can still draw its animable; one with a file
    // must have finished loading it, even when forced.
    if (m_mesh_file && m_mesh_file->state() != ResourceOwner::State::Loaded) return;
    // The hunter-sense glow (type 2) draws only while the player's hunter sense is on, which the
    // actors will tell; until then such a mesh is drawn only when forced.
    const bool shown = IsVisible() && m_hs_glow_type != 2;
    // Force overrides a hidden mesh and the glow type, but not the checks above.
    if (shown || force) m_animable->GetRenderableObjects(*out);
}

// Stricter than GetRenderableObjects: a mesh without a file gives null too. The lighting setters
// rely on that null to do nothing while there is nothing to write to.
RenderableObject* Mesh::GetRenderableObject()
{
    if (!m_mesh_file || m_mesh_file->state() != ResourceOwner::State::Loaded || !m_animable) return nullptr;
    return m_animable->GetRenderableObject();
}

// Outside a world there is no advance list, and the call does nothing.
void Mesh::RegisterForAdvance()
{
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
}

void Mesh::UnregisterFromAdvance()
{
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
}

// ---- Rendering parameters

void Mesh::setLightingFlags(const uint32_t& flags)
{
    if (m_pending_params) {
        m_pending_params->lighting_flags = flags;
    } else if (RenderableObject* renderable = GetRenderableObject()) {
        renderable->SetLightingFlags(flags);
        // A value above 7 also sets the bits above the lighting flags.
        renderable->SetWiiLightingFlag(flags & ~RenderableObject::LIGHTING_FLAGS);
    }
}

// The pending record answers first, so a value set during a load reads back at once. With neither
// a record nor a renderable the result is 0.
uint32_t Mesh::getLightingFlags()
{
    if (m_pending_params) return m_pending_params->lighting_flags;
    RenderableObject* renderable = GetRenderableObject();
    return renderable ? renderable->GetLightingFlags() : 0;
}

// The record keeps these flags eight bits up, the form in which the renderable returns them, while
// the renderable's setter takes them unshifted. A value of 5 is recorded as 0x500 and read back as
// 5.
void Mesh::setLightingFlagsPS2(const uint32_t& flags)
{
    if (m_pending_params) m_pending_params->ps2_lighting_flags = flags << 8;
    else if (RenderableObject* renderable = GetRenderableObject()) renderable->SetPS2LightingFlags(flags);
}

uint32_t Mesh::getLightingFlagsPS2()
{
    // The mask limits the result to one byte: a recorded 0x1FF comes back as 0xFF.
    if (m_pending_params) return (m_pending_params->ps2_lighting_flags >> 8) & 0xFF;
    RenderableObject* renderable = GetRenderableObject();
    return renderable ? renderable->GetPS2LightingFlags() >> 8 : 0;
}

// The record holds the plain property value; the spread over the renderable's flag word happens
// when it is applied.
void Mesh::setLightingFlagsWII(const uint32_t& flags)
{
    if (m_pending_params) {
        m_pending_params->wii_lighting_flags = flags;
        return;
    }
    RenderableObject* renderable = GetRenderableObject();
    if (!renderable) return;
    // Bit 3 is cleared with the bits the value sets.
    const uint32_t bits = ((flags & 1u) << 4) | (((flags >> 1) & 3u) << 24);
    renderable->SetWiiLightingFlags(bits);
}

uint32_t Mesh::getLightingFlagsWII()
{
    if (m_pending_params) return m_pending_params->wii_lighting_flags;
    RenderableObject* renderable = GetRenderableObject();
    return renderable ? WiiFlagsOf(renderable->GetFlags()) : 0;
}

void Mesh::SetWiiLightingType(const uint32_t& type)
{
    if (m_pending_params) m_pending_params->wii_lighting_type = type;
    else if (RenderableObject* renderable = GetRenderableObject()) renderable->SetWiiLightingType(int32_t(type));
}

uint32_t Mesh::GetWiiLightingType()
{
    if (m_pending_params) return m_pending_params->wii_lighting_type;
    RenderableObject* renderable = GetRenderableObject();
    // Type 1 stands in when there is no renderable, the same default storeROParameters uses.
    return renderable ? uint32_t(renderable->GetWiiLightingType()) : 1;
}

void Mesh::setWiiPS2AverageMultiply(const float& value)
{
    if (m_pending_params) {
        m_pending_params->average_multiply = value;
    } else if (RenderableObject* renderable = GetRenderableObject()) {
        // The product is cut to a whole number and its low byte kept: 1.0 becomes 127, and 0.5
        // becomes 63, which reads back as about 0.496. 3.0 gives 381, of which 125 remains.
        renderable->SetAverageLightMultiply(uint8_t(int32_t(value * kAverageMultiplyScale) & 0xFF));
        renderable->SetLightDirtyFlag();
    }
}

float Mesh::getWiiPS2AverageMultiply()
{
    if (m_pending_params) return m_pending_params->average_multiply;
    RenderableObject* renderable = GetRenderableObject();
    return renderable ? float(renderable->GetAverageLightMultiply()) / kAverageMultiplyScale : 0.0f;
}

void Mesh::setAmbientMap(const std::string& name)
{
    // The name is stored before any early return, because restoreROParameters applies the map
    // again from it.
    m_ambient_map = name;
    if (g_saving_platform == kPs2Platform) return;
    const bool none = name == kMissingTexture;
    TextureManager* textures = TextureManager::getInstance();
    if (m_pending_params) {
        // While a record is open there may be no renderable to give the map to, so just the
        // loading is started; the later restore asks for the texture by the same name.
        if (!none && textures && !name.empty()) textures->loadAsync(name.c_str(), 1, 0, false);
        return;
    }
    RenderableObject* renderable = GetRenderableObject();
    if (!renderable) return;
    // An empty name, the missing-texture name or an absent texture manager clears the map.
    renderable->SetAmbientMap(none || !textures || name.empty() ? nullptr : textures->load(name.c_str(), 1, false));
}

// Replaces any record already open with a fresh one. The mesh owns it, and the returned pointer
// ends with restoreROParameters or the next call here.
Mesh::TROParams* Mesh::createROParams()
{
    m_pending_params = std::make_unique<TROParams>();
    return m_pending_params.get();
}

// Unlike GetRenderableObject this does not ask for a loaded file, so storeROParameters can read a
// renderable whose file is in another state.
RenderableObject* Mesh::ChainRenderable() const { return m_animable ? m_animable->GetRenderableObject() : nullptr; }

// Saves the renderable's settings so that they outlast it. From here until the restore, the
// setters write to the record.
void Mesh::storeROParameters()
{
    // An open record wins: it may hold values set since, which a second store would overwrite.
    if (m_pending_params) return;
    auto record = std::make_unique<TROParams>();
    record->wii_lighting_type = 1;
    if (const RenderableObject* renderable = ChainRenderable()) {
        record->lighting_flags = renderable->GetLightingFlags();
        // Taken in the shifted form as it comes, matching what setLightingFlagsPS2 records.
        record->ps2_lighting_flags = renderable->GetPS2LightingFlags();
        record->wii_lighting_flags = WiiFlagsOf(renderable->GetFlags());
        record->wii_lighting_type = uint32_t(renderable->GetWiiLightingType());
        record->average_multiply = float(renderable->GetAverageLightMultiply()) / kAverageMultiplyScale;
    }
    m_pending_params = std::move(record);
}

// Applies the record to the renderable. Call it once the mesh file is loaded, since the record is
// gone afterwards whether or not a renderable was there to take the values.
void Mesh::restoreROParameters()
{
    if (!m_pending_params) return;
    // Copied and cleared first because the setters called below write to the record as long as one
    // exists; with it still open nothing would reach the renderable.
    const TROParams record = *m_pending_params;
    m_pending_params.reset();
    if (RenderableObject* renderable = GetRenderableObject()) {
        renderable->SetLightingFlags(record.lighting_flags);
        // The renderable's setter takes the unshifted value, so the recorded 0x500 is passed as 5.
        renderable->SetPS2LightingFlags(record.ps2_lighting_flags >> 8);
    }
    setLightingFlagsWII(record.wii_lighting_flags);
    SetWiiLightingType(record.wii_lighting_type);
    setWiiPS2AverageMultiply(record.average_multiply);
    // With the record closed, this now loads the texture and hands it to the renderable.
    setAmbientMap(m_ambient_map);
    // The geometry may have changed with the renderable, so the baked lighting is measured against
    // it again.
    CheckLightingData();
}

// ---- Static lighting

namespace {

// Guards the index into the two arrays that hold lighting information and block counts per
// platform.
bool IsLightingPlatform(int32_t platform) { return platform >= 0 && platform < Mesh::kLightingPlatforms; }

// The platform of the world's lighting container; the PC's without one.
int32_t CurrentLightingPlatform()
{
    World* world = BaseObject::GetWorld();
    const StaticLightingContainer* container = world ? world->GetStaticLightingContainer() : nullptr;
    return container ? container->GetCurrentPlatform() : SLC_PLATFORM_PC;
}

// Vertex lighting fits a geometry set with as many blocks, each with the data's vertex count.
bool VertexLightingFits(const VERTEX_LIGHTING_DATA& data, const GeometrySet& set)
{
    // Both levels must agree: data for blocks of 120 and 48 vertices fits a set with exactly
    // those, and fails on the second block if that has 50.
    if (set.GetRenderBlockCount() != data.GetBlockCount()) return false;
    for (int32_t i = 0; i < data.GetBlockCount(); ++i) {
        const RENDER_BLOCK* block = set.GetRenderBlock(i);
        if (!block || block->vertexCount != int32_t(data.blocks[size_t(i)].colors.size())) return false;
    }
    return true;
}

}  // namespace

// Takes over the array and remembers its block count, which CheckLightingData later compares with
// the geometry. For a platform out of range the array is freed and nothing changes.
void Mesh::SetStaticLightingInfo(int32_t platform, std::unique_ptr<STATIC_LIGHTING_INFO[]> info, int32_t block_count)
{
    if (!IsLightingPlatform(platform)) return;
    m_static_lighting[size_t(platform)] = std::move(info);
    m_static_lighting_blocks[size_t(platform)] = block_count;
}

// The mesh keeps ownership: the pointer holds until the platform's information is set again or
// CheckLightingData drops it.
const STATIC_LIGHTING_INFO* Mesh::GetStaticLightingInfo(int32_t platform)
{
    return IsLightingPlatform(platform) ? m_static_lighting[size_t(platform)].get() : nullptr;
}

int32_t Mesh::GetStaticLightingRBCount(int32_t platform)
{
    return IsLightingPlatform(platform) ? m_static_lighting_blocks[size_t(platform)] : 0;
}

void Mesh::SetVertexLightingData(std::unique_ptr<VERTEX_LIGHTING_DATA> data) { m_vertex_lighting = std::move(data); }

// Tests the baked lighting against the geometry now in use and deletes what does not fit. Of the
// static information just the current platform's is tested; the other platforms' entries stay
// untouched.
void Mesh::CheckLightingData()
{
    RenderableObject* renderable = GetRenderableObject();
    if (!renderable) return;
    const GeometrySet* set = renderable->GetGeometrySet();
    const int32_t platform = CurrentLightingPlatform();
    if (IsLightingPlatform(platform) && m_static_lighting[size_t(platform)] && set &&
        set->GetRenderBlockCount() != m_static_lighting_blocks[size_t(platform)]) {
        m_static_lighting[size_t(platform)].reset();
        // The count is cleared along with the array, so GetStaticLightingRBCount does not report
        // blocks that are gone.
        m_static_lighting_blocks[size_t(platform)] = 0;
    }
    // Without a geometry set there is nothing to measure the data against: it waits for one.
    if (m_vertex_lighting && set && !VertexLightingFits(*m_vertex_lighting, *set)) DeleteVertexLightingData();
}

// ---- Grass slots (the grass classes fill the collections and generators when they land)

const char* Mesh::GetGrassName(int slot) const
{
    // A slot out of range reads as an empty name. The pointer otherwise leads into the stored
    // string and should not be kept across a change of that slot.
    return slot >= 0 && slot < kGrassSlots ? m_grass_names[size_t(slot)].c_str() : "";
}

const char* Mesh::GetGrassMaskFile(int slot) const
{
    return slot >= 0 && slot < kGrassSlots ? m_grass_masks[size_t(slot)].c_str() : "";
}

void Mesh::SetGrassName(int slot, const char* name)
{
    if (slot < 0 || slot >= kGrassSlots) return;
    // A null name empties the slot.
    m_grass_names[size_t(slot)] = name ? name : "";
}

void Mesh::SetGrassMaskFile(int slot, const char* name)
{
    if (slot < 0 || slot >= kGrassSlots) return;
    m_grass_masks[size_t(slot)] = name ? name : "";
}
