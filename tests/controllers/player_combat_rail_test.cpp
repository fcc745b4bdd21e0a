// The player controller's side of scripted third-person combat and the rail modes: the combat
// description it picks, where it puts the player, and what it hands the modes in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/PlayerControllerFixture.h"
#include "foundation/CRC32.h"
#include "objects/PrefabPosition.h"
#include "objects/TransformObject.h"

namespace tvk::test {
namespace {

struct CombatSet {
    std::string name;
    int32_t grip = -1;
    bool loaded = true;
};

class CombatSets {
public:
    CombatSets()
    {
        // The create hook's XMLElement pointer is really a CombatSet, as passed in by Make. It is
        // copied to the heap, and the destroy hook has to cast back to CombatSet so that delete
        // sees the type that was allocated.
        TPCDataHooks hooks;
        hooks.create = [](XMLElement* element) -> gpTPCData* {
            return reinterpret_cast<gpTPCData*>(new CombatSet(*reinterpret_cast<const CombatSet*>(element)));
        };
        hooks.destroy = [](gpTPCData* set) { delete reinterpret_cast<CombatSet*>(set); };
        hooks.name = [](const gpTPCData* set) { return reinterpret_cast<const CombatSet*>(set)->name.c_str(); };
        hooks.grip_type = [](const gpTPCData* set) { return reinterpret_cast<const CombatSet*>(set)->grip; };
        hooks.loaded = [](const gpTPCData* set) { return reinterpret_cast<const CombatSet*>(set)->loaded; };
        BaseActor::SetTPCDataHooks(hooks);
    }
    // The hooks are installed through a static call, not per object, so they are put back to their
    // defaults here; otherwise they would carry over into later tests.
    ~CombatSets() { BaseActor::SetTPCDataHooks(TPCDataHooks()); }
    gpTPCData* Make(const CombatSet& set)
    {
        // The copy gives a non-const object whose address can pass as the XML element. It dies
        // when Make returns, which is why the create hook clones it instead of keeping the
        // pointer.
        CombatSet copy = set;
        return BaseActor::CreateTPCData(reinterpret_cast<XMLElement*>(&copy));
    }
};

// Third-person combat and both rail modes, recording each call in order.
class RecordingModes : public PlayerGameplayModes, public PlayerThirdPersonCombat {
public:
    // Both rail modes write to the one log of the enclosing class, each line prefixed with the
    // mode's name, so a single comparison checks the order of calls as well as which mode received
    // them.
    class Rail : public PlayerRailMode {
    public:
        Rail(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
        void SetTargetRotPos(const VECTOR3& position, const QUAT&, float blend_time, int32_t kind) override
        {
            // Only z is logged, cut to an integer, while std::to_string prints the blend time with
            // six decimals: z 12 with blend 0.5 and kind 1 reads "target 12 0.500000 1". The
            // rotation is ignored.
            Log("target " + std::to_string(int(position.z)) + " " + std::to_string(blend_time) + " " +
                std::to_string(kind));
        }
        void SetRailCamera(TransformObject* camera) override { Log(camera ? "camera" : "no camera"); }
        void SetFollowObject(PrefabPosition* prefab, uint32_t pin) override
        {
            // The pin is unsigned, so a cleared pin of all one bits appears as 4294967295 in the
            // expected logs.
            Log(std::string("follow ") + (prefab ? "prefab " : "none ") + std::to_string(pin));
        }
        void SetShootingGalleryMode(bool on) override { Log(on ? "gallery on" : "gallery off"); }
        void SetActualPosAsNextStartPos() override { Log("from here"); }
        void AddPlayer(BaseActor&) override { Log("player"); }
        void Initialize(BaseActor&) override { Log("initialize"); }
        void Activate(bool activate) override
        {
            // The flag is stored as given, so Activate(false) logs "prepared" and leaves the mode
            // inactive.
            active = activate;
            Log(activate ? "activate" : "prepared");
        }
        void Deactivate() override
        {
            active = false;
            Log("deactivate");
        }
        bool IsActive() override { return active; }
        // Public so that a test can make a mode look active without adding a line to the log.
        bool active = false;

    private:
        void Log(const std::string& line) { m_log.push_back(m_name + ": " + line); }
        std::vector<std::string>& m_log;
        std::string m_name;
    };

