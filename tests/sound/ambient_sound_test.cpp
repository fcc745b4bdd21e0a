// Ambient sound objects: audibility by distance and cell, the styles of repetition, fades, loading
// on request, save state, the factory and the script class.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "sound/AmbientSound.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::SoundRig;

// Logs each event the sound receives and then passes it on, so tests can count notifications while
// the sound behaves as usual.
class RecordingAmbient : public AmbientSound {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        // Logged before forwarding, so an event raised from within the base handler would come
        // after this one in the list.
        events.emplace_back(event);
        return AmbientSound::OnEvent(event, sender);
    }
    // Counts exact matches over the whole life of the object and gives 0 for an event that never
    // came.
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    // Nothing empties this list but a test that does so itself; Reset on the sound leaves it
    // alone.
    std::vector<std::string> events;
};

// Joins one ambient sound, a sound rig and a movable listener. Tests set the sound's properties
// first, then call Loaded, then Tick to let it start.
class AmbientSoundTest : public ::testing::Test {
protected:
    AmbientSoundTest()
    {
        // The seam reports this object as the camera, so moving listener is what changes the
        // distance the sound measures.
        seam.camera = &listener;
        // The tone lasts two seconds, which the loop test relies on. It is stored as .xbw while
        // the source below says .wav, the same pairing the bird sound uses.
        rig.Write("sounds/amb/wind.xbw", tvk::test::ToneWaveFile(2.0f, 1, 11025));
        ambient.SetSource("sounds/amb/wind.wav");
        ambient.SetCategory("Effect");
    }
    // Runs before any member is destroyed, so the sound can still reach the rig's controller while
    // it lets go of its playing sound.
    ~AmbientSoundTest() override { ambient.Reset(); }

    // The sound stays at x = 0, so x is also the distance between the two.
    void ListenerAt(float x) { listener.SetPosition(VECTOR3(x, 0, 0)); }
    // One frame of the game: the object's pass, then the controller's.
    void Tick(float dt = SoundRig::kFrame)
    {
        // Because the sound goes first, it works with the listener position of the previous frame.
        // Tests that move the listener therefore tick twice before they check distance.
        ambient.AdvanceTime(dt);
        rig.Frame(dt);
    }
    void Ticks(int n, float dt = SoundRig::kFrame)
    {
        for (int i = 0; i < n; ++i) Tick(dt);
    }
    // Loads the sound and runs until it is loaded (the object notices on its next pass).
    void Loaded()
    {
        // ASSERT_TRUE returns from the enclosing function, so this helper has to be void.
        ambient.Initialize();
        ASSERT_TRUE(rig.WaitUntil([&] { return ambient.IsSoundLoaded(); }));
        rig.Frame();
    }
    // Looks the sound up by its current id on each call. Don't keep the pointer over a stop, since
    // a restart may give another object.
    SoundObject* Running() { return rig.controller().GetSoundObject(ambient.GetSoundId()); }
    bool Playing() const { return ambient.GetState() & AmbientSound::STATE_PLAYING; }

    // Members are destroyed in reverse order: ambient goes first, and the listener, seam and rig
    // it works with are still there at that point.
    tvk::test::ObjectStatics statics;
    SoundRig rig;
    tvk::test::RecordingSoundSeam seam;
    TransformObject listener;
    RecordingAmbient ambient;
};

TEST_F(AmbientSoundTest, AGlobalSoundFadesFromTheRolloffDistanceToTheRange)
{
    // The defaults are volume 100, rolloff 500 and range 5000, so volume falls in a line over 4500
    // units. At 2750 that is 100 * (1 - 2250 / 4500) = 50, and from 5000 on it stays at 0 instead
    // of going negative.
    ambient.SetAudibility(AmbientSound::AUDIBILITY_GLOBAL);
    Loaded();
    struct Case {
        float listener;
        float volume;
    };
    const Case cases[] = {{2750, 50}, {500, 100}, {100, 100}, {4000, 100 * (1 - 3500.0f / 4500)}, {5000, 0}, {9000, 0}};
    for (const Case& c : cases) {
        ListenerAt(c.listener);
        Ticks(2);
        // Even at volume 0 the sound object must exist: a global sound out of range goes on
        // playing unheard.
        ASSERT_NE(Running(), nullptr) << c.listener;
        EXPECT_FALSE(Running()->Is3D());
        EXPECT_NEAR(Running()->GetVolume(), c.volume, 0.01f) << c.listener;
    }
    // The start itself uses the same volume: within the rolloff distance no more than "Volume".
    for (const Case& c : {Case{2750, 50}, Case{100, 100}}) {
        ambient.Reset();
        ListenerAt(c.listener);
        // Brings the new listener position into the controller before the sound starts, so the
        // very first volume is computed from it.
        rig.Frame();
        Loaded();
        Tick();
        ASSERT_NE(Running(), nullptr);
        EXPECT_NEAR(Running()->GetVolume(), c.volume, 0.01f) << "started at " << c.listener;
    }
}

