// Replays a fuzz target's seed corpus without libFuzzer: `fuzz_replay <target> <file or folder>...`
// passes every file named on the command line, and every file inside every folder named there,
// once to the target's entry point. The AddressSanitizer build runs each corpus this way under
// ctest.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "FuzzReplayTargets.h"

static void RunOne(const FuzzReplayTarget& target, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A copy of exactly the file's size, so the sanitizers see any read past the input.
    std::vector<uint8_t> exact(bytes);
    target.test_one_input(exact.empty() ? nullptr : exact.data(), exact.size());
}

static const FuzzReplayTarget* FindTarget(const char* name)
{
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
        if (std::strcmp(kFuzzReplayTargets[i].name, name) == 0) return &kFuzzReplayTargets[i];
    return nullptr;
}

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = argc > 1 ? FindTarget(argv[1]) : nullptr;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus file or folder>...; no target named %s\n",
                     argc > 1 ? argv[1] : "(none)");
        return 1;
    }
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) RunOne(*target, f), ++count;
        } else if (std::filesystem::is_regular_file(arg)) {
            RunOne(*target, arg), ++count;
        } else {
            std::fprintf(stderr, "no such corpus: %s\n", argv[i]);
            return 1;
        }
    }
    // The empty input is always part of the corpus.
    target->test_one_input(nullptr, 0);
    std::printf("replayed %zu inputs\n", count + 1);
    return 0;
}
