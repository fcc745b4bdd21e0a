// The registration table: declaration order, what each declaration leaves behind in the shared
// registries and in a Lua state, and tearing it all down and building it again.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/math/Vector.h"
#include "script/ScriptBinding.h"
#include "script/ScriptVector3.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptTestClasses.h"

namespace tvk::test {
namespace {

std::vector<std::string> g_names;
void Collect(const char* name) { g_names.push_back(name); }

// The entries of the table that declare a script table rather than a class.
bool IsScriptTable(const std::string& name) { return name == "state"; }

// The class names the table declares, in its order.
std::vector<std::string> TableClasses()
{
    std::vector<std::string> names;
    for (const StaticRegistration& entry : GetStaticRegistrations())
        if (!IsScriptTable(entry.name)) names.push_back(entry.name);
    return names;
}

// Every name of `wanted` appears in `names`, in this order.
bool InOrder(const std::vector<std::string>& names, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& name : names)
        if (at < wanted.size() && name == wanted[at]) ++at;
    return at == wanted.size();
}

std::vector<std::string> ClassNames()
{
    g_names.clear();
    luaKeyWordLists::Enumerate(&Collect, nullptr, nullptr, nullptr, nullptr);
    return g_names;
}

class StaticRegistrationsTest : public ::testing::Test {
protected:
    // Each test starts from the table alone, as the library has it after loading.
    void SetUp() override
    {
        ResetStaticRegistrations();
        RunStaticRegistrations();
    }
    void TearDown() override
    {
        ResetStaticRegistrations();
        RunStaticRegistrations();
    }
};

TEST_F(StaticRegistrationsTest, ClassesAreDeclaredInTheTablesOrder)
{
    std::vector<std::string> entries;
    for (const StaticRegistration& entry : GetStaticRegistrations()) entries.push_back(entry.name);
    // The engine's declaration order; classes take their place in it as their subsystems land.
    static const std::vector<std::string> kEngineOrder = {
        "AI", "AIActionPoint", "AIActionPointBase", "AIAnimationPoint", "AIBot", "AILocalObstacle", "AIPointBase",
        "AISpawner", "AISwitchableObstacle", "AIZone", "DialogSystem", "GameCore", "GameDependentIface",
        "GameParams", "GameStateManager", "state", "gsBaseGameState", "World", "WorldResourceLoader", "gpBase",
        "gpRailCamera", "NoiseSystem", "Emitter", "EffectManager", "HitEffectManager", "Material", "Renderer", "Gui",
        "asAnimationMixer", "NetGameState", "SessionManager", "Actor", "ActorHud", "ActorProperties",
        "AmbientLight", "Animal", "BaseActor", "BaseHunterSense", "BaseLight", "BaseObject", "BaseTrigger", "Bird",
        "BirdPoint", "BirdSpawner", "BoxTrigger", "Camera", "CollidableObject", "ControllableObject", "Corona",
        "CoverScoring", "csBaseController", "csController", "csControllerActor", "csControllerActorAI",
        "csControllerActorPlayer", "DamageZone", "DeadBody", "DestroyableObject", "DirectionalLight", "Fog",
        "GameObjective", "GameObjectivesManager", "GeometricObject", "HSAnimalSign", "HSCheckPoint", "HSPickup",
        "ItemSpawner", "FakeItemSpawner", "Mesh", "MountedWeapon", "PointLight", "PrefabPosition", "RadialTrigger",
        "ResourceLoadHelper", "ShotTrigger", "Spline", "SpotLight", "Target", "TargetState", "TargetPosition",
        "TrackObject", "KeyPointBase", "KeyPointScript", "TransformObject", "ViewTrigger", "VLCHPoint",
        "wsAudioItem", "wsHealthPack", "wsInventory", "wsItem", "wsModeBase", "wsRechargeStation", "wsSkull",
        "RenderParam", "luaRPC", "netVar", "luaTimer", "scClass", "AmbientSound", "SoundController", "DebugTexts",
        "COLOR", "VECTOR3"};
    EXPECT_TRUE(InOrder(kEngineOrder, entries)) << ::testing::PrintToString(entries);
    for (const char* name : {"state", "BaseObject", "GeometricObject", "TransformObject", "luaTimer", "scClass",
                                    "COLOR", "VECTOR3"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
    EXPECT_EQ(ClassNames(), TableClasses());
    // One register callback per entry, script tables included.
    EXPECT_EQ(GetScriptClassRegisterList().GetCount(), int32_t(entries.size()));

    // Members appear in declaration order, once per declaring class: methods, properties,
    // constants, and the global objects last.
    g_names.clear();
    luaKeyWordLists::Enumerate(nullptr, &Collect, &Collect, &Collect, &Collect);
    EXPECT_TRUE(InOrder(g_names, {"GetLinkedObject", "GetNextBaseObject", "Wait", "MakeNormalized", "ID", "Type", "r", "g",
                                  "b", "a", "x", "y", "z", "OT_MESH", "OT_RESOURCE_LOAD_HELPER", "CONST_LINK_DIR_OUT",
                                  "timer", "sound", "debugtext"}));
    EXPECT_EQ(g_names.back(), "debugtext");

    // Classes declared later (the tests' own) follow the table.
    DeclareScriptTestClasses();
    const std::vector<std::string> all = ClassNames();
    const std::vector<std::string> table = TableClasses();
    ASSERT_GT(all.size(), table.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(table.size())), table);
    EXPECT_EQ(all[table.size()], "TestLeaf");
}

TEST_F(StaticRegistrationsTest, EveryDeclaredClassIsAGlobalClassTableOfANewState)
{
    lua_State* L = luaL_newstate();
    RegisterScriptClasses(L);
    EXPECT_EQ(lua_gettop(L), 0);
    for (const StaticRegistration& entry : GetStaticRegistrations()) {
        lua_getglobal(L, entry.name);
        EXPECT_TRUE(lua_istable(L, -1)) << entry.name;
        ASSERT_TRUE(lua_getmetatable(L, -1)) << entry.name;
        luaL_getmetatable(L, entry.name);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << entry.name;
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST_F(StaticRegistrationsTest, TheScriptRootClassAnswersOnlyCastAndThis)
{
    ScriptTestState state;
    EXPECT_EQ(state.Run("return type(scClass.cast), type(scClass.this), scClass:this()").text, "function, function, nil");
    EXPECT_EQ(state.Run("return scClass.SaveState").text, "indexDispatcher: error - unknown index (SaveState).");
    EXPECT_EQ(state.Run("return scClass:cast(testworld:Make('leaf'))").text,
              "scClass: Attempt to cast class tvk::test::TestLeaf to class scClass. It's not possible!");
}

TEST_F(StaticRegistrationsTest, AChildAnswersItsOwnMembersFirstThenEachAncestorsInOrder)
{
    // The test chain is declared children first, as the engine's table declares TransformObject's
    // children before BaseObject: a child still finds its parent.
    ScriptTestState state;
    EXPECT_EQ(state.Run("local o = testworld:Make('leaf') "
                        "return o:Name(), o:MiddleOnly(), o.value, o.LEAF_CONSTANT, o.TB_CONSTANT")
                  .text,
              "leaf, middle only, 0, 42, 7");
    EXPECT_EQ(state.Run("local o = TestMiddle:cast(testworld:Make('leaf')) return o:Name(), o.LEAF_CONSTANT").text,
              "indexDispatcher: error - unknown index (LEAF_CONSTANT).");
}

TEST_F(StaticRegistrationsTest, ResetRemovesEveryDeclarationUntilTheTableRunsAgain)
{
    DeclareScriptTestClasses();
    ASSERT_NE(ScriptBinding<VECTOR3>::GetDescriptor(), nullptr);
    ResetStaticRegistrations();
    EXPECT_FALSE(StaticRegistrationsDone());
    EXPECT_EQ(ScriptBinding<VECTOR3>::GetDescriptor(), nullptr);
    EXPECT_EQ(ScriptBinding<TestBase>::GetDescriptor(), nullptr);
    EXPECT_TRUE(ClassNames().empty());
    EXPECT_FALSE(luaTypeRegistry::IsKindOf(typeid(VECTOR3), typeid(VECTOR3)));

    // Without a declaration, pushes give nil.
    lua_State* L = luaL_newstate();
    luaParams params(L);
    params.PushVECTOR3(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);

    // Building a state runs the table again.
    L = luaL_newstate();
    RegisterScriptClasses(L);
    EXPECT_TRUE(StaticRegistrationsDone());
    EXPECT_EQ(ClassNames(), TableClasses());
    EXPECT_TRUE(luaTypeRegistry::IsKindOf(typeid(VECTOR3), typeid(VECTOR3)));
    lua_getglobal(L, "VECTOR3");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_close(L);
}

TEST_F(StaticRegistrationsTest, DeclaringAClassTwiceKeepsTheFirstDeclaration)
{
    luaClassDescriptor* first = ScriptBinding<VECTOR3>::GetDescriptor();
    ScriptVector3::Declare();
    EXPECT_EQ(ScriptBinding<VECTOR3>::GetDescriptor(), first);
    EXPECT_EQ(ClassNames(), TableClasses());
    EXPECT_EQ(GetScriptClassRegisterList().GetCount(), int32_t(GetStaticRegistrations().size()));
}

TEST_F(StaticRegistrationsTest, NamesHashingAlikeAnswerWithTheFirstDeclaredMember)
{
    // One name declared twice: the first declaration is found.
    struct Twice {
        static void First(Twice&, luaParams& p) { p.PushString("first"); }
        static void Second(Twice&, luaParams& p) { p.PushString("second"); }
    };
    ScriptBinding<Twice>::Register("Twice").DeclareMethod("Go", &Twice::First).DeclareMethod("Go", &Twice::Second);
    lua_State* L = luaL_newstate();
    luaopen_base(L);
    RegisterScriptClasses(L);
    Twice object;
    ScriptBinding<Twice>::Push(L, &object, false);
    lua_setglobal(L, "t");
    ASSERT_EQ(luaL_dostring(L, "return t:Go()"), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "first");
    lua_close(L);
}

}  // namespace
}  // namespace tvk::test
