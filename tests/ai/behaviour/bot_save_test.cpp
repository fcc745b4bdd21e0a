// The bot's save record: its layout, the short record of a dead bot, round trips, truncation, the
// checks of what a loaded record may hold, and the fuzz corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/navigation/PathFinder.h"

namespace tvk::test {
namespace {

// Pins the bot's save record from both sides. For writing, a bot is brought to a known state and
// saved, and the result is compared with a BotRecord whose fields the test fills in, so a moved or
// missing entry shows as differing bytes or flags. For reading, LoadBot takes saved, spoilt,
// truncated or corpus records, and the tests look at its answer and at the bot afterwards. The
// comparison uses EXPECT checks, so a mismatch in the data still lets the flags and their count be
// reported.
void ExpectSameRecord(const SavedPart& a, const SavedPart& b)
{
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.flag_count, b.flag_count);
}

TEST(AIBotSave, AnInitialisedBotWritesEveryEntryInTheRecordsOrder)
{
    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    bot.Initialize();
    bool ok = false;
    const SavedPart saved = SaveBot(bot, &ok);
    ASSERT_TRUE(ok);
    // A BotRecord left at its defaults describes a freshly initialised bot, so a changed starting
    // value has to change in both places.
    ExpectSameRecord(saved, BotRecord().Write(bot));
}

TEST(AIBotSave, ObjectReferencesAndTheOptionalPartsFollowTheirFlags)
{
    BotWorld w;
    BusyBot busy(w);
    BotRecord record;
    record.current = 0;
    record.near_points = {7};
    record.flags = AIBot::kFlagEnabled | AIBot::kFlagNewCommand;
    record.frames_without_behaviour = 1;
    record.command = SAIBotCommand::TYPE_MOVE;
    record.command_param = 1;
    record.command_target = 1;
    record.action_time = 0.3f;
    record.time_on_target = 0.3f;
    const AIBot& bot = busy.bot;
    // The entries are copied from the live bot, so they check the layout and order of the list,
    // not the values in it. The actor goes in as its ID, the form in which the record names
    // objects.
    for (int i = 0; i < bot.GetTargetCount(); ++i) {
        const SAIBotTargetEntry& e = bot.GetTargetEntry(i);
        record.targets.push_back({e.presence, e.distance, e.presence_time, int32_t(e.position_key), e.score,
                                  e.actor->GetID()});
    }
    record.bad_covers = {9};
    record.player_seen = VECTOR3(10.0f, 0.0f, 0.0f);
    record.player_seen_time = 1000.0f;
    record.wait_frames = 2;
    record.tracking = true;
    for (int i = 0; i < AIBot::kTrackingPositions; ++i) record.trail[i] = bot.Tracking_GetPosition(i);
    record.trail_index = bot.Tracking_GetIndex();
    record.trail_timer = 0.2f;
    // Guards the copy above: with an empty list the comparison would say nothing about target
    // entries.
    ASSERT_EQ(record.targets.size(), 2u);
    ExpectSameRecord(SaveBot(busy.bot), record.Write(busy.bot));
}

TEST(AIBotSave, ADeadBotWritesOnlyItsHeadAndLoadsHidden)
{
    BotWorld w;
    AIBot& dead = w.AddBot(2, VECTOR3(0.0f));
    dead.Initialize();
    static_cast<BotCharacter*>(dead.GetActor())->SetDestroyed(true);
    BotRecord head;
    head.full = false;
    const SavedPart saved = SaveBot(dead);
    ExpectSameRecord(saved, head.Write(dead));

    // The dead bot's record goes into a second bot whose character was not destroyed, so the
    // single hide counted below comes from the load.
    AIBot& shown = w.AddBot(3, VECTOR3(0.0f));
    auto& character = *static_cast<BotCharacter*>(shown.GetActor());
    ASSERT_TRUE(LoadBot(shown, saved));
    EXPECT_EQ(character.hides, 1);
    EXPECT_TRUE(shown.IsHidden());
}

TEST(AIBotSave, AFrozenHiddenBotKeepsItsWholeRecord)
{
    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    bot.Initialize();
    bot.Freeze();
    BotRecord record;
    // Freezing shows in both frozen fields, while full is left alone: being frozen does not
    // shorten the record the way death does.
    record.frozen = record.frozen_again = 1;
    ExpectSameRecord(SaveBot(bot), record.Write(bot));
}

TEST(AIBotSave, SaveLoadSaveGivesTheSameBytes)
{
    BotWorld w;
    BusyBot busy(w);
    auto* path = new AIPathResult();
    path->result = 1;
    // One node carries an index and the other -1, so both forms go through the save and the load.
    path->nodes.Add({4, VECTOR3(2.0f, 0.0f, 1.0f), true});
    path->nodes.Add({-1, VECTOR3(3.0f, 0.0f, 1.0f), false});
    busy.bot.SetPath(path, true);
    const SavedPart first = SaveBot(busy.bot);
    AIBot& other = w.AddBot(5, VECTOR3(0.0f));
    ASSERT_TRUE(LoadBot(other, first));
    // Equal bytes alone would not show that the references became live objects again, so the
    // target, the command and the path are also read from the bot below.
    ExpectSameRecord(SaveBot(other), first);
    EXPECT_EQ(other.GetTarget(), busy.player);
    EXPECT_EQ(other.GetCommand().target, busy.player);
    ASSERT_NE(other.GetPath(), nullptr);
    ASSERT_EQ(other.GetPath()->nodes.GetCount(), 2);
    EXPECT_EQ(other.GetPath()->nodes[0].index, 4);
    EXPECT_EQ(other.GetPath()->result, 1);
}

// The points a bot uses are saved as the level's objects and found again; a record naming an
// object of another kind in a point's place loads with no point there.
TEST(AIBotSave, ItsPointsAreTheLevelsPointsAndOtherObjectsReadAsNone)
{
    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    bot.Initialize();
    AIAnimationPoint point;
    // The ID is set before the save because the record names a point by its ID.
    point.SetID(40);
    bot.SetAnimationPoint(&point);
    bot.SetBaseActionPoint(&point);
    bool ok = false;
    const SavedPart saved = SaveBot(bot, &ok);
    ASSERT_TRUE(ok);
    AIBot& other = w.AddBot(3, VECTOR3(0.0f));
    ASSERT_TRUE(LoadBot(other, saved));
    EXPECT_EQ(other.GetAnimationPoint(), &point);
    EXPECT_EQ(other.GetBaseActionPoint(), &point);

    BotRecord record;
    record.animation_point = 2;  // the bot's own character
    record.base_point = 2;
    AIBot& third = w.AddBot(4, VECTOR3(0.0f));
    // The third bot starts with a valid base point, so a null afterwards shows that the load
    // cleared it and did not merely leave it unset.
    third.SetBaseActionPoint(&point);
    ASSERT_TRUE(LoadBot(third, record.Write(bot)));
    EXPECT_EQ(third.GetAnimationPoint(), nullptr);
    EXPECT_EQ(third.GetBaseActionPoint(), nullptr);
}

TEST(AIBotSave, EveryTruncationOfARecordFailsTheLoad)
{
    BotWorld w;
    BusyBot busy(w);
    auto* path = new AIPathResult();
    // A path adds its nodes to the record, so some of the cuts fall inside them too.
    path->nodes.Add({2, VECTOR3(1.0f, 0.0f, 1.0f), false});
    busy.bot.SetPath(path, false);
    const SavedPart part = SaveBot(busy.bot);
    // Sizes run from 0 to one byte short of the whole record. Each cut gets a new bot, the 12-byte
    // one ID 112 for example, so that a half-loaded bot cannot influence the next attempt.
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        AIBot& victim = w.AddBot(uint32_t(100 + size), VECTOR3(0.0f));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& s) { return victim.LoadState(s); })) << size;
    }
}