TEST_F(AmbientSoundTest, AGlobalSoundWithRangeNoWiderThanItsRolloffNeverDividesByZero)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_GLOBAL);
    // Equal to the default rolloff distance, so the stretch over which volume would fall has zero
    // width.
    ambient.SetRange(500);
    Loaded();
    ListenerAt(499);
    Ticks(2);
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Running()->GetVolume(), 100.0f);
    // Here the distance equals both the rolloff and the range, and the rolloff rule wins: full
    // volume, not zero.
    ListenerAt(500);
    Ticks(2);
    EXPECT_EQ(Running()->GetVolume(), 100.0f) << "within the rolloff distance";
}

TEST_F(AmbientSoundTest, ARangedSoundPlaysIn3DWhileTheListenerIsInRange)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_RANGED);
    ambient.SetRange(100);
    ambient.SetRolloffDistance(10);
    ambient.SetStopOutsideRange(true);
    // Outside the range of 100 before loading, so a loaded sound alone must not be enough to start
    // it.
    ListenerAt(150);
    Loaded();
    Ticks(3);
    EXPECT_FALSE(Playing());
    ListenerAt(50);
    Ticks(2);  // the object sees the listener where the last frame left it
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(Running()->Is3D());
    // The cast is valid only because Is3D was asserted just above.
    EXPECT_EQ(static_cast<SoundObject3d*>(Running())->GetDistanceMin(), 10.0f);
    EXPECT_EQ(static_cast<SoundObject3d*>(Running())->GetDistanceMax(), 100.0f);
    // The object moves: so does its sound.
    ambient.SetPosition(VECTOR3(0, 0, 5));
    // Checked without a tick in between: SetPosition passes the new place on to the running sound
    // at once.
    EXPECT_EQ(static_cast<SoundObject3d*>(Running())->GetPosition().z, 5.0f);
    Ticks(2);
    EXPECT_GT(tvk::test::ChannelRms(rig.Frames(3), 0), 500.0) << "heard in range";
    // Exactly at the range already counts as outside.
    ListenerAt(100);
    Ticks(2);
    EXPECT_FALSE(Playing()) << "stopped at the range";
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    Ticks(2);
    EXPECT_LT(tvk::test::ChannelRms(rig.Frames(3), 0), tvk::test::kSilenceRms) << "and silent";
    ListenerAt(20);
    Ticks(2);
    EXPECT_TRUE(Playing()) << "a loop starts again when the listener comes back";
}

TEST_F(AmbientSoundTest, ASoundOfStylePlayOnceDoesNotComeBack)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_RANGED);
    ambient.SetStyle(AmbientSound::STYLE_PLAY_ONCE);
    ambient.SetRange(100);
    ambient.SetStopOutsideRange(true);
    ListenerAt(10);
    Loaded();
    Tick();
    ASSERT_TRUE(Playing());
    // The flag is set by the single start itself, while the sound is still playing. It is what
    // keeps the sound silent when the listener returns below.
    EXPECT_TRUE(ambient.GetState() & AmbientSound::STATE_DONE);
    ListenerAt(500);
    Ticks(2);
    EXPECT_FALSE(Playing());
    ListenerAt(10);
    Ticks(3);
    EXPECT_FALSE(Playing());
}

