// The script class "World" (global "world") and the world resource loader (global "loader"):
// properties, argument rules with their exact error texts, the level-flow methods, the map list
// from its definition file, talk-file names and the console hints.
#include <gtest/gtest.h>

#include <memory>

#include "files/FileObject.h"
#include "foundation/DebugLines.h"
#include "objects/ControllableObject.h"
#include "script/StaticRegistrations.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"
#include "support/WorldFakes.h"
#include "world/World.h"
#include "world/WorldResourceLoader.h"

using namespace tvk::test;

namespace {

// Wraps the registration call in a constructor, so that its place among the fixture's members
// fixes when it runs: after the object statics and before the script runtime is made.
struct Registrations {
    Registrations() { tvk::RunStaticRegistrations(); }
};

class WorldScriptTest : public ::testing::Test {
protected:
    // The answer is the script's return values joined with commas, nil written as nil, an empty
    // string when nothing is returned, or "error: " and the text when the script raises one.
    std::string Eval(const std::string& code) { return runtime.Eval(code); }

    ObjectStatics statics;
    Registrations registrations;
    ScriptRuntime runtime;
    WorldTrace trace;
    RecordingWorldSeam seam{trace};
    RecordingGameFlow flow{trace};
    // Last member, so it is made when the runtime, the seam and the flow are ready and destroyed
    // before them; taking the global away needs the runtime alive. The pointer lets a test end the
    // world early.
    std::unique_ptr<World> world = std::make_unique<World>(true);
};

}  // namespace

TEST_F(WorldScriptTest, PropertiesReadTheWorld)
{
    EXPECT_EQ(Eval("return world.Initialized, world.TIME, world.TimeScale, world.CurrentCamera, world.GameParams"),
              "false,0,1,nil,nil");
    EXPECT_EQ(Eval("world.TimeScale = 0.5 return world.TimeScale"), "0.5");
    EXPECT_EQ(Eval("world.TimeScale = 'slow'"), "error: World:TimeScale: Wrong param! Expected number!");
    world->Initialize(nullptr, 42);
    EXPECT_EQ(Eval("return world.Initialized"), "true");
    // This is the unique_ptr's reset: it destroys the World object and is unrelated to
    // World::Reset, which other tests call through the arrow.
    world.reset();
    EXPECT_EQ(Eval("return world"), "nil") << "the global goes with the world";
}

TEST_F(WorldScriptTest, WrongArgumentsRaiseTheMethodsTexts)
{
    // Texts are compared letter by letter, so their differences in wording and punctuation count.
    // Two of the player indexes are special: 4294967296 is 2 to the power 32 and gives 0 when cut
    // to 32 bits, and 0.5 rounds down to 0. Either would then pass as slot 0.
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"world:DamageInitiatedByPlayer(1)", "World:DamageInitiatedByPlayer: Wrong params! Expected boolean!"},
        {"world:CreateParticle({})", "World:CreateParticle: Wrong param! Expected string!"},
        {"world:DestroyParticle(1)", "World:DestroyParticle: Wrong param! Expected Emiter"},
        {"world:CountByName()", "World:CountByName: Wrong parameter! Expected string!s"},
        {"world:GetPlayerActor(4)", "World.GetPlayerActor: Wrong parameter! Expected number in range <0, 3>!"},
        {"world:GetPlayerActor(-1)", "World.GetPlayerActor: Wrong parameter! Expected number in range <0, 3>!"},
        {"world:GetPlayerActor(4294967296)", "World.GetPlayerActor: Wrong parameter! Expected number in range <0, 3>!"},
        {"world:GetPlayerActor(0.5)", "World.GetPlayerActor: Wrong parameter! Expected number in range <0, 3>!"},
        {"world:Explode(1, 2, 3)", "World:Explode: Wrong params! Expected TransformObject, number and number!"},
        {"world:Damage()", "World:Damage: Wrong params! Expected TransformObject, number and number!"},
        {"world:ExplodeWithDamage(nil, 1, 2, 3)",
         "World:ExplodeWithDamage: Wrong params! Expected TransformObject, number, number and number!"},
        {"world:ParticleDbg('yes')", "World:ParticleDbg: Wrong param! Expected boolean!"},
        {"world:Explosion()", "World:Explosion: Wrong params! Expected TransformObject, number, number and number!"},
        {"world:GetObjectByID('x')", "World:GetObjectByID: Wrong param! Expected integer!"},
        {"world:DebugLine(VECTOR3:new(0,0,0), 1, 1, 1, 1, 1)",
         "World:DebugLine: Wrong params! Expected VECTOR3, VECTOR3, Integer, Integer, Number, Integer"},
        {"world:DebugCross(1, 1, 1, 1, 1, 1)",
         "World:DebugCross: Wrong params! Expected VECTOR3, Number, Integer, Integer, Number, Integer"},
        {"world:DebugQCross(VECTOR3:new(0,0,0), 1, 1)",
         "World:DebugQCross: Wrong params! Expected VECTOR3, Number, Integer, Integer, Number, Integer"},
        {"world:ActivateOverviewCamera(true, 5)", "World:ActivateOverviewCamera: Wrong params! Expected boolean and VECTOR3(optional)"},
        {"world:LevelPartEnd('a')", "World:LevelPartEnd: Wrong param! Expected integer!"},
        {"world:ShowMessageBox()", "World:ShowMessageBox: Wrong param! Expected integer!"},
        {"world:TimerStart('soon')", "World:TimerStart: Wrong param! Expected number!"},
        {"world:ShowGuiPage(true)", "World:ShowGuiPage: Wrong number of params! Expected 2 or 3 params (bool, string, string)!"},
        {"world:ShowGuiPage(1, 'page')", "World:ShowGuiPage: Wrong params! Expected bool, string, string!"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.code), std::string("error: ") + c.error) << c.code;
}

