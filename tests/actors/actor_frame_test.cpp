// Actor: the frame (falling out of the world, the die timer), input masks, template elements read
// by the actor (capsule, sections, third-person-combat sets, ragdoll filters), the weapon list and
// the sounds the actor owns across the level's sound teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorPropertiesFixture.h"
#include "actors/ActorTestWorld.h"
#include "actors/ActorWeaponLink.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"
#include "objects/BoxTrigger.h"
#include "objects/DamageInfo.h"
#include "support/ActorFiles.h"
#include "support/AnimFixture.h"
#include "support/FileRoots.h"
#include "support/HitFixtures.h"

namespace tvk::test {
namespace {

// Counts what the frame asks of the actor's own rules.
class CountingActor : public Actor {
public:
    // Counts the call and hides through SetHidden without calling Actor::Hide, so the actor really
    // is hidden and its next frame can stop early.
    void Hide() override
    {
        ++hides;
        SetHidden(true);
    }
    // Counts first, then runs the real destruction, so a test can check both the number of calls
    // and the resulting dead state.
    void DoDestruct(DamageInfo& hit) override
    {
        ++destructs;
        Actor::DoDestruct(hit);
    }
    int hides = 0;
    int destructs = 0;
};

// Records the input switches the actor makes.
class InputController : public ActorController {
public:
    csBaseController* GetBaseController() override { return nullptr; }
    void SetMaskInput(bool masked) override { calls.push_back(masked ? "mask" : "unmask"); }
    void EnablePlayerInput(PlayerInput input, bool enable) override
    {
        // The table is indexed by the PlayerInput value, so its order must match that enum; an
        // input beyond the seventh would read past the end.
        static constexpr const char* kNames[] = {"rotation", "translation", "lookx", "looky", "autoframe", "turn180", "hs"};
        calls.push_back(std::string(enable ? "+" : "-") + kNames[int(input)]);
    }
    std::vector<std::string> calls;
};

// Keeps the weapon input's mask as the weapons would, and the empty-magazine sound.
class MaskLink : public ActorWeaponLink {
public:
    // The link installs itself for its whole lifetime and uninstalls with null, so only one may
    // live at a time. Tests declare it before their actors, which makes it outlive them.
    MaskLink() { ActorWeaponLink::Install(this); }
    ~MaskLink() override { ActorWeaponLink::Install(nullptr); }
    void SetWeaponMaskInput(uint32_t bits) override { mask |= bits; }
    void ClearWeaponMaskInput(uint32_t bits) override { mask &= ~bits; }
    // A null path is recorded as "(null)", which keeps a call with null apart from no call at all,
    // where the string stays empty.
    void SetEmptyWeaponFireSoundPath(const char* path) override { empty_sound = path ? path : "(null)"; }
    uint32_t mask = 0;
    std::string empty_sound;
};

class ActorFrameTest : public ::testing::Test {
protected:
    // The id and input type are set before the actor enters the world. Tests keep the returned raw
    // pointer only for looking at it and never delete it.
    CountingActor* AddCounting(uint32_t id, int32_t kind = INPUT_AI)
    {
        auto* actor = new CountingActor();
        actor->SetID(id);
        actor->setInputType(kind);
        fixture.world.AddObjectToWorld(actor, true);
        return actor;
    }
    // A shown actor in the world whose mixer poses the test figure of `figures` (which must
    // outlive the mixer), with its physical layer; null when the figure does not load.
    Actor* AddFigureActor(AnimFixture& figures)
    {
        auto* actor = static_cast<Actor*>(Actor::createNew());
        fixture.world.AddObjectToWorld(actor, true);
        auto* mixer = new asActorAnimationMixer();
        actor->SetAnimationMixer(mixer);
        mixer->SetMeshContainer(figures.Figure());
        // The figure has to settle before the physical layer is made from it. On failure the actor
        // stays in the world and callers get null, so they assert on the result before using it.
        if (!figures.settle()) return nullptr;
        mixer->MakePhysical();
        actor->SetHidden(false);
        return actor->GetAnimableObject() ? actor : nullptr;
    }
    // A template "models\actors\<name>\<name>_template.xml" under the data root.
    void WriteTemplate(const std::string& name, const std::string& body)
    {
        // The body lands directly inside the parameters root, so callers pass only child elements.
        // The file must be written before an actor of that name is created, because the template
        // is read then.
        roots.data().write("models/actors/" + name + "/" + name + "_template.xml",
                           "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }

    // Members are destroyed in reverse order: the world goes first, then the caches scope, and the
    // file roots last, so files stay available for as long as an actor might need them.
    FileRoots roots;
    ActorCachesScope caches;
    ActorTestWorld fixture;
};

TEST_F(ActorFrameTest, BelowMinus450TheActorHidesThatFrameEvenWhenInvincible)
{
    // The limit itself does not count as falling: -450 stays up and -450.5 goes down, so the
    // comparison must be strictly below.
    struct Case {
        float y;
        bool falls;
    };
    // Actors of earlier cases stay in the world, so each case takes a fresh id.
    uint32_t id = 100;
    for (const Case& c : {Case{-450.5f, true}, Case{-10000.0f, true}, Case{-450.0f, false}, Case{-449.0f, false}}) {
        CountingActor* actor = AddCounting(id++);
        actor->SetHidden(false);
        actor->SetInvincible(true);
        actor->SetPosition(VECTOR3(0.0f, c.y, 0.0f));
        actor->AdvanceTime(0.25f);
        EXPECT_EQ(actor->hides, c.falls ? 1 : 0) << c.y;
        // Falling out also takes invincibility away; the actors above the limit keep it.
        EXPECT_EQ(actor->GetInvincible(), !c.falls) << c.y;
        // The time since the last hit sound serves as a probe for the rest of the frame: it grows
        // by the full 0.25 when the frame runs through and stays at 0 when the fall cuts it short.
        EXPECT_EQ(actor->GetTimeSinceHitSound(), c.falls ? 0.0f : 0.25f) << c.y << ": the rest of the frame runs only above";
        // The position is unchanged, so a fallen actor is still below the limit here. The count
        // stays at 1 only because the hidden check comes before the fall check.
        actor->AdvanceTime(0.25f);
        EXPECT_EQ(actor->hides, c.falls ? 1 : 0) << c.y << ": a hidden actor stops early";
    }
}

TEST_F(ActorFrameTest, ADieTimerDestroysOnceAfterTheFrameItFellBelowZero)
{
    CountingActor* actor = AddCounting(7);
    actor->SetHidden(false);
    actor->SetDieTimer(0.5f);
    const float frame = 0.2f;
    // 0.5 -> 0.3 -> 0.1 -> -0.1 (three frames), the fourth frame fires.
    for (int i = 0; i < 3; ++i) {
        actor->AdvanceTime(frame);
        EXPECT_EQ(actor->destructs, 0) << "frame " << i;
    }
    // The timer is now about -0.1: expired but not yet acted on. It must differ from -1, the value
    // the timer holds once it has fired, or the pending destruction would look like an idle timer.
    EXPECT_LT(actor->GetDieTimer(), 0.0f);
    EXPECT_NE(actor->GetDieTimer(), -1.0f);
    // The timer is tested before it is lowered, so the destruction comes one frame after the one
    // that crossed zero.
    actor->AdvanceTime(frame);
    EXPECT_EQ(actor->destructs, 1);
    EXPECT_EQ(actor->GetDieTimer(), -1.0f);
    EXPECT_TRUE(actor->IsDead());
    // Five more frames add a full second, enough to show that -1 is a resting value: it neither
    // counts down further nor fires again.
    for (int i = 0; i < 5; ++i) actor->AdvanceTime(frame);
    EXPECT_EQ(actor->destructs, 1);
    EXPECT_EQ(actor->GetDieTimer(), -1.0f);
}

// The frame checks the actor's triggers once (its step b), so an actor standing in a trigger enters
// it in one frame and is in its area once in each frame after.
TEST_F(ActorFrameTest, TheFrameChecksTheTriggersOnce)
{
    // Notes each event name in order and then lets BoxTrigger handle it, so the recording does not
    // change how the trigger behaves.
    struct RecordingTrigger : BoxTrigger {
        bool OnEvent(const char* event, scClass* sender) override
        {
            events.emplace_back(event);
            return BoxTrigger::OnEvent(event, sender);
        }
        std::vector<std::string> events;
    } trigger;
    trigger.SetClassMask(1u);
    TriggerClipper clipper;
    clipper.triggers = {&trigger};
    CountingActor* actor = AddCounting(9);
    actor->SetHidden(false);
    for (int frame = 0; frame < 3; ++frame) actor->AdvanceTime(0.1f);
    // One check per frame gives exactly three events for three frames. A second check within a
    // frame would add further entries, so the whole list is compared and not just its first event.
    EXPECT_EQ(trigger.events, (std::vector<std::string>{"OnEnter", "OnInArea", "OnInArea"}));
}

// MI_LOOK joins the two axis bits. Setting it must switch both inputs, and clearing one axis
// afterwards must leave the other's bit standing in the actor's own mask and in the weapon link.
TEST_F(ActorFrameTest, ALocalPlayersLookMaskSwitchesBothAxesAndClearingXGivesOnlyXBack)
{
    MaskLink link;
    Actor player;
    player.setInputType(ControllableObject::kFirstLocalPlayer);
    auto* controller = new InputController();
    player.SetControllerActor(controller);
    player.SetMaskInput(Actor::MI_LOOK);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"-lookx", "-looky"}));
    EXPECT_EQ(player.GetMaskInput(), uint32_t(Actor::MI_LOOK));
    EXPECT_EQ(link.mask, uint32_t(Actor::MI_LOOK));
    // The record is emptied so that the next comparison sees only the calls made by clearing.
    controller->calls.clear();
    player.ClearMaskInput(Actor::MI_LOOK_X);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"+lookx"}));
    EXPECT_EQ(player.GetMaskInput(), uint32_t(Actor::MI_LOOK_Y));
    EXPECT_EQ(link.mask, uint32_t(Actor::MI_LOOK_Y));
}

