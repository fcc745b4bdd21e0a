// The emitter object: its definition, activation, the frame's feeding of its zone and visibility.
#include "particles/Emitter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/ByteOrder.h"
#include "base/Log.h"
#include "files/UChunkFile.h"
#include "foundation/RndGen.h"
#include "foundation/StringUtils.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/OrrimProperty.h"
#include "particles/Particle.h"
#include "scene/BaseLight.h"
#include "world/Cell.h"
#include "world/InternalReset.h"
#include "world/World.h"
#include "world/WorldSeam.h"

// Both lists hold plain pointers that own nothing; the destructor erases the emitter from each, so
// neither is left with a dangling entry.
std::vector<Emitter*> Emitter::s_script_emitters;
std::vector<Emitter*> Emitter::s_dynamic_emitters;

namespace {

// A step this short advances no particle (the zone is still fed).
constexpr float kMinStep = 1e-7f;
// Light colour is sampled again after 3 s plus a random part of a second, so emitters stagger.
constexpr float kColourPeriod = 3.0f;
// The bounding volume's margin around the particles' box (or around the position alone).
constexpr float kVolumeMargin = 10.0f;

// Declared ahead of its body because the registry takes its address while the body uses the
// registry.
void EmitterReleaseHook(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_emitter_properties{&EmitterReleaseHook};
void EmitterReleaseHook(OrrimBaseProperty* property) { s_emitter_properties.Remove(property); }

Emitter& AsEmitter(void* object) { return *static_cast<Emitter*>(object); }

// Rows 0 to 2 of an object matrix are its axes and row 3 its position; the emitter shoots along
// row 2 and uses row 0 as the second direction.
VECTOR3 Row(const MATRIX4& m, int row) { return VECTOR3(m.m[row][0], m.m[row][1], m.m[row][2]); }

}  // namespace

Emitter::Emitter()
{
    SetType(OT_PARTICLE_EMITTER);
    Particle::RegisterEmitter(this);
    // The first emitter made installs the owner lookup, unless one is already set.
    if (!Particle::emitter_owner) Particle::emitter_owner = &Emitter::OwnerOf;
    DeclareProperties();
}

// The order matters: InternalDeactivate needs the definition and the data block to destroy the
// live particle, so the block is freed after it and the zone is given up last.
Emitter::~Emitter()
{
    tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
    InternalDeactivate();
    Particle::UnRegisterEmitter(this);
    FreeData();
    if (m_zone >= 0) Particle::UnRegisterZone(m_zone);
    m_zone = -1;
    std::erase(s_script_emitters, this);
    std::erase(s_dynamic_emitters, this);
}

BaseObject* Emitter::createNew() { return new (std::nothrow) Emitter(); }

BaseObject* Emitter::DynamicCast(uint32_t type) { return type == OT_PARTICLE_EMITTER ? this : ClipObject::DynamicCast(type); }

BaseObject* Emitter::OwnerOf(Emitter* emitter) { return emitter ? emitter->GetOwner() : nullptr; }

void Emitter::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    // The getter returns the stored file name rather than asking the definition, so the name is
    // still reported when its definition could not be loaded.
    s_emitter_properties.Declare<baseString>(
        table, "particle", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { AsEmitter(o).setParticle(*v); },
        [](void* o) { return baseString(AsEmitter(o).m_file_name.c_str()); });
    s_emitter_properties.Declare<bool>(
        table, "Active", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsEmitter(o).SetActive(*v); },
        [](void* o) { return AsEmitter(o).GetActive(); });
    s_emitter_properties.Declare<bool>(
        table, "Persistent", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsEmitter(o).setPersistent(*v); },
        [](void* o) { return AsEmitter(o).getPersistent(); });
    s_emitter_properties.Declare<bool>(
        table, "FirstPerson", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsEmitter(o).setFirst_person(*v); },
        [](void* o) { return AsEmitter(o).getFirst_person(); });
    s_emitter_properties.Declare<float>(
        table, "Cutoff Depth", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsEmitter(o).setCutoff(*v); },
        [](void* o) { return AsEmitter(o).getCutoff(); });
    s_emitter_properties.Declare<float>(
        table, "Fov Bias", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsEmitter(o).SetFovBias(*v); },
        [](void* o) { return AsEmitter(o).GetFovBias(); });
    s_emitter_properties.Declare<uint32_t>(
        table, "Hunter Sense", ORRIM_PROPERTY_U32, [](void* o, const uint32_t* v) { AsEmitter(o).SetHunterSenseType(*v); },
        [](void* o) { return AsEmitter(o).GetHunterSenseType(); });
}

