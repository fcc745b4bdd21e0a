// SharedYardRun: one game_exe run of the demo yard with its still camera ("maps\demo\yard_still.qew",
// a fixed step of 1/30 s, screenshots after frames 150 and 300 once the level is drawn, ending once
// the world ran 8 s: the crates' falls, push and last rest are over by 6.4 s), shared by the tests that only read what it logged and drew: a run of the game costs far more than
// their checks, most of all under the sanitizers.
//
// Under ctest the run is the fixture "shared/yard_still_run", made once before the tests that need
// it: CMake gives every test whose source calls SharedYardRun the fixture and TVK_SHARED_RUNS, the
// folder the fixture writes. A test program run by hand makes the run itself.
#pragma once

#include <filesystem>
#include <string>

namespace tvk::test {

struct GameRun {
    int status = -1;       // game_exe's exit status (128 + the signal when one ended it)
    std::string log;       // everything it wrote, the engine log included
    std::filesystem::path user;  // its user root (SShots/ holds the screenshots)
};

// The log line that says the run went on to its end (the world time limit, not the frame cap).
inline constexpr const char* kSharedYardRunEnded = "reached its limit of 8.000";

// The shared run; the same object for every call of one process.
const GameRun& SharedYardRun();

// Makes the run into `folder` (emptied first): the log, the status and the user root. False when
// the files could not be written.
bool WriteSharedYardRun(const std::filesystem::path& folder);

}  // namespace tvk::test
