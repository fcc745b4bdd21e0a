// Level objects: ids and the registry, names, flags, links, activation, events and the level
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BuildSwitches.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/SessionManager.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"

using tvk::test::LinkRecord;
using tvk::test::ObjectRecord;
using tvk::test::TestObject;

namespace {

// The tests reuse small ids and count registered objects exactly, so they depend on nothing
// staying registered from an earlier test. Objects come from Make or live on the stack, and
// deleting one takes it out of the registry.
class BaseObjectTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;

    // The id is set through SetID, so the object is registered at once unless SetHasValidID(false)
    // is in force. A null name leaves the object unnamed, which differs from giving it a name.
    static std::unique_ptr<TestObject> Make(uint32_t id, const char* name = nullptr)
    {
        auto object = std::make_unique<TestObject>();
        object->SetID(id);
        if (name) object->SetName(name);
        return object;
    }
};

// Reads the record as the map loader does: the world's type array first, then LoadPhase1.
int LoadRecord(const std::vector<std::vector<uint8_t>>& arrays, uint32_t version, BaseObject& object,
               const char* fileName = "test.qew")
{
    // The type appears twice in the chunk: once here, consumed below before LoadPhase1 runs, and
    // once as the first array of the record, which LoadPhase1 checks against the object.
    tvk::test::ChunkContent chunk{"Object", 0, {tvk::test::U32Array(tvk::test::kTestObjectType)}};
    chunk.arrays.insert(chunk.arrays.end(), arrays.begin(), arrays.end());
    const std::vector<uint8_t> bytes = tvk::test::LevelFile({chunk});
    UChunkFile file(fileName, bytes.data(), uint32_t(bytes.size()));
    // The codes -100 and -101 mean that the file built for the test could not be opened or read
    // this far. In a test that expects 0 they tell a broken setup from a refused record.
    if (!file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME)) return -100;
    uint8_t type[4];
    if (!file.GetNextArray(type, sizeof type)) return -101;
    return object.LoadPhase1(&file, version);
}

}  // namespace

// ---- Ids ----------------------------------------------------------------------------------------

TEST_F(BaseObjectTest, GeneratedIdsWrapToOneAndSkipTakenIds)
{
    // The candidate is the last id plus one, kept within 1 to 0x7FFFFFFE, and taken ids are
    // stepped over. With last 0x7FFFFFFE and ids 1 and 2 taken, the search wraps to 1, passes 2
    // and ends at 3. A last id beyond the range, such as 0x90000000, also starts again at 1.
    struct Case {
        uint32_t last;
        std::vector<uint32_t> taken;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, {}, 1},
        {5, {}, 6},
        {5, {6, 7}, 8},
        {0x7FFFFFFD, {}, 0x7FFFFFFE},
        {0x7FFFFFFE, {}, 1},
        {0x7FFFFFFE, {1, 2}, 3},
        {0xFFFFFFFF, {}, 1},
        {0x90000000, {}, 1},
    };
    for (const Case& c : cases) {
        // Holds the taken ids for one round. The holders and the object die at the end of it, so
        // the next case starts with those ids free.
        std::vector<std::unique_ptr<TestObject>> holders;
        for (uint32_t id : c.taken) holders.push_back(Make(id));
        // Set after the holders exist, so the start value is the case's own whatever creating them
        // did to the counter.
        BaseObject::SetLastObjectID(c.last);
        TestObject object;
        object.GenerateID();
        EXPECT_EQ(object.GetID(), c.expected) << "last " << c.last;
        EXPECT_EQ(BaseObject::GetLastObjectID(), c.expected);
        EXPECT_EQ(BaseObject::GetObjectFromID(c.expected), &object);
    }
}

TEST_F(BaseObjectTest, SettingAnIdOwnedByAnotherObjectKeepsBothRegistrations)
{
    auto first = Make(7, "first");
    auto second = Make(8, "second");
    tvk::test::LogCapture log;
    // A clash is refused as a whole: the second object keeps id 8 and its registration under 8,
    // and the log names both objects. Callers learn of it by reading the id back, as the next line
    // does.
    second->SetID(7);
    EXPECT_EQ(second->GetID(), 8u);
    EXPECT_EQ(BaseObject::GetObjectFromID(7), first.get());
    EXPECT_EQ(BaseObject::GetObjectFromID(8), second.get());
    EXPECT_TRUE(log.contains("Object with same ID already exists.\n\tThis object: Name: \"second\"  ID: 8\n\tOther "
                             "object: Name: \"first\"  ID: 7"));
}

