/*
 * Runs one step of the mood layer: perception first, then feedback, then the choice of moods for
 * the active bots. `HighLevelUpdateTargetsAndAlerts` walks the bot list from a kept cursor and
 * hands bots to `UpdateAnimal` or `UpdateHuman`, which write the alert on the bot itself.
 * `HighLevelAdvanceTime` then reads that alert back to pick the band's mood, and
 * `HLBehaviourSwitch` installs it or asks the running mood to finish. Animals also share the
 * manager's `AIAlert`, so a noise one of them hears can raise those looked at after it.
 */
#include "ai/behaviour/AIHighLevel.h"

#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLBehaviour.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/Zone.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

using namespace tvk::ai_stream;

AIHighLevel* AIHighLevel::s_instance = nullptr;

namespace {

// Feedback reads per bot and step.
constexpr int kFeedbackReads = 8;
// Alert causes of the alert system: heard close by, seen, the noise alert, the ultimate noise.
constexpr int32_t kCauseHeard = 1;
constexpr int32_t kCauseSeen = 2;
constexpr int32_t kCauseNoiseAlert = 3;
constexpr int32_t kCauseUltimateNoise = 4;
// The team whose noises animals listen for: the player's.
constexpr TeamType kPlayerNoiseTeam = 0;
// Sight and hearing raise an animal to this; only the instant ranges, the countdown and the alert
// system go to full alert.
constexpr float kNervousAlert = 60.0f;
// A character this loud does not startle at the ultimate noise.
constexpr float kLoudCharacter = 99.0f;
// The player's stage in which the alert system's cover scoring hides him.
constexpr int32_t kPlayerCoverStage = 3;
// Added to the countdown's distance factor, so a player at distance zero does not make it divide
// by zero.
constexpr float kMinDistanceFactor = 0.01f;
constexpr float kSprintCountdown = 3.0f;
// Decay takes an alert from the top of its band to just below it in G seconds.
constexpr float kBandDecay = 39.0f;
constexpr float kMinDecayTime = 0.01f;
constexpr int32_t kDecaySpread = 10;
constexpr float kDecaySpreadStep = 0.1f;
constexpr float kPercent = 0.01f;
// A human's new target is told to its behaviour.
constexpr uint32_t kTargetChanged = 0x80000001u;

bool Active(const AIBot& bot) { return !bot.IsDeadOrHidden() && bot.IsEnabled(); }


// Null without a player or when another kind of controller drives it; `UpdateAnimal` then uses
// plain sight ranges and no sprint factor.
csControllerActorPlayer* PlayerController(const BaseActor* player)
{
    return player ? dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor()) : nullptr;
}

// The bot must have an actor; the perception pass checks that before it calls `UpdateAnimal`.
const AIMainParams& Parameters(const AIBot& bot)
{
    return AI::GetXMLParameters()->GetTemplate(bot.GetActor()->GetAIXMLTemplate()).main;
}

// The seconds a bot's alert takes to fall through its band.
float DecayTime(const AIBot& bot, const AIMainParams& p)
{
    const bool alerted = bot.GetAlert() > AIBot::kAlertAlerted;
    if (!bot.IsFreeAI()) return alerted ? p.alert_decay_script : p.nervous_decay_script;
    const float min = alerted ? p.alert_decay_min : p.nervous_decay_min;
    const float max = alerted ? p.alert_decay_max : p.nervous_decay_max;
    // The bot's index staggers the decay, so a group does not calm down in step. With min 5 and
    // max 15, index 13 gives 5 + 3 * 10 * 0.1 = 8 seconds; the last slot, 9, gives 14, so max
    // itself is not reached.
    return min + float(bot.GetIndex() % kDecaySpread) * (max - min) * kDecaySpreadStep;
}

}  // namespace

AIHighLevel::AIHighLevel() { s_instance = this; }

AIHighLevel::~AIHighLevel()
{
    // An older object destroyed late must not clear the registration of a newer one.
    if (s_instance == this) s_instance = nullptr;
}

void AIHighLevel::IncWaitFrames()
{
    // Callers push the count up to its cap, while `HighLevelAdvanceTime` takes one off per step
    // until the settled value is left.
    if (m_wait_frames < kMaxWaitFrames) ++m_wait_frames;
}