TEST_F(ActorFrameTest, MaskBitsSwitchTheirPlayerInputsAndOnlyRotationMasksAnotherActorsController)
{
    MaskLink link;
    // The vectors hold the exact controller calls in order, for setting and then for clearing the
    // same bits. Local and remote players get one call per input, and the weapon bit adds none.
    // Kinds INPUT_AI and 0 get a single whole-controller mask, and only when the rotation bit is
    // among those given, so MI_ALL without rotation yields no call.
    struct Case {
        int32_t kind;
        uint32_t bits;
        std::vector<std::string> set;
        std::vector<std::string> cleared;
    } const cases[] = {
        {ControllableObject::kFirstLocalPlayer, Actor::MI_ALL,
         {"-rotation", "-translation", "-lookx", "-looky", "-autoframe", "-turn180", "-hs"},
         {"+rotation", "+translation", "+lookx", "+looky", "+autoframe", "+turn180", "+hs"}},
        {INPUT_REMOTE_PLAYER, Actor::MI_TRANSLATION | Actor::MI_WEAPON, {"-translation"}, {"+translation"}},
        {INPUT_AI, Actor::MI_ROTATION, {"mask"}, {"unmask"}},
        {INPUT_AI, Actor::MI_ALL & ~uint32_t(Actor::MI_ROTATION), {}, {}},
        {0, Actor::MI_ROTATION | Actor::MI_LOOK, {"mask"}, {"unmask"}},
    };
    for (const Case& c : cases) {
        Actor actor;
        actor.setInputType(c.kind);
        auto* controller = new InputController();
        actor.SetControllerActor(controller);
        actor.SetMaskInput(c.bits);
        EXPECT_EQ(controller->calls, c.set) << c.kind << " " << c.bits;
        controller->calls.clear();
        actor.ClearMaskInput(c.bits);
        EXPECT_EQ(controller->calls, c.cleared) << c.kind << " " << c.bits;
        EXPECT_EQ(actor.GetMaskInput(), 0u);
        // Whatever the kind of actor, clearing the bits that were set must leave nothing behind in
        // the weapon link, which all cases share.
        EXPECT_EQ(link.mask, 0u);
    }
}

