// NavigationProgress.h: where the path graph's rebuilding and square indexation report how far
// they are (`tvk::NavigationProgress`).
//
// The navigation folder knows no AI manager: the manager implements this interface with its
// progress callbacks (the editor's progress bar) and installs itself while it lives. With none
// installed, or a manager without callbacks, the reports go nowhere. Main thread only.
#pragma once

#include <string>

namespace tvk {

class NavigationProgress {
public:
    virtual ~NavigationProgress() = default;
    virtual void SetProgressRange(int range) = 0;
    virtual void IncProgress(int step) = 0;
    virtual void SetProgressText(const char* text) = 0;

    // The one installed (null for none); installing null removes it.
    static NavigationProgress* Installed();
    static void Install(NavigationProgress* progress);
};

// Reports through the installed progress, when there is one: a step's text after the caller's
// prefix, a range, and `count` steps done, one at a time.
void ReportProgressText(const std::string& prefix, const char* step);
void ReportProgressRange(int range);
void ReportProgressSteps(int count = 1);

}  // namespace tvk