TEST_F(BaseObjectTest, NoIdRemovesTheRegistrationAndHighIdsAreLoggedButAccepted)
{
    auto object = Make(9);
    object->SetID(BaseObject::NO_ID);
    EXPECT_EQ(BaseObject::GetObjectFromID(9), nullptr);
    EXPECT_EQ(BaseObject::EnumObjectCount(), 0);

    tvk::test::LogCapture log;
    // Ids above the range are not refused like a clash is. The object gets the id and is found by
    // it; the log entry is the sole sign.
    object->SetID(0x80000001);
    EXPECT_EQ(object->GetID(), 0x80000001u);
    EXPECT_EQ(BaseObject::GetObjectFromID(0x80000001), object.get());
    EXPECT_TRUE(log.contains("Invalid baseobject id found : 0x80000001 is beyond allowed range"));

    // While this switch is off, SetID stores the id without registering it, yet still drops the
    // old registration. Here id 12 is held but not found, and 0x80000001 is no longer found
    // either.
    BaseObject::SetHasValidID(false);
    object->SetID(12);
    EXPECT_EQ(object->GetID(), 12u);
    EXPECT_EQ(BaseObject::GetObjectFromID(12), nullptr);
    EXPECT_EQ(BaseObject::GetObjectFromID(0x80000001), nullptr) << "the registration follows the id";
    BaseObject::SetHasValidID(true);
    // With the switch on again the object is registered under 13, so the count of 0 after the
    // reset shows that the destructor removed it.
    object->SetID(13);
    object.reset();
    EXPECT_EQ(BaseObject::EnumObjectCount(), 0) << "a deleted object never stays registered";
}

TEST_F(BaseObjectTest, RegistryWalksAndTheIdGeneratorReset)
{
    auto a = Make(3);
    auto b = Make(0x7FFFFFF0);
    auto c = Make(1030);  // same bucket as 7 (1030 mod 1023)
    EXPECT_EQ(BaseObject::EnumObjectCount(), 3);
    EXPECT_EQ(BaseObject::FindObjectPtr(b.get()), b.get());
    // An int, not an object: FindObjectPtr has to compare the address with the registered ones and
    // must not look through it.
    int stranger = 0;
    EXPECT_EQ(BaseObject::FindObjectPtr(&stranger), nullptr);

    // The counter goes to the highest registered id, here the one of the object made second. The
    // next generated id would be 0x7FFFFFF1.
    BaseObject::ResetIDGenerator();
    EXPECT_EQ(BaseObject::GetLastObjectID(), 0x7FFFFFF0u);

    // The world walk sees only objects in the world.
    EXPECT_EQ(BaseObject::GetFirstObject(), nullptr);
    a->AddToWorld();
    c->AddToWorld();
    std::vector<BaseObject*> seen;
    // GetNextObject takes no argument, so the position of the walk is kept by the class. Starting
    // another walk inside this loop would disturb it.
    for (BaseObject* o = BaseObject::GetFirstObject(); o; o = BaseObject::GetNextObject()) seen.push_back(o);
    EXPECT_EQ(seen, (std::vector<BaseObject*>{a.get(), c.get()}));
}

TEST_F(BaseObjectTest, TypedLookupsAnswerOnlyObjectsOfTheExpectedClass)
{
    auto object = Make(4);
    // The type asked for may be the object's own or a base of it. A registered id with an
    // unrelated type gives null, the same answer as an id nobody has.
    EXPECT_EQ(BaseObject::GetObjectFromID(4, tvk::test::kTestObjectType), object.get());
    EXPECT_EQ(BaseObject::GetObjectFromID(4, OT_BASE_OBJECT), object.get());
    EXPECT_EQ(BaseObject::GetObjectFromID(4, OT_BASE_TRIGGER), nullptr);
    EXPECT_EQ(BaseObject::GetObjectFromID(5, OT_BASE_OBJECT), nullptr);
}

// ---- Names --------------------------------------------------------------------------------------

TEST_F(BaseObjectTest, NameLookupsCountExactFirstsAndCaselessFollowers)
{
    // Names hash case-sensitively, so "door" lives in another chain than "Door".
    auto a = Make(1, "Door");
    auto b = Make(2, "door");
    auto c = Make(3, "Door");
    auto other = Make(4, "window");
    // Ids 1 and 3 carry exactly this name; id 2 differs in case and counts for its own spelling.
    EXPECT_EQ(BaseObject::CountByName("Door"), 2);
    EXPECT_EQ(BaseObject::CountByName("door"), 1);
    EXPECT_EQ(BaseObject::CountByName("DOOR"), 0) << "no object carries exactly that name";
    EXPECT_EQ(BaseObject::GetByName(0, "Door"), a.get());
    // Indexes run over the objects that share the name: 0 is id 1, 1 is id 3, and 2 is past the
    // end and gives null.
    EXPECT_EQ(BaseObject::GetByName(1, "Door"), c.get());
    EXPECT_EQ(BaseObject::GetByName(2, "Door"), nullptr);
    // With -1 the first match is returned provided another one follows it. Two objects are called
    // "Door", so the answer is the first; "window" has one holder and gives null.
    EXPECT_EQ(BaseObject::GetByName(-1, "Door"), a.get());
    EXPECT_EQ(BaseObject::GetByName(-1, "window"), nullptr) << "a negative index needs a following node";
    EXPECT_EQ(BaseObject::GetByName(0, "DOOR"), nullptr);

    // A rename moves the object out of its old chain, so the object that was at index 1 for "Door"
    // is now at index 0.
    a->SetName("gate");
    EXPECT_EQ(BaseObject::CountByName("Door"), 1);
    EXPECT_EQ(BaseObject::GetByName(0, "Door"), c.get());
    EXPECT_STREQ(a->GetName(), "gate");
    // Removing the name makes the two getters differ: GetName gives a null pointer, while get_Name
    // gives an empty string that can be used without a check.
    b->SetName(nullptr);
    EXPECT_EQ(b->GetName(), nullptr);
    EXPECT_EQ(b->get_Name(), baseString());
    // Its own name again, whose buffer goes with its old entry (a long name lives on the heap).
    other->SetName("a window with a rather long name");
    other->SetName(other->GetName());
    EXPECT_STREQ(other->GetName(), "a window with a rather long name");
    EXPECT_EQ(BaseObject::CountByName("a window with a rather long name"), 1);
}

