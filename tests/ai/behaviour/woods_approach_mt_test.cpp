// game_exe on the demo woods as the bots' perception is demonstrated with the input script
// woods_approach.txt: the manager logs every bot with its index and AI parameter set, and the level
// script logs the AI's bot count and each bot's alert once a second. The player runs from the
// track's end towards the nearest deer, the stag, and stops within the stag's alerted sight: the
// herd hears his steps ("OnNervous"), the stag's countdown runs while he stands in its view and
// ends in one "OnAlert" at 127, the deer within the alert's distribution range follow after its
// delay, and the deer flee; out of the player's sight each deer's alert decays by 39 every G
// seconds, G taken from the deer's AI file by its bot index. The two soldiers stay at 127 with the
// player as their current target all along. The deer's scripts and the level script write the
// "woods: ..." lines (data/maps/demo/woods.lvl), the AI's trace the "AI bot ..." ones
// (source/ai/behaviour/AITrace.h).
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_FRAMES=900
// TVK_INPUT_SCRIPT=woods_approach.txt game_exe maps\demo\woods.qew -windowed`. The input counts
// the frames of play only; the run here ends by world time instead of frames, once the decay has
// shown (a load under a sanitizer takes hundreds of frames of the 900).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ai/behaviour/AIXMLParameters.h"
#include "files/XMLClass.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
// A namespace of the file's own: the tests of a folder are compiled in batches.
namespace woods_approach {
namespace {

// The world seconds the run plays: the stag's decay, which starts once its second countdown has
// run out, gives two once-a-second steps by then.
constexpr const char* kWorldSeconds = "11.5";
constexpr float kFrame = 1.0f / 30.0f;
// The alert scale's bands and top.
constexpr float kAlerted = 80.0f;
constexpr float kNervous = 40.0f;
constexpr float kFull = 127.0f;
// The level script prints alerts with two decimals.
constexpr float kPrinted = 0.01f;
// The standing player's sight coefficient (models/actors/player/player_template.xml): 1.
constexpr float kStandingSight = 1.0f;

struct ApproachRun {
    int status = -1;
    std::string log;
};

const ApproachRun& Approach()
{
    static const ApproachRun run = [] {
        ApproachRun made;
        TempDir user;
        // The frame cap only guards against a load that never ends.
        made.status = RunGameOnDemoData(std::string("TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_WORLD_TIME=") + kWorldSeconds +
                                            " TVK_MAX_FRAMES=20000 TVK_INPUT_SCRIPT=woods_approach.txt",
                                        "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(), &made.log);
        return made;
    }();
    return run;
}

// The deer's AI file at the deer's difficulty (the woods give them none: the characters' 4).
const AIMainParams& DeerParameters()
{
    static const AIMainParams main = [] {
        const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data" / "ai" / "deer.xml");
        const std::string text(bytes.begin(), bytes.end());
        XMLClass file;
        EXPECT_EQ(file.Read(text.c_str(), 0), 0u);
        AIXMLParameters sets;
        return sets.GetTemplate(sets.AddTemplate(&file, "ai\\deer.xml", 4)).main;
    }();
    return main;
}

// The manager's line for each character: its bot index and, for a bot, its parameter set.
struct Character {
    std::string kind, name;
    int index = -1;
    int set = -1;
    std::string file;
};

std::vector<Character> Characters(const std::string& log)
{
    static const std::regex line(
        R"re(^AI: (actor|animal) "([^"]+)" has bot index (-?\d+)(, AI parameter set (\d+) \("([^"]+)"\))?$)re");
    std::vector<Character> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        out.push_back({m[1].str(), m[2].str(), std::stoi(m[3].str()), m[4].matched ? std::stoi(m[5].str()) : -1,
                       m[6].str()});
    }
    return out;
}

// The bot names by index.
std::vector<std::string> BotNames(const std::string& log)
{
    std::vector<std::string> names;
    for (const Character& c : Characters(log)) {
        if (c.index < 0) continue;
        if (names.size() <= size_t(c.index)) names.resize(size_t(c.index) + 1);
        names[size_t(c.index)] = c.name;
    }
    return names;
}

int BotIndex(const std::string& log, const std::string& name)
{
    const std::vector<std::string> names = BotNames(log);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

// One of the level script's once-a-second logs: the count, the time, and the bots' lines.
struct Sample {
    int count = 0;
    float time = 0.0f;
    std::vector<std::pair<std::string, float>> alerts;  // by bot index: name, alert
    std::vector<int> indices;                            // as printed
};

std::vector<Sample> Samples(const std::string& log)
{
    static const std::regex header(R"re(^woods: (\d+) bots at ([0-9.]+) s$)re");
    static const std::regex bot(R"re(^woods: bot (\d+) '([^']+)' alert ([0-9.]+)$)re");
    std::vector<Sample> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, header)) {
            out.push_back({std::stoi(m[1].str()), std::stof(m[2].str()), {}, {}});
        } else if (std::regex_match(text, m, bot) && !out.empty()) {
            out.back().indices.push_back(std::stoi(m[1].str()));
            out.back().alerts.emplace_back(m[2].str(), std::stof(m[3].str()));
        }
    }
    return out;
}

float AlertIn(const Sample& sample, const std::string& name)
{
    for (const auto& [bot, alert] : sample.alerts)
        if (bot == name) return alert;
    return -1.0f;
}

// A deer's script's alert events.
struct AlertEvent {
    std::string deer, event;
    float time = 0.0f;
    float alert = 0.0f;
};

std::vector<AlertEvent> ScriptEvents(const std::string& log)
{
    static const std::regex line(R"re(^woods: (deer_\d) (OnNervous|OnAlert) at ([0-9.]+) s, alert (-?[0-9.]+)$)re");
    std::vector<AlertEvent> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            out.push_back({m[1].str(), m[2].str(), std::stof(m[3].str()), std::stof(m[4].str())});
    }
    return out;
}

std::vector<AlertEvent> EventsOf(const std::vector<AlertEvent>& events, const std::string& deer, const std::string& event)
{
    std::vector<AlertEvent> out;
    for (const AlertEvent& e : events)
        if (e.deer == deer && e.event == event) out.push_back(e);
    return out;
}

// The AI trace's view of a bot: where it stood and how far the player was, once a second and at
// its events.
struct Fix {
    float time = 0.0f;
    float x = 0.0f, z = 0.0f;
    float player = 0.0f;
};

std::vector<Fix> Fixes(const std::string& log, const std::string& bot)
{
    const std::regex line("^AI bot '" + bot + R"re(' at ([0-9.]+) s: position (\S+) \S+ (\S+), .*, player ([0-9.]+) m$)re");
    std::vector<Fix> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            out.push_back({std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()), std::stof(m[4].str())});
    }
    return out;
}

