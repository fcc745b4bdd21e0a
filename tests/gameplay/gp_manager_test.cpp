// The gameplay-mode manager: lookups by type, activity in every non-inactive state, the GUI's hold
// on input, and the save state's fan-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "gameplay/modes/gpBase.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"

namespace {

// One log shared by all the modes, in call order, so comparing the whole vector checks both which
// calls ran and how they interleave. It outlives a single test, so each test that reads it clears
// it first.
std::vector<std::string> g_calls;

class TestMode : public gpBase {
public:
    TestMode(gpType type, const char* name) : m_name(name) { SetType(type); }
    void Enter(int32_t state) { SetState(state); }
    bool ProcessInput() override
    {
        g_calls.push_back(m_name + " input");
        return true;
    }
    void AdvanceTime(float) override { g_calls.push_back(m_name + " advance"); }
    bool SaveState(scStream& stream) override
    {
        g_calls.push_back(m_name + " save");
        // The byte is written before fail_save is looked at, so a mode told to fail still leaves
        // its byte in the stream. Swapping the operands would change the size the save test
        // expects.
        return stream.WriteByte(uint8_t(m_name[0])) && !fail_save;
    }
    bool fail_save = false;

private:
    std::string m_name;
};

}  // namespace

TEST(GameplayModes, LookupsAndActivityByType)
{
    auto* combat = new TestMode(GP_TYPE_THIRD_PERSON_COMBAT, "combat");
    auto* rail = new TestMode(GP_TYPE_RAIL, "rail");
    gpManager manager{combat, rail};
    EXPECT_EQ(manager.Get(GP_TYPE_RAIL), rail);
    EXPECT_EQ(manager.Get(GP_TYPE_RAIL_MORE_PLAYERS), nullptr);
    EXPECT_FALSE(manager.IsActive(GP_TYPE_RAIL_MORE_PLAYERS));
    for (int32_t state : {GP_STATE_ACTIVE, GP_STATE_ENTERING, GP_STATE_LEAVING}) {
        rail->Enter(state);
        EXPECT_TRUE(manager.IsActive(GP_TYPE_RAIL)) << state;
    }
    // Relies on the loop above ending with GP_STATE_LEAVING; reordering that list breaks this
    // check.
    EXPECT_TRUE(rail->IsLeaving());
    EXPECT_TRUE(rail->IsChanging());
    manager.Reset();
    EXPECT_FALSE(manager.IsActive(GP_TYPE_RAIL));
    EXPECT_EQ(gpManager().GetModeCount(), 0) << "no mode class exists yet";
}

TEST(GameplayModes, HeldInputStillAdvancesEveryMode)
{
    tvk::test::GuiFixture gui;
    GuiPage* menu = gui.AddPage("<page name=\"menu\"/>");
    gpManager manager{new TestMode(GP_TYPE_THIRD_PERSON_COMBAT, "combat"), new TestMode(GP_TYPE_RAIL, "rail")};
    g_calls.clear();
    manager.AdvanceTime(0.1f);
    // Both modes get their input before either advances; alternating mode by mode would fail here.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"combat input", "rail input", "combat advance", "rail advance"}));
    // A page with input holds the controls.
    g_gui->SetCurrentPage(menu, true, true);
    g_calls.clear();
    manager.AdvanceTime(0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"combat advance", "rail advance"}));
}

TEST(GameplayModes, SavingGoesThroughEveryModeAndAnswersTrue)
{
    auto* combat = new TestMode(GP_TYPE_THIRD_PERSON_COMBAT, "combat");
    // The failing mode comes first in the list, so the "rail save" entry proves that the manager
    // carries on after a failure.
    combat->fail_save = true;
    gpManager manager{combat, new TestMode(GP_TYPE_RAIL, "rail")};
    uint8_t buffer[8];
    scStream stream;
    stream.Initialize(buffer, sizeof buffer, 0);
    g_calls.clear();
    EXPECT_TRUE(manager.SaveState(stream)) << "a mode's failure does not fail the manager";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"combat save", "rail save"}));
    // One byte from each mode, 'c' from the failing combat and 'r' from rail, makes 2.
    EXPECT_EQ(stream.GetDataSize(), 2u) << "the modes' blocks back to back";
}