TEST_F(BaseObjectTest, FindObjectTakesTheStartObjectItsLinksOrTheNameTable)
{
    auto hub = Make(1, "Hub");
    auto lamp = Make(2, "lamp");
    auto lamp2 = Make(3, "LAMP");
    auto crate = Make(4, "crate");
    crate->SetType(OT_MESH);
    // The lookups with a start object go through these links in order and compare names without
    // regard to case. That is why id 2 comes before id 3 below, and the link to 99 is passed over.
    hub->LinkObject(2, 1);
    hub->LinkObject(3, 1);
    hub->LinkObject(4, 1);
    hub->LinkObject(99, 1);  // no such object

    EXPECT_EQ(BaseObject::FindObject("hub", hub.get(), OT_MESH), hub.get()) << "the start object, whatever its type";
    EXPECT_EQ(BaseObject::FindObject("Lamp", hub.get(), 0), lamp.get());
    // A null name matches any name, so the type alone decides. Of the linked objects only the
    // crate is an OT_MESH.
    EXPECT_EQ(BaseObject::FindObject(nullptr, hub.get(), OT_MESH), crate.get());
    EXPECT_EQ(BaseObject::FindObject(nullptr, nullptr, OT_MESH), crate.get());
    // With neither a name nor a type there is nothing to search for, and the answer is null rather
    // than any object.
    EXPECT_EQ(BaseObject::FindObject(nullptr, nullptr, 0), nullptr);
    // Name and type must both fit: the crate is found by name but was turned into an OT_MESH
    // above.
    EXPECT_EQ(BaseObject::FindObject("crate", nullptr, tvk::test::kTestObjectType), nullptr);
    EXPECT_EQ(BaseObject::FindObject("lamp", nullptr, 0), lamp.get());

    SimpleListDynamic<BaseObject*, 4, 0> out;
    EXPECT_EQ(BaseObject::FindAllObjects("lamp", out, hub.get(), 0), 2);
    EXPECT_EQ(out[0], lamp.get());
    EXPECT_EQ(out[1], lamp2.get());
    // The return value is the length of the list, not the number found by this call: two were
    // there and one is added. Without a start object the name table is used, where "LAMP" lies in
    // another chain, so only id 2 is found.
    EXPECT_EQ(BaseObject::FindAllObjects("lamp", out, nullptr, 0), 3) << "found objects are appended";
    EXPECT_EQ(out[2], lamp.get());
}

TEST_F(BaseObjectTest, ScriptNameAndTextForms)
{
    auto unnamed = Make(17);
    char buffer[BaseObject::SCRIPT_NAME_BUFFER];
    // The result tells whether the buffer holds the real name. An unnamed object gets a text made
    // from its id, and so does the 260-character name below, which is replaced rather than cut.
    EXPECT_FALSE(unnamed->GetScriptName(buffer));
    EXPECT_STREQ(buffer, "[object - 17]");
    unnamed->SetName("crate");
    EXPECT_TRUE(unnamed->GetScriptName(buffer));
    EXPECT_STREQ(buffer, "crate");
    unnamed->SetName(std::string(260, 'x').c_str());
    EXPECT_FALSE(unnamed->GetScriptName(buffer));
    EXPECT_STREQ(buffer, "[object - 17]");

    auto five = Make(5);
    char text[BaseObject::TO_STRING_BUFFER];
    EXPECT_STREQ(five->ToString(text), "Name: \"\"  ID: 5");
    five->SetName(std::string(1000, 'y').c_str());
    // The size includes the terminator: seven characters for Name: and the opening quote, four of
    // the name and the final zero make 12.
    five->ToString(text, 12);
    EXPECT_STREQ(text, "Name: \"yyyy") << "cut to the buffer";
}

// ---- Flags --------------------------------------------------------------------------------------

