#include "ai/behaviour/AI.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/AITrace.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/Zone.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "script/GameParams.h"
#include "world/InternalReset.h"
#include "world/World.h"

AI* AI::m_p_this = nullptr;
bool AI::m_b_player_is_invisible = false;
bool AI::s_b_kill_all = false;
bool AI::s_b_was_running = false;
bool AI::s_b_debug = false;

namespace {

// Room for the editor's error positions before it has to grow.
constexpr int kEditorErrorReserve = 16;
// A cover whose bot died there is shunned this long.
constexpr float kDeadBotCoverPenalty = 10.0f;

// The point a bot held when its character went: a cover is shunned for a while, the point lets
// the bot go and is unlocked, and so are the points near it.
void ReleasePointsOfGoneBot(AIBot* bot)
{
    if (AIPointBase* point = bot->GetBaseActionPoint()) {
        if (point->GetType() == OT_AI_COVER_STATIC)
            if (auto* cover = dynamic_cast<AICoverBase*>(point)) cover->AddPenaltyTime(kDeadBotCoverPenalty);
        if (point->GetBot() == bot) point->ResetBot();
        point->Unlock(bot->GetIndex());
        bot->SetBaseActionPoint(nullptr);
    }
    if (!bot->GetNearPoints()->IsEmpty()) AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
}

// The noise system takes plain functions: this one hands each new noise to the manager of the day.
void ForwardNoiseToAI(NoiseInfo* noise)
{
    if (AI* ai = AI::GetInstance()) ai->NoiseEventCallback(noise);
}

}  // namespace

AI::AI(AIPathGraph* graph)
{
    m_editor_errors.Resize(kEditorErrorReserve);
    m_p_this = this;
    PublishScriptGlobal();
    // The hit-zone table is hashed here, once, rather than by the first hit in the middle of play.
    TranslateHitZone(0);
    m_path_functions.SetPathGraph(graph);
    if (graph) m_path_functions.SetPathFinder(std::make_unique<AIPathFinder>(graph));
    m_path_functions.SetBots(this);
    // The path graph's rebuilding and indexation report through the manager's callbacks.
    tvk::NavigationProgress::Install(this);
    m_b_player_is_invisible = false;
    Reset();
}

AI::~AI()
{
    ClearScriptGlobal();
    DeleteBots();
    ClearAllHLBehaviours();
    ClearAllBehaviours();
    m_path_functions.SetBots(nullptr);
    if (tvk::NavigationProgress::Installed() == this) tvk::NavigationProgress::Install(nullptr);
    m_grenades.Clear();
    if (m_p_this == this) m_p_this = nullptr;
}

void AI::ResetStatics()
{
    m_b_player_is_invisible = false;
    s_b_kill_all = false;
    s_b_was_running = false;
    s_b_debug = false;
}

bool AI::WorldHasPlayer()
{
    const World* world = World::GetWorld();
    return world && !world->GetPlayerList().IsEmpty();
}

BaseActor* AI::GetWorldPlayer()
{
    const World* world = World::GetWorld();
    return world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
}

void AI::Initialize()
{
    m_running = false;
    m_stopped = false;
    m_frame_counter = 0;
    s_b_was_running = true;
    m_tpc_enabled = true;
    m_special_event = false;
    m_b_player_is_invisible = false;

    // Clients run no AI: the server's bots drive their characters.
    if (SessionManager::IsClient()) return;
    if (!WorldHasPlayer() && !SessionManager::IsServer()) return;
    // The facade lets the switchable obstacles register their walls.
    if (!m_path_functions.Initialize()) return;
    m_pack_registry.Reset();
    ai_trace::Reset();
    if (!g_world_internal_reset) ParseXMLAIParameters();
    AddWorldActors();
    if (m_bots.IsEmpty()) return;
    for (AIBot* bot : m_bots) bot->Initialize();

    // With the ray-cast cursor at 0, the spawners join the entities
    // and the action, animation and cover points and the zones bind to the AI; then the square
    // index takes in what they registered.
    BindSpawnersAndZones();
    if (AIPathGraph* graph = GetPathGraph()) graph->CreateSquareIndexation();
    m_raycast_cursor = -1;
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->RegisterNoiseEventCallback(&ForwardNoiseToAI);
    m_voices.Initialize();
    m_avoid_zones.Clear();
    // The alert starts from its defaults and then takes the AI file's ramp times.
    m_alert.Initialize();
    m_player_tracking.Initialize();
    m_entities.Initialize();
    m_high_level.Initialize();
    m_grenades.Clear();
    // The special animations initialise here unless the world is reset internally; the siege
    // starts empty, and no animal attacks.
    if (!g_world_internal_reset) InitSpecialAnimations();
    m_siege.Reset();
    m_attacking_animals = 0;
    TakeFriendlyGroupFromLocalPlayer();
    ApplyCloseCombatParameters();
    m_running = true;
    m_skip_one_frame = true;
    m_b_player_is_invisible = false;
    m_editor_errors.Free();
    LOG("AI: manager running with %d bots; noise alert ramp: time up %.2f s, time down %.2f s, time segment %.2f s",
        m_bots.GetCount(), m_alert.NoiseAlert_GetTimeUp(), m_alert.NoiseAlert_GetTimeDown(),
        m_alert.NoiseAlert_GetTimeSegment());
}

