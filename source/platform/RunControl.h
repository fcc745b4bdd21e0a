// RunControl.h: how a run of the game is told to end from outside.
//
// SIGINT and SIGTERM ask the frame loop to quit (the loop sets QUIT_GAME after the current frame),
// so an interrupted run still shuts the engine down in order. TVK_MAX_FRAMES=N (a positive number)
// makes a run end after N frames, for scripted and CI runs; it is read once. TVK_SCREENSHOT_AT=N[,M...]
// names the frames after which the game takes a screenshot; with TVK_SCREENSHOT_WAIT=drawn a shot
// that falls due while a level is still loading or being drawn for the first time waits until it is
// (how long a load takes in frames depends on the machine, what a shot must show does not).
// TVK_MAX_WORLD_TIME=S (positive seconds) ends a run on the first frame after which the world has
// run S seconds and every scheduled screenshot was taken: a run that must see the world reach a
// moment ends there whatever number of frames its load took (TVK_MAX_FRAMES still caps it).
#pragma once

#include <cstdint>
#include <vector>

namespace tvk::platform {

// Installs the handlers of SIGINT and SIGTERM (again after a reset); the handler only sets a flag.
void InstallQuitSignals();
// True once one of them arrived.
bool QuitSignalled();
// Forgets an arrived signal (tests).
void ClearQuitSignal();

// The frame limit of TVK_MAX_FRAMES, 0 when there is none.
uint32_t MaxFrames();
// Overrides the limit for tests; `ResetMaxFrames` reads the environment again.
void SetMaxFrames(uint32_t frames);
void ResetMaxFrames();

// The world-time limit of TVK_MAX_WORLD_TIME in seconds, 0 when there is none or it does not parse.
double MaxWorldTime();

// The frames of TVK_SCREENSHOT_AT (positive numbers separated by commas), ascending without
// repeats; empty when it is not set or holds anything else.
std::vector<uint32_t> ScreenshotFrames();
// True when TVK_SCREENSHOT_WAIT is "drawn".
bool ScreenshotsWaitUntilDrawn();

}  // namespace tvk::platform