TEST_F(BaseObjectTest, NewObjectsAreExportedEverywhereAndFlagAccessorsUseTheirBits)
{
    TestObject object;
    // The export flags are the top byte of the flag word: 0x1F shifted left by 24 gives
    // 0x1F000000. The five low export bits start set and the other flags start clear.
    EXPECT_EQ(object.GetFlags(), 0x1F000000u);
    EXPECT_EQ(object.GetExportFlags(), 0x1Fu);
    EXPECT_TRUE(object.IsForPlatform());
    EXPECT_TRUE(object.IsEnabled());

    struct Case {
        void (BaseObject::*set)(bool);
        uint32_t mask;
    };
    const Case cases[] = {
        {&BaseObject::SetApplyToLinked, 0x8},      {&BaseObject::SetSelfReset, 0x10},
        {&BaseObject::SetCrossCells, 0x40},        {&BaseObject::SetEventToLinked, 0x1000},
        {&BaseObject::SetForceSimplifiedRaycast, 0x10000}, {&BaseObject::SetIsFriendly, 0x20000},
        {&BaseObject::SetAimTo, 0x40000},
    };
    // The whole word is compared, not just the bit, so a setter that touches a neighbouring flag
    // or the export byte fails here.
    for (const Case& c : cases) {
        (object.*c.set)(true);
        EXPECT_EQ(object.GetFlags(), 0x1F000000u | c.mask);
        (object.*c.set)(false);
        EXPECT_EQ(object.GetFlags(), 0x1F000000u);
    }
    object.Enable(false);
    EXPECT_TRUE(object.IsSet(BaseObject::FLAG_DISABLED));
    object.Lock();
    object.scCreate();
    EXPECT_TRUE(object.IsSet(BaseObject::FLAG_LOCKED | BaseObject::FLAG_RUNTIME | BaseObject::FLAG_SELF_RESET));
    EXPECT_FALSE(object.ShouldSave());
    // Export flags are eight bits wide. The ninth bit of 0x1FE has no place in the word and is
    // dropped, which leaves 0xFE.
    object.SetExportFlags(0x1FE);
    EXPECT_EQ(object.GetExportFlags(), 0xFEu);
}

TEST_F(BaseObjectTest, EveryWriteThatTurnsTheDisabledBitIsTold)
{
    // Records what IsEnabled answers inside the callback, so the test also shows that the bit has
    // already changed when the object is told.
    struct Watched : TestObject {
        void OnEnabledChanged() override { told.push_back(IsEnabled()); }
        std::vector<bool> told;
    } object;
    // Of these seven writes three turn the bit: the first SetFlag, the first Enable(true) and
    // SetEnabled(false). The others repeat its value or touch other flags, and they must stay
    // silent.
    object.SetFlag(BaseObject::FLAG_DISABLED);
    object.SetFlag(BaseObject::FLAG_DISABLED | BaseObject::FLAG_CROSS_CELLS);  // already disabled
    object.ClearFlag(BaseObject::FLAG_CROSS_CELLS);
    object.SetExportFlags(0x3);
    object.Enable(true);
    object.Enable(true);
    object.SetEnabled(false);
    EXPECT_EQ(object.told, (std::vector<bool>{false, true, false}));

    // A loaded flag word enables it again.
    std::vector<uint8_t> bytes(64, 0);
    scStream stream;
    stream.Initialize(bytes.data(), int(bytes.size()), 0);
    // Puts an enabled flag word into the stream, then disables the object so that loading has a
    // change to make. Both writes call the callback too, hence the clear before the load.
    object.ClearFlag(BaseObject::FLAG_DISABLED);
    ASSERT_TRUE(object.SaveState(stream));
    object.SetFlag(BaseObject::FLAG_DISABLED);
    object.told.clear();
    scStream in;
    in.Initialize(bytes.data(), int(bytes.size()), int(stream.GetDataSize()));
    // The data bytes alone do not make a readable stream: both counts and the flag area have to be
    // carried over before LoadState.
    in.SetNumObjects(stream.GetNumObjects());
    in.SetNumFlags(stream.GetFlagCursor());
    std::copy(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize(), in.GetFlagsPtr());
    ASSERT_TRUE(object.LoadState(in));
    EXPECT_EQ(object.told, (std::vector<bool>{true}));
}

TEST_F(BaseObjectTest, PlatformFiltersFollowTheExportBits)
{
    TestObject object;
    struct Case {
        uint32_t exports;
        bool creating;
        uint32_t saving;
        bool editor;
        bool expected;
    };
    // Outside stream creation, bit 0x01 decides, and the editor accepts the object regardless.
    // During creation the saving platform picks the bit: 2 takes 0x02, 1 and 3 take 0x04, and 4
    // takes 0x08. The unlisted 9 falls back to 0x01, so exports 0x1E fail there and 0x01 passes.
    const Case cases[] = {
        {0x01, false, 0, false, true},  {0x1E, false, 0, false, false}, {0x1E, false, 0, true, true},
        {0x02, true, 2, false, true},   {0x02, true, 4, false, false},  {0x04, true, 1, false, true},
        {0x04, true, 3, false, true},   {0x08, true, 4, false, true},   {0x1E, true, 9, false, false},
        {0x01, true, 9, false, true},
    };
    for (const Case& c : cases) {
        object.SetExportFlags(c.exports);
        g_is_creating_stream = c.creating;
        g_saving_platform = c.saving;
        g_is_editor_version = c.editor;
        EXPECT_EQ(object.IsForPlatform(), c.expected) << c.exports << " " << c.saving;
    }
    // These are globals, and the checks below depend on their values, so the leftovers of the last
    // case are cleared first.
    g_is_creating_stream = false;
    g_is_editor_version = false;
    EXPECT_TRUE(object.IsForEditorPlatform(true));
    g_is_editor_version = true;
    object.SetExportFlags(0x08);
    // With exports 0x08, platform 4 passes while 0 and 7 do not. For -1 the argument decides
    // instead: false is accepted and true is refused.
    g_editor_platform = 4;
    EXPECT_TRUE(object.IsForEditorPlatform(false));
    g_editor_platform = 0;
    EXPECT_FALSE(object.IsForEditorPlatform(false));
    g_editor_platform = -1;
    EXPECT_TRUE(object.IsForEditorPlatform(false));
    EXPECT_FALSE(object.IsForEditorPlatform(true));
    g_editor_platform = 7;
    EXPECT_FALSE(object.IsForEditorPlatform(false));
}