// The trace's line of a bot's event.
bool TracedEvent(const std::string& log, const std::string& bot, const std::string& event, Fix& fix)
{
    const std::regex line("^AI bot '" + bot + "': " + event +
                          R"re( at ([0-9.]+) s, position (\S+) \S+ (\S+), player ([0-9.]+) m$)re");
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        fix = {std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()), std::stof(m[4].str())};
        return true;
    }
    return false;
}

// The last fix at or before a time.
const Fix* FixBefore(const std::vector<Fix>& fixes, float time)
{
    const Fix* last = nullptr;
    for (const Fix& fix : fixes)
        if (fix.time <= time) last = &fix;
    return last;
}
// The answer points into the list: a temporary one would be gone before it is read.
const Fix* FixBefore(std::vector<Fix>&& fixes, float time) = delete;

// The first deer whose script hears "OnAlert", the one the player's approach alerts, with the
// trace's line of that event; no deer when there is none.
struct FirstAlert {
    std::vector<AlertEvent> events;  // every deer's script events
    std::string deer;
    Fix traced;
};

FirstAlert FindFirstAlert(const std::string& log)
{
    FirstAlert first{ScriptEvents(log), "", {}};
    for (const AlertEvent& e : first.events) {
        if (e.event != "OnAlert") continue;
        if (TracedEvent(log, e.deer, "OnAlert", first.traced)) first.deer = e.deer;
        break;
    }
    return first;
}

