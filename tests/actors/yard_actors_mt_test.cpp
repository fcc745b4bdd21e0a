// game_exe on the demo yard with its still camera, as the yard's people are demonstrated: the
// player and three soldiers initialise, their skins are read, chosen and applied once their
// resources are in, the player takes slot 0 and a camera, the level script wounds the first
// soldier and brings all three down, the third body to join the dead-body budget hides one of the first two,
// and the fallen soldier by the fire is posed. The pictures, seen by the yard's camera (the one the
// log says every frame is drawn with), hold each soldier's colours inside its projected box while
// it stands; later one of the first two bodies is hidden and the other two lie where they stood (their
// AI controllers let them fall); the fallen soldier lies in both.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_MAX_FRAMES=300 TVK_SCREENSHOT_AT=60,290
// game_exe maps\demo\yard_still.qew -windowed`. The frames the load takes depend on the machine
// (most of all under the sanitizers), so this run takes a shot every few frames once the level is
// drawn and ends itself once it has two shots after the hidden body; the shots it looks at are
// chosen by the world time the log gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scene/SceneDescription.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "world/LevelDescription.h"

namespace tvk::test {
namespace {

constexpr const char* kSoldiers[] = {"soldier_1", "soldier_2", "soldier_3"};
// Shots every few frames (a shot also waits until the level is drawn), up to a bound the run
// never needs.
constexpr int kShotStep = 5, kLastFrame = 4000;
// The standing soldiers are shot after their skins are on and before the first wound at 3 s.
constexpr float kStandingFrom = 1.0f, kStandingUntil = 2.9f;
// The level script's wound and the soldier template's single-player body budget.
constexpr float kWound = 40.0f;
constexpr int kBodyBudget = 2;

// ---- The run

struct YardRun {
    int status = -1;
    std::string log;
    TempDir user;
};

void MakeRun(YardRun& run)
{
    std::string frames;
    for (int f = kShotStep; f <= kLastFrame; f += kShotStep) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const std::string root = (BinaryDir() / "demo_data").string();
    const std::string exe = (BinaryDir() / "game_exe").string();
    const std::string log = (run.user.path() / "run.log").string();
    // Asked to quit (as a terminal's Ctrl-C does) once two shots follow the hidden body.
    const std::string command =
        "cd " + ShellQuote(root) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(root) + " TVK_USER_ROOT=" +
        ShellQuote(run.user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SCREENSHOT_WAIT=drawn TVK_SCREENSHOT_AT=" +
        frames + " TVK_MAX_FRAMES=" + std::to_string(kLastFrame) + " " + ShellQuote(exe) +
        " 'maps\\demo\\yard_still.qew' " + GameWindowSwitches() + " > " + ShellQuote(log) +
        " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do "
        "if [ \"$(awk '/soldier_3.: dead body joins.*hiding/ { f = 1 } f && /screenshot: SShots/ { n++ } END { print n + 0 }' " +
        ShellQuote(log) + ")\" -ge 2 ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
    run.status = RunCommand(command);
    const std::vector<uint8_t> bytes = ReadWholeFile(log);
    run.log.assign(bytes.begin(), bytes.end());
}

// One run for every test of this file.
const YardRun& RunYard()
{
    static YardRun run;
    static const bool made = (MakeRun(run), true);
    (void)made;
    return run;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The rest of the line that starts with `start` (its first occurrence); empty when none.
std::string LineAfter(const std::string& log, const std::string& start)
{
    const size_t at = log.find(start);
    if (at == std::string::npos) return "";
    const size_t from = at + start.size();
    return log.substr(from, log.find('\n', from) - from);
}

// ---- The level as its description places it

struct YardDescription {
    YardDescription()
    {
        std::ifstream in(SourceDir() / "data/maps/demo/yard.lvl", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        InstallSceneDescriptionStatements();
        parsed = ParseLevelSource(text.str(), source, error);
    }
    const LevelObjectSource* Find(const std::string& name) const
    {
        for (const LevelObjectSource& object : source.objects)
            if (object.name == name) return &object;
        return nullptr;
    }
    static VECTOR3 Position(const LevelObjectSource& object)
    {
        return VECTOR3(object.matrix[12], object.matrix[13], object.matrix[14]);
    }
    std::string Property(const std::string& object, const std::string& name) const
    {
        const LevelObjectSource* found = Find(object);
        for (size_t i = 0; found && i < found->properties.size(); ++i)
            if (found->properties[i].name == name) return found->properties[i].value;
        return "";
    }

    LevelSource source;
    std::string error;
    bool parsed = false;
};

// The yard camera's picture: its eye looks along +z (the camera has no turn) with a horizontal
// field of view, and the picture's pixels are square.
struct CameraView {
    VECTOR3 eye;
    float focal = 0.0f;
    uint32_t width = 0, height = 0;

    CameraView(const YardDescription& yard, uint32_t w, uint32_t h) : width(w), height(h)
    {
        const LevelObjectSource* camera = yard.Find("yard_camera");
        eye = camera ? YardDescription::Position(*camera) : VECTOR3(0.0f, 0.0f, 0.0f);
        const float fov = std::stof(yard.Property("yard_camera", "Fov"));
        focal = 0.5f * float(w) / std::tan(0.5f * fov);
    }
    // The pixel box of the world box [min, max] (in front of the eye), clipped to the picture.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int Area() const { return std::max(x1 - x0, 0) * std::max(y1 - y0, 0); }
    };
    Box Project(const VECTOR3& min, const VECTOR3& max) const
    {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const VECTOR3 p((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
            const float depth = p.z - eye.z;
            const float x = 0.5f * float(width) + focal * (p.x - eye.x) / depth;
            const float y = 0.5f * float(height) - focal * (p.y - eye.y) / depth;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        const auto clamp = [](float v, uint32_t limit) { return int(std::clamp(v, 0.0f, float(limit))); };
        return {clamp(x0, width), clamp(y0, height), clamp(std::ceil(x1), width), clamp(std::ceil(y1), height)};
    }
};

// A standing soldier's box (arms held out), and its jacket's band (chest and arms).
VECTOR3 Offset(const VECTOR3& at, float x, float y, float z) { return VECTOR3(at.x + x, at.y + y, at.z + z); }
constexpr float kArmSpan = 0.85f, kStandingHeight = 1.9f, kBodyDepth = 0.25f;
constexpr float kJacketLow = 1.1f, kJacketHigh = 1.5f;
// The lying body's box: along its length (across the view) and its arms' span, a little high.
constexpr float kLyingLength = 1.1f, kLyingSpan = 0.85f, kLyingHeight = 0.4f;

// ---- Colours

// The soldiers' clothes and skin as the camera sees them, in the shade (the sun stands behind
// them): darker than the yard's lit ground, and not the sky's blue.
bool BodyPixel(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) <= 80 && p[2] <= std::max(p[0], p[1]) + 16; }

struct Colours {
    int body = 0;
    double r = 0, g = 0, b = 0;  // means over the body pixels
};

Colours ColoursIn(const Screenshot& shot, const CameraView::Box& box)
{
    Colours c;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            if (!BodyPixel(p)) continue;
            ++c.body;
            c.r += p[0], c.g += p[1], c.b += p[2];
        }
    if (c.body) c.r /= c.body, c.g /= c.body, c.b /= c.body;
    return c;
}

// Whether the mean colour of a jacket band looks like the jacket variant the log names: the
// woodland one green, the grey one without a hue, the sand one warm.
bool LooksLike(const Colours& c, const std::string& jacket)
{
    if (jacket == "jacket_woodland.mtl") return c.g >= c.b + 8 && c.g >= c.r;
    if (jacket == "jacket_grey.mtl") return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 8;
    if (jacket == "jacket_sand.mtl") return c.r >= c.b + 10 && c.r >= c.g;
    return false;
}

// ---- The tests

class YardActors : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
        ASSERT_TRUE(yard.parsed) << yard.error;
    }
    const YardRun& run = RunYard();
    YardDescription yard;
};

TEST_F(YardActors, ThePlayerAndTheSoldiersInitialiseWearTheirSkinsAndThePlayerTakesSlotZero)
{
    const std::string& log = run.log;
    EXPECT_NE(log.find("Actor 'player': OnActorInitialize (control kind 3, template "
                       "\"models\\actors\\player\\player_template.xml\")"),
              std::string::npos)
        << log;
    for (const char* soldier : kSoldiers)
        EXPECT_EQ(Count(log, std::string("Actor '") + soldier +
                                 "': OnActorInitialize (control kind 2, template "
                                 "\"models\\actors\\soldier\\soldier_template.xml\")"),
                  1u)
            << soldier << "\n" << log;
    EXPECT_NE(log.find("Actor 'player': local player in slot 0, its camera current"), std::string::npos) << log;

    // Each skin file is read once, then applied to each wearer once its resources arrived.
    for (const char* skin : {"player", "soldier"})
        EXPECT_EQ(Count(log, std::string("ActorSkin \"models\\actors\\skins\\") + skin + ".def\" read: 2 heads, 2 body parts"),
                  1u)
            << skin << "\n" << log;
    const std::string player_look = LineAfter(log, "ActorSkin \"models\\actors\\skins\\player.def\" applied to 'player': ");
    EXPECT_NE(player_look.find("Helmet cap.msh, Pack pack.msh, head head_"), std::string::npos)
        << "the player always wears the cap and the pack: " << player_look;
    for (const char* wearer : {"soldier_1", "soldier_2", "soldier_3", "fallen_soldier"}) {
        const std::string applied = std::string("ActorSkin \"models\\actors\\skins\\soldier.def\" applied to '") + wearer + "': ";
        const std::string look = LineAfter(log, applied);
        SCOPED_TRACE(std::string(wearer) + ": " + look);
        EXPECT_TRUE(std::regex_match(look, std::regex(R"(Helmet (helmet\.msh|cap\.msh|Empty), Pack pack\.msh, )"
                                                      R"(head head_[ab]\.msh, Jacket jacket_(woodland|grey|sand)\.mtl)")));
        if (std::string(wearer) != "fallen_soldier") {
            EXPECT_GT(log.find(applied), log.find(std::string("Actor '") + wearer + "': OnActorInitialize"));
        }
    }
    // The yard's camera stays current: the player's own has nothing to place it yet.
    const size_t current = log.find("camera: \"yard_camera\" is current");
    ASSERT_NE(current, std::string::npos) << log;
    EXPECT_GT(current, log.find("Actor 'player': local player in slot 0"));
    EXPECT_EQ(Count(log.substr(current), "render: camera "), Count(log.substr(current), "render: camera yard_camera,"));
}

TEST_F(YardActors, TheScriptWoundsTheFirstSoldierAndBringsAllThreeDownOnce)
{
    const std::string& log = run.log;
    EXPECT_NE(log.find("yard: soldier_1 OnDamage from player"), std::string::npos) << log;

    // The health read back: the base less the wound times the difficulty's factor for bots, the
    // factor the game parameters' file gives for the difficulty.
    float health = 0.0f, base = 0.0f, multiplier = 0.0f;
    int difficulty = -1;
    const std::string wounded = LineAfter(log, "yard: soldier_1 health ");
    ASSERT_EQ(std::sscanf(wounded.c_str(), "%f of %f after 40 damage (difficulty %d, bot multiplier %f)", &health, &base,
                          &difficulty, &multiplier),
              4)
        << log;
    EXPECT_EQ(base, 100.0f);
    EXPECT_FLOAT_EQ(health, base - kWound * multiplier);
    const std::vector<uint8_t> params = ReadWholeFile(SourceDir() / "data/archive01/scripts/game_params.def");
    const std::string text(params.begin(), params.end());
    float by_difficulty[3] = {};
    ASSERT_EQ(std::sscanf(LineAfter(text, "Dmg_Bot = ").c_str(), "%f, %f, %f", &by_difficulty[0], &by_difficulty[1],
                          &by_difficulty[2]),
              3);
    ASSERT_GE(difficulty, 0);
    ASSERT_LE(difficulty, 2);
    EXPECT_FLOAT_EQ(multiplier, by_difficulty[difficulty]) << "DAMAGE_BASE_MULTIPLIER__BOT at difficulty " << difficulty;

    size_t previous = 0;
    for (const char* soldier : kSoldiers) {
        const std::string destroyed = std::string("Actor '") + soldier + "': OnActorDestroy";
        EXPECT_EQ(Count(log, destroyed), 1u) << soldier << "\n" << log;
        EXPECT_GT(log.find(destroyed), previous) << soldier << " falls after the one before";
        previous = log.find(destroyed);
        EXPECT_EQ(Count(log, std::string("yard: ") + soldier + " OnDestroy"), 1u) << soldier;
    }
    EXPECT_NE(log.find("yard: soldier_2 OnDestroy, health 100"), std::string::npos) << "brought down unhurt";
}

TEST_F(YardActors, TheThirdBodyToJoinTheBudgetHidesTheFirstAndTheFallenSoldierIsPosed)
{
    const std::string& log = run.log;
    const std::string budget = "dead body joins the budget of " + std::to_string(kBodyBudget);
    const size_t first = log.find("Actor 'soldier_1': " + budget + " (1 on show)");
    const size_t second = log.find("Actor 'soldier_2': " + budget + " (2 on show)");
    // The third body hides the oldest lying beyond the hide distance (30 m) from the player, else
    // the oldest: the first two soldiers' ragdolls come to rest within centimetres of that
    // distance, so either may go, and the next body to join hides the other.
    size_t third = std::string::npos;
    std::string kept;
    for (const auto& [hidden, other] : {std::pair{"soldier_1", "soldier_2"}, {"soldier_2", "soldier_1"}}) {
        const size_t at = log.find("Actor 'soldier_3': " + budget + ", hiding '" + hidden + "'");
        if (at == std::string::npos) continue;
        third = at;
        kept = other;
    }
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(third, std::string::npos) << log;
    // The run may end before the walker's body joins.
    const size_t walker = log.find("Actor 'walker': " + budget + ", hiding ");
    if (walker != std::string::npos) {
        EXPECT_EQ(log.find("Actor 'walker': " + budget + ", hiding '" + kept + "'"), walker) << log;
    }
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // A body joins the budget about a second (the template's minimum visible time) after it fell.
    EXPECT_GT(first, log.find("Actor 'soldier_1': OnActorDestroy"));
    EXPECT_GT(third, log.find("Actor 'soldier_3': OnActorDestroy"));
    EXPECT_EQ(Count(log, "yard: fallen_soldier OnLoaded"), 1u) << log;
}

TEST_F(YardActors, TheShotsShowTheSoldiersStandingThenTwoBodiesAndTheFallenSoldier)
{
    const std::string& log = run.log;
    // The body the third one hid (the first or the second: see the budget's test above).
    const std::string hiding = "Actor 'soldier_3': dead body joins the budget of " + std::to_string(kBodyBudget) + ", hiding '";
    const size_t hidden = log.find(hiding);
    ASSERT_NE(hidden, std::string::npos) << log;
    const size_t name = hidden + hiding.size();
    const std::string hidden_soldier = log.substr(name, log.find('\'', name) - name);
    const std::vector<LoggedShot> shots = ShotsLogged(log);
    const auto standing = std::find_if(shots.begin(), shots.end(), [](const LoggedShot& s) {
        return s.world_time >= kStandingFrom && s.world_time <= kStandingUntil;
    });
    // The second shot after the hide: the first may have been drawn in the same frame.
    std::vector<LoggedShot> after;
    for (const LoggedShot& shot : shots)
        if (shot.at > hidden) after.push_back(shot);
    ASSERT_NE(standing, shots.end()) << "a shot while the soldiers stand\n" << log;
    ASSERT_GE(after.size(), 2u) << log;
    if (!kPixelsChecked) return;  // a small window under the sanitizers

    Screenshot before, later;
    ASSERT_TRUE(before.Load(run.user.path() / "SShots" / standing->file)) << standing->file;
    ASSERT_TRUE(later.Load(run.user.path() / "SShots" / after[1].file)) << after[1].file;
    const CameraView view(yard, before.width, before.height);
    std::map<std::string, std::string> jackets;
    for (const char* soldier : kSoldiers) {
        const std::string look =
            LineAfter(log, std::string("ActorSkin \"models\\actors\\skins\\soldier.def\" applied to '") + soldier + "': ");
        jackets[soldier] = look.substr(look.rfind(' ') + 1);
    }

    for (const char* soldier : kSoldiers) {
        SCOPED_TRACE(std::string(soldier) + " in its " + jackets[soldier]);
        const LevelObjectSource* placed = yard.Find(soldier);
        ASSERT_NE(placed, nullptr);
        const VECTOR3 at = YardDescription::Position(*placed);
        const CameraView::Box box = view.Project(Offset(at, -kArmSpan, 0.0f, -kBodyDepth),
                                                 Offset(at, kArmSpan, kStandingHeight, kBodyDepth));
        const CameraView::Box band = view.Project(Offset(at, -kArmSpan, kJacketLow, -kBodyDepth),
                                                  Offset(at, kArmSpan, kJacketHigh, kBodyDepth));
        ASSERT_GT(box.Area(), 400) << "in the camera's view";
        const Colours standing_colours = ColoursIn(before, box);
        EXPECT_GT(standing_colours.body * 10, box.Area()) << "a tenth of its box at least is the soldier, standing";
        const Colours jacket = ColoursIn(before, band);
        EXPECT_TRUE(LooksLike(jacket, jackets[soldier]))
            << "the jacket's mean colour " << jacket.r << " " << jacket.g << " " << jacket.b;
        const Colours later_colours = ColoursIn(later, box);
        if (soldier == hidden_soldier) {
            EXPECT_LT(later_colours.body * 50, box.Area()) << "its body is hidden";
        } else {
            // Brought down by its controller, the body lies on show where the soldier stood (its
            // ragdoll falls either way), and nothing of it stands at the jacket's height.
            const float reach = kStandingHeight;
            const CameraView::Box lying =
                view.Project(Offset(at, -reach, 0.0f, -reach), Offset(at, reach, kLyingHeight, reach));
            const Colours lying_colours = ColoursIn(later, lying);
            EXPECT_GT(lying_colours.body * 40, lying.Area()) << "its body lies on show";
            EXPECT_LT(ColoursIn(later, band).body * 20, band.Area()) << "and no longer stands";
        }
    }

    const LevelObjectSource* fallen = yard.Find("fallen_soldier");
    ASSERT_NE(fallen, nullptr);
    const VECTOR3 at = YardDescription::Position(*fallen);
    const CameraView::Box box =
        view.Project(Offset(at, -kLyingLength, 0.0f, -kLyingSpan), Offset(at, kLyingLength, kLyingHeight, kLyingSpan));
    ASSERT_GT(box.Area(), 400) << "the fallen soldier is in the camera's view";
    for (const Screenshot* shot : {&before, &later})
        EXPECT_GT(ColoursIn(*shot, box).body * 12, box.Area()) << "the fallen soldier lies beside the fire";
}

}  // namespace
}  // namespace tvk::test