// ---- Links --------------------------------------------------------------------------------------

TEST_F(BaseObjectTest, ResolvingLinksDropsMissingAndOneSidedPartners)
{
    auto holder = Make(1);
    auto mutual = Make(2);
    auto one_sided = Make(3);
    auto helper = Make(4);
    // Three links, of which one survives: nobody has id 99, and object 3 exists but has no link
    // back to 1. Dropping an entry moves the later ones down, so the link to 2 goes from index 1
    // to 0 and must take its helper, id 4, along.
    holder->LinkObject(99, 1);  // nobody has this id
    holder->LinkObject(2, 1);
    holder->LinkObject(3, -1);
    holder->SetLinkHelperID(1, 4);
    mutual->LinkObject(1, -1);

    // Only the holder is resolved here. The partner's back link is therefore recognised while the
    // partner itself still has nothing but ids.
    holder->LoadPhase2();
    ASSERT_EQ(holder->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(holder->GetLinkedObjectID(0), 2);
    EXPECT_EQ(holder->GetLinkList()[0].linked_object, mutual.get());
    EXPECT_EQ(holder->GetLinkList()[0].helper_object, helper.get());
    EXPECT_EQ(holder->GetLinkHelper(0), helper.get());
    EXPECT_EQ(holder->GetLinkDirection(0), 1);
    // An index outside the list is answered, not refused: direction 0, and -1 for both the linked
    // id and the helper id.
    EXPECT_EQ(holder->GetLinkDirection(5), 0);
    EXPECT_EQ(holder->GetLinkedObjectID(-1), -1);
    EXPECT_EQ(holder->GetLinkHelperID(1), -1);
}

TEST_F(BaseObjectTest, LinkingAnIdAgainChangesOnlyTheDirection)
{
    auto object = Make(1);
    object->LinkObject(5, 1);
    object->LinkObject(6, 0);
    // The entry for 5 stays at index 0 with its new direction; no second entry is added. Once it
    // is unlinked, 6 moves to index 0, and unlinking 5 again changes nothing.
    object->LinkObject(5, -1);
    ASSERT_EQ(object->GetLinkedObjectsCount(), 2);
    EXPECT_EQ(object->GetLinkDirection(0), -1);
    object->UnlinkObject(5);
    EXPECT_EQ(object->GetLinkedObjectID(0), 6);
    object->UnlinkObject(5);
    EXPECT_EQ(object->GetLinkedObjectsCount(), 1);
}

TEST_F(BaseObjectTest, ResetLinksRestoresThePairsStateFromBeforeTheFirstScriptChange)
{
    auto a = Make(1);
    auto b = Make(2);
    auto c = Make(3);
    // CreateLink and DestroyLink note how a pair stood at its first change, and later changes to
    // that pair leave the note alone. LinkObject takes no note, so the tests use it to set up
    // links that count as the original ones.
    a->CreateLink(b.get(), 1);    // a-b had a link? no: recorded as none
    a->CreateLink(b.get(), -1);
    b->DestroyLink(a.get());
    a->CreateLink(c.get(), 0);
    c->LinkObject(1, 0);
    a->LinkObject(3, 0);
    c->DestroyLink(a.get());       // a-c first recorded when a created it: none
    b->CreateLink(c.get(), 1);     // b-c: none
    // Object 2 lost its link to 1 above, so its new link to 3 is the first entry in its list.
    ASSERT_EQ(b->FindLinkedObject(3), 0);

    BaseObject::ResetLinks();
    EXPECT_EQ(a->GetLinkedObjectsCount(), 0);
    EXPECT_EQ(b->GetLinkedObjectsCount(), 0);
    EXPECT_EQ(c->GetLinkedObjectsCount(), 0);

    // A pair linked before the first change gets that link back, seen from both sides.
    b->LinkObject(3, -1);
    c->LinkObject(2, 1);
    c->DestroyLink(b.get());
    b->CreateLink(c.get(), 0);
    c.reset();  // one side may be gone by the reset: the survivor lets go
    BaseObject::ResetLinks();
    EXPECT_EQ(b->GetLinkedObjectsCount(), 0);

    // The pair starts with direction -1 seen from 2 and 1 seen from 4. The script removes the link
    // and creates it anew with 0; the reset brings back the original directions on both sides, not
    // the 0.
    auto d = Make(4);
    b->LinkObject(4, -1);
    d->LinkObject(2, 1);
    d->DestroyLink(b.get());
    d->CreateLink(b.get(), 0);
    BaseObject::ResetLinks();
    ASSERT_EQ(b->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(b->GetLinkDirection(0), -1);
    EXPECT_EQ(d->GetLinkDirection(0), 1);
}

TEST_F(BaseObjectTest, ActivationPassesOneStepAlongTheLinks)
{
    auto a = Make(1);
    auto b = Make(2);
    auto c = Make(3);
    a->LinkObject(2, 1);
    b->LinkObject(1, -1);
    b->LinkObject(3, 1);
    c->LinkObject(2, -1);
    // Activation works on resolved partners, so all the objects must exist and be linked before
    // this step.
    for (auto* o : {a.get(), b.get(), c.get()}) o->LoadPhase2();
    a->SetApplyToLinked(true);
    // Gives the middle object the same bit, so passing activation on without a limit would reach c
    // and come back to a.
    b->SetApplyToLinked(true);

    a->Activate();
    EXPECT_EQ(a->events, (std::vector<std::string>{"OnActivate"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"OnActivate"}));
    EXPECT_TRUE(c->events.empty()) << "activation does not run on from the linked objects";
    EXPECT_TRUE(b->GetApplyToLinked()) << "the linked object's own bit is put back";

    a->Deactivate();
    EXPECT_EQ(b->events.back(), "OnDeactivate");
    EXPECT_TRUE(c->events.empty());
    a->SetApplyToLinked(false);
    a->Activate();
    EXPECT_EQ(b->events.size(), 2u);

    // Acts on the partners and leaves the caller as it was. Object b stays disabled from here on,
    // yet its ActivateLinked below still reaches a.
    a->EnableLinked(false);
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_TRUE(a->IsEnabled());
    c.reset();  // a partner that is gone is skipped, not used
    b->ActivateLinked();
    // Three events came from a's own calls, two activations and one deactivation; the fourth came
    // through b's link.
    EXPECT_EQ(a->events.size(), 4u);
}

TEST_F(BaseObjectTest, AvoidClipperFollowsOutgoingLinksAndEndsOnCycles)
{
    auto a = Make(1);
    auto b = Make(2);
    auto c = Make(3);
    auto d = Make(4);
    // Every link here is entered on both sides, since LoadPhase2 would drop one without a partner
    // entry. Direction 1 is outgoing and -1 incoming.
    a->LinkObject(2, 1);
    b->LinkObject(1, -1);
    b->LinkObject(3, 1);
    c->LinkObject(2, -1);
    c->LinkObject(1, 1);  // back to a: a cycle of outgoing links
    a->LinkObject(3, -1);
    a->LinkObject(4, -1);  // incoming: not followed
    d->LinkObject(1, 1);
    for (auto* o : {a.get(), b.get(), c.get(), d.get()}) o->LoadPhase2();
    // The flag runs from a to b to c, whose outgoing link leads back to a, where the walk has to
    // stop. Object d has a link towards a, but seen from a it is incoming, so d is left out.
    a->SetAvoidClipper();
    EXPECT_TRUE(a->GetAvoidClipper());
    EXPECT_TRUE(b->GetAvoidClipper());
    EXPECT_TRUE(c->GetAvoidClipper());
    EXPECT_FALSE(d->GetAvoidClipper());
    // Clearing follows the same path from another start: b, then c, then a.
    b->ClearAvoidClipper();
    EXPECT_FALSE(a->GetAvoidClipper());
    EXPECT_FALSE(c->GetAvoidClipper());
}

TEST_F(BaseObjectTest, EventsWithoutScriptAreUnhandledAndForwardingEndsOnCycles)
{
    auto a = Make(1);
    auto b = Make(2);
    a->LinkObject(2, 1);
    b->LinkObject(1, -1);
    a->LoadPhase2();
    b->LoadPhase2();
    EXPECT_FALSE(a->OnEvent("OnSomething", nullptr));
    a->SetEventToLinked(true);
    b->SetEventToLinked(true);
    EXPECT_FALSE(a->OnEvent("OnSomething", a.get()));  // would recurse forever without the guard
    // One entry is from the first call, made before forwarding was on. In the second call a notes
    // the event and passes it to b, b notes it and passes it back, and a notes it once more before
    // the guard ends the round. That makes three for a and one for b.
    EXPECT_EQ(a->events, (std::vector<std::string>{"OnSomething", "OnSomething", "OnSomething"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"OnSomething"}));
}

TEST_F(BaseObjectTest, ReindexMovesIdsLinksAndHelpersAndDropsLinksLeavingTheSet)
{
    // Ids given while this is off are stored but not registered. It is switched on again before
    // Reindex, which registers the objects under their new ids.
    BaseObject::SetHasValidID(false);
    auto a = Make(100);
    auto b = Make(101);
    a->LinkObject(101, 1);
    a->LinkObject(7, 1);  // outside the merged file
    a->SetLinkHelperID(0, 101);
    b->LinkObject(100, -1);
    BaseObject::SetHasValidID(true);

    SimpleListDynamic<int32_t, 4, 0> ids;
    ids.Add(100);
    ids.Add(101);
    tvk::test::LogCapture log;
    // The list holds the ids that belong to the set, and 400 is added to each: 100 becomes 500 and
    // 101 becomes 501. Links and helpers inside the set move by the same amount, so the order of
    // the two calls does not matter. A link to an id outside the list, here 7, is removed and
    // logged with the old id.
    b->Reindex(ids, 400);
    a->Reindex(ids, 400);
    EXPECT_TRUE(log.contains("Removing dead link. Object: 100 -> 7"));
    EXPECT_EQ(a->GetID(), 500u);
    EXPECT_EQ(b->GetID(), 501u);
    EXPECT_EQ(BaseObject::GetObjectFromID(500), a.get());
    ASSERT_EQ(a->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(a->GetLinkedObjectID(0), 501);
    EXPECT_EQ(a->GetLinkHelperID(0), 501);
    // Reindex moves the helper's id but does not look up the object; the pointer is still unset.
    EXPECT_EQ(a->GetLinkList()[0].helper_object, nullptr);
    EXPECT_EQ(b->GetLinkedObjectID(0), 500);
    EXPECT_EQ(b->GetLinkDirection(0), -1);
}

TEST_F(BaseObjectTest, ScriptFilesAreKeptOnlyWhereTheSessionRunsThem)
{
    TestObject object;
    // The setters do the filtering, not the getters: a path that does not suit the session is
    // dropped when it is set. After the change to a client session the authority file still reads
    // a.lua, because the later b.lua was ignored while the old value stayed.
    object.setAuthorityScriptFile("scripts/a.lua");
    object.setClientScriptFile("scripts/c.lua");
    EXPECT_EQ(object.getAuthorityScriptFile(), baseString("scripts/a.lua"));
    EXPECT_EQ(object.getClientScriptFile(), baseString()) << "offline is no client";

    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    object.setAuthorityScriptFile("scripts/b.lua");
    object.setClientScriptFile("scripts/c.lua");
    EXPECT_EQ(object.getAuthorityScriptFile(), baseString("scripts/a.lua"));
    EXPECT_EQ(object.getClientScriptFile(), baseString("scripts/c.lua"));
}

// ---- Level record -------------------------------------------------------------------------------

TEST_F(BaseObjectTest, RecordsReadWithOrWithoutPropertyArraysByVersion)
{
    // A link is given as partner id, helper id and direction, and a property as name, type and
    // value text. The checks below read 22, 23 and -1 back in that order.
    ObjectRecord record{tvk::test::kTestObjectType, 21, "door", {{22, 23, -1}}, {{"0 ExportPlatform", 7, "3"}}};
    TestObject modern;
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays(record), 37, modern), 0);
    EXPECT_EQ(modern.GetID(), 21u);
    EXPECT_STREQ(modern.GetName(), "door");
    EXPECT_EQ(modern.GetExportFlags(), 3u);
    ASSERT_EQ(modern.GetLinkedObjectsCount(), 1);
    EXPECT_EQ(modern.GetLinkedObjectID(0), 22);
    EXPECT_EQ(modern.GetLinkHelperID(0), 23);
    EXPECT_EQ(modern.GetLinkDirection(0), -1);

    // The first object is still alive and holds 21, so the second record needs an id of its own.
    record.id = 31;
    record.with_properties = false;
    TestObject old;
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays(record), 36, old), 0);
    // A version 36 record is read without property arrays, so the object keeps the export flags it
    // was constructed with.
    EXPECT_EQ(old.GetExportFlags(), 0x1Fu);
}