TEST_F(AmbientSoundTest, ALoopOfThreeLengthsStopsAfterThemLessTheFadeOutTime)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    ambient.SetStyle(AmbientSound::STYLE_LOOP);
    // Three passes of the two-second tone make about 6 s. No fade-out time is set here, so nothing
    // is taken off.
    ambient.SetLoopCount(3);
    Loaded();
    ASSERT_TRUE(ambient.GetSound()->GetLooped());
    const float length = ambient.GetSound()->GetLength();
    // This tick starts the sound, so the count of played time begins after it.
    Tick(0.1f);
    ASSERT_TRUE(Playing());
    float played = 0;
    // The limit of 10 ends the test if the sound never stops, well past the expected 6.
    while (Playing() && played < 10) {
        Tick(0.1f);
        played += 0.1f;
    }
    // The tolerance allows for one step of 0.1 s plus rounding.
    EXPECT_NEAR(played, 3 * length, 0.15f);
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    Ticks(5);
    EXPECT_FALSE(Playing()) << "done";
}

TEST_F(AmbientSoundTest, ARetriggeredSoundStartsAtOnceThenAtRandomIntervals)
{
    rig.Write("sounds/amb/bird.xbw", tvk::test::ToneWaveFile(0.2f, 1, 11025));
    ambient.SetSource("sounds/amb/bird.wav");
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    ambient.SetStyle(AmbientSound::STYLE_RETRIGGER);
    // With a time of 5 and a dispersion of 2, intervals should fall between 3 and 7 s.
    ambient.SetRepeatTime(5);
    ambient.SetRepeatDispersion(2);
    // A fixed seed makes the drawn intervals repeat from run to run.
    g_global_rnd.Seed(11);
    Loaded();
    Tick(0.1f);
    EXPECT_TRUE(Playing()) << "the first start is immediate";
    std::vector<float> starts;
    float t = 0;
    // Starts are found as changes from silent to playing. Beginning with true leaves out the
    // immediate first start, which follows no interval.
    bool was_playing = true;
    while (t < 120) {
        Tick(0.1f);
        t += 0.1f;
        if (Playing() && !was_playing) starts.push_back(t);
        was_playing = Playing();
    }
    // Even at the longest interval a round takes about 7.2 s, so 120 s hold some 16 starts.
    ASSERT_GE(starts.size(), 10u);
    float low = 100, high = 0;
    for (size_t i = 1; i < starts.size(); ++i) {
        // Between two starts: the sound's own 0.2 s, then the drawn interval.
        const float gap = starts[i] - starts[i - 1] - 0.2f;
        low = std::min(low, gap);
        high = std::max(high, gap);
    }
    // The bounds are a little wider than 3 to 7 because starts are only seen in steps of 0.1 s.
    EXPECT_GE(low, 2.8f);
    EXPECT_LE(high, 7.3f);
    EXPECT_GT(high - low, 1.5f) << "spread, not fixed";
}

TEST_F(AmbientSoundTest, AScriptFadeOutFadesThenReportsTheStop)
{
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    // The false keeps ownership with the fixture; Lua gets only a view.
    ScriptBinding<AmbientSound>::Push(runtime.state(), &ambient, false);
    lua_setglobal(runtime.state(), "amb");
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    Loaded();
    Tick();
    ASSERT_TRUE(Playing());
    EXPECT_EQ(runtime.Eval("amb:FadeOut(2)"), "");
    // A negative fade time marks a fade out, its size being the seconds left.
    EXPECT_EQ(Running()->GetFadeTime(), -2.0f);
    // The two batches bracket the fade: 60 frames fall short of two seconds, while 130 in total go
    // past it.
    Ticks(60);
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 0) << "still fading";
    Ticks(70);
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    EXPECT_FALSE(Playing());
    Ticks(10);
    EXPECT_FALSE(Playing()) << "done: no restart";

    // The script's properties and their errors.
    EXPECT_EQ(runtime.Eval("amb.Volume = 40 return amb.Volume"), "40");
    EXPECT_EQ(runtime.Eval("amb.FadeInTime = 1.5 return amb.FadeInTime"), "1.5");
    EXPECT_EQ(runtime.Eval("amb.FadeOutTime = 3 return amb.FadeOutTime"), "3");
    EXPECT_EQ(ambient.GetConfiguredFadeOutTime(), 3.0f);
    // Text that is no number, a table and nil are each refused with the property's name in the
    // message.
    EXPECT_EQ(runtime.Eval("amb.Volume = 'x'"), "error: AmbientSound.Volume: Wrong Parameter! Expected float!");
    EXPECT_EQ(runtime.Eval("amb.FadeInTime = {}"), "error: AmbientSound.FadeInTime: Wrong Parameter! Expected float!");
    EXPECT_EQ(runtime.Eval("amb.FadeOutTime = nil"), "error: AmbientSound.FadeOutTime: Wrong Parameter! Expected float!");
    EXPECT_EQ(runtime.Eval("return amb:IsSoundLoaded()"), "true");
    lua_pushnil(runtime.state());
    lua_setglobal(runtime.state(), "amb");
}

