// Base actors: teams and hostility, editor properties, template names, triggers, the dead-body
// budget, the death fade, special animations through the controller, the save state and the
// third-person-combat list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorStateSeeds.h"
#include "actors/ActorTestWorld.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "foundation/CRC32.h"
#include "objects/BoxTrigger.h"
#include "files/ResourceManager.h"
#include "render/Renderer.h"
#include "script/ScriptBinding.h"
#include "support/AnimFixture.h"
#include "support/CheckpointFixture.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// ---- Teams -------------------------------------------------------------------------------------

TEST(BaseActorTeams, HostilityOverTeamsZeroToSeven)
{
    // Row a, column b. Sides: 0, 3 and 7 (and beyond) the player's, 1 and 4 the enemy's, 6 its own;
    // Neutral (2) and NeutralEnemy (5) are never hostile, but NeutralEnemy hurts and is hurt by all.
    const char* const hostile[8] = {"01001010", "10010011", "00000000", "01001010",
                                    "10010011", "00000000", "11011001", "01001010"};
    // The same as the table above with row 5 and column 5 filled with ones. Teams 0 and 5, for
    // example, are not hostile but can hurt each other, and so can two actors of team 5.
    const char* const damage[8] = {"01001110", "10010111", "00000100", "01001110",
                                   "10010111", "11111111", "11011101", "01001110"};
    // All 64 ordered pairs are tried, so a rule that holds for a against b but not for b against a
    // is caught.
    for (uint32_t a = 0; a < 8; ++a) {
        for (uint32_t b = 0; b < 8; ++b) {
            EXPECT_EQ(AreTeamsHostile(a, b), hostile[a][b] == '1') << a << " vs " << b;
            EXPECT_EQ(AreTeamsHostileForDamage(a, b), damage[a][b] == '1') << a << " vs " << b;
        }
    }
    EXPECT_TRUE(AreTeamsHostile(1, 1000)) << "a team beyond the table is on the player's side";
}

// Lookup is exact, including case: "EnemyForce" gives 1, but "enemyforce" falls back to 7 like an
// empty or null name. Soldier classes fall back to 4 in the same way.
TEST(BaseActorTeams, NamesByTableWithFallbacks)
{
    struct Case {
        const char* name;
        uint32_t team;
    } teams[] = {{"PlayerForce", 0}, {"EnemyForce", 1},  {"Neutral", 2},      {"PlayerForceDuel", 3},
                 {"EnemyForceDuel", 4}, {"NeutralEnemy", 5}, {"EnemyForce2", 6}, {"enemyforce", 7},
                 {"", 7},               {nullptr, 7}};
    for (const Case& c : teams) EXPECT_EQ(BaseActor::GetTeamByName(c.name), c.team) << (c.name ? c.name : "null");
    struct ClassCase {
        const char* name;
        uint32_t value;
    } classes[] = {{"Default", 0}, {"Sniper", 1}, {"Commander", 2}, {"Civilian", 3}, {"sniper", 4}, {"Medic", 4}};
    for (const ClassCase& c : classes) EXPECT_EQ(BaseActor::GetSoldierClassByName(c.name), c.value) << c.name;
}

// ---- Construction and editor properties ---------------------------------------------------------

TEST(BaseActorProperties, InitialValues)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    // New actors start hidden. Tests about bodies or time steps have to show them first, since a
    // hidden actor is passed over there.
    EXPECT_TRUE(actor->GetHidden());
    EXPECT_EQ(actor->GetDifficulty(), 4);
    EXPECT_FLOAT_EQ(actor->GetFieldOfView(), 120.0f);
    // The cosine belongs to the whole angle, not to half of it: cos 120° = -0.5, while half the
    // angle would give +0.5.
    EXPECT_NEAR(actor->GetCosFieldOfView(), -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(actor->GetVisibilityRange(), 200.0f);
    EXPECT_FLOAT_EQ(actor->GetNoiseVolumeLevel(), 20.0f);
    EXPECT_FLOAT_EQ(actor->GetActRange(), 500.0f);
    EXPECT_FLOAT_EQ(actor->GetSpeedCoefficient(), 1.0f);
    // -1 marks an actor without a bot slot, which fits the null bot below.
    EXPECT_EQ(actor->GetAIBotIndex(), -1);
    EXPECT_EQ(actor->GetBot(), nullptr);
    EXPECT_TRUE(actor->GetLoadResources());
    EXPECT_TRUE(actor->IsCollisionEnabled());
    EXPECT_EQ(actor->GetController(), nullptr);
    EXPECT_EQ(actor->GetInnerDamageZonesList(), nullptr);
    EXPECT_EQ(actor->GetDamageZoneParams(1), nullptr);
    // The sticky bones are kept as CRCs of their names, so the defaults are compared by hashing
    // the same names.
    EXPECT_EQ(actor->getStickyBone1Crc(), CalcStringCRC32("Bip01 Head"));
    EXPECT_EQ(actor->getStickyBone2Crc(), CalcStringCRC32("Bip01 Spine1"));
}


// The angle and its cosine are read separately, so each way of changing the angle must bring the
// cosine along. A cosine left behind would still read -0.5 from the initial 120 degrees.
TEST(BaseActorProperties, FieldOfViewNinetyGivesCosineZeroThroughEditorScriptAndSetter)
{
    ActorTestWorld fixture;
    ScriptTestState state;
    // The three ways share one signature and capture nothing, so plain function pointers can hold
    // them. Each uses the script state or ignores it.
    struct Case {
        const char* way;
        void (*set)(TestActor&, ScriptTestState&);
    } cases[] = {
        {"editor",
         [](TestActor& actor, ScriptTestState&) {
             PropertyValueMap values;
             values.Insert(baseString("FieldOfView"), OrrimPropertyValue{ORRIM_PROPERTY_FLOAT, baseString("90")});
             actor.setPropertiesValueMap(values);
         }},
        {"script",
         [](TestActor& actor, ScriptTestState& lua) {
             // The global is set again for this actor, so that the script does not write to one
             // from another case.
             ScriptBinding<BaseActor>::Push(lua.L(), &actor, false);
             lua_setglobal(lua.L(), "actor");
             EXPECT_TRUE(lua.Run("actor.FieldOfView = 90").ok);
         }},
        {"setter", [](TestActor& actor, ScriptTestState&) { actor.SetFieldOfView(90.0f); }},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        // A new actor for each way starts at 120 degrees, so a way that does nothing cannot pass
        // on the result of the one before.
        TestActor* actor = fixture.AddActor(id++);
        c.set(*actor, state);
        EXPECT_FLOAT_EQ(actor->GetFieldOfView(), 90.0f) << c.way;
        EXPECT_NEAR(actor->GetCosFieldOfView(), 0.0f, 1e-6f) << c.way;
    }
}

