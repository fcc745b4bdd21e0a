// BirdSpawner: life cycle, the bird definition, spawning, taking birds out of play, and the birds'
// sounds.
#include "gameplay/objects/BirdSpawner.h"

#include <new>

#include "actors/baTemplateManager.h"
#include "anim/AnimDescManager.h"
#include "anim/asAnimationDescriptor.h"
#include "base/Log.h"
#include "files/MeshFileManager.h"
#include "files/XMLClass.h"
#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "objects/ObjectTypes.h"
#include "sound/SoundController.h"
#include "world/InternalReset.h"
#include "world/World.h"

BirdSpawner::BirdSpawner()
{
    SetType(OT_BIRD_SPAWNER);
    DeclareSpawnerProperties();
}

BirdSpawner::~BirdSpawner() { ReleaseSounds(); }

BaseObject* BirdSpawner::createNew() { return new (std::nothrow) BirdSpawner(); }

// Empties the three sound lists, both at destruction and before a new definition fills them again.
void BirdSpawner::ReleaseSounds()
{
    for (SoundList* list : {&m_start_fly_sounds, &m_calm_sounds, &m_dead_sounds}) {
        list->DestroySound();
        list->Destroy();
    }
}

// ---- Life cycle --------------------------------------------------------------------------------

void BirdSpawner::Initialize()
{
    ClipObject::Initialize();
    // An internal world reset skips the reload, so the definition's other data stays as it was
    // loaded before.
    if (!g_world_internal_reset) LoadBirdDefinition();
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    // An empty list makes GetStartBirdPoints collect the links again at its next call.
    m_start_points.Clear();
}

void BirdSpawner::Reset()
{
    ClipObject::Reset();
    // Only the sphere types are cleared; the spawn data of the definition stays.
    m_definition.sphere_types.Clear();
    // The lists merely forget their birds: nothing is hidden or destroyed here. RemoveBird ignores
    // a bird forgotten this way.
    m_live.Clear();
    m_pool.Clear();
    m_start_points.Clear();
    m_pending = 0.0f;
    m_start_fly_sound_timer = -1.0f;
    m_spawning_enabled = true;
    m_killed = 0;
    m_requested = -1;
}

// ---- The definition -----------------------------------------------------------------------------

bool BirdSpawner::LoadBirdDefinition()
{
    if (m_source.empty()) return false;
    const XMLClass* root = baTemplateManager::getXMLClass(m_source.c_str());
    const XMLElement* first = root ? root->GetFirstElement() : nullptr;
    if (!first) {
        _LOG(0, 0, 0, "Bird spawner \"%s\": no bird definition in \"%s\"", GetName() ? GetName() : "", m_source.c_str());
        return false;
    }
    // Only the first element under the root is read as the bird definition.
    return ParseXMLTemplateElement(*first);
}

// Reads into a local definition first, so a refused element leaves the current definition and
// sounds untouched. Only after success are the old sounds released and replaced, and the mesh and
// clips requested.
bool BirdSpawner::ParseXMLTemplateElement(const XMLElement& element)
{
    std::string error;
    BirdDefinition definition;
    if (!tvk::ReadBirdDefinition(element, definition, error)) {
        _LOG(0, 0, 0, "Bird spawner \"%s\": bird definition \"%s\" refused: %s", GetName() ? GetName() : "",
             m_source.c_str(), error.c_str());
        return false;
    }
    m_definition = definition;
    ReleaseSounds();
    m_start_fly_sounds.ParseXMLTemplateElement("SoundStartFly", &element, true, kSoundLevel, kSoundCategory, 0);
    m_calm_sounds.ParseXMLTemplateElement("SoundCalm", &element, true, kSoundLevel, kSoundCategory, 0);
    m_dead_sounds.ParseXMLTemplateElement("SoundDead", &element, true, kSoundLevel, kSoundCategory, 0);
    // The mesh and clips load ahead, so that spawning a bird needs no loading.
    const BirdSpawnData& spawn = m_definition.spawn;
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!spawn.mesh.empty() && meshes) {
        // The editor loads the mesh directly, while the game queues it to load in the background.
        if (g_is_editor_version) meshes->createAndLoad(spawn.mesh.c_str(), 1);
        else meshes->loadAsync(spawn.mesh.c_str(), 1, 0);
    }
    AnimDescManager* descriptors = AnimDescManager::getInstance();
    if (!spawn.animation_descriptor.empty() && descriptors) {
        m_descriptor = descriptors->create(spawn.animation_descriptor.c_str());
        if (!m_descriptor.isNull()) m_descriptor->LoadAllAnimations();
    }
    return true;
}

