/*
 * Runs the game on a demo map once and keeps its exit status, log and user folder for tests to
 * share. WriteSharedYardRun stores a run in a folder and ReadRun loads it back. SharedYardRun
 * prefers a run already stored under TVK_SHARED_RUNS and otherwise makes its own.
 */
#include "support/SharedYardRun.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <system_error>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kEnvironment =
    "TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=150,300 TVK_SCREENSHOT_WAIT=drawn TVK_MAX_WORLD_TIME=8 TVK_MAX_FRAMES=8000";

bool ReadRun(const std::filesystem::path& folder, GameRun& run)
{
    std::ifstream status(folder / "status");
    // A missing or unreadable status means there is no usable run here.
    if (!(status >> run.status)) return false;
    const std::vector<uint8_t> log = ReadWholeFile(folder / "log");
    run.log.assign(log.begin(), log.end());
    run.user = folder / "user";
    return true;
}

}  // namespace

bool WriteSharedYardRun(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder / "user", error);
    if (error) return false;
    std::string log;
    const int status = RunGameOnDemoData(kEnvironment, "'maps\\demo\\yard_still.qew' " + GameWindowSwitches(), folder / "user", &log);
    std::ofstream log_file(folder / "log", std::ios::binary);
    log_file.write(log.data(), std::streamsize(log.size()));
    log_file.close();
    // Written after the log, so the file ReadRun checks first is the last to appear.
    std::ofstream status_file(folder / "status");
    status_file << status << "\n";
    status_file.close();
    // Checked after closing, so a failed final flush counts too.
    return log_file.good() && status_file.good();
}

const GameRun& SharedYardRun()
{
    // Initialised on the first call only; later calls in this process get the same run.
    static const std::unique_ptr<GameRun> run = [] {
        auto made = std::make_unique<GameRun>();
        const char* shared = std::getenv("TVK_SHARED_RUNS");
        if (shared && *shared && ReadRun(std::filesystem::path(shared) / "yard_still", *made)) return made;
        // Run by hand: a run of this process's own, in a folder that goes with it.
        static TempDir own;
        // The folder is static because the run's user path points into it. Failure is reported as
        // status -1, so callers still get a run object.
        if (!WriteSharedYardRun(own.path() / "yard_still") || !ReadRun(own.path() / "yard_still", *made)) made->status = -1;
        return made;
    }();
    return *run;
}

}  // namespace tvk::test
