// The definition object, its registry and the class-wide hooks.
#include "particles/Particle.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "anim/MeshFile.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "particles/Emitter.h"
#include "particles/Emitters.h"
#include "particles/Holder.h"

// A registered definition's m_id is its index in this vector. The constructor, the destructor and
// GetParticleFromID all depend on that match.
std::vector<Particle*> Particle::all_particles;
// Definitions that the destructor and Armageddon must reach in addition to the registry, as they
// can also point at one being destroyed.
std::vector<Particle*> Particle::s_unpublished;
int Particle::s_loadDepth = 0;
// Not owned: emitter objects enter and leave through RegisterEmitter and UnRegisterEmitter, and
// are told when a definition goes away.
std::vector<Emitter*> Particle::s_emitters;
bool Particle::s_useDbg = false;
bool Particle::s_armageddonInProgress = false;
uint32_t Particle::s_actualLoadingGroupId = 0;
Particle::LightAdd Particle::render_light_add = nullptr;
Particle::LightChange Particle::render_light_change = nullptr;
Particle::LightRemove Particle::render_light_remove = nullptr;
Particle::MeshAdd Particle::render_mesh_add = nullptr;
Particle::MeshMove Particle::render_mesh_move = nullptr;
Particle::MeshRemove Particle::render_mesh_remove = nullptr;
Particle::Collision Particle::physics_collision = nullptr;
Particle::EngineDamage Particle::engine_damage = nullptr;
Particle::HitDamage Particle::hit_damage = nullptr;
Particle::EmitterOwner Particle::emitter_owner = nullptr;

namespace {

// The number of values of each setting and its constructor value.
constexpr int32_t kSettingValues[Particle::kSettingCount] = {3, 16, 3, 4, 2, 2, 2, 3, 2, 4, 12, 2, 4};
// Each default must be below the count at the same index, since NormaliseSettings falls back to
// it.
constexpr int32_t kSettingDefaults[Particle::kSettingCount] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

// The resource level of the meshes definitions draw for their particles.
constexpr uint32_t kMeshLevel = 1;

}  // namespace

// A function-local static is built on first use, so the lock is ready however early a definition
// is created. It is recursive because locked code deletes definitions, and their destructor locks
// again.
std::recursive_mutex& Particle::RegistryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

int32_t Particle::SettingDefault(int setting) { return setting >= 0 && setting < kSettingCount ? kSettingDefaults[setting] : 0; }

// An index out of range gives 0, which no real setting has as its count.
int32_t Particle::SettingValueCount(int setting) { return setting >= 0 && setting < kSettingCount ? kSettingValues[setting] : 0; }

Particle::Particle()
{
    Clear();
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    // The id is taken and the pointer appended under one lock, so the id equals the slot. The
    // generated name is not updated when the id later changes, so it does not identify the slot.
    m_id = int(all_particles.size());
    all_particles.push_back(this);
    char name[64];
    std::snprintf(name, sizeof name, "anonymous particle ID %d", m_id);
    m_name = name;
    RecomputeHashsum();
}

// Takes no registry slot. The destructor compares the slot's pointer with this object, so it
// removes nobody else's entry.
Particle::Particle(Unregistered)
{
    Clear();
}

// Live particles go first, while holders and emitters still exist. The definition then leaves both
// lists before the others are notified, so it never gets its own notification.
Particle::~Particle()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    DestroyParticles();
    if (m_id >= 0 && size_t(m_id) < all_particles.size() && all_particles[size_t(m_id)] == this) {
        // The last entry fills the gap: deleting id 1 of 0 to 4 gives the definition with id 4 the
        // id 1. Ids therefore do not stay fixed across deletions. When this is the last entry, the
        // moves change nothing and the pop removes it.
        Particle* last = all_particles.back();
        all_particles[size_t(m_id)] = last;
        last->m_id = m_id;
        all_particles.pop_back();
        m_id = -1;
    }
    std::erase(s_unpublished, this);
    for (Particle* other : s_unpublished) other->DestroyNotification(this);
    ReleaseMesh();
    // A failed build was never handed out: the registry and the emitter objects, which belong to
    // the main thread, cannot know it.
    if (m_buildFailed) return;
    for (Particle* other : all_particles) other->DestroyNotification(this);
    // A notified emitter may load its definition again, which never adds or removes emitters.
    for (Emitter* emitter : s_emitters) emitter->DestroyNotification(this);
}