// ---- The definition ------------------------------------------------------------------------------

void Emitter::FreeData()
{
    // `kNoData` marks a definition that needs no data block. It was not allocated, so it must not
    // reach delete.
    if (m_data != kNoData) delete[] m_data;
    m_data = nullptr;
}

void Emitter::LoadDefinition(const char* name)
{
    m_particle = Particle::Load(name, 0);
}

void Emitter::ChangeParticle(const char* name, bool normalise)
{
    // Before Initialize the emitter only keeps its flag: a level record names its definition
    // while the load still reads the level's records, and emitting then would make particle lights
    // and meshes whose fresh ids a later record of the same level claims.
    const bool was_active = m_active && m_initialised;
    if (was_active) {
        m_suspended = false;
        // The old definition has to destroy its own particle before LoadDefinition replaces
        // `m_particle`. The block is then freed, because the next definition may ask for another
        // size.
        if (m_particle && m_data && m_data != kNoData) m_particle->DestroyParticle(m_data);
        m_active = false;
    }
    FreeData();
    m_file_name.clear();
    if (name && *name) {
        baseString copy(name);
        if (normalise) NormalizePath(copy);
        m_file_name = copy.c_str();
        LoadDefinition(m_file_name.c_str());
    }
    // An emitter that was not running stops here with its new name and definition;
    // InternalActivate makes the data block when it is next switched on.
    if (!was_active) return;
    InternalActivate();
    // Without a definition nothing emits, but the emitter stays meant to emit: the flag is the
    // designer's (saved with the level, restored by Reset), and a level written where its
    // definitions cannot be loaded must not come out with its emitters switched off.
    if (!m_particle) m_active = true;
}

void Emitter::setParticle(const baseString& name) { ChangeParticle(name.c_str(), true); }

// Unlike setParticle, which differs in name by one capital, this takes the path as given and does
// not normalise it.
void Emitter::Setparticle(const char* name) { ChangeParticle(name, false); }

void Emitter::DestroyNotification(Particle* gone)
{
    if (gone != m_particle) return;
    // The live particle of the data block belonged to the definition that went.
    FreeData();
    m_particle = nullptr;
    if (m_file_name.empty()) return;
    // The reload brings back just the definition. With `m_data` null, AdvanceTime still feeds the
    // zone but emits nothing until InternalActivate allocates a block again.
    LoadDefinition(m_file_name.c_str());
    if (!m_particle && !Particle::IsArmageddonInProgress())
        _LOG(0, 0, 0, " m_particle rescue load FAILED : name = %s ID %d", m_file_name.c_str(), int(GetID()));
}

void Emitter::SetUseRealTime(bool on)
{
    m_use_real_time = on;
    if (m_particle) m_particle->SetUseRealTime(on);
}

// ---- Activation --------------------------------------------------------------------------------

void Emitter::InternalActivate()
{
    // Returns with `m_active` untouched, which is why ChangeParticle sets the flag itself when no
    // definition was loaded.
    if (!m_particle) return;
    // A timer of 0 makes ComputeColor sample at once, but it does nothing without a zone. On a
    // first activation the zone is registered further down, so the sample waits for AdvanceTime.
    m_colour_timer = 0.0f;
    ComputeColor();
    // A block left by an earlier activation is reused. A new one is zero-filled, and a size of 0
    // stores `kNoData`, so null keeps meaning "not set up yet".
    if (!m_data) {
        const int32_t size = m_particle->GetDataSize();
        m_data = size > 0 ? new char[size_t(size)]() : kNoData;
    }
    if (m_zone < 0) {
        m_zone = Particle::RegisterZone(this);
        // Placed emitters are named; the run-time ones (hits, scripts) would flood the trace.
        if (GetName() && GetName()[0]) LOG("emitter \"%s\": zone %d plays \"%s\"", GetName(), int(m_zone), m_particle->GetName());
    }
    const MATRIX4& m = GetCurrentMatrix();
    Particle::SetZoneZBias(m_zone, m_first_person, m_fov_bias);
    Particle::SetZoneAxes(m_zone, m, m_cutoff);
    if (m_data != kNoData) {
        const VECTOR3 position = Row(m, 3);
        m_particle->EmitParticle(m_data, position, position, Row(m, 2), 0.0f, Row(m, 0), 1.0f, m_zone);
    }
    // A suspended emitter is still filed in its cells, because AdvanceTime suspends it through
    // InternalKill, which leaves the cells alone. The flag must therefore be tested before it is
    // cleared below.
    if (!m_suspended) AssignObjectToCells(false);
    m_active = true;
    m_suspended = false;
    m_visibility = SEEN;
    Particle::ShowZone(m_zone);
}