void AIHighLevel::HighLevelAdvanceTime(float dt)
{
    if (m_wait_frames > kSettledWaitFrames) --m_wait_frames;
    HighLevelUpdateTargetsAndAlerts(dt);
    HighLevelGatherInfo();
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (AIBot* bot : *ai->GetBots()) {
        if (!bot || !Active(*bot)) continue;
        switch (bot->GetScripted()) {
        case AIBot::kScriptAI:
            HLBehaviourSwitch(bot, kScriptMood, AIBot::kHLScript);
            break;
        case AIBot::kHardScript:
            HLBehaviourSwitch(bot, kHardScriptMood, AIBot::kHLHardScript);
            break;
        case AIBot::kFreeAI: {
            const int32_t alert = int32_t(bot->GetAlert());
            if (alert < int32_t(AIBot::kAlertNervous)) {
                // A stored state is resumed only once the alert is back in the lowest band, and
                // before the calm mood is read from the bot on the next line.
                if (bot->StoredState_Is()) bot->StoredState_LoadAndDoCommand();
                HLBehaviourSwitch(bot, bot->GetHLBehaviourAlert0(), AIBot::kHLCalm);
            } else if (alert < int32_t(AIBot::kAlertAlerted)) {
                HLBehaviourSwitch(bot, bot->GetHLBehaviourAlert1(), AIBot::kHLNervous);
            } else {
                HLBehaviourSwitch(bot, bot->GetHLBehaviourAlert2(), AIBot::kHLAlerted);
            }
            break;
        }
        default:
            break;
        }
    }
}

void AIHighLevel::HLBehaviourSwitch(AIBot* bot, uint8_t type, uint8_t state)
{
    // No mood counts as kind 0.
    if (bot->GetHLBehaviourType() == type) {
        bot->SetHLState(state);
        return;
    }
    // A mood that must first wind down what it runs is asked to, and asked again next step. A bot
    // that had none keeps its state, so the new mood's `Start` reads the one last set.
    if (AIHLBehaviour* current = bot->GetHLBehaviour()) {
        if (!current->CanFinish()) {
            current->SetParam(AIHLP_PLEASE_FINISH);
            return;
        }
        bot->SetHLState(state);
    }
    // For a bot that had no mood the state is not set here; the early branch sets it on a later
    // step, once the type matches.
    if (AI* ai = bot->GetManager()) ai->SetHLBehaviour(bot, type);
}

void AIHighLevel::HighLevelGatherInfo()
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (AIBot* bot : *ai->GetBots()) {
        if (!bot || !Active(*bot)) continue;
        // Cleared first, so feedback from an earlier step is not taken for this one's. The script
        // commands read the result to see whether a move has ended.
        bot->ResetMostImportantFeedback();
        for (int i = 0; i < kFeedbackReads; ++i) {
            const int32_t feedback = bot->GetFeedback();
            if (feedback == 0) break;
            bot->SetMostImportantFeedback(feedback);
        }
    }
}

void AIHighLevel::HighLevelUpdateTargetsAndAlerts(float dt)
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    const int32_t count = ai->GetBotCount();
    if (m_bot_cursor < 0 || m_bot_cursor >= count) m_bot_cursor = 0;
    int32_t processed = 0;
    // One lap at most, so no bot is looked at twice in a step. With three animals and then two
    // humans, the first human is the fourth bot and ends the pass; a list of animals alone is
    // walked whole every step.
    for (int32_t looked = 0; looked < count; ++looked) {
        AIBot* bot = ai->GetBot(m_bot_cursor);
        // Moved on before the tests below, so skipped bots and the early return both leave the
        // cursor on the next bot.
        m_bot_cursor = (m_bot_cursor + 1) % count;
        if (!bot || !bot->GetActor() || !Active(*bot) || bot->IsFreezed()) continue;
        // A locked alert holds a bot only below the nervous band; from there up it is updated as
        // usual.
        if (bot->Alert_IsLocked() && bot->GetAlert() < AIBot::kAlertNervous) continue;
        ++processed;
        if (bot->GetActor()->GetType() == OT_ANIMAL) {
            UpdateAnimal(bot, dt);
            continue;
        }
        UpdateHuman(bot);
        if (processed >= kBotsPerPass) return;
    }
}