TEST_F(WorldScriptTest, GetPlayerActorAnswersTheLocalPlayerSlots)
{
    auto* first = new ControllableObject();
    first->SetID(11);
    first->setInputType(3);
    auto* third = new ControllableObject();
    third->SetID(13);
    third->setInputType(5);
    for (ControllableObject* player : {first, third}) {
        world->AddObjectToWorld(player, false);
        world->AddPlayer(player);
    }
    // Input types 3 and 5 take slots 0 and 2, so slots 1 and 3 are empty and give nil. Without an
    // argument the method answers for slot 0.
    EXPECT_EQ(Eval("return world:GetPlayerActor().ID, world:GetPlayerActor(0).ID, world:GetPlayerActor(1), "
                   "world:GetPlayerActor(2).ID, world:GetPlayerActor(3)"),
              "11,11,nil,13,nil");
}

TEST_F(WorldScriptTest, MethodsReachTheWorld)
{
    auto* object = new TestObject();
    object->SetID(7);
    object->SetName("crate");
    world->AddObjectToWorld(object, false);
    EXPECT_EQ(Eval("return world:CountByName('crate'), world:CountByName(12)"), "1,0") << "a number is a string";
    EXPECT_EQ(Eval("return world:GetObjectByID(7).ID, world:GetObjectByID('7').ID, world:GetObjectByID(8)"), "7,7,nil");
    EXPECT_EQ(Eval("return world:ObjectByName(0, 'crate').ID, world:GetFirstBaseObject().ID"), "7,7");
    // Cut to a 32-bit integer, 4294967296 and 0.5 would both become 0, the index that finds the
    // crate in the check above.
    EXPECT_EQ(Eval("return world:ObjectByName(4294967296, 'crate'), world:ObjectByName(0.5, 'crate')"), "nil,nil")
        << "an index that is not a whole number of the signed range names no object";
    EXPECT_EQ(Eval("return world:GetPlayerActor(), world:GetPlayerActor(2)"), "nil,nil") << "no third player";
    EXPECT_EQ(Eval("world:OverwriteDeadBodyParams(1, 2) return 'ok'"), "ok") << "two arguments: no effect, no error";
    EXPECT_EQ(Eval("world:DamageInitiatedByPlayer(true) return 0"), "0");
    EXPECT_TRUE(World::IsDamageInitiatedByPlayer());

    EXPECT_EQ(Eval("world:TimerStart(10) return world:GetTimerTime(), world:TimerFinished()"), "10,false");
    trace.clear();
    EXPECT_EQ(Eval("world:SaveCheckpoint() world:LevelPartEnd(2) world:ShowGuiPage(true, 'hint', 'go') return 0"), "0");
    EXPECT_TRUE(world->IsSaveRequest());
    EXPECT_EQ(trace, (WorldTrace{"player stops, inventory stored", "sp LevelEnd=2", "level paused", "page hint go"}));
    // All three arguments are present. The call fails on the class of the first one, which is
    // found by its id but refused as the centre of an explosion.
    EXPECT_EQ(Eval("world:Explode(world:GetObjectByID(7), 1, 2)"), "error: World:Explode: Wrong params! Expected TransformObject, number and number!")
        << "a plain level object is no transform object";
}

