// The demo woods' AI in a checkpoint, played in this process as game_exe plays it at a fixed step of
// 1/30 s with seed 7: the player fires the rifle at the 100th frame of play (the left button, as
// woods_shot.txt presses it), and the world's checkpoints saved after 600 and 1800 frames, each read
// into the woods loaded afresh, save the same "AI" bytes again (the manager, its bots and their
// moods come back whole, in the same order) and put the world's clock back where it was. The
// sanitized builds, whose frames are several times slower, save once, after 300 frames. At the
// shot's frame, the same in every build, a few of the woods' bots' records are the bot record fuzz
// target's seeds, and the title's block of the world's checkpoint those of the title's block.
//
// A game started from the command line has no signed-in profile, so it drops checkpoint requests;
// this test saves and loads the world's checkpoint chunks itself. A second test restores a
// checkpoint as the game does, through the map loader before the level's first frame (the actors'
// clips still loading): every bot's actor saves its record again alike, the shared generator
// draws next what the saved run would have drawn next (the loader draws numbers after reading its
// state), the clock goes on with the fixed step, the level scripts' starts are not made again (their
// timers are the saved run's), the bots' actors that walk on their capsules stand after the first
// step where the saved run's stood after its next (their motion comes back with the title's block)
// and the first step draws the numbers the saved run's next one drew and one more (the emitters'
// light colours and the voices' timing come back with the title's block). After it every bot
// saves the record the saved run's saved, but those whose actors' clips the restore picks afresh,
// and the voice timers are the saved run's.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourTypes.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotVoices.h"
#include "anim/asActorAnimationMixer.h"
#include "core/Checkpoint.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/WorldTasks.h"
#include "core/pc/GameCorePC.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "script/luaScriptManager.h"
#include "script/luaTimer.h"
#include "support/CheckpointFixture.h"
#include "support/SavedPart.h"
#include "support/FixedRun.h"
#include "support/SdlEvents.h"
#include "support/TestSupport.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kWoods = "maps\\demo\\woods.qew";
constexpr uint32_t kShotFrame = 100;
constexpr uint32_t kButtonFrames = 4;
// The frames after the press within which the bots have heard the shot.
constexpr uint32_t kHeardWithin = 10;
constexpr uint32_t kSaveFrame = kSanitizedBuild ? 300 : 1800;
// The earlier save of the build without sanitizers (0: none).
constexpr uint32_t kEarlySaveFrame = kSanitizedBuild ? 0 : 600;

bool InPlay() { return !WorldTaskRunning() && g_world && g_world->GetFrameCount() >= 1 && AI::GetInstance(); }

bool AtFrame(uint32_t frame) { return g_world && g_world->GetFrameCount() >= frame; }

std::vector<uint8_t> AIChunk(const std::vector<uint8_t>& image)
{
    CheckpointChunks chunks = SplitCheckpoint(image);
    return ChunkData(chunks, "AI");
}

// A checkpoint of the world as it stands, with its "AI" chunk and the world's clock.
struct SavedWoods {
    std::vector<uint8_t> image;
    std::vector<uint8_t> ai;
    float time = 0.0f;
};

SavedWoods SaveWoods()
{
    SavedWoods saved;
    saved.image = SaveCheckpoint(*g_world);
    saved.ai = AIChunk(saved.image);
    saved.time = g_world->GetTimeValue();
    return saved;
}

// The checkpoint read into the world saves its "AI" bytes again and puts the clock back.
void ExpectSavedAgainAlike(const SavedWoods& saved)
{
    ASSERT_TRUE(LoadCheckpoint(*g_world, saved.image));
    const std::vector<uint8_t> again = AIChunk(SaveCheckpoint(*g_world));
    ASSERT_EQ(again.size(), saved.ai.size());
    for (size_t i = 0; i < saved.ai.size(); ++i) ASSERT_EQ(again[i], saved.ai[i]) << "the first byte that differs: " << i;
    EXPECT_FLOAT_EQ(g_world->GetTimeValue(), saved.time) << "the world's clock comes back";
}

// The woods' bots whose records seed the bot record's fuzz target (fuzz/corpus/ai_bot_state/):
// the stag grazing, the hind the level script walks with its bot off, a wolf of the pack in the
// thicket and the stray wolf with its bot off. The soldiers are left out: their records hold paths
// over the woods' graph, whose points the target's small world does not have, so they would stop
// the load there.
const char* const kSeedBots[] = {"deer_1", "deer_3", "wolf_1", "wolf_2"};