TEST(AIBotSave, ALoadedRecordHoldsOnlyWhatTheBotCanTake)
{
    struct Case {
        const char* what;
        void (*spoil)(BotRecord&);
    };
    const BotRecord::Target entry{4, 5.0f, 0.0f, -1, 1.0f, 1};
    // The spoil functions are stored as plain function pointers, so their lambdas cannot capture
    // the local entry and use this static copy instead.
    static const BotRecord::Target s_entry = entry;
    const Case cases[] = {
        {"seventeen targets", [](BotRecord& r) { r.targets.assign(17, s_entry); }},
        {"a negative target count", [](BotRecord& r) { r.target_count = -5; }},
        {"five attackers", [](BotRecord& r) { r.attackers.assign(5, {1.0f, 1}); }},
        {"a negative attacker count", [](BotRecord& r) { r.attacker_count = -3; }},
        {"a current target past the list",
         [](BotRecord& r) {
             r.targets.assign(2, s_entry);
             // Two targets have the indices 0 and 1, so 2 is the first value past the list.
             r.current = 2;
         }},
        {"a current target below -1", [](BotRecord& r) { r.current = -2; }},
        {"a current target without targets", [](BotRecord& r) { r.current = 0; }},
        {"a negative near-point count", [](BotRecord& r) { r.near_count = -4; }},
        {"more near points than bytes",
         [](BotRecord& r) {
             // The record announces 268435456 points and carries two; the load must fail rather
             // than go by the count.
             r.near_count = 0x10000000;
             r.near_points = {1, 2};
         }},
        {"a negative bad-cover count", [](BotRecord& r) { r.bad_count = -2; }},
        {"more bad covers than bytes", [](BotRecord& r) { r.bad_count = 0x7FFFFFFF; }},
        {"a trail index past the trail",
         [](BotRecord& r) {
             // Tracking is switched on so that the trail and its index are part of the record at
             // all.
             r.tracking = true;
             r.trail_index = AIBot::kTrackingPositions;
         }},
        {"a behaviour no class serves", [](BotRecord& r) { r.behaviour = AIBT_CLOSE_COMBAT; }},
        {"a mood behaviour no class serves", [](BotRecord& r) { r.hl_type = 1; }},
        {"a high-level state past the last mood", [](BotRecord& r) { r.hl_state = AIBot::kHLAlerted + 1; }},
    };
    BotWorld w;
    w.AddPlayer(1, VECTOR3(0.0f));
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    {
        // A record at the upper edge loads first, with the last of two targets current and the
        // last trail index. Without this, the cases below could all fail for a reason unrelated to
        // what they spoil.
        BotRecord sound;
        sound.targets.assign(2, entry);
        sound.current = 1;
        sound.tracking = true;
        sound.trail_index = AIBot::kTrackingPositions - 1;
        ASSERT_TRUE(LoadBot(bot, sound.Write(bot)));
    }
    for (const Case& c : cases) {
        // Each case spoils a fresh default record, so a refusal points to that one change.
        BotRecord record;
        c.spoil(record);
        EXPECT_FALSE(LoadBot(bot, record.Write(bot))) << c.what;
        // A refused load must still leave both counts within their limits, since the same bot goes
        // on to take the next case.
        EXPECT_LE(bot.GetTargetCount(), AIBot::kMaxTargets) << c.what;
        EXPECT_LE(bot.GetAttackerCount(), AIBot::kMaxAttackers) << c.what;
    }
}