TEST_F(AmbientSoundTest, ASoundNotLoadedInAdvanceLoadsWhenAskedAndStartsWhereItWasAskedTo)
{
    ambient.SetLoadResource(false);
    ambient.SetAudibility(AmbientSound::AUDIBILITY_SCRIPTED);
    ambient.Initialize();
    EXPECT_EQ(ambient.GetSound(), nullptr) << "nothing loaded at initialisation";
    // With nothing loaded and no load under way, the start is dropped, not remembered, so no
    // pending flag remains.
    ambient.Start(0.5f);
    Ticks(3);
    EXPECT_FALSE(Playing()) << "a start before any load does nothing";
    EXPECT_FALSE(ambient.GetState() & AmbientSound::STATE_START_PENDING);

    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    ambient.LoadSourceSound();
    EXPECT_TRUE(ambient.GetState() & AmbientSound::STATE_LOADING);
    // During a load the same call is kept together with its position, and is carried out once the
    // sound is there.
    ambient.Start(0.75f);
    EXPECT_TRUE(ambient.GetState() & AmbientSound::STATE_START_PENDING);
    ASSERT_TRUE(rig.WaitUntil([&] { return ambient.IsSoundLoaded(); }));
    // Loading ends in the background, but the event is sent only from the object's own pass.
    EXPECT_EQ(ambient.Count("OnSoundLoaded"), 0);
    // Called directly with zero time instead of through Tick, so no frame moves playback on and
    // the position can be compared exactly with 0.75.
    ambient.AdvanceTime(0);
    EXPECT_EQ(ambient.Count("OnSoundLoaded"), 1);
    ASSERT_TRUE(Playing()) << "started right after the load";
    EXPECT_EQ(Running()->GetPlayingPositionTime(), 0.75f);
}

TEST_F(AmbientSoundTest, TheLevelsFadeOutTimeIsUsedOnceAndAScriptFadeOutThenStopsAtOnce)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    tvk::PropertyValueMap values;
    OrrimPropertyValue value;
    value.type = ORRIM_PROPERTY_FLOAT;
    value.text = "1.0";
    // The level's value fills the fade-out time in use but not the configured one, which stays 0
    // and is what later stops fall back on.
    values.Insert(baseString("FadeOut Time"), value);
    ambient.setPropertiesValueMap(values);
    EXPECT_EQ(ambient.GetFadeOutTime(), 1.0f);
    EXPECT_EQ(ambient.GetConfiguredFadeOutTime(), 0.0f);
    Loaded();
    Tick();
    ASSERT_TRUE(Playing());
    ambient.Stop(true);
    EXPECT_EQ(Running()->GetFadeTime(), -1.0f) << "the first fading stop uses the level's time";
    EXPECT_TRUE(Playing());
    // Starts a second playback. The level's time was used up by the stop above, so FadeOut without
    // an argument now uses 0.
    ambient.Reset();
    Loaded();
    Tick();
    ASSERT_TRUE(Playing());
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    ScriptBinding<AmbientSound>::Push(runtime.state(), &ambient, false);
    lua_setglobal(runtime.state(), "amb");
    runtime.Eval("amb:FadeOut()");
    EXPECT_FALSE(Playing()) << "the configured time (0): at once";
    // Covers the whole test, so the fade that Reset cut short reported no stop.
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    lua_pushnil(runtime.state());
    lua_setglobal(runtime.state(), "amb");
}