TEST(BaseActorProperties, EditorTableSetsEveryMember)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    // The editor hands over text together with a type, and the type decides how the text is read.
    // Where the initial value is known, the text differs from it: Hidden starts true, Difficulty
    // 4, SpeedCoefficient 1.
    struct Value {
        const char* name;
        OrrimPropertyType type;
        const char* text;
    } values[] = {{"TeamID", ORRIM_PROPERTY_UNSIGNED_INT, "6"},    {"ActorClass", ORRIM_PROPERTY_UNSIGNED_INT, "33"},
                  {"SoldierClass", ORRIM_PROPERTY_UNSIGNED_INT, "2"}, {"ActorAIType", ORRIM_PROPERTY_UNSIGNED_INT, "3"},
                  {"VisibilityRange", ORRIM_PROPERTY_FLOAT, "75"},  {"NoiseVolumeLevel", ORRIM_PROPERTY_FLOAT, "5"},
                  {"Hidden", ORRIM_PROPERTY_BOOL, "false"},             {"Invincible", ORRIM_PROPERTY_BOOL, "true"},
                  {"ActRange", ORRIM_PROPERTY_FLOAT, "40"},         {"OnlyFirstSpawn", ORRIM_PROPERTY_BOOL, "true"},
                  {"LoadResources", ORRIM_PROPERTY_BOOL, "false"},      {"Difficulty", ORRIM_PROPERTY_INT, "7"},
                  {"SpeedCoefficient", ORRIM_PROPERTY_FLOAT, "1.5"}, {"ActorSkin", ORRIM_PROPERTY_STRING, "Brown"},
                  {"XMLTemplate", ORRIM_PROPERTY_STRING, "Soldier"}};
    PropertyValueMap map;
    for (const Value& v : values) map.Insert(baseString(v.name), OrrimPropertyValue{v.type, baseString(v.text)});
    actor->setPropertiesValueMap(map);
    EXPECT_EQ(actor->GetTeamID(), 6u);
    EXPECT_EQ(actor->GetActorClass(), 33u);
    EXPECT_EQ(actor->GetSoldierClass(), 2u);
    EXPECT_EQ(uint32_t(actor->GetActorAIType()), 3u);
    EXPECT_FLOAT_EQ(actor->GetVisibilityRange(), 75.0f);
    EXPECT_FLOAT_EQ(actor->GetNoiseVolumeLevel(), 5.0f);
    EXPECT_FALSE(actor->GetHidden());
    EXPECT_TRUE(actor->GetInvincible());
    EXPECT_FLOAT_EQ(actor->GetActRange(), 40.0f);
    EXPECT_TRUE(actor->ForFirstSpawn());
    EXPECT_FALSE(actor->GetLoadResources());
    EXPECT_EQ(actor->GetDifficulty(), 7);
    EXPECT_FLOAT_EQ(actor->GetSpeedCoefficient(), 1.5f);
    EXPECT_STREQ(actor->GetActorSkinName(), "Brown");
    // The template name "Soldier" ends up in lower case in both the folder and the file name,
    // while the skin name above keeps its capital.
    EXPECT_STREQ(actor->GetTemplateName(), "models\\actors\\soldier\\soldier_template.xml");

    // And the table reads them back: the template as its name.
    PropertyValueMap out;
    actor->getPropertiesValueMap(out);
    // The table gives back the short name, not the stored path, and in lower case, so the spelling
    // typed in the editor is not preserved.
    EXPECT_STREQ(out.Find(baseString("XMLTemplate")).GetValue().text.c_str(), "soldier");
    EXPECT_STREQ(out.Find(baseString("ActorSkin")).GetValue().text.c_str(), "Brown");
}

// ---- Template and skin names -------------------------------------------------------------------

TEST(BaseActorTemplateNames, PathFromNameAndNameFromPath)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    // An actor without a path answers the short name with an empty string, but the path itself
    // with a null pointer. Callers of GetTemplateName have to allow for that.
    EXPECT_STREQ(actor->getXMLTemplate().c_str(), "") << "no path";
    actor->setXMLTemplate(baseString(""));
    EXPECT_EQ(actor->GetTemplateName(), nullptr) << "an empty name sets nothing";

    // The path is built as root, name, backslash, name, "_template.xml". With this root, "deer"
    // gives models\animals\deer\deer_template.xml.
    actor->root = "models\\animals\\";
    actor->setXMLTemplate(baseString("deer"));
    EXPECT_STREQ(actor->GetTemplateName(), "models\\animals\\deer\\deer_template.xml");
    EXPECT_STREQ(actor->getXMLTemplate().c_str(), "deer");
    // The CRC covers the full path, so equal short names under different roots give different
    // values.
    EXPECT_EQ(actor->GetTemplateNameCRC(), CalcStringCRC32("models\\animals\\deer\\deer_template.xml"));

    // The same name in other letters keeps the stored path (the same pointer).
    const char* stored = actor->GetTemplateName();
    actor->setXMLTemplate(baseString("DEER"));
    // Both sides are char pointers, so this compares addresses and not text. An equal but newly
    // stored path would fail.
    EXPECT_EQ(actor->GetTemplateName(), stored);
    actor->setXMLTemplate(baseString(""));
    EXPECT_EQ(actor->GetTemplateName(), stored) << "an empty name leaves the path";
}

TEST(BaseActorTemplateNames, NamesThatLeaveTheRootAreRefused)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    actor->setXMLTemplate(baseString("soldier"));
    // Copied into a string, because the stored pointer may change if a name were accepted. The
    // comparisons below are then by text.
    const std::string before = actor->GetTemplateName();
    // A name must be a single folder name. Parent steps, either kind of slash and a drive colon
    // are refused, and "x..y" shows that two dots inside a name are enough.
    for (const char* name : {"..", "..\\..\\secret", "a/b", "a\\b", "c:x", "x..y"}) {
        actor->setXMLTemplate(baseString(name));
        EXPECT_EQ(before, actor->GetTemplateName()) << name;
    }
    // A path too long for the buffer is refused as well.
    actor->setXMLTemplate(baseString(std::string(200, 'n').c_str()));
    EXPECT_EQ(before, actor->GetTemplateName());
}

TEST(BaseActorTemplateNames, TheNameComesFromThePathWhateverTheRootIsNow)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    actor->setXMLTemplate(baseString("dog"));
    // A root longer than the stored path leaves no room for a name by counting: the name is read
    // from the path.
    actor->root = "models\\actors\\a_much_longer_root_folder_than_the_path\\";
    EXPECT_STREQ(actor->getXMLTemplate().c_str(), "dog");
    // A root shorter than the one the path was built with must not leave part of the old root in
    // the name.
    actor->root = "m\\";
    EXPECT_STREQ(actor->getXMLTemplate().c_str(), "dog");
}

TEST(BaseActorTemplateNames, SkinAnimationDescriptorAndMeshNames)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    EXPECT_STREQ(actor->getActorSkin().c_str(), "");
    actor->setActorSkin(baseString("deer_brown"));
    EXPECT_STREQ(actor->GetActorSkinName(), "deer_brown");
    actor->setActorSkin(baseString(""));
    // Unlike the template name, an empty skin name clears what was set, and the pointer becomes
    // null.
    EXPECT_EQ(actor->GetActorSkinName(), nullptr);
    actor->SetAnimDesc("anims\\soldier.desc");
    actor->SetMeshFile("models\\actors\\soldier.msh");
    EXPECT_STREQ(actor->GetAnimDesc(), "anims\\soldier.desc");
    EXPECT_STREQ(actor->GetMeshFile(), "models\\actors\\soldier.msh");
}

// ---- Who drives it, triggers -------------------------------------------------------------------

TEST(BaseActorControl, ControlKinds)
{
    ActorTestWorld fixture;
    // Kind 1 is the remote player, 2 the AI, and 3 and 6 are local players; 0 and 7 fall outside
    // all of them. In each row the player flag is true exactly when local or remote is.
    struct Case {
        int32_t kind;
        bool player, local, remote, ai;
    } cases[] = {{0, false, false, false, false}, {1, true, false, true, false}, {2, false, false, false, true},
                 {3, true, true, false, false},   {6, true, true, false, false}, {7, false, false, false, false}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        TestActor* actor = fixture.AddActor(id++, c.kind);
        EXPECT_EQ(actor->IsPlayer(), c.player) << c.kind;
        EXPECT_EQ(actor->IsLocalPlayer(), c.local) << c.kind;
        EXPECT_EQ(actor->IsRemotePlayer(), c.remote) << c.kind;
        EXPECT_EQ(actor->IsAI(), c.ai) << c.kind;
    }
}

TEST(BaseActorControl, TriggersTestTheClassBitModuloThirtyTwo)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    BoxTrigger trigger;
    // The bit is the class modulo 32: class 33 tests bit 1, so mask 0x2 accepts it and 0x1 does
    // not, and class 64 tests bit 0. Shifting a 32-bit value by 32 or more is undefined in C++, so
    // the reduction is needed.
    struct Case {
        uint32_t actor_class;
        uint32_t mask;
        bool accepted;
    } cases[] = {{33, 0x2, true}, {33, 0x1, false}, {33, ~0x2u, false}, {0, 0x1, true},
                 {31, 0x80000000u, true}, {64, 0x1, true}, {5, 0x0, false}};
    for (const Case& c : cases) {
        actor->SetActorClass(c.actor_class);
        trigger.SetClassMask(c.mask);
        EXPECT_EQ(actor->AcceptTrigger(&trigger), c.accepted) << c.actor_class << " mask " << c.mask;
    }
}