void AI::InitSpecialAnimations()
{
    std::vector<AISpecialAnimationManager::BotSource> sources;
    sources.reserve(size_t(m_bots.GetCount()));
    for (AIBot* bot : m_bots) {
        const BaseActor* actor = bot->GetActor();
        if (!actor || !bot->GetController()) continue;
        sources.push_back({bot->GetController(), &GetXMLParameters()->GetTemplate(actor->GetAIXMLTemplate())});
    }
    m_special_animations.Init(sources.data(), int32_t(sources.size()));
}

void AI::BindSpawnersAndZones()
{
    const World* world = World::GetWorld();
    if (!world) return;
    int32_t points = 0;
    for (BaseObject* object : world->GetObjectList()) {
        if (!object) continue;
        if (object->GetType() == OT_AI_ZONE) {
            if (auto* zone = dynamic_cast<AIZone*>(object)) zone->InitializeFromAI(this);
        } else if (object->GetType() == OT_AI_SPAWNER) {
            m_entities.AddSpawner(dynamic_cast<AISpawner*>(object));
        } else if (object->GetType() == OT_AI_ACTION_POINT || object->GetType() == OT_AI_ANIMATION_POINT ||
                   object->GetType() == OT_AI_COVER_STATIC) {
            // The points find their animations through the first bot's character.
            if (auto* point = dynamic_cast<AIPointBase*>(object)) {
                point->InitializeFromAI(m_bots[0]);
                ++points;
            }
        }
    }
    if (points > 0) {
        const BaseActor* first = m_bots[0]->GetActor();
        LOG("AI points: %d initialised from the first bot's character \"%s\"", points,
            first && first->GetName() ? first->GetName() : "");
    }
}

void AI::AddWorldActors()
{
    const World* world = World::GetWorld();
    if (!world) return;
    for (BaseObject* object : world->GetObjectList()) {
        if (!object || (object->GetType() != OT_ACTOR && object->GetType() != OT_ANIMAL)) continue;
        auto* actor = dynamic_cast<BaseActor*>(object);
        if (!actor) continue;
        AddActor(actor);
        const char* kind = object->GetType() == OT_ANIMAL ? "animal" : "actor";
        const char* name = object->GetName() ? object->GetName() : "";
        if (actor->GetAIBotIndex() < 0) {
            LOG("AI: %s \"%s\" has bot index -1", kind, name);
            continue;
        }
        const int32_t set = actor->GetAIXMLTemplate();
        LOG("AI: %s \"%s\" has bot index %d, AI parameter set %d (\"%s\")", kind, name, actor->GetAIBotIndex(), set,
            GetXMLParameters()->GetTemplate(set).name.c_str());
    }
}