// ---- Spawning -----------------------------------------------------------------------------------

void BirdSpawner::Spawn(int32_t count)
{
    // The request is replaced but the pending birds add up: Spawn(3) followed at once by Spawn(2)
    // leaves 2 requested and 5 pending.
    m_requested = count;
    m_pending += float(count);
}

// The delay stays in force for later requests made without one.
void BirdSpawner::Spawn(int32_t count, float delay)
{
    Spawn(count);
    m_spawn_delay = delay;
}

// Runs the player trigger, the two timers and the spawning, with at most one bird per call. With 3
// pending and a delay of 0.5, the first bird comes at once if the timer has run out, and each next
// one after at least another 0.5.
void BirdSpawner::AdvanceTime(float dt)
{
    // Birds come from the server (or the single-player game) only.
    if (SessionManager::IsClient()) return;
    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    // The event is raised on every call while the player is within the radius, not just on entry.
    if (player && m_trigger_player && mtLength(player->GetPosition() - GetPosition()) < m_trigger_radius)
        OnEvent("OnPlayerInside", this);
    if (m_start_fly_sound_timer > 0.0f) m_start_fly_sound_timer -= dt;
    if (m_spawn_timer > 0.0f) m_spawn_timer -= dt;
    if (m_spawning_enabled && m_pending > 0.0f && m_spawn_timer <= 0.0f) SpawnOne();
}

// Builds a bird for when the pool is empty. The spawner, id and position are set before
// Initialize, and the bird joins the world only once it is initialised. Returns null without a
// world or when the object cannot be created.
Bird* BirdSpawner::CreateBird()
{
    World* world = GetWorld();
    auto* bird = world ? dynamic_cast<Bird*>(CreateObjectFromType(OT_BIRD)) : nullptr;
    if (!bird) return nullptr;
    bird->SetSpawner(this);
    bird->GenerateID();
    bird->SetPosition(GetPosition());
    bird->Initialize();
    world->AddObjectToWorld(bird, false);
    return bird;
}

void BirdSpawner::SpawnOne()
{
    Bird* bird = nullptr;
    if (m_pool.GetCount() > 0) {
        // A pooled bird is placed and initialised again but keeps its id and its place in the
        // world, because PutAway only hid it and stopped its time.
        bird = m_pool[0];
        m_pool.RemoveAt(0);
        bird->SetPosition(GetPosition());
        bird->Initialize();
        bird->Show();
    } else {
        bird = CreateBird();
        // Nothing has been counted yet, so the bird stays pending and the next AdvanceTime tries
        // again.
        if (!bird) return;
    }
    GetWorld()->RegisterObjectToAdvanceTime(bird);
    bird->Activate();
    bird->SetSpawnData(m_definition.spawn);
    bird->InitBirdPoints();
    ListAlwaysVisible(bird);
    m_live.Add(bird);
    PlaySoundStartFly(GetPosition());
    m_pending -= 1.0f;
    m_spawn_timer = m_spawn_delay;
    // Raised last, so a handler finds the bird already in the live list and the pending count and
    // timer up to date.
    OnEvent("OnBirdSpawn", bird);
}

void BirdSpawner::ListAlwaysVisible(Bird* bird)
{
    World* world = GetWorld();
    if (!m_always_visible || !world) return;
    // Removing first keeps the bird from being listed twice.
    world->GetWorldClipper().RemoveAlwaysVisibleObject(bird);
    world->GetWorldClipper().AddAlwaysVisibleObject(bird);
}