TEST_F(BaseObjectTest, APropertyOfAnotherTypeIsSkipped)
{
    // The value is the same as in the record above, but its type is 4 where the property is of
    // type 7. The property is skipped and logged, and the rest of the record still loads.
    ObjectRecord record{tvk::test::kTestObjectType, 21, "", {}, {{"0 ExportPlatform", 4, "3"}}};
    TestObject object;
    tvk::test::LogCapture log;
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays(record), 43, object), 0);
    EXPECT_EQ(object.GetExportFlags(), 0x1Fu);
    EXPECT_TRUE(log.contains("Property type and value type differ"));
}

TEST_F(BaseObjectTest, RecordsKeepAnIdAlreadyGivenAndPrefabsKeepTakenNamesFree)
{
    TestObject given;
    // The id is given before loading, so the record's 6 is not taken over.
    given.SetID(5);
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays({tvk::test::kTestObjectType, 6, "gate", {}, {}}), 43, given), 0);
    EXPECT_EQ(given.GetID(), 5u);

    // A prefab placement's record, read into an object of that type.
    TestObject placement;
    // The type must be set before loading, since a record is refused when its type differs from
    // the object's.
    placement.SetType(OT_PREFAB_POSITION);
    // The file name is what matters here: from a .fab file the placement does not take the
    // record's name. The same kind of record read below under the default .qew name does.
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays({OT_PREFAB_POSITION, 7, "gate", {}, {}}), 43, placement,
                         "maps/p.fab"),
              0);
    EXPECT_EQ(placement.GetName(), nullptr);
    EXPECT_EQ(placement.GetType(), uint32_t(OT_PREFAB_POSITION));

    TestObject in_level;
    in_level.SetType(OT_PREFAB_POSITION);
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays({OT_PREFAB_POSITION, 8, "gate", {}, {}}), 43, in_level), 0);
    EXPECT_STREQ(in_level.GetName(), "gate");

    TestObject unnamed;
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays({tvk::test::kTestObjectType, 9, "", {}, {}}), 43, unnamed), 0);
    EXPECT_EQ(unnamed.GetName(), nullptr) << "the empty name of the record means no name";
}

