// YardGame: the demo yard with its still camera ("maps\demo\yard_still.qew", or another level)
// played in this process as game_exe plays it: the title's rules that the test hands in, the real
// renderer on SDL's offscreen driver, the demo data root of the build, a user root of its own.
// Frames run on the calling thread; screenshots are read back from the user root.
#pragma once

#include <functional>

#include "support/Screenshot.h"
#include "support/TestSupport.h"

class Camera;
class GameCorePC;
class GameDependentIface;

namespace tvk::test {

class YardGame {
public:
    // Frames a level load (or a wait for play) may take.
    static constexpr int kLoadFrames = 12000;

    // The window: 640 x 480, or under the sanitizers small (SmallGameWindowSwitches) where no check
    // needs fine pixels; small in every build for a run that looks at no pixel.
    enum class Window { kSmallUnderSanitizers, kFull, kSmall };

    // The yard with its still camera; "maps\\demo\\yard.qew" is the yard with its camera tour.
    static constexpr const char* kStillYard = "maps\\demo\\yard_still.qew";

    // Starts the engine on the level (the yard unless given) with `rules` (initialised here) as the
    // game-dependent interface; the rules must outlive the game.
    explicit YardGame(GameDependentIface& rules, Window window = Window::kSmallUnderSanitizers,
                      const char* level = kStillYard);
    ~YardGame();
    YardGame(const YardGame&) = delete;
    YardGame& operator=(const YardGame&) = delete;

    // Ends the engine as the destructor does, keeping the user root to look at afterwards.
    void End();
    // False when the engine did not start.
    bool Started() const { return m_core != nullptr; }
    GameCorePC& Core() { return *m_core; }
    void RunFrame();
    // Runs frames until `done` answers true (true), or kLoadFrames of them (false).
    bool RunUntil(const std::function<bool()>& done);
    // Runs frames until the level is handed over and its camera made current.
    bool RunUntilInPlay();
    // Runs frames until nothing has been loading or waiting in the render queue for three frames
    // running (textures streamed in, uploads reached the device): on a loaded machine the picture
    // keeps changing until then.
    bool RunUntilQuiet();
    // The world's current camera when it is the yard's own ("yard_camera"), else null.
    static Camera* YardCamera();
    // The frame just drawn, read back from the screen through a screenshot file; an empty shot
    // when none could be written or read.
    Screenshot Shot();
    // The frames from now on are not drawn (the renderer takes none), so that a run that looks at
    // no pixel costs only what the world's steps do; the simulation is the same.
    void StopDrawing();

    TempDir user;

private:
    GameCorePC* m_core = nullptr;
    bool m_ended = false;
};

}  // namespace tvk::test