// Ends the live particle but keeps the data block and the zone, so a later activation can reuse
// both. `m_active` is tested before it is cleared, so a second call does not destroy the particle
// again.
void Emitter::InternalDeactivate()
{
    m_suspended = false;
    if (m_active && m_particle && m_data && m_data != kNoData) m_particle->DestroyParticle(m_data);
    m_active = false;
}

void Emitter::InternalKill()
{
    InternalDeactivate();
    m_visibility = SEEN;
    FreeData();
    // Kill and the suspension in AdvanceTime end the zone with this call, while ForceUnregister
    // and the destructor use UnRegisterZone.
    if (m_zone >= 0) Particle::UnRegisterDestroyZone(m_zone);
    m_zone = -1;
}

void Emitter::Activate()
{
    InternalActivate();
    // The event goes out even if InternalActivate returned early for want of a definition. Waking
    // from suspension calls InternalActivate directly and so raises no event.
    OnEvent("OnActivate", this);
}

void Emitter::Deactivate()
{
    InternalDeactivate();
    ClipObject::Deactivate();
}

void Emitter::Kill()
{
    InternalKill();
    ClipObject::Deactivate();
}

void Emitter::ForceUnregister()
{
    m_visibility = SEEN;
    Deactivate();
    FreeData();
    if (m_zone >= 0) Particle::UnRegisterZone(m_zone);
    m_zone = -1;
}

void Emitter::Pause()
{
    if (m_zone >= 0) Particle::PauseZone(m_zone);
}

void Emitter::UnPause()
{
    if (m_zone >= 0) Particle::ShowZone(m_zone);
}

void Emitter::UpdatePos()
{
    if (m_zone >= 0) Particle::SetZoneAxes(m_zone, GetCurrentMatrix(), m_cutoff);
}

void Emitter::SetActive(const bool& active)
{
    m_active = active;
    // Before Initialize the flag is just stored; Initialize acts on it and remembers it for Reset.
    if (!m_initialised) return;
    if (active) Activate();
    else Deactivate();
}

void Emitter::SetFirstPerson(bool first_person)
{
    m_first_person = first_person;
    if (!m_initialised) return;
    // Activating again is what hands the new flag to the zone, through SetZoneZBias. It also
    // raises "OnActivate" once more.
    if (m_active) Activate();
    else Deactivate();
}

// The owner is kept as an object ID and looked up on each GetOwner call, so no pointer to it is
// held; -1 means no owner.
void Emitter::SetOwner(BaseObject* owner) { m_owner_id = owner ? int32_t(owner->GetID()) : -1; }

BaseObject* Emitter::GetOwner() const { return m_owner_id < 0 ? nullptr : GetObjectFromID(uint32_t(m_owner_id)); }

void Emitter::SetPositionAndDirection(const VECTOR3* position, const VECTOR3* direction)
{
    if (!position || !direction) return;
    QUAT q;
    // The rotation turns +Z onto `direction`, so row 2, the emit direction, points along it. The
    // matrix is built afresh, so any earlier rotation or scale of the emitter is lost.
    mtMakeVector2VectorQuat(VECTOR3(0.0f, 0.0f, 1.0f), *direction, q);
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    m.SetTranslation(*position);
    SetCurrentMatrix(m);
    UpdatePos();
}

// ---- The frame -----------------------------------------------------------------------------------

void Emitter::ComputeColor()
{
    if (m_zone < 0 || m_colour_timer > 0.0f) return;
    // The timer restarts between 3 and 4 s, and whatever it ran below 0 is not carried over.
    m_colour_timer = kColourPeriod + g_global_rnd.UnitRand();
    m_colour = BaseLight::GetClosestLightsAverageColor(this, false);
}