void AI::AddActor(BaseActor* actor)
{
    if (!actor) return;
    if (!actor->IsAI() || actor->GetAIXMLTemplate() == -1) {
        actor->SetAIBotIndex(-1);
        return;
    }
    const int32_t index = m_bots.GetCount();
    auto* bot = new (std::nothrow) AIBot(this, index);
    if (!bot) {
        actor->SetAIBotIndex(-1);
        return;
    }
    bot->SetActorPtr(actor);
    const AIXMLTemplateParams& set = GetXMLParameters()->GetTemplate(actor->GetAIXMLTemplate());
    bot->SetHLBehaviourAlert0(set.moods[AIMOOD_CALM].module_type);
    bot->SetHLBehaviourAlert1(set.moods[AIMOOD_NERVOUS].module_type);
    bot->SetHLBehaviourAlert2(set.moods[AIMOOD_ALERTED].module_type);
    actor->SetAIBotIndex(index);
    actor->SetCollision(false);
    actor->SetFieldOfView(set.main.visual_cone);
    m_bots.Add(bot);
}

void AI::AfterInitialize()
{
    if (m_running) m_skip_one_frame = false;
}

void AI::TakeFriendlyGroupFromLocalPlayer()
{
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) {
        m_friendly_position = VECTOR3(0.0f, 0.0f, 0.0f);
        m_friendly_direction = VECTOR3(1.0f, 0.0f, 0.0f);
        return;
    }
    m_friendly_position = player->GetPosition();
    m_friendly_direction = player->GetDirection();
}

void AI::ApplyCloseCombatParameters()
{
    m_close_combat_run_distance = GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE;
    m_close_combat_run_distance_ai = GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE_AI;
    m_close_combat_flags = 0;
    if (GameParams::AI_CLOSE_COMBAT_VS_PLAYER_ENABLED) m_close_combat_flags |= kCloseCombatVsPlayer;
    if (GameParams::AI_CLOSE_COMBAT_VS_AI_ENABLED) m_close_combat_flags |= kCloseCombatVsAI;
    if (GameParams::AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED) m_close_combat_flags |= kCloseCombatRunVsPlayer;
    if (GameParams::AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED) m_close_combat_flags |= kCloseCombatRunVsAI;
}

void AI::AdvanceTime(float dt)
{
    if (!m_running || !WorldHasPlayer()) return;
    if (m_skip_one_frame) {
        m_skip_one_frame = false;
        return;
    }
    if (m_stopped) return;
    // A step of no time (or a clock that went back) moves nothing, not even the frame counter.
    if (!(dt > 0.0f)) return;

    m_player_tracking.AdvanceTime(dt);
    AdvanceBots(dt);
    NextRaycast();
    NextRaycast();
    m_entities.AdvanceTime(dt);
    m_high_level.HighLevelAdvanceTime(dt);
    UpdateFriendlyTracking(BotStep(dt));
    UpdateGrenades(BotStep(dt));
    // The voice timer and the playing sounds.
    m_voices.AdvanceTime(BotStep(dt));
    m_animal_calls.AdvanceTime(dt);
    Siege_Update(dt);
    m_alert.AdvanceTime(dt);
    m_path_functions.AdvanceTime(dt);
    AvoidZones_Update(dt);
    m_pack_registry.AdvanceTime();
    UpdateSpecialEvent();
    if (s_b_kill_all) {
        s_b_kill_all = false;
        for (AIBot* bot : m_bots)
            if (!bot->IsDeadOrHidden()) bot->Kill();
    }
    ++m_frame_counter;
    ai_trace::AfterStep(*this);
}

void AI::UpdateSpecialEvent()
{
    const World* world = World::GetWorld();
    const auto* actor = dynamic_cast<const BaseActor*>(world ? world->GetLocalPlayer() : nullptr);
    const auto* controller = actor ? dynamic_cast<const csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
    m_special_event = controller && controller->IsThirdPersonCombatActive();
}

void AI::Reset()
{
    m_running = false;
    for (AIBot* bot : m_bots) {
        bot->SetBehaviour(nullptr, 0);
        bot->SetHLBehaviour(nullptr);
    }
    // The spawners let go of the bots before these are deleted.
    m_entities.Reset();
    m_voices.ForgetBots();
    DeleteBots();
    ClearAllHLBehaviours();
    ClearAllBehaviours();
    m_avoid_zones.Clear();
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->UnregisterNoiseEventCallback(&ForwardNoiseToAI);
    // A new level's characters read their templates again; an internal reset keeps what they read.
    if (!g_world_internal_reset) XMLPrametersReset();
}