TEST_F(ActorFrameTest, OnlyTheDoubleUnderscoreRadiusSetsTheCapsule)
{
    // The two templates differ in the spelling of the radius attribute, and each also sets one
    // height, which proves that the properties element itself was read in both.
    WriteTemplate("one", "<properties capsule_radius=\"0.5\" capsule_stand_height=\"1.8\"/>\n");
    WriteTemplate("two", "<properties capsule__radius=\"0.5\" capsule_crouch_height=\"1.1\"/>\n");
    Actor* one = fixture.AddDemoActor(1, "one");
    Actor* two = fixture.AddDemoActor(2, "two");
    // The single-underscore spelling is ignored, so the radius keeps its default of 0.35 although
    // the template says 0.5.
    EXPECT_EQ(one->GetCapsuleRadius(), 0.35f);
    EXPECT_EQ(one->GetCapsuleStandHeight(), 1.8f);
    // The physical character has to carry the same sizes as the actor, otherwise collision would
    // use another capsule than the one the actor reports.
    EXPECT_EQ(one->GetPhyCharacter().GetRadius(), 0.35f);
    EXPECT_EQ(one->GetPhyCharacter().GetStandHeight(), 1.8f);
    EXPECT_EQ(two->GetCapsuleRadius(), 0.5f);
    EXPECT_EQ(two->GetCapsuleCrouchHeight(), 1.1f);
    EXPECT_EQ(two->GetPhyCharacter().GetRadius(), 0.5f);
    EXPECT_EQ(two->GetPhyCharacter().GetCrouchHeight(), 1.1f);
}