TEST(BaseActorControl, ControllerIsOwnedAndAnswersAimAndCapsule)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    actor->SetPosition(VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(actor->GetLockAimPos().y, 2.0f) << "no controller: the position";
    auto* controller = new RecordingController();
    // The actor takes ownership of the raw pointer, so the test does not delete it. The local
    // pointer stays usable while the actor keeps this controller.
    actor->SetControllerActor(controller);
    EXPECT_FLOAT_EQ(actor->GetLockAimPos().x, 1.0f) << "no aim point kept: the position";
    // The aim point is optional: a controller without one makes the actor fall back to its own
    // position.
    controller->aim = std::make_unique<VECTOR3>(7.0f, 8.0f, 9.0f);
    EXPECT_FLOAT_EQ(actor->GetLockAimPos().z, 9.0f);
    actor->DisableCollision();
    actor->EnableCollision();
    // Collision is passed on to the controller as removing and adding the capsule, and the order
    // of the two calls is checked too.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"RemoveCapsule", "AddCapsule"}));
    // The factory makes controllers by kind; without one there is none.
    EXPECT_EQ(ActorController::Create(*actor, INPUT_AI), nullptr);
    ActorController::SetFactory([](BaseActor&, int32_t kind) -> ActorController* {
        return kind == INPUT_AI ? new RecordingController() : nullptr;
    });
    // Create hands its result over to the caller, hence the smart pointer. The actor does not get
    // this controller.
    std::unique_ptr<ActorController> made(ActorController::Create(*actor, INPUT_AI));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(ActorController::Create(*actor, 1), nullptr);
    // The factory is shared by all actors of the process, so it is taken out again before another
    // test can see it.
    ActorController::SetFactory(nullptr);
}

// ---- Death and dead bodies ---------------------------------------------------------------------

// A game host that records what the actors ask of it.
class RecordingHost : public ActorGameHost {
public:
    // Installing itself in the constructor and clearing the pointer in the destructor ties the
    // host to the test's scope. Actors that ask afterwards find no host rather than a dead one.
    RecordingHost() { Install(this); }
    ~RecordingHost() override { Install(nullptr); }
    // The questions are counted as well as answered, so a test can prove that the title was not
    // asked.
    bool ShowDeathEffect(BaseActor*) override
    {
        ++death_effect_questions;
        return show_death_effect;
    }
    void Talk(ControllableObject* actor, uint32_t id, const char* name) override
    {
        // A line reads "actor id, line id, name", for example "1 17 sounds\actors\hello.wav".
        lines.push_back(std::to_string(actor->GetID()) + " " + std::to_string(id) + " " + name);
        talking = actor;
    }
    bool IsTalking(ControllableObject* actor) override { return talking == actor; }
    void StopTalking(ControllableObject* actor) override
    {
        // The speaker is cleared just when it is the one asked to stop, so one actor cannot
        // silence another.
        if (talking == actor) talking = nullptr;
    }
    void ConsolePrint(const char* text) override { console.push_back(text); }

    bool show_death_effect = true;
    int death_effect_questions = 0;
    ControllableObject* talking = nullptr;
    std::vector<std::string> lines;
    std::vector<std::string> console;
};

TEST(BaseActorDeath, TheFadeRunsDownUnlessEndlessAndDarkensThePlayersPicture)
{
    ActorTestWorld fixture;
    RecordingHost host;
    Renderer renderer;
    // A countdown stops at 0, so 0.5 minus 1 does not go negative. 998 and above do not run down
    // at all, while 997.5 still does and becomes 996.5.
    struct Case {
        float timeout;
        float step;
        float after;
    } cases[] = {{2.5f, 1.0f, 1.5f}, {0.5f, 1.0f, 0.0f}, {998.0f, 5.0f, 998.0f}, {1500.0f, 100.0f, 1500.0f},
                 {997.5f, 1.0f, 996.5f}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        TestActor* player = fixture.AddActor(id++, ControllableObject::kFirstLocalPlayer);
        player->Kill(c.timeout);
        player->UpdateDeathEffects(c.step);
        EXPECT_FLOAT_EQ(player->GetDeathFadeTimeout(), c.after) << c.timeout;
        // The picture darkens over the last 3 seconds: with 1.5 left the filter is 1 - 1.5 / 3 =
        // 0.5, and at 0 it is 1. For long timeouts the clamp holds it at 0.
        EXPECT_FLOAT_EQ(renderer.GetFadeFilterParam(), std::clamp(1.0f - c.after / 3.0f, 0.0f, 1.0f)) << c.timeout;
    }
    // The title may keep its own death effect: the picture is left alone.
    host.show_death_effect = false;
    // A value the fade would not produce here: with 0.5 seconds left it would set about 0.83.
    // Finding 0.25 again shows the filter was not written, although the timeout still ran.
    renderer.SetFadeFilterParam(0.25f);
    TestActor* player = fixture.AddActor(id++, ControllableObject::kFirstLocalPlayer);
    player->Kill(1.0f);
    player->UpdateDeathEffects(0.5f);
    EXPECT_FLOAT_EQ(renderer.GetFadeFilterParam(), 0.25f);
    EXPECT_FLOAT_EQ(player->GetDeathFadeTimeout(), 0.5f);
    // An AI actor runs its fade without touching the picture or asking the title.
    const int questions = host.death_effect_questions;
    TestActor* soldier = fixture.AddActor(id++);
    soldier->Kill(2.0f);
    // 0.25 minus a step of 0.5 would be negative, so the second countdown has to stop at 0 too.
    soldier->SetSecondDeathCountdown(0.25f);
    soldier->UpdateDeathEffects(0.5f);
    EXPECT_FLOAT_EQ(soldier->GetDeathFadeTimeout(), 1.5f);
    EXPECT_FLOAT_EQ(soldier->GetSecondDeathCountdown(), 0.0f);
    EXPECT_EQ(host.death_effect_questions, questions);
    // A living actor's fade stays.
    TestActor* living = fixture.AddActor(id++);
    // The timeout is set directly and not through Kill, so the actor has a fade to run but is
    // still alive.
    living->SetDeathFadeTimeout(2.0f);
    living->UpdateDeathEffects(1.0f);
    EXPECT_FLOAT_EQ(living->GetDeathFadeTimeout(), 2.0f);
}

// Three dead AI soldiers under a budget of 2, at the given distances from the player at the origin.
struct BodyScene {
    // The player has to be there before bodies are judged by distance. Each body is shown, because
    // hidden ones are not kept in the list, and gets a budget of 2, 10 seconds of minimum visible
    // time and a hide distance of 50. Killing alone does not list it; the tests call AddDeadBody
    // themselves.
    explicit BodyScene(ActorTestWorld& fixture, const std::vector<float>& distances)
    {
        fixture.AddPlayer(100);
        uint32_t id = 1;
        for (float distance : distances) {
            TestActor* body = fixture.AddActor(id++);
            body->SetHidden(false);
            body->SetPosition(VECTOR3(distance, 0.0f, 0.0f));
            body->SetDeadBodyParams(2, 10.0f, 50.0f);
            body->Kill(0.0f);
            bodies.push_back(body);
        }
    }
    // In order of death, oldest first. The pointers are not owned here; they stay good until a
    // test deletes an actor.
    std::vector<TestActor*> bodies;
};

std::vector<BaseActor*> VisibleBodies()
{
    // The shared list is copied into a vector, so it can be compared with an expected order in one
    // step. The newest body comes first.
    const auto& list = BaseActor::GetVisibleDeadBodies();
    return std::vector<BaseActor*>(list.begin(), list.end());
}

