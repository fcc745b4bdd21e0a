// game_exe on the demo yard with a fixed step: the intro track flies the yard's camera for 3 s, its
// script key point hands the camera to the "yard_tour" spline, the track ends, and the tour passes
// its trigger point. For each screenshot taken in play, the camera's pose at the world time the log
// gives is predicted by the level's own intro and tour (loaded from the same file and advanced in
// the same steps, outside the game), and where that pose projects a reference crate (the fixed
// crate or one of the pair's, which never move) into the picture, one shows its wood colour.
// The world time of a frame depends on how many frames the load took (from about 30 on a quiet
// machine to a few thousand on busy cores under a sanitizer), so the run is not cut at a fixed
// frame: shots fall every 40 frames (each waiting until the level is drawn) and the run is asked to
// quit once the tour has passed its trigger point and two shots have followed. The tour passes a
// stretch (about a second, near 10 s) where no reference crate is in the picture: the shots after
// the hand-over are spread wider than that stretch, so that at least one of them can be checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "particles/Particle.h"
#include "platform/Roots.h"
#include "scene/Camera.h"
#include "scene/Spline.h"
#include "scene/TrackObject.h"
#include "support/LevelFixture.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "world/LevelDescription.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr uint32_t kCameraId = 9, kIntroId = 350, kTourId = 351;
// The intro's script key point, which starts the tour.
constexpr float kHandOver = 3.0f;
// Where the reference crates stand, half a crate above the ground: the fixed crate and the pair.
const VECTOR3 kCrates[] = {VECTOR3(4.0f, 0.5f, -2.0f), VECTOR3(-0.6f, 0.5f, 8.0f), VECTOR3(0.6f, 0.5f, 8.0f)};
// Half the side of the square of pixels looked at around a crate's predicted centre.
constexpr int kRegion = 4;
// Screenshots every 40 frames (longer than the tour's stretch without a reference crate) up to a
// frame no run reaches before it is asked to quit.
constexpr uint32_t kShotStep = 40, kLastFrame = 8000;

std::string ShotSchedule()
{
    std::string schedule;
    for (uint32_t frame = kShotStep; frame <= kLastFrame; frame += kShotStep)
        schedule += (schedule.empty() ? "" : ",") + std::to_string(frame);
    return schedule;
}

struct Shot {
    std::string file;
    float world_time = 0.0f;
};

// The screenshots the log names, with the world time of each.
std::vector<Shot> ShotsOf(const std::string& log)
{
    std::vector<Shot> shots;
    const std::string mark = "screenshot: SShots\\";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t name = at + mark.size();
        Shot shot;
        shot.file = log.substr(name, log.find(' ', name) - name);
        const size_t time = log.find("world time ", name);
        if (time == std::string::npos) continue;
        shot.world_time = std::strtof(log.c_str() + time + 11, nullptr);
        shots.push_back(shot);
    }
    return shots;
}

// Wood: red well above green and blue, neither the fire's yellow nor the ground's green.
bool IsCrateColour(float r, float g, float b) { return r > 25.0f && r > 1.3f * g && r > 1.6f * b; }

// The yard's camera moves, replayed outside the game from the level file.
class CameraReplay {
public:
    explicit CameraReplay(const std::filesystem::path& data)
    {
        ObjectFactory::getInstance().registerObjects();
        platform::SetDataRoot(data.string());
        platform::SetUserRoot(data.string());
        UChunkFile file("maps/demo/yard.qew", CFM_READ);
        m_world->Load(&file, ReadLevelVersion(&file), nullptr);
        m_camera = dynamic_cast<Camera*>(BaseObject::GetObjectFromID(kCameraId));
        m_intro = dynamic_cast<TrackObject*>(BaseObject::GetObjectFromID(kIntroId));
        m_tour = dynamic_cast<Spline*>(BaseObject::GetObjectFromID(kTourId));
        if (!Ready()) return;
        // As the level starts: the tour takes its first link, the intro activates itself.
        m_tour->Initialize();
        m_intro->Initialize();
    }
    ~CameraReplay()
    {
        // The level's emitters loaded particle definitions, which outlive the world.
        m_world.reset();
        Particle::Armageddon();
        platform::ResetRoots();
    }

    bool Ready() const { return m_camera && m_intro && m_tour; }

    // Advances to the world time (whole steps) and answers the camera's placement.
    MATRIX4 At(float world_time)
    {
        const int frames = int(std::lround(world_time / kStep));
        for (; m_frames < frames; ++m_frames) {
            if (m_tour_started) m_tour->AdvanceTime(kStep);
            if (m_intro_running) m_intro->AdvanceTime(kStep);
            if (!m_tour_started && float(m_frames + 1) * kStep >= kHandOver - 0.5f * kStep) {
                m_tour->Activate();
                m_tour_started = true;
                m_intro_running = false;  // its last key point is the hand-over
            }
        }
        return m_camera->GetCurrentMatrix();
    }
    float Fov() const { return m_camera->GetFov(); }

private:
    ObjectStatics m_statics;
    std::unique_ptr<World> m_world = std::make_unique<World>(true);
    Camera* m_camera = nullptr;
    TrackObject* m_intro = nullptr;
    Spline* m_tour = nullptr;
    int m_frames = 0;
    bool m_tour_started = false;
    bool m_intro_running = true;
};

