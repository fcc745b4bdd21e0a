// GameDependent_Talvek.h: this title's rules object, the engine's game-dependent interface.
//
// The executable creates one, installs it as `GameCore::gdiface` and calls its `Initialize`
// before the engine starts; it is deleted after the frame loop ends. So far it provides the hooks
// the engine cannot do without (the players' data sets, the death screen and the pick-up tap
// time, the breathing sway); the title's scoring, medals, career and online rules join it with the game's rules.
#pragma once

#include <optional>
#include <vector>

#include "EmitterColour_Talvek.h"
#include "ai/behaviour/AIBotVoices.h"
#include "core/GameDependentIface.h"
#include "foundation/RndGen.h"

class GameDependent_Talvek : public GameDependentIface {
public:
    // The seconds within which a press of the use key counts as a pick-up tap.
    static constexpr float PICK_UP_TAP_TIME = 0.5f;

    // The four players' statistics, progress and settings sets of the title.
    void InitPlayerData() override;
    void UpdateDeathScreen(float dt) override;
    void InitDeathScreenMessages() override;
    float GetPickUpTapTime() override { return PICK_UP_TAP_TIME; }
    // This title's identifier: the renderer reads the player's settings at start-up only for it.
    int GetGameNameID() override { return 1; }
    // A single player's aim sways with his breathing; split screen keeps it still.
    bool IsBreatheCameraSway() override;
    // The demo names no next map: a finished level goes back to the main menu, its world destroyed.
    void OnLevelEnd(int result) override;
    // The inventories' settings of this title: weapons stream with the map, nothing is carried
    // from one level to the next.
    void Initialize() override;
    // A level that begins on the weapon selection takes the chosen weapons instead of its own. A
    // new load also drops a restored generator state that no load took.
    void OnLoadingTask(const char* map_file) override;

    // The title's block of a checkpoint: the shared generator's state, so that a restored level
    // draws the numbers the saved run would have drawn next (a seeded run goes on as the unbroken
    // one), then the actors' motion (ActorMotion_Talvek.h), so that they go on moving as they
    // moved, then the emitters' light colours (EmitterColour_Talvek.h), so that none draws a number
    // the saved run did not, then the voices' timing (AIVoices_Talvek.h). The map loader reads the
    // block amid the restore and draws numbers after it, so the generator, the colours and the
    // voices' timing read are held and take effect when the loader reports the checkpoint loaded
    // ("OnLoadCheckpoint", after the load's last draw and before the level's first frame); a
    // restore that fails ("OnLevelBegin": the level is loaded again without it) drops them. An
    // empty block, from a checkpoint written before the title kept one, loads and changes nothing;
    // one that ends with the generator restores no motion, one that ends with the motion no
    // colour, one that ends with the colours no voice timing. The whole block is read before any
    // of it is applied: one cut short, with an index outside the table, a motion record or voice
    // slot out of range or a value that is not finite is refused with nothing held.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    bool OnEvent(const char* name, void* data) override;

private:
    void DropRestored();

    std::optional<RndGenMersenne> m_restored_generator;
    std::vector<TalvekEmitterColour> m_restored_emitters;
    std::optional<AIBotVoices::Timing> m_restored_voices;
};
