/*
 * Keeps the list of bots taken from the linked characters and decides, as the AI advances it, when
 * one more comes into play. InitializeFromAI fills the list and resets the run-time state.
 * AdvanceTimeFromAI then runs two timers: one leads through SpawnBot and ChooseBot to Spawn, the
 * other through CheckBots to the OnDestroy event. The two paths meet in the hidden state, since
 * CheckBots hides the dead and ChooseBot accepts hidden bots alone. The group commands work on the
 * same list, counters and flags.
 */
#include "ai/behaviour/AISpawner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/Zone.h"
#include "foundation/BuildSwitches.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

// Where the spawner looks for who might see a spawn.
struct SpawnViewers {
    int count = 0;
    VECTOR3 positions[AISpawner::kMaxPlayers];
    // Horizontal unit view directions; zero for a player without a camera, who judges no view.
    VECTOR3 directions[AISpawner::kMaxPlayers];
    // Cosine below which a spot counts as out of view. Every viewer is judged by this one limit.
    float view_limit = 1.0f;
};

// Collects positions for all players, but directions only when with_view is set; otherwise they
// stay zero and OutOfSomeView skips them. Without a world the result has no viewers.
SpawnViewers GatherViewers(bool with_view)
{
    SpawnViewers viewers;
    const World* world = World::GetWorld();
    if (!world) return viewers;
    for (ControllableObject* player : world->GetPlayerList()) {
        // The arrays hold kMaxPlayers entries, so players beyond that number are ignored.
        if (!player || viewers.count == AISpawner::kMaxPlayers) continue;
        viewers.positions[viewers.count] = player->GetPosition();
        VECTOR3 direction(0.0f, 0.0f, 0.0f);
        const auto* actor = dynamic_cast<const Actor*>(player);
        if (with_view && actor && actor->GetCamera()) {
            direction = actor->GetCamera()->GetDirection();
            // Flattened, so that looking up or down does not change which way the player faces.
            direction.y = 0.0f;
            // A camera looking straight up or down has no horizontal view to judge by.
            if (mtLengthSq(direction) > 0.0f) direction.MakeNormalized();
        }
        viewers.directions[viewers.count++] = direction;
    }
    const auto* local = dynamic_cast<const Actor*>(world->GetLocalPlayer());
    const Camera* camera = local ? local->GetCamera() : nullptr;
    const float fov = camera ? camera->GetFov() : Camera::DEFAULT_FOV;
    // The local player's field of view stands for everyone's. With 1 radian the limit is cos(1.1),
    // about 0.45, so at eye level a bot must be more than 1.1 radians off the view direction.
    viewers.view_limit = std::cos(AISpawner::kViewWidening * fov);
    return viewers;
}

// The sum of squared distances to all viewers; the lowest score wins in ChooseBot. Players 3 and 4
// units away give 9 + 16 = 25. Without viewers every spot scores 0.
float DistanceScore(const SpawnViewers& viewers, const VECTOR3& at)
{
    float score = 0.0f;
    for (int i = 0; i < viewers.count; ++i) score += mtLengthSq(at - viewers.positions[i]);
    return score;
}

// Behind or beside some player who stands far enough away to tell.
bool OutOfSomeView(const SpawnViewers& viewers, const VECTOR3& at)
{
    for (int i = 0; i < viewers.count; ++i) {
        const VECTOR3 offset = at - viewers.positions[i];
        const float distance_sq = mtLengthSq(offset);
        // Passing this test also guarantees a non-zero distance for the division below.
        if (!(distance_sq > AISpawner::kMinViewDistanceSq) || mtLengthSq(viewers.directions[i]) == 0.0f) continue;
        if (mtDot(offset * (1.0f / std::sqrt(distance_sq)), viewers.directions[i]) < viewers.view_limit) return true;
    }
    return false;
}

bool IsCharacterType(uint32_t type) { return type == OT_ACTOR || type == OT_ANIMAL; }

}  // namespace

AISpawner::AISpawner()
{
    SetType(OT_AI_SPAWNER);
    DeclareSpawnerProperties();
}

AISpawner::~AISpawner() = default;

// Gives null instead of throwing when memory runs out.
BaseObject* AISpawner::createNew() { return new (std::nothrow) AISpawner(); }

// A frozen bot counts whatever its hidden state, so freezing one does not free a place under the
// alive limit.
bool AISpawner::IsAliveOrFrozen(const AIBot* bot) { return bot->IsFreezed() || !bot->IsDeadOrHidden(); }