// The sections an element stands in decide which actors read it; the walk volume shows it.
TEST_F(ActorFrameTest, NestedSectionsApplyToTheActorsTheyName)
{
    // Each template sets the same walk volume of 7 inside a different pair of nested sections, so
    // a changed volume means that both sections let the actor through.
    WriteTemplate("ai_player", "<ai><player><steps_volume walk=\"7\"/></player></ai>\n");
    WriteTemplate("mp_local", "<multiplayer><localplayer><steps_volume walk=\"7\"/></localplayer></multiplayer>\n");
    WriteTemplate("player_local", "<player><localplayer><steps_volume walk=\"7\"/></localplayer></player>\n");
    // The kind and session decide the outcome. In multiplayer, a localplayer section also reaches
    // INPUT_AI actors but not remote players; under a player section it reaches only the local
    // player. The ai and player pair leaves just kind 0.
    struct Case {
        const char* name;
        int32_t kind;
        bool multiplayer;
        bool applies;
    } const cases[] = {
        {"ai_player", 0, false, true},
        {"ai_player", INPUT_AI, false, false},
        {"ai_player", ControllableObject::kFirstLocalPlayer, false, false},
        {"ai_player", INPUT_REMOTE_PLAYER, false, false},
        {"mp_local", INPUT_AI, true, true},
        {"mp_local", ControllableObject::kFirstLocalPlayer, true, true},
        {"mp_local", INPUT_REMOTE_PLAYER, true, false},
        {"mp_local", ControllableObject::kFirstLocalPlayer, false, false},
        {"player_local", ControllableObject::kFirstLocalPlayer, false, true},
        {"player_local", INPUT_REMOTE_PLAYER, false, false},
        {"player_local", INPUT_AI, false, false},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // The session type must be set before the actor is added, because sections are judged
        // while its template is read.
        SessionManager::SetSessionType(c.multiplayer ? SessionManager::SESSION_SERVER : SessionManager::SESSION_NONE);
        Actor* actor = fixture.AddDemoActor(id++, c.name, c.kind);
        // Index 2 is the walk volume, and 100 is what it holds when no element applied.
        EXPECT_EQ(actor->GetStepVolume(2), c.applies ? 7.0f : 100.0f) << c.name << " kind " << c.kind << " mp " << c.multiplayer;
        // Reset in every round, so no session type leaks into the next case or the next test.
        SessionManager::ResetSessionType();
    }
}

TEST_F(ActorFrameTest, StepVolumesTimesAndRagdollFiltersComeFromTheTemplate)
{
    // Each element leaves some attributes out, and the filter list holds a pair with one name and
    // an ignore entry with none, so defaults and incomplete entries are covered together with the
    // complete ones.
    WriteTemplate("steps", R"(<steps_volume crouch="10" sprint="40"/>
<time_between_steps walk="0.5" run="0.25"/>
<ragdoll_bone_filter_pairs>
  <ragdoll_bone_filter_pair bone_a_name="Bip01 L Thigh" bone_b_name="Bip01 R Thigh"/>
  <ragdoll_bone_filter_pair bone_a_name="Bip01 Head"/>
  <ragdoll_bone_ignore bone_name="Bip01 Pelvis"/>
  <ragdoll_bone_ignore/>
</ragdoll_bone_filter_pairs>
)");
    Actor* actor = fixture.AddDemoActor(3, "steps");
    EXPECT_EQ(actor->GetStepVolume(1), 10.0f);
    // No walk volume is given, so index 2 keeps 100 while its neighbours for crouch (1) and sprint
    // (4) change.
    EXPECT_EQ(actor->GetStepVolume(2), 100.0f);
    EXPECT_EQ(actor->GetStepVolume(4), 40.0f);
    // Index 1 has no time in the template and keeps 1.0; walk goes to index 2 and run to index 3.
    EXPECT_EQ(actor->GetStepTimeDistance(1), 1.0f);
    EXPECT_EQ(actor->GetStepTimeDistance(2), 0.5f);
    EXPECT_EQ(actor->GetStepTimeDistance(3), 0.25f);
    // Bones are looked up by the CRC of their name, so these strings must match the template's
    // exactly.
    const uint32_t left = CalcStringCRC32("Bip01 L Thigh");
    const uint32_t right = CalcStringCRC32("Bip01 R Thigh");
    const uint32_t head = CalcStringCRC32("Bip01 Head");
    EXPECT_FALSE(actor->IsCollisionEnabledForRagdollBones(left, right));
    EXPECT_FALSE(actor->IsCollisionEnabledForRagdollBones(right, left)) << "either order";
    EXPECT_TRUE(actor->IsCollisionEnabledForRagdollBones(left, head)) << "a pair missing a name is skipped";
    EXPECT_FALSE(actor->IsCollisionEnabledForRagdollBone(CalcStringCRC32("Bip01 Pelvis")));
    // The head is named only in the incomplete pair, which must not turn off its collisions
    // altogether.
    EXPECT_TRUE(actor->IsCollisionEnabledForRagdollBone(head));
}