TEST_F(WorldScriptTest, DebugDrawingReachesTheLinePoolAndAResetClearsIt)
{
    tvk::ResetDebugLines();  // type 8 is drawn
    EXPECT_EQ(Eval("local v = VECTOR3:new(0, 0, 0) "
                   "world:DebugLine(v, VECTOR3:new(1, 0, 0), 0xFF0000FF, 0xFF00FF00, 5, 8) "
                   "world:DebugCross(v, 1, 1, 2, 5, 8) world:DebugQCross(v, 1, 1, 2, 5, 8) return 0"),
              "0");
    // An ASSERT, because the checks below index the vertex array. The sum is 15 lines, and the
    // line drawn first has vertices 0 and 1, one for each end with its own colour.
    ASSERT_EQ(tvk::DebugLineCount(), 1 + 6 + 8) << "a line, six cross arms, eight corner lines";
    EXPECT_EQ(tvk::DebugLineVertices()[0].color, 0xFF0000FFu) << "colours above the signed range arrive whole";
    EXPECT_EQ(tvk::DebugLineVertices()[1].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(tvk::DebugLineVertices()[1].x, 1.0f);
    world->Reset();
    EXPECT_EQ(tvk::DebugLineCount(), 0);
    // The line pool is not part of the world or the fixture, so it is put back for the tests that
    // follow.
    tvk::ResetDebugLines();
}

// ---- The world resource loader ------------------------------------------------------------------

namespace {

// The loading side of the world resource loader: records the sound requests that reach it and
// knows one category besides the default.
class RecordingLoaders : public tvk::ResourceLoaderSeam {
public:
    // m_previous is initialised before the body installs this object, so it holds the seam that
    // was there before, and the destructor puts that one back. Two of these must therefore end in
    // the reverse order of their making.
    RecordingLoaders() : m_previous(Installed()) { Install(this); }
    ~RecordingLoaders() override { Install(m_previous); }
    void LoadSound(const char* name, uint32_t category, bool async) override
    {
        sounds.push_back(std::string(name) + " " + std::to_string(category) + (async ? " async" : ""));
    }
    // Answers 0 for a name it does not know. The loader under test then has to send the request in
    // its default sound category.
    uint32_t GetCategoryId(const char* name) override { return std::string(name) == "Music" ? kMusic : 0; }

    static constexpr uint32_t kMusic = 4;
    std::vector<std::string> sounds;

private:
    tvk::ResourceLoaderSeam* m_previous;
};

class ResourceLoaderTest : public WorldScriptTest {
protected:
    // The base fixture is complete here, so the script runtime exists when the loader's global is
    // made. The destructor below runs before the base's members go, so the runtime outlives the
    // loader as well.
    ResourceLoaderTest() { WorldResourceLoader::InitResourceLoader(); }
    ~ResourceLoaderTest() override { WorldResourceLoader::DestroyResourceLoader(); }

    // The folder has to exist before the file is opened for writing, and Close comes before the
    // loader reads the list back.
    void WriteMapList(const std::string& text)
    {
        FileObject::CreatePathRecursive("maps/maplist.def", true);
        FileObject out("maps/maplist.def", FOM_WRITE);
        out.Write(text.data(), uint32_t(text.size()));
        out.Close();
    }

    // Valid only between InitResourceLoader and DestroyResourceLoader, since it dereferences the
    // instance without a check.
    WorldResourceLoader& loader() { return *WorldResourceLoader::GetInstance(); }

    FileRoots roots;
};

}  // namespace

TEST_F(ResourceLoaderTest, TheMapListKeepsCompleteMapSectionsInOrder)
{
    // Four sections, two of which count. The second has no file and is dropped, and #other is no
    // map section. Names of sections and keys ignore case, quotes are optional, title and file may
    // come in either order, and the extra entries id and something do not spoil a section.
    WriteMapList("#map\n{\ntitle = \"Range One\"\nfile = maps/range01/range01\nid = 3\n}\n"
                 "#Map\n{\nTITLE = \"No file\"\n}\n"
                 "#other\n{\ntitle = x\nfile = y\n}\n"
                 "#MAP\n{\nfile = \"maps\\test\\empty\"\ntitle = Empty\nsomething = 1\n}\n");
    ASSERT_TRUE(loader().LoadMapList());
    ASSERT_EQ(loader().GetMapCount(), 2);
    EXPECT_STREQ(loader().GetMapTitle(0), "Range One");
    EXPECT_STREQ(loader().GetMapFileName(0), "maps\\range01\\range01") << "'/' is stored as '\\'";
    EXPECT_STREQ(loader().GetMapTitle(1), "Empty");
    EXPECT_EQ(loader().GetMapTitle(2), nullptr);
    EXPECT_EQ(loader().GetMapFileName(-1), nullptr);
    EXPECT_STREQ(loader().GetMapTitleFromFileName("MAPS/Range01/RANGE01"), "Range One");
    EXPECT_EQ(loader().GetMapTitleFromFileName("maps/range02/range02"), nullptr);

    EXPECT_EQ(Eval("return loader:GetMapCount(), loader:GetMapTitle(1), loader:GetMapFileName('0')"),
              "2,Empty,maps\\range01\\range01");
    EXPECT_EQ(Eval("return loader:GetMapTitle(2), loader:GetMapFileName(-1)"), "nil,nil") << "outside the list";
    // Numbers that are no whole index of the signed range are outside the list too (never cut to
    // 32 bits, never rounded).
    for (const char* index : {"4294967296", "-4294967296", "4294967297", "1e300", "-1e300", "1/0", "0/0", "0.5", "'1.5'"}) {
        // The index is pasted into the script as text, so 1/0 and 0/0 are worked out there to
        // infinity and not-a-number. Cut to 32 bits, 4294967297 would be 1 and wrongly name the
        // second map.
        const std::string code = std::string("return loader:GetMapTitle(") + index + "), loader:GetMapFileName(" + index + ")";
        EXPECT_EQ(Eval(code), "nil,nil") << index;
    }
    EXPECT_EQ(Eval("return loader:GetMapTitle('x')"), "error: WorldResourceLoader::GetMapTitle: Wrong parameter! Expected number!");

    LogCapture log;
    // The stored name has no extension; the check adds .qew before it looks for the file. Nothing
    // in this test creates the map, so the message is expected.
    loader().CheckMapList();
    EXPECT_TRUE(log.contains("WorldResourceLoader::CheckMapList : file maps\\range01\\range01.qew does not exist"));
}

TEST_F(ResourceLoaderTest, AMissingMapListLeavesTheListEmpty)
{
    EXPECT_FALSE(loader().LoadMapList());
    EXPECT_EQ(loader().GetMapCount(), 0);
}

TEST_F(ResourceLoaderTest, TalkFilesAreNamedInTheVoicesFolder)
{
    // The name is put into lower case, its separators become '\', and the folder and extension are
    // added. A name that already ends in .qts, in capitals or not, skips all of these steps.
    EXPECT_EQ(WorldResourceLoader::TalkFileName("Intro/Guide"), "sounds\\voices\\intro\\guide.qts");
    EXPECT_EQ(WorldResourceLoader::TalkFileName("/intro/guide"), "sounds\\voices\\intro\\guide.qts")
        << "a leading separator loads the same file";
    EXPECT_EQ(WorldResourceLoader::TalkFileName("maps\\Talk.QTS"), "maps\\Talk.QTS") << "a .qts name is used as it is";
}

TEST_F(ResourceLoaderTest, SoundsWithoutACategoryAreEffectsWithAHint)
{
    RecordingLoaders loaders;
    const std::string effect = std::to_string(WorldResourceLoader::DEFAULT_SOUND_CATEGORY);
    EXPECT_EQ(Eval("loader:LoadSound('boom')"), "");
    EXPECT_EQ(trace.back(),
              "console WorldResourceLoader:LoadSound(boom): Second parameter (sound category name) missing, default 'Effect' was used!");
    trace.clear();
    EXPECT_EQ(Eval("loader:LoadSound('boom', 'Music') loader:LoadSoundAsync('boom', 'Music')"), "");
    EXPECT_TRUE(trace.empty()) << "a category name gives no hint";
    EXPECT_EQ(Eval("loader:LoadSoundAsync('hum', 'NoSuchCategory') loader:LoadSound('')"), "");
    // Five load calls with a text as name were made but four requests are expected, since the
    // empty name is dropped without an error. The 4 in the middle two is kMusic.
    EXPECT_EQ(loaders.sounds, (std::vector<std::string>{"boom " + effect, "boom 4", "boom 4 async", "hum " + effect + " async"}))
        << "each request reaches the loading side in its category (an unknown one is an effect; no name, no request)";
    EXPECT_EQ(Eval("loader:LoadSoundAsync(nil)"), "error: WorldResourceLoader::LoadSoundAsync: Wrong parameter! Expected string!");
    EXPECT_EQ(Eval("loader:LoadTalkSystem('a')"),
              "error: WorldResourceLoader::LoadTalkSystem: Wrong parameter! Expected string and boolean!");
    EXPECT_EQ(Eval("return loader:IsTalkSystemLoaded('a')"), "false");

    trace.clear();
    WorldResourceLoader::PrintLoadSoundConsoleMessage("boom.wav");
    EXPECT_EQ(trace, (WorldTrace{"console >>><<<", "console #050boom.wav:", "console Wave file is not preloaded, so it cannot be played.",
                                 "console If you want to preload this file, insert this line into map script:",
                                 "console #050loader.LoadSound(\"boom.wav\");", "console >>><<<"}));
}

TEST_F(ResourceLoaderTest, TheGlobalGoesWithTheLoader)
{
    EXPECT_EQ(Eval("return loader ~= nil"), "true");
    // The fixture's destructor calls this a second time, so destroying a loader that is already
    // gone has to be harmless. The runtime stays, which lets the script still be asked for the
    // global.
    WorldResourceLoader::DestroyResourceLoader();
    EXPECT_EQ(Eval("return loader"), "nil");
}
