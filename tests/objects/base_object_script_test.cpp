// The script class "BaseObject": members, argument errors, link editing from scripts, constants,
// and script values of objects that are gone.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "objects/BaseObject.h"
#include "script/ScriptBinding.h"
#include "support/LevelFixture.h"
#include "support/ScriptTestClasses.h"

using tvk::test::TestObject;

namespace {

// Drives the script binding of level objects with short Lua snippets and checks both the returned
// text and the C++ objects behind it. The fixture builds three objects linked by ID: a goes out to
// b, c goes out to a, and each link is entered on both ends with opposite signs. Publishing them
// as Lua globals lets a snippet name them while the fixture keeps ownership. Each test starts from
// this graph, so expected indices, counts and ranges follow from it. Within a test, statements
// share one Lua state and the same objects, so earlier changes carry over to later lines.
class BaseObjectScriptTest : public ::testing::Test {
protected:
    BaseObjectScriptTest()
    {
        a = Make(1, "alpha");
        b = Make(2, "beta");
        c = Make(3, nullptr);
        a->LinkObject(2, 1);
        b->LinkObject(1, -1);
        a->LinkObject(3, -1);
        c->LinkObject(1, 1);
        // Runs after every LinkObject call, when all three objects exist and both ends of each
        // link are entered.
        for (TestObject* o : {a.get(), b.get(), c.get()}) o->LoadPhase2();
        Publish("a", a.get());
        Publish("b", b.get());
        Publish("c", c.get());
    }

    // A null name skips SetName, so the object stays unnamed and scripts read its Name as nil.
    std::unique_ptr<TestObject> Make(uint32_t id, const char* name)
    {
        auto object = std::make_unique<TestObject>();
        object->SetID(id);
        if (name) object->SetName(name);
        return object;
    }

    void Publish(const char* global, BaseObject* object)
    {
        ScriptBinding<BaseObject>::Push(state.L(), object, false);
        lua_setglobal(state.L(), global);
    }

    // Drops the ok flag: a failing snippet yields its error message as the text, which then shows
    // up in the comparison. Tests that need the flag call state.Run directly.
    std::string Run(const char* code) { return state.Run(code).text; }

    // Members are destroyed in reverse order, so the objects go first, while the Lua state that
    // still holds values for them is alive, and the statics go last.
    tvk::test::ObjectStatics statics;
    tvk::test::ScriptTestState state;
    std::unique_ptr<TestObject> a;
    std::unique_ptr<TestObject> b;
    std::unique_ptr<TestObject> c;
};

}  // namespace

TEST_F(BaseObjectScriptTest, MembersReadAndWriteTheObject)
{
    EXPECT_EQ(Run("return a.ID, a.Name, c.Name, a.Type, a.LinkedObjectsCount, a.IsPrefab, a.Owner"),
              "1, alpha, nil, 200, 2, false, nil");
    EXPECT_EQ(Run("return a:GetLinkedObject(0).Name, a:GetLinkDirection(1), a:GetLinkDirection(7)"), "beta, -1, 0");
    // An index that is not a whole number of the signed range is outside every list.
    EXPECT_EQ(Run("return a:GetLinkDirection(4294967297), a:GetLinkDirection(1.5), a:GetLinkedWithName('beta', 4294967296), "
                  "a:GetLinkedWithName('beta', 0.5)"),
              "0, 0, nil, nil");
    // The number given to GetLinkedWithName counts matches of that name, not links: a has one link
    // called beta, so 0 finds ID 2 and 1 finds nothing.
    EXPECT_EQ(Run("return a:GetLinkedWithNameCount('beta'), a:GetLinkedWithName('beta', 0).ID, "
                  "a:GetLinkedWithName('beta', 1), a:IsLinked(b), b:IsLinked(c)"),
              "1, 2, nil, true, false");

    // ApplyToLinked stays on for the rest of the test, and the events expected further down depend
    // on it.
    EXPECT_EQ(Run("a.ApplyToLinked = true a.CrossCells = true return a.ApplyToLinked, a.CrossCells"), "true, true");
    EXPECT_TRUE(a->GetApplyToLinked());
    EXPECT_EQ(Run("a.Enabled = false return a.Enabled"), "false");
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_EQ(Run("a.Enable = true a.EnableLinked = false return a.Enabled, b.Enabled, c.Enabled"), "true, false, false");

    // Set through a and read through c, because the receiver is one value shared by the whole
    // class.
    EXPECT_EQ(Run("a.Receiver = b return c.Receiver.Name"), "beta");
    EXPECT_EQ(BaseObject::GetReceiver(), b.get());

    // Activation and events reach the objects.
    EXPECT_EQ(Run("a:Activate() a:DeactivateLinked() return a:OnEvent('Ping', nil), b:OnEvent('Pong', a)"), "false, false");
    // Activate reaches b as well because ApplyToLinked is on, while DeactivateLinked leaves a
    // itself out, so only b records OnDeactivate. OnEvent returns false, yet Ping and Pong are
    // still recorded.
    EXPECT_EQ(a->events, (std::vector<std::string>{"OnActivate", "Ping"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"OnActivate", "OnDeactivate", "Pong"}));
    Run("a:SendEventToLinkedObjects('Hello', nil)");
    // b is an outgoing link of a and c an incoming one, so the event goes to both whatever the
    // direction.
    EXPECT_EQ(b->events.back(), "Hello");
    EXPECT_EQ(c->events.back(), "Hello");
}