void Particle::LoadMesh()
{
    // Releasing before the checks means that an empty name or a missing manager leaves the
    // definition with no mesh instead of the old one.
    ReleaseMesh();
    MeshFileManager* manager = MeshFileManager::getInstance();
    if (m_meshName.empty() || !manager) return;
    m_mesh = g_is_editor_version ? manager->createAndLoad(m_meshName.c_str(), kMeshLevel)
                                 : manager->loadAsync(m_meshName.c_str(), kMeshLevel, 0);
}

void Particle::ReleaseMesh()
{
    // The member is nulled before unloading, so repeated calls, such as from Clear and then the
    // destructor, release the mesh once.
    MeshFile* mesh = std::exchange(m_mesh, nullptr);
    if (MeshFileManager* manager = MeshFileManager::getInstance(); mesh && manager) manager->unload(mesh, false);
}

void Particle::RegisterEmitter(Emitter* emitter)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (emitter) s_emitters.push_back(emitter);
}

void Particle::UnRegisterEmitter(Emitter* emitter)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    // Removes every entry for the emitter, so one call undoes repeated registrations.
    std::erase(s_emitters, emitter);
}

// Leaves the name and the id alone; ParticleReLoad relies on the name surviving to find its file
// again.
void Particle::Clear()
{
    m_flags = 0;
    m_dataSize = 0;
    m_emitters.clear();
    for (auto& holder : m_holders) holder.reset();
    for (int i = 0; i < kSettingCount; ++i) m_settings[i] = kSettingDefaults[i];
    m_meshName.clear();
    ReleaseMesh();
    m_sizeBound = 0.0f;
    m_useRealTime = false;
}

void Particle::UnLoad(Particle* particle) { delete particle; }

// An id can refer to another definition after a deletion, and the returned pointer is valid only
// as long as that definition is not deleted.
Particle* Particle::GetParticleFromID(int id)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return id >= 0 && size_t(id) < all_particles.size() ? all_particles[size_t(id)] : nullptr;
}

int Particle::GetAllParticleCnt()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return int(all_particles.size());
}

void Particle::Armageddon()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    // The loops below end because each destructor removes its own object from the lists; they read
    // back() afresh every time. Deleting from the end also avoids moving other definitions to new
    // ids.
    s_armageddonInProgress = true;
    while (!s_unpublished.empty()) delete s_unpublished.back();
    while (!all_particles.empty()) delete all_particles.back();
    all_particles.shrink_to_fit();
    global_zones.Clear();
    new_zone_id = 1;
    DestroyTmpPool();
    render_light_add = nullptr;
    render_light_change = nullptr;
    render_light_remove = nullptr;
    s_armageddonInProgress = false;
}

int Particle::ParticleReLoad()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    DestroyParticles();
    Clear();
    // A copy, so the text passed to ParticleLoad stays valid even if loading assigns m_name.
    const std::string name = m_name;
    const int result = ParticleLoad(name.c_str()) == 0 ? 0 : 1;
    // Runs after a failed load too, so the flags are recomputed from whatever the load left
    // behind.
    ComputeFlags(false);
    return result;
}

// Adds up the bytes, with A to Z counted as lower case: "Ab" gives 97 + 98 = 195, just like "ab".
// "ba" gives 195 as well, so equal sums do not prove equal names. Bytes above 127 count as
// negative, and the unsigned sum wraps without overflow.
int32_t Particle::NameChecksum(const char* name)
{
    if (!name) return 0;
    uint32_t sum = 0;
    for (const char* p = name; *p; ++p) {
        const int8_t byte = int8_t(*p);
        sum += uint32_t(int32_t(byte) + (*p >= 'A' && *p <= 'Z' ? 32 : 0));
    }
    return int32_t(sum);
}

void Particle::RecomputeHashsum() { m_nameChecksum = NameChecksum(m_name.c_str()); }

void Particle::SetName(const char* name)
{
    // Null becomes an empty name. The checksum must be recomputed with every name change, and
    // definitions that emit this one are then marked as modified.
    m_name = name ? name : "";
    RecomputeHashsum();
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    for (Particle* other : all_particles) other->ModifyFilenameNotification(this);
}

