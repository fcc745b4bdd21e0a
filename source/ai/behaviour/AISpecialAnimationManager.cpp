/*
 * Loads the clips that bots share and turns the clip names in their template parameters into
 * controller indices. `Init` rebuilds the whole object, loads the shared clips through the first
 * bot's controller, then walks the bots so that `ResolveTemplate` can write indices into the
 * parameter sets themselves. After that the getters only read the filled arrays. The category
 * table is static and works without `Init`.
 */
#include "ai/behaviour/AISpecialAnimationManager.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/behaviour/AIParameterSections.h"
#include "controllers/ControllerActor.h"
#include "foundation/RndGen.h"

namespace {

// Indexed by the category indices that saved behaviours store: the order is fixed.
constexpr const char* kCategoryNames[AISpecialAnimationManager::kCategoryCount] = {
    "aggression_f", "aggression_l45", "aggression_r45", "aggression_b", "aggression_l135", "aggression_r135",
    "retreat_l",    "retreat_r",      "turn_180",       "turn_l90",     "turn_r90",        "attack_f",
    "attack_l90",   "attack_r90",     "attack_b",       "sweep_attack"};

// A template's name whose index is still unresolved gets the index the controller loads it as.
void Resolve(csControllerActor& controller, const std::string& name, int32_t& index)
{
    // The -1 test lets the first bot of a template win: with 12 already stored, a later bot's call
    // loads nothing and 12 stays. A name that gave -1 is tried again by the next bot.
    if (!name.empty() && index == -1) index = controller.LoadSpecialAnim(name.c_str());
}

}  // namespace

AISpecialAnimationManager::AISpecialAnimationManager()
{
    // Unset slots answer "none" even before the first level initialises the manager.
    for (int32_t& turn : m_turns) turn = -1;
    for (int32_t& special : m_specials) special = -1;
    for (int32_t& step : m_close_fight_steps) step = -1;
}

void AISpecialAnimationManager::Init(const BotSource* bots, int32_t count)
{
    // Tested before the reset below, so a call without a usable first bot keeps the indices of the
    // previous level.
    if (!bots || count <= 0 || !bots[0].controller) return;
    *this = AISpecialAnimationManager();
    // Needs the reset just done: `LoadShared` appends close-fight steps from the current count,
    // which must be 0.
    LoadShared(*bots[0].controller);
    for (int32_t i = 0; i < count; ++i)
        if (bots[i].controller && bots[i].params) ResolveTemplate(*bots[i].controller, *bots[i].params);
}

void AISpecialAnimationManager::LoadShared(csControllerActor& controller)
{
    // Only the two 45-degree slots are filled; `GetTurn` answers -1 for the other directions.
    m_turns[AITA_LEFT45] = controller.LoadSpecialAnim(kTurnLeft45File);
    m_turns[AITA_RIGHT45] = controller.LoadSpecialAnim(kTurnRight45File);
    m_specials[AISA_SIDESTEP_LEFT] = controller.LoadSpecialAnim(kSidestepLeftFile);
    m_specials[AISA_SIDESTEP_RIGHT] = controller.LoadSpecialAnim(kSidestepRightFile);
    for (int32_t i = 1; i <= kCloseFightSteps; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, kCloseFightStepFormat, i);
        const int32_t index = controller.LoadSpecialAnim(name);
        // Packs the loaded steps without gaps: if steps 1 and 2 load and 3 fails, step 4 goes to
        // slot 2. Slots 0 to count - 1 are therefore valid for the random draw.
        if (index != -1) m_close_fight_steps[m_close_fight_step_count++] = index;
    }
}

void AISpecialAnimationManager::ResolveTemplate(csControllerActor& controller, AIXMLTemplateParams& params)
{
    for (AIMoodParams& mood : params.moods) {
        if (AICloseFightAnimalParams* fight = mood.close_fight_animal.get())
            Resolve(controller, fight->defense_respawn_animation, fight->defense_respawn_animation_id);
        if (AIIdleParams* idle = mood.idle.get()) {
            Resolve(controller, idle->anim_turn_left90, idle->anim_turn_left90_id);
            Resolve(controller, idle->anim_turn_right90, idle->anim_turn_right90_id);
        }
        if (AIAttackOpenSpaceAnimalParams* attack = mood.attack_open_space_animal.get())
            Resolve(controller, attack->attack_animation, attack->attack_animation_id);
    }
}

int32_t AISpecialAnimationManager::GetTurn(AITurnAnimation turn) const
{
    return turn >= 0 && turn < AITA_COUNT ? m_turns[turn] : -1;
}

int32_t AISpecialAnimationManager::GetSpecial(AISpecialAnimation special) const
{
    // Handled before the table lookup, because the slot of this value in `m_specials` is never
    // filled.
    if (special == AISA_CLOSE_FIGHT_STEP) {
        if (m_close_fight_step_count <= 0) return -1;
        return m_close_fight_steps[g_global_rnd.IntRand(0, m_close_fight_step_count)];
    }
    return special >= 0 && special < AISA_COUNT ? m_specials[special] : -1;
}

int32_t AISpecialAnimationManager::GetIndexByName(const char* name)
{
    if (!name || !*name) return -1;
    for (int32_t i = 0; i < kCategoryCount; ++i)
        if (std::strcmp(kCategoryNames[i], name) == 0) return i;
    return -1;
}

const char* AISpecialAnimationManager::GetNameByIndex(uint32_t index)
{
    // The unsigned test also covers a -1 from `GetIndexByName`: it arrives as 4294967295 and gives
    // "".
    return index < uint32_t(kCategoryCount) ? kCategoryNames[index] : "";
}