TEST_F(BaseObjectScriptTest, BadArgumentsRaiseTheClassesMessages)
{
    struct Case {
        const char* code;
        const char* error;
    };
    // Messages are compared whole, so a change of wording or punctuation must be made here too.
    // The range in an index error comes from the link count: a has two links, giving <0, 1>, and c
    // has one, giving <0, 0>. The index 4294967296 is 2^32, which would become the valid index 0
    // if cut to 32 bits before the range check.
    const Case cases[] = {
        {"a.ApplyToLinked = 1", "ApplyToLinked: Wrong parameter expected bool!"},
        {"a.CrossCells = 'x'", "CrossCells: Wrong parameter expected bool!"},
        {"a.Enabled = nil", "Enabled: Wrong parameter expected bool!"},
        {"a:GetLinkedObject('x')", "GetLinkedObject: Wrong parameter expected integer!"},
        {"a:GetLinkedObject(2)", "GetLinkedObject: Wrong index! Expected number in range <0, 1>!"},
        {"c:GetLinkedObject(-1)", "GetLinkedObject: Wrong index! Expected number in range <0, 0>!"},
        {"a:GetLinkedObject(4294967296)", "GetLinkedObject: Wrong index! Expected number in range <0, 1>!"},
        {"a:GetLinkedObject(0.5)", "GetLinkedObject: Wrong index! Expected number in range <0, 1>!"},
        {"a:GetLinkedWithName('beta')", "GetLinkedWithName: Wrong parameters! Expected string and integer params!"},
        {"a:GetLinkedWithName('beta', 0, 1)", "GetLinkedWithName: Wrong parameters! Expected string and integer params!"},
        {"a:GetLinkedWithNameCount({})", "GetLinkedWithNameCount: Wrong parameters! Expected string param!"},
        {"a.EnableLinked = 0", "EnableLinked: Wrong parameters! Expected boolean param!"},
        {"a.Enable = 0", "setEnable: Wrong parameters! Expected boolean param!"},
        {"a:SendEventToLinkedObjects('x')", "SendEventToLinkedObjects: Wrong parameters! Expected string and userdata params!"},
        {"a:SendEventToLinkedObjects('x', 5)", "SendEventToLinkedObjects: Wrong parameters! Expected string and userdata params!"},
        {"a:OnEvent(nil, nil)", "BaseObject:OnEvent: Wrong params! Expected String and Optional BaseObject!"},
        {"a:GetLinkDirection('up')", "BaseObject:GetLinkDirection: Wrong Param! Expected Interger!"},
        {"a:CreateLink(b)", "BaseObject:CreateLink: Wrong params! Expected BaseObject and Number (CONST_LINK_DIR_..) !"},
        {"a:CreateLink(b, 2)",
         "BaseObject:CreateLink: Wrong link direction! Expected CONST_LINK_DIR_IN, CONST_LINK_DIR_OUT or CONST_LINK_DIR_NONE !"},
        {"a:DestroyLink()", "BaseObject:DestroyLink: Wrong params! Expected BaseObject !"},
        {"a:DestroyLink(b, c)", "BaseObject:DestroyLink: Wrong params! Expected BaseObject !"},
        {"a:IsLinked(1)", "BaseObject:IsLinked: Wrong params! Expected BaseObject !"},
        {"a.ID = 4", "property: error - there is write protection for the property (ID)."},
        {"return a.Enable", "property: error - there is read protection for the property (Enable)."},
        {"return a.OwnerOf", "indexDispatcher: error - unknown index (OwnerOf)."},
    };
    for (const Case& c : cases) {
        const auto result = state.Run(c.code);
        EXPECT_FALSE(result.ok) << c.code;
        EXPECT_EQ(result.text, c.error) << c.code;
    }
    // An argument of another bound class is refused by the binding.
    EXPECT_FALSE(state.Run("a.Receiver = VECTOR3:new(1, 2, 3)").ok);
    // nil is refused here, although OnEvent accepts nil as its sender.
    EXPECT_FALSE(state.Run("a.Receiver = nil").ok);
    EXPECT_FALSE(state.Run("a:IsLinked(testworld:Make('leaf'))").ok);
}