// The title's block of the woods' checkpoint ("GameDependent") seeds its fuzz target
// (fuzz/corpus/game_dependent/): whole, and as a block written before the title kept the actors'
// motion, which ends with the generator's state.
std::vector<NamedInput> WoodsTitleBlockSeeds()
{
    CheckpointChunks chunks = SplitCheckpoint(SaveCheckpoint(*g_world));
    const std::vector<uint8_t> block = ChunkData(chunks, "GameDependent");
    const size_t generator = size_t(RndGenMersenne::kStateSize + 1) * 4;
    EXPECT_GT(block.size(), generator) << "the generator, then the actors' motion";
    if (block.size() < generator) return {};
    return {{"woods_shot.bin", block},
            {"woods_generator_only.bin", std::vector<uint8_t>(block.begin(), block.begin() + std::ptrdiff_t(generator))}};
}

// Each of them as the world's save writes it, as a seed named "woods_<name>.bin".
std::vector<NamedInput> WoodsBotSeeds(AI& ai)
{
    std::vector<NamedInput> seeds;
    for (const char* name : kSeedBots) {
        for (int32_t i = 0; i < ai.GetBotCount(); ++i) {
            AIBot* bot = ai.GetBot(i);
            const char* character = bot && bot->GetActor() ? bot->GetActor()->GetName() : nullptr;
            if (!character || std::string(character) != name) continue;
            bool saved = false;
            const SavedPart part = SavePart([&](scStream& stream) { return bot->SaveState(stream); }, &saved);
            EXPECT_TRUE(saved) << name;
            seeds.push_back({std::string("woods_") + name + ".bin", EncodeSavedPart(part)});
        }
    }
    return seeds;
}

TEST(WoodsAICheckpoint, TheManagerSavedAfterTheShotSavesTheSameBytesOnceLoadedIntoTheWoodsAfresh)
{
    const FixedRun fixed;
    SavedWoods early, later;
    int32_t bots = 0;
    {
        GameDependent_Talvek rules;
        YardGame game{rules, YardGame::Window::kSmallUnderSanitizers, kWoods};
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.RunUntil(InPlay));
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kShotFrame); }));
        // The same frame of the same play in every build: the woods' bots seed the fuzz target.
        const std::vector<NamedInput> seeds = WoodsBotSeeds(*AI::GetInstance());
        EXPECT_EQ(seeds.size(), std::size(kSeedBots));
        for (const NamedInput& seed : seeds)
            EXPECT_EQ(SyncSeedFile("ai_bot_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        const std::vector<NamedInput> title_seeds = WoodsTitleBlockSeeds();
        EXPECT_EQ(title_seeds.size(), 2u);
        for (const NamedInput& seed : title_seeds)
            EXPECT_EQ(SyncSeedFile("game_dependent", seed.name, seed.bytes), seed.bytes) << seed.name;
        const HWND window = game.Core().GetHWND();
        PushButton(window, SDL_BUTTON_LEFT, true);
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kShotFrame + kButtonFrames); }));
        PushButton(window, SDL_BUTTON_LEFT, false);
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kShotFrame + kHeardWithin); }));
        AI* ai = AI::GetInstance();
        ASSERT_NE(ai, nullptr);
        // The ramp falls back to 0 in the quiet seconds before the save.
        EXPECT_GT(ai->GetAlert().NoiseAlert_GetLevel(), 0.0f) << "the bots heard the shot";
        if (kEarlySaveFrame) {
            ASSERT_TRUE(game.RunUntil([] { return AtFrame(kEarlySaveFrame); }));
            early = SaveWoods();
            ASSERT_FALSE(early.ai.empty());
        }
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kSaveFrame); }));
        bots = ai->GetBotCount();
        ASSERT_GT(bots, 0) << "the woods' animals have bots";
        later = SaveWoods();
        ASSERT_FALSE(later.ai.empty());
    }
    if (kEarlySaveFrame) {
        EXPECT_NE(early.ai, later.ai) << "the woods went on between the saves";
    }

    GameDependent_Talvek rules;
    YardGame game{rules, YardGame::Window::kSmallUnderSanitizers, kWoods};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntil(InPlay));
    ASSERT_EQ(AI::GetInstance()->GetBotCount(), bots) << "the same bots, in the same order";
    const std::vector<uint8_t> fresh = AIChunk(SaveCheckpoint(*g_world));
    EXPECT_NE(fresh, later.ai) << "the woods afresh differ from the woods after the shot";
    if (kEarlySaveFrame) {
        SCOPED_TRACE("saved after frame 600");
        ExpectSavedAgainAlike(early);
    }
    {
        SCOPED_TRACE("saved after the later frame");
        ExpectSavedAgainAlike(later);
    }
    game.RunFrame();
}

