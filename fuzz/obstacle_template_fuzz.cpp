// Fuzz target: an obstacle template file through the template cache into a local obstacle, whose
// crossing lines and entries are then read back: a bounded number of finite lines, each naming
// an entry the obstacle has or none, and answers for any entry index.
#include <cmath>

#include "actors/baTemplateManager.h"
#include "ai/navigation/LocalObstacle.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"

namespace {

void RequireObstacle(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("obstacle_template", "fuzz_obstacle.xml", data, size);
    {
        tvk::test::ObjectStatics statics;
        AILocalObstacle obstacle;
        obstacle.SetPosition(VECTOR3(3.0f, 1.0f, -2.0f));
        obstacle.setTemplate("fuzz_obstacle.xml");
        AILocalObstacle::ConnectionList lines;
        obstacle.FillConnectionDesc(lines);
        RequireObstacle(lines.GetCount() <= 2 * AILocalObstacle::kMaxLinesPerPass);
        for (const AILocalObstacle::SObstacleConnectionDesc& line : lines) {
            for (int i = 0; i < 3; ++i) RequireObstacle(std::isfinite(line.from[i]) && std::isfinite(line.to[i]));
            RequireObstacle(line.animation == AILocalObstacle::kNoAnimation ||
                            line.animation < obstacle.GetAnimationsCount());
        }
        for (int i = -1; i <= obstacle.GetAnimationsCount() + 1; ++i) {
            obstacle.GetAnimationCategory(i);
            obstacle.GetAnimationPhysics(i);
        }
    }
    baTemplateManager::releaseAll();
    return 0;
}