TEST(BaseActorDeadBodies, ABudgetOfTwoHidesTheOldestFarBodyElseTheOldest)
{
    // A body counts as far beyond the hide distance of 50. In the first case body 1 at 80 is
    // hidden although body 0 is older; if both or neither are far, age decides.
    struct Case {
        const char* what;
        std::vector<float> distances;  // oldest first; the last one dies last
        int hidden;                    // which body the third death hides
    } cases[] = {
        {"the second body is far", {10.0f, 80.0f, 5.0f}, 1},
        {"both are far: the oldest", {80.0f, 90.0f, 5.0f}, 0},
        {"none is far: the oldest", {10.0f, 20.0f, 5.0f}, 0},
    };
    for (const Case& c : cases) {
        ActorTestWorld fixture;
        BodyScene scene(fixture, c.distances);
        auto& b = scene.bodies;
        b[0]->AddDeadBody();
        b[1]->AddDeadBody();
        EXPECT_EQ(VisibleBodies(), (std::vector<BaseActor*>{b[1], b[0]})) << c.what;
        b[2]->AddDeadBody();
        // The counter tells hiding through the budget from a flag set elsewhere, and shows that
        // one body was hidden exactly once.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(b[i]->hides, i == c.hidden ? 1 : 0) << c.what << " body " << i;
        // The index 1 - c.hidden is the one of the first two that stays: when body 1 is hidden,
        // body 0 remains behind the new body.
        EXPECT_EQ(VisibleBodies(), (std::vector<BaseActor*>{b[2], b[1 - c.hidden]})) << c.what;
    }
}

TEST(BaseActorDeadBodies, OnlyAIBodiesInSinglePlayerCount)
{
    {
        ActorTestWorld fixture;
        BodyScene scene(fixture, {10.0f, 20.0f, 30.0f});
        // The session type is changed after the scene is built and before bodies are listed,
        // because AddDeadBody is where it matters. Three bodies exceed the budget of 2, yet none
        // is hidden.
        SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
        for (TestActor* body : scene.bodies) body->AddDeadBody();
        EXPECT_TRUE(VisibleBodies().empty()) << "multiplayer: no budget";
        for (TestActor* body : scene.bodies) EXPECT_EQ(body->hides, 0);
    }
    {
        ActorTestWorld fixture;
        BodyScene scene(fixture, {10.0f});
        // The body belongs to an AI actor until this line. Changing who drives it is enough to
        // keep it off the list.
        scene.bodies[0]->setInputType(INPUT_REMOTE_PLAYER);
        scene.bodies[0]->AddDeadBody();
        EXPECT_TRUE(VisibleBodies().empty()) << "a player's body";
    }
}

TEST(BaseActorDeadBodies, HiddenEntriesAreDroppedAndDeletedActorsLeaveTheList)
{
    ActorTestWorld fixture;
    BodyScene scene(fixture, {10.0f, 20.0f, 30.0f});
    auto& b = scene.bodies;
    b[0]->AddDeadBody();
    b[1]->AddDeadBody();
    // The flag is set without going through the budget, so the list still holds an entry for a
    // body nobody sees. The next AddDeadBody has to deal with it.
    b[0]->SetHidden(true);  // hidden by other means, still listed
    b[2]->AddDeadBody();
    EXPECT_EQ(b[0]->hides, 0) << "a hidden body is dropped, not hidden again";
    EXPECT_EQ(b[1]->hides, 1) << "then the oldest left";
    // Both steps happen within one call: the entry of body 0 goes, body 1 is hidden, and the new
    // body is left alone in the list.
    EXPECT_EQ(VisibleBodies(), (std::vector<BaseActor*>{b[2]}));
    b[2]->AddDeadBody();
    EXPECT_EQ(VisibleBodies().size(), 1u) << "a body is listed once";

    // Deleting an actor takes it off the list, even when the session changed meanwhile.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    // The actor is taken out of the world before it is deleted, so the world is not left holding
    // it. The dead-body list must be cleared by the deletion itself, whatever the session type, or
    // it would keep a dangling pointer.
    fixture.world.RemoveObjectFromWorld(b[2], true);
    delete b[2];
    EXPECT_TRUE(VisibleBodies().empty());
}

TEST(BaseActorDeadBodies, TheTimerAddsTheBodyAfterTheMinimumVisibleTime)
{
    ActorTestWorld fixture;
    BodyScene scene(fixture, {10.0f});
    TestActor* body = scene.bodies[0];
    // Setting the timer to 0 starts it. It has to pass the minimum of 10 seconds: after 6 the body
    // is not listed, after 12 it is.
    body->SetDeadBodyTimer(0.0f);
    body->AdvanceTime(6.0f);
    EXPECT_TRUE(VisibleBodies().empty());
    body->AdvanceTime(6.0f);
    EXPECT_EQ(VisibleBodies(), (std::vector<BaseActor*>{body}));
    // -1 means the timer is not running, so a listed body is not added again on later frames.
    EXPECT_FLOAT_EQ(body->GetDeadBodyTimer(), -1.0f);
    // A hidden actor does nothing at all.
    body->SetDeadBodyTimer(0.0f);
    body->SetHidden(true);
    // 100 seconds would pass the 10-second limit many times over. A timer still at 0 shows that
    // the hidden actor's step did not count.
    body->AdvanceTime(100.0f);
    EXPECT_FLOAT_EQ(body->GetDeadBodyTimer(), 0.0f);
}

TEST(BaseActorDeadBodies, CanSafeHide)
{
    ActorTestWorld fixture;
    fixture.AddPlayer(100);
    // A fade that has run out makes a body hideable even 1 unit from the player. With 5 left it
    // must also be farther than 50: 100 passes and 10 does not. With 7.5 left distance no longer
    // helps, as 7 is not more than 7.5. A living actor is refused.
    struct Case {
        bool dead;
        float fade;
        float distance;
        bool safe;
    } cases[] = {{false, 0.0f, 100.0f, false}, {true, 0.0f, 1.0f, true},    {true, -1.0f, 1.0f, true},
                 {true, 5.0f, 100.0f, true},   {true, 5.0f, 10.0f, false},  {true, 7.5f, 100.0f, false}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        TestActor* actor = fixture.AddActor(id++);
        actor->SetDeadBodyParams(2, 10.0f, 50.0f);  // 10 - 3 = 7 must exceed the fade left
        actor->SetPosition(VECTOR3(0.0f, 0.0f, c.distance));
        if (c.dead) actor->Kill(c.fade);
        EXPECT_EQ(actor->CanSafeHide(), c.safe) << c.dead << " " << c.fade << " " << c.distance;
    }
}

// ---- Special animations ------------------------------------------------------------------------

