// The title's block of a checkpoint ("GameDependent"): the shared generator's state comes back, so
// a restored level draws what the saved run would have drawn next. The state read is held while
// the loader goes on drawing and takes effect when the checkpoint is reported loaded; a restore
// that fails, or a new load, drops it. An empty block (a checkpoint from before the title kept
// one) changes nothing; a block cut anywhere or holding an index outside the generator's table is
// refused with nothing held and the generator unchanged. After the generator the block lists the
// actors' motion: a block that ends with the generator (written before the title kept it) still
// restores the generator, a list cut short or holding a record out of range is refused, and a
// record whose actor is gone is passed over. The emitters' colours follow the motion: a block that
// ends with the motion still loads, a list cut short or holding a value that is not finite is
// refused with nothing held, and a record with no emitter to take it is passed over. The voices'
// timing follows the colours alike, its slots and indices checked against their ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "GameDependent_Talvek.h"
#include "ai/behaviour/AIBotVoices.h"
#include "base/ByteOrder.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// The next draws of a copy of the generator, leaving it as it is.
std::vector<uint32_t> NextDraws(const RndGenMersenne& generator, int count = 4)
{
    RndGenMersenne copy = generator;
    std::vector<uint32_t> draws;
    for (int i = 0; i < count; ++i) draws.push_back(copy.Rand());
    return draws;
}

bool Load(GameDependent_Talvek& rules, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return rules.LoadState(stream); });
}

// A block saved part way through a seeded sequence (the index away from its seeding value).
SavedPart SavedMidSequence(GameDependent_Talvek& rules)
{
    g_global_rnd.Seed(3);
    for (int i = 0; i < 1000; ++i) g_global_rnd.Rand();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return rules.SaveState(stream); }, &ok);
    EXPECT_TRUE(ok);
    return part;
}

// The numbers the rest of a load draws after the block.
void DrawAsTheLoaderGoesOn()
{
    for (int i = 0; i < 50; ++i) g_global_rnd.Rand();
}

TEST(TitleCheckpointState, TheGeneratorGoesOnWithTheSavedSequenceOnceTheCheckpointIsLoaded)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    ASSERT_EQ(part.data.size(), size_t(RndGenMersenne::kStateSize + 1) * 4 + 12)
        << "the words, the index, then a motion list, an emitter list and a voice list (empty without a world)";
    const std::vector<uint32_t> expected = NextDraws(g_global_rnd);

    g_global_rnd.Seed(99);
    const std::vector<uint32_t> loading = NextDraws(g_global_rnd);
    ASSERT_TRUE(Load(rules, part, part.data));
    EXPECT_EQ(NextDraws(g_global_rnd), loading) << "the rest of the load draws on from its own sequence";
    DrawAsTheLoaderGoesOn();
    rules.OnEvent("OnLoadCheckpoint", nullptr);
    EXPECT_EQ(NextDraws(g_global_rnd), expected) << "the load's draws are not taken from the saved sequence";

    // Taken once: a later report of a loaded checkpoint without a block of its own changes nothing.
    DrawAsTheLoaderGoesOn();
    const std::vector<uint32_t> later = NextDraws(g_global_rnd);
    rules.OnEvent("OnLoadCheckpoint", nullptr);
    EXPECT_EQ(NextDraws(g_global_rnd), later);
}