void Emitter::AdvanceTime(float step)
{
    if (m_use_real_time) {
        if (World* world = World::GetWorld()) {
            const TimeObject& clock = world->GetClock();
            // Dividing by the scale undoes slow motion: a delta of 0.01 s at scale 0.5 gives a
            // step of 0.02 s. With the clock stopped at scale 0 the step passed in is kept.
            if (clock.GetTimeScale() != 0.0f) step = clock.GetTimeDelta() / clock.GetTimeScale();
        }
    }
    // A suspended emitter has no zone and ends here each frame, until Visible wakes it.
    if (m_zone < 0) return;
    m_colour_timer -= step;
    ComputeColor();
    const MATRIX4& m = GetCurrentMatrix();
    Particle::SetZoneColor(m_zone, m_colour);
    Particle::SetZoneZBias(m_zone, m_first_person, m_fov_bias);
    Particle::SetZoneAxes(m_zone, m, m_cutoff);

    // Each frame lowers SEEN to NOT_SEEN, and Visible(true) raises it again. If no such call comes
    // before the next frame, that frame finds NOT_SEEN and hides the zone, so an emitter gets one
    // frame of grace.
    if (m_visibility == SEEN) {
        m_visibility = NOT_SEEN;
    } else {
        if (GetCellList().GetCount() == 0) AssignObjectToCells(false);
        // An emitter that is still in no cell cannot be judged unseen and is kept. Persistent ones
        // are hidden but not suspended.
        if (!m_persistent && GetCellList().GetCount() > 0) {
            bool any_visible = false;
            for (Cell* cell : GetCellList()) any_visible = any_visible || (cell && cell->IsVisible());
            if (!any_visible) {
                // InternalKill clears both `m_active` and `m_suspended`, so the old state is saved
                // first and the flag set afterwards. An emitter that had already finished gets
                // false and is not revived by Visible.
                const bool was_active = m_active;
                InternalKill();
                m_suspended = was_active;
                return;
            }
        }
        if (m_visibility == NOT_SEEN) {
            Particle::HideZone(m_zone);
            m_visibility = HIDDEN;
        }
    }

    const int state = Particle::GetZoneState(m_zone);
    // Written as a negated comparison so that a step that is not a number is turned away too.
    if (!m_active || !m_particle || !m_data || m_data == kNoData || !(step > kMinStep)) return;
    m_particle->SetParticleNewPos(m_data, Row(m, 3), step, m_zone);
    m_particle->SetParticleDir(m_data, Row(m, 2), m_zone);
    m_particle->SetParticleDirB(m_data, Row(m, 0), m_zone);
    // In a paused zone the particle still follows the emitter's position and directions but does
    // not age. A false result ends the emission; the block and zone stay.
    if (state != EmitZone::PAUSED) m_active = m_particle->AdvanceTimeForParticle(step, m_data, m_data, m_zone, nullptr, 1.0f);
}

void Emitter::Visible(bool visible)
{
    if (!visible) {
        if (m_visibility != HIDDEN && m_zone >= 0) Particle::HideZone(m_zone);
        m_visibility = HIDDEN;
        return;
    }
    if (m_suspended) {
        InternalActivate();
        // InternalActivate already clears the flag and marks the emitter SEEN, but it returns
        // early without a definition; clearing it here covers that case.
        m_suspended = false;
        return;
    }
    if (m_visibility == HIDDEN && m_zone >= 0) Particle::ShowZone(m_zone);
    m_visibility = SEEN;
}

// The base class goes first so that UpdatePos reads the moved matrix. An inactive emitter,
// including one that ran out or was suspended, starts again with the next change of its node.
void Emitter::BindedObjectMatrixChangedCb(MATRIX4& node_matrix)
{
    ClipObject::BindedObjectMatrixChangedCb(node_matrix);
    UpdatePos();
    if (!m_active) Activate();
}

void Emitter::BindedObjectUnbindedCb() { Deactivate(); }

// Returns a member that the next call overwrites. The zone's box is widened to take in the
// emitter's position and then by the margin: with x from 2 to 5 and the emitter at 0, the volume
// runs from -10 to 15.
BOUNDING_VOLUME* Emitter::GetBoundingVolume()
{
    const VECTOR3 position = GetPosition();
    const VECTOR3 margin(kVolumeMargin, kVolumeMargin, kVolumeMargin);
    if (m_zone < 0) {
        m_volume.min = position - margin;
        m_volume.max = position + margin;
        return &m_volume;
    }
    VECTOR3 box[2];
    Particle::GetZoneBBox(m_zone, box);
    box[0] = VECTOR3(std::min(box[0].x, position.x), std::min(box[0].y, position.y), std::min(box[0].z, position.z));
    box[1] = VECTOR3(std::max(box[1].x, position.x), std::max(box[1].y, position.y), std::max(box[1].z, position.z));
    m_volume.min = box[0] - margin;
    m_volume.max = box[1] + margin;
    return &m_volume;
}

