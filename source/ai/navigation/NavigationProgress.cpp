/*
 * Forwards progress reports through one borrowed pointer and drops them while it is null.
 */
#include "ai/navigation/NavigationProgress.h"

namespace tvk {
namespace {

NavigationProgress* s_progress = nullptr;

}  // namespace

NavigationProgress* NavigationProgress::Installed() { return s_progress; }

void NavigationProgress::Install(NavigationProgress* progress) { s_progress = progress; }

void ReportProgressText(const std::string& prefix, const char* step)
{
    if (s_progress) s_progress->SetProgressText((prefix + step).c_str());
}

void ReportProgressRange(int range)
{
    if (s_progress) s_progress->SetProgressRange(range);
}

void ReportProgressSteps(int count)
{
    // The pointer is tested before each step, so a callback that uninstalls the progress ends the
    // loop.
    for (int i = 0; s_progress && i < count; ++i) s_progress->IncProgress(1);
}

}  // namespace tvk
