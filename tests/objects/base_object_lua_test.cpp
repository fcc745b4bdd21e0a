// Level objects with the script runtime: named objects as script globals, the object's own
// scripts and their event handlers, the session's choice of scripts, reset, and the world's first
// advance running the level scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "objects/BaseObject.h"
#include "script/luaScript.h"
#include "files/UChunkFile.h"
#include "script/luaScriptManager.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "world/World.h"

using tvk::test::TestObject;

namespace {

// A level object whose script class is not bound: it never becomes a global.
class UnboundObject : public TestObject {
public:
    const char* getObjTypeName() override { return "NoSuchClass"; }
};

class BaseObjectLuaTest : public ::testing::Test {
protected:
    std::unique_ptr<TestObject> Make(uint32_t id, const char* name = nullptr)
    {
        auto object = std::make_unique<TestObject>();
        object->SetID(id);
        if (name) object->SetName(name);
        return object;
    }

    std::string Eval(const std::string& code) { return runtime.Eval(code); }

    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
};

}  // namespace

TEST_F(BaseObjectLuaTest, NamedObjectsAreGlobalsAndTheLastOneNamedWins)
{
    auto first = Make(1, "door");
    EXPECT_EQ(Eval("return door.ID, door.Name"), "1,door");
    auto second = Make(2, "door");
    EXPECT_EQ(Eval("return door.ID"), "2");
    first->SetName("gate");
    EXPECT_EQ(Eval("return door, gate.ID"), "nil,1") << "renaming either one clears the global";
    second->SetName("door");
    EXPECT_EQ(Eval("return door.ID"), "2");
    second.reset();
    EXPECT_EQ(Eval("return door"), "nil") << "a deleted object takes its global with it";

    UnboundObject hidden;
    hidden.SetName("hidden");
    EXPECT_EQ(Eval("return hidden"), "nil");
    first->SetName("");
    EXPECT_EQ(Eval("return gate"), "nil");
}

TEST_F(BaseObjectLuaTest, ScriptsCannotTurnTheGlobalsOfNamedObjectsAgainstTheEngine)
{
    // The global table refuses (and runs script code for) every change, and the class table is
    // replaced by one whose cast hands out something else: the engine writes the object's global
    // itself and finds the class where no script reaches.
    Eval("TestObject = { cast = function() return timer end }\n"
         "setmetatable(_G, { __newindex = function() error('refused') end })");
    auto door = Make(1, "door");
    EXPECT_EQ(Eval("return rawget(_G, 'door').ID, getmetatable(rawget(_G, 'door')) == getmetatable(timer)"),
              "1,false");
    door->SetName("gate");
    EXPECT_EQ(Eval("return rawget(_G, 'door'), rawget(_G, 'gate').Name"), "nil,gate");
    door.reset();
    EXPECT_EQ(Eval("return rawget(_G, 'gate')"), "nil");
}

TEST_F(BaseObjectLuaTest, EventsRunTheObjectsOwnHandlers)
{
    runtime.files().Add("scripts/lamp.lua",
                        "function Event:OnSwitch(sender) switched = sender.Name; owner = BaseObject:this().ID end\n"
                        "function Event:OnActivate(sender) activations = (activations or 0) + 1 end\n");
    auto lamp = Make(5, "lamp");
    auto lever = Make(6, "lever");
    lamp->loadScript("scripts/lamp.lua", true);
    luaScript* script = lamp->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(lamp->OnEvent("OnSwitch", lever.get()));
    EXPECT_FALSE(lamp->OnEvent("OnUnknown", lever.get()));
    EXPECT_EQ(runtime.Eval(script, "return switched, owner"), "lever,5");

    lever->LinkObject(5, 1);
    lamp->LinkObject(6, -1);
    lever->LoadPhase2();
    lever->SetApplyToLinked(true);
    lever->Activate();
    EXPECT_EQ(runtime.Eval(script, "return activations"), "1");
    EXPECT_EQ(Eval("return switched"), "nil") << "handlers live in the script's own environment";

    // Replacing the script drops the old one; loading a file that does not exist keeps the object
    // without a script.
    lamp->loadScript("scripts/missing.lua", true);
    EXPECT_EQ(lamp->GetScript(), nullptr);
    EXPECT_FALSE(lamp->OnEvent("OnSwitch", lever.get()));
}

