// The aim mode: when the aim buttons push and pop it, its blended entry and exit, the scope kept
// through a reload, the fast exit, and the scope picture's layout.
#include <gtest/gtest.h>

#include "ClipClock.h"
#include "TestModes.h"
#include "WeaponFixture.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeReload.h"

namespace tvk::test {
namespace {

// Drives an aim mode through whole frames and checks what the weapon shows of it: mode state, mode
// stack, view blends, poses and status bar calls. AimingWeapon builds a weapon from a mode
// definition, and its ClipClock feeds each frame's request word and stands in for the clips, so a
// test presses a button by passing bits to a frame and then lets quiet frames finish the blend.
// Tests that need other game rules create a ReloadPolicyHost before the rig. The last tests need
// no frames: they check the scope layout as plain numbers and the registry that makes modes by
// name.
const std::map<std::string, float> kAimClips = {{"aim", 0.4f}, {"default", 0.4f}, {"reload", 2.0f}};

// Lets a test choose whether the rules take the scope off during a reload, and keeps each status
// bar call as a pair of slot and value, so that an empty list proves no call was made.
class ReloadPolicyHost : public RecordingGameHost {
public:
    bool DisableAimDuringReloadPolicy() override { return disable_aim; }
    void StatusBarOnAim(int32_t hud, int32_t value) override { status.push_back({hud, value}); }
    bool disable_aim = false;
    std::vector<std::pair<int32_t, int32_t>> status;
};

// The weapon is declared after the fixture and the clock, so it is destroyed before them. The aim
// pointer owns nothing: it points into the weapon and is null when the definition gives no
// wsModeAim.
struct AimingWeapon {
    explicit AimingWeapon(std::map<std::string, float> clips = kAimClips,
                          const std::string& modes = "<wsModeAim fov=\"0.35\" sway=\"0.2\" hidden_weapon=\"true\"/>"
                                                     "<wsModeReload/>")
        : clock(std::move(clips))
    {
        // The mode names in the definition are looked up in the creator list, so the list has to
        // be filled before the weapon is made.
        wsModeCreator::RegisterDefaults();
        weapon = fixture.Make(std::string("bullet=\"") + kTestBullet + "\" magazine_capacity=\"5\" max_bullets_count=\"-1\"",
                              INPUT_LOCAL_PLAYER, modes);
        aim = dynamic_cast<wsModeAim*>(weapon->GetModeAim());
    }
    void Frames(int count, uint32_t requests = 0)
    {
        // The same request word goes into every frame. A hold bit therefore stays down, while a
        // press bit would count as a new press each time.
        for (int i = 0; i < count; ++i) clock.Frame(*weapon, requests);
    }