void AIHighLevel::UpdateAnimal(AIBot* bot, float dt)
{
    BaseActor* player = AI::GetWorldPlayer();
    if (!player) return;
    BaseActor* actor = bot->GetActor();
    if (!AreTeamsHostile(actor->GetTeamID(), player->GetTeamID())) {
        // An animal that is not hostile to the player drops to zero at once, without decay and
        // without telling its team.
        bot->SetAlert(0.0f);
        return;
    }
    AIAlert& alerts = AI::GetInstance()->GetAlert();
    bot->SetPlayerAsCurrentTarget();
    const AIMainParams& p = Parameters(*bot);
    // Kept for the end of the method, where a rise through a band's edge is found by comparing
    // with it.
    const float old_alert = bot->GetAlert();
    const TransformObject* target = bot->GetTarget();
    // Taken before the target refresh below, so all ranges in this pass are measured to the target
    // held here.
    const VECTOR3 reference = target ? target->GetPosition() : player->GetPosition();
    AIBotFunctions::BotSetTargetIfNeeded(bot);
    const VECTOR3 position = bot->GetPosition();
    const float d2 = mtDistanceSq(position, reference);

    csControllerActorPlayer* controller = PlayerController(player);
    // Cover scoring hides the player from sight only; the hearing branches still apply to him.
    const bool in_view = bot->GetEnemyPresence() == SAIBotTargetEntry::kPresenceInView &&
                         !(alerts.Alert_IsInCoverScoring() && controller && controller->GetStage() == kPlayerCoverStage);
    bool ultimate = false;
    const NoiseSystem* noises = NoiseSystem::GetExisting();
    // Without a noise system nothing is heard, and `ultimate` stays false.
    const bool heard =
        noises && noises->IsNoiseAtPositionFromTeam(position, p.noise_range_nervous, kPlayerNoiseTeam, &ultimate);

    bool seen_at_alert_range = false;
    bool sighted = false;
    if (in_view) {
        const TPlayerDetectionParameter* detection = controller ? controller->GetDetectionParameterForCurrentStage() : nullptr;
        const float k = detection ? detection->visualCoeff : 1.0f;
        // The coefficient scales the ranges, so it is squared like them: range 20 with 0.5 gives
        // 400 * 0.25 = 100, which is sight up to 10.
        const float k2 = k * k;
        sighted = true;
        if (d2 < p.visual_range_alerted_instant * p.visual_range_alerted_instant * k2) {
            bot->Alert_ResetTimer();
            bot->SetAlert(AIBot::kAlertFull);
            alerts.Alert_SetCause(EAIAlertCause(kCauseSeen));
        } else if (d2 < p.visual_range_alerted * p.visual_range_alerted * k2) {
            bot->SetHigherAlert(kNervousAlert);
            // Started only when none runs; otherwise an animal that keeps seeing the player would
            // restart its countdown each step and never reach the end.
            if (!bot->Alert_IsTimer()) bot->Alert_SetTimer(p.alert_countdown_time);
            seen_at_alert_range = true;
        } else if (d2 < p.visual_range_nervous * p.visual_range_nervous * k2) {
            // Falling back to the outer sight range cancels a countdown begun closer in.
            bot->Alert_ResetTimer();
            bot->SetHigherAlert(kNervousAlert);
        } else {
            // In view but beyond the sight ranges counts as not sighted, so hearing gets its turn.
            sighted = false;
        }
    }
    if (!sighted) {
        // This range needs no noise: being this near is enough.
        if (d2 < p.noise_range_alerted_instant * p.noise_range_alerted_instant) {
            bot->Alert_ResetTimer();
            bot->SetAlert(AIBot::kAlertFull);
            alerts.Alert_SetCause(EAIAlertCause(kCauseHeard));
        } else if (alerts.Alert_IsUltimateNoise()) {
            bot->Alert_ResetTimer();
            // A character above the loudness limit keeps its alert, yet its timer is still reset
            // and the cause still set.
            if (actor->GetNoiseVolumeLevel() <= kLoudCharacter) bot->SetAlert(AIBot::kAlertFull);
            alerts.Alert_SetCause(EAIAlertCause(kCauseUltimateNoise));
        } else if (heard) {
            if (ultimate) {
                // Only the alert system is told; this branch leaves the bot's own alert alone.
                alerts.Alert_UltimateNoiseSet();
            } else if (d2 < p.noise_range_alerted * p.noise_range_alerted) {
                bot->Alert_ResetTimer();
                bot->SetHigherAlert(kNervousAlert);
                bot->SetNeedTurnToTarget(true);
            } else if (d2 < p.noise_range_nervous * p.noise_range_nervous) {
                // `heard` tests noise near the animal while `d2` measures to its target, so a
                // noise with the target beyond both ranges raises nothing here.
                bot->Alert_ResetTimer();
                bot->SetHigherAlert(kNervousAlert);
            }
        }
    }
    if (heard) alerts.NoiseAlert_Noise();
    // Comes after sight and hearing and overrides both, so it also reaches animals that noticed
    // nothing themselves.
    if (alerts.NoiseAlert_IsAlert()) {
        bot->Alert_ResetTimer();
        bot->SetAlert(AIBot::kAlertFull);
        alerts.Alert_SetCause(EAIAlertCause(kCauseNoiseAlert));
    }

    if (bot->Alert_IsTimer()) {
        // The nearer the player, the faster the countdown runs out.
        const float range = in_view ? p.visual_range_alerted : p.noise_range_alerted;
        // With range 20 and the player at 10, f is 100 / 400 + 0.01 = 0.26, so 0.1 s takes about
        // 0.38 off the timer. The cap at 1 keeps the countdown from running slower than real time.
        const float f = std::min(d2 / (range * range) + kMinDistanceFactor, 1.0f);
        float step = dt / f;
        if (controller && controller->IsSprinting()) step *= kSprintCountdown;
        if (step > bot->Alert_GetTimer()) {
            // Full alert needs the player in the alert sight range on this very step. If he has
            // slipped out of view, the countdown runs on over the noise range and then just
            // lapses.
            if (seen_at_alert_range) {
                bot->SetAlert(AIBot::kAlertFull);
                alerts.Alert_SetCause(EAIAlertCause(kCauseSeen));
            }
            bot->Alert_ResetTimer();
        } else {
            bot->Alert_SetTimer(bot->Alert_GetTimer() - step);
        }
    } else {
        // Decay runs only while no countdown does, and also on a step that has just raised the
        // alert. With g = 13 and dt = 0.1 it takes off 0.3; a time of 0.01 or less means no decay.
        const float g = DecayTime(*bot, p);
        if (g > kMinDecayTime)
            bot->SetAlert(std::clamp(bot->GetAlert() - dt * kBandDecay / g, 0.0f, AIBot::kAlertFull));
    }
    // A rise through a band's edge spreads to the bot's team.
    const float alert = bot->GetAlert();
    // Uses the alert after decay. The probability is given in percent, so 50 is passed on as 0.5.
    if ((old_alert < AIBot::kAlertNervous && alert > AIBot::kAlertNervous) ||
        (old_alert < AIBot::kAlertAlerted && alert > AIBot::kAlertAlerted))
        alerts.AlertDist_Add(actor->GetTeamID(), alert, position, p.alert_distribution_range,
                             p.alert_distribution_propability * kPercent, p.alert_distribution_delay_min,
                             p.alert_distribution_delay_max, bot->GetIndex());
}

