// A frame of the AI against the navigation queries it makes.
//   ai_frame/50_bots_woods   50 bots on the woods' path graph (the built demo level's chunk, so the
//                            demo data must be built): 20 deer (the deer's AI file: grazing and
//                            wandering on random paths), 15 wolves (the wolf's AI file: roaming
//                            predators) and 15 soldiers (the soldier's AI file) ordered from point
//                            to point of a patrol ring of action points, as a level script orders
//                            them. The characters are actors of the test world with the AI
//                            controller (the animals with the animals' object type, which the high
//                            level reads); the manager makes their bots at `Initialize` with their
//                            files' moods, as a level start does; the player watches from far off.
//                            Ours: `AI::AdvanceTime` at 1/30 s, one frame an iteration, 600 frames
//                            after a warm-up (the characters' controllers, mixers and physics step
//                            between frames, outside the timing). The peer: the navigation queries
//                            of the same frames (ray fans against the graph and the bots, line
//                            tests, point look-ups, path searches and the weights they read),
//                            recorded from a run of ours, replayed in a plain loop on the same
//                            graph. The aim: within 1.5 times the peer's time (a ratio of 0.67 or
//                            more); the time per frame is the iteration time (under 1 ms on the CI
//                            machine).
// After the frames each side shows that it did the same work: ours ends where the recorded run
// ended (every character at the same place), the peer's answers are the recorded ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "actors/ActorTestWorld.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/NavigationRecorder.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerAnimal.h"
#include "files/UChunkFile.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "support/TestSupport.h"

namespace ai_frame_bench {

constexpr float kStep = 1.0f / 30.0f;
constexpr int kWarmUpFrames = 60;
constexpr int kFrames = 600;
// The measured frames: one in the smoke run, which records no more than it replays.
int Frames() { return int(tvk::bench::FixedIterations(kFrames)); }
constexpr uint32_t kSeed = 7;
constexpr const char* kLevel = "maps/demo/woods.qew";

struct Kind {
    const char* ai_file;  // below data/
    int count;
    uint32_t team;
    uint32_t object_type;  // the high level treats animals and people apart by it
};
// The woods' sides: the deer neutral (the player's shots hurt them), wolves and soldiers enemies.
const Kind kKinds[] = {{"ai/deer.xml", 20, tvk::TEAM_NEUTRAL_ENEMY, OT_ANIMAL},
                       {"ai/wolf.xml", 15, tvk::TEAM_ENEMY_FORCE, OT_ANIMAL},
                       {"ai/human_soldier.xml", 15, tvk::TEAM_ENEMY_FORCE, OT_ACTOR}};
constexpr int kBots = 50;
constexpr int kFirstSoldier = 35;
// The player watches from far beyond the south edge: the animals go about their calm business.
const VECTOR3 kPlayerPlace(0.0f, 0.0f, -200.0f);

// The woods' graph as the build writes it; empty when the demo data is not built.
struct WoodsGraph {
    WoodsGraph()
    {
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(tvk::test::BinaryDir() / "demo_data" / kLevel);
        if (bytes.empty()) return;
        UChunkFile file(kLevel, bytes.data(), uint32_t(bytes.size()));
        float spacing = 0.0f;
        if (!file.IsValid() || tvk::LoadPathGraphChunk(file, graph, spacing, tvk::kPathGraphChunkName) != 0) return;
        graph.CreateSquareIndexation();
    }
    AIPathGraph graph;
};

WoodsGraph& Woods()
{
    static WoodsGraph woods;
    return woods;
}

// Where the bots stand: places of the graph on a 3 m grid over its box, spread evenly among them,
// the kinds mixed. Fewer than the bots when the graph covers too little.
std::vector<VECTOR3> BotPlaces(AIPathGraph& graph)
{
    constexpr float kGrid = 3.0f;
    VECTOR3 min;
    VECTOR3 max;
    graph.GetBoundingBox(min, max);
    std::vector<VECTOR3> candidates;
    for (float z = min.z + kGrid; z < max.z - kGrid; z += kGrid)
        for (float x = min.x + kGrid; x < max.x - kGrid; x += kGrid) {
            int index = -1;
            if (graph.FindPoint(VECTOR3(x, 0.0f, z), index)) candidates.emplace_back(x, 0.0f, z);
        }
    std::vector<VECTOR3> places;
    if (candidates.size() < size_t(kBots)) return places;
    for (int i = 0; i < kBots; ++i) places.push_back(candidates[size_t(i) * candidates.size() / kBots]);
    return places;
}

// The AI files' sets, read once per run (the manager's reset drops them).
std::vector<int32_t> AddTemplates()
{
    std::vector<int32_t> sets;
    for (const Kind& kind : kKinds) {
        const std::vector<uint8_t> text = tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data" / kind.ai_file);
        XMLClass file;
        const std::string source(text.begin(), text.end());
        if (text.empty() || file.Read(source.c_str(), 0) != 0) return {};
        sets.push_back(AIXMLParameters::Global().AddTemplate(&file, kind.ai_file, 0));
    }
    return sets;
}

// The woods with their 50 bots, warmed up: each frame the AI's step, then every character's.
struct BotFrames {
    explicit BotFrames(AIPathGraph& graph) : ai(&graph)
    {
        // Seeded as a run with a fixed seed is; the generator is put back afterwards.
        g_global_rnd.Seed(kSeed);
        const std::vector<int32_t> sets = AddTemplates();
        if (sets.size() != std::size(kKinds)) {
            problem = "the AI files do not read";
            return;
        }
        const std::vector<VECTOR3> places = BotPlaces(graph);
        if (places.size() != size_t(kBots)) {
            problem = "the graph has no room for the bots";
            return;
        }
        // The player watches from beyond the south edge of the clearing.
        player = fixture.scene.AddPlayer(1);
        player->SetHidden(false);
        Place(*player, kPlayerPlace);
        AddPatrolRing(places);
        int i = 0;
        for (size_t k = 0; k < std::size(kKinds); ++k) {
            for (int n = 0; n < kKinds[k].count; ++n, ++i) {
                // The animals under the animals' controller, as in the game.
                Actor* actor = kKinds[k].object_type == OT_ANIMAL
                                   ? fixture.AddActor<csControllerAnimal, Actor>(uint32_t(100 + i))
                                   : fixture.AddActor(uint32_t(100 + i));
                actor->SetHidden(false);
                actor->SetAIXMLTemplate(sets[k]);
                actor->SetTeamID(kKinds[k].team);
                actor->SetType(kKinds[k].object_type);
                tvk::test::AIControllerFixture::Controller(*actor).SetPosition(places[size_t(i)], false);
                characters.push_back(actor);
            }
        }
        ai.Initialize();
        ai.AfterInitialize();
        if (!ai.IsRunning() || ai.GetBotCount() != kBots) {
            problem = "the AI made " + std::to_string(ai.GetBotCount()) + " bots";
            return;
        }
        for (int frame = 0; frame < kWarmUpFrames; ++frame) Frame();
        ready = true;
    }
    ~BotFrames()
    {
        ai.Reset();
        g_global_rnd = found_rnd;
    }