const char* const kDeer[] = {"deer_1", "deer_2", "deer_3", "deer_4", "deer_5"};

class WoodsApproach : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Approach().status, 0) << LastLines(Approach().log, 80); }
    static const std::string& Log() { return Approach().log; }
};

TEST_F(WoodsApproach, EveryBotIsLoggedWithItsIndexAndSetAndTheLevelScriptCountsThemOnceASecond)
{
    const std::vector<Character> characters = Characters(Log());
    int bots = 0;
    bool player = false;
    for (const Character& c : characters) {
        SCOPED_TRACE(c.name);
        if (c.name == "player") {
            player = true;
            EXPECT_EQ(c.index, -1) << "the player has no AI template";
            EXPECT_EQ(c.set, -1);
            continue;
        }
        // The woods' deer, wolves and soldiers all have AI files: the bots are indexed in order.
        EXPECT_EQ(c.index, bots);
        EXPECT_GE(c.set, 1) << "a set of the character's template, not the defaults";
        const std::string expected = c.name.rfind("deer_", 0) == 0   ? "ai\\deer.xml"
                                     : c.name.rfind("wolf_", 0) == 0 ? "ai\\wolf.xml"
                                                                      : "ai\\human_soldier.xml";
        EXPECT_EQ(c.file, expected);
        ++bots;
    }
    EXPECT_TRUE(player);
    EXPECT_EQ(bots, 11) << "five deer, four wolves, two soldiers";

    const std::vector<std::string> names = BotNames(Log());
    const std::vector<Sample> samples = Samples(Log());
    ASSERT_GE(samples.size(), 10u) << LastLines(Log(), 40);
    EXPECT_LE(samples.front().time, 1.0f + 5 * kFrame) << "the first log a second in";
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        SCOPED_TRACE(s.time);
        EXPECT_EQ(s.count, bots) << "ai:GetBotsCount()";
        ASSERT_EQ(s.alerts.size(), size_t(bots)) << "a line for each bot";
        for (int index = 0; index < bots; ++index) {
            EXPECT_EQ(s.indices[size_t(index)], index);
            EXPECT_EQ(s.alerts[size_t(index)].first, names[size_t(index)]);
            EXPECT_GE(s.alerts[size_t(index)].second, 0.0f);
            EXPECT_LE(s.alerts[size_t(index)].second, kFull);
        }
        if (i > 0) {
            EXPECT_NEAR(s.time - samples[i - 1].time, 1.0f, kFrame + 0.002f) << "once a second";
        }
    }
}