// The pixel the camera shows the point at (x right, y down); false behind or beside the picture.
bool Project(const MATRIX4& camera, float fov, const VECTOR3& point, uint32_t width, uint32_t height, int& x, int& y)
{
    const VECTOR3 d = point - camera.GetTranslation();
    const auto row = [&](int r) { return d.x * camera.m[r][0] + d.y * camera.m[r][1] + d.z * camera.m[r][2]; };
    const float depth = row(2);
    if (depth < 1.0f) return false;
    const float cot = 1.0f / std::tan(fov * 0.5f);
    const float ratio = float(height) / float(width);
    const float nx = cot * row(0) / depth;
    const float ny = cot / ratio * row(1) / depth;
    x = int((nx + 1.0f) * 0.5f * float(width));
    y = int((1.0f - ny) * 0.5f * float(height));
    return x >= kRegion && y >= kRegion && x + kRegion < int(width) && y + kRegion < int(height);
}

TEST(YardTour, TheIntroHandsTheCameraToTheTourAndTheShotsShowTheCratesWherePredicted)
{
    TempDir user;
    const std::filesystem::path data = BinaryDir() / "demo_data";
    const std::string log_file = (user.path() / "run.log").string();
    // Asked to quit (as a terminal's Ctrl-C does) once two shots follow the tour's trigger point.
    const std::string command =
        "cd " + ShellQuote(data.string()) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(data.string()) +
        " TVK_USER_ROOT=" + ShellQuote(user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_MAX_FRAMES=" +
        std::to_string(kLastFrame) + " TVK_SCREENSHOT_AT=" + ShotSchedule() + " TVK_SCREENSHOT_WAIT=drawn " +
        ShellQuote((BinaryDir() / "game_exe").string()) + " 'maps\\demo\\yard.qew' " + GameWindowSwitches() + " > " +
        ShellQuote(log_file) + " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do "
        "if [ \"$(awk '/tour_bell: the tour passed/ { f = 1 } f && /screenshot: SShots/ { n++ } END { print n + 0 }' " +
        ShellQuote(log_file) + ")\" -ge 2 ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
    const int status = RunCommand(command);
    const std::vector<uint8_t> bytes = ReadWholeFile(log_file);
    const std::string log(bytes.begin(), bytes.end());
    ASSERT_EQ(status, 0) << log;

    const size_t activating = log.find("intro: activating");
    const size_t key_point = log.find("intro: key point at 3 s hands the camera to yard_tour");
    const size_t tour = log.find("yard_camera: OnSplineActivate");
    ASSERT_NE(activating, std::string::npos) << log;
    ASSERT_NE(key_point, std::string::npos) << log;
    ASSERT_NE(tour, std::string::npos) << log;
    EXPECT_LT(activating, key_point);
    EXPECT_LT(key_point, tour);
    EXPECT_NE(log.find("intro: deactivating", key_point), std::string::npos) << log;
    EXPECT_NE(log.find("tour_bell: the tour passed its trigger point", tour), std::string::npos) << log;

    const std::vector<Shot> shots = ShotsOf(log);
    // Each shot waits until the level is drawn; the last ones follow the tour's trigger point, well
    // after the hand-over.
    ASSERT_GE(shots.size(), 2u) << log;
    ASSERT_GT(shots.back().world_time, kHandOver) << log;
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    CameraReplay replay(data);
    ASSERT_TRUE(replay.Ready());
    int checked_after_hand_over = 0;
    for (const Shot& shot : shots) {
        ASSERT_GT(shot.world_time, 0.0f) << shot.file << " taken while the level loaded\n" << log;
        Screenshot picture;
        ASSERT_TRUE(picture.Load(user.path() / "SShots" / shot.file)) << shot.file;
        // The picture may hold the pose of the step either side of the logged time (the frame drawn
        // before or after the world's step); where the camera moves fast, as at the hand-over, one
        // step moves a crate by more than its own height, so each of the three poses is tried.
        int in_view = 0, seen = 0;
        std::string report;
        for (const float when : {shot.world_time - kStep, shot.world_time, shot.world_time + kStep}) {
            const MATRIX4 camera = replay.At(std::max(when, 0.0f));
            for (const VECTOR3& crate : kCrates) {
                int x = 0, y = 0;
                if (!Project(camera, replay.Fov(), crate, picture.width, picture.height, x, y)) continue;
                ++in_view;
                float sum[3] = {0, 0, 0};
                for (int py = y - kRegion; py <= y + kRegion; ++py)
                    for (int px = x - kRegion; px <= x + kRegion; ++px)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += picture.rgb[(size_t(py) * picture.width + size_t(px)) * 3 + c];
                const float n = float((2 * kRegion + 1) * (2 * kRegion + 1));
                seen += IsCrateColour(sum[0] / n, sum[1] / n, sum[2] / n);
                char line[192];
                std::snprintf(line, sizeof line, " at %.3f s crate (%.1f %.1f %.1f) at %d,%d: %.0f %.0f %.0f;", when,
                              crate.x, crate.y, crate.z, x, y, sum[0] / n, sum[1] / n, sum[2] / n);
                report += line;
            }
        }
        // A shot whose predicted views hold no reference crate has nothing to compare.
        if (in_view == 0) continue;
        EXPECT_GT(seen, 0) << shot.file << " at " << shot.world_time << " s:" << report;
        checked_after_hand_over += shot.world_time > kHandOver;
    }
    EXPECT_GT(checked_after_hand_over, 0) << "no shot after the hand-over had a reference crate in its predicted view\n" << log;
}

}  // namespace
}  // namespace tvk::test
