// game_exe: the title's program. It mounts the game's archives, creates the engine, installs the
// title's rules as the engine's game-dependent interface, starts the engine and runs its frame
// loop until the game quits.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "GameDependent_Talvek.h"
#include "core/WorldTasks.h"
#include "core/pc/GameCorePC.h"
#include "files/FileObject.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "foundation/StringUtils.h"
#include "platform/CommandLine.h"

namespace {

constexpr int kArchiveCount = 12;
constexpr const char* kWindowTitle = "Talvek";

// Ends the process without running static destructors: a loader or destruction task may still be
// running, and must not meet the engine's statics being torn down under it.
[[noreturn]] void ExitNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    // Level scripts print to stdout and the engine logs to stderr: line by line, a log sent to a
    // file or a pipe keeps the two in the order they happened, and a watcher sees each line at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i <= kArchiveCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.tvk", i);
        FileObject::AddFileLibrary(name, 0);
    }
    MTL::SetMainThread();

    GameCorePC* core = GameCorePC::NewGameCorePC();
    if (!core) {
        std::fprintf(stderr, "Talvek: out of memory creating the engine\n");
        return 1;
    }
    const std::string command_line = tvk::platform::JoinCommandLine(argc, argv);
    GameCorePC::InitData data;
    data.command_line = command_line.c_str();
    tvk::CopyTruncated(data.window_title, sizeof data.window_title, kWindowTitle);

    GameDependent_Talvek* rules = new (std::nothrow) GameDependent_Talvek();
    if (!rules) {
        std::fprintf(stderr, "Talvek: out of memory creating the game rules\n");
        delete core;
        return 1;
    }
    GameCore::SetGameDependendIface(rules);
    rules->Initialize();
    GameCore::SetDWTitleID(1);

    if (!core->Initialize(&data)) {
        std::fprintf(stderr,
                     "Talvek: the engine could not start: its window or renderer could not be created "
                     "(run with TVK_LOG=1 for details)\n");
        GameCore::SetGameDependendIface(nullptr);
        delete rules;
        delete core;
        return 1;
    }
    core->DoPostInit();
    GameCore::SetControllerActiveSchema(0, 0);
    GameCore::SetControllerActiveSchemaMP(0, 0);
    GameCore::SetViolence(false);
    core->MainLoop();

    // A map may still be loaded, or a world destroyed, on a task: the engine and the rules it
    // calls then stay.
    if (tvk::WorldTaskRunning()) {
        LOG("game_exe: a map load or a world destruction may still run; the engine stays until the process ends");
        ExitNow(0);
    }
    delete rules;
    GameCore::SetGameDependendIface(nullptr);
    delete core;
    return 0;
}