TEST_F(WoodsApproach, TheNearestDeerGrowsNervousAndItsCountdownEndsInOneAlertAt127)
{
    const AIMainParams& p = DeerParameters();
    const FirstAlert found = FindFirstAlert(Log());
    ASSERT_FALSE(found.deer.empty()) << LastLines(Log(), 60);
    const std::vector<AlertEvent>& events = found.events;
    const std::string& first = found.deer;
    const Fix& alerted = found.traced;

    // The deer alerted first is the one nearest the player.
    for (const char* deer : kDeer) {
        if (deer == first) continue;
        const std::vector<Fix> fixes = Fixes(Log(), deer);
        const Fix* fix = FixBefore(fixes, alerted.time);
        ASSERT_NE(fix, nullptr) << deer;
        EXPECT_GT(fix->player, alerted.player) << deer << " at " << fix->time << " s";
    }

    // Its script hears one "OnNervous", as the herd hears the player's steps, and then one
    // "OnAlert" at full alert; nothing more in the run.
    const std::vector<AlertEvent> nervous = EventsOf(events, first, "OnNervous");
    const std::vector<AlertEvent> alerts = EventsOf(events, first, "OnAlert");
    ASSERT_EQ(nervous.size(), 1u) << first;
    ASSERT_EQ(alerts.size(), 1u) << first;
    EXPECT_LT(nervous[0].time, alerts[0].time);
    EXPECT_LT(nervous[0].alert, kNervous) << "heard on the way up";
    EXPECT_FLOAT_EQ(alerts[0].alert, kFull);
    EXPECT_NEAR(alerts[0].time, alerted.time, 0.002f) << "the trace and the script hear the same event";
    Fix heard;
    ASSERT_TRUE(TracedEvent(Log(), first, "OnNervous", heard));
    EXPECT_LE(heard.player, p.noise_range_nervous);

    // The player stopped inside the deer's alerted sight and outside its instant one, so the
    // alert is the countdown's: f = d² / R² + 0.01 of "alert_countdown_time" at the stop, no
    // more than the whole countdown after he came within R.
    const float range = p.visual_range_alerted * kStandingSight;
    EXPECT_GE(alerted.player, p.visual_range_alerted_instant * kStandingSight);
    EXPECT_LT(alerted.player, range);
    const std::vector<Fix> fixes = Fixes(Log(), first);
    const Fix* outside = nullptr;
    const Fix* inside = nullptr;
    for (const Fix& fix : fixes) {
        if (fix.time > alerted.time) break;
        if (fix.player >= range) outside = &fix;
        else if (!inside) inside = &fix;
    }
    ASSERT_TRUE(outside && inside) << "the player came from outside the alerted sight";
    EXPECT_LT(heard.time, inside->time) << "nervous before he came within sight";
    const float f = alerted.player * alerted.player / (range * range) + 0.01f;
    EXPECT_GE(alerted.time - outside->time, p.alert_countdown_time * f - kFrame);
    EXPECT_LE(alerted.time - inside->time, p.alert_countdown_time + kFrame);
    // Meanwhile its alert held in the nervous band, the player in view and within R.
    int held = 0;
    for (const Sample& s : Samples(Log())) {
        if (s.time <= inside->time || s.time >= alerted.time) continue;
        const float alert = AlertIn(s, first);
        EXPECT_GE(alert, kNervous) << s.time;
        EXPECT_LT(alert, kAlerted) << s.time;
        ++held;
    }
    EXPECT_GE(held, 2) << "the countdown ran for seconds, not at once";
}

TEST_F(WoodsApproach, TheDeerWithinTheDistributionRangeFollowAfterTheDelay)
{
    const AIMainParams& p = DeerParameters();
    const FirstAlert found = FindFirstAlert(Log());
    ASSERT_FALSE(found.deer.empty()) << LastLines(Log(), 60);
    const std::vector<AlertEvent>& events = found.events;
    const std::string& first = found.deer;
    const Fix& alerted = found.traced;
    int followers = 0;
    for (const char* deer : kDeer) {
        if (deer == first) continue;
        SCOPED_TRACE(deer);
        const std::vector<AlertEvent> alerts = EventsOf(events, deer, "OnAlert");
        if (alerts.empty()) continue;
        Fix fix;
        ASSERT_TRUE(TracedEvent(Log(), deer, "OnAlert", fix));
        const float dx = fix.x - alerted.x, dz = fix.z - alerted.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), p.alert_distribution_range);
        // The delay is drawn between its two bounds and runs out on a frame's step.
        const float delay = alerts[0].time - alerted.time;
        EXPECT_GE(delay, p.alert_distribution_delay_min - 0.002f);
        EXPECT_LE(delay, p.alert_distribution_delay_max + kFrame + 0.002f);
        EXPECT_FLOAT_EQ(alerts[0].alert, kFull) << "the alert spread is the first deer's";
        EXPECT_EQ(alerts.size(), 1u);
        ++followers;
    }
    // The hind's bot is off while the level script walks it: it takes no spread alert.
    EXPECT_GE(followers, 3);
}

