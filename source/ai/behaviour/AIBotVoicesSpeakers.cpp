// Who speaks and when: the voice timer, the choice of a speaker, what a bot says, chains, yells and
// death cries, and a bot's own yell when it is hit.
#include "actors/ActorGameHost.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotVoices.h"
#include "ai/behaviour/NoiseSystem.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "foundation/math/Vector.h"
#include "sound/Sound.h"

namespace {

// Timer rules, in seconds.
constexpr float kVoiceGapMin = 2.0f;
constexpr float kVoiceGapSpread = 2.0f;
constexpr float kPriorityGap = 1.0f;
constexpr float kYellGap = 1.0f;
// A normal event is said by preference by a bot this near the local player (squared metres); at
// most this many such bots are weighed.
constexpr float kNearPlayerSq = 25.0f;
constexpr int kNearSpeakers = 3;
// A chain's partner stands nearer than this (squared metres).
constexpr float kChainPartnerSq = 400.0f;
// Attack calls are mostly the specific ones.
constexpr int32_t kSpecificAttackPercent = 70;
// Attack and move calls are said only with a friendly bot this near (metres).
constexpr float kComradeCallRange = 10.0f;
// The noise of a yell, for the other bots' hearing.
constexpr float kYellNoiseVolume = 70.0f;
constexpr float kYellNoiseNear = 5.0f;
constexpr float kYellNoiseFar = 15.0f;

// The sound type of each bot sound event; 0 where an event has none.
constexpr int32_t kVoiceEventTypes[] = {
    0,  AIST_ATTACK_DIRECT, AIST_ATTACK_COVER, AIST_ATTACK_BLIND, AIST_LOOSE_VISUAL, AIST_PLAYER_HIT, 0,
    AIST_ENEMY_SPOTED_FAR, AIST_PLAYER_DEAD, AIST_ENEMY_SPOTED_NEAR, AIST_ENEMY_SPOTED_AGAIN, AIST_SOUND_NO_POS,
    AIST_SOUND_POS, AIST_GROUP_UNIT_DEAD, 0, AIST_HIT_CHEST, AIST_HIT_SPINE, AIST_HIT_L_HAND, AIST_HIT_R_HAND,
    AIST_HIT_L_LEG, AIST_HIT_R_LEG, AIST_HIT, 0, AIST_ATTACK_CLOSE_COMBAT, AIST_GRENADE, AIST_DEAD, 0,
    AIST_CHAIN_COVER_ME,
};

// Only the human bots talk: a voice table matches by soldier class and team alone, so without this
// an animal of the soldiers' side would cry out with their voices.
bool VoicesIsTalker(const AIBot* bot) { return bot && bot->GetActor() && bot->GetActor()->GetType() != OT_ANIMAL; }

// A bot that can speak: a talker whose character is neither dead nor hidden.
bool VoicesCanSpeak(const AIBot* bot) { return VoicesIsTalker(bot) && !bot->IsDeadOrHidden(); }

VECTOR3 VoicesMouthOf(const AIBot& bot)
{
    VECTOR3 position = bot.GetPosition();
    position.y += AIBotVoices::kMouthHeight;
    return position;
}

}  // namespace

int32_t AIBotVoices::TranslateSoundEvent(int32_t event)
{
    constexpr int32_t kEvents = int32_t(sizeof kVoiceEventTypes / sizeof kVoiceEventTypes[0]);
    return event > 0 && event < kEvents ? kVoiceEventTypes[event] : 0;
}

void AIBotVoices::EnableVoices()
{
    m_enabled = true;
    ClearAllSoundEvents();
}

void AIBotVoices::SetSoundChainEvent(int32_t botIndex, int32_t event)
{
    m_chain_bot = botIndex;
    m_chain_event = event;
}

void AIBotVoices::ClearAllSoundEvents()
{
    for (AIBot* bot : *m_ai.GetBots())
        if (!bot->IsDeadOrHidden()) bot->ClearSoundEvent();
}

// ---- The timer ----------------------------------------------------------------------------------

void AIBotVoices::AdvanceTime(float step)
{
    if (m_enabled && !tvk::ActorGameHost::Get().IsDialogActive()) {
        m_voice_timer -= step;
        if (m_voice_timer < 0.0f) {
            SpeakOnTimer();
        } else if (m_last_voice_interval - m_voice_timer > kPriorityGap) {
            // A second after the last voice, a priority event may cut the wait short.
            const int32_t priority = NeedPriorityVoice();
            if (priority != -1) {
                const bool spoke = PlayVoice(priority);
                ClearAllSoundEvents();
                if (spoke) m_voice_timer = m_last_voice_interval = kPriorityGap;
            } else if (IsChainPending()) {
                SpeakOnTimer();
            } else {
                ClearAllSoundEvents();
            }
        } else {
            ClearAllSoundEvents();
        }
        m_yell_timer += step;
    }
    UpdatePlayingSounds(step);
    m_chain_bot = -1;
    m_chain_event = 0;
}