TEST_F(AmbientSoundTest, ACellSoundIsHeardWhereTheListenerSharesACell)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    EXPECT_TRUE(ambient.IsAudibleInCurrentCell()) << "in no cell: always";
    // Only the addresses matter: they serve as three distinct cell pointers for the lists to
    // compare. There is no Cell behind them, so nothing may read through them.
    int cells[3];
    ClipObject listener_object;
    ambient.GetCellList().Add(reinterpret_cast<Cell*>(&cells[0]));
    ambient.GetCellList().Add(reinterpret_cast<Cell*>(&cells[1]));
    EXPECT_FALSE(ambient.IsAudibleInCurrentCell()) << "no listener object";
    rig.controller().AttachListener(&listener_object);
    // The sound is in cells 0 and 1 and the listener in 2, so they share none until cell 1 is
    // added further down.
    listener_object.GetCellList().Add(reinterpret_cast<Cell*>(&cells[2]));
    EXPECT_FALSE(ambient.IsAudibleInCurrentCell());
    Loaded();
    Ticks(2);
    EXPECT_FALSE(Playing());
    listener_object.GetCellList().Add(reinterpret_cast<Cell*>(&cells[1]));
    // One tick is enough here, unlike after a move, since the sound's own pass already sees the
    // changed cell list.
    Tick();
    EXPECT_TRUE(Playing());
    listener_object.GetCellList().Resize(0);
    Tick();
    EXPECT_FALSE(Playing()) << "the listener left the cells";
    // Both the controller and the fixture's sound outlive this function, so they must let go of
    // the local listener and cell addresses before it ends.
    rig.controller().AttachListener(nullptr);
    ambient.GetCellList().Resize(0);
    listener_object.Destructor();
}

TEST_F(AmbientSoundTest, ACategoryFullOfSoundsCutsTheAmbientAndItNotices)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    ambient.SetCategory("Gui");
    EXPECT_STREQ(ambient.GetCategory(), "Gui");
    Loaded();
    Tick();
    ASSERT_TRUE(Playing());
    // Stops the sound at the controller without telling the ambient object, which finds out on its
    // next pass. It then counts as done and isn't restarted, although its style is a loop.
    rig.controller().StopSound(ambient.GetSoundId());
    Tick();
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(ambient.GetState() & AmbientSound::STATE_DONE);
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    // An unknown or empty name is ignored and leaves the earlier category in place.
    ambient.SetCategory("No Such Category");
    ambient.SetCategory("");
    EXPECT_STREQ(ambient.GetCategory(), "Gui");
}

// The object's block of a save: the bytes and the stream's flag and string tables.
struct SavedBlock {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> flags;
    uint32_t flag_count = 0;
    uint32_t object_count = 0;
    std::vector<std::string> strings;

    // Writes the object into a buffer of the given capacity and copies out the tables the stream
    // keeps beside the bytes. Returns false if the object reports that its state did not fit.
    bool Save(AmbientSound& object, size_t capacity = 16384)
    {
        bytes.assign(capacity, 0);
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), 0);
        if (!object.SaveState(stream)) return false;
        // Cut to the size really written, so a test can take two bytes off and be sure the block
        // is too short.
        bytes.resize(stream.GetDataSize());
        flag_count = stream.GetFlagCursor();
        object_count = stream.GetNumObjects();
        flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
        // The stream numbers its strings from 1, while the vector holds them from 0, the index
        // that Load passes to InsertString.
        for (uint32_t i = 1; i <= stream.GetNumStrings(); ++i) strings.push_back(stream.GetString(i));
        return true;
    }
    // Rebuilds the stream from the saved parts. A readable size below the full one imitates a
    // block that was cut off.
    bool Load(AmbientSound& object, size_t readable)
    {
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), int(readable));
        stream.SetNumObjects(object_count);
        // The flag and string counts are set before their contents are filled in.
        stream.SetNumFlags(flag_count);
        if (!flags.empty()) std::memcpy(stream.GetFlagsPtr(), flags.data(), flags.size());
        stream.SetNumStrings(uint32_t(strings.size()));
        for (size_t i = 0; i < strings.size(); ++i) stream.InsertString(uint32_t(i), strings[i].c_str());
        return object.LoadState(stream);
    }
};