TEST_F(WoodsApproach, BothSoldiersStayAt127WithThePlayerAsTheirTarget)
{
    const std::vector<Sample> samples = Samples(Log());
    ASSERT_FALSE(samples.empty());
    for (const char* soldier : {"soldier_1", "soldier_2"}) {
        SCOPED_TRACE(soldier);
        for (const Sample& s : samples) EXPECT_FLOAT_EQ(AlertIn(s, soldier), kFull) << s.time;
        const std::regex target(std::string("^AI bot '") + soldier + R"re(': target '([^']*)' at ([0-9.]+) s$)re");
        int lines = 0;
        std::istringstream in(Log());
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (!std::regex_match(text, m, target)) continue;
            EXPECT_EQ(m[1].str(), "player") << text;
            if (lines == 0) {
                EXPECT_LT(std::stof(m[2].str()), samples.front().time) << "a target from the first frames";
            }
            ++lines;
        }
        EXPECT_EQ(lines, 1) << "the player all along";
    }
}

TEST_F(WoodsApproach, OutOfThePlayersSightTheDeersAlertDecaysBy39EveryGSeconds)
{
    const AIMainParams& p = DeerParameters();
    const FirstAlert found = FindFirstAlert(Log());
    ASSERT_FALSE(found.deer.empty()) << LastLines(Log(), 60);
    const std::vector<AlertEvent>& events = found.events;
    const Fix& alerted = found.traced;
    // The player stands where he stopped.
    const std::vector<Fix> player = [&] {
        const std::regex line(R"re(^AI player 'player' at ([0-9.]+) s: position (\S+) \S+ (\S+), heading)re");
        std::vector<Fix> out;
        std::istringstream in(Log());
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (std::regex_search(text, m, line) && std::stof(m[1].str()) >= alerted.time)
                out.push_back({std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()), 0.0f});
        }
        return out;
    }();
    ASSERT_GE(player.size(), 4u);
    for (const Fix& fix : player) {
        EXPECT_NEAR(fix.x, player.front().x, 0.01f) << fix.time;
        EXPECT_NEAR(fix.z, player.front().z, 0.01f) << fix.time;
    }

    const std::vector<Sample> samples = Samples(Log());
    for (const char* deer : kDeer) {
        if (EventsOf(events, deer, "OnAlert").empty()) continue;
        SCOPED_TRACE(deer);
        const int index = BotIndex(Log(), deer);
        ASSERT_GE(index, 0);
        // G: "alert_decay_min" + (bot index mod 10) tenths of the way to "alert_decay_max".
        const float g = p.alert_decay_min + float(index % 10) * (p.alert_decay_max - p.alert_decay_min) * 0.1f;
        const std::vector<Fix> fixes = Fixes(Log(), deer);
        int steps = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            const float before = AlertIn(samples[i - 1], deer), after = AlertIn(samples[i], deer);
            // Steps inside the alerted band, below the top that the countdown and the spread hold.
            if (!(before > kAlerted && before < kFull && after > kAlerted && after < kFull)) continue;
            // Only seconds the deer spends out of the player's sight from start to end: a deer of the
            // fleeing herd may wander back within sight, and the alert holds while it sees him.
            const Fix* start = FixBefore(fixes, samples[i - 1].time);
            const Fix* end = FixBefore(fixes, samples[i].time);
            ASSERT_NE(start, nullptr);
            ASSERT_NE(end, nullptr);
            const float sight = p.visual_range_nervous * kStandingSight;
            if (start->player <= sight || end->player <= sight) continue;
            const float seconds = samples[i].time - samples[i - 1].time;
            EXPECT_NEAR(before - after, seconds * 39.0f / g, 2 * kPrinted + 0.005f)
                << "from " << samples[i - 1].time << " s to " << samples[i].time << " s";
            ++steps;
        }
        EXPECT_GE(steps, 2);
    }
}

}  // namespace
}  // namespace woods_approach
}  // namespace tvk::test