// Third-person-combat sets made by the modes' hooks: a set reads its name and grip from the
// element.
struct GripSet {
    std::string name;
    // Stays -1 when the element has no grip_type or names one that is not in the table.
    int32_t grip = -1;
};

// Installs the hooks for its lifetime and puts empty ones back at the end. It is not copyable,
// since a copy's destructor would remove the hooks while the first object still relies on them.
class GripSets {
public:
    GripSets()
    {
        TPCDataHooks hooks;
        hooks.create = [](XMLElement* element) -> gpTPCData* {
            auto* set = new GripSet();
            // The name is read without a null check, so every element that reaches this hook needs
            // a name attribute.
            set->name = element->GetAttribute("name")->GetValue();
            // The position in this table is the grip number: "assaultrifle" gives 1, while
            // "bazooka" matches nothing and leaves -1.
            static constexpr const char* kGrips[] = {"pistol", "assaultrifle", "rpg", "handgrip_rifle", "smg", "knife"};
            if (const XMLAttribute* grip = element->GetAttribute("grip_type"))
                for (int32_t i = 0; i < 6; ++i)
                    if (std::string(grip->GetValue()) == kGrips[i]) set->grip = i;
            // The actor code sees the set only as an opaque gpTPCData pointer. Each of the other
            // hooks must cast it back to GripSet before touching it, and destroy must delete it as
            // that type.
            return reinterpret_cast<gpTPCData*>(set);
        };
        hooks.destroy = [](gpTPCData* set) { delete reinterpret_cast<GripSet*>(set); };
        hooks.name = [](const gpTPCData* set) { return reinterpret_cast<const GripSet*>(set)->name.c_str(); };
        hooks.grip_type = [](const gpTPCData* set) { return reinterpret_cast<const GripSet*>(set)->grip; };
        BaseActor::SetTPCDataHooks(hooks);
    }
    ~GripSets() { BaseActor::SetTPCDataHooks(TPCDataHooks()); }
    GripSets(const GripSets&) = delete;
    GripSets& operator=(const GripSets&) = delete;
};

TEST_F(ActorFrameTest, ThirdPersonCombatSetsOfOneNameAreAddedOncePerGrip)
{
    GripSets sets;
    roots.data().write("tpc/modes.xml", "<?xml version=\"1.0\"?>\n<parameters/>\n");
    // Passing null for the grip or the file leaves that attribute out entirely, which is a
    // different case from an empty value.
    const auto element = [](const char* name, const char* grip, const char* file = "tpc\\modes.xml") {
        std::string text = "<TPC_script_mode_xml name=\"" + std::string(name) + "\"";
        if (file) text += " file_name=\"" + std::string(file) + "\"";
        if (grip) text += " grip_type=\"" + std::string(grip) + "\"";
        return text + "/>\n";
    };
    // Names match without regard to case. Two sets of one name count as different only when both
    // have a known grip and the grips differ: pistol with assaultrifle gives 2, but pistol with
    // none or with the unknown bazooka gives 1. An element with no file, or with a file that does
    // not exist, adds no set.
    struct Case {
        std::string first;
        std::string second;
        int32_t sets;
    } const cases[] = {
        {element("aim", nullptr), element("aim", nullptr), 1},
        {element("aim", nullptr), element("AIM", "pistol"), 1},
        {element("aim", "pistol"), element("aim", nullptr), 1},
        {element("aim", "pistol"), element("Aim", "pistol"), 1},
        {element("aim", "pistol"), element("aim", "assaultrifle"), 2},
        {element("aim", "pistol"), element("aim", "bazooka"), 1},
        {element("aim", nullptr), element("cover", nullptr), 2},
        {element("aim", nullptr, nullptr), element("aim", nullptr, "tpc\\missing.xml"), 0},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // The sets are shared by all actors, so they are emptied first; otherwise the count would
        // include those of earlier cases.
        BaseActor::ResetTPCData();
        // A new template name per case makes each actor read the text just written.
        const std::string name = "tpc" + std::to_string(id);
        WriteTemplate(name, c.first + c.second);
        fixture.AddDemoActor(id++, name.c_str());
        EXPECT_EQ(BaseActor::GetTPCData().GetCount(), c.sets) << c.first << c.second;
    }
    BaseActor::ResetTPCData();
    WriteTemplate("tpc_case", "<tpc_SCRIPT_mode_XML name=\"aim\" file_name=\"tpc\\modes.xml\"/>\n");
    fixture.AddDemoActor(id++, "tpc_case");
    EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 1) << "the element's name ignores case";
}

