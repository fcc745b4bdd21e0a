/*
 * Connects the title's rules to the engine: start-up settings, what a new load begins with, what a
 * finished level leads to, and the title's block of a checkpoint. SaveState and LoadState handle
 * that block in one fixed order. LoadState applies the actors' motion at once but only holds the
 * generator, the emitters' colours and the voices' timing. OnEvent later puts the held values into
 * effect or discards them, and OnLoadingTask discards them before another map loads.
 */
#include "GameDependent_Talvek.h"

#include <cstring>
#include <strings.h>

#include "AIVoices_Talvek.h"
#include "ActorMotion_Talvek.h"
#include "EmitterColour_Talvek.h"
#include "TalvekPlayerData.h"
#include "base/Log.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "weapons/wsInventory.h"
#include "world/World.h"

void GameDependent_Talvek::InitPlayerData() { InitTalvekPlayerData(); }

void GameDependent_Talvek::UpdateDeathScreen(float dt)
{
    if (GetDeathScreenMessageId() != NO_DEATH_SCREEN_MESSAGE) SetDeathScreenTime(GetDeathScreenTime() + dt);
}

// The title's death-screen messages are registered here with the level scripts' texts.
void GameDependent_Talvek::InitDeathScreenMessages() {}

bool GameDependent_Talvek::IsBreatheCameraSway() { return g_world && g_world->GetPlayerActorCount() == 1; }

void GameDependent_Talvek::OnLevelEnd(int result)
{
    GameStateManager* gsm = GameStateManager::GetInstance();
    gsBaseGameState* menu = gsm ? gsm->GetState("MainMenu") : nullptr;
    // Without a state manager or a "MainMenu" state the call does nothing.
    if (!menu) return;
    LOG("rules: the level ended (%d), back to the main menu", result);
    // The parameter goes in before the change of state, so that the menu already has it when it is
    // entered.
    menu->SetParameter("DestroyWorld", "1");
    gsm->ChangeState("MainMenu", true);
}

void GameDependent_Talvek::Initialize()
{
    GameDependentIface::Initialize();
    wsInventory::UseResourceStreamer() = true;
    wsInventory::WeaponsLevelTransfer() = false;
    wsInventory::SelectionScreen() = true;
}

void GameDependent_Talvek::OnLoadingTask(const char* map_file)
{
    DropRestored();
    GameDependentIface::OnLoadingTask(map_file);
    GameStateManager* gsm = GameStateManager::GetInstance();
    const gsBaseGameState* load = gsm ? gsm->GetState("LoadMap") : nullptr;
    const gsBaseGameState* before = load ? load->GetPreviousState() : nullptr;
    // The choice is read from the state that came before "LoadMap", compared without regard to
    // case. A missing state or name counts as not chosen.
    const bool chosen = before && before->GetName() && strcasecmp(before->GetName(), "WeaponSelection") == 0;
    wsInventory::SelectionScreen() = chosen;
    LOG("rules: \"%s\" begins %s", map_file ? map_file : "", chosen ? "with the chosen weapons" : "with its own weapons");
}

bool GameDependent_Talvek::SaveState(scStream& stream)
{
    // The parts carry no tags here, so this order must match the reads in LoadState. The first
    // part that fails stops the chain and makes the whole save fail.
    return g_global_rnd.SaveState(stream) && SaveTalvekActorMotion(stream) && SaveTalvekEmitterColours(stream) &&
           SaveTalvekVoiceTiming(stream);
}

namespace {

bool AtEnd(const scStream& stream) { return stream.GetDataSize() == stream.GetMaxReadDataSize(); }

}  // namespace

bool GameDependent_Talvek::LoadState(scStream& stream)
{
    if (AtEnd(stream)) return true;
    // The state is read into a copy, so a failed read leaves the shared generator as it was.
    RndGenMersenne restored = g_global_rnd;
    if (!restored.LoadState(stream)) return false;
    // A block written before the title kept the actors' motion ends with the generator, one
    // written before it kept the emitters' colours with the motion, one written before it kept
    // the voices' timing with the colours.
    std::vector<TalvekActorMotion> motion;
    std::vector<TalvekEmitterColour> emitters;
    std::optional<AIBotVoices::Timing> voices;
    // The end is tested before each part: a block that stops between two parts is accepted and
    // leaves the later ones empty, while a failed read inside a part refuses the block.
    if (!AtEnd(stream) && !ReadTalvekActorMotion(stream, motion)) return false;
    if (!AtEnd(stream) && !ReadTalvekEmitterColours(stream, emitters)) return false;
    if (!AtEnd(stream) && !ReadTalvekVoiceTiming(stream, voices)) return false;
    // Nothing is applied or held until every read above has succeeded.
    ApplyTalvekActorMotion(motion);
    m_restored_generator = restored;
    m_restored_emitters = std::move(emitters);
    m_restored_voices = voices;
    return true;
}

void GameDependent_Talvek::DropRestored()
{
    m_restored_generator.reset();
    m_restored_emitters.clear();
    m_restored_voices.reset();
}

bool GameDependent_Talvek::OnEvent(const char* name, void* data)
{
    // A held generator is the sign that a restore is waiting, since LoadState sets it together
    // with the other two.
    if (name && std::strcmp(name, "OnLoadCheckpoint") == 0 && m_restored_generator) {
        g_global_rnd = *m_restored_generator;
        ApplyTalvekEmitterColours(m_restored_emitters);
        if (m_restored_voices) ApplyTalvekVoiceTiming(*m_restored_voices);
        // Dropping them here makes the restore happen once; a second event finds nothing held.
        DropRestored();
    } else if (name && std::strcmp(name, "OnLevelBegin") == 0) {
        DropRestored();
    }
    return GameDependentIface::OnEvent(name, data);
}