TEST_F(BaseObjectTest, MalformedRecordsAreRefusedWithoutChangingTheObject)
{
    // A record that loads as it stands; each case below spoils one thing in it. Array 0 is the
    // type, 1 the id, 3 the link count, 4 the links and 5 the property count, with the properties
    // after it.
    const ObjectRecord sound{tvk::test::kTestObjectType, 40, "ok", {{41, -1, 1}, {42, -1, 1}}, {{"Client Script", 9, ""}}};
    const auto arrays = tvk::test::ObjectRecordArrays(sound);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> arrays;
    };
    std::vector<Case> cases;
    // Cuts after each array in turn, from no array at all to all but the last. None of these
    // shorter records may be accepted.
    for (size_t cut = 0; cut < arrays.size(); ++cut)
        cases.push_back({"cut short", std::vector<std::vector<uint8_t>>(arrays.begin(), arrays.begin() + long(cut))});
    auto count_high = arrays;
    // The links array holds two links of 12 bytes, 24 in all, so a count of 3 would read past its
    // end.
    count_high[3] = tvk::test::U32Array(3);
    cases.push_back({"link count above the links", count_high});
    auto count_negative = arrays;
    count_negative[3] = tvk::test::U32Array(0xFFFFFFFF);
    cases.push_back({"negative link count", count_negative});
    auto huge = arrays;
    huge[3] = tvk::test::U32Array(0x20000000);  // 12 x this wraps 32 bits to 0
    huge[4] = {};
    cases.push_back({"link count whose size wraps", huge});
    auto ragged = arrays;
    // 25 bytes are two whole links and one byte over.
    ragged[4].push_back(0);
    cases.push_back({"links not a multiple of 12", ragged});
    auto props_high = arrays;
    props_high[5] = tvk::test::U32Array(1000000);
    cases.push_back({"property count beyond the chunk", props_high});
    auto props_more = arrays;
    // The record has one property, so reading a second would run past its last array.
    props_more[5] = tvk::test::U32Array(2);
    cases.push_back({"property count above the triples", props_more});
    auto short_id = arrays;
    short_id[1] = {1, 2};
    cases.push_back({"id of two bytes", short_id});
    auto other_class = arrays;
    other_class[0] = tvk::test::U32Array(OT_GRASS_COLLECTION);
    cases.push_back({"the type of another class", other_class});

    // Id, name and links are still untouched even when the fault lies in the properties, the last
    // part of the record. LoadPhase1 therefore has to check the whole record before it changes the
    // object.
    for (const Case& c : cases) {
        TestObject object;
        tvk::test::LogCapture log;
        EXPECT_NE(LoadRecord(c.arrays, 43, object), 0) << c.what;
        EXPECT_EQ(object.GetID(), BaseObject::NO_ID) << c.what;
        EXPECT_EQ(object.GetName(), nullptr) << c.what;
        EXPECT_EQ(object.GetLinkedObjectsCount(), 0) << c.what;
        EXPECT_EQ(object.GetType(), tvk::test::kTestObjectType) << c.what;
        EXPECT_TRUE(log.contains("skipped")) << c.what;
    }
}

