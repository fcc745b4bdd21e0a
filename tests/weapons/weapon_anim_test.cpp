// The weapon's animations on a first-person weapon mixer: the variant names, the stretched
// one-frame clips, the idle cycle, hiding, the bolt that stays open, the camera's hit clip, and
// the attachment slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FirstPersonHost.h"
#include "actors/Actor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asNodeAnimationAnimableObject.h"
#include "anim/asWeaponAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/ControllableObject.h"
#include "support/AnimFixture.h"
#include "support/LogCapture.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A weapon whose owner is always in first person and whose surroundings the test sets.
class HeldWeapon : public wsWeapon {
public:
    // What the weapon is told when it asks for enemies nearby; the idle test switches it on to
    // rule out the long idle.
    bool hostile_near = false;

private:
    // Private here, yet still used: the base class calls both through its virtual functions.
    bool IsOwnerFirstPerson() override { return true; }
    bool IsHostileActorNear() override { return hostile_near; }
};

ClipDescription ArmClip(float seconds)
{
    ClipDescription clip;
    clip.fps = 10;
    // A clip of n steps has n + 1 frames, and the 0.5 rounds instead of cutting off. For 0.5 s: 5
    // + 0.5 becomes 5, plus 1 makes 6 frames, with keys on 0 and 5.
    clip.frame_count = uint32_t(seconds * 10.0f + 0.5f) + 1;
    const uint16_t last = uint16_t(clip.frame_count - 1);
    // Just one node is keyed, "arm_r", which turns without moving. The bolt tests use it as their
    // bolt.
    clip.nodes = {KeyedNode("arm_r", {0, last}, {VECTOR3(0.25f, 0.25f, 0), VECTOR3(0.25f, 0.25f, 0)},
                            {QUAT(0, 0, 0, 1), Turn(VECTOR3(0, 0, 1), 20)})};
    return clip;
}

// A category name past any fixed name buffer, whose hand-grip variant the descriptor has.
const std::string kLongName = "reload_" + std::string(300, 'x');

