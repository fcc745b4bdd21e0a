// The script class "SoundController" through its global "sound".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/FileObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "script/luaScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/ScriptCases.h"
#include "support/ScriptFixture.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::SoundRig;

// The engine's classes are declared before the script manager builds them into its state.
struct Registrations {
    Registrations() { tvk::RunStaticRegistrations(); }
};

// Runs short scripts against a live controller. One sound is loaded in advance and one stream file
// only written, and the script global "thing" is an object at (1, 2, 3) for the 3D calls.
class SoundScriptTest : public ::testing::Test {
protected:
    SoundScriptTest()
    {
        rig.Write("sounds/a.xbw", tvk::test::ToneWaveFile(1.0f, 1, 22050));
        rig.Write("13.tvk", tvk::test::ToneStreamFile(2.0f, 2, 22050));
        Sound* a = rig.Load("sounds/a.wav", 8);
        // Sounds are loaded here for the script calls to find by name; those calls do not load a
        // missing one themselves.
        a->SetTemporary();
        object.SetPosition(VECTOR3(1, 2, 3));
        ScriptBinding<TransformObject>::Push(runtime.state(), &object, false);
        lua_setglobal(runtime.state(), "thing");
    }
    // The result comes back as text: several values are joined by commas, no value gives an empty
    // string, and a script error gives "error: " followed by its message. The tests below compare
    // against these forms.
    std::string Run(const std::string& code) { return runtime.Eval(code); }
    SoundController& sc() { return rig.controller(); }

    // The order of these members matters. Registrations run first, then the script state is built
    // from them, and then the rig, whose controller sets itself as a global in that state. They
    // are destroyed in reverse, so the controller goes while the state still exists.
    Registrations registrations;
    tvk::test::ScriptRuntime runtime;
    SoundRig rig;
    TransformObject object;
};

TEST_F(SoundScriptTest, TheControllerIsTheGlobalSoundWhileItLives)
{
    EXPECT_EQ(Run("return type(sound)"), "userdata");
    // A second controller takes over the global name. Destroying it clears the global, even though
    // the rig's controller is still alive.
    auto other = std::make_unique<SoundController>();
    EXPECT_EQ(Run("return type(sound)"), "userdata");
    other.reset();
    EXPECT_EQ(Run("return type(sound)"), "nil") << "a controller takes its global with it";
}