void Emitter::Visualize(int mode, VisList& list)
{
    if (m_particle) m_particle->Visualize(mode, GetCurrentMatrix(), list);
}

// ---- Life cycle ----------------------------------------------------------------------------------

void Emitter::Initialize()
{
    m_suspended = false;
    ClipObject::Initialize();
    SetApplyToLinked(false);
    // Saved before activation because `m_active` drops to false when an emission runs out; Reset
    // restores the level's setting from here.
    m_initial_active = m_active;
    if (m_active) Activate();
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    m_visibility = SEEN;
    m_initialised = true;
    m_colour = COLOR(0.0f, 0.0f, 0.0f, 0.0f);
    m_colour_timer = 0.0f;
    // An owner set before Initialize is dropped here, so SetOwner has to come after it.
    m_owner_id = -1;
    // An internal reset keeps the game's hunter-sense list as it is.
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, true);
}

void Emitter::Reset()
{
    m_owner_id = -1;
    m_suspended = false;
    // This also clears `m_active`, so the initial flag is restored after it. With `m_initialised`
    // false, SetActive and ChangeParticle store their values without emitting until Initialize
    // runs again.
    ForceUnregister();
    m_initialised = false;
    m_active = m_initial_active;
    m_colour_timer = 0.0f;
    ClipObject::Reset();
    if (!g_world_internal_reset) tvk::GameFlowSeam::Get().HighlightInHunterSense(this, false);
}

// ---- Level record --------------------------------------------------------------------------------

int Emitter::LoadPhase1(UChunkFile* file, uint32_t version)
{
    if (const int result = ClipObject::LoadPhase1(file, version); result != 0) return result;
    uint8_t length_bytes[4];
    // The record adds a little-endian 32-bit length to the base data, then the name with its
    // terminator. A length of -1 means no name, and nothing follows it.
    if (!file->GetNextArray(length_bytes, 4)) return -1;
    const int32_t length = int32_t(tvk::LoadLE32(length_bytes));
    m_file_name.clear();
    if (length == -1) return 0;
    // The name's array holds the name and its terminator, and no more than a path may hold.
    if (length < 0 || length > Particle::kMaxNameLength) {
        _LOG(0, 0, 0, "Emitter record in '%s' skipped: particle name length %d", file->GetFilename(), int(length));
        return -1;
    }
    char name[Particle::kMaxNameLength + 1];
    // The terminator is checked before the buffer is used as a string, so a record without one
    // fails instead of being read past its end.
    if (!file->GetNextArray(name, length + 1) || name[length] != '\0') return -1;
    m_file_name = name;
    if (!m_file_name.empty()) LoadDefinition(m_file_name.c_str());
    return 0;
}

int Emitter::Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options)
{
    if (const int result = ClipObject::Save(file, version, options); result != 0) return result;
    // Without a file just the base class's part runs, and the call still succeeds.
    if (!file) return 0;
    const int32_t length = m_file_name.empty() ? -1 : int32_t(m_file_name.size());
    uint8_t length_bytes[4];
    tvk::StoreLE32(length_bytes, uint32_t(length));
    file->WriteArray(length_bytes, 4);
    // Writes the terminator too, as LoadPhase1 expects: "ab" is stored as length 2 and three
    // characters, 7 bytes in all.
    if (length != -1) file->WriteArray(m_file_name.c_str(), length + 1);
    return 0;
}

void Emitter::FillCallbackParticleNames(const char**& names, int& count)
{
    // The table outlives the call and does not shrink, so callers must go by `count`. It is shared
    // by all callers and refilled each time, and it points at the definitions' own names without
    // copying them.
    static std::vector<const char*> s_names;
    count = Particle::GetAllParticleCnt();
    if (s_names.size() < size_t(count)) s_names.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Particle* particle = Particle::GetParticleFromID(i);
        // An ID without a definition gets an empty string, so each index still equals its particle
        // ID.
        s_names[size_t(i)] = particle ? particle->GetName() : "";
    }
    names = s_names.data();
}