BaseEmiter* Particle::GetEmitter(int k) const
{
    return k >= 0 && size_t(k) < m_emitters.size() ? m_emitters[size_t(k)].get() : nullptr;
}

Holder* Particle::GetHolder(int slot) const { return slot >= 0 && slot < kHolderCount ? m_holders[slot].get() : nullptr; }

// Takes ownership in every case: a bad slot deletes the holder, so the caller must not use it
// after false. The family is not checked, yet HolderAs casts without a test, so the holder must
// belong to the slot's family.
bool Particle::SetHolder(int slot, Holder* holder)
{
    if (slot < 0 || slot >= kHolderCount) {
        delete holder;
        return false;
    }
    m_holders[slot].reset(holder);
    return true;
}

// The definition owns the emitter from here on. Null is accepted and takes up an index, which is
// why the loops over m_emitters test each entry.
int Particle::AddEmitter(BaseEmiter* emitter)
{
    m_emitters.emplace_back(emitter);
    return int(m_emitters.size()) - 1;
}

int32_t Particle::GetSetting(int setting) const { return setting >= 0 && setting < kSettingCount ? m_settings[setting] : 0; }

// Only the index is checked. Setting 0 has three values, yet a 3 is stored as it is until
// NormaliseSettings puts back 0.
void Particle::SetSetting(int setting, int32_t value)
{
    if (setting >= 0 && setting < kSettingCount) m_settings[setting] = value;
}

void Particle::NormaliseSettings()
{
    // Older files lack settings (-1) and damaged ones hold values outside the lists, which the
    // parameter tables and the drawing would index with.
    for (int i = 0; i < kSettingCount; ++i)
        if (m_settings[i] < 0 || m_settings[i] >= kSettingValues[i]) m_settings[i] = kSettingDefaults[i];
}

// Compares pointers without reading the dying definition, and goes through all emitters because
// several may emit the same one.
void Particle::DestroyNotification(Particle* gone)
{
    for (auto& emitter : m_emitters)
        if (emitter && emitter->GetEmitted() == gone) emitter->SetEmitted(nullptr);
}

void Particle::ModifyFilenameNotification(Particle* child)
{
    for (auto& emitter : m_emitters)
        if (emitter && emitter->GetEmitted() == child) m_modified = true;
}

void Particle::SetUseRealTime(bool on)
{
    // Definitions may emit each other: each is visited once.
    std::unordered_set<Particle*> visited;
    std::vector<Particle*> pending{this};
    while (!pending.empty()) {
        Particle* particle = pending.back();
        pending.pop_back();
        // If A emits B and B emits A, A is pushed a second time, fails to insert and is dropped,
        // which ends the loop.
        if (!visited.insert(particle).second) continue;
        particle->m_useRealTime = on;
        for (auto& emitter : particle->m_emitters)
            if (emitter && emitter->GetEmitted()) pending.push_back(emitter->GetEmitted());
    }
}

// Armageddon sets these three back to null, so they have to be installed again after it.
void Particle::SetRenderLightMethods(LightAdd add, LightChange change, LightRemove remove)
{
    render_light_add = add;
    render_light_change = change;
    render_light_remove = remove;
}

void Particle::GetRenderLightMethods(LightAdd& add, LightChange& change, LightRemove& remove)
{
    add = render_light_add;
    change = render_light_change;
    remove = render_light_remove;
}

// Overwrites all three hooks; to replace one, fetch the others with GetRenderMeshMethods and pass
// them back.
void Particle::SetRenderMeshMethods(MeshAdd add, MeshMove move, MeshRemove remove)
{
    render_mesh_add = add;
    render_mesh_move = move;
    render_mesh_remove = remove;
}

void Particle::GetRenderMeshMethods(MeshAdd& add, MeshMove& move, MeshRemove& remove)
{
    add = render_mesh_add;
    move = render_mesh_move;
    remove = render_mesh_remove;
}

void Particle::SetDamageMethod(EngineDamage engine, HitDamage hit)
{
    engine_damage = engine;
    hit_damage = hit;
}

void Particle::GetDamageMethod(EngineDamage& engine, HitDamage& hit)
{
    engine = engine_damage;
    hit = hit_damage;
}