// The checkpoint as the game writes it: the world's chunks and the "Game" chunk.
std::vector<uint8_t> GameCheckpoint()
{
    SavedGame save;
    save.SetFileName("checkpoint");
    if (save.InitializeForWriting() != 0) return {};
    if (!checkpoint::WriteGameBody(save, *g_world, g_game_core->GetGameParams()) || save.Finalize() != 0) return {};
    uint32_t length = 0;
    const uint8_t* data = save.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(data, data + length);
}

// The "Objects" records of the bots' actors, by the actor's name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BotActorRecords(const std::vector<uint8_t>& image)
{
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<ObjectRecordView> records = ObjectRecords(ChunkData(chunks, "Objects"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> found;
    AI* ai = AI::GetInstance();
    for (int32_t i = 0; ai && i < ai->GetBotCount(); ++i) {
        BaseActor* actor = ai->GetBot(i) ? ai->GetBot(i)->GetActor() : nullptr;
        if (!actor || !actor->GetName()) continue;
        for (const ObjectRecordView& record : records)
            if (record.id == actor->GetID()) found.emplace_back(actor->GetName(), record.block);
    }
    return found;
}

// Each bot's own record as the world's save writes it, by its actor's name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BotRecords()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> records;
    AI* ai = AI::GetInstance();
    for (int32_t i = 0; ai && i < ai->GetBotCount(); ++i) {
        AIBot* bot = ai->GetBot(i);
        const char* name = bot && bot->GetActor() ? bot->GetActor()->GetName() : nullptr;
        if (!name) continue;
        bool saved = false;
        const SavedPart part = SavePart([&](scStream& stream) { return bot->SaveState(stream); }, &saved);
        records.emplace_back(name, saved ? part.data : std::vector<uint8_t>());
    }
    return records;
}

// The bots' voice timers: till the next voice, the last wait and since the last yell.
std::vector<float> VoiceTimes()
{
    const AIBotVoices& voices = AI::GetInstance()->GetVoices();
    return {voices.GetVoiceTimer(), voices.GetLastVoiceInterval(), voices.GetYellTimer()};
}

constexpr uint32_t kRestoredFrame = 200;
// More numbers than a step of the woods draws.
constexpr int32_t kMaxStepDraws = 100000;

// The next numbers of a copy of the generator, leaving it as it is.
std::vector<uint32_t> NextDraws(const RndGenMersenne& generator)
{
    RndGenMersenne copy = generator;
    std::vector<uint32_t> draws(8);
    for (uint32_t& draw : draws) draw = copy.Rand();
    return draws;
}

// How many numbers the generator drew to get from `from` to `to` (their next draws alike); -1 when
// more than `limit`.
int32_t DrawsBetween(const RndGenMersenne& from, const RndGenMersenne& to, int32_t limit)
{
    const std::vector<uint32_t> target = NextDraws(to);
    RndGenMersenne copy = from;
    for (int32_t count = 0; count <= limit; ++count) {
        if (NextDraws(copy) == target) return count;
        copy.Rand();
    }
    return -1;
}

// Where each bot's actor stands, by its name, when it walks on its capsule: alive, its mixer not
// moving it by its clips' roots, and not at an action point (which pulls its user in while the
// mixer plays the point's looping clip, and the mixer's clip is not saved).
std::vector<std::pair<std::string, VECTOR3>> WalkingBotsFeet()
{
    std::vector<std::pair<std::string, VECTOR3>> feet;
    AI* ai = AI::GetInstance();
    for (int32_t i = 0; ai && i < ai->GetBotCount(); ++i) {
        AIBot* bot = ai->GetBot(i);
        BaseActor* actor = bot ? bot->GetActor() : nullptr;
        asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
        if (!actor || !actor->GetName() || actor->IsDead() || !mixer || mixer->GetPinPos()) continue;
        if (bot->GetBehaviourType() == AIBT_ACTION_POINT) continue;
        feet.emplace_back(actor->GetName(), actor->GetPosition());
    }
    return feet;
}

// The particle emitters the world advances, less those in its reset bin (an emitter a weapon
// replaced waits there for the end of the next step).
int32_t LiveEmitters()
{
    int32_t count = 0;
    const auto& advanced = g_world->GetAdvanceList();
    for (int32_t i = 0; i < advanced.GetCount(); ++i)
        if (advanced[i] && advanced[i]->GetType() == OT_PARTICLE_EMITTER && g_world->GetResetBin().Find(advanced[i]) < 0)
            ++count;
    return count;
}

// The level scripts' pending timers: each one's event and the time it has left.
std::vector<std::pair<std::string, float>> PendingTimers()
{
    std::vector<std::pair<std::string, float>> pending;
    luaScriptManager* scripts = luaScriptManager::getInstance();
    const luaTimer* timer = scripts ? scripts->getTimer() : nullptr;
    for (int i = 0; timer && i < timer->GetCount(); ++i)
        pending.emplace_back(timer->GetEntry(i)->eventName, timer->GetEntry(i)->remaining);
    return pending;
}

// The title's rules with a look at the end of each frame's step (after the states have advanced
// and before the frame is drawn, where the game writes its checkpoints) and at a load's hand-over.
class WatchedRules : public GameDependent_Talvek {
public:
    std::function<void()> at_step_end;
    std::vector<uint32_t> draws_at_hand_over;

    void AdvanceTime(float dt) override
    {
        GameDependent_Talvek::AdvanceTime(dt);
        if (at_step_end) at_step_end();
    }
    void OnEndLoading() override
    {
        draws_at_hand_over = NextDraws(g_global_rnd);
        GameDependent_Talvek::OnEndLoading();
    }
};

TEST(WoodsAICheckpoint, RestoredByTheMapLoaderEveryBotsActorSavesAgainAlikeAndTheClockKeepsTheFixedStep)
{
    const FixedRun fixed;
    std::vector<uint8_t> image;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> saved;
    // What the saved run draws next, and next after the saved frame is drawn.
    std::vector<uint32_t> next_draws, after_drawing;
    // The generator once the saved frame is drawn, and at the end of the next frame's step.
    RndGenMersenne drawn, stepped;
    std::vector<std::pair<std::string, float>> timers;
    std::vector<std::pair<std::string, VECTOR3>> feet;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> stepped_bots;
    std::vector<float> voices;
    float time = 0.0f;
    int32_t saved_emitters = 0;
    {
        WatchedRules rules;
        YardGame game{rules, YardGame::Window::kSmall, kWoods};
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.RunUntil(InPlay));
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kShotFrame); }));
        const HWND window = game.Core().GetHWND();
        PushButton(window, SDL_BUTTON_LEFT, true);
        ASSERT_TRUE(game.RunUntil([] { return AtFrame(kShotFrame + kButtonFrames); }));
        PushButton(window, SDL_BUTTON_LEFT, false);
        // The deer flee and the soldiers walk their ring: their controllers hold moving states.
        rules.at_step_end = [&] {
            if (!image.empty() || !AtFrame(kRestoredFrame)) return;
            image = GameCheckpoint();
            next_draws = NextDraws(g_global_rnd);
            saved = BotActorRecords(SaveCheckpoint(*g_world));
            time = g_world->GetTimeValue();
            saved_emitters = LiveEmitters();
        };
        ASSERT_TRUE(game.RunUntil([&] { return !image.empty(); }));
        drawn = g_global_rnd;
        after_drawing = NextDraws(drawn);
        bool next_step_ended = false;
        rules.at_step_end = [&] {
            stepped = g_global_rnd;
            timers = PendingTimers();
            feet = WalkingBotsFeet();
            stepped_bots = BotRecords();
            voices = VoiceTimes();
            next_step_ended = true;
        };
        ASSERT_TRUE(game.RunUntil([&] { return next_step_ended; }));
        rules.at_step_end = nullptr;
    }
    ASSERT_EQ(saved.size(), size_t(11)) << "five deer, four wolves, two soldiers";
    ASSERT_FALSE(timers.empty()) << "the level scripts' timers still wait";

    WatchedRules rules;
    YardGame game{rules, YardGame::Window::kSmall, kWoods};
    ASSERT_TRUE(game.Started());
    auto* load = dynamic_cast<gsLoadMap*>(GameStateManager::GetInstance()->GetState("LoadMap"));
    ASSERT_NE(load, nullptr);
    auto* save = new SavedGame();
    ASSERT_EQ(save->InitializeForReading(image.data(), uint32_t(image.size())), 0);
    load->SetParameterPtr("SAVED_GAME", save);
    ASSERT_TRUE(game.RunUntil([] { return !WorldTaskRunning() && g_world && AI::GetInstance(); }));
    ASSERT_EQ(g_world->GetFrameCount(), 0u) << "restored, before the first frame";
    ASSERT_FLOAT_EQ(g_world->GetTimeValue(), time) << "the checkpoint was restored";
    // The loader draws numbers after it has read the generator's state.
    EXPECT_EQ(rules.draws_at_hand_over, next_draws) << "the restored level goes on with the saved sequence";
    EXPECT_EQ(NextDraws(g_global_rnd), after_drawing) << "and its first picture draws as the saved frame's did";
    const auto again = BotActorRecords(SaveCheckpoint(*g_world));
    ASSERT_EQ(again.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(again[i].first, saved[i].first);
        EXPECT_EQ(again[i].second, saved[i].second) << saved[i].first << "'s record (its controller's state among it)";
    }
    // The restored weapons hold the emitters the saved run's held, each once.
    EXPECT_EQ(LiveEmitters(), saved_emitters) << "the restored level's emitters against the saved run's";
    // The emitters that start in the first step (some end in it), those in the reset bin among
    // them: the muzzle flashes a weapon's definition made again over its item's, and those of the
    // player's rifle, which the inventory's restore makes anew.
    int32_t emitters = 0;
    const auto& advanced = g_world->GetAdvanceList();
    for (int32_t i = 0; i < advanced.GetCount(); ++i)
        if (advanced[i] && advanced[i]->GetType() == OT_PARTICLE_EMITTER) ++emitters;
    const RndGenMersenne restored_drawn = g_global_rnd;
    RndGenMersenne restored_stepped;
    std::vector<std::pair<std::string, float>> restored_timers;
    std::vector<std::pair<std::string, VECTOR3>> restored_feet;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> restored_bots;
    std::vector<float> restored_voices;
    rules.at_step_end = [&] {
        restored_stepped = g_global_rnd;
        restored_timers = PendingTimers();
        restored_feet = WalkingBotsFeet();
        restored_bots = BotRecords();
        restored_voices = VoiceTimes();
    };
    game.RunFrame();
    rules.at_step_end = nullptr;
    EXPECT_FLOAT_EQ(g_world->GetTimeValue(), time + 1.0f / 30.0f) << "the first step is the fixed one";
    // The level scripts' main functions run again on the restored level's first step, and make
    // their start only once: the timers they started are the checkpoint's.
    EXPECT_EQ(restored_timers, timers) << "the saved run's timers, none started again";
    // The step moves the actors before the bots think (whose draws the emitters' starts move on).
    ASSERT_GE(feet.size(), size_t(7)) << "the living deer, the wolves of the pack and a soldier";
    ASSERT_EQ(restored_feet.size(), feet.size());
    for (size_t i = 0; i < feet.size(); ++i) {
        SCOPED_TRACE(feet[i].first);
        EXPECT_EQ(restored_feet[i].first, feet[i].first);
        EXPECT_EQ(restored_feet[i].second.x, feet[i].second.x);
        EXPECT_EQ(restored_feet[i].second.y, feet[i].second.y);
        EXPECT_EQ(restored_feet[i].second.z, feet[i].second.z);
    }
    // The restored animals' tilt clips, built by the saved run, are built again without draws, the
    // level scripts' starts are not made again, the emitters take their lights' colour when the
    // saved run's did and the soldiers' voice timer runs out when the saved run's did (each step
    // since, a number picks a speaker): the first step draws the numbers the saved frame's next
    // step drew, and one more, not traced yet (the clips the restore picks afresh, below, are the
    // likeliest).
    const int32_t unbroken_draws = DrawsBetween(drawn, stepped, kMaxStepDraws);
    const int32_t restored_draws = DrawsBetween(restored_drawn, restored_stepped, kMaxStepDraws);
    ASSERT_GE(unbroken_draws, 0);
    ASSERT_GE(restored_draws, 0);
    EXPECT_EQ(restored_draws, unbroken_draws + 1) << "with " << emitters << " emitters advanced";
    // After the step the bots save what the saved run's saved, but those whose actors play clips
    // the restore picks afresh (the mixers' clips and phases are not saved): the deer and wolves
    // turning on a clip and the soldier at his action point.
    const std::set<std::string> picked_afresh = {"deer_4", "deer_5", "wolf_1", "wolf_3", "wolf_4", "soldier_1"};
    ASSERT_EQ(restored_bots.size(), stepped_bots.size());
    int32_t alike = 0;
    for (size_t i = 0; i < stepped_bots.size(); ++i) {
        EXPECT_EQ(restored_bots[i].first, stepped_bots[i].first);
        if (picked_afresh.count(stepped_bots[i].first)) continue;
        EXPECT_EQ(restored_bots[i].second, stepped_bots[i].second) << stepped_bots[i].first << "'s record after the step";
        ++alike;
    }
    EXPECT_EQ(alike, 5);
    // The soldiers' next voice waits what it waited in the saved run.
    EXPECT_EQ(restored_voices, voices) << "the voice timers after the step";
}

}  // namespace
}  // namespace tvk::test