TEST_F(AmbientSoundTest, ASavedPlayingSoundStartsAgainWhereItWasOnceLoaded)
{
    ambient.SetAudibility(AmbientSound::AUDIBILITY_CELL);
    Loaded();
    Ticks(31);
    ASSERT_TRUE(Playing());
    SavedBlock saved;
    ASSERT_TRUE(saved.Save(ambient));
    // No frame has run since the save, so this is the position the block holds.
    const float at = Running()->GetPlayingPositionTime();
    ambient.Stop(false);
    // Clears the event from the stop above, so the one counted after loading comes from the load
    // itself.
    ambient.events.clear();

    ASSERT_TRUE(saved.Load(ambient, saved.bytes.size()));
    EXPECT_EQ(ambient.Count("OnSoundStopped"), 1);
    EXPECT_TRUE(ambient.GetState() & AmbientSound::STATE_START_PENDING);
    // The source is still loaded, so the pending start is carried out on the very next pass. The
    // tolerance of 0.02 s covers that frame.
    Tick();
    ASSERT_TRUE(Playing());
    EXPECT_NEAR(Running()->GetPlayingPositionTime(), at, 0.02f);

    SavedBlock full;
    EXPECT_FALSE(full.Save(ambient, saved.bytes.size() - 2)) << "a stream too full says so";
    EXPECT_FALSE(saved.Load(ambient, saved.bytes.size() - 2)) << "a cut block fails its load";
}

TEST_F(AmbientSoundTest, TheFactoryMakesItAndItsPropertiesAreTheEditors)
{
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> made(ObjectFactory::getInstance().createObject(uint32_t(OT_AMBIENT_SOUND)));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getObjTypeName(), "AmbientSound");
    EXPECT_EQ(made->GetType(), uint32_t(OT_AMBIENT_SOUND));
    EXPECT_NE(made->DynamicCast(OT_AMBIENT_SOUND), nullptr);
    EXPECT_NE(made->DynamicCast(OT_CLIP_OBJECT), nullptr);
    // A second pointer to the object that made owns; it must not be deleted.
    auto* sound = static_cast<AmbientSound*>(made.get());
    EXPECT_EQ(sound->GetVolume(), 100.0f);
    EXPECT_EQ(sound->GetRolloffDistance(), 500.0f);
    EXPECT_EQ(sound->GetRange(), 5000.0f);
    EXPECT_EQ(sound->GetStyle(), AmbientSound::STYLE_LOOP);
    EXPECT_EQ(sound->GetCategoryId(), 8u);
    EXPECT_TRUE(sound->GetEnabled());
    EXPECT_TRUE(sound->GetLoadResource());

    tvk::PropertyValueMap values;
    sound->SetSource("sounds/amb/wind.wav");
    sound->getPropertiesValueMap(values);
    std::map<std::string, std::string> texts;
    // Copied into a standard map so that properties can be looked up by plain name, whatever order
    // the engine's map yields.
    for (auto it = values.Begin(); !it.IsEnd(); ++it) texts[it.GetKey().c_str()] = it.GetValue().text.c_str();
    for (const char* name : {"Enabled", "Volume", "Range", "Rolloff Distance", "Stop Outside Range", "LoadResource",
                             "Source", "Category", "Audibility", "Style", "LoopCount", "Time", "Dispersion",
                             "FadeIn Time", "FadeOut Time"})
        EXPECT_EQ(texts.count(name), 1u) << name;
    EXPECT_EQ(texts["Source"], "sounds/amb/wind.wav");
    EXPECT_EQ(texts["Category"], "Effect");

    const BOUNDING_VOLUME* box = sound->GetBoundingVolume();
    // The box reaches as far as the range on each side, so the default of 5000 gives -5000 to
    // 5000.
    EXPECT_EQ(box->min.x, -5000.0f);
    EXPECT_EQ(box->max.z, 5000.0f);
    SimpleListDynamic<const char*, 4, 0> categories;
    sound->GetParameterValues("Category", categories);
    EXPECT_EQ(categories.GetCount(), 10);
    categories.Free();
    // A path too long to store is dropped whole, not cut to a shorter, wrong name.
    sound->SetSource(std::string(300, 'x').c_str());
    EXPECT_STREQ(sound->GetSource(), "");
    // The engine's own teardown is called by hand before the unique_ptr deletes the object.
    made->Destructor();
}

}  // namespace