    static void Place(TransformObject& object, const VECTOR3& at)
    {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        object.SetBaseMatrix(place);
        object.SetCurrentMatrix(place);
    }
    // The soldiers' ring: a point at each soldier's place, in the world as the level's points are.
    void AddPatrolRing(const std::vector<VECTOR3>& places)
    {
        for (int i = kFirstSoldier; i < kBots; ++i) {
            auto* point = new AIPointBase();
            point->SetType(OT_AI_ACTION_POINT);
            point->SetID(uint32_t(1000 + i));
            fixture.scene.world.AddObjectToWorld(point, true);
            Place(*point, places[size_t(i)]);
            next_point.push_back(ring.size());
            ring.push_back(point);
        }
    }
    // A soldier whose order is done takes the next point of the ring (script orders, as a level
    // script gives them); every soldier starts one point on.
    void OrderSoldiers()
    {
        for (int i = kFirstSoldier; i < kBots; ++i) {
            AIBot* bot = ai.GetBot(i);
            if (!bot || bot->GetCommand().type != SAIBotCommand::TYPE_NONE || bot->GetAction() == AIBA_MOVE_TO_POINT)
                continue;
            size_t& next = next_point[size_t(i - kFirstSoldier)];
            next = (next + 1) % ring.size();
            bot->SetScripted(AIBot::kScriptAI);
            bot->CommandMove(ring[next], false);
        }
    }

    void Step() { ai.AdvanceTime(kStep); }
    // The characters' part of the frame: the world's clock, each controller and mixer, the physics.
    void MoveCharacters()
    {
        World& world = fixture.scene.world;
        world.SetTimeValue(world.GetTimeValue() + kStep);
        for (Actor* actor : characters) {
            tvk::test::AIControllerFixture::Controller(*actor).AdvanceTime(kStep);
            actor->GetAnimationMixer()->AdvanceTime(kStep);
            tvk::test::AIControllerFixture::Controller(*actor).AfterAdvanceTime();
        }
        fixture.physics.world().Step(kStep);
        OrderSoldiers();
    }
    void Frame()
    {
        Step();
        MoveCharacters();
    }
    std::vector<VECTOR3> Places() const
    {
        std::vector<VECTOR3> places;
        for (const Actor* actor : characters) places.push_back(actor->GetPosition());
        return places;
    }