void BirdSpawner::UnlistAlwaysVisible(Bird* bird)
{
    if (World* world = m_always_visible ? GetWorld() : nullptr) world->GetWorldClipper().RemoveAlwaysVisibleObject(bird);
}

// Leaves m_live to the caller, since HideAll calls this while walking that list.
void BirdSpawner::PutAway(Bird* bird)
{
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(bird);
    bird->Hide();
    m_pool.Add(bird);
}

// Takes one bird out of play and into the pool. A killed bird raises no "OnBirdFlyEnd", as
// OnBirdKill has its own event for it.
void BirdSpawner::RemoveBird(Bird* bird, bool killed)
{
    // A bird the spawner does not hold in play (pooled already, or forgotten by a reset) stays
    // where it is: pooling it twice would hand it out twice.
    const int32_t at = bird ? m_live.Find(bird) : -1;
    if (at < 0) return;
    if (!killed) OnEvent("OnBirdFlyEnd", bird);
    UnlistAlwaysVisible(bird);
    m_live.Remove(bird);
    PutAway(bird);
}

// Puts every live bird in the pool without raising events or counting kills, and drops the birds
// still pending. The live list is cleared after the loop so that it does not change while being
// walked.
void BirdSpawner::HideAll()
{
    for (Bird* bird : m_live) {
        UnlistAlwaysVisible(bird);
        PutAway(bird);
    }
    m_live.Clear();
    m_pending = 0.0f;
}

void BirdSpawner::ScareAllBirds()
{
    for (Bird* bird : m_live) bird->Scare();
}

// Only counts and reports the kill. The bird stays in the live list until RemoveBird takes it out,
// so its death can still play.
void BirdSpawner::OnBirdKill(Bird* bird)
{
    ++m_killed;
    OnEvent("OnBirdDestroy", bird);
}

// Compares the kills with the latest request: 5 requested and 5 killed is true, provided 5 reaches
// the least counted request. Spawn leaves m_killed alone; Reset sets it to 0 and the request to
// -1.
bool BirdSpawner::IsAllBirdsKilled() const { return m_requested >= kLeastCountedRequest && m_killed >= m_requested; }

const SimpleListDynamic<BirdPoint*, 4, 0>& BirdSpawner::GetStartBirdPoints()
{
    // Empty means not collected yet, so a spawner with no linked points looks through its links at
    // each call.
    if (m_start_points.GetCount() == 0) RefreshPointsList();
    return m_start_points;
}

void BirdSpawner::RefreshPointsList()
{
    m_start_points.Clear();
    // Unlike BirdPoint::GetNextPoints, this takes linked points whatever the link direction and
    // whether or not they are enabled.
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i)
        if (auto* point = dynamic_cast<BirdPoint*>(GetLinkedObject(i))) m_start_points.Add(point);
}

// ---- Sounds -------------------------------------------------------------------------------------

void BirdSpawner::PlayRandom(SoundList& list, const VECTOR3& position, bool start_fly)
{
    Sound* sound = list.GetRandom();
    if (!sound) return;
    // The timer takes the sound's length, so a flock leaving together is heard once: after a sound
    // of 2 seconds starts, further start sounds are skipped until AdvanceTime has counted those 2
    // seconds down.
    if (start_fly) m_start_fly_sound_timer = sound->GetLength();
    if (SoundController* sounds = SoundController::GetInstance())
        sounds->Play3DSound(sound, position, kSoundNear, kSoundFar, kSoundVolume, 0.0f);
}

void BirdSpawner::PlaySoundStartFly(const VECTOR3& position)
{
    if (m_start_fly_sound_timer <= 0.0f) PlayRandom(m_start_fly_sounds, position, true);
}

// Calm and death sounds have no such timer and may overlap.
void BirdSpawner::PlaySoundCalm(const VECTOR3& position) { PlayRandom(m_calm_sounds, position, false); }

void BirdSpawner::PlaySoundDead(const VECTOR3& position) { PlayRandom(m_dead_sounds, position, false); }