// The box follows the animated body with a fifth of its largest extent on every side, after the
// advance and after the after-advance; a hidden actor keeps its box.
TEST_F(ActorFrameTest, TheBoundingBoxIsTheBodysBoxWidenedByAFifthOfItsLargestExtent)
{
    AnimFixture figures;  // outlives the actor's mixer
    Actor* actor = AddFigureActor(figures);
    ASSERT_NE(actor, nullptr);
    asAbstractAnimableObject* body = actor->GetAnimableObject();
    // Measures the body's present box and derives the expected one from it. A body of 1 by 2 by
    // 0.5 has a margin of 0.2 * 2 = 0.4, applied equally on every side.
    const auto expect_refit = [&](const char* when) {
        VECTOR3 min;
        VECTOR3 max;
        body->GetMinMax(min, max);
        const VECTOR3 size = max - min;
        const float margin = 0.2f * std::max({size.x, size.y, size.z, 0.0f});
        // A positive margin rules out a body without extent, for which an actor box that was never
        // refitted could pass.
        ASSERT_GT(margin, 0.0f) << when;
        const BOUNDING_VOLUME* box = actor->GetBoundingVolume();
        EXPECT_FLOAT_EQ(box->min.x, min.x - margin) << when;
        EXPECT_FLOAT_EQ(box->min.y, min.y - margin) << when;
        EXPECT_FLOAT_EQ(box->max.z, max.z + margin) << when;
        EXPECT_FLOAT_EQ(box->max.y, max.y + margin) << when;
    };
    actor->AdvanceTime(0.1f);
    expect_refit("after the advance");
    // The box is wiped so that the next match can only come from AfterAdvanceTime and not be left
    // over from the frame before.
    actor->SetBoundingVolume(BOUNDING_VOLUME());
    actor->AfterAdvanceTime();
    expect_refit("after the after-advance");
    actor->SetHidden(true);
    // Wiped again while hidden: this time the empty box has to survive, so its top stays at 0.
    actor->SetBoundingVolume(BOUNDING_VOLUME());
    actor->AfterAdvanceTime();
    EXPECT_EQ(actor->GetBoundingVolume()->max.y, 0.0f) << "a hidden actor's box is not refitted";
    // The figures are local and die before the fixture's world does, so the mixer that uses them
    // has to leave the actor here.
    actor->SetAnimationMixer(nullptr);  // before the figures go
}

// Nothing but a controller places an actor's body: without one, the body stands in its mesh's
// pose where the actor stands (its box about the actor's place), and follows the actor there.
TEST_F(ActorFrameTest, WithoutAControllerTheBodyStandsWhereTheActorStands)
{
    AnimFixture figures;  // outlives the actor's mixer
    Actor* actor = AddFigureActor(figures);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->GetControllerActor(), nullptr);
    // Two places far apart are tried in turn, so a body that is placed once and then left behind
    // fails on the second.
    for (const VECTOR3& place : {VECTOR3(5.0f, 0.0f, 7.0f), VECTOR3(-3.0f, 1.0f, 2.0f)}) {
        MATRIX4 at = MATRIX4::IdentityMatrix;
        at.SetTranslation(place);
        actor->SetCurrentMatrix(at);
        actor->AdvanceTime(0.1f);
        const BOUNDING_VOLUME* box = actor->GetBoundingVolume();
        // The actor's place must lie strictly inside the box in x and z. Height is not compared.
        EXPECT_LT(box->min.x, place.x);
        EXPECT_GT(box->max.x, place.x);
        EXPECT_LT(box->min.z, place.z);
        EXPECT_GT(box->max.z, place.z);
    }
    actor->SetAnimationMixer(nullptr);  // before the figures go
}

class ActorWeaponListTest : public ActorFrameTest {
protected:
    // Replaces the definition file with the text and loads it at once, returning the loader's own
    // answer. It does not empty a list that is already filled, so a repeated load needs
    // DestroyNames first.
    bool Load(const std::string& text)
    {
        roots.data().write("models/weapons/weapons.def", text);
        return Actor::LoadWeaponsDef(Actor::kWeaponsDefinition);
    }
};

