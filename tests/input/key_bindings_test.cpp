// Key-binding sets: the grammar of a section, the cache and its names, and action states read
// through a controller.
#include <gtest/gtest.h>

#include <memory>

#include "input/BaseController.h"
#include "input/GuiHost.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "support/FileRoots.h"
#include "support/InputRig.h"

namespace {

// The cache of sets is static and outlives a test, so it is emptied on both sides of each one:
// sets left by other tests cannot answer a Create here, and none made here reach the next test.
// Each test writes its own binding files under the data root before it asks for a set.
class KeyBindingSets : public ::testing::Test {
protected:
    void SetUp() override { csKeyBindings::DestroyAll(); }
    void TearDown() override { csKeyBindings::DestroyAll(); }
    tvk::test::FileRoots roots;
};

TEST_F(KeyBindingSets, TheGrammarSkipsBadCommandsAndLaterNamesReplaceEarlierOnes)
{
    roots.data().write("config/key_binding.txt", R"(#actor
{
    Fire = Mouse1, KeyButton
    Jump = Space, KeyPress, extra
    Duck = NoSuchKey, KeyPress
    Look = MouseHorizontal, Sideways
    fire = Space, keypress
    Crouch = c, KEYTOGGLE
}
#gui
{
    Accept = Enter, KeyButton
}
)");
    csKeyBindings* set = csKeyBindings::Create("config/key_binding.txt", "actor");
    ASSERT_NE(set, nullptr);
    // Six commands leave two bindings. Jump has a third field, Duck an unknown key and Look an
    // unknown type, so those three are dropped whole, and the second fire goes into the entry of
    // the first.
    ASSERT_EQ(set->GetBindingCount(), 2);
    const KeyBinding* fire = set->GetBinding(set->GetActionIndex("FIRE"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->action, "Fire") << "the first spelling stays";
    EXPECT_EQ(fire->key, InputInterface::GetKeyIndex("Space"));
    // Key, type and action names are all matched without case: "keypress" and "KEYTOGGLE" are
    // accepted, as is the key "c".
    EXPECT_EQ(fire->type, KeyPress);
    EXPECT_EQ(set->GetBinding(set->GetActionIndex("Crouch"))->type, KeyToggle);
    EXPECT_EQ(set->GetActionIndex("Jump"), -1);
    // Valid indices run from 0 to the count less one, so the count itself already gives null.
    EXPECT_EQ(set->GetBinding(2), nullptr);
}

// Controllers keep asking by name while a set gains actions: a name unknown at one lookup is
// found at the next once added, and a respelled name keeps its first entry.
TEST_F(KeyBindingSets, ActionsAddedAfterALookupAreFoundAndARespelledNameKeepsItsEntry)
{
    roots.data().write("config/key_binding.txt", "#actor\n{\n    Fire = Mouse1, KeyButton\n}\n");
    csKeyBindings* set = csKeyBindings::Create("config/key_binding.txt", "actor");
    ASSERT_NE(set, nullptr);
    // The miss comes first on purpose: a lookup that remembered it, or an index built once and not
    // renewed by AddAction, would fail the next check.
    EXPECT_EQ(set->GetActionIndex("Jump"), -1);
    set->AddAction("JUMP", InputInterface::GetKeyIndex("Space"), KeyPress);
    EXPECT_EQ(set->GetActionIndex("jump"), 1);
    // Adding a name that differs only in case changes the key and type of entry 1 and appends
    // nothing, so the count stays 2 and the spelling stays "JUMP".
    set->AddAction("Jump", InputInterface::GetKeyIndex("Enter"), KeyButton);
    ASSERT_EQ(set->GetBindingCount(), 2);
    EXPECT_EQ(set->GetBinding(set->GetActionIndex("Jump"))->action, "JUMP");
    EXPECT_EQ(set->GetBinding(set->GetActionIndex("Jump"))->key, InputInterface::GetKeyIndex("Enter"));
    EXPECT_EQ(set->GetActionIndex("fire"), 0);
    // A copy answers on its own: actions added to it are not the original's.
    csKeyBindings copy = *set;
    copy.AddAction("Reload", InputInterface::GetKeyIndex("Space"), KeyPress);
    // The copy starts with the two entries of the original, so its new action gets index 2.
    EXPECT_EQ(copy.GetActionIndex("reload"), 2);
    EXPECT_EQ(set->GetActionIndex("reload"), -1);
    EXPECT_EQ(set->GetActionIndex(nullptr), -1);
}

TEST_F(KeyBindingSets, TheCacheFindsSetsByNormalisedNames)
{
    roots.data().write("config/key_binding.txt", "#gui\n{\n    Accept = Enter, KeyButton\n}\n");
    csKeyBindings* set = csKeyBindings::Create("config\\key_binding.txt", "gui");
    ASSERT_NE(set, nullptr);
    // Slash direction and letter case do not make a new set: Create returns the same pointer and
    // the count stays 1. The lookup below also has a doubled separator, as the C++ literal holds
    // two backslashes.
    EXPECT_EQ(csKeyBindings::Create("config/key_binding.txt", "Gui"), set);
    EXPECT_EQ(csKeyBindings::Get("CONFIG\\\\key_binding.txt", "GUI"), set);
    // The file name reads with the backslash even after a Create that spelled it with a slash.
    EXPECT_STREQ(set->GetFileName(), "config\\key_binding.txt");
    EXPECT_EQ(csKeyBindings::GetCount(), 1);
    EXPECT_EQ(csKeyBindings::Get(1), nullptr);
    EXPECT_EQ(csKeyBindings::Get("config/key_binding.txt", "actor"), nullptr);
}

TEST_F(KeyBindingSets, AnEmptySectionIsNotCachedAndIsReadAgain)
{
    roots.data().write("config/k.txt", "#gui\n{\n    Accept = Nowhere, KeyButton\n}\n");
    // The only command names an unknown key, so the section ends up without bindings and Create
    // returns null. If that empty result were cached, the corrected file written below would not
    // be read.
    EXPECT_EQ(csKeyBindings::Create("config/k.txt", "gui"), nullptr);
    EXPECT_EQ(csKeyBindings::GetCount(), 0);
    roots.data().write("config/k.txt", "#gui\n{\n    Accept = Enter, KeyButton\n}\n");
    EXPECT_NE(csKeyBindings::Create("config/k.txt", "gui"), nullptr);
    // A file that does not exist gives null just as an empty section does.
    EXPECT_EQ(csKeyBindings::Create("config/missing.txt", "gui"), nullptr);
}

TEST_F(KeyBindingSets, WorkSetsGoWithTheWorldKeepingTheOthersOrder)
{
    roots.data().write("config/a.txt", "#s\n{\n    X = A, KeyPress\n}\n");
    roots.data().write("config/anim_work.txt", "#s\n{\n    X = A, KeyPress\n}\n");
    roots.data().write("config/b.txt", "#s\n{\n    X = A, KeyPress\n}\n");
    csKeyBindings* a = csKeyBindings::Create("config/a.txt", "s");
    csKeyBindings::Create("config/anim_work.txt", "s");
    csKeyBindings* b = csKeyBindings::Create("config/b.txt", "s");
    // Only the set from anim_work.txt goes. The others close the gap in order, so b moves from
    // index 2 to index 1, and the pointers callers hold to a and b stay the same.
    csKeyBindings::HackDestroy();
    EXPECT_EQ(csKeyBindings::Get(0), a);
    EXPECT_EQ(csKeyBindings::Get(1), b);
    EXPECT_EQ(csKeyBindings::Get("config/anim_work.txt", "s"), nullptr);
}

// Gives the controller its input interface through the global host. It must be destroyed before
// the rig that owns the interface, so tests declare it after the rig.
class BindingsHost : public tvk::GuiHost {
public:
    explicit BindingsHost(InputInterface* in) : input(in) { GuiHost::Install(this); }
    ~BindingsHost() override { GuiHost::Install(nullptr); }
    InputInterface* GetInputInterface() override { return input; }
    InputInterface* input;
};

TEST(BaseController, ActionStatesByKeyType)
{
    tvk::test::InputRig rig(R"(#actor
{
    Fire = Space, KeyButton
    Look = MouseHorizontal, AxisRel
    Still = MouseScroll, AxisAbs
}
)");
    csKeyBindings::Create("config/key_binding.txt", "actor");
    BindingsHost host(rig.input.get());
    csBaseController controller;
    controller.LoadBindings("config/key_binding.txt", "actor");
    // A set that cannot be found still takes a schema slot, which keeps later schema numbers in
    // step with the order of the calls. Slot 1 serves below as the missing set.
    controller.LoadBindings("config/none.txt", "actor");
    EXPECT_EQ(controller.GetSchemasCount(), 2);
    rig.Key(SDL_SCANCODE_SPACE, true);
    rig.Motion(50, 0);
    rig.Poll();
    EXPECT_EQ(controller.GetActionState("fire", KeyTypeFromBinding), 1.0f);
    EXPECT_EQ(controller.GetActionState("Fire", KeyPress), 1.0f);
    // 50 counts averaged with rest read 0.25 of the axis, and the action's range of 1000 makes
    // that 250.
    EXPECT_NEAR(controller.GetActionState("Look", KeyTypeFromBinding), 250.0f, 1e-3f);
    EXPECT_EQ(controller.GetActionState("Still", KeyTypeFromBinding), 0.0f);
    EXPECT_EQ(controller.GetKeyIndex("Fire"), InputInterface::GetKeyIndex("Space"));
    // Space is still down at this second poll. The binding's KeyButton type reads only the fresh
    // press, while a type passed by the caller overrides the binding and reads the held key.
    rig.Poll();
    EXPECT_EQ(controller.GetActionState("Fire", KeyTypeFromBinding), 0.0f) << "a button reads 1 only the first poll";
    EXPECT_EQ(controller.GetActionState("Fire", KeyPress), 1.0f);
    controller.SetMaskInput(true);
    EXPECT_EQ(controller.GetActionState("Fire", KeyPress), 0.0f);
    EXPECT_EQ(controller.GetKeyIndex("Fire"), InputInterface::GetKeyIndex("Space")) << "key indices ignore the mask";
    // Two sets make 0 and 1 the valid schemas, so 2 leaves the active one unchanged.
    controller.SetActiveSchema(2);
    EXPECT_EQ(controller.GetActiveSchema(), 0) << "a schema beyond the sets is ignored";
    controller.SetActiveSchema(1);
    // The mask has to be lifted first, or the 0 below could come from it and not from the missing
    // set.
    controller.SetMaskInput(false);
    EXPECT_EQ(controller.GetActionState("Fire", KeyPress), 0.0f) << "a missing set reads 0";
    EXPECT_EQ(controller.GetKeyIndex("Fire"), -1);
}

}  // namespace