AIXMLParameters* AI::GetXMLParameters() { return &AIXMLParameters::Global(); }

void AI::XMLPrametersReset() { AIXMLParameters::ResetGlobal(); }

// Every enabled bot that is neither dead nor hidden and stands strictly within the noise's range
// is told of it (`AIBot::CheckNoise`); the bots hear through the alert and the noise queries, so
// without bots there is nothing to tell. The bots hear noises through the noise system when they
// update; the manager only logs what they could hear (and traces its source and time).
void AI::NoiseEventCallback(NoiseInfo* noise)
{
    if (!noise) return;
    LOG("AI: noise of team %d at %.2f %.2f %.2f: volume %.2f, full to %.1f m, heard to %.1f m, for %.2f s%s",
        int(noise->team), noise->position.x, noise->position.y, noise->position.z, noise->volume, noise->min_range,
        noise->max_range, noise->duration, noise->ultimate ? ", ultimate" : "");
    ai_trace::Noise(*noise);
}

void AI::DeleteBots()
{
    for (AIBot* bot : m_bots) {
        if (BaseActor* actor = bot->GetActor()) actor->SetAIBotIndex(-1);
        delete bot;
    }
    m_bots.Free();
}

void AI::AdvanceBots(float dt)
{
    const float step = BotStep(dt);
    for (AIBot* bot : m_bots) {
        if (bot->IsFreezed() || !bot->IsEnabled() || !bot->IsDeadOrHidden() || bot->IsReadyToRespawn()) continue;
        // Once, when the character has gone: the bot lets go of what it holds.
        ReleasePointsOfGoneBot(bot);
        if (bot->GetBehaviour()) SetBehaviour(bot, AIBT_NONE);
        if (bot->GetHLBehaviour()) bot->SetHLBehaviour(nullptr);
        bot->SetReadyToRespawn(true);
        bot->AdvanceTime(step);
    }
    for (AIBot* bot : m_bots)
        if (!bot->IsFreezed() && bot->IsEnabled() && !bot->IsDeadOrHidden()) bot->AdvanceTime(step);
    for (AIBot* bot : m_bots)
        if (!bot->IsDeadOrHidden()) bot->AdvanceTimeTilt(dt);
}

AIBot* AI::GetBot(int32_t index) const
{
    return index >= 0 && index < m_bots.GetCount() ? m_bots[index] : nullptr;
}

int32_t AI::FindBot(BaseActor* actor) const
{
    if (!actor) return -1;
    const AIBot* bot = GetBot(actor->GetAIBotIndex());
    return bot && bot->GetActor() == actor ? bot->GetIndex() : -1;
}

int32_t AI::GetAliveBotsCount() const
{
    int32_t count = 0;
    for (const AIBot* bot : m_bots)
        if (!bot->IsDeadOrHidden()) ++count;
    return count;
}

int32_t AI::GetVisibleBotsCount() const
{
    int32_t count = 0;
    for (const AIBot* bot : m_bots)
        if (!bot->IsHidden()) ++count;
    return count;
}

void AI::Hit(const VECTOR3& point, BaseObject*)
{
    for (AIBot* bot : m_bots)
        if (bot->IsEnabled() && !bot->IsDeadOrHidden()) bot->Hit(point);
}

// The action point a bot uses as its base point hears of its character's hits too (a blast with
// no zone).
namespace {

void TellActionPoint(AIBot& bot, BaseActor* victim, float damage, const VECTOR3& point, BaseActor* attacker,
                     uint32_t zone)
{
    AIPointBase* base = bot.GetBaseActionPoint();
    if (base && base->GetType() == OT_AI_ACTION_POINT)
        if (auto* action_point = dynamic_cast<AIActionPoint*>(base))
            action_point->PointHitActor(victim, damage, point, attacker, zone);
}

}  // namespace

void AI::PointHitActor(BaseActor* victim, float damage, const VECTOR3& point, BaseActor* attacker, uint32_t boneCrc)
{
    AIBot* bot = GetBot(FindBot(victim));
    if (!bot) return;
    bot->ActorHit(attacker, TranslateHitZone(boneCrc));
    TellActionPoint(*bot, victim, damage, point, attacker, boneCrc);
}