    WeaponFixture fixture;
    ClipClock clock;
    std::unique_ptr<TestWeapon> weapon;
    wsModeAim* aim = nullptr;
};

TEST(AimMode, TheButtonsPushAndPopIt)
{
    // Out and In describe the settled state after the last press and its quiet frames, not what
    // happens on the way there.
    enum Expect { Out, In };
    struct Case {
        const char* what;
        bool has_aim_clip;
        bool sprinting;
        bool wait_release;
        std::vector<uint32_t> presses;  // one request word a frame, each followed by quiet frames
        Expect expect;
    };
    const uint32_t hold = WS_RQ_AIM_HOLD;
    const uint32_t press = WS_RQ_AIM;
    const Case cases[] = {
        {"a press enters", true, false, false, {press}, In},
        {"a second press leaves", true, false, false, {press, press}, Out},
        {"no aim clip: never", false, false, false, {press}, Out},
        {"no aim clip, held: never", false, false, false, {hold}, Out},
        {"a sprinting owner cannot aim", true, true, false, {press}, Out},
        {"held enters", true, false, false, {hold, hold}, In},
        {"released leaves", true, false, false, {hold, 0}, Out},
        {"a press while held leaves", true, false, false, {hold, hold | press}, Out},
        {"waiting for the release refuses the hold", true, false, true, {hold, hold}, Out},
        {"after the release a press enters", true, false, true, {0, press}, In},
    };
    for (const Case& c : cases) {
        std::map<std::string, float> clips = kAimClips;
        // Only the clock's clip list differs in these cases; the definition still has its aim
        // mode, so the refusal comes from the missing clip.
        if (!c.has_aim_clip) clips.erase("aim");
        AimingWeapon rig(clips);
        ASSERT_NE(rig.aim, nullptr) << c.what;
        rig.weapon->sprinting = c.sprinting;
        // Set before the first frame, so a button already down on that frame is covered by the
        // wait. With {hold, hold} the wait never ends; in {0, press} the empty first word is the
        // release that ends it.
        rig.aim->SetWaitButtonRelease(c.wait_release);
        for (uint32_t requests : c.presses) {
            rig.clock.Frame(*rig.weapon, requests);
            // A held button stays held over the quiet frames.
            rig.Frames(20, requests & hold);
        }
        const bool in = rig.weapon->IsWeaponModeOnStack(rig.aim) && rig.aim->GetState() == wsModeBase::WS_MS_ACTIVE;
        EXPECT_EQ(in, c.expect == In) << c.what;
        if (c.expect == Out) {
            // A mode still blending in or out would also make "in" false, so the Out cases check
            // separately that the mode has come to rest.
            EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_INACTIVE) << c.what;
        }
    }
}

// A refused aim button tells the local player's status bar; a remote player has no slot there
// (its index would be input type - 3 = -2).
TEST(AimMode, ARefusedAimReachesOnlyALocalPlayersStatusBar)
{
    struct Case {
        int32_t input;
        bool sprinting;
        std::vector<std::pair<int32_t, int32_t>> status;
    };
    // The local case uses the second local player, so the expected slot is 1 and cannot be
    // mistaken for a zero default. The remote case is not sprinting: it is refused for its input
    // type alone.
    const Case cases[] = {{INPUT_LOCAL_PLAYER + 1, true, {{1, 0}}}, {INPUT_REMOTE_PLAYER, false, {}}};
    for (const Case& c : cases) {
        // Declared before the rig, so the host is there when the weapon is made and outlives it.
        ReloadPolicyHost host;
        AimingWeapon rig;
        rig.weapon->setInputType(c.input);
        rig.weapon->sprinting = c.sprinting;
        rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
        EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_INACTIVE) << c.input;
        EXPECT_EQ(host.status, c.status) << c.input;
    }
}

TEST(AimMode, EnteringBlendsToTheAimAndWaitsForTheOffsetBlend)
{
    AimingWeapon rig;
    // Set before the entry frame and again after it, because the blend that counts is the one the
    // entry starts.
    rig.clock.offset_left = 0.3f;
    rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
    ASSERT_EQ(rig.weapon->GetActiveMode(), rig.aim);
    EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_ENTERING);
    rig.clock.offset_left = 0.3f;  // the blend the entry asks for
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.clock.pose_log, std::vector<std::string>{"aim"});
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_AIM);
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, 0.35f);
    EXPECT_EQ(rig.weapon->GetOffsetBlend().type, WS_WM_AIM);
    EXPECT_FLOAT_EQ(rig.weapon->GetOffsetBlend().seconds, rig.clock.blend_time);
    rig.Frames(3);
    // Five frames have run by now. The reload test, which sets no offset blend, expects ACTIVE
    // after four, so here it is the offset blend that holds the mode in ENTERING.
    EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_ENTERING);  // 0.15 s of 0.3 s
    rig.Frames(4);
    EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_TRUE(rig.weapon->IsAiming());
    EXPECT_TRUE(rig.weapon->IsHiddenAim());

    rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
    rig.Frames(2);
    // Leaving goes the same way back: the default pose, the normal offset and the default field of
    // view, and the mode is off the stack once the blend is done.
    EXPECT_EQ(rig.clock.pose_log.back(), "default");
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
    EXPECT_NEAR(rig.weapon->GetFovBlend().target, wsWeapon::kDefaultViewFov, 1e-6f);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
}