TEST(TitleCheckpointState, ARestoreThatFailsOrANewLoadDropsTheStateRead)
{
    struct Case {
        const char* what;
        std::function<void(GameDependent_Talvek&)> before_report;
    };
    const Case cases[] = {
        {"the restore failed: the level is loaded again without it",
         [](GameDependent_Talvek& rules) { rules.OnEvent("OnLevelBegin", nullptr); }},
        {"the load gave way to a new one", [](GameDependent_Talvek& rules) { rules.OnLoadingTask("maps\\demo\\woods.qew"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameDependent_Talvek rules;
        const SavedPart part = SavedMidSequence(rules);
        g_global_rnd.Seed(5);
        ASSERT_TRUE(Load(rules, part, part.data));
        c.before_report(rules);
        DrawAsTheLoaderGoesOn();
        const std::vector<uint32_t> before = NextDraws(g_global_rnd);
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        EXPECT_EQ(NextDraws(g_global_rnd), before);
    }
}

TEST(TitleCheckpointState, AnEmptyBlockChangesNothingAndACutOrABadIndexIsRefusedWithNothingApplied)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    g_global_rnd.Seed(42);
    const std::vector<uint32_t> before = NextDraws(g_global_rnd);
    // The generator after a load of `data` and the report that a checkpoint was loaded.
    const auto loaded = [&](const std::vector<uint8_t>& data, bool* ok) {
        *ok = Load(rules, part, data);
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        return NextDraws(g_global_rnd);
    };

    bool ok = false;
    EXPECT_EQ(loaded({}, &ok), before);
    EXPECT_TRUE(ok) << "a checkpoint from before the title kept a block";
    for (size_t length = 1; length < part.data.size(); length += (length < 8 ? 1 : 97)) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(loaded(cut, &ok), before) << "cut at " << length << " changed the generator";
        EXPECT_FALSE(ok) << "cut at " << length;
    }
    const std::vector<uint8_t> last(part.data.begin(), part.data.end() - 1);
    EXPECT_EQ(loaded(last, &ok), before);
    EXPECT_FALSE(ok);

    for (uint32_t index : {uint32_t(RndGenMersenne::kStateSize), 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = part.data;
        StoreLE32(bad.data() + RndGenMersenne::kStateSize * 4, index);
        EXPECT_EQ(loaded(bad, &ok), before) << "index " << index;
        EXPECT_FALSE(ok) << "index " << index;
    }
}

// The three empty lists that end a block saved without a world, and the last two.
constexpr size_t kEmptyLists = 12;
constexpr size_t kColoursAndVoices = 8;

void AddWord(std::vector<uint8_t>& data, uint32_t word)
{
    data.resize(data.size() + 4);
    StoreLE32(data.data() + data.size() - 4, word);
}

// A block that ends with a motion list holding one record for the actor of the id, with the ground
// state given (written before the title kept the emitters' colours).
std::vector<uint8_t> WithOneMotionRecord(const SavedPart& part, uint32_t id, int32_t ground_state)
{
    std::vector<uint8_t> data(part.data.begin(), part.data.end() - kEmptyLists);
    const auto add = [&](uint32_t word) { AddWord(data, word); };
    add(1);
    add(id);
    // Two velocities, the capsule's start velocity, the body's centre and velocity: 14 floats of 0.
    for (int i = 0; i < 14; ++i) add(0);
    add(uint32_t(ground_state));
    return data;
}

TEST(TitleCheckpointState, TheMotionListIsReadWholeAndAnOlderBlockWithoutItStillRestoresTheGenerator)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    const std::vector<uint32_t> saved = NextDraws(g_global_rnd);
    // The generator after a load of `data` and the report that a checkpoint was loaded.
    const auto loaded = [&](const std::vector<uint8_t>& data, bool* ok) {
        g_global_rnd.Seed(17);
        *ok = Load(rules, part, data);
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        return NextDraws(g_global_rnd);
    };
    g_global_rnd.Seed(17);
    const std::vector<uint32_t> unchanged = NextDraws(g_global_rnd);

    bool ok = false;
    const std::vector<uint8_t> older(part.data.begin(), part.data.end() - kEmptyLists);
    EXPECT_EQ(loaded(older, &ok), saved);
    EXPECT_TRUE(ok) << "a block that ends with the generator";
    EXPECT_EQ(loaded(WithOneMotionRecord(part, 4242, 0), &ok), saved);
    EXPECT_TRUE(ok) << "a record whose actor is gone is passed over";

    const std::vector<uint8_t> whole = WithOneMotionRecord(part, 4242, 0);
    for (size_t length = older.size() + 1; length < whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(loaded(cut, &ok), unchanged) << "cut at " << length << " held the generator";
        EXPECT_FALSE(ok) << "cut at " << length;
    }
    EXPECT_EQ(loaded(WithOneMotionRecord(part, 4242, 9), &ok), unchanged);
    EXPECT_FALSE(ok) << "a ground state out of range";
}

// The woods' blocks of the fuzz corpus (the in-process woods checkpoint test writes them) load
// whole, so that the target starts past the block's checks from them: the motion list's records,
// their actors gone here, are passed over, and the older block restores the generator alone.
TEST(TitleCheckpointState, TheWoodsSeedsOfTheFuzzCorpusLoadWhole)
{
    const SavedPart part;
    for (const char* name : {"woods_shot.bin", "woods_generator_only.bin"}) {
        const std::vector<uint8_t> block = CommittedSeed("game_dependent", name);
        ASSERT_GE(block.size(), size_t(RndGenMersenne::kStateSize + 1) * 4) << name;
        GameDependent_Talvek rules;
        g_global_rnd.Seed(11);
        const std::vector<uint32_t> unchanged = NextDraws(g_global_rnd);
        EXPECT_TRUE(Load(rules, part, block)) << name;
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        EXPECT_NE(NextDraws(g_global_rnd), unchanged) << name << ": the saved generator comes back";
    }
}

// A whole block whose emitter list holds one record: an owner's id, a file's CRC, the time until
// the emitter takes its lights' colour again and the colour.
std::vector<uint8_t> WithOneEmitterRecord(const SavedPart& part, const float (&values)[5])
{
    std::vector<uint8_t> data(part.data.begin(), part.data.end() - kColoursAndVoices);
    AddWord(data, 1);
    AddWord(data, 4242);
    AddWord(data, 0x1234u);
    for (float value : values) {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        AddWord(data, word);
    }
    return data;
}

TEST(TitleCheckpointState, TheEmitterListIsReadWholeAndABlockEndingWithTheMotionStillLoads)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    const std::vector<uint32_t> saved = NextDraws(g_global_rnd);
    const auto loaded = [&](const std::vector<uint8_t>& data, bool* ok) {
        g_global_rnd.Seed(23);
        *ok = Load(rules, part, data);
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        return NextDraws(g_global_rnd);
    };
    g_global_rnd.Seed(23);
    const std::vector<uint32_t> unchanged = NextDraws(g_global_rnd);

    bool ok = false;
    EXPECT_EQ(loaded(std::vector<uint8_t>(part.data.begin(), part.data.end() - kColoursAndVoices), &ok), saved);
    EXPECT_TRUE(ok) << "a block that ends with the motion list";
    const std::vector<uint8_t> whole = WithOneEmitterRecord(part, {1.5f, 0.2f, 0.3f, 0.4f, 1.0f});
    EXPECT_EQ(loaded(whole, &ok), saved);
    EXPECT_TRUE(ok) << "a record with no emitter to take it is passed over";

    for (size_t length = part.data.size() - kColoursAndVoices + 1; length < whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(loaded(cut, &ok), unchanged) << "cut at " << length << " held the generator";
        EXPECT_FALSE(ok) << "cut at " << length;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int field = 0; field < 5; ++field) {
        for (float bad : {nan, inf, -inf}) {
            float values[5] = {1.5f, 0.2f, 0.3f, 0.4f, 1.0f};
            values[field] = bad;
            EXPECT_EQ(loaded(WithOneEmitterRecord(part, values), &ok), unchanged) << "field " << field;
            EXPECT_FALSE(ok) << "field " << field << " not finite";
        }
    }
}