void AIBotVoices::SpeakOnTimer()
{
    const bool spoke = PlayVoiceChain() || PlayVoice(-1);
    ClearAllSoundEvents();
    if (spoke) m_voice_timer = m_last_voice_interval = kVoiceGapMin + kVoiceGapSpread * g_global_rnd.UnitRand();
}

// ---- The speaker --------------------------------------------------------------------------------

int32_t AIBotVoices::FindRndBotIndex() const
{
    const BaseActor* player = AI::GetWorldPlayer();
    int32_t candidates = 0;
    int32_t prioritised = 0;
    // The nearest bots to the player with a normal event, and their squared distances.
    int32_t near[kNearSpeakers];
    float near_sq[kNearSpeakers];
    int32_t near_count = 0;
    const AI::BotList& bots = *m_ai.GetBots();
    for (int32_t i = 0; i < bots.GetCount(); ++i) {
        const AIBot* bot = bots[i];
        if (!bot->IsEnabled() || !VoicesCanSpeak(bot)) continue;
        ++candidates;
        const int32_t event = bot->GetSoundEvent();
        if (AI::IsSoundEventPriorited(event)) {
            ++prioritised;
            continue;
        }
        if (!player) continue;
        const float distance_sq = mtDistanceSq(bot->GetPosition(), player->GetPosition());
        if (!(distance_sq < kNearPlayerSq)) continue;
        if (near_count < kNearSpeakers) {
            near[near_count] = i;
            near_sq[near_count++] = distance_sq;
            continue;
        }
        int32_t farthest = 0;
        for (int32_t k = 1; k < kNearSpeakers; ++k)
            if (near_sq[k] > near_sq[farthest]) farthest = k;
        if (distance_sq < near_sq[farthest]) {
            near[farthest] = i;
            near_sq[farthest] = distance_sq;
        }
    }
    if (candidates == 0) return -1;
    if (prioritised > 0) {
        int32_t pick = g_global_rnd.IntRand(0, prioritised);
        for (int32_t i = 0; i < bots.GetCount(); ++i) {
            const AIBot* bot = bots[i];
            if (bot->IsEnabled() && VoicesCanSpeak(bot) && AI::IsSoundEventPriorited(bot->GetSoundEvent()) &&
                pick-- == 0)
                return i;
        }
    }
    if (near_count > 0) return near[g_global_rnd.IntRand(0, near_count)];
    int32_t pick = g_global_rnd.IntRand(0, candidates);
    for (int32_t i = 0; i < bots.GetCount(); ++i)
        if (bots[i]->IsEnabled() && VoicesCanSpeak(bots[i]) && pick-- == 0) return i;
    return -1;
}

int32_t AIBotVoices::NeedPriorityVoice() const
{
    const AI::BotList& bots = *m_ai.GetBots();
    for (int32_t i = 0; i < bots.GetCount(); ++i) {
        const AIBot* bot = bots[i];
        if (!bot->IsEnabled() || !VoicesCanSpeak(bot)) continue;
        if (AI::IsSoundEventPriorited(bot->GetSoundEvent()) || bot->GetBehaviourType() == AIBT_CLOSE_COMBAT) return i;
    }
    return -1;
}

int32_t AIBotVoices::GetSoundTypeFromBot(const AIBot* bot) const
{
    if (!bot) return AIST_RANDOM;
    int32_t type = TranslateSoundEvent(bot->GetSoundEvent());
    // Without an event, what the bot is doing.
    if (type == AIST_RANDOM) {
        switch (bot->GetBehaviourType()) {
        case AIBT_PATH:
            if (bot->GetAlert() <= 0.0f) return AIST_PATROL;
            type = AIST_MOVE;
            break;
        case AIBT_OPEN_SPACE_ATTACK:
            if (!bot->HasTarget()) return AIST_RANDOM;
            type = g_global_rnd.IntRand(0, 100) < kSpecificAttackPercent ? AIST_ATTACK_DIRECT : AIST_ATTACK;
            break;
        case AIBT_COVER:
            if (!bot->HasTarget()) return AIST_RANDOM;
            type = g_global_rnd.IntRand(0, 100) < kSpecificAttackPercent ? AIST_ATTACK_COVER : AIST_ATTACK;
            break;
        case AIBT_CLOSE_COMBAT: return AIST_ATTACK_CLOSE_COMBAT;
        default: return AIST_RANDOM;
        }
    }
    // Attack and move calls are for a comrade's ears: with nobody friendly near, a calm bot calls
    // its patrol and an alerted one anything.
    const bool comrade_call =
        type == AIST_ATTACK || type == AIST_MOVE || type == AIST_ATTACK_DIRECT || type == AIST_ATTACK_COVER;
    if (comrade_call && !m_ai.IsFriendlyNear(bot, kComradeCallRange))
        return bot->GetAlert() <= 0.0f ? AIST_PATROL : AIST_RANDOM;
    return type;
}