void AIHighLevel::UpdateHuman(AIBot* bot)
{
    // Kept to compare with the target after the refresh, even when it is reset just below.
    TransformObject* before = bot->GetTarget();
    if (auto* target = dynamic_cast<BaseActor*>(before); target && (target->IsHidden() || target->IsDead()))
        bot->ResetTarget();
    // A bot in close combat keeps the enemy it fights.
    if (bot->GetBehaviourType() != AIBT_CLOSE_COMBAT && bot->GetAction() != AIBA_IN_CLOSE_COMBAT &&
        bot->GetAction() != AIBA_RUN_TO_CLOSE_COMBAT)
        AIBotFunctions::BotSetTargetIfNeeded(bot);
    TransformObject* now = bot->GetTarget();
    // Told only when one target replaces another; gaining a first target or losing the last sends
    // nothing.
    if (before && now && before != now) AIBotFunctions::BotSendCustomParameter(bot, kTargetChanged);
    // Runs before the bot is set to full, so the zone receives the alert the bot came in with.
    if (AIZone* zone = bot->GetZone()) {
        zone->SetHigherAlert(bot->GetAlert());
        bot->SetHigherAlert(zone->GetAlert());
    }
    bot->SetAlert(AIBot::kAlertFull);
}

bool AIHighLevel::SaveState(scStream& stream)
{
    // The order must match the reads in `LoadState`; a failed write stops the rest.
    return stream.WriteByte(m_wait_frames) && WriteInt32(stream, m_bot_cursor) && stream.WriteFloat(m_reserved);
}

bool AIHighLevel::LoadState(scStream& stream)
{
    uint8_t wait = 0;
    int32_t cursor = 0;
    float reserved = 0.0f;
    // Everything is read into locals first, so a short or broken record leaves the members as they
    // were.
    if (!ReadUInt8(stream, wait) || !ReadInt32(stream, cursor) || !stream.ReadFloat(reserved)) return false;
    m_wait_frames = wait;
    m_bot_cursor = cursor;
    m_reserved = reserved;
    return true;
}