bool AISpawner::IsAliveAndVisible(const AIBot* bot) { return !bot->IsDeadOrHidden(); }

// ---- Life cycle

void AISpawner::Reset()
{
    m_bots.Free();
    AIScriptable::Reset();
}

void AISpawner::InitializeFromAI(tvk::NavigationBots* ai)
{
    AIScriptable::InitializeFromAI(ai);
    // Cleared before the scan, because the loop keeps a zone that is already set and would hold on
    // to the one from an earlier start.
    m_spawn_zone = nullptr;
    // The bots of an earlier start belong to a manager that has deleted them.
    m_bots.Free();
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i) {
        BaseObject* object = GetLinkedObject(i);
        if (!object) continue;
        if (object->GetType() == OT_AI_ZONE) {
            if (!m_spawn_zone) m_spawn_zone = dynamic_cast<AIZone*>(object);
            continue;
        }
        if (!IsCharacterType(object->GetType())) continue;
        auto* actor = dynamic_cast<BaseActor*>(object);
        AIBot* bot = actor && actor->IsAI() ? actor->GetBot() : nullptr;
        if (!bot) continue;
        AddBot(bot);
        if (!actor->IsHidden()) {
            actor->Hide();
        } else if (object->GetType() == OT_ACTOR && actor->GetControllerActor()) {
            // Hidden in the level already, it still stands in the physics world.
            actor->GetControllerActor()->RemoveCapsule();
        }
    }
    // With both timers at zero, the first advance of an active spawner both tries a spawn and runs
    // the check.
    m_spawn_timer = 0.0f;
    m_check_timer = 0.0f;
    m_spawned = 0;
    m_first_wave = true;
    m_destroyed = false;
    m_spawner_alert = 0;
    m_frozen = false;
    // Without a bot there is no team to take: the spawner keeps none and never spawns.
    const BaseActor* first = m_bots.IsEmpty() ? nullptr : m_bots[0]->GetActor();
    m_team = first ? int32_t(first->GetTeamID()) : kNoTeam;
    // The flag may already be set by the property; the call is made for its OnActivate event. With
    // a total of 0 or less it returns before raising it.
    if (m_active) Activate();
}

void AISpawner::AddBot(AIBot* bot)
{
    if (!bot) return;
    m_bots.Add(bot);
    bot->SetSpawner(this);
}

// Clears the back pointer only where it still names this spawner, so a bot since added to another
// one keeps its new owner.
void AISpawner::ReleaseBots()
{
    for (AIBot* bot : m_bots)
        if (bot->GetSpawner() == this) bot->SetSpawner(nullptr);
    m_bots.Free();
}

void AISpawner::Activate()
{
    // Once the total is used up this does nothing and raises no event; the spawned counter must be
    // reset or the total raised first.
    if (m_spawned >= GetTotalBotsCountPlatform()) return;
    m_active = true;
    m_spawn_timer = 0.0f;
    OnEvent("OnActivate", this);
}

void AISpawner::Deactivate()
{
    m_active = false;
    OnEvent("OnDeactivate", this);
}

void AISpawner::DeactivateAndStop()
{
    m_active = false;
    // Marking the total as spawned makes a later Activate a no-op, and lets the periodic check
    // raise OnDestroy once the bots are gone.
    m_spawned = GetTotalBotsCountPlatform();
    OnEvent("OnSpawnFinished", this);
    OnEvent("OnDeactivate", this);
}

// ---- Counts

namespace {

// Outside the editor the plain count applies. Inside it, a platform's own count wins unless
// negative: plain 10 with PS2 -1 gives 10, with PS2 0 gives 0.
int32_t PlatformCount(int32_t plain, int32_t ps2, int32_t wii)
{
    if (!g_is_editor_version) return plain;
    if (g_editor_platform == int32_t(PLATFORM_PS2) && ps2 >= 0) return ps2;
    if (g_editor_platform == int32_t(PLATFORM_WII) && wii >= 0) return wii;
    return plain;
}

}  // namespace

int32_t AISpawner::GetTotalBotsCountPlatform() const
{
    return PlatformCount(m_total_count, m_total_count_ps2, m_total_count_wii);
}

int32_t AISpawner::GetAliveBotsCountPlatform() const
{
    return PlatformCount(m_alive_count, m_alive_count_ps2, m_alive_count_wii);
}