// ---- Speaking -----------------------------------------------------------------------------------

bool AIBotVoices::PlayVoice(int32_t botIndex)
{
    if (botIndex == -1) botIndex = FindRndBotIndex();
    AIBot* bot = m_ai.GetBot(botIndex);
    if (!VoicesIsTalker(bot)) return false;
    const VECTOR3 position = VoicesMouthOf(*bot);
    const int32_t type = GetSoundTypeFromBot(bot);
    // A bot with nobody to fight keeps quiet, and the timer runs again as if it had spoken.
    if (!bot->HasTarget()) return true;
    const BaseActor& actor = *bot->GetActor();
    const int32_t index = FindSound(type, actor.GetSoldierClass(), actor.GetTeamID());
    if (index == -1 || !TestSound(index) || IsSoundInHistory(index, 3)) return false;
    Play3DSound(index, position, bot, nullptr);
    AddSoundToFilterHistory(index);
    AddSoundToHistory(index);
    return true;
}

AIBot* AIBotVoices::FindChainPartner(const AIBot& speaker) const
{
    const BaseActor& actor = *speaker.GetActor();
    const VECTOR3 from = speaker.GetPosition();
    AIBot* partner = nullptr;
    float best_sq = kChainPartnerSq;
    for (AIBot* bot : *m_ai.GetBots()) {
        if (bot == &speaker || !VoicesCanSpeak(bot)) continue;
        const BaseActor& other = *bot->GetActor();
        if (AreTeamsHostile(actor.GetTeamID(), other.GetTeamID()) || other.GetSoldierClass() != actor.GetSoldierClass())
            continue;
        const float distance_sq = mtDistanceSq(from, bot->GetPosition());
        if (distance_sq < best_sq) {
            best_sq = distance_sq;
            partner = bot;
        }
    }
    return partner;
}

bool AIBotVoices::PlayVoiceChain()
{
    if (!IsChainPending()) return false;
    AIBot* speaker = m_ai.GetBot(m_chain_bot);
    if (!VoicesIsTalker(speaker)) return false;
    AIBot* partner = FindChainPartner(*speaker);
    if (!partner) return false;
    const BaseActor& actor = *speaker->GetActor();
    const int32_t index = FindSound(TranslateSoundEvent(m_chain_event), actor.GetSoldierClass(), actor.GetTeamID());
    if (index == -1 || m_sounds[index]->chain_answer == -1) return false;
    if (TestSound(index)) {
        Play3DSound(index, VoicesMouthOf(*speaker), speaker, partner);
        AddSoundToFilterHistory(index);
    }
    return true;
}

bool AIBotVoices::PlayDeadVoice(int32_t botIndex)
{
    AIBot* bot = m_ai.GetBot(botIndex);
    if (!VoicesIsTalker(bot)) return true;
    const BaseActor& actor = *bot->GetActor();
    const int32_t index = FindSound(AIST_DEAD, actor.GetSoldierClass(), actor.GetTeamID());
    if (TestSound(index)) {
        Play3DSound(index, VoicesMouthOf(*bot), bot, nullptr);
        AddSoundToFilterHistory(index);
    }
    return true;
}

void AIBotVoices::PlayYell(int32_t botIndex, int32_t event)
{
    if (m_yell_timer < kYellGap) return;
    AIBot* bot = m_ai.GetBot(botIndex);
    if (!VoicesIsTalker(bot)) return;
    m_yell_timer = 0.0f;
    const VECTOR3 position = VoicesMouthOf(*bot);
    const BaseActor& actor = *bot->GetActor();
    const int32_t index = FindSound(TranslateSoundEvent(event), actor.GetSoldierClass(), actor.GetTeamID());
    Play3DSound(index, position, nullptr, nullptr);
    if (index < 0) return;
    // The other bots hear the yell as a noise of the player's side.
    const BaseActor* player = AI::GetWorldPlayer();
    NoiseSystem* noises = NoiseSystem::GetExisting();
    const Sound* sound = m_sounds[index]->sound;
    if (!player || !noises || !sound) return;
    noises->scNoise(sound->GetLength(), position, kYellNoiseVolume, kYellNoiseNear, kYellNoiseFar,
                    player->GetTeamID(), nullptr);
}

void AIBot::SendSoundEvent(int32_t zoneSound, bool, bool)
{
    // The two zone sounds of a hit are yells of their own; the others say nothing at once.
    constexpr int32_t kFirstZoneYell = 18;
    constexpr int32_t kSecondZoneYell = 17;
    if (zoneSound != 0 && zoneSound != 1) return;
    if (m_manager) m_manager->GetVoices().PlayYell(m_index, zoneSound == 0 ? kFirstZoneYell : kSecondZoneYell);
}