// A reload pushed over the aim leaves it; whether the scope and the aim's view stay through the
// reload is the rules' choice.
TEST(AimMode, AReloadKeepsTheScopeUnlessTheRulesTakeItOff)
{
    for (bool disable : {false, true}) {
        ReloadPolicyHost host;
        host.disable_aim = disable;
        AimingWeapon rig;
        rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
        rig.Frames(3);
        ASSERT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_ACTIVE);
        rig.weapon->GetBarrel(false).remaining = 2;
        // Two of five rounds are left and the barrel is marked as able to reload, so the request
        // has something to do.
        rig.weapon->GetBarrel(false).SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, true);
        // The reload key reaches the reload mode; the owner's controller then asks the weapon.
        rig.clock.Frame(*rig.weapon, WS_RQ_RELOAD);
        ASSERT_EQ(rig.weapon->GetReloadRequestCount(), 1);
        rig.weapon->Reload(false);
        rig.Frames(3);
        ASSERT_EQ(rig.weapon->GetActiveModeType(), WS_WM_RELOAD) << disable;
        EXPECT_TRUE(rig.weapon->IsAiming()) << disable;  // the reload answers for the aim it began in
        // With the scope kept, the inactive aim mode goes on rendering and the view target stays
        // at 0.35; with it taken off, both end. IsAiming is true either way, so it cannot tell the
        // two apart.
        EXPECT_EQ(rig.aim->IsRenderInactive(), !disable);
        const float expected_fov = disable ? wsWeapon::kDefaultViewFov : 0.35f;
        EXPECT_NEAR(rig.weapon->GetFovBlend().target, expected_fov, 1e-6f) << disable;
        rig.clock.FramesUntilIdle(*rig.weapon, 100);
        // The magazine is full again, from 2 to 5, under both rules: the choice about the scope
        // must not disturb the reload itself.
        EXPECT_EQ(rig.weapon->GetRemainingBullets(0), 5);
    }
}

TEST(AimMode, LeavingFastWhileEnteringRestoresTheViewAtOnce)
{
    AimingWeapon rig;
    // A blend of 1 s keeps the mode in ENTERING over the two frames, so LeaveFast is called in the
    // middle of the entry.
    rig.clock.offset_left = 1.0f;
    rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
    rig.clock.offset_left = 1.0f;
    rig.clock.Frame(*rig.weapon);
    ASSERT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_ENTERING);
    EXPECT_TRUE(rig.aim->LeaveFast());
    // No frame runs between the call and this check: the state must change inside LeaveFast. The
    // view follows on the next frame, where the current field of view is checked and not just the
    // blend's target.
    EXPECT_EQ(rig.aim->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_FALSE(rig.aim->IsRenderInactive());
    rig.clock.Frame(*rig.weapon);
    EXPECT_NEAR(rig.weapon->GetFov(), wsWeapon::kDefaultViewFov, 1e-6f);
}