TEST(BaseActorSpecial, LengthsThroughTheController)
{
    ActorTestWorld fixture;
    RecordingHost host;
    TestActor* actor = fixture.AddActor(1);
    EXPECT_FALSE(actor->LoadSpecial("anims\\wave.ani")) << "no controller";
    EXPECT_FLOAT_EQ(actor->PlaySpecial("anims\\wave.ani"), 0.0f);
    RecordingController* controller = GiveSeedController(*actor);

    // The length is the animation's own 3 seconds divided by the speed: 3 / 2 = 1.5 and 3 / 0.5 =
    // 6. Speed 0 must give 0 instead of a division by zero, and so does an unknown name.
    struct Case {
        const char* name;
        float speed;
        float length;
    } cases[] = {{"anims\\wave.ani", 2.0f, 1.5f}, {"anims\\wave.ani", 0.5f, 6.0f},
                 {"anims\\wave.ani", 0.0f, 0.0f}, {"anims\\none.ani", 2.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(actor->PlaySpecialEx(c.name, true, false, c.speed, 0.5f), c.length) << c.speed;
    EXPECT_EQ(controller->calls[0], "PlayEx 0 65538 0 2.000000 0.500000 0") << "not a, index, b, speed, value, 0";

    EXPECT_FLOAT_EQ(actor->PlaySpecial("anims\\wave.ani"), 3.0f);
    EXPECT_EQ(controller->calls.back(), "Play 1 65538 1 0");
    EXPECT_TRUE(actor->LoadSpecial("anims\\wave.ani"));
    EXPECT_FALSE(actor->LoadSpecial("anims\\none.ani"));
    EXPECT_FLOAT_EQ(actor->PlaySpecial("anims\\none.ani"), 0.0f);
    // The animation is still known and its length still 3, so a result of 0 shows that the
    // controller's answer is respected. A caller waiting for the length would otherwise wait for
    // nothing.
    controller->play_succeeds = false;
    EXPECT_FLOAT_EQ(actor->PlaySpecial("anims\\wave.ani"), 0.0f) << "the controller could not play it";
    EXPECT_FLOAT_EQ(actor->PlaySpecialEx("anims\\wave.ani", false, false, 1.0f, 0.0f), 0.0f);
    // Just the three unknown names are reported, in the order of the calls. Calls without a
    // controller, at speed 0 or refused by the controller print nothing.
    EXPECT_EQ(host.console, (std::vector<std::string>{"#600Actor::PlaySpecialEx - animation not found: anims\\none.ani",
                                                      "#600Actor::LoadSpecial - file not found: anims\\none.ani",
                                                      "#600Actor::PlaySpecial - animation not found: anims\\none.ani"}));
}

// The special animation playing in the controller double.
ActorController::SpecialAnimState Playing(bool instance_flag)
{
    // The values are exact in binary floating point, and the end value is not 0, so a test can see
    // whether it was saved.
    ActorController::SpecialAnimState state;
    state.index = kSeedSpecialIndex;
    state.instance_flag = instance_flag;
    state.time = 1.25f;
    state.speed = 2.0f;
    state.end_value = 0.75f;
    return state;
}

SavedPart SaveSpecial(TestActor& actor)
{
    bool ok = false;
    SavedPart part = SavePart([&](scStream& stream) { return actor.SaveSpecialAnimState(stream); }, &ok);
    // A non-fatal check is needed here, because a fatal one returns without a value and this
    // function has to return the part.
    EXPECT_TRUE(ok);
    return part;
}

// Loading does not play anything: it keeps the record as pending, and PlaySpecialAnimGameState
// later hands it to the controller. Splitting the two lets the whole state be read before an
// animation starts.
TEST(BaseActorSpecial, TheRecordRoundTripsAndIsReplayedOnce)
{
    // Both flag values are run because the record differs between them: the end value is part of
    // it when the flag is clear.
    for (bool instance_flag : {false, true}) {
        ActorTestWorld fixture;
        TestActor* actor = fixture.AddActor(1);
        RecordingController* controller = GiveSeedController(*actor);
        controller->playing = std::make_unique<ActorController::SpecialAnimState>(Playing(instance_flag));
        controller->special_flag = true;
        const SavedPart part = SaveSpecial(*actor);

        TestActor* reader = fixture.AddActor(2);
        // The reader gets its own controller, so what is replayed there can have come through the
        // saved record alone.
        RecordingController* other = GiveSeedController(*reader);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return reader->LoadSpecialAnimState(stream); }));
        EXPECT_TRUE(reader->IsSpecialAnimPending());
        // Saved again before it is replayed, the record stays what was read.
        EXPECT_EQ(SaveSpecial(*reader).data, part.data);
        reader->PlaySpecialAnimGameState();
        ASSERT_EQ(other->replayed.size(), 1u);
        const ActorController::SpecialAnimState& replayed = other->replayed[0];
        EXPECT_EQ(replayed.index, kSeedSpecialIndex);
        EXPECT_EQ(replayed.instance_flag, instance_flag);
        EXPECT_FLOAT_EQ(replayed.time, 1.25f);
        EXPECT_FLOAT_EQ(replayed.speed, 2.0f);
        // With the flag set the reader finds no end value and must leave it at 0, not at the 0.75
        // that was playing.
        EXPECT_FLOAT_EQ(replayed.end_value, instance_flag ? 0.0f : 0.75f) << "kept only with the flag clear";
        EXPECT_TRUE(other->special_flag);
        EXPECT_FALSE(reader->IsSpecialAnimPending());
        reader->PlaySpecialAnimGameState();
        EXPECT_EQ(other->replayed.size(), 1u) << "once";
    }
}

TEST(BaseActorSpecial, AnIndexTheControllerDoesNotKnowIsNotReplayed)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    RecordingController* controller = GiveSeedController(*actor);
    controller->playing = std::make_unique<ActorController::SpecialAnimState>(Playing(false));
    // The controller knows the seed index, so changing it after setup makes a record that is well
    // formed but names an animation the reader cannot find.
    controller->playing->index = 0x7FFF1234;
    const SavedPart part = SaveSpecial(*actor);

    TestActor* reader = fixture.AddActor(2);
    RecordingController* other = GiveSeedController(*reader);
    // The load still succeeds, since an unknown index is not damage to the record. It is dealt
    // with at replay time, and the pending record is dropped so it is not tried again.
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return reader->LoadSpecialAnimState(stream); }));
    reader->PlaySpecialAnimGameState();
    EXPECT_TRUE(other->replayed.empty());
    EXPECT_FALSE(reader->IsSpecialAnimPending()) << "and forgotten";
}

TEST(BaseActorSpecial, ARecordCutShortOrNotFiniteFailsTheLoad)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    RecordingController* controller = GiveSeedController(*actor);
    controller->playing = std::make_unique<ActorController::SpecialAnimState>(Playing(false));
    const SavedPart part = SaveSpecial(*actor);
    TestActor* reader = fixture.AddActor(2);
    GiveSeedController(*reader);
    // The flags stay whole while the data is cut, so a failure here is due to the missing bytes.
    for (size_t length = 0; length < part.data.size(); ++length) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return reader->LoadSpecialAnimState(stream); })) << length;
    }
    for (uint32_t flags = 0; flags < part.flag_count; ++flags) {
        SavedPart fewer = part;
        fewer.flag_count = flags;
        // Flags are stored apart from the data, eight to a byte and rounded up: 9 flags need (9 +
        // 7) / 8 = 2 bytes. Here the data stays whole and the flags run out.
        fewer.flags.resize((flags + 7) / 8);
        EXPECT_FALSE(LoadPart(fewer, [&](scStream& stream) { return reader->LoadSpecialAnimState(stream); })) << flags;
    }
    // The time position (after the index) as a NaN.
    SavedPart nan = part;
    // The record's first four bytes are the index, so bytes 4 to 7 hold the time. In little-endian
    // order they become 0x7FC0FFFF: all exponent bits set and a fraction that is not 0, which is a
    // NaN.
    nan.data[4] = nan.data[5] = 0xFF;
    nan.data[6] = 0xC0;
    nan.data[7] = 0x7F;
    EXPECT_FALSE(LoadPart(nan, [&](scStream& stream) { return reader->LoadSpecialAnimState(stream); }));
    // Called after a long row of failed loads, this must not leave a record waiting.
    reader->PlaySpecialAnimGameState();
    EXPECT_FALSE(reader->IsSpecialAnimPending());
}

// ---- Script class ------------------------------------------------------------------------------

class ActorScript {
public:
    // Just the first actor gets a controller; scripts that play animations or switch collision
    // have to use "actor", while "other" serves as the second party in team questions.
    explicit ActorScript(ActorTestWorld& fixture)
    {
        actor = fixture.AddActor(1);
        other = fixture.AddActor(2);
        controller = GiveSeedController(*actor);
        Publish("actor", actor);
        Publish("other", other);
    }
    // The object is pushed onto the Lua stack and lua_setglobal pops it again, so the stack is
    // level after each call.
    void Publish(const char* name, BaseActor* object)
    {
        ScriptBinding<BaseActor>::Push(state.L(), object, false);
        lua_setglobal(state.L(), name);
    }

    ScriptTestState state;
    TestActor* actor = nullptr;
    TestActor* other = nullptr;
    RecordingController* controller = nullptr;
};

