// The modes a weapon is made with, and how a definition's modes and added modes join them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestModes.h"
#include "WeaponFixture.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsModeReload.h"

namespace tvk::test {
namespace {

// Compares a weapon's mode list, as type and name in order, with the expected one after making,
// after parsing a definition and after adding modes. Each test starts from kMadeModes and edits
// only the places it expects to change, so an unplanned move or loss shows up too. The list of
// modes and the stack of running ones are separate: a mode can be listed while the stack is empty.
struct ListedMode {
    uint32_t type;
    std::string name;
};

// The made modes in their order; requests are offered in this order.
const std::vector<ListedMode> kMadeModes = {
    {WS_WM_AIM, "wsModeAim"},         {WS_WM_CHANGE, "wsModeChangeWeapon"}, {WS_WM_CLOSE_COMBAT, "wsModeCloseCombat"},
    {WS_WM_GRENADE, "wsModeGrenade"}, {WS_WM_OBSTACLE, "wsModeObstacle"},   {WS_WM_RELOAD, "wsModeReload"},
    {WS_WM_SPRINT, "wsModeSprint"},   {WS_WM_PICKUP, "wsModePickUp"},       {WS_WM_DEFENSE, "wsModeDefense"},
    {WS_WM_RUN, "wsModeRun"},         {WS_WM_REST, "wsModeRest"}};

// Takes a snapshot of the list. A null mode name becomes an empty string, because a std::string
// cannot be built from a null pointer.
std::vector<ListedMode> Listed(wsWeapon& weapon)
{
    std::vector<ListedMode> listed;
    for (const auto& mode : weapon.GetModeStack().GetModes()) {
        const char* name = mode->GetModeName();
        listed.push_back({mode->GetModeType(), name ? name : ""});
    }
    return listed;
}

// The size is asserted first so that the loop never reads past the expected list. A failed ASSERT_
// leaves only this helper, which is why callers that go on to index the list wrap it in
// ASSERT_NO_FATAL_FAILURE.
void ExpectListed(wsWeapon& weapon, const std::vector<ListedMode>& expected)
{
    const std::vector<ListedMode> listed = Listed(weapon);
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].type, expected[i].type) << i;
        EXPECT_EQ(listed[i].name, expected[i].name) << i;
    }
}

TEST(WeaponDefaultModes, ANewWeaponHasItsElevenModesInOrderEachInitialisedWithItAndIdle)
{
    WeaponFixture f;
    // Made straight from their classes: an empty creator list takes none of them away.
    wsModeCreator::ResetList();
    auto w = f.Make("");
    ExpectListed(*w, kMadeModes);
    for (const auto& mode : w->GetModeStack().GetModes()) {
        EXPECT_EQ(mode->GetWeapon(), w.get()) << mode->GetModeName();
        EXPECT_EQ(mode->GetState(), wsModeBase::WS_MS_INACTIVE) << mode->GetModeName();
    }
    EXPECT_TRUE(w->GetModeStack().GetStack().empty());
    EXPECT_EQ(w->GetActiveMode(), nullptr);
}

TEST(WeaponDefaultModes, ADefinitionsModeOfAListedTypeTakesItsPlaceAndANewTypeIsAppended)
{
    WeaponFixture f;
    // Has to come before Make: elements that name a mode the weapon does not have yet are made
    // through the registered creators.
    wsModeCreator::RegisterDefaults();
    auto w = f.Make("", INPUT_LOCAL_PLAYER,
                    "<wsModeReloadShotgun fov=\"50\"/><wsModeAim fov=\"0.35\"/><wsModeLock/><wsModeUnknown/>");
    std::vector<ListedMode> expected = kMadeModes;
    // Reload is entry 5 counting from 0, and its replacement keeps that place. The lock has a new
    // type and becomes the twelfth entry, while the unknown element adds none.
    expected[5].name = "wsModeReloadShotgun";
    expected.push_back({WS_WM_LOCK, "wsModeLock"});
    ASSERT_NO_FATAL_FAILURE(ExpectListed(*w, expected));
    const auto& modes = w->GetModeStack().GetModes();
    EXPECT_EQ(w->GetMode(WS_WM_RELOAD), modes[5].get());
    // 50 is read as degrees and gives about 0.8727 radians, whereas the aim mode's 0.35 below
    // comes back unchanged.
    EXPECT_NEAR(modes[5]->GetFov(), 50.0f * 0.017453292f, 1e-5f);
    EXPECT_EQ(modes[5]->GetWeapon(), w.get());
    // An element naming a listed mode parses into it.
    EXPECT_NE(dynamic_cast<wsModeAim*>(modes[0].get()), nullptr);
    EXPECT_FLOAT_EQ(modes[0]->GetFov(), 0.35f);
}

TEST(WeaponDefaultModes, AddModeReplacesTheListedModeOfItsTypeAndAddWeaponModeAlwaysAppends)
{
    WeaponFixture f;
    auto w = f.Make("");
    wsModeBase* sprint = w->GetMode(WS_WM_SPRINT);
    w->PushWeaponMode(sprint);
    // The pushed mode is expected to be active only once the change has been processed.
    w->ProcessModeChange();
    ASSERT_EQ(w->GetActiveMode(), sprint);

    // The list owns its modes, so the sprint pointer must not be used after this call replaces
    // that mode. The cast is sound because the added mode itself is returned.
    auto* stand_in = static_cast<RecordingMode*>(w->AddMode(std::make_unique<RecordingMode>(WS_WM_SPRINT, "sprint")));
    std::vector<ListedMode> expected = kMadeModes;
    expected[6].name = "sprint";
    ASSERT_NO_FATAL_FAILURE(ExpectListed(*w, expected));
    EXPECT_EQ(w->GetMode(WS_WM_SPRINT), stand_in);
    EXPECT_EQ(stand_in->GetWeapon(), w.get());
    // The replaced mode left the stack with the list.
    EXPECT_TRUE(w->GetModeStack().GetStack().empty());
    EXPECT_EQ(w->GetActiveMode(), nullptr);

    // Nothing is replaced here: a second sprint mode goes to the end, and GetMode still finds the
    // earlier one at entry 6.
    auto* second = static_cast<RecordingMode*>(w->AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_SPRINT, "second")));
    expected.push_back({WS_WM_SPRINT, "second"});
    ASSERT_NO_FATAL_FAILURE(ExpectListed(*w, expected));
    EXPECT_EQ(second->GetWeapon(), w.get());
    EXPECT_EQ(w->GetMode(WS_WM_SPRINT), stand_in) << "the first of the type is still the weapon's";
    // A null mode is answered with null and leaves the list at its twelve entries.
    EXPECT_EQ(w->AddMode(std::unique_ptr<wsModeBase>()), nullptr);
    EXPECT_EQ(w->GetModeStack().GetModes().size(), expected.size());
}

}  // namespace
}  // namespace tvk::test