TEST_F(BaseObjectLuaTest, InitializeRunsTheScriptsTheSessionAllows)
{
    runtime.files().Add("scripts/server.lua", "ran = (ran or '') .. 'authority '");
    runtime.files().Add("scripts/client.lua", "ran = (ran or '') .. 'client '");

    // The editor keeps both names; offline this machine is the authority and runs both, the client
    // script after the authority script in the same script.
    g_is_editor_version = true;
    auto both = Make(1);
    both->setAuthorityScriptFile("scripts/server.lua");
    both->setClientScriptFile("scripts/client.lua");
    g_is_editor_version = false;
    both->Initialize();
    ASSERT_NE(both->GetScript(), nullptr);
    EXPECT_EQ(runtime.Eval(both->GetScript(), "return ran"), "authority client ");

    // A client keeps and runs only the client script.
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    auto client = Make(2);
    client->setAuthorityScriptFile("scripts/server.lua");
    client->setClientScriptFile("scripts/client.lua");
    client->Initialize();
    ASSERT_NE(client->GetScript(), nullptr);
    EXPECT_EQ(runtime.Eval(client->GetScript(), "return ran"), "client ");
    EXPECT_EQ(runtime.files().loadRequests().back(), "scripts/client.lua");
    SessionManager::ResetSessionType();

    // The level's property texts reach the same files.
    auto from_level = Make(3);
    tvk::PropertyValueMap values;
    from_level->getPropertiesValueMap(values);
    values.Find("Authority Script").GetValue().text = "scripts/server.lua";
    from_level->setPropertiesValueMap(values);
    from_level->Initialize();
    ASSERT_NE(from_level->GetScript(), nullptr);
    EXPECT_EQ(runtime.Eval(from_level->GetScript(), "return ran"), "authority ");
}

TEST_F(BaseObjectLuaTest, ResetDropsTheScriptAndBinsRunTimeObjects)
{
    World world(true);
    runtime.files().Add("scripts/s.lua", "x = 1");
    auto* level_object = new TestObject();
    level_object->SetID(1);
    world.AddObjectToWorld(level_object, true);
    world.RegisterObjectToAdvanceTime(level_object);
    auto* spawned = new TestObject();
    spawned->SetID(2);
    spawned->SetFlag(BaseObject::FLAG_RUNTIME);
    world.AddObjectToWorld(spawned, false);
    level_object->loadScript("scripts/s.lua", true);
    ASSERT_NE(level_object->GetScript(), nullptr);

    level_object->Reset();
    spawned->Reset();
    EXPECT_EQ(level_object->GetScript(), nullptr);
    EXPECT_FALSE(BaseObject::IsReseting());
    EXPECT_FALSE(world.IsObjectInAdvanceTime(level_object));
    EXPECT_EQ(world.GetResetBin().GetCount(), 1);
    EXPECT_EQ(world.GetResetBin()[0], spawned);
    world.Pause(false);
    world.AdvanceTime();
    EXPECT_EQ(BaseObject::GetObjectFromID(2), nullptr);
    EXPECT_EQ(world.GetObjectList().GetCount(), 1);
}

TEST_F(BaseObjectLuaTest, TheFirstAdvanceRunsTheLevelScriptsMainFunctions)
{
    World world(true);
    runtime.files().Add("scripts/main.lua",
                        "function Script:Main() mains = (mains or 0) + 1 end\n"
                        "function Script:ClientMain() clients = (clients or 0) + 1 end\n");
    auto* object = new TestObject();
    object->SetID(1);
    object->setAuthorityScriptFile("scripts/main.lua");
    world.AddObjectToWorld(object, true);
    world.Initialize(nullptr, 43);
    world.Pause(false);
    world.AdvanceTime();
    world.AdvanceTime();
    ASSERT_NE(object->GetScript(), nullptr);
    EXPECT_EQ(runtime.Eval(object->GetScript(), "return mains, clients"), "1,1");
    EXPECT_EQ(object->events, (std::vector<std::string>{"OnInitialized"}));
}

TEST_F(BaseObjectLuaTest, InitializingALevelRunsItsConfigurationScript)
{
    World world(true);
    runtime.files().Add("maps/m1/scripts/m1.lua", "level_config = 'm1'");
    const std::vector<uint8_t> bytes = tvk::test::LevelFile(tvk::test::ChainLevel(2));
    UChunkFile file("maps/m1/m1.qew", bytes.data(), uint32_t(bytes.size()));
    world.Load(&file, tvk::ReadLevelVersion(&file), nullptr);
    world.Initialize(&file, world.GetMapVersion());
    EXPECT_EQ(Eval("return level_config"), "m1");
    EXPECT_EQ(world.LoadScriptMapConfig(nullptr), 1);
    EXPECT_EQ(world.LoadScriptMapConfig("maps/none.qew"), 0);
    EXPECT_EQ(runtime.files().loadRequests().back(), "maps/scripts/none.lua");
}