TEST(AIBotSave, TheFuzzCorpusHoldsSavedRecordsAndEachLoads)
{
    for (const NamedInput& seed : AIBotStateSeeds()) {
        EXPECT_EQ(SyncSeedFile("ai_bot_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part)) << seed.name;
        BotWorld w;
        BusyBot busy(w);
        EXPECT_TRUE(LoadBot(busy.bot, part)) << seed.name;
        // The seed dead.bin is the one expected to hide the bot; the others must leave it shown.
        EXPECT_EQ(busy.bot.IsHidden(), seed.name == "dead.bin") << seed.name;
    }
}

// The woods' bots' records (the in-process woods checkpoint test writes them) load into the fuzz
// target's bot whole, so that the target starts past the record's checks from them too.
TEST(AIBotSave, TheWoodsSeedsOfTheFuzzCorpusLoadIntoTheTargetsBot)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "fuzz/corpus/ai_bot_state")) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test.
        if (name.rfind("woods_", 0) != 0) continue;
        const std::vector<uint8_t> bytes = CommittedSeed("ai_bot_state", name);
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(bytes.data(), bytes.size(), part)) << name;
        BotWorld w;
        BusyBot busy(w);
        EXPECT_TRUE(LoadBot(busy.bot, part)) << name;
        EXPECT_FALSE(busy.bot.IsHidden()) << name << ": a shown bot's whole record";
        ++seeds;
    }
    // The loop would pass without checking anything if no file matched, so a minimum number of
    // seeds is required.
    EXPECT_GE(seeds, 4);
}

}  // namespace
}  // namespace tvk::test
