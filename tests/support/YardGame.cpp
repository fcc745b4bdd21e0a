/*
 * Runs the engine inside the test process by setting up its process-wide state, stepping frames on
 * request and putting the state back. The constructor sets the roots, archives and rules before it
 * creates the core, and End takes the core down before it clears them. The waiting methods all go
 * through RunUntil, which bounds them by kLoadFrames.
 */
#include "support/YardGame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/GameDependentIface.h"
#include "core/WorldTasks.h"
#include "core/pc/GameCorePC.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "foundation/MTL.h"
#include "platform/Clock.h"
#include "platform/Roots.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/ScreenShots.h"
#include "scene/Camera.h"
#include "support/SdlEvents.h"
#include "world/World.h"

namespace tvk::test {

namespace {
constexpr int kYardArchives = 12;
}

YardGame::YardGame(GameDependentIface& rules, Window window, const char* level)
{
    UseOffscreenVideo();
    platform::SetDataRoot((BinaryDir() / "demo_data").string());
    platform::SetUserRoot(user.path().string());
    platform::SetFixedStepDivisor(30.0);
    // Registers 01.tvk to 12.tvk.
    for (int i = 1; i <= kYardArchives; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.tvk", i);
        FileObject::AddFileLibrary(name, 0);
    }
    MTL::SetMainThread();
    GameCore::SetGameDependendIface(&rules);
    rules.Initialize();
    GameCore::SetDWTitleID(1);
    GameCorePC* core = GameCorePC::NewGameCorePC();
    GameCorePC::InitData data;
    // Sanitizer builds draw a small window: the instrumented runs check what the frames do, not
    // how finely llvmpipe fills them.
    const std::string switches = window == Window::kFull    ? std::string("-windowed")
                                 : window == Window::kSmall ? SmallGameWindowSwitches()
                                                            : GameWindowSwitches();
    // The level comes first, then the switches, as in "maps\demo\yard_still.qew -windowed".
    // InitData gets only a pointer into this string, so it has to outlive the Initialize call.
    const std::string commandLine = std::string(level) + " " + switches;
    data.command_line = commandLine.c_str();
    std::strcpy(data.window_title, "Talvek");
    if (!core->Initialize(&data)) {
        delete core;
        return;
    }
    // Set only after a successful start, so Started() reports failure and End skips the frames but
    // still resets the statics.
    m_core = core;
    m_core->DoPostInit();
    GameCore::SetControllerActiveSchema(0, 0);
    GameCore::SetControllerActiveSchemaMP(0, 0);
    GameCore::SetViolence(false);
}

// The body runs before the member `user` is destroyed, so the engine is gone before its user root
// is.
YardGame::~YardGame() { End(); }

void YardGame::End()
{
    // After an explicit End the destructor must do nothing, or it would reset statics that a later
    // game may have set up.
    if (m_ended) return;
    m_ended = true;
    if (m_core) {
        // A load still running keeps the engine: it must not meet it taken down.
        for (int i = 0; i < kLoadFrames && WorldTaskRunning(); ++i) m_core->RunFrame();
        delete m_core;
        m_core = nullptr;
    }
    GameCore::SetGameDependendIface(nullptr);
    FileObject::ResetFileLibrary();
    platform::ResetWindowStatics();
    platform::ResetClock();
    platform::ResetRoots();
}

// Needs a started game that has not been ended, as do the waits below.
void YardGame::RunFrame() { m_core->RunFrame(); }

bool YardGame::RunUntil(const std::function<bool()>& done)
{
    // `done` is asked after each frame, so at least one frame runs even if it already holds.
    for (int i = 0; i < kLoadFrames; ++i) {
        m_core->RunFrame();
        if (done()) return true;
    }
    return false;
}

bool YardGame::RunUntilInPlay()
{
    // A level whose current camera has another name uses up all the frames and gives false.
    return RunUntil([] { return !WorldTaskRunning() && YardCamera() != nullptr; });
}

bool YardGame::RunUntilQuiet()
{
    int quiet = 0;
    return RunUntil([&quiet] {
        ResourceLoader* loader = ResourceLoader::getInstance();
        const bool idle = (!loader || (loader->getInFlightCount() == 0 && loader->getLoadingGroupCount() == 0)) &&
                          (!g_renderer || g_renderer->GetCommandsInUse() == 0);
        // One busy frame starts the count again: idle, idle, busy, idle, idle, idle ends on the
        // sixth frame.
        quiet = idle ? quiet + 1 : 0;
        return quiet >= 3;
    });
}

Camera* YardGame::YardCamera()
{
    auto* camera = g_world ? dynamic_cast<Camera*>(g_world->GetCurrentCamera()) : nullptr;
    return camera && camera->GetName() && std::strcmp(camera->GetName(), "yard_camera") == 0 ? camera : nullptr;
}

void YardGame::StopDrawing()
{
    if (g_renderer) g_renderer->Activate(false);
}

Screenshot YardGame::Shot()
{
    Screenshot shot;
    baseString name;
    if (!g_renderer || !MakeScreenShotFile(*g_renderer, false, &name)) return shot;
    std::string file = name.c_str();
    // The name may hold backslashes, which would not separate folders on every platform when
    // joined to the user root.
    std::replace(file.begin(), file.end(), '\\', '/');
    if (!shot.Load(user.path() / file)) shot = Screenshot();
    return shot;
}

}  // namespace tvk::test