    // These overrides stay silent, so calls to them cannot disturb the exact log comparisons.
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return false; }
    bool IsThirdPersonCombatActive() override { return false; }
    bool IsRailActive() override { return rail.active || rail_mp.active; }
    // One object plays both the modes and the combat interface. Clearing has_combat makes the
    // combat mode disappear while the rail modes remain available.
    PlayerThirdPersonCombat* GetThirdPersonCombat() override { return has_combat ? this : nullptr; }
    PlayerRailMode* GetRailMode(bool several) override { return several ? &rail_mp : &rail; }

    void PrepareData(gpTPCData& data, BaseActor&, const MATRIX4&) override
    {
        log.push_back("prepare " + reinterpret_cast<CombatSet&>(data).name);
    }
    void SetNoTarget(bool no_target) override { log.push_back(no_target ? "no target" : "target"); }
    void StartScriptMode(gpTPCData&, const std::vector<BaseActor*>& animals, bool rail_after, bool with_target) override
    {
        // Optional parts are added only when their flag is set: no animals with both flags true
        // gives "start 0 rail with target", with both false just "start 0".
        log.push_back("start " + std::to_string(animals.size()) + (rail_after ? " rail" : "") +
                      (with_target ? " with target" : ""));
    }
    // A null name is logged as "-", since building a std::string from a null pointer is undefined.
    void SetEndEventName(const char* name) override { log.push_back(std::string("end ") + (name ? name : "-")); }
    void SetFollowObjectPin(PrefabPosition*, uint32_t pin) override { log.push_back("follow " + std::to_string(pin)); }
    void SetFollowBlendObjectPin(PrefabPosition*, uint32_t pin) override
    {
        log.push_back("follow blend " + std::to_string(pin));
    }
    void SetFollow(bool follow) override { log.push_back(follow ? "follow on" : "follow off"); }
    void SetActivationIsAtKey(bool at_key) override { log.push_back(at_key ? "at key" : "not at key"); }

    bool has_combat = true;
    // Declared before the two rails because members are initialised in this order and both keep a
    // reference to it. A copied RecordingModes would have rails still writing to the original's
    // log.
    std::vector<std::string> log;
    Rail rail{log, "rail"};
    Rail rail_mp{log, "rail mp"};
};

using Log = std::vector<std::string>;

class PlayerCombatRailTest : public ::testing::Test {
protected:
    PlayerCombatRailTest()
    {
        // The player starts at (3, 0, 4), away from both the origin and the test targets, so an
        // unwanted move shows up. The steps run before the recorder is attached and therefore
        // leave nothing in its log.
        fixture.AddPlayer(VECTOR3(3.0f, 0.0f, 4.0f));
        fixture.Step(2);
        player = &fixture.Player();
        auto owned = std::make_unique<RecordingModes>();
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards. It is
        // valid only while the player keeps these modes.
        modes = owned.get();
        player->SetGP(std::move(owned));
    }
    TransformObject* AddPoint(uint32_t id, const VECTOR3& at, float yaw)
    {
        auto* object = new TransformObject();
        object->SetID(id);
        object->SetPositionAndRotation(at, VECTOR3(0.0f, yaw, 0.0f));
        fixture.scene.world.AddObjectToWorld(object, true);
        return object;
    }

