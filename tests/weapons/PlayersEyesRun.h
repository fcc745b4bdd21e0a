// PlayersEyesRun: game_exe on the demo yard seen through the player's own camera (the yard's script
// less the line that makes the yard's camera current), with an input script and screenshots, and
// where the first-person rifle and its muzzle flash lie in a picture.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/DemoDataOverlay.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {

inline constexpr const char* kYardCameraLine = "world:ObjectByName(0, \"yard_camera\"):Activate()";
// The objects that move the yard's camera, which the still yard leaves out (as the data build's
// yard_still.qew does).
inline const std::vector<std::string> kYardCameraMoves = {
    "intro", "yard_tour", "tour_0", "tour_1", "tour_2", "tour_3", "tour_4", "tour_5", "tour_pace", "tour_turn",
    "tour_mark", "tour_bell"};

// The rifle's steel (dark grey) pixels in the part of the picture right of and below its centre
// where the barrel reaches forward: how many, the leftmost one (the muzzle) and their box.
struct Barrel {
    int steel = 0;
    int muzzle_x = -1, muzzle_y = -1;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

inline Barrel FindBarrel(const Screenshot& shot)
{
    Barrel barrel;
    const int w = int(shot.width), h = int(shot.height);
    for (int x = w * 47 / 100; x < w * 73 / 100; ++x)
        for (int y = h * 52 / 100; y < h * 75 / 100; ++y) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            if (high >= 70 || high - low > 20) continue;
            ++barrel.steel;
            if (barrel.muzzle_x == -1 || x < barrel.muzzle_x) {
                barrel.muzzle_x = x;
                barrel.muzzle_y = y;
            }
            barrel.left = std::min(barrel.left, x);
            barrel.right = std::max(barrel.right, x);
            barrel.top = std::min(barrel.top, y);
            barrel.bottom = std::max(barrel.bottom, y);
        }
    return barrel;
}

// The muzzle flash's pixels: bright warm ones (red and green both high, red well above blue)
// within a sixteenth of the picture's width of the muzzle `FindBarrel` finds.
inline int FlashPixels(const Screenshot& shot)
{
    const Barrel barrel = FindBarrel(shot);
    if (barrel.muzzle_x < 0) return 0;
    const int w = int(shot.width), h = int(shot.height), r = w / 16;
    int count = 0;
    for (int y = std::max(barrel.muzzle_y - r, 0); y < std::min(barrel.muzzle_y + r, h); ++y)
        for (int x = std::max(barrel.muzzle_x - r, 0); x < std::min(barrel.muzzle_x + r, w); ++x) {
            const int dx = x - barrel.muzzle_x, dy = y - barrel.muzzle_y;
            if (dx * dx + dy * dy > r * r) continue;
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            count += std::min(p[0], p[1]) > 200 && p[0] > p[2] + 40;
        }
    return count;
}

struct PlayersEyesRun {
    int status = -1;
    std::string log;
    std::vector<Screenshot> shots;
    std::vector<bool> loaded;
};

// A change to the yard's text for one run: `from` becomes `to` where it stands.
struct YardEdit {
    std::string from, to;
};

// Writes "maps\demo\yard_fp.qew" into `root`: the yard without the line that makes its camera
// current, built in `folder`, without the objects named in `left_out` and with `edits` made.
// False (and why in `log`) when the yard's script no longer has that line or an edit's text, or
// the level does not build.
inline bool BuildYardThroughThePlayersEyes(const DemoDataOverlay& root, const std::filesystem::path& folder,
                                           std::string& log, const std::vector<std::string>& left_out = {},
                                           const std::vector<YardEdit>& edits = {})
{
    std::ifstream in(SourceDir() / "data/maps/demo/yard.lvl");
    std::ostringstream level;
    bool dropped = false;
    std::vector<bool> made(edits.size(), false);
    for (std::string line; std::getline(in, line);) {
        if (line.find(kYardCameraLine) != std::string::npos) {
            dropped = true;
            continue;
        }
        for (size_t i = 0; i < edits.size(); ++i)
            if (const size_t at = line.find(edits[i].from); at != std::string::npos) {
                line.replace(at, edits[i].from.size(), edits[i].to);
                made[i] = true;
            }
        level << line << '\n';
    }
    if (!dropped) {
        log = "the yard's script no longer activates \"yard_camera\"";
        return false;
    }
    for (size_t i = 0; i < edits.size(); ++i)
        if (!made[i]) {
            log = "the yard no longer has \"" + edits[i].from + "\"";
            return false;
        }
    const std::filesystem::path source = folder / "yard_fp.lvl", built = folder / "yard_fp.qew";
    std::ofstream(source) << level.str();
    std::vector<std::string> arguments = {"-data", (SourceDir() / "data").string()};
    for (const std::string& name : left_out) {
        arguments.push_back("-drop");
        arguments.push_back(name);
    }
    arguments.push_back(source.string());
    arguments.push_back(built.string());
    if (RunBuiltTool("tvk-mkqew", arguments, &log) != 0) return false;
    root.copy("maps/demo/yard_fp.qew", built);
    return true;
}

// Runs the yard through the player's eyes with `keys` (an input script's text), screenshots at
// `shot_frames` (none when empty) and the extra environment `environment`; fills `run`. `prepare`,
// when given, is called with the user root and the data root before the run (a profile's
// settings); its false ends the attempt with its message in the log. The objects named in
// `left_out` are left out of the level, and `edits` are made to it.
inline void RunYardThroughThePlayersEyes(
    const std::string& keys, const std::vector<int>& shot_frames, const std::string& environment, PlayersEyesRun& run,
    const std::function<bool(const std::filesystem::path&, const std::filesystem::path&, std::string&)>& prepare = {},
    const std::vector<std::string>& left_out = {}, const std::vector<YardEdit>& edits = {})
{
    TempDir user;
    DemoDataOverlay root;
    if (!BuildYardThroughThePlayersEyes(root, user.path(), run.log, left_out, edits)) return;
    if (prepare && !prepare(user.path(), root.path(), run.log)) return;

    const std::string script = (user.path() / "keys.txt").string();
    std::ofstream(script) << keys;
    std::string at;
    for (size_t i = 0; i < shot_frames.size(); ++i) at += (i ? "," : "") + std::to_string(shot_frames[i]);
    if (!at.empty()) at = " TVK_SCREENSHOT_AT=" + at;
    run.status = RunGameOnDataRoot(root.path(),
                                   "TVK_FIXED_STEP=30 TVK_SCREENSHOT_WAIT=drawn " + environment + at +
                                       " TVK_INPUT_SCRIPT=" + ShellQuote(script),
                                   "'maps\\demo\\yard_fp.qew' " + GameWindowSwitches(), user.path(), &run.log);
    for (size_t i = 0; i < shot_frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "sshot%05zu.tga", i);
        run.shots.emplace_back();
        run.loaded.push_back(run.shots.back().Load(user.path() / "SShots" / name));
    }
}

}  // namespace tvk::test