int32_t AISpawner::GetAliveCount() const
{
    int32_t alive = 0;
    for (const AIBot* bot : m_bots)
        if (IsAliveOrFrozen(bot)) ++alive;
    return alive;
}

// Counts come from level properties, scripts and saves: any int. The sum is taken wide and kept in
// range rather than overflow.
int32_t AISpawner::GetLeftCount() const
{
    // Bots still to spawn plus those alive now. A total of 10 with 4 spawned and 2 of them alive
    // leaves 10 + 2 - 4 = 8.
    const int64_t left = int64_t(GetTotalBotsCountPlatform()) + GetAliveCount() - int64_t(m_spawned);
    return int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
}

// Writes all three counts, so the platform no longer matters, and switches the spawner on without
// OnActivate. Earlier spawns still count: after 5 spawns a new total of 8 allows 3 more.
void AISpawner::SetTotalBotsCount(int32_t count)
{
    m_total_count = m_total_count_ps2 = m_total_count_wii = count;
    m_active = true;
    m_spawn_timer = 0.0f;
}

// A negative count removes the limit; 0 blocks every spawn.
void AISpawner::SetAliveBotsCount(int32_t count) { m_alive_count = m_alive_count_ps2 = m_alive_count_wii = count; }

void AISpawner::SetRespawnTime(float min, float max)
{
    m_min_respawn = min;
    m_max_respawn = max;
}

bool AISpawner::IsClear() const
{
    // An active spawner may still bring bots in, so having none alive is not enough until it is
    // destroyed.
    if (m_active && !m_destroyed) return false;
    for (const AIBot* bot : m_bots)
        if (IsAliveOrFrozen(bot)) return false;
    return true;
}

// Steps through the bots hostile to the team. Start with *position at -1 and pass it back
// unchanged. With matches at list places 0 and 2 it becomes 0, then 2, then -1 with a result of
// -1. The result is the bot's own index, not its place in the list.
int32_t AISpawner::GetNextAttachedBot(int32_t* position, uint32_t team)
{
    if (!position) return -1;
    for (int32_t i = (*position < -1 ? -1 : *position) + 1; i < m_bots.GetCount(); ++i) {
        const AIBot* bot = m_bots[i];
        if (bot->IsDeadOrHidden() || !bot->IsEnabled() || !bot->GetActor()) continue;
        if (!AreTeamsHostile(bot->GetActor()->GetTeamID(), team)) continue;
        *position = i;
        return bot->GetIndex();
    }
    *position = -1;
    return -1;
}

// ---- The frame

void AISpawner::AdvanceTimeFromAI(float dt)
{
    if (m_frozen) return;
    if (m_active) {
        m_spawn_timer -= dt;
        if (m_spawn_timer <= 0.0f) {
            // Drawn before the attempt, so that a zero set during it, by Activate or
            // SetTotalBotsCount, is not overwritten.
            m_spawn_timer = g_global_rnd.FloatRand(m_min_respawn, m_max_respawn);
            if (!SpawnBot()) m_first_wave = false;
            // The zero delay repeats the attempt on the next advance. A bot that is still loading
            // counts as a success, so waiting for it does not end the wave.
            if (m_first_wave && m_instant_first_spawn) m_spawn_timer = 0.0f;
        }
    }
    m_check_timer -= dt;
    if (m_check_timer > 0.0f) return;
    m_check_timer = g_global_rnd.FloatRand(kCheckMin, kCheckMax);
    const bool all_gone = CheckBots();
    const int32_t total = GetTotalBotsCountPlatform();
    // CheckBots also reports all gone between spawns, when the living bots are merely waiting
    // hidden, so the spawned count must have reached the total as well.
    if (all_gone && m_spawned >= total && total > 0 && !m_destroyed) {
        m_destroyed = true;
        OnEvent("OnDestroy", this);
    }
}

bool AISpawner::CheckBots()
{
    bool all_gone = true;
    for (AIBot* bot : m_bots) {
        if (bot->IsDead()) {
            BaseActor* actor = bot->GetActor();
            // A body that cannot be hidden yet is tried again at the next check. Until it is
            // hidden, ChooseBot passes it over.
            if (!bot->IsHidden() && actor && actor->CanSafeHide()) bot->HideAndDrop(true);
        } else if (!bot->IsHidden() || bot->IsFreezed()) {
            all_gone = false;
        }
    }
    return all_gone;
}

// ---- Spawning