TEST_F(BaseObjectTest, ARecordsPropertiesApplyInNameOrderWithRepeatedNamesInFileOrder)
{
    struct Case {
        uint32_t unknown;  // properties the class does not have, between the known ones
        uint32_t exported;
        const char* script;
    };
    // The small case has 6 properties and the large one 64, two rounds of 32. Both lengths matter
    // because a sort that does not keep equal names in file order may still look right on a short
    // list.
    for (const Case c : {Case{2, 5, "b.lua"}, Case{60, 6, "d.lua"}}) {
        ObjectRecord record{tvk::test::kTestObjectType, 51, "many", {}, {}};
        const uint32_t exported[] = {3, c.exported};
        const char* scripts[] = {"a.lua", c.script};
        // Each known property comes twice with different values. As repeated names keep their file
        // order, the second round is applied last and its value stays: 5 and b.lua in the small
        // case, 6 and d.lua in the large one.
        for (int round = 0; round < 2; ++round) {
            record.properties.push_back({"Authority Script", 9, scripts[round]});
            // The unknown names repeat in both rounds as well. They must be passed over without
            // disturbing the known properties around them.
            for (uint32_t i = 0; i < c.unknown / 2; ++i) record.properties.push_back({"x" + std::to_string(i), 4, "1"});
            record.properties.push_back({"0 ExportPlatform", 7, std::to_string(exported[round])});
        }
        TestObject object;
        ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays(record), 43, object), 0) << c.unknown;
        EXPECT_EQ(object.GetExportFlags(), c.exported) << c.unknown;
        EXPECT_EQ(object.getAuthorityScriptFile(), baseString(c.script)) << c.unknown;
    }
}

TEST_F(BaseObjectTest, OverLongRecordStringsAreReadWhole)
{
    const std::string long_name(5000, 'n');
    const std::string long_text(3000, 't');
    // The 300-character property name belongs to no known property, and it stands first on purpose
    // of the check: reading it must end at the right place for the script path after it to arrive
    // whole.
    ObjectRecord record{tvk::test::kTestObjectType, 50, long_name, {}, {{std::string(300, 'p'), 9, "x"},
                                                                          {"Authority Script", 9, long_text}}};
    TestObject object;
    ASSERT_EQ(LoadRecord(tvk::test::ObjectRecordArrays(record), 43, object), 0);
    EXPECT_EQ(std::string(object.GetName()), long_name);
    EXPECT_EQ(std::string(object.getAuthorityScriptFile().c_str()), long_text);
}
