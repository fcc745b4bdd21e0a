// The fixture command of the shared game runs: `shared_runs <folder>` makes each run into a folder of
// its own below <folder>. Its status says only whether the files were written; the tests that read
// a run judge the game's own status.
#include <cstdio>

#include "support/SharedYardRun.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shared_runs <folder>\n");
        return 2;
    }
    return tvk::test::WriteSharedYardRun(std::filesystem::path(argv[1]) / "yard_still") ? 0 : 1;
}