// Builds a real descriptor and mixer from clips written on the spot, then hangs a local player's
// weapon on them. The weapon reaches the mixer through the host, so a test can take its clips away
// by clearing host.mixer. Tests read the result back through Playing or the mixer itself.
class WeaponAnimTest : public ::testing::Test {
protected:
    WeaponAnimTest()
    {
        struct Entry {
            const char* name;
            float seconds;
            // Lines added as they are to the clip's descriptor entry, such as its blend time or
            // speed.
            const char* extra;
        };
        // Several tests depend on what is missing here: there is no "hg_idle", no "gla_hide" and
        // no "hit_low". Adding one of them would change which clip those tests get.
        const Entry entries[] = {
            {"default", 2.0f, ""},         {"shot", 0.5f, ""},          {"gla_shot", 0.5f, ""},
            {"hg_shot", 0.5f, ""},         {"idle", 1.0f, ""},          {"idle_short", 1.0f, ""},
            {"hide", 0.5f, ""},            {"hide_last", 0.5f, ""},     {"hide_empty", 0.5f, ""},
            {"hide_obstacle", 1.0f, "blend_time = 0.2\n"},              {"show", 0.5f, ""},
            {"default_last", 0.3f, ""},    {"default_empty", 0.3f, ""}, {"hit", 1.0f, "speed = 2\n"},
        };
        std::string def = "#animation\n{\n";
        for (const Entry& e : entries) {
            const std::string file = std::string("anims/") + e.name + ".ani";
            fixture.WriteClip(file, ArmClip(e.seconds));
            // Each clip gets a file line, a category line and its extra lines. Lookups go by the
            // category, not by the file's name.
            def += "file = " + file + "\ncategories = " + e.name + "\n" + e.extra;
        }
        fixture.WriteClip("anims/long.ani", ArmClip(0.5f));
        // The movement clips key the weapon's pins: the breath lifts "pin_point" 0.1 over 2 s.
        ClipDescription breath;
        // 21 frames at 10 per second are 20 steps, so the rise of 0.1 over 2 s comes to 0.05 per
        // second.
        breath.fps = 10;
        breath.frame_count = 21;
        breath.nodes = {KeyedNode("pin_point", {0, 20}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.1f, 0)}, {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)}),
                        ConstantNode("pin_cam", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
        ClipDescription rest;
        // The reference pose that the movement subtracts. It is zero for both pins, so in this set
        // the deltas equal the breath's own values.
        rest.fps = 10;
        rest.frame_count = 2;
        rest.nodes = {ConstantNode("pin_point", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1)),
                      ConstantNode("pin_cam", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
        fixture.WriteClip("anims/movement_breath.ani", breath);
        fixture.WriteClip("anims/movement_default.ani", rest);
        def += "file = anims/movement_breath.ani\ncategories = movement_breath\n";
        def += "file = anims/movement_default.ani\ncategories = movement_default\n";
        // Just the "hg_" form of the long name is listed, so a lookup that succeeds must have gone
        // through the variant.
        def += "file = anims/long.ani\ncategories = hg_" + kLongName + "\n";
        def += "}\n";
        fixture.WriteText("anims/rifle.def", def);
        mixer.SetMeshContainer(fixture.Figure());
        mixer.SetAnimationDescriptorPath("anims/rifle.def");
        // The mixer got its figure and descriptor by path; both have to be loaded before a clip
        // can be looked up or played.
        EXPECT_TRUE(fixture.settle());

        weapon.SetOwner(&owner);
        weapon.setInputType(INPUT_LOCAL_PLAYER);
        // Without these two links the weapon would have no mixer to play on.
        host.weapon = &weapon;
        host.mixer = &mixer;
        // Each test starts from the resting pose, played as the master clip.
        mixer.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "default");
    }
    // The weapon's static state outlives the object and would carry over into the next test.
    ~WeaponAnimTest() override { wsWeapon::ResetStatics(); }
    // Turns the playing clip's index back into a name by looking up each listed name. An empty
    // string means nothing plays; "?" means a clip outside the list, such as "default_last". A
    // test that expects a new clip has to add it to the list.
    std::string Playing()
    {
        asAnimationInstance* instance = mixer.GetPlayingAnimation();
        const int32_t index = mixer.GetPlayingAnimationIndex();
        if (!instance || index < 0) return "";
        for (const char* name : {"default", "shot", "gla_shot", "hg_shot", "idle", "idle_short", "hide", "hide_last",
                                 "hide_empty", "hide_obstacle", "show", "hit"})
            if (mixer.GetAnimationIndex(1, name) == index) return name;
        return "?";
    }
    // Seconds of world time pass for the mixer and the weapon's idle.
    void Idle(float seconds, std::vector<std::pair<float, std::string>>& idles)
    {
        // The world's clock and the mixer move before the weapon, so IdleWeapon sees this step's
        // time and whether the last clip is over.
        const float dt = 0.1f;
        for (float t = 0.0f; t < seconds; t += dt) {
            now += dt;
            world.SetTimeValue(now);
            mixer.AdvanceTime(dt);
            const float before = weapon.GetIdleTimer();
            weapon.IdleWeapon(dt, false);
            // The timer counts down, so a higher value after the call means it was set anew, which
            // happens when an idle starts. The time and the clip are then noted; the list is added
            // to, not cleared.
            if (weapon.GetIdleTimer() > before) idles.emplace_back(now, Playing());
        }
    }

    // Declared first and so destroyed last, after the mixer and the weapon that use its clips.
    AnimFixture fixture;
    World world{true};
    asWeaponAnimationMixer mixer;
    ControllableObject owner;
    HeldWeapon weapon;
    FirstPersonHost host;
    // World time in seconds. It carries on from one call to the next, so a second Idle continues
    // where the first stopped.
    float now = 0.0f;
};

TEST_F(WeaponAnimTest, TheStanceAndTheLauncherChooseTheirVariants)
{
    auto launcher = std::make_unique<wsItem>();
    launcher->SetAttachmentType(2);
    struct Case {
        bool handgrip;
        bool launcher;
        const char* asked;
        const char* played;
        // True where a variant was wanted but the descriptor has none. The first row wants no
        // variant and is therefore false, although it plays the plain clip as well.
        bool item_linked;
    };
    const Case cases[] = {
        {false, false, "shot", "shot", false},
        {false, true, "shot", "gla_shot", false},
        {true, true, "shot", "hg_shot", false},  // the stance wins over the launcher
        {true, false, "idle", "idle", true},     // no variant: the plain clip, the items keep still
        {false, true, "hide", "hide", true},
    };
    for (const Case& c : cases) {
        // The rows share one weapon; the launcher from the row before has to go first.
        weapon.RemoveBindedItems();
        if (c.launcher) {
            auto item = std::make_unique<wsItem>();
            item->SetAttachmentType(2);
            // release() hands the item over to the weapon, so the test must not delete it.
            weapon.AttachItem(item.release(), "models/weapons/gl.xml", "pin_gl", VECTOR3(0, 0, 0));
        }
        weapon.SetHandGripMode(c.handgrip);
        EXPECT_EQ(weapon.ChooseAnimationName(c.asked), c.played) << c.asked << " " << c.handgrip << c.launcher;
        EXPECT_TRUE(weapon.PlayAnimation(1, c.asked, -1.0f, -1.0f));
        EXPECT_EQ(Playing(), c.played);
        EXPECT_EQ(weapon.IsItemLinkedAnim(), c.item_linked) << c.asked << " " << c.handgrip << c.launcher;
        // The question goes through the same choice of variant: asking for "shot" finds "hg_shot"
        // playing.
        EXPECT_TRUE(weapon.IsPlayingAnimation(c.asked)) << "asked by its plain name";
    }
}