AIBot* AISpawner::ChooseBot()
{
    const SpawnViewers viewers = GatherViewers(m_not_visible_check);
    AIBot* chosen = nullptr;
    float best = std::numeric_limits<float>::max();
    BotList candidates;
    for (AIBot* bot : m_bots) {
        BaseActor* actor = bot->GetActor();
        if (!actor || !bot->IsReadyToRespawn() || !bot->IsHidden() || bot->IsFreezed()) continue;
        const VECTOR3 at = actor->GetBaseMatrix().GetTranslation();
        if (actor->ForFirstSpawn()) {
            // Such characters appear in the first wave or not at all, unless ResetSpawner starts a
            // new one.
            if (!m_first_wave) continue;
            candidates.Add(bot);
            // The bonus pushes the score far below ordinary ones: a distance score of 400 becomes
            // -999600 and beats an ordinary 25.
            const float score = DistanceScore(viewers, at) - kFirstSpawnBonus;
            if (score < best) {
                best = score;
                chosen = bot;
            }
            continue;
        }
        candidates.Add(bot);
        if (m_not_visible_check) {
            // The first match in list order is taken; distance plays no part here.
            if (OutOfSomeView(viewers, at)) {
                chosen = bot;
                break;
            }
        } else if (!m_random_order) {
            const float score = DistanceScore(viewers, at);
            if (score < best) {
                best = score;
                chosen = bot;
            }
        }
    }
    // Reached with no choice when the order is random or no bot was out of view. Without random
    // order the result is then null and the attempt fails. The mask keeps the number non-negative:
    // 12 with 5 candidates picks index 2.
    if (!chosen && m_random_order && !candidates.IsEmpty())
        chosen = candidates[int32_t((g_global_rnd.Rand() & 0x7FFFFFFFu) % uint32_t(candidates.GetCount()))];
    return chosen;
}

bool AISpawner::SpawnBot()
{
    if (!m_active) return false;
    // The end is noticed by the attempt after the last spawn: with a total of 3, the fourth
    // attempt deactivates the spawner.
    if (m_spawned >= GetTotalBotsCountPlatform()) {
        Deactivate();
        OnEvent("OnSpawnFinished", this);
        return false;
    }
    const int32_t limit = GetAliveBotsCountPlatform();
    if (limit >= 0 && GetAliveCount() >= limit) return false;
    AIBot* bot = ChooseBot();
    if (!bot) return false;
    // The character is still loading: the next attempt may take it.
    if (bot->GetActor()->GetResourceModule().state() != ResourceOwner::State::Loaded) return true;
    Spawn(bot);
    return true;
}

// Expects a bot from ChooseBot, which guarantees a character; the manager may be null.
void AISpawner::Spawn(AIBot* bot)
{
    BaseActor* actor = bot->GetActor();
    AI* manager = bot->GetManager();
    if (manager) manager->GetAlert().Alert_UltimateNoiseReset();
    bot->Respawn();
    bot->SetPrimaryTarget(m_primary_target);
    bot->SetZone(m_spawn_zone);
    bot->SetCollision(false, false);
    // Counted before the events below, so a script handling OnSpawn already sees this bot in the
    // count.
    ++m_spawned;
    if (m_spawn_alerted) {
        if (manager) manager->GetAlert().Alert_SetGlobalMax(kFullAlert);
        bot->SetAlert(kFullAlert);
    } else {
        bot->SetAlert(0.0f);
    }
    // Any other value of the property leaves the bot's lock as it is.
    if (m_alert_lock == kAlertLockSet) bot->Alert_SetLock(true);
    else if (m_alert_lock == kAlertLockClear) bot->Alert_SetLock(false);
    // The script mood takes the bot to its first point; no low-level behaviour yet.
    if (manager) manager->SetHLBehaviour(bot, kScriptMood);
    bot->SetBehaviour(nullptr, 0);
    bot->AdvanceTime(kSpawnStep);
    // The action is read only after the first step, which is what selects it. The two further
    // steps are given to the point as well, so both advance together.
    if (bot->GetAction() == kActionOnSpawnPoint) {
        bot->AdvanceTime(kSpawnStep);
        bot->AdvanceTime(kSpawnStep);
        if (AIPointBase* point = bot->GetBaseActionPoint()) {
            point->AdvanceTime(kSpawnStep);
            point->AdvanceTime(kSpawnStep);
        }
    }
    actor->AdvanceTime(kSpawnStep);
    if (m_spawn_alerted) actor->OnEvent("OnAlert", actor);
    OnEvent("OnSpawn", actor);
    actor->OnEvent("OnSpawn", actor);
}