void AI::VolumetricHitActor(BaseActor* victim, float damage, const VECTOR3& point, BaseActor* attacker)
{
    AIBot* bot = GetBot(FindBot(victim));
    if (!bot) return;
    bot->ActorHit(attacker, AIHZ_OTHER);
    TellActionPoint(*bot, victim, damage, point, attacker, 0);
}

void AI::SetProgressCallbacks(ProgressRange set_range, ProgressIncrement increment, ProgressText set_text)
{
    m_progress_range = set_range;
    m_progress_increment = increment;
    m_progress_text = set_text;
}

void AI::SetProgressRange(int range)
{
    if (m_progress_range) m_progress_range(range);
}

void AI::IncProgress(int step)
{
    if (m_progress_increment) m_progress_increment(step);
}

void AI::SetProgressText(const char* text)
{
    if (m_progress_text) m_progress_text(text);
}

int AI::SavePathGraph(UChunkFile* file, uint32_t pass_through, const char* chunk_name)
{
    return file ? m_path_functions.SavePathGraph(*file, int(pass_through), chunk_name) : -1;
}

int AI::LoadPathGraph(UChunkFile* file, uint32_t pass_through, const char* chunk_name)
{
    return file ? m_path_functions.LoadPathGraph(*file, int(pass_through), chunk_name) : -1;
}

// An index outside the bot list is no bot: nowhere, gone, disabled.
VECTOR3 AI::GetBotPosition(int32_t index) const
{
    const AIBot* bot = GetBot(index);
    return bot ? bot->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
}

void AI::GetBotPositions(VECTOR3* out, int32_t count) const
{
    // The characters' places read straight from them: this runs for every ray of every fan.
    for (int32_t index = 0; index < count; ++index) {
        const AIBot* bot = index < m_bots.GetCount() ? m_bots[index] : nullptr;
        const BaseActor* actor = bot ? bot->GetActor() : nullptr;
        out[index] = actor ? actor->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
    }
}

bool AI::IsBotDeadOrHidden(int32_t index) const
{
    const AIBot* bot = GetBot(index);
    return !bot || bot->IsDeadOrHidden();
}

bool AI::IsBotEnabled(int32_t index) const
{
    const AIBot* bot = GetBot(index);
    return bot && bot->IsEnabled();
}

uint32_t AI::GetBotTeam(int32_t index) const
{
    const AIBot* bot = GetBot(index);
    return bot && bot->GetActor() ? bot->GetActor()->GetTeamID() : 0;
}

int32_t AI::GetBotBehaviourType(int32_t index) const
{
    const AIBot* bot = GetBot(index);
    return bot ? bot->GetBehaviourType() : 0;
}

void AI::SetBotAlert(int32_t index, float alert)
{
    if (AIBot* bot = GetBot(index)) bot->SetAlert(alert);
}

float AI::CalcAccuracy(const VECTOR3& from, const VECTOR3& to, float accuracy, float distance, float decay,
                       float distanceSq)
{
    const float low = std::min(accuracy, GameParams::DT_ACCURACY_MIN);
    if (decay < 0.0f) decay = GameParams::DT_ACCURACY_DECAY;
    const float full = GameParams::DT_ACCURACY_100_PERCENT_DISTANCE;
    const float half = GameParams::DT_ACCURACY_RANGE / 2.0f;
    const float near = std::max(distance - half, full);
    const float far = std::max(distance + half, full);
    const float out = far + decay;
    const VECTOR3 d = from - to;
    const float s = distanceSq < 0.0f ? d.x * d.x + d.y * d.y + d.z * d.z : distanceSq;
    if (s < full * full) return 1.0f;
    if (s > out * out) return low / 100.0f;
    if (s >= near * near && s <= far * far) return accuracy / 100.0f;
    // Closer than the band: back up to all; beyond it: down to the minimum.
    if (s < near * near) {
        const float k = 2.0f / (1.0f + (s - full * full) / (near * near - full * full)) - 1.0f;
        return (accuracy + k * (100.0f - accuracy)) / 100.0f;
    }
    const float k = 2.0f / (1.0f + (s - far * far) / (out * out - far * far)) - 1.0f;
    return (low + k * (accuracy - low)) / 100.0f;
}
