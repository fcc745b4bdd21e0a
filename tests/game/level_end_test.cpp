// The title's level end: the demo names no next map, so a finished level goes back to the main
// menu, which is told to destroy the level's world first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "core/GameCore.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"

namespace {

// Runs the title's OnLevelEnd against a real GameStateManager and watches where the game goes. A
// probe state registered under the name MainMenu counts its entries and keeps each parameter as
// name=value text. Both tests create the manager afresh, end a level, advance time once and then
// look at the active state.
class MenuProbe : public gsBaseGameState {
public:
    MenuProbe() { SetName("MainMenu"); }
    void Enter(gsBaseGameState* previous) override
    {
        gsBaseGameState::Enter(previous);
        ++entered;
    }
    bool SetParameter(const char* name, const char* value) override
    {
        parameters.push_back(std::string(name) + "=" + value);
        return true;
    }
    int entered = 0;
    std::vector<std::string> parameters;
};

TEST(TalvekLevelEnd, AFinishedLevelGoesBackToTheMainMenuWithItsWorldDestroyed)
{
    GameCore::ResetStatics();
    GameStateManager::Create();
    GameStateManager* gsm = GameStateManager::GetInstance();
    auto* menu = new MenuProbe();
    gsm->RegisterGameState(menu);
    GameDependent_Talvek rules;

    rules.OnLevelEnd(1);
    gsm->AdvanceTime(0.1f);
    EXPECT_EQ(menu->entered, 1);
    // Comparing the whole list shows that the parameter arrives exactly once and that no other
    // comes with it.
    EXPECT_EQ(menu->parameters, std::vector<std::string>{"DestroyWorld=1"});
    EXPECT_EQ(gsm->GetActiveState(), menu);

    GameStateManager::Destroy();
    GameCore::ResetStatics();
}

TEST(TalvekLevelEnd, WithoutAMainMenuNothingChanges)
{
    GameCore::ResetStatics();
    GameStateManager::Create();
    GameDependent_Talvek rules;
    rules.OnLevelEnd(1);
    // The same step that enters the menu in the other test, so a change left pending would show
    // here.
    GameStateManager::GetInstance()->AdvanceTime(0.1f);
    EXPECT_EQ(GameStateManager::GetInstance()->GetActiveState(), nullptr);
    GameStateManager::Destroy();
    GameCore::ResetStatics();
}

}  // namespace