    PlayerControllerFixture fixture;
    CombatSets sets;
    ScriptedPlayer* player = nullptr;
    RecordingModes* modes = nullptr;
};

// The description of the name (any case) for the weapon's grip first, else the first loaded one of
// the name; a grip of -1 never matches, an unloaded description is never taken.
TEST_F(PlayerCombatRailTest, FindsTheCombatDescriptionByNameAndGrip)
{
    ASSERT_TRUE(fixture.ready);
    // Creation order matters. The unloaded set comes first and matches grip 2, so a search that
    // ignored the loaded flag would return it; anyGrip precedes rifle, so returning rifle for grip
    // 2 shows that grip outranks order. Grip 5 matches none and falls back to anyGrip, the
    // earliest loaded one.
    gpTPCData* unloaded = sets.Make({"Bear", 2, false});
    gpTPCData* anyGrip = sets.Make({"bear", -1, true});
    gpTPCData* rifle = sets.Make({"BEAR", 2, true});
    gpTPCData* wolf = sets.Make({"wolf", 3, true});
    // Null pointers would make the comparisons below meaningless, because a failed lookup also
    // returns null.
    ASSERT_NE(unloaded, nullptr);
    struct Case {
        const char* name;
        int32_t grip;
        gpTPCData* expected;
    };
    const Case cases[] = {
        {"bear", 2, rifle},   {"Bear", 5, anyGrip}, {"bear", -1, anyGrip},
        {"wolf", 3, wolf},    {"deer", 3, nullptr}, {nullptr, 2, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csControllerActorPlayer::FindTPCData(c.name, c.grip), c.expected) << (c.name ? c.name : "null") << c.grip;
}

// With a target the player stands where the target stands, facing its way, and the mode starts
// with it; without one the player (and the animals) go to the origin facing +z.
TEST_F(PlayerCombatRailTest, StartTPCPlacesThePlayerAndStartsTheMode)
{
    ASSERT_TRUE(fixture.ready);
    sets.Make({"bear", -1, true});
    TransformObject* target = AddPoint(60, VECTOR3(5.0f, 0.0f, 9.0f), 1.0f);
    // The set has grip -1, so it is found by name alone, whatever weapon the player holds.
    player->StartTPC(target, {}, "bear", "OnBearDone", true);
    EXPECT_EQ(modes->log, (Log{"prepare bear", "target", "start 0 rail with target", "end OnBearDone"}));
    EXPECT_NEAR(player->GetPosition().x, 5.0f, 1e-4f);
    EXPECT_NEAR(player->GetPosition().z, 9.0f, 1e-4f);
    EXPECT_NEAR(player->GetYaw(), 1.0f, 1e-3f);

    modes->log.clear();
    // The player now stands at (5, 0, 9) with yaw 1 from the first start, so the zeros checked
    // below prove a real move and turn.
    player->StartTPC(nullptr, {}, "bear", nullptr, false);
    EXPECT_EQ(modes->log, (Log{"prepare bear", "no target", "start 0", "end -"}));
    EXPECT_NEAR(player->GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(player->GetPosition().z, 0.0f, 1e-4f);
    EXPECT_NEAR(player->GetYaw(), 0.0f, 1e-4f);
}

// An unknown combat name, no name or no combat mode change nothing.
TEST_F(PlayerCombatRailTest, StartTPCWithoutDescriptionOrModeChangesNothing)
{
    ASSERT_TRUE(fixture.ready);
    sets.Make({"bear", -1, true});
    TransformObject* target = AddPoint(60, VECTOR3(5.0f, 0.0f, 9.0f), 1.0f);
    // Each of these three starts lacks one thing: a known name, a name at all, then the combat
    // mode. A start that got through would log "prepare" and move the player to (5, 0, 9).
    player->StartTPC(target, {}, "deer", "x", false);
    player->StartTPC(target, {}, nullptr, "x", false);
    modes->has_combat = false;
    player->StartTPC(target, {}, "bear", "x", false);
    player->SetTPCFollow(nullptr, 7);
    player->SetTPCFollowEnabled(true);
    EXPECT_TRUE(modes->log.empty());
    EXPECT_NEAR(player->GetPosition().x, 3.0f, 1e-4f);
    EXPECT_NEAR(player->GetPosition().z, 4.0f, 1e-4f);

    // The same kind of setters are now logged, which shows that the silence above came from the
    // absent combat mode.
    modes->has_combat = true;
    player->SetTPCFollow(nullptr, 7);
    player->SetTPCFollowBlend(nullptr, 8);
    player->SetTPCFollowEnabled(false);
    player->SetTPCActivationIsAtKey(true);
    EXPECT_EQ(modes->log, (Log{"follow 7", "follow blend 8", "follow off", "at key"}));
}

// A rail camera gives the target and clears the follow pin; a prefab's pin follows the pin in
// shooting-gallery style; the activation flag defaults to true.
TEST_F(PlayerCombatRailTest, RailModeStartsTowardACameraOrAPin)
{
    ASSERT_TRUE(fixture.ready);
    TransformObject* camera = AddPoint(61, VECTOR3(0.0f, 2.0f, 12.0f), 0.0f);
    // A null activation pointer means the default, true, hence "activate" as the last line.
    // Initialize must come after the target, camera and follow pin are set.
    EXPECT_TRUE(player->StartRailMode(camera, 0.5f, nullptr));
    EXPECT_EQ(modes->log, (Log{"rail: target 12 0.500000 1", "rail: camera", "rail: follow none 4294967295",
                               "rail: initialize", "rail: activate"}));

    modes->log.clear();
    PrefabPosition prefab;
    prefab.SetPositionAndRotation(VECTOR3(0.0f, 0.0f, 7.0f), VECTOR3(0.0f, 0.0f, 0.0f));
    // Passing the address of a false flag overrides the default: the mode is set up fully but ends
    // as "prepared". The pin name reaches the mode as its CRC32.
    const bool prepared = false;
    EXPECT_TRUE(player->StartRailModeAtPin(&prefab, "pin_rail", 1.0f, &prepared));
    EXPECT_EQ(modes->log, (Log{"rail: target 7 1.000000 1", "rail: no camera",
                               "rail: follow prefab " + std::to_string(CalcStringCRC32("pin_rail")),
                               "rail: gallery on", "rail: initialize", "rail: prepared"}));

    modes->log.clear();
    EXPECT_TRUE(player->SetNewRailModeTarget(camera, 2.0f));
    // Calling front() on an empty vector is undefined, so this must stop the test first. Only the
    // first line is compared, leaving the later calls open.
    ASSERT_FALSE(modes->log.empty());
    EXPECT_EQ(modes->log.front(), "rail: from here") << "the new target starts from where the mode is";

    modes->log.clear();
    player->SetZephBuild(true);
    EXPECT_EQ(modes->log, (Log{"rail: gallery off"}));
}

// Stopping ends whichever rail mode is active, and clears its follow pin.
TEST_F(PlayerCombatRailTest, StopRailModeEndsTheActiveOne)
{
    ASSERT_TRUE(fixture.ready);
    player->StopRailMode();
    EXPECT_TRUE(modes->log.empty()) << "neither runs";
    // With only the second mode active, the stop has to look past the inactive first one.
    modes->rail_mp.active = true;
    player->StopRailMode();
    EXPECT_EQ(modes->log, (Log{"rail mp: deactivate", "rail mp: follow none 4294967295"}));
    modes->log.clear();
    modes->rail.active = true;
    // Set again because the previous stop cleared it. With both active, only the first mode's
    // lines are expected: one call ends one mode, and "rail" takes precedence.
    modes->rail_mp.active = true;
    player->StopRailMode();
    EXPECT_EQ(modes->log, (Log{"rail: deactivate", "rail: follow none 4294967295"}));
}

// Without gameplay modes the rail methods answer no.
TEST(PlayerCombatRailNoModes, RailMethodsAnswerNoWithoutTheMode)
{
    // No SetGP call is made here, unlike in the fixture class above, so the player has no recorder
    // to reach.
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(1);
    EXPECT_FALSE(player.StartRailMode(nullptr, 1.0f, nullptr));
    EXPECT_FALSE(player.StartRailModeAtPin(nullptr, "pin", 1.0f, nullptr));
    EXPECT_FALSE(player.SetNewRailModeTarget(nullptr, 1.0f));
    // These two return nothing; the test only requires that they get through without a mode to act
    // on.
    player.StopRailMode();
    player.SetZephBuild(true);
    EXPECT_FALSE(player.IsRailActive());
}

}  // namespace
}  // namespace tvk::test