TEST_F(BaseObjectScriptTest, ScriptLinksAreTwoSidedAndResetToTheLevelsState)
{
    struct Case {
        const char* direction;
        int8_t expected;
    };
    // The direction is reduced to a signed byte before it is checked: 256 has a low byte of 0, and
    // 255 is 0xFF, which reads as -1. Neighbouring rows expect different values, so a call that
    // left the previous direction in place would fail.
    const Case cases[] = {{"BaseObject.CONST_LINK_DIR_OUT", 1}, {"-1", -1}, {"256", 0}, {"255", -1}, {"1", 1}};
    for (const Case& link : cases) {
        const std::string code = std::string("b:CreateLink(c, ") + link.direction + ")";
        ASSERT_TRUE(state.Run(code.c_str()).ok) << code;
        EXPECT_EQ(b->GetLinkDirection(b->FindLinkedObject(3)), link.expected) << code;
        EXPECT_EQ(c->GetLinkDirection(c->FindLinkedObject(2)), -link.expected) << code;
    }
    // Destroying the link from a's side removes b's entry too, leaving a with only its link to c.
    EXPECT_EQ(Run("a:DestroyLink(b) return a:IsLinked(b), b:IsLinked(a), a.LinkedObjectsCount"), "false, false, 1");

    BaseObject::ResetLinks();
    EXPECT_EQ(b->FindLinkedObject(3), -1) << "b and c had no link in the level";
    EXPECT_EQ(c->FindLinkedObject(2), -1);
    // The restored link is appended: a's list was b, c, then c alone, and is now c, b, so b sits
    // at index 1 instead of 0.
    ASSERT_EQ(a->FindLinkedObject(2), 1) << "a and b are linked again, a out to b";
    EXPECT_EQ(a->GetLinkDirection(1), 1);
    EXPECT_EQ(b->GetLinkDirection(b->FindLinkedObject(1)), -1);
}

TEST_F(BaseObjectScriptTest, ConstantsComeFromTheObjectTypeTable)
{
    EXPECT_EQ(Run("return BaseObject.OT_MESH, a.OT_PREFAB_POSITION, BaseObject.OT_BASE_OBJECT, "
                  "BaseObject.OT_RESOURCE_LOAD_HELPER"),
              "1, 52, 98, 113");
    EXPECT_EQ(Run("return BaseObject.CONST_LINK_DIR_IN, BaseObject.CONST_LINK_DIR_NONE, b.CONST_LINK_DIR_OUT"), "-1, 0, 1");
    int constants = 0;
    for (const ObjectTypeEntry& entry : GetObjectTypeTable()) {
        const std::string code = std::string("return BaseObject.") + entry.constant;
        EXPECT_EQ(Run(code.c_str()), std::to_string(entry.id)) << entry.constant;
        ++constants;
    }
    // Pins the table size, so adding or removing an object type means updating this number; it
    // also keeps an empty table from passing the loop unnoticed.
    EXPECT_EQ(constants, 73);
}

TEST_F(BaseObjectScriptTest, TheRegistryWalkContinuesFromScripts)
{
    a->AddToWorld();
    b->AddToWorld();
    ASSERT_EQ(BaseObject::GetFirstObject(), a.get());
    // Both calls are made on a but give different answers, so the walk keeps its own position
    // instead of looking up a's successor. c was not added to the world and does not appear.
    EXPECT_EQ(Run("return a:GetNextBaseObject().Name, a:GetNextBaseObject()"), "beta, nil");
}

TEST_F(BaseObjectScriptTest, AScriptValueOfAnObjectThatIsGoneRaisesAnError)
{
    ASSERT_TRUE(state.Run("kept = b  linked = a:GetLinkedObject(0)").ok);
    // Deletes the C++ object while two Lua globals still refer to it, one published by the fixture
    // and one obtained through a's link.
    b.reset();
    EXPECT_EQ(Run("return kept.Name"), "BaseObject: Attempt to use a deleted object.");
    EXPECT_EQ(Run("return linked.ID"), "BaseObject: Attempt to use a deleted object.");
    EXPECT_EQ(Run("return a:IsLinked(kept)"), "BaseObject: Attempt to use a deleted object.");
    // a's link entry outlives b: index 0 is still in range and yields nil, neither a range error
    // nor c moved up into its place.
    EXPECT_EQ(Run("return a:GetLinkedObject(0)"), "nil") << "the link's object is looked up when asked for";
}