// ---- Group commands

void AISpawner::ResetSpawner()
{
    for (AIBot* bot : m_bots) {
        if (!IsAliveAndVisible(bot) || !bot->GetActor()) continue;
        bot->Unfreeze();
        bot->GetActor()->Damage(nullptr, kResetDamage);
    }
    m_spawn_timer = 0.0f;
    m_check_timer = 0.0f;
    m_spawned = 0;
    // Without instant first spawn no new first wave begins, so first-wave-only characters stay
    // out.
    m_first_wave = m_instant_first_spawn;
    m_destroyed = false;
    // Left inactive with no event raised; Activate starts the spawner again.
    m_active = false;
}

void AISpawner::Kill()
{
    for (AIBot* bot : m_bots) {
        BaseActor* actor = bot->GetActor();
        if (!actor || !IsAliveOrFrozen(bot)) continue;
        bot->Unfreeze();
        // Blows repeat until the character is dead, with a cap so that one that does not die
        // cannot hang the loop.
        for (int blow = 0; blow < kKillBlows && !actor->IsDead(); ++blow) actor->Damage(nullptr, kKillDamage);
    }
    const int32_t total = GetTotalBotsCountPlatform();
    // Uses up the total, so Activate cannot restart the spawner and the next check may report it
    // destroyed.
    if (total > 0) m_spawned = total;
    Deactivate();
    OnEvent("OnSpawnFinished", this);
}

void AISpawner::Hide(bool drop)
{
    for (AIBot* bot : m_bots) {
        if (bot->IsHidden() || bot->IsFreezed()) continue;
        if (drop) bot->HideAndDrop(true);
        else bot->Hide(false);
    }
}

void AISpawner::Freeze()
{
    // Stops AdvanceTimeFromAI as a whole: neither timer runs and no body is hidden until Unfreeze.
    m_frozen = true;
    for (AIBot* bot : m_bots)
        if (IsAliveAndVisible(bot) && !bot->IsFreezed()) bot->Freeze();
}

void AISpawner::Unfreeze()
{
    m_frozen = false;
    for (AIBot* bot : m_bots)
        if (bot->IsFreezed()) bot->Unfreeze();
}

void AISpawner::Alert()
{
    // Only this command raises the spawner's own alert, which IsAlert reads; SetAlert changes the
    // bots alone.
    m_spawner_alert = uint8_t(kFullAlert);
    for (AIBot* bot : m_bots)
        if (IsAliveOrFrozen(bot)) bot->SetAlert(kFullAlert);
    OnEvent("OnAlert", this);
}

void AISpawner::SetAlert(float alert)
{
    const float clamped = alert < 0.0f ? 0.0f : (alert > kFullAlert ? kFullAlert : alert);
    for (AIBot* bot : m_bots)
        if (IsAliveAndVisible(bot) && !bot->IsFreezed()) bot->SetAlert(clamped);
}

void AISpawner::UseRun()
{
    for (AIBot* bot : m_bots) bot->UseRun();
}

void AISpawner::UseWalk()
{
    for (AIBot* bot : m_bots) bot->UseWalk();
}

void AISpawner::SwitchZone(AIZone* zone)
{
    // Kept for later spawns too, whereas the ForAlive variants move the present bots and leave
    // this zone unchanged.
    m_spawn_zone = zone;
    SwitchZoneForAlive(zone);
}

void AISpawner::SwitchZoneNow(AIZone* zone)
{
    m_spawn_zone = zone;
    SwitchZoneForAliveNow(zone);
}

void AISpawner::SwitchZoneForAlive(AIZone* zone)
{
    for (AIBot* bot : m_bots)
        if (IsAliveOrFrozen(bot)) bot->SwitchZone(zone);
}

void AISpawner::SwitchZoneForAliveNow(AIZone* zone)
{
    for (AIBot* bot : m_bots)
        if (IsAliveOrFrozen(bot)) bot->SwitchZoneNow(zone);
}

void AISpawner::LockAlert(bool lock)
{
    // Remembered so that Spawn gives the same lock to bots brought in later.
    m_alert_lock = lock ? kAlertLockSet : kAlertLockClear;
    for (AIBot* bot : m_bots) bot->Alert_SetLock(lock);
}