TEST(AimMode, TheDefinitionSetsTheScopeKeys)
{
    AimingWeapon rig(kAimClips, "<wsModeAim hud_zoom=\"0.8\" hud_alpha=\"0.5\" hud_hidden_border=\"true\" "
                                "hidden_weapon=\"true\" sway=\"0.4\" fov=\"20\"/>");
    ASSERT_NE(rig.aim, nullptr);
    EXPECT_FLOAT_EQ(rig.aim->GetHudZoom(), 0.8f);
    EXPECT_FLOAT_EQ(rig.aim->GetHudAlpha(), 0.5f);
    EXPECT_TRUE(rig.aim->GetHudHiddenBorder());
    EXPECT_TRUE(rig.aim->GetHiddenWeaponFlag());
    EXPECT_FLOAT_EQ(rig.aim->GetSway(), 0.4f);
    // A value of 20 is read as degrees and gives about 0.349 radians, while the 0.35 in the rig's
    // usual definition comes through unchanged.
    EXPECT_NEAR(rig.aim->GetFov(), 20.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_TRUE(rig.aim->IsHiddenCursor());
    // Without a texture manager the texture stays unset: no scope picture.
    EXPECT_FALSE(rig.aim->IsScopeAiming());

    AimingWeapon plain(kAimClips, "<wsModeAim/>");
    EXPECT_FLOAT_EQ(plain.aim->GetFov(), wsModeAim::kDefaultAimFov);
    EXPECT_FLOAT_EQ(plain.aim->GetSway(), wsModeAim::kDefaultSway);
    EXPECT_FALSE(plain.aim->IsHiddenWeapon());
}

// An aim mode that shows a scope picture.
class ScopeMode : public RecordingMode {
public:
    // Both answers are constant, so the controller's answer can change only with the mode's place
    // on the stack.
    bool IsAiming() override { return true; }
    bool IsScopeAiming() override { return true; }
};

// The player controller asks through its own interface whether the weapon aims through a scope and
// at what field of view its model is drawn.
TEST(AimMode, TheControllerSeesTheScopeAndTheModelFieldOfViewThroughItsInterface)
{
    wsWeapon weapon;
    weapon.Initialize();
    XMLClass xml;
    ASSERT_EQ(xml.Read("<?xml version=\"1.0\"?>\n<weapon model_fov=\"45\"/>\n", 0), 0);
    weapon.ParseXMLElement(&xml);
    weapon.AddMode(std::make_unique<ScopeMode>());
    ControllerWeapon& asked = weapon;
    EXPECT_NEAR(asked.GetModelFov(), 45.0f * 3.14159265f / 180.0f, 1e-5f);
    // Having the mode is not enough: the answer stays false until the mode is pushed and the
    // change processed, which is done by hand here as no clock runs frames.
    EXPECT_FALSE(asked.IsScopeAiming());
    weapon.PushWeaponMode(weapon.GetModeAim());
    weapon.ProcessModeChange();
    EXPECT_TRUE(asked.IsScopeAiming());
}

TEST(ScopePicture, TheSquareFollowsTheReticleAndBandsFillTheRest)
{
    using Quad = wsModeHudBase::ScopeQuad;
    struct Case {
        float width, height, zoom, ax, ay;
        bool hidden_border;
        std::vector<Quad> quads;
    };
    // At 1280 by 720 the square is 720 wide and centred on 640, so it runs from 280 to 1000. At
    // 800 by 600 with zoom 0.5 the side is 300, and the 0.25 offset moves the centre by a quarter
    // of the half width, from 400 to 500, giving 350 to 650. Bands reach one pixel into the
    // square, as in 0 to 351. A full-height square needs no top or bottom band, and a hidden
    // border leaves the square alone.
    const Case cases[] = {
        {1280, 720, 1.0f, 0.0f, 0.0f, false,
         {{280, 0, 1000, 720, true}, {0, 0, 281, 720, false}, {999, 0, 1280, 720, false}}},
        {800, 600, 0.5f, 0.25f, 0.0f, false,
         {{350, 150, 650, 450, true},
          {0, 150, 351, 450, false},
          {649, 150, 800, 450, false},
          {0, 0, 800, 151, false},
          {0, 449, 800, 600, false}}},
        {800, 600, 1.0f, 0.0f, 0.0f, true, {{100, 0, 700, 600, true}}},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> quads = wsModeHudBase::LayoutScope(c.width, c.height, c.zoom, c.ax, c.ay, c.hidden_border);
        ASSERT_EQ(quads.size(), c.quads.size()) << c.width << " " << c.zoom;
        // Compared by index, so the order counts too: the textured square first, then left, right,
        // top and bottom.
        for (size_t i = 0; i < quads.size(); ++i) {
            EXPECT_FLOAT_EQ(quads[i].x0, c.quads[i].x0) << i;
            EXPECT_FLOAT_EQ(quads[i].y0, c.quads[i].y0) << i;
            EXPECT_FLOAT_EQ(quads[i].x1, c.quads[i].x1) << i;
            EXPECT_FLOAT_EQ(quads[i].y1, c.quads[i].y1) << i;
            EXPECT_EQ(quads[i].textured, c.quads[i].textured) << i;
        }
    }
}

TEST(ModeCreators, TheEnginesModesAreMadeByName)
{
    // Starts from an empty list, because earlier tests may have registered the defaults.
    wsModeCreator::ResetList();
    EXPECT_EQ(wsModeCreator::CreateByName("wsModeAim"), nullptr);
    wsModeCreator::RegisterDefaults();
    wsModeCreator::RegisterDefaults();  // listed once
    auto aim = wsModeCreator::CreateByName("WSMODEAIM");
    ASSERT_NE(dynamic_cast<wsModeAim*>(aim.get()), nullptr);
    EXPECT_EQ(aim->GetModeType(), WS_WM_AIM);
    auto reload = wsModeCreator::CreateByName("wsModeReload");
    EXPECT_EQ(reload->GetModeType(), WS_WM_RELOAD);
    EXPECT_TRUE(reload->IsHiddenCursor());
    auto shells = wsModeCreator::CreateByName("wsModeReloadShotgun");
    ASSERT_NE(dynamic_cast<wsModeReloadShotgun*>(shells.get()), nullptr);
    EXPECT_EQ(shells->GetModeType(), WS_WM_RELOAD);

    // A definition naming the shotgun reload replaces the ordinary one: the weapon keeps only
    // the modes it is made with.
    AimingWeapon rig(kAimClips, "<wsModeReload/><wsModeReloadShotgun/>");
    EXPECT_NE(dynamic_cast<wsModeReloadShotgun*>(rig.weapon->GetMode(WS_WM_RELOAD)), nullptr);
    // Two reload elements still give one mode for each default creator, so the shotgun reload took
    // the ordinary one's place and was not added beside it.
    EXPECT_EQ(rig.weapon->GetModeStack().GetModes().size(), tvk::GetWeaponDefaultModeCreators().size());
    wsModeCreator::ResetList();
}

}  // namespace
}  // namespace tvk::test
