#include "support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

std::string ShellQuote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    std::string text;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    // A child killed by a signal answers 128 + the signal, as a shell does, and says so at the end
    // of its output, where a failing test's message shows it.
    if (status != -1 && WIFSIGNALED(status)) text += "\n[killed by signal " + std::to_string(WTERMSIG(status)) + "]\n";
    if (output) *output = text;
    if (status == -1) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string LastLines(const std::string& output, size_t lines)
{
    size_t start = output.size();
    for (size_t seen = 0; start > 0; --start) {
        if (output[start - 1] == '\n' && start != output.size() && ++seen == lines) break;
    }
    return output.substr(start);
}

int RunBuiltTool(const std::string& tool, const std::vector<std::string>& args, std::string* output)
{
    std::string command = ShellQuote((BinaryDir() / tool).string());
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    return RunCommand(command, output);
}

int RunGameOnDemoData(const std::string& environment, const std::string& arguments, std::string* output)
{
    TempDir user;
    return RunGameOnDemoData(environment, arguments, user.path(), output);
}

int RunGameOnDemoData(const std::string& environment, const std::string& arguments, const std::filesystem::path& userRoot,
                      std::string* output)
{
    return RunGameOnDataRoot(BinaryDir() / "demo_data", environment, arguments, userRoot, output);
}

namespace {

// The shell words that start game_exe in the data root with its roots, the log and `environment`.
std::string GameCommand(const std::filesystem::path& dataRoot, const std::string& environment, const std::string& arguments,
                        const std::filesystem::path& userRoot)
{
    const std::string root = dataRoot.string();
    return "cd " + ShellQuote(root) + " && exec env TVK_DATA_ROOT=" + ShellQuote(root) +
           " TVK_USER_ROOT=" + ShellQuote(userRoot.string()) + " TVK_LOG=1 " + environment + " " +
           ShellQuote((BinaryDir() / "game_exe").string()) + " " + arguments;
}

}  // namespace

int RunGameOnDataRoot(const std::filesystem::path& dataRoot, const std::string& environment, const std::string& arguments,
                      const std::filesystem::path& userRoot, std::string* output)
{
    return RunCommand(GameCommand(dataRoot, environment, arguments, userRoot) + " 2>&1", output);
}

int RunGameUntilLogged(const std::string& environment, const std::string& arguments, const std::filesystem::path& userRoot,
                       const std::string& line, std::string* output)
{
    return RunGameUntilLogged(BinaryDir() / "demo_data", environment, arguments, userRoot, {line}, output);
}

int RunGameUntilLogged(const std::filesystem::path& dataRoot, const std::string& environment, const std::string& arguments,
                       const std::filesystem::path& userRoot, const std::vector<std::string>& lines, std::string* output)
{
    const std::string log = (userRoot / "until.log").string();
    std::string all_logged = "true";
    for (const std::string& line : lines) all_logged += " && grep -qF -- " + ShellQuote(line) + " " + ShellQuote(log);
    // The game runs in the background; the shell looks for the lines every tenth of a second. The
    // log is emptied first: the background shell opens it only later, and the first look must not
    // find the lines in an earlier run's log on the same user root (and stop this run unstarted).
    const std::string command = ": > " + ShellQuote(log) + "; (" + GameCommand(dataRoot, environment, arguments, userRoot) +
                                " > " + ShellQuote(log) + " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do if " + all_logged +
                                "; then kill -TERM $game; break; fi; sleep 0.1; done; wait $game";
    const int status = RunCommand(command);
    if (output) {
        const std::vector<uint8_t> bytes = ReadWholeFile(log);
        output->assign(bytes.begin(), bytes.end());
    }
    return status;
}

int RunDemoYard(int frames, std::string& output)
{
    return RunGameOnDemoData("TVK_MAX_FRAMES=" + std::to_string(frames), "'maps\\demo\\yard.qew' " + GameWindowSwitches(), &output);
}

}  // namespace tvk::test