TEST(BaseActorScript, ArgumentErrorsRaiseTheirTexts)
{
    ActorTestWorld fixture;
    ActorScript script(fixture);
    // The texts also fix the order of the checks: PlaySpecialEx counts its arguments before it
    // looks at their types, and IsEnemyToActor tells a plain number from an object that is not an
    // actor.
    const ScriptCase cases[] = {
        {"actor.FieldOfView = 'wide'", false, "BaseActor.FieldOfView: Wrong parameter! Expected float!"},
        {"actor.ActRange = {}", false, "BaseActor.ActRange: Wrong parameter! Expected float!"},
        {"actor.SpeedCoefficient = nil", false, "BaseActor.SpeedCoefficient: Wrong parameter! Expected float!"},
        {"actor.VisibilityRange = true", false, "BaseActor.VisibilityRange: Wrong parameter! Expected float!"},
        {"actor.NoiseVolumeLevel = 'x'", false, "BaseActor.NoiseVolumeLevel: Wrong parameter! Expected float!"},
        {"actor.Invincible = 1", false, "BaseActor.Invincible: Wrong parameter! Expected boolean!"},
        {"actor.DeadBodyMinVisibleTime = 'x'", false, "BaseActor.DeadBodyMinVisibleTime: Wrong parameter! Expected number!"},
        {"actor.DeadBodyHideDistance = false", false, "BaseActor.DeadBodyHideDistance: Wrong parameter! Expected number!"},
        {"actor.AnimDesc = nil", false, "BaseActor.AnimDesc: Wrong parameter! Expected string!"},
        {"actor:SetStepMaterialOverride()", false, "BaseActor.SetStepMaterialOverride: Wrong parameter! Expected string!"},
        {"actor:SetStepMaterialOverride('a', 'b')", false, "BaseActor.SetStepMaterialOverride: Wrong parameter! Expected string!"},
        {"actor:SetStepMaterialOverride({})", false, "BaseActor.SetStepMaterialOverride: Wrong parameter! Expected string!"},
        {"return actor:IsEnemyToActor(5)", false, "IsEnemyToActor: Wrong parameter, expected BaseActor!"},
        {"return actor:IsEnemyToActor(testworld)", false, "IsEnemyToActor: Actor not found!"},
        {"return actor:LoadSpecial(nil)", false, "LoadSpecial: Wrong parameter, expected string!"},
        {"return actor:PlaySpecial({})", false, "PlaySpecial: Wrong parameter, expected string!"},
        {"return actor:PlaySpecialEx('a', true, true, 1)", false,
         "PlaySpecialEx: Wrong number of parameters, expected 5 parameters (string, bool, bool, float, float)!"},
        {"return actor:PlaySpecialEx({}, true, true, 1, 0)", false, "PlaySpecialEx: Wrong 1. parameter, expected string!"},
        {"return actor:PlaySpecialEx('a', 1, true, 1, 0)", false, "PlaySpecialEx: Wrong 2. parameter, expected bool!"},
        {"return actor:PlaySpecialEx('a', true, 'x', 1, 0)", false, "PlaySpecialEx: Wrong 3. parameter, expected bool!"},
        {"return actor:PlaySpecialEx('a', true, true, 'x', 0)", false, "PlaySpecialEx: Wrong 4. parameter, expected float!"},
        {"return actor:PlaySpecialEx('a', true, true, 1, {})", false, "PlaySpecialEx: Wrong 5. parameter, expected float!"},
    };
    ExpectScriptCases(script.state, cases);
    // These three check the failure alone. The message is not compared, so its wording is free to
    // change.
    EXPECT_FALSE(script.state.Run("actor.TeamID = 'enemies'").ok) << "a team that is no number";
    EXPECT_FALSE(script.state.Run("actor.Hidden = false").ok) << "read only";
    EXPECT_FALSE(script.state.Run("return actor.AnimDesc").ok) << "write only";
}

TEST(BaseActorScript, PropertiesMethodsAndConstants)
{
    ActorTestWorld fixture;
    ActorScript script(fixture);
    // Team 1 against the actor's team 6, set by the first case, is hostile; after the change to
    // Neutral the same question must give false.
    script.other->SetTeamID(TEAM_ENEMY_FORCE);
    script.actor->SetActorClass(33);
    script.actor->setXMLTemplate(baseString("soldier"));
    // The cases run in order on one actor, so what one sets is there for the next. NeutralEnemy
    // has no constant in the script class and therefore raises an error, although the team exists.
    const ScriptCase cases[] = {
        {"actor.TeamID = actor.EnemyForce2 return actor.TeamID", true, "6"},
        {"return actor:IsEnemyToActor(other)", true, "true"},
        {"actor.TeamID = BaseActor.Neutral return actor:IsEnemyToActor(other)", true, "false"},
        {"return actor.PlayerForce, actor.EnemyForce, actor.Neutral, actor.PlayerForceDuel, actor.EnemyForceDuel", true,
         "0, 1, 2, 3, 4"},
        {"return actor.NeutralEnemy", false, "indexDispatcher: error - unknown index (NeutralEnemy)."},
        {"actor.ActRange = 42 return actor.ActRange", true, "42"},
        {"actor.SpeedCoefficient = 0.5 return actor.SpeedCoefficient", true, "0.5"},
        {"actor.VisibilityRange = 12 return actor.VisibilityRange", true, "12"},
        {"actor.NoiseVolumeLevel = 3 return actor.NoiseVolumeLevel", true, "3"},
        {"actor.Invincible = true return actor.Invincible", true, "true"},
        {"return actor.Hidden, actor.ActorClass", true, "true, 33"},
        {"return actor.XMLTemplateName", true, "models\\actors\\soldier\\soldier_template.xml"},
        {"return actor.Bot, actor.ActorProperties, actor.AnimationMixer", true, "nil, nil, nil"},
        {"return actor:IsPlayer(), actor:IsLocalPlayer(), actor:IsRemotePlayer(), actor:IsAI()", true,
         "false, false, false, true"},
        {"return actor:PlaySpecialEx('anims\\\\wave.ani', true, false, 2, 0)", true, "1.5"},
        {"return actor:PlaySpecial('anims\\\\wave.ani')", true, "3"},
        {"return actor:LoadSpecial('anims\\\\none.ani')", true, "false"},
        {"actor:DisableCollision() actor:EnableCollision()", true, ""},
        {"actor.DeadBodyMinVisibleTime = 9 actor.DeadBodyHideDistance = 70 actor.AnimDesc = 'a.desc'", true, ""},
        {"actor:SetStepMaterialOverride('mud')", true, ""},
    };
    ExpectScriptCases(script.state, cases);
    // These properties are not read back by the scripts above, so their effect is checked on the
    // actor itself.
    EXPECT_FLOAT_EQ(script.actor->GetDeadBodyMinVisibleTime(), 9.0f);
    EXPECT_FLOAT_EQ(script.actor->GetDeadBodyHideDistance(), 70.0f);
    EXPECT_STREQ(script.actor->GetAnimDesc(), "a.desc");
    EXPECT_STREQ(script.actor->GetStepMaterialOverride(), "mud");
    EXPECT_TRUE(script.state.Run("actor:CancelStepMaterialOverride()").ok);
    // Cancelling returns the override to null and not to an empty string, so a null check tells
    // whether one is set.
    EXPECT_EQ(script.actor->GetStepMaterialOverride(), nullptr);
    // The script switched collision off and then on, so the last call the controller saw must be
    // the adding of the capsule.
    EXPECT_EQ(script.controller->calls.back(), "AddCapsule");

    // Unloading clears the flag whether or not anything was unloaded; loading sets it.
    EXPECT_TRUE(script.state.Run("actor:UnloadResources()").ok);
    EXPECT_FALSE(script.actor->GetLoadResources());
    EXPECT_TRUE(script.state.Run("actor:LoadResources()").ok);
    EXPECT_TRUE(script.actor->GetLoadResources());
}

// ---- Talk --------------------------------------------------------------------------------------

TEST(BaseActorTalk, ThroughTheGameHost)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    TestActor* other = fixture.AddActor(2);
    // This has to come before the host is made, because the host installs itself when it is
    // constructed.
    EXPECT_FALSE(actor->IsTalking()) << "nobody talks without a host";
    RecordingHost host;
    actor->Talk("sounds\\actors\\hello.wav", 17);
    // The arguments arrive at the host in a different order: actor id 1 first, then the line id
    // 17, then the name.
    EXPECT_EQ(host.lines, (std::vector<std::string>{"1 17 sounds\\actors\\hello.wav"}));
    EXPECT_TRUE(actor->IsTalking());
    EXPECT_FALSE(other->IsTalking());
    other->StopTalking();
    EXPECT_TRUE(actor->IsTalking()) << "another actor does not stop it";
    actor->StopTalking();
    EXPECT_FALSE(actor->IsTalking());
}