// A whole block whose voice list holds the timing: three times, the last record picked, eight kinds
// last started (type, class, team, time), their next slot, sixteen voices and their next slot.
struct VoiceWords {
    float times[3] = {2.5f, 3.0f, 0.4f};
    int32_t last_picked = 3;
    int32_t kind[3] = {1, 4, 7};
    float kind_start = 12.0f;
    int32_t filter_position = 7;
    int32_t voice = -1;
    int32_t history_position = 15;
};

std::vector<uint8_t> WithVoiceTiming(const SavedPart& part, const VoiceWords& v)
{
    std::vector<uint8_t> data(part.data.begin(), part.data.end() - 4);
    const auto add_float = [&](float value) {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        AddWord(data, word);
    };
    AddWord(data, 1);
    for (float time : v.times) add_float(time);
    AddWord(data, uint32_t(v.last_picked));
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 3; ++j) AddWord(data, uint32_t(v.kind[j]));
        add_float(v.kind_start);
    }
    AddWord(data, uint32_t(v.filter_position));
    for (int i = 0; i < 16; ++i) AddWord(data, uint32_t(v.voice));
    AddWord(data, uint32_t(v.history_position));
    return data;
}

TEST(TitleCheckpointState, TheVoiceTimingIsReadWholeAndABlockEndingWithTheColoursStillLoads)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    const std::vector<uint32_t> saved = NextDraws(g_global_rnd);
    const auto loaded = [&](const std::vector<uint8_t>& data, bool* ok) {
        g_global_rnd.Seed(29);
        *ok = Load(rules, part, data);
        rules.OnEvent("OnLoadCheckpoint", nullptr);
        return NextDraws(g_global_rnd);
    };
    g_global_rnd.Seed(29);
    const std::vector<uint32_t> unchanged = NextDraws(g_global_rnd);

    bool ok = false;
    EXPECT_EQ(loaded(std::vector<uint8_t>(part.data.begin(), part.data.end() - 4), &ok), saved);
    EXPECT_TRUE(ok) << "a block that ends with the emitters' colours";
    const std::vector<uint8_t> whole = WithVoiceTiming(part, {});
    EXPECT_EQ(loaded(whole, &ok), saved);
    EXPECT_TRUE(ok) << "the timing, with no AI manager to take it";
    for (size_t length = part.data.size() - 4 + 1; length < whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(loaded(cut, &ok), unchanged) << "cut at " << length << " held the generator";
        EXPECT_FALSE(ok) << "cut at " << length;
    }
    struct Bad {
        const char* what;
        void (*spoil)(VoiceWords&);
    };
    const Bad bad[] = {
        {"a timer not finite", [](VoiceWords& v) { v.times[0] = std::numeric_limits<float>::quiet_NaN(); }},
        {"a yell timer not finite", [](VoiceWords& v) { v.times[2] = std::numeric_limits<float>::infinity(); }},
        {"a kind's start not finite", [](VoiceWords& v) { v.kind_start = std::numeric_limits<float>::quiet_NaN(); }},
        {"a record below none", [](VoiceWords& v) { v.last_picked = -2; }},
        {"a class beyond any", [](VoiceWords& v) { v.kind[1] = AIBotVoices::kAnyClass + 1; }},
        {"a team beyond any", [](VoiceWords& v) { v.kind[2] = AIBotVoices::kAnyTeam + 1; }},
        {"the kinds' slot past the end", [](VoiceWords& v) { v.filter_position = AIBotVoices::kFilterEntries; }},
        {"a voice below none", [](VoiceWords& v) { v.voice = -2; }},
        {"the voices' slot past the end", [](VoiceWords& v) { v.history_position = AIBotVoices::kHistoryEntries; }},
        {"the voices' slot negative", [](VoiceWords& v) { v.history_position = -1; }},
    };
    for (const Bad& b : bad) {
        VoiceWords words;
        b.spoil(words);
        EXPECT_EQ(loaded(WithVoiceTiming(part, words), &ok), unchanged) << b.what;
        EXPECT_FALSE(ok) << b.what;
    }
    std::vector<uint8_t> two = WithVoiceTiming(part, {});
    StoreLE32(two.data() + part.data.size() - 4, 2);
    EXPECT_EQ(loaded(two, &ok), unchanged);
    EXPECT_FALSE(ok) << "a count of two";
}

TEST(TitleCheckpointState, AStreamWithoutRoomFailsTheSave)
{
    GameDependent_Talvek rules;
    std::vector<uint8_t> buffer(RndGenMersenne::kStateSize * 4);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_FALSE(rules.SaveState(stream)) << "room for the words but not the index";
}

}  // namespace
}  // namespace tvk::test
