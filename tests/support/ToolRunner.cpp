#include "support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>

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
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const std::string root = (BinaryDir() / "demo_data").string();
    const std::string exe = (BinaryDir() / "game_exe").string();
    const std::string command = "cd " + ShellQuote(root) + " && exec env TVK_DATA_ROOT=" + ShellQuote(root) +
                                " TVK_USER_ROOT=" + ShellQuote(userRoot.string()) + " TVK_LOG=1 " + environment + " " +
                                ShellQuote(exe) + " " + arguments + " 2>&1";
    return RunCommand(command, output);
}

int RunDemoYard(int frames, std::string& output)
{
    return RunGameOnDemoData("TVK_MAX_FRAMES=" + std::to_string(frames), "'maps\\demo\\yard.qew' -windowed", &output);
}

}  // namespace tvk::test