// ---- Save state through the world's checkpoint -------------------------------------------------

// A world of two actors, the first playing a special animation and not wanting its resources.
// The first actor of the saved world: id 1, playing the special animation, its resources unwanted.
TestActor* AddPlayingActor(ActorTestWorld& fixture, RecordingController** controller)
{
    TestActor* actor = fixture.AddActor(1);
    *controller = GiveSeedController(*actor);
    (*controller)->playing = std::make_unique<ActorController::SpecialAnimState>(Playing(false));
    (*controller)->special_flag = true;
    // Turned off because new actors want their resources. The saved flag then differs from what an
    // actor has without a load.
    actor->SetLoadResources(false);
    return actor;
}

// Builds the two-actor world and saves it last, when both states are complete. The playing actor
// is added first, and the cut test relies on its record coming first in the chunk.
struct SavedActors {
    explicit SavedActors(ActorTestWorld& fixture)
    {
        first = AddPlayingActor(fixture, &controller);
        second = fixture.AddActor(2);
        // The second actor has a controller but nothing playing, which gives the checkpoint a
        // record without a special animation as well.
        GiveSeedController(*second);
        image = SaveCheckpoint(fixture.world);
    }
    TestActor* first = nullptr;
    TestActor* second = nullptr;
    RecordingController* controller = nullptr;
    std::vector<uint8_t> image;
};

TEST(BaseActorState, TheRecordRoundTripsThroughTheCheckpoint)
{
    ActorTestWorld fixture;
    SavedActors saved(fixture);
    ASSERT_FALSE(saved.image.empty());
    // The live state is changed back before the load, so the values checked afterwards must have
    // come from the image and not have been left over.
    saved.controller->playing.reset();
    saved.controller->special_flag = false;
    saved.first->SetLoadResources(true);
    ASSERT_TRUE(LoadCheckpoint(fixture.world, saved.image));
    EXPECT_FALSE(saved.first->GetLoadResources());
    EXPECT_TRUE(saved.second->GetLoadResources());
    EXPECT_TRUE(saved.first->IsSpecialAnimPending());
    EXPECT_FALSE(saved.second->IsSpecialAnimPending());
    saved.first->PlaySpecialAnimGameState();
    // The load goes into the same actors, so the animation is replayed through the first actor's
    // existing controller.
    ASSERT_EQ(saved.controller->replayed.size(), 1u);
    EXPECT_FLOAT_EQ(saved.controller->replayed[0].time, 1.25f);
    EXPECT_TRUE(saved.controller->special_flag);
}

TEST(BaseActorState, ACheckpointCutAtEveryByteFailsCleanly)
{
    // The world reads the objects' records one after the other: a chunk cut between two records is
    // a checkpoint of fewer objects. Every other cut falls inside an actor's record and fails.
    size_t first_record = 0;
    {
        // A world with just the first actor gives the length of its record. In the two-actor chunk
        // that length is the place where the second record begins.
        ActorTestWorld alone;
        RecordingController* controller = nullptr;
        AddPlayingActor(alone, &controller);
        CheckpointChunks chunks = SplitCheckpoint(SaveCheckpoint(alone.world));
        first_record = ChunkData(chunks, "Objects").size();
    }
    ActorTestWorld fixture;
    SavedActors saved(fixture);
    const CheckpointChunks chunks = SplitCheckpoint(saved.image);
    for (const char* name : {"Objects", "Flags"}) {
        // A fresh copy for each chunk name, so while one chunk is cut the other is whole and the
        // failure can be pinned to the cut.
        CheckpointChunks copy = chunks;
        // Kept as a separate copy, because the chunk inside the checkpoint is overwritten with a
        // shorter one on each pass.
        const std::vector<uint8_t> whole = ChunkData(copy, name);
        ASSERT_FALSE(whole.empty()) << name;
        for (size_t length = 0; length < whole.size(); ++length) {
            // Length 0 is a checkpoint of no objects and first_record one of a single object, and
            // both load. The flags have no such clean break: a shorter flag chunk fails at all
            // lengths, 0 included.
            const bool between_records = std::string(name) == "Objects" && (length == 0 || length == first_record);
            ChunkData(copy, name).assign(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            // The same world takes all these loads in turn, so a failed one must not keep the
            // following ones from working.
            EXPECT_EQ(LoadCheckpoint(fixture.world, JoinCheckpoint(copy)), between_records) << name << " cut at " << length;
        }
    }
    ASSERT_TRUE(LoadCheckpoint(fixture.world, saved.image)) << "the whole image still loads";
}

// ---- Third-person-combat sets ------------------------------------------------------------------

TEST(BaseActorTPC, WithoutTheModesFactoryNoSetIsMadeAndThatIsLoggedOnce)
{
    ActorTestWorld fixture;
    LogCapture log;
    // The description is passed where an XML element is expected. With no factory in place nothing
    // reads it, so its type does not matter here.
    TestTPCSet description{"TPC_Rifle", true};
    EXPECT_EQ(BaseActor::CreateTPCData(reinterpret_cast<XMLElement*>(&description)), nullptr);
    EXPECT_EQ(BaseActor::CreateTPCData(reinterpret_cast<XMLElement*>(&description)), nullptr);
    EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 0);
    int reports = 0;
    // The comparison yields 0 or 1, so the sum is the number of messages that mention the subject.
    // Two attempts have to give one report.
    for (const auto& message : log.messages()) reports += message.text.find("third-person-combat") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(BaseActorTPC, TheListIsTheOneOwner)
{
    ActorTestWorld fixture;
    TPCSets sets;
    gpTPCData* rifle = TPCSets::Make("TPC_Rifle");
    // A disabled set stays in the list and is counted, but a lookup by name does not find it.
    TPCSets::Make("TPC_Off", false);
    TPCSets::Make("TPC_Pistol");
    EXPECT_EQ(BaseActor::GetTPCData("tpc_rifle"), rifle) << "ignoring case";
    EXPECT_EQ(BaseActor::GetTPCData("TPC_Off"), nullptr) << "disabled";
    EXPECT_EQ(BaseActor::GetTPCData("TPC_Knife"), nullptr);
    EXPECT_EQ(BaseActor::GetTPCData(nullptr), nullptr);

    // Making and deleting actors neither empties the list nor deletes a set.
    { TestActor made_and_deleted; }
    TestActor* actor = fixture.AddActor(1);
    fixture.world.RemoveObjectFromWorld(actor, true);
    delete actor;
    EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 3);
    // The count of living sets is checked beside the list, since a set deleted but still listed
    // would leave the list's own count at 3.
    EXPECT_EQ(TPCSets::s_live, 3);

    BaseActor::ResetTPCData();
    EXPECT_EQ(TPCSets::s_live, 0);
    EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 0);
    BaseActor::ResetTPCData();
    EXPECT_EQ(TPCSets::s_live, 0) << "nothing deleted twice";

    // Changing the factory deletes the sets the old one made.
    TPCSets::Make("TPC_Rifle");
    // The order inside this call matters: the old sets have to go through the old factory's
    // destroy hook before the hooks are replaced.
    BaseActor::SetTPCDataHooks(tvk::TPCDataHooks());
    EXPECT_EQ(TPCSets::s_live, 0);
    EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 0);
}

// ---- Template and skin name lists --------------------------------------------------------------

