// What a single-player round of game_exe logs about its checkpoints, read back by the round's
// tests: the player's place and the moment lines logged at a save or a restore, the rounds his
// weapon held then, and a line that must come in a run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/ToolRunner.h"

namespace tvk::test {

// Frames a round's run may take at most (each run ends at the line it waits for).
inline constexpr const char* kSpRoundMaxFrames = "TVK_MAX_FRAMES=9000";

struct LoggedPlace {
    bool found = false;
    float x = 0, y = 0, z = 0;
};

// The place the log names for `when` ("saved" or "restored"), the first one from `from` on.
LoggedPlace PlayerPlace(const std::string& log, const std::string& when, size_t from = 0);

// The lines logged at the first `when` ("saved" or "restored") from `from` on, after the player's
// place (his weapon's rounds, where each dynamic mesh lies), with `when` taken out.
std::vector<std::string> MomentLines(const std::string& log, const std::string& when, size_t from);

// The rounds line of a moment (MomentLines): the weapon's file, its rounds and its reserve.
struct LoggedRounds {
    bool found = false;
    std::string weapon;
    int held = 0, reserve = 0;
};
LoggedRounds RoundsOf(const std::vector<std::string>& moment);

// Where `line` comes in `log` from `from` on; a test expectation fails (with the log's end) when
// it does not, and the answer is then the log's size. (Inline: the support library's programs
// that are no tests link no test framework.)
inline size_t FindInRun(const std::string& log, const std::string& line, size_t from = 0)
{
    const size_t at = log.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << line << "\n" << LastLines(log, 80);
    return at == std::string::npos ? log.size() : at;
}

}  // namespace tvk::test