TEST_F(WeaponAnimTest, AVariantOfALongNameIsFoundWhole)
{
    weapon.SetHandGripMode(true);
    // The full name is 3 + 307 = 310 characters. Cut off at a buffer's end it would match no
    // category, and the index below would be -1.
    EXPECT_EQ(weapon.ChooseAnimationName(kLongName.c_str()), "hg_" + kLongName);
    EXPECT_NE(weapon.GetAnimationIndex(kLongName.c_str()), -1);
}

TEST_F(WeaponAnimTest, AOneFrameClipIsStretchedToTheAskedTime)
{
    struct Case {
        // The clip's length, the time asked for and the clip's blend time, in seconds.
        float length, duration, blend;
        bool described;
        float speed;
    };
    // The speeds fit the length divided by the duration plus 0.05: 1 / (0.45 + 0.05) = 2, and with
    // the blend time standing in, 1 / (0.2 + 0.05) = 4. The fourth row would come to about 0.0095
    // and is raised to 0.1.
    const Case cases[] = {
        {1.0f, 0.0f, 0.2f, true, 4.0f},    // the blend time stands in for no duration
        {1.0f, 0.0f, 0.0f, true, 0.2f},    // neither: the slow default
        {1.0f, 0.45f, 0.2f, true, 2.0f},
        {0.01f, 1.0f, 0.2f, true, 0.1f},   // never slower than 0.1
        {1.0f, 0.45f, 0.2f, false, 0.2f},  // no description
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(wsWeapon::OneFrameSpeed(c.length, c.duration, c.blend, c.described), c.speed)
            << c.length << " " << c.duration << " " << c.blend;
    // The same sum through the weapon itself: the clip is 1 s long with a blend time of 0.2 in the
    // descriptor, and no duration is asked for, so the speed is 4 as in the first row.
    EXPECT_TRUE(weapon.PlayOneFrameAnimation("hide_obstacle", 0.0f));
    ASSERT_NE(mixer.GetPlayingAnimation(), nullptr);
    EXPECT_FLOAT_EQ(mixer.GetPlayingAnimation()->GetSpeed(), 4.0f);
    EXPECT_FALSE(weapon.PlayOneFrameAnimation("no_such_clip", 0.0f));
}

// With no answers installed, the aim and reload modes ask the weapon itself: its clips, the clip
// it plays, its time, speed and blend time.
TEST_F(WeaponAnimTest, TheModesAskTheWeaponsOwnClipsWhenNothingElseAnswers)
{
    WeaponModeAnimation& anim = WeaponModeAnimation::Get();
    EXPECT_TRUE(anim.HasAnimation(weapon, "hide_obstacle"));
    EXPECT_FALSE(anim.HasAnimation(weapon, "no_such_clip"));
    EXPECT_FALSE(anim.HasAnimation(weapon, nullptr));
    ASSERT_TRUE(anim.PlayAnimation(weapon, 1, "hide_obstacle", 0.1f, 1.0f));
    WeaponModeAnimation::Playing playing;
    ASSERT_TRUE(anim.GetPlaying(weapon, playing));
    EXPECT_FLOAT_EQ(playing.length, 1.0f);
    // The 0.1 passed to PlayAnimation is not what comes back.
    EXPECT_FLOAT_EQ(playing.blend_time, 0.2f) << "the description's blend time";
    // Moved to the middle of a 1 s clip, 0.5 s are left; the factor 2 on the next line halves that
    // to 0.25 s.
    anim.SetPlayingTime(weapon, 1, 0.5f);
    anim.ScalePlayingSpeed(weapon, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(anim.GetRemainingAnimTime(weapon), 0.25f) << "half the clip left at twice the speed";
    anim.ScalePlayingSpeed(weapon, -1.0f, 0.0f);
    EXPECT_FLOAT_EQ(anim.GetRemainingAnimTime(weapon), 0.25f) << "a factor that is not positive changes nothing";

    // A weapon without a mixer has no clips, whatever its index lookup answers.
    host.mixer = nullptr;
    wsWeapon bare;
    EXPECT_FALSE(anim.HasAnimation(bare, "hide_obstacle"));
    EXPECT_FALSE(anim.GetPlaying(bare, playing));
}

TEST_F(WeaponAnimTest, ALongIdleAfterEightSecondsThenThreeToFiveShortOnes7To11SecondsApart)
{
    // A new weapon starts with a countdown of 4 short idles before its long one; run one cycle
    // out first so the long idle's place is known.
    std::vector<std::pair<float, std::string>> idles;
    // At most 11 s of waiting and 1 s of clip lie between two idles, so 120 s leave room for
    // several cycles.
    Idle(120.0f, idles);
    // Stops the test if too few idles came, before idles[0] is read.
    ASSERT_GE(idles.size(), 8u);
    // The frame after the timer ran out (a step of 0.1 s, summed in floats).
    EXPECT_NEAR(idles[0].first, 8.1f, 0.15f) << "the first idle after 8 s";
    size_t longs = 0;
    for (size_t i = 0; i < idles.size(); ++i) {
        if (i > 0) {
            // The timer rests while the 1 s idle clip itself plays.
            const float gap = idles[i].first - idles[i - 1].first - 1.0f;
            // The margin of 0.25 covers the 0.1 s steps at both ends of a gap and the error of
            // summing them.
            EXPECT_GE(gap, 7.0f - 0.25f);
            EXPECT_LE(gap, 11.0f + 0.25f);
        }
        if (idles[i].second != "idle") continue;
        // The first long idle is skipped because the starting countdown of 4 precedes it, not a
        // drawn number.
        if (longs++ == 0) continue;
        // Between two long idles three to five short ones.
        size_t previous = i - 1;
        while (idles[previous].second != "idle") --previous;
        // An earlier long idle is certain at this point, so the search backwards stops before the
        // list's start. With long idles at places 4 and 8 the count is 8 - 4 - 1 = 3.
        const size_t shorts = i - previous - 1;
        EXPECT_GE(shorts, 3u);
        EXPECT_LE(shorts, 5u);
    }
    EXPECT_GE(longs, 2u);

    idles.clear();
    weapon.hostile_near = true;
    weapon.ResetIdleLongTime();
    Idle(60.0f, idles);
    // On an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(idles.empty());
    for (const auto& idle : idles) EXPECT_EQ(idle.second, "idle_short") << "an enemy near keeps idles short";
}

TEST_F(WeaponAnimTest, HideAfterTheLastShotPlaysHideLastOnceThenHideEmpty)
{
    wsWeapon::WeaponData& barrel = weapon.GetBarrel(false);
    barrel.magazine_capacity = 5;
    barrel.remaining = 0;
    barrel.last_shot = true;
    // The first Hide uses up the mark of the last shot. The magazine is still empty, so the second
    // falls back to "hide_empty".
    weapon.Hide();
    EXPECT_EQ(Playing(), "hide_last");
    weapon.Hide();
    EXPECT_EQ(Playing(), "hide_empty");
    barrel.remaining = 3;
    // Bullets in the magazine bring back the plain clip. The name is a C string, so its text is
    // compared, not its address.
    EXPECT_STREQ(weapon.ChooseHideName(), "hide");
}

// When a camera animation ends the weapon comes back into the player's hands with its "Show" clip
// (found without regard to case).
TEST_F(WeaponAnimTest, TheEndOfAnAnimatedCameraShowsTheWeaponAgain)
{
    // Starting the camera leaves the weapon's clip as it is; the change comes when the camera
    // stops.
    weapon.StartAnimatedCamera();
    EXPECT_EQ(Playing(), "default");
    weapon.StopAnimatedCamera();
    EXPECT_EQ(Playing(), "show");
}

TEST_F(WeaponAnimTest, TheBoltStaysOpenAfterTheLastShotAndClosesAfterAReload)
{
    // "arm_r" is the node the test clips key, so a clip played on it has something to move.
    weapon.AddBoltNodeName("arm_r");
    wsWeapon::WeaponData& barrel = weapon.GetBarrel(false);
    barrel.magazine_capacity = 5;
    barrel.remaining = 0;
    barrel.last_shot = true;
    // Starts the wait of 0.1 s, which the two steps of 0.05 s below use up exactly.
    weapon.UpdateBoltAnimations(0.1f, false);
    // The bolt's clip runs in this component on its own nodes and does not replace the mixer's
    // clip, so Playing would not show it.
    auto* nodes = dynamic_cast<asNodeAnimationAnimableObject*>(mixer.GetAnimableObject()->GetComponent("NodeAnimation"));
    ASSERT_NE(nodes, nullptr);
    weapon.AdvanceBoltAnimations(0.05f);
    EXPECT_EQ(nodes->GetEntryCount(), 0) << "0.05 s after the shot the bolt still runs";
    weapon.AdvanceBoltAnimations(0.05f);
    ASSERT_NE(nodes->GetCurrentInstance(), nullptr);
    // The clips are compared by their file names' checksum: the bolt has to be held by the clip
    // listed as "default_last".
    EXPECT_EQ(nodes->GetCurrentInstance()->GetClip()->GetFileNameCRC(), mixer.GetAnimationDescriptor()
                                                                             ->GetAnimationDescription(mixer.GetAnimationIndex(1, "default_last"))
                                                                             ->clip->GetFileNameCRC());
    barrel.remaining = 5;  // reloaded
    // With 5 of 5 bullets and no empty magazine to show, the held clip is taken off the node.
    weapon.PlayBoltAnimations(false);
    EXPECT_EQ(nodes->GetEntryCount(), 0) << "a full magazine closes the bolt";
}

TEST_F(WeaponAnimTest, AHitPlaysOnTheCameraNodeForItsLengthOverItsSpeed)
{
    // The player controller reaches the weapon through its controller-side interface.
    ControllerWeapon& fired = weapon;
    fired.PlayHitAnimation(nullptr, false);
    EXPECT_TRUE(weapon.IsHitAnimation());
    // The reported time is the real playing time, length over speed, and not the clip's own
    // length.
    EXPECT_FLOAT_EQ(weapon.GetHitAnimationTime(), 0.5f) << "1 s at speed 2";
    weapon.PlayLowHitAnimation();
    EXPECT_FLOAT_EQ(weapon.GetHitAnimationTime(), 0.5f) << "no \"hit_low\": nothing changes";
}

TEST_F(WeaponAnimTest, AnAttachmentTypeOutsideTheFiveSlotsAttachesAsAPlainOne)
{
    struct Case {
        int32_t type;
        int32_t slot;
        // Whether the type is reported in the log. Valid types, 0 to 4, pass silently and keep
        // their own slot; the rest go to slot 0 with a message.
        bool logged;
    };
    const Case cases[] = {{0, 0, false}, {4, 4, false}, {5, 0, true}, {-1, 0, true}, {1000, 0, true}};
    for (const Case& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot count for this one.
        LogCapture log;
        EXPECT_EQ(wsWeapon::AttachmentSlotOf(c.type), c.slot) << c.type;
        EXPECT_EQ(log.contains("attachment type"), c.logged) << c.type;
    }
    auto odd = std::make_unique<wsItem>();
    odd->SetAttachmentType(7);
    wsBindedItem* record = weapon.AttachItem(odd.release(), "models/weapons/odd.xml", "", VECTOR3(0, 0, 0));
    // An unknown type does not make the attachment fail: the item still gets its record, in slot
    // 0.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(weapon.GetAttachmentSlot(0), 0);
    EXPECT_EQ(record->pin_crc, 0u) << "no pin: the model's root";
}

TEST_F(WeaponAnimTest, ASecondSuppressorJoinsTheFirstAndASecondLauncherReplacesIt)
{
    auto attach = [&](uint32_t type, const char* path) {
        auto item = std::make_unique<wsItem>();
        item->SetAttachmentType(type);
        // Taken before release() empties the pointer. It stays usable for comparing as long as the
        // weapon keeps the item.
        wsItem* raw = item.get();
        weapon.AttachItem(item.release(), path, "pin", VECTOR3(0, 0, 1));
        return raw;
    };
    attach(3, "models/weapons/sup_a.xml");
    wsItem* second = attach(3, "models/weapons/sup_b.xml");
    EXPECT_EQ(weapon.GetBindedItems().size(), 2u) << "suppressors accumulate";
    ASSERT_NE(weapon.GetSpecialAttachmentItem(3), nullptr);
    EXPECT_EQ(weapon.GetSpecialAttachmentItem(3)->item, second) << "the slot names the last";
    attach(2, "models/weapons/gl_a.xml");
    wsItem* newer = attach(2, "models/weapons/gl_b.xml");
    // Two suppressors and one launcher. The second launcher pushed the first one out, so the count
    // stays at 3 and does not reach 4.
    EXPECT_EQ(weapon.GetBindedItems().size(), 3u) << "a second launcher takes the first one's place";
    EXPECT_EQ(weapon.GetSpecialAttachmentItem(2)->item, newer);
    EXPECT_TRUE(weapon.GetSpecialAttachment(2));
    EXPECT_FALSE(weapon.GetSpecialAttachment(4));
    // A type beyond the slots gives null, not a neighbouring entry.
    EXPECT_EQ(weapon.GetSpecialAttachmentItem(9), nullptr);
    ASSERT_NE(weapon.GetItemOffset(2), nullptr);
    // This index counts attached items, not types. Place 2 holds the launcher with the offset it
    // was attached with, and place 3 is past the end, so it gives null.
    EXPECT_FLOAT_EQ(weapon.GetItemOffset(2)->z, 1.0f);
    EXPECT_EQ(weapon.GetItemOffset(3), nullptr);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// A hands clip (a draw, a put-away) holds a local player's shot back; the shot's own clip, an idle
// and the resting pose do not, and nobody else's shot waits for the hands.
TEST_F(WeaponAnimTest, OnlyAHandsClipOtherThanAShotOrAnIdleHoldsALocalPlayersShotBack)
{
    struct Case {
        const char* clip;
        // The resting pose plays as the master clip, the hands clips over it as slaves.
        int32_t mode;
        int32_t input;
        bool blocked;
    };
    // The last two rows repeat the "hide" that blocks a local player, so the owner alone makes the
    // difference.
    const Case cases[] = {
        {"default", asAnimationMixer::AM_MASTER, INPUT_LOCAL_PLAYER, false},
        {"hide", asAnimationMixer::AM_SLAVE, INPUT_LOCAL_PLAYER, true},
        {"show", asAnimationMixer::AM_SLAVE, INPUT_LOCAL_PLAYER, true},
        {"shot", asAnimationMixer::AM_SLAVE, INPUT_LOCAL_PLAYER, false},
        {"idle", asAnimationMixer::AM_SLAVE, INPUT_LOCAL_PLAYER, false},
        {"idle_short", asAnimationMixer::AM_SLAVE, INPUT_LOCAL_PLAYER, false},
        {"hide", asAnimationMixer::AM_SLAVE, INPUT_AI, false},
        {"hide", asAnimationMixer::AM_SLAVE, INPUT_REMOTE_PLAYER, false},
    };
    for (const Case& c : cases) {
        weapon.setInputType(c.input);
        // Played straight on the mixer, which replaces the clip of the row before and leaves the
        // weapon's choice of variants out of it.
        ASSERT_TRUE(mixer.PlayAnimationV(c.mode, 1, c.clip)) << c.clip;
        EXPECT_EQ(weapon.IsShootBlockedByAnimation(), c.blocked) << c.clip << " " << c.input;
    }
}

TEST_F(WeaponAnimTest, TheHeldWeaponsFrameRestsInItsDefaultPoseIdlesAndOpensTheBolt)
{
    // Starts from another clip, so that "default" after the first frame is the weapon's own doing.
    mixer.PlayAnimationV(asAnimationMixer::AM_MASTER, 1, "show");
    weapon.AddBoltNodeName("arm_r");
    wsWeapon::WeaponData& barrel = weapon.GetBarrel(false);
    barrel.magazine_capacity = 5;
    barrel.remaining = 0;
    barrel.last_shot = true;
    weapon.UpdateBoltAnimations(0.1f, false);
    // One game frame in the order the weapon relies on: world time, mixer, then the weapon. The
    // requests are cleared first, so no key is held and the weapon is left to rest.
    auto frame = [&](float dt) {
        now += dt;
        world.SetTimeValue(now);
        mixer.AdvanceTime(dt);
        weapon.ClearRequests();
        weapon.AdvanceTime(dt);
    };
    frame(0.05f);
    EXPECT_EQ(Playing(), "default") << "mode type 0 rests in \"default\"";
    auto* nodes = dynamic_cast<asNodeAnimationAnimableObject*>(mixer.GetAnimableObject()->GetComponent("NodeAnimation"));
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->GetEntryCount(), 0);
    // 0.05 + 0.05 reaches the 0.1 s wait given to UpdateBoltAnimations, so the bolt's clip appears
    // in this frame and not in the one before.
    frame(0.05f);
    EXPECT_GT(nodes->GetEntryCount(), 0) << "0.1 s after the last shot the bolt stays open";
    std::string idled;
    // 100 frames of 0.1 s are 10 s, enough for the first idle at about 8 s. If none comes, the
    // text stays empty and the check below fails.
    for (int i = 0; i < 100 && idled.empty(); ++i) {
        frame(0.1f);
        if (Playing() == "idle_short" || Playing() == "idle") idled = Playing();
    }
    EXPECT_EQ(idled, "idle_short") << "a new weapon's first idles are short";
    // The 8.1 s of the idle test plus the two frames of 0.05 s that ran before the loop.
    EXPECT_NEAR(now, 8.2f, 0.25f);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST_F(WeaponAnimTest, TheMovementReadsTheBreathFromTheFirstPersonMixersClips)
{
    wsWeaponMovement movement;
    movement.Init(&weapon);
    // The first update samples the clip's start, so ten of them reach 0.9 s and not 1 s: 0.1 × 0.9
    // / 2 = 0.045.
    for (int i = 0; i < 10; ++i) movement.AdvanceTime(0.1f);
    EXPECT_EQ(movement.GetState(), wsWeaponMovement::kBreath);
    // The tenth update samples 0.9 s into the breath.
    EXPECT_NEAR(movement.GetPinPositionDelta().y, 0.1f * 0.9f / 2.0f, 1e-3f);
    VECTOR3 position;
    movement.GetPositionOffset(position);
    EXPECT_NEAR(position.y, -0.045f, 1e-3f) << "the offset follows the pin down as it rises";

    weapon.setInputType(INPUT_AI);
    // A second movement with no pose from the first, so its zero cannot be a leftover.
    wsWeaponMovement still;
    still.Init(&weapon);
    for (int i = 0; i < 10; ++i) still.AdvanceTime(0.1f);
    EXPECT_EQ(still.GetPinPositionDelta().y, 0.0f) << "an AI's weapon does not breathe in first person";
    // The fixture's destructor resets the weapon's statics, not these, so a test that uses the
    // movement has to do it itself.
    wsWeaponMovement::ResetStatics();
}

// Building a local player's first-person weapon leaves it in its "default" pose, with nothing
// played over it: the obstacle's pull-back ("hide_obstacle") comes only while the obstacle mode
// asks for it, not for a clip's length after every build (a change, a strike's end).
TEST_F(WeaponAnimTest, BuildingTheFirstPersonWeaponLeavesItInItsDefaultPose)
{
    Actor player;
    player.setInputType(INPUT_LOCAL_PLAYER);
    wsInventory inventory;
    inventory.SetOwner(&player);
    inventory.SetHandsMesh("models\\figure.msh");
    // A separate weapon, built by the inventory on a mixer of its own; the fixture's weapon and
    // mixer are not involved.
    HeldWeapon held;
    held.Initialize();
    // Mesh, descriptor and owner have to be in place before ConstructAnimation, which builds from
    // them.
    held.SetFPMesh("models\\figure.msh");
    held.SetAnimationDescriptor("anims/rifle.def");
    held.SetOwner(&player);
    inventory.ConstructAnimation(&held, true, nullptr);
    asAnimationMixer* built = inventory.GetWeaponMixer();
    ASSERT_NE(built, nullptr);
    // Looks right after the build, then 0.1 s and 0.2 s later. A "hide_obstacle" started by the
    // build at speed 4 would run for 0.25 s and still be there in the third look.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(built->GetPlayingAnimationType(), asAnimationMixer::AM_MASTER);
        EXPECT_EQ(built->GetPlayingAnimationIndex(), built->GetAnimationIndex(1, "default"));
        built->AdvanceTime(0.1f);
    }
    // Cuts the link to the player while both still exist, before the weapon is destroyed.
    held.SetOwner(nullptr);
}

// The movement only reads its clips' poses: the shared generator, which a seeded run's AI draws
// from, is where it was, whichever clips the weapon has.
TEST_F(WeaponAnimTest, TheMovementsClipLookupsDrawNothingFromTheSharedGenerator)
{
    g_global_rnd.Seed(7);
    // A twin with the same seed that nothing else draws from. If the movement drew a number, the
    // shared generator would be ahead of it and the two next numbers would differ.
    RndGenMersenne untouched(7);
    wsWeaponMovement movement;
    movement.Init(&weapon);
    movement.MeasureAimPoses(CalcStringCRC32("pin_point"), nullptr);
    for (int i = 0; i < 10; ++i) movement.AdvanceTime(0.1f);
    // Makes sure a clip was really read; with no lookup at all the comparison below would prove
    // nothing.
    EXPECT_NE(movement.GetPinPositionDelta().y, 0.0f) << "the breath was read";
    EXPECT_EQ(g_global_rnd.Rand(), untouched.Rand());
    wsWeaponMovement::ResetStatics();
}

// Every update's deltas are the moving clip's sample less the reference pose at its clip's start,
// also after the mixer changes to clips with another reference pose.
TEST_F(WeaponAnimTest, TheMovementDeltasFollowTheReferencePoseOfTheMixersCurrentClips)
{
    // The order matters: the point pin gives deltas 0 and 1, the camera pin 2 and 3, each as
    // position then rotation, to match the order of the getters below.
    const uint32_t nodes[2] = {CalcStringCRC32("pin_point"), CalcStringCRC32("pin_cam")};
    // A rotation delta is the difference of two sets of angles, so both turns are converted first
    // and then subtracted. The angles of the relative turn would not be the same numbers.
    const auto euler = [](const QUAT& q) {
        MATRIX4 m;
        mtQuatToMatrix(q, m);
        VECTOR3 angles;
        m.GetRotation(angles);
        return angles;
    };
    wsWeaponMovement movement;
    movement.Init(&weapon);
    // Each update samples the breath where the last one left it, 0.1 s on.
    const auto check = [&](int updates, float start) {
        // Fetched again on each call, because the second call runs after the mixer has changed its
        // descriptor.
        const asAnimationDescriptor& d = *mixer.GetAnimationDescriptor();
        const asAnimation* breath = d.GetAnimationDescription(mixer.GetAnimationIndex(1, "movement_breath"))->clip.get();
        const asAnimation* rest = d.GetAnimationDescription(mixer.GetAnimationIndex(1, "movement_default"))->clip.get();
        for (int i = 0; i < updates; ++i) {
            movement.AdvanceTime(0.1f);
            VECTOR3 deltas[4];
            for (int n = 0; n < 2; ++n) {
                VECTOR3 at, reference;
                QUAT turn, referenceTurn;
                // For i = 0 the sample is at start itself: an update first reads the pose, then
                // moves on by 0.1 s.
                ASSERT_TRUE(breath->GetPositionAndRotation(nodes[n], start + 0.1f * float(i), at, turn));
                // The reference is the resting clip at time 0, however far the breath has run.
                ASSERT_TRUE(rest->GetPositionAndRotation(nodes[n], 0.0f, reference, referenceTurn));
                deltas[2 * n] = at - reference;
                deltas[2 * n + 1] = euler(turn) - euler(referenceTurn);
            }
            const VECTOR3 got[4] = {movement.GetPinPositionDelta(), movement.GetPinRotationDelta(),
                                    movement.GetCameraPositionDelta(), movement.GetCameraRotationDelta()};
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(got[k].x, deltas[k].x, 1e-6f) << i << " " << k;
                EXPECT_NEAR(got[k].y, deltas[k].y, 1e-6f) << i << " " << k;
                EXPECT_NEAR(got[k].z, deltas[k].z, 1e-6f) << i << " " << k;
            }
        }
    };
    // Samples 0.0 to 0.4 s, which leaves the movement at 0.5 s for the second call.
    check(5, 0.0f);

    ClipDescription breath;
    breath.fps = 10;
    breath.frame_count = 21;
    breath.nodes = {KeyedNode("pin_point", {0, 20}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.2f, 0)},
                              {QUAT(0, 0, 0, 1), Turn(VECTOR3(1, 0, 0), 10)}),
                    KeyedNode("pin_cam", {0, 20}, {VECTOR3(0, 0, 0), VECTOR3(0.1f, 0, 0)},
                              {QUAT(0, 0, 0, 1), Turn(VECTOR3(0, 1, 0), 5)})};
    ClipDescription rest;
    rest.fps = 10;
    rest.frame_count = 2;
    // Unlike the first set, this pose is not zero, so a reference kept from the old clips would
    // show. At 0.5 s the pin is at 0.2 × 0.5 / 2 = 0.05, and less 0.02 the y delta is 0.03;
    // against the old pose it would be 0.05.
    rest.nodes = {ConstantNode("pin_point", VECTOR3(0.05f, 0.02f, 0), Turn(VECTOR3(0, 0, 1), 4)),
                  ConstantNode("pin_cam", VECTOR3(0, 0.03f, 0.01f), Turn(VECTOR3(1, 0, 0), 3))};
    fixture.WriteClip("anims/movement_breath_2.ani", breath);
    fixture.WriteClip("anims/movement_default_2.ani", rest);
    // New files under the same two categories, so the movement's lookups by name find the new
    // clips.
    fixture.WriteText("anims/rifle_2.def", "#animation\n{\nfile = anims/movement_breath_2.ani\ncategories = movement_breath\n"
                                           "file = anims/movement_default_2.ani\ncategories = movement_default\n}\n");
    // The movement is not initialised again: it has to notice the change of clips by itself.
    mixer.SetAnimationDescriptorPath("anims/rifle_2.def");
    ASSERT_TRUE(fixture.settle());
    // Starts at 0.5 s because the breath carries on where it was; the change of clips does not
    // send it back to the start.
    check(5, 0.5f);
    wsWeaponMovement::ResetStatics();
}

}  // namespace
}  // namespace tvk::test
