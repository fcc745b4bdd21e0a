// ToolRunner.h: runs programs from tests: the tools this build made (tools/<name>) and system
// tools such as luac5.1.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tvk::test {

// Runs the command line through the shell: its exit status (128 + the signal when a signal ended
// it, -1 when it did not run), and its standard output in `output` when given.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The last `lines` lines of a program's output: where a crash or sanitizer report is, for the
// message of a failed check (CI logs show the start of a failure's message).
std::string LastLines(const std::string& output, size_t lines);

// Runs a tool of this build with the arguments (each passed as one word).
int RunBuiltTool(const std::string& tool, const std::vector<std::string>& args, std::string* output = nullptr);

// Runs game_exe of this build on the demo data's yard ("maps\demo\yard.qew", windowed) for
// `frames` frames with the engine log on, the user root a fresh folder of its own: its exit
// status, and everything it wrote in `output`.
int RunDemoYard(int frames, std::string& output);

// Runs game_exe of this build on the demo data root, with the log on, a fresh user root, the
// environment assignments `environment` ("NAME=value ...") and the command line `arguments`
// (already quoted for the shell); standard error joins the output.
int RunGameOnDemoData(const std::string& environment, const std::string& arguments, std::string* output);
// The same with the given user root, which outlives the run (its screenshots, its profile).
int RunGameOnDemoData(const std::string& environment, const std::string& arguments, const std::filesystem::path& userRoot,
                      std::string* output);

// The same on another data root (a test's own, such as a `DemoDataOverlay`), started in it.
int RunGameOnDataRoot(const std::filesystem::path& dataRoot, const std::string& environment, const std::string& arguments,
                      const std::filesystem::path& userRoot, std::string* output);

// Runs game_exe as RunGameOnDemoData does, with the user root `userRoot`, but asks it to quit
// (SIGTERM, which ends the frame loop after the current frame) as soon as its output holds
// `line`: a run that needs to reach a point of the game, not a number of frames. TVK_MAX_FRAMES in
// `environment` still bounds it.
int RunGameUntilLogged(const std::string& environment, const std::string& arguments, const std::filesystem::path& userRoot,
                       const std::string& line, std::string* output);
// The same on another data root, once every one of `lines` is in the output.
int RunGameUntilLogged(const std::filesystem::path& dataRoot, const std::string& environment, const std::string& arguments,
                       const std::filesystem::path& userRoot, const std::vector<std::string>& lines, std::string* output);

// The word quoted for the shell.
std::string ShellQuote(const std::string& word);

}  // namespace tvk::test