    RndGenMersenne found_rnd = g_global_rnd;
    tvk::test::AIControllerFixture fixture;
    AI ai;
    tvk::test::TestActor* player = nullptr;
    std::vector<Actor*> characters;
    std::vector<AIPointBase*> ring;
    std::vector<size_t> next_point;
    std::string problem;
    bool ready = false;
};

bool SamePlaces(const std::vector<VECTOR3>& a, const std::vector<VECTOR3>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

// A recorded run: each measured frame's queries (a range of the recording), and where it ended.
struct RecordedRun {
    RecordedRun()
    {
        if (Woods().graph.GetPointCount() == 0) {
            problem = "the woods' path graph does not read (build the demo data: ninja demo_data)";
            return;
        }
        BotFrames frames(Woods().graph);
        if (!frames.ready) {
            problem = frames.problem;
            return;
        }
        for (const AIGraphPoint& point : Woods().graph.GetAIGraphPoints())
            weights.push_back({point.GetWeight(point.GetUpdate()), point.GetUpdate()});
        for (int frame = 0; frame < Frames(); ++frame) {
            starts.push_back(recording.queries.size());
            tvk::NavigationRecorder::Install(&recording);
            frames.Step();
            tvk::NavigationRecorder::Install(nullptr);
            frames.MoveCharacters();
        }
        starts.push_back(recording.queries.size());
        places = frames.Places();
        ready = true;
    }
    tvk::NavigationRecording recording;
    std::vector<size_t> starts;
    std::vector<VECTOR3> places;
    // The points' weights and stamps before the first measured frame.
    std::vector<std::pair<uint8_t, uint8_t>> weights;
    std::string problem;
    bool ready = false;
};

RecordedRun& Recorded()
{
    static RecordedRun run;
    return run;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void OursAIFrame(benchmark::State& state)
{
    RecordedRun& run = Recorded();
    if (!run.ready) {
        state.SkipWithError(run.problem.c_str());
        return;
    }
    BotFrames frames(Woods().graph);
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frames.Step();
        state.SetIterationTime(Seconds(start));
        frames.MoveCharacters();
        ++frame;
    }
    if (frame == Frames() && !SamePlaces(frames.Places(), run.places))
        state.SkipWithError("the frames went otherwise than the recorded ones");
    state.counters["queries_per_frame"] = double(run.recording.queries.size()) / Frames();
}

void PeerReplayedQueries(benchmark::State& state)
{
    RecordedRun& run = Recorded();
    if (!run.ready) {
        state.SkipWithError(run.problem.c_str());
        return;
    }
    AIPathGraph& graph = Woods().graph;
    AIPathFinder finder(&graph);
    AIPathResult path;
    const std::vector<tvk::NavQuery>& queries = run.recording.queries;
    std::vector<tvk::NavAnswer> answers(queries.size());
    // The weights as they were before the recorded run's first measured frame.
    for (size_t i = 0; i < run.weights.size(); ++i)
        graph.GetPoint(int(i)).SetWeight(run.weights[i].first, run.weights[i].second);
    int frame = 0;
    for (auto _ : state) {
        const size_t from = run.starts[size_t(frame % Frames())];
        const size_t to = run.starts[size_t(frame % Frames()) + 1];
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = from; i < to; ++i)
            tvk::Replay(queries[i], run.recording.rnd_states, graph, finder, path, answers[i]);
        state.SetIterationTime(Seconds(start));
        ++frame;
    }
    for (size_t i = 0; frame >= Frames() && i < queries.size(); ++i)
        if (!tvk::SameAnswer(answers[i], queries[i].answer)) {
            state.SkipWithError(("replayed query " + std::to_string(i) + " answered otherwise").c_str());
            break;
        }
}

}  // namespace ai_frame_bench

BENCHMARK(ai_frame_bench::OursAIFrame)
    ->Name("ours:ai_frame/50_bots_woods")
    ->Iterations(tvk::bench::FixedIterations(ai_frame_bench::kFrames))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ai_frame_bench::PeerReplayedQueries)
    ->Name("peer:ai_frame/50_bots_woods")
    ->Iterations(tvk::bench::FixedIterations(ai_frame_bench::kFrames))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("ai_frame/50_bots_woods", 1.0 / 1.5);  // within 1.5x of the same queries in a plain loop