TEST_F(SoundScriptTest, Play2DTakesAVolumeAndALoopFlagInTheShapesItKnows)
{
    struct Case {
        const char* call;
        const char* result;
        float volume;
        bool looped;
    };
    // The results are sound ids, counted up from 1 as sounds start. Arguments of a wrong type or
    // number after the name play nothing and return nothing, which reads as an empty string; the
    // loop flag has to be a boolean, so 1 does not do.
    const Case cases[] = {
        {"sound:Play2D('sounds/a.wav')", "1", 100, false},
        {"sound:Play2D('sounds/a.wav', 40)", "2", 40, false},
        {"sound:Play2D('sounds/a.wav', 30, true)", "3", 30, true},
        {"sound:Play2D('sounds/a.wav', 'loud')", "", 0, false},
        {"sound:Play2D('sounds/a.wav', 30, 1)", "", 0, false},
        {"sound:Play2D('sounds/a.wav', 30, true, 1)", "", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
        if (*c.result) {
            const SoundObject* object = sc().GetSoundObject(uint32_t(std::stoi(c.result)));
            ASSERT_NE(object, nullptr) << c.call;
            EXPECT_EQ(object->GetVolume(), c.volume);
            EXPECT_EQ(object->IsLooped(), c.looped);
        }
        rig.Frame(0.1f);
    }
    // Only a missing name, or one that is no string, is a script error; faults further along are
    // passed over silently above.
    EXPECT_EQ(Run("return sound:Play2D()"), "error: SoundController: Play2D: Wrong parameter! Expected string and float!");
    EXPECT_EQ(Run("return sound:Play2D({})"), "error: SoundController: Play2D: Wrong parameter! Expected string and float!");
}

TEST_F(SoundScriptTest, ASoundNotLoadedInAdvanceGetsTheLoadersAdviceWhileTheGameRuns)
{
    tvk::test::RecordingSoundSeam seam;
    // Outside game mode a sound that is not loaded returns nothing and gives no advice. In game
    // mode the same call returns -1 and advises on the file.
    EXPECT_EQ(Run("return sound:Play2D('sounds/other.wav')"), "");
    EXPECT_TRUE(seam.advice.empty());
    FileObject::SetGameMode(true);
    EXPECT_EQ(Run("return sound:Play2D('sounds/other.wav')"), "-1");
    EXPECT_EQ(Run("return sound:Play3D('sounds/other.wav', thing)"), "-1");
    FileObject::SetGameMode(false);
    // One entry each for Play2D and Play3D.
    ASSERT_EQ(seam.advice.size(), 2u);
    EXPECT_EQ(seam.advice[0], "sounds/other.wav");
}

TEST_F(SoundScriptTest, Play3DPlaysAtTheObjectWithDefaultsForWhatIsNotGiven)
{
    struct Case {
        const char* args;
        bool plays;
        float min, max, volume;
    };
    // The distances count only as a pair of numbers: with 5 alone, or 5 and a string, both stay at
    // 1 and 60. Once the pair is accepted the checks become strict, and a volume that is no number
    // or one argument too many plays nothing.
    const Case cases[] = {
        {"thing", true, 1, 60, 100},
        {"thing, 5", true, 1, 60, 100},
        {"thing, 5, 'x'", true, 1, 60, 100},
        {"thing, 5, 50", true, 5, 50, 100},
        {"thing, 5, 50, 20", true, 5, 50, 20},
        {"thing, 5, 50, 'x'", false, 0, 0, 0},
        {"thing, 5, 50, 20, 1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string result = Run(std::string("return sound:Play3D('sounds/a.wav', ") + c.args + ")");
        if (!c.plays) {
            EXPECT_EQ(result, "") << c.args;
            continue;
        }
        auto* object = static_cast<SoundObject3d*>(sc().GetSoundObject(uint32_t(std::stoi(result))));
        ASSERT_NE(object, nullptr) << c.args;
        // The y of "thing", which shows that the sound took its place from the object passed in.
        EXPECT_EQ(object->GetPosition().y, 2.0f);
        EXPECT_EQ(object->GetDistanceMin(), c.min) << c.args;
        EXPECT_EQ(object->GetDistanceMax(), c.max) << c.args;
        EXPECT_EQ(object->GetVolume(), c.volume) << c.args;
        rig.Frame(0.1f);
    }
    // Without an object in second place the call is a script error rather than an empty result.
    EXPECT_EQ(Run("return sound:Play3D('sounds/a.wav', 5)"),
              "error: SoundController: Play3D: Wrong parameter! Expected string and object!");
}

TEST_F(SoundScriptTest, StopAndIsLoaded)
{
    const std::string id = Run("return sound:Play2D('sounds/a.wav')");
    ASSERT_NE(id, "-1");
    // A wrong or missing id is ignored without an error, and the sound started above must go on
    // playing.
    EXPECT_EQ(Run("sound:StopSound('x') sound:StopSound()"), "");
    EXPECT_TRUE(sc().IsSoundPlaying(uint32_t(std::stoi(id))));
    Run("sound:StopSound(" + id + ")");
    EXPECT_FALSE(sc().IsSoundPlaying(uint32_t(std::stoi(id))));
    EXPECT_EQ(Run("return sound:IsLoaded('sounds/a.wav'), sound:IsLoaded('sounds/b.wav')"), "true,false");
    EXPECT_EQ(Run("return sound:IsLoaded(nil)"), "error: SoundController: IsLoaded: Wrong parameter! Expected string!");
    EXPECT_EQ(Run("return sound:DumpPlayingSounds()"), "");
}

TEST_F(SoundScriptTest, PrepareStreamTakesACategoryByIdOrName)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // The text is compared letter by letter with what the script gets, so its spelling has to stay
    // the same as the engine's.
    const char* shape = "SoundController: PrepareStream: Wrong parameter! Expected at least string and int! (sring, int, bool, bool)";
    // Between two and four arguments are accepted. A number is looked up as a category id and a
    // string as a category name, each with its own message when nothing is found.
    const Case cases[] = {
        {"sound:PrepareStream('13.tvk')", shape},
        {"sound:PrepareStream('13.tvk', 1, true, true, true)", shape},
        {"sound:PrepareStream('13.tvk', 77)", "SoundController: PrepareStream: Sound category with specified ID not found!"},
        {"sound:PrepareStream('13.tvk', 'Nope')",
         "SoundController: PrepareStream: Sound category with specified category name not found!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), std::string("error: ") + c.error) << c.call;
    // Arguments of the wrong type, here the file name and the first flag, are dropped without an
    // error; the count below confirms that no stream was made.
    EXPECT_EQ(Run("sound:PrepareStream(5, 1)"), "");
    EXPECT_EQ(Run("sound:PrepareStream('13.tvk', 1, 'yes')"), "");
    EXPECT_EQ(sc().GetStreams().GetCount(), 0);
    EXPECT_EQ(Run("sound:PrepareStream('13.tvk', {})"), "");
    ASSERT_EQ(sc().GetStreams().GetCount(), 1);
    EXPECT_EQ(sc().GetStreams()[0]->GetCategoryID(), 1u) << "any other value means category 1";
    // Looping is the default when the flags are left out.
    EXPECT_TRUE(sc().GetStreams()[0]->IsLooped());
    // The first stream has to go before the same file is prepared with other settings; the count
    // of one below is then the new stream.
    Run("sound:ReleaseStream('13.tvk')");
    // The name is found regardless of case and stands for category 1024. The first flag makes the
    // stream 3D and the second sets looping.
    Run("sound:PrepareStream('13.tvk', 'music menu', true, false)");
    ASSERT_EQ(sc().GetStreams().GetCount(), 1);
    EXPECT_EQ(sc().GetStreams()[0]->GetCategoryID(), 1024u);
    EXPECT_TRUE(sc().GetStreams()[0]->Is3D());
    EXPECT_FALSE(sc().GetStreams()[0]->IsLooped());
}

TEST_F(SoundScriptTest, TheStreamMethodsCheckTheirArguments)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // A null error means the call must be accepted: IsStreamPrepared takes a number for the name
    // and ignores the extra argument. The other calls must fail with exactly the text given.
    const Case cases[] = {
        {"sound:IsStreamPrepared(1, 2)", nullptr},
        {"sound:IsStreamPrepared()", "SoundController: IsStreamPrepared: Wrong parameter! Expected string!"},
        {"sound:StartStream()", "SoundController: StartStream: Wrong parameter! Expected string!"},
        {"sound:StopStream()", "SoundController: StopStream: Wrong parameter! Expected string!"},
        {"sound:ReleaseStream()", "SoundController: ReleaseStream: Wrong parameter! Expected string!"},
        {"sound:PauseStream()", "SoundController: PauseStream: Wrong parameter! Expected string!"},
        {"sound:ResumeStream()", "SoundController: ResumeStream: Wrong parameter! Expected string!"},
        {"sound:SetStreamVolume('a')", "SoundController: SetStreamVolume: Wrong parameters! Expected string and float!"},
        {"sound:SetStreamVolume('a', 1, 2)",
         "SoundController: SetStreamVolume: Wrong parameters! Expected string and float!"},
        {"sound:XFade('a', 'b')", "SoundController: XFade: Wrong parameters! Expected string and float!"},
        {"sound:Fadein('a')", "SoundController: Fadein: Wrong parameter! Expected string!"},
        {"sound:Fadeout({}, 1)", "SoundController: Fadeout: Wrong parameter! Expected string!"},
    };
    for (const Case& c : cases) {
        const std::string result = Run(c.call);
        if (c.error) EXPECT_EQ(result, std::string("error: ") + c.error) << c.call;
        else EXPECT_EQ(result.rfind("error", 0), std::string::npos) << c.call;
    }
    Run("sound:PrepareStream('13.tvk', 'Music Menu')");
    // The stream is not ready as soon as PrepareStream returns, so the script is asked repeatedly
    // until it says so.
    ASSERT_TRUE(rig.WaitUntil([&] { return Run("return sound:IsStreamPrepared('13.tvk')") == "true"; }));
    Run("sound:Fadein('13.tvk', 0.5) sound:SetStreamVolume('13.tvk', 40)");
    // The pointer is kept through all the calls below; that works because stopping a stream,
    // unlike releasing it, leaves it with the controller.
    const SoundObject* stream = sc().GetStream("13.tvk");
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_EQ(stream->GetVolume(), 40.0f);
    // Fadein starts the stream and stores a positive time; Fadeout stores the same kind of value
    // as a negative one, -2 further down.
    EXPECT_EQ(stream->GetFadeTime(), 0.5f);
    Run("sound:PauseStream('13.tvk')");
    EXPECT_TRUE(stream->GetState() & SoundObject::STATE_PAUSED);
    Run("sound:ResumeStream('13.tvk') sound:Fadeout('13.tvk', 2)");
    EXPECT_FALSE(stream->GetState() & SoundObject::STATE_PAUSED);
    EXPECT_EQ(stream->GetFadeTime(), -2.0f);
    Run("sound:StopStream('13.tvk')");
    EXPECT_FALSE(stream->IsPlaying());
    // The stream was stopped just before, so this shows that XFade starts the stream it names.
    Run("sound:XFade('13.tvk', 1)");
    EXPECT_TRUE(stream->IsPlaying());
}

}  // namespace