TEST_F(ActorWeaponListTest, FileCommandsNameTheirWeaponsAfterTheirFolders)
{
    MaskLink link;
    // The section mixes upper and lower case commands, both kinds of slash, a path without a
    // folder, one without an extension, a command of another name and an empty path.
    ASSERT_TRUE(Load(R"(#weapons
{
    file = "a\b\c.def";
    FILE = "c.def";
    file = "x/rifle/rifle.weapon.def";
    file = "pistol\noext";
    other = "y\z\w.def";
    file = "";
}
#sound_after_fire_with_empty_magazine
{
    sound = "sounds\weapons\click.wav";
}
)"));
    // Only the last extension changes, so rifle.weapon.def becomes rifle.weapon.xml, and forward
    // slashes become backslashes. The name is the last folder, hence "b" for a\b\c.def. A path
    // without a folder, or without the .def ending, is kept but has no name. The other command and
    // the empty path add no entry, which leaves four.
    struct Entry {
        const char* name;
        const char* file;
    } const expected[] = {
        {"b", "a\\b\\c.xml"},
        {nullptr, "c.xml"},
        {"rifle", "x\\rifle\\rifle.weapon.xml"},
        {nullptr, "pistol\\noext"},
    };
    const auto& list = Actor::GetWeaponList();
    ASSERT_EQ(list.GetCount(), int(std::size(expected)));
    for (int i = 0; i < list.GetCount(); ++i) {
        // An entry without a name must hold a null pointer, not an empty string.
        if (expected[i].name)
            EXPECT_STREQ(list[i].name, expected[i].name) << i;
        else
            EXPECT_EQ(list[i].name, nullptr) << i;
        EXPECT_STREQ(list[i].file, expected[i].file) << i;
    }
    EXPECT_EQ(link.empty_sound, "sounds\\weapons\\click.wav");

    EXPECT_FALSE(Load("#weapons\n{\n    file = \"other\\pistol\\p.def\";\n}\n")) << "the list is filled already";
    EXPECT_EQ(Actor::GetWeaponList().GetCount(), int(std::size(expected))) << "the old list stays";

    Actor actor;
    // The lookup ignores case, and the name read back is the list's own spelling because the actor
    // keeps only the index.
    actor.SetWeaponByName("RIFLE");
    EXPECT_EQ(actor.GetWeaponIndex(), 2);
    EXPECT_EQ(std::string(actor.GetWeaponByName().c_str()), "rifle");
    // An unknown name leaves the index at -1, which reads back as an empty name and counts as
    // having no weapon when LoadPhase2 runs next.
    actor.SetWeaponByNamePS2("knife");
    EXPECT_EQ(actor.GetWeaponIndexPS2(), -1) << "not in the list";
    EXPECT_EQ(std::string(actor.GetWeaponByNamePS2().c_str()), "");
    EXPECT_EQ(actor.LoadPhase2(), 0);
    EXPECT_EQ(actor.GetWeaponIndexPS2(), 2) << "the second-platform weapon takes the weapon when it has none";
}

TEST_F(ActorWeaponListTest, AFileWithoutWeaponsOrNoFileGivesNoList)
{
    EXPECT_FALSE(Actor::LoadWeaponsDef("models\\weapons\\missing.def"));
    // This file exists and can be read but has no weapons section, so it fails just like the
    // missing one.
    EXPECT_FALSE(Load("#guns\n{\n    file = \"a\\b\\c.def\";\n}\n"));
    EXPECT_EQ(Actor::GetWeaponList().GetCount(), 0);
    // Both outcomes leave zero entries, so only the return value tells an empty list from a failed
    // load.
    EXPECT_TRUE(Load("#weapons\n{\n}\n")) << "an empty section is a valid list";
    EXPECT_EQ(Actor::GetWeaponList().GetCount(), 0);
}

TEST_F(ActorWeaponListTest, TheDemoListNamesTheRifleAndThePistol)
{
    roots.data().write("models/weapons/weapons.def", DemoActorFileText("weapons/weapons.def"));
    ASSERT_TRUE(Actor::LoadWeaponsDef(Actor::kWeaponsDefinition));
    ASSERT_EQ(Actor::GetWeaponList().GetCount(), 2);
    // The index follows the order of the commands in the file, so reordering the demo list would
    // change these numbers.
    EXPECT_EQ(Actor::FindWeapon("rifle_bolt"), 0);
    EXPECT_EQ(Actor::FindWeapon("pistol"), 1);
}

// The fuzz target's corpus holds the builder's seeds, and each reads as a list.
TEST_F(ActorWeaponListTest, TheFuzzCorpusHoldsTheListSeedsAndTheyRead)
{
    MaskLink link;
    // The cases stand in the same order as the builder's seeds, and the name check in the loop
    // stops the test if the two drift apart.
    struct Case {
        const char* seed;
        std::vector<std::string> files;
        std::string empty_sound;
    } const cases[] = {
        {"weapons.def",
         {"models\\weapons\\rifle_bolt\\rifle_bolt.xml", "models\\weapons\\pistol\\pistol.xml"},
         "sounds\\weapons\\empty_click.wav"},
        {"odd_commands.def", {"models\\weapons\\knife\\knife.xml", "loose.xml", "models\\noext"}, ""},
    };
    const std::vector<NamedInput> seeds = WeaponsDefFuzzSeeds();
    ASSERT_EQ(seeds.size(), std::size(cases));
    for (size_t i = 0; i < seeds.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(seeds[i].name, c.seed);
        EXPECT_EQ(SyncSeedFile("weapons_def", c.seed, seeds[i].bytes), seeds[i].bytes) << c.seed;
        // A load onto a filled list is refused, so the entries of the previous seed have to go
        // first.
        Actor::DestroyNames();
        // The second seed sets no sound. Without this reset, the first seed's path would remain
        // and hide that.
        link.empty_sound.clear();
        ASSERT_TRUE(Load(std::string(seeds[i].bytes.begin(), seeds[i].bytes.end()))) << c.seed;
        std::vector<std::string> files;
        for (const Actor::WeaponName& weapon : Actor::GetWeaponList()) files.emplace_back(weapon.file);
        EXPECT_EQ(files, c.files) << c.seed;
        EXPECT_EQ(link.empty_sound, c.empty_sound) << c.seed;
    }
}

// The actor's hit, death and heart-beat sounds are its own: the level's teardown of its sounds
// leaves them, and the actor deletes them once when it goes.
class ActorSoundsTest : public ActorPropertiesTestBase {};

TEST_F(ActorSoundsTest, TheLevelsSoundTeardownLeavesTheActorsSoundsToIt)
{
    // The list of sounds is global and may already hold some, so every later count is relative to
    // this one.
    const int32_t before = Sound::GetAllSounds().GetCount();
    // The wave has to be in place before Initialize, which is where the local player gets its
    // heart beat.
    rig.Write("sounds/misc/heart01.xbw", ToneWaveFile(0.5f, 1, 22050));
    auto* player = static_cast<Actor*>(Actor::createNew());
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    actors.world.AddObjectToWorld(player, true);
    player->Initialize();
    ASSERT_NE(player->GetHeartBeatSound(), nullptr) << "a local player's heart beat";
    auto soldier = std::make_unique<Actor>();
    soldier->LoadSoundHit(WriteSound("hit").c_str());
    // A null path and an empty path are both accepted and add nothing, so the hit list ends with
    // one sound.
    soldier->LoadSoundHit(nullptr);
    soldier->LoadSoundHit("");
    soldier->LoadSoundDead(WriteSound("die").c_str());
    ASSERT_EQ(soldier->GetHitSounds().GetCount(), 1);
    ASSERT_EQ(soldier->GetDeadSounds().GetCount(), 1);
    // The three are the player's heart beat and the soldier's hit and death sounds.
    ASSERT_EQ(Sound::GetAllSounds().GetCount(), before + 3);

    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);  // what the world's destruction does to level sounds
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), before + 3);
    // The count alone would not show which sounds survived, so the pointers themselves are looked
    // up; Find gives a negative index for one that is gone.
    EXPECT_GE(Sound::GetAllSounds().Find(player->GetHeartBeatSound()), 0);
    EXPECT_GE(Sound::GetAllSounds().Find(soldier->GetHitSounds().Get(0)), 0);
    // Destroying the soldier takes its two sounds out of the global list. The one left over
    // belongs to the player, who is still in the world.
    soldier.reset();
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), before + 1) << "deleted with the actor";
}

TEST_F(ActorSoundsTest, TheTemplatesHitSoundsAreLoadedByPath)
{
    ActorCachesScope caches;
    const std::string first = WriteSound("hit_a");
    const std::string second = WriteSound("hit_b");
    // The resource without a path stands between two good ones, so the count of 2 also shows that
    // it does not end the reading early.
    rig.WriteText("models/actors/hs/hs_template.xml",
                  "<?xml version=\"1.0\"?>\n<parameters><hit_sounds>"
                  "<resource path=\"" + first + "\"/><resource/><resource path=\"" + second + "\"/>"
                  "</hit_sounds></parameters>\n");
    Actor* actor = actors.AddDemoActor(4, "hs");
    EXPECT_EQ(actor->GetHitSounds().GetCount(), 2) << "a resource without a path loads nothing";
    EXPECT_EQ(actor->GetHeartBeatSound(), nullptr) << "only local players hear their heart";
}

}  // namespace
}  // namespace tvk::test