std::vector<std::string> Sorted(const SimpleListDynamic<const char*, 4, 0>& names)
{
    // The constructor turns the char pointers into strings, so comparing works on text. Sorting is
    // needed because the order in which folders are read is not something to rely on.
    std::vector<std::string> out(names.begin(), names.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BaseActorNames, TemplatesOfEverySubFolderAndSkinDefinitions)
{
    FileRoots roots;
    for (const char* file : {"models/actors/soldier/soldier_template.xml", "models/actors/player/player_template.xml",
                             "models/actors/player/notes.txt", "models/actors/_template.xml",
                             "models/actors/loose_template.xml", "models/animals/deer/deer_template.xml",
                             "models/actors/skins/brown.def", "models/actors/skins/readme.txt",
                             "models/animals/skins/deer_brown.def"})
        roots.data().write(file, std::string("x"));
    BaseActor::LoadBaseActorNames();
    EXPECT_EQ(Sorted(BaseActor::GetActorTemplateList()), (std::vector<std::string>{"player", "soldier"}));
    EXPECT_EQ(Sorted(BaseActor::GetAnimalTemplateList()), (std::vector<std::string>{"deer"}));
    EXPECT_EQ(Sorted(BaseActor::GetActorSkinList()), (std::vector<std::string>{"brown"}));
    EXPECT_EQ(Sorted(BaseActor::GetAnimalSkinList()), (std::vector<std::string>{"deer_brown"}));
    // Loading again starts afresh.
    BaseActor::LoadBaseActorNames();
    // A second load that added to the lists would give 4 names here instead of 2.
    EXPECT_EQ(BaseActor::GetActorTemplateList().GetCount(), 2);
    BaseActor::DestroyBaseActorNames();
    EXPECT_TRUE(BaseActor::GetActorTemplateList().IsEmpty());
    EXPECT_TRUE(BaseActor::GetAnimalSkinList().IsEmpty());
}

TEST(BaseActorState, TheFuzzCorpusHoldsTheSavedRecordsAndTheyLoad)
{
    // The bytes are compared with the corpus and then loaded, so one loop checks that the seeds
    // are up to date and that they are valid records.
    for (const NamedInput& seed : BaseActorStateSeeds()) {
        EXPECT_EQ(SyncSeedFile("base_actor_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part)) << seed.name;
        ActorTestWorld fixture;
        TestActor* actor = fixture.AddActor(1);
        // The reader needs a controller that knows the seed index, otherwise the record would be
        // dropped at replay and the count would be 0.
        RecordingController* controller = GiveSeedController(*actor);
        ASSERT_TRUE(LoadActorRecord(part, *actor)) << seed.name;
        actor->PlaySpecialAnimGameState();
        // plain.bin has no special animation and leaves the resources unwanted. The other seeds
        // replay one animation and keep the resources wanted.
        EXPECT_EQ(controller->replayed.size(), seed.name == "plain.bin" ? 0u : 1u) << seed.name;
        EXPECT_EQ(actor->GetLoadResources(), seed.name != "plain.bin") << seed.name;
    }
}

// ---- Resources ---------------------------------------------------------------------------------

TEST(BaseActorResources, ActorsOfOneFrameShareALoadGroup)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    EXPECT_EQ(BaseActor::GetLoadGroup(), ResourceLoader::INVALID_GROUP_ID) << "no resource manager";
    // Creating the manager is enough for the actors to find it. Before this line the group is the
    // invalid id.
    ResourceManager manager(ResourceManager::KindTable{});
    const uint32_t first = BaseActor::GetLoadGroup();
    EXPECT_NE(first, ResourceLoader::INVALID_GROUP_ID);
    EXPECT_EQ(BaseActor::GetLoadGroup(), first) << "the same frame";
    // The end of one actor's frame step closes the shared group, so the next request opens a new
    // one. Resources asked for in one frame can then be waited for together.
    actor->AfterAdvanceTime();
    const uint32_t second = BaseActor::GetLoadGroup();
    EXPECT_NE(second, first) << "the next frame";
    EXPECT_NE(second, ResourceLoader::INVALID_GROUP_ID);
    // The second group is closed as well, before the manager goes out of scope.
    actor->AfterAdvanceTime();
}

TEST(BaseActorResources, UnloadingOnlyWhereResourcesStream)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    EXPECT_FALSE(actor->UnloadResources()) << "no resource manager";
    ResourceManager manager(ResourceManager::KindTable{});
    // The return value tells whether there is something to wait for, so false is not a failure
    // here.
    EXPECT_FALSE(actor->LoadResources()) << "nothing to wait for";
    EXPECT_FALSE(actor->GetResourceModule().isLoading());
    // With streaming off, resources stay for good: the request is refused, and the count of 0
    // shows that the actor's own unloading was not even started.
    manager.setDynamicResources(false);
    EXPECT_FALSE(actor->UnloadResources());
    EXPECT_EQ(actor->unloads, 0);
    manager.setDynamicResources(true);
    EXPECT_TRUE(actor->UnloadResources());
    EXPECT_EQ(actor->unloads, 1);
    EXPECT_TRUE(actor->GetResourceModule().isEmpty());
}

TEST(BaseActorResources, TheLoadedFlagLoadsOrUnloadsTheResources)
{
    ActorTestWorld fixture;
    ResourceManager manager(ResourceManager::KindTable{});
    TestActor* saved = fixture.AddActor(1);
    // Two records are taken from one actor that differ in the flag alone, so the loads below can
    // be compared by it.
    saved->SetLoadResources(false);
    const SavedPart unwanted = SaveActorRecord(*saved);
    saved->SetLoadResources(true);
    const SavedPart wanted = SaveActorRecord(*saved);

    TestActor* actor = fixture.AddActor(2);
    // The reader's resources are loaded first, so that the first record has something to unload.
    actor->LoadResources();
    ASSERT_TRUE(LoadActorRecord(unwanted, *actor));
    EXPECT_FALSE(actor->GetLoadResources());
    EXPECT_EQ(actor->unloads, 1);
    // The same record again: the load acts on a change of the flag, not on its value, so the count
    // stays at 1.
    ASSERT_TRUE(LoadActorRecord(unwanted, *actor));
    EXPECT_EQ(actor->unloads, 1) << "not wanted before: nothing to unload";
    ASSERT_TRUE(LoadActorRecord(wanted, *actor));
    EXPECT_TRUE(actor->GetLoadResources());
    EXPECT_FALSE(actor->GetResourceModule().isEmpty()) << "loaded again";
}

// ---- Per-frame statistics ----------------------------------------------------------------------

TEST(BaseActorStats, AnActiveActorWithAPhysicalLayerCountsItself)
{
    AnimFixture figures;  // outlives the actors and their mixers
    ActorTestWorld fixture;
    TestActor* shown = fixture.AddActor(1);
    TestActor* without_layer = fixture.AddActor(2);
    TestActor* hidden = fixture.AddActor(3);
    // Two of the three actors get a physical layer. The hidden one is then left out of the count
    // just for being hidden, and the shown one without a layer just for lacking it.
    for (TestActor* actor : {shown, hidden}) {
        auto* mixer = new asActorAnimationMixer();
        actor->SetAnimationMixer(mixer);
        mixer->SetMeshContainer(figures.Figure());
        // The figure has to finish loading before the mixer is made physical, and the two checks
        // after it confirm that the layer is really there.
        ASSERT_TRUE(figures.settle());
        mixer->MakePhysical();
        ASSERT_NE(mixer->GetAnimableObject(), nullptr);
        ASSERT_NE(mixer->GetAnimableObject()->GetComponent("Physical"), nullptr);
    }
    shown->SetHidden(false);
    without_layer->SetHidden(false);
    // All three get the same time step, in which an actor adds itself to the totals.
    for (TestActor* actor : {shown, without_layer, hidden}) actor->AdvanceTime(0.1f);
    // A layer without bodies has no dynamic body: keyframed.
    EXPECT_EQ(BaseActor::GetKeyframedActors(), 1);
    EXPECT_EQ(BaseActor::GetDynamicActors(), 0);
    EXPECT_EQ(BaseActor::GetBlendedActors(), 0);
    // The total agrees with the three groups: 1 keyframed, 0 dynamic and 0 blended.
    EXPECT_EQ(BaseActor::GetAllActiveActors(), 1);
    // The counters are shared and keep adding up, so they have to be cleared between frames to
    // describe a single one.
    BaseActor::ResetActorStats();
    EXPECT_EQ(BaseActor::GetAllActiveActors(), 0);
}

}  // namespace
}  // namespace tvk::test
