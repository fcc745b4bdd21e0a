// Actor properties: the limits of health, stamina and breath; the template's "properties"
// element (and values that are no numbers); the hit-yell limit, the heart-breath loop, lock-aim,
// special-death and hunter-sense sounds; night vision without a HUD; the script class.
#include <cmath>
#include <limits>

#include "actors/BulletCategories.h"
#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "script/GameParams.h"
#include "sound/SoundObject.h"
#include "support/ActorFiles.h"
#include "support/ScriptCases.h"
#include "ActorPropertiesFixture.h"

namespace tvk::test {
namespace {

class ActorPropertiesTest : public ActorPropertiesTestBase {
protected:
    // The actor starts as an AI. Tests that need a local player change the input type before their
    // first call of Properties().
    ActorPropertiesTest() { actor = AddSoundActor(10, INPUT_AI); }
    ~ActorPropertiesTest() override
    {
        // The properties are deleted while the test's parameters and session type are still in
        // force, and then both statics are reset for the next test.
        properties.reset();
        GameParams::ResetStatics();
        SessionManager::ResetSessionType();
    }

    ActorProperties& Properties()
    {
        // The properties are made at the first use, so a test can set the input type, session type
        // or GameParams beforehand. After properties.reset() the next call makes a new object with
        // default values, and references to the old one must not be used.
        if (!properties) properties = std::make_unique<ActorProperties>(actor);
        return *properties;
    }
    bool Parse(const char* text)
    {
        XMLClass document;
        const std::string file = std::string("<?xml version=\"1.0\"?>") + text;
        // A text that is not well-formed XML is reported here, so it is not mistaken for
        // properties that refused a value. The return value tells only what ParseXMLElement said.
        EXPECT_EQ(document.Read(file.c_str(), 0), 0u) << text;
        return Properties().ParseXMLElement(&document);
    }
    static bool Playing(uint32_t id) { return SoundController::GetInstance()->IsSoundPlaying(id); }

    SoundActor* actor = nullptr;
    std::unique_ptr<ActorProperties> properties;
};

// A negative base is raised to 0 and the element still succeeds, whereas a value that is not
// finite fails it. The upper-case text shows that element and attribute names are matched without
// regard to case.
TEST_F(ActorPropertiesTest, TheTemplatesBaseHealthSetsBothValuesAndNeverGoesBelowZero)
{
    struct Case {
        const char* text;
        float base;
    } const cases[] = {
        {"<properties base_health=\"250\"/>", 250.0f},
        {"<properties base_health=\"-5\"/>", 0.0f},
        {"<PROPERTIES BASE_HEALTH=\"80\"/>", 80.0f},
    };
    for (const Case& c : cases) {
        // New properties for each case, so a value left by the case before cannot satisfy the
        // checks.
        properties.reset();
        EXPECT_TRUE(Parse(c.text)) << c.text;
        EXPECT_FLOAT_EQ(Properties().GetBaseHealth(), c.base) << c.text;
        EXPECT_FLOAT_EQ(Properties().GetHealth(), c.base) << c.text;
    }
}

TEST_F(ActorPropertiesTest, ATemplateNumberThatIsNotFiniteFailsTheLoadAndChangesNothing)
{
    // 1e39 is a valid number but lies above the largest float, about 3.4e38, so it has to be
    // refused like a written infinity. The word "many" stands for text with no number in it.
    const char* const cases[] = {
        "<properties base_health=\"nan\"/>",
        "<properties base_health=\"inf\"/>",
        "<properties base_health=\"-inf\"/>",
        "<properties base_health=\"1e39\"/>",
        "<properties base_health=\"many\"/>",
        "<properties base_sprint_stamina=\"nan\"/>",
    };
    for (const char* text : cases) {
        properties.reset();
        EXPECT_FALSE(Parse(text)) << text;
        // The values must still be those of untouched properties: the unset health and a stamina
        // base of 100. A failed attribute may not leave zero or a half-read number behind.
        EXPECT_FLOAT_EQ(Properties().GetBaseHealth(), ActorProperties::kUnsetHealth) << text;
        EXPECT_FLOAT_EQ(Properties().GetBaseSprintStamina(), 100.0f) << text;
        EXPECT_TRUE(std::isfinite(Properties().GetHealth())) << text;
    }
}

TEST_F(ActorPropertiesTest, HealthStaysWithinZeroAndTheBase)
{
    ActorProperties& p = Properties();
    p.SetBaseHealth(250.0f);
    struct Case {
        float set;
        float health;
    } const cases[] = {
        {500.0f, 250.0f},
        {-3.0f, 0.0f},
        {100.0f, 100.0f},
        {std::numeric_limits<float>::quiet_NaN(), 100.0f},
        {std::numeric_limits<float>::infinity(), 100.0f},
    };
    for (const Case& c : cases) {
        p.SetHealth(c.set);
        EXPECT_FLOAT_EQ(p.GetHealth(), c.health) << c.set;
    }
    // The health is 100 here, so a base of 40 has to pull it down to keep it within the range.
    p.SetBaseHealth(40.0f);
    EXPECT_FLOAT_EQ(p.GetHealth(), 40.0f) << "a lower base lowers the health";
    p.SetBaseHealth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(p.GetBaseHealth(), 40.0f);
}

// Multiplayer scales the base, the spending and the recovery by a factor each. In single player
// the plain numbers hold: 100 less 20 is 80, and 10 more makes 90.
TEST_F(ActorPropertiesTest, MultiplayerStaminaIsLargerSpentSlowerAndRecoveredFaster)
{
    struct Case {
        bool multiplayer;
        float base;
        float after_spend;
        float after_recover;
    } const cases[] = {
        {true, 100.0f * ActorProperties::kMultiplayerStaminaBase, 130.0f - 20.0f * ActorProperties::kMultiplayerStaminaSpend,
         130.0f - 20.0f * ActorProperties::kMultiplayerStaminaSpend + 10.0f * ActorProperties::kMultiplayerStaminaRecover},
        {false, 100.0f, 80.0f, 90.0f},
    };
    for (const Case& c : cases) {
        // The session type has to be set before the template is parsed, because the multiplayer
        // factor goes into the base at the moment the base is set.
        SessionManager::SetSessionType(c.multiplayer ? SessionManager::SESSION_CLIENT : SessionManager::SESSION_NONE);
        properties.reset();
        ASSERT_TRUE(Parse("<properties base_sprint_stamina=\"100\"/>"));
        ActorProperties& p = Properties();
        EXPECT_FLOAT_EQ(p.GetBaseSprintStamina(), c.base);
        // The stamina is filled to the scaled base explicitly, so that both cases spend from a
        // full store.
        p.SetSprintStamina(p.GetBaseSprintStamina());
        p.UpdateSprintStamina(-20.0f);
        EXPECT_NEAR(p.GetSprintStamina(), c.after_spend, 1e-4f);
        p.UpdateSprintStamina(10.0f);
        EXPECT_NEAR(p.GetSprintStamina(), c.after_recover, 1e-4f);
    }
}

// Unlike health, a stamina outside its range is dropped and not limited: after 120 and after -1
// the old 100 stays.
TEST_F(ActorPropertiesTest, StaminaOutsideItsRangeIsIgnoredAndABaseOfZeroIsAlwaysFull)
{
    ActorProperties& p = Properties();
    p.SetSprintStamina(120.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStamina(), 100.0f);
    p.SetSprintStamina(-1.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStamina(), 100.0f);
    p.SetSprintStamina(40.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStaminaPercentage(), 40.0f);
    // The current 40 no longer fits a base of 0 and drops to 0. The percentage would then be 0
    // divided by 0, so it is defined as 100, which keeps such an actor from counting as exhausted.
    p.SetBaseSprintStamina(0.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStamina(), 0.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStaminaPercentage(), 100.0f) << "nothing to run out of";
    // Spending with a base of 0 must neither take the stamina below 0 nor disturb the fixed
    // percentage.
    p.UpdateSprintStamina(-5.0f);
    EXPECT_FLOAT_EQ(p.GetSprintStaminaPercentage(), 100.0f);
}

TEST_F(ActorPropertiesTest, SettersRefuseValuesThatAreNotFiniteNumbers)
{
    // The client session is needed for the third bad value: the largest float is finite and turns
    // infinite only when it is multiplied by the multiplayer factor.
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    ActorProperties& p = Properties();
    // Good values go in first, so a refused one can be told from one that was replaced by a
    // default.
    p.SetBaseSprintStamina(50.0f);
    p.SetNightVision(0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float bad : {nan, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()}) {
        p.SetBaseSprintStamina(bad);  // the largest float overflows by the multiplayer factor
        EXPECT_FLOAT_EQ(p.GetBaseSprintStamina(), 50.0f * ActorProperties::kMultiplayerStaminaBase) << bad;
    }
    p.SetNightVision(nan);
    EXPECT_FLOAT_EQ(p.GetNightVision(), 0.5f);
}

TEST_F(ActorPropertiesTest, BreathRunsOutAndRecoversWithinTheHoldTimeAndAHoldTimeOfZeroGivesRatioZero)
{
    // The hold time is set before the properties are made, since new properties start with a full
    // breath, which the ratio of 1 below confirms.
    GameParams::BREATH_HOLD_TIME = 2.0f;
    GameParams::BREATH_RECOVERY_SPEED = 0.5f;
    actors.world.SetTimeDelta(0.5f);
    ActorProperties& p = Properties();
    EXPECT_FLOAT_EQ(p.GetBreathHoldTimeRatio(), 1.0f);
    // False means the breath is being held. One step takes the world's time delta of 0.5 from 2.0
    // and leaves 1.5.
    p.UpdateBreathHoldTime(false);
    EXPECT_FLOAT_EQ(p.GetBreathHoldTime(), 1.5f);
    // Five more steps would take 2.5 from the remaining 1.5. The third reaches 0 and the other two
    // must not go below it.
    for (int i = 0; i < 5; ++i) p.UpdateBreathHoldTime(false);
    EXPECT_FLOAT_EQ(p.GetBreathHoldTime(), 0.0f);
    // Recovery adds the time delta times the recovery speed, 0.5 times 0.5, which is 0.25. Divided
    // by the hold time of 2 that gives a ratio of 0.125.
    p.UpdateBreathHoldTime(true);
    EXPECT_FLOAT_EQ(p.GetBreathHoldTimeRatio(), 0.125f);

    // With a hold time of 0 the ratio would be 0 divided by 0, and it is defined as 0. This is the
    // opposite of the stamina percentage, which is 100 for a base of 0.
    GameParams::BREATH_HOLD_TIME = 0.0f;
    properties.reset();
    EXPECT_FLOAT_EQ(Properties().GetBreathHoldTimeRatio(), 0.0f);
    Properties().UpdateBreathHoldTime(true);
    EXPECT_FLOAT_EQ(Properties().GetBreathHoldTimeRatio(), 0.0f);
}

TEST_F(ActorPropertiesTest, LowStaminaLoopsTheHeartBreathLouderAsItRunsOutAndStopsItFromAQuarter)
{
    ActorProperties& p = Properties();
    p.AddHeartBreathSound(WriteSound("heart", 2.0f).c_str());
    ASSERT_TRUE(Settle());
    // New properties have a stamina of 100 and there is no multiplayer session, so the full 80 is
    // spent and 20 percent remains, below the quarter at which the loop begins.
    p.UpdateSprintStamina(-80.0f);  // 20 %
    const uint32_t id = p.GetHeartBreathSoundID();
    ASSERT_NE(id, ActorProperties::kNoSound);
    ASSERT_TRUE(Playing(id));
    SoundObject* sound = SoundController::GetInstance()->GetSoundObject(id);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsLooped());
    // The volume rises in a straight line from 0 at 25 percent to 100 at 0 percent. At 20 percent
    // it is 20, and at 10 percent it is 60.
    EXPECT_NEAR(sound->GetVolume(), (1.0f - 20.0f / 25.0f) * 100.0f, 1e-3f);
    p.UpdateSprintStamina(-10.0f);  // 10 %: the same loop, louder
    // The same id shows that the running loop is adjusted and no second one started. The sound
    // pointer fetched earlier can therefore be used again for the new volume.
    EXPECT_EQ(p.GetHeartBreathSoundID(), id);
    EXPECT_NEAR(sound->GetVolume(), (1.0f - 10.0f / 25.0f) * 100.0f, 1e-3f);
    // Stamina goes from 10 to exactly 25, so this tests the edge: a quarter already counts as
    // enough, and both the loop and its id must be gone.
    p.UpdateSprintStamina(15.0f);  // 25 %
    EXPECT_EQ(p.GetHeartBreathSoundID(), ActorProperties::kNoSound);
    EXPECT_FALSE(Playing(id));
}

TEST_F(ActorPropertiesTest, OneHitYellPerHalfSecondOfWorldTimeWhateverItsKind)
{
    ActorProperties& p = Properties();
    p.AddLightHitSound(WriteSound("light").c_str());
    p.AddHeavyHitSound(WriteSound("heavy").c_str());
    p.AddDismembermentHitSound(WriteSound("dismember").c_str());
    // The three yells were added by name and need the resources loaded before they can play.
    ASSERT_TRUE(p.LoadResources(0));
    struct Case {
        float time;
        void (ActorProperties::*play)();
        bool plays;
    } const cases[] = {
        {1.0f, &ActorProperties::PlayLightHitYellSound, true},
        {1.2f, &ActorProperties::PlayHeavyHitYellSound, false},
        {1.49f, &ActorProperties::PlayDismembermentHitYellSound, false},
        {1.5f, &ActorProperties::PlayDismembermentHitYellSound, true},
        {1.6f, &ActorProperties::PlayLightHitYellSound, false},
        {2.0f, &ActorProperties::PlayHeavyHitYellSound, true},
    };
    for (const Case& c : cases) {
        actors.world.SetTimeValue(c.time);
        // The actor keeps every played sound in its list, so each case counts just what it has
        // added.
        const size_t before = actor->played.size();
        (p.*c.play)();
        EXPECT_EQ(actor->played.size() - before, c.plays ? 1u : 0u) << "at " << c.time;
    }
}

TEST_F(ActorPropertiesTest, OnlyMoveCameraKeepsTheVoicePlaying)
{
    ActorProperties& p = Properties();
    // The breath loop lasts three seconds so that it is still playing when the later cues are
    // tried. Its upper-case category shows that case is ignored.
    p.LoadLockAimSound(WriteSound("breath_loop", 3.0f).c_str(), "BREATH_LOOP");
    p.LoadLockAimSound(WriteSound("move").c_str(), "move_camera");
    p.LoadLockAimSound(WriteSound("start").c_str(), "start");
    p.LoadLockAimSound(WriteSound("other").c_str(), "voice");
    ASSERT_NE(p.GetLockAimSound(LASC_BREATH_LOOP), nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(p.GetLockAimSound(LASC_END), nullptr) << "no sound for the category";

    p.PlayLockAimSound(LASC_BREATH_LOOP);
    const uint32_t voice = p.GetVoiceSoundID();
    ASSERT_NE(voice, ActorProperties::kNoSound);
    // Moving the camera plays its cue beside the voice, so the id stays and the breath loop goes
    // on.
    p.PlayLockAimSound(LASC_MOVE_CAMERA);
    EXPECT_EQ(p.GetVoiceSoundID(), voice);
    EXPECT_TRUE(Playing(voice));
    // The missing sound has to be noticed before the voice is stopped. Otherwise a category
    // without a sound would silence the breath loop.
    p.PlayLockAimSound(LASC_END);  // no sound: nothing at all
    EXPECT_EQ(p.GetVoiceSoundID(), voice);
    // The start cue stops the voice but does not take its place, so afterwards there is no voice
    // id although a cue was played.
    p.PlayLockAimSound(LASC_START);
    EXPECT_EQ(p.GetVoiceSoundID(), ActorProperties::kNoSound);
    EXPECT_FALSE(Playing(voice));
}

// A hit's code picks the set: 8 plays the genitals' sounds, 9 and 10 both play the neck's. Their
// neighbours 7 and 11 play nothing, which pins both ends of the range.
TEST_F(ActorPropertiesTest, SpecialDeathsPlayTheirSetByTheHitsCode)
{
    ActorProperties& p = Properties();
    const std::string neck = WriteSound("neck");
    const std::string groin = WriteSound("groin");
    p.AddSpecialDeathSound(ActorProperties::SFX_ASDS_NECK, neck.c_str());
    p.AddSpecialDeathSound(ActorProperties::SFX_ASDS_GENITALS, groin.c_str());
    // The sets are numbered 0 and 1, so 2 belongs to none. The call must be harmless, and the
    // resources have to load all the same.
    p.AddSpecialDeathSound(2, WriteSound("nowhere").c_str());
    ASSERT_TRUE(p.LoadResources(0));
    ASSERT_TRUE(Settle());
    struct Case {
        int32_t code;
        const char* path;  // null: nothing plays
    } const cases[] = {
        {8, groin.c_str()}, {9, neck.c_str()}, {10, neck.c_str()}, {7, nullptr}, {11, nullptr}, {0, nullptr},
    };
    for (const Case& c : cases) {
        DamageInfo hit;
        hit.SetSpecialHit(c.code);
        const size_t before = actor->played.size();
        p.PlaySpecialDeathSound(hit);
        if (!c.path) {
            EXPECT_EQ(actor->played.size(), before) << c.code;
            EXPECT_EQ(p.GetVoiceSoundID(), ActorProperties::kNoSound) << c.code;
            continue;
        }
        // This check has to stop the test when it fails, because back() on the next line must not
        // be called on an empty list.
        ASSERT_EQ(actor->played.size(), before + 1) << c.code;
        EXPECT_EQ(actor->played.back()->GetWaveCRC(), SoundController::GetSoundCRC(c.path)) << c.code;
        EXPECT_TRUE(Playing(p.GetVoiceSoundID())) << c.code;
    }
}

TEST_F(ActorPropertiesTest, UnloadingDeletesTheLoadedSetsAndKeepsTheNames)
{
    ActorProperties& p = Properties();
    p.AddDeathSound(WriteSound("die").c_str());
    // A name whose file is missing is still recorded. Loading then skips it and reports success,
    // so one bad name does not cost the actor its other sounds.
    p.AddDeathSound("sounds\\actors\\missing.xbw");
    EXPECT_EQ(p.GetDeathSounds().GetCount(), 0) << "names are loaded with the resources";
    ASSERT_TRUE(p.LoadResources(0));
    EXPECT_EQ(p.GetDeathSounds().GetCount(), 1) << "a sound that does not load is not added";
    const int32_t handles = Sound::GetAllSounds().GetCount();
    EXPECT_TRUE(p.UnloadResources());
    EXPECT_EQ(p.GetDeathSounds().GetCount(), 0);
    // One of the two names gave a handle, so unloading must free exactly one. Clearing the list
    // without deleting its sound would leave this count unchanged.
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), handles - 1);
    EXPECT_EQ(p.GetDeathSoundNames().size(), 2u);
    // The two names that were kept are what makes a second load possible without reading the
    // template again.
    EXPECT_TRUE(p.LoadResources(0));
}

TEST_F(ActorPropertiesTest, HunterSenseSoundsAreMatchedByCategoryAndTheLoopLoops)
{
    ActorProperties& p = Properties();
    const std::string loop = WriteSound("hs_loop");
    // Categories are matched without regard to case, as "On" shows, and these sounds are there at
    // once, with no call of LoadResources. The word "voice" lies outside the three categories
    // checked below.
    p.LoadHSSound(WriteSound("hs_on").c_str(), "On");
    p.LoadHSSound(loop.c_str(), "loop");
    p.LoadHSSound(WriteSound("hs_voice").c_str(), "voice");
    p.LoadHSSound("sounds\\actors\\missing.xbw", "off");
    ASSERT_NE(p.GetHSSound(ActorProperties::HSS_ON), nullptr);
    ASSERT_NE(p.GetHSSound(ActorProperties::HSS_LOOP), nullptr);
    // Looping follows the category and not the file: the sound under "loop" is set to loop, the
    // one under "on" is not.
    EXPECT_TRUE(p.GetHSSound(ActorProperties::HSS_LOOP)->GetLooped());
    EXPECT_FALSE(p.GetHSSound(ActorProperties::HSS_ON)->GetLooped());
    EXPECT_EQ(p.GetHSSound(ActorProperties::HSS_OFF), nullptr);
    // A failed load keeps the category's sound.
    p.LoadHSSound("sounds\\actors\\missing.xbw", "loop");
    // The new sound must have loaded before the old one is given up. The CRC shows that the
    // pointer still leads to the first wave.
    ASSERT_NE(p.GetHSSound(ActorProperties::HSS_LOOP), nullptr);
    EXPECT_EQ(p.GetHSSound(ActorProperties::HSS_LOOP)->GetWaveCRC(), SoundController::GetSoundCRC(loop.c_str()));
}

TEST_F(ActorPropertiesTest, HunterSenseFollowsTheTitleAndTimesTheLoopByTheOnSound)
{
    RecordingGameHost host;
    actor->setInputType(ControllableObject::kFirstLocalPlayer);
    ActorProperties& p = Properties();
    p.LoadHSSound(WriteSound("hs_on", 1.0f).c_str(), "on");
    ASSERT_TRUE(Settle());
    // While the host's title has no hunter sense, turning it on must change no state and make no
    // call to the host.
    host.hunter_sense = false;
    p.TurnOnHS();
    EXPECT_FALSE(p.IsTurnedOnHS());
    EXPECT_TRUE(host.calls.empty());
    host.hunter_sense = true;
    p.TurnOnHS();
    EXPECT_TRUE(p.IsTurnedOnHS());
    EXPECT_TRUE(host.Called("TurnOnHunterSense"));
    // The start timer gets the length of the "on" sound, so the loop can follow when that sound is
    // over.
    EXPECT_NEAR(p.GetHSStartTimer(), p.GetHSSound(ActorProperties::HSS_ON)->GetLength(), 1e-4f);
    // The comparison above would also pass if both values were 0, so the timer must be shown to be
    // positive as well.
    EXPECT_GT(p.GetHSStartTimer(), 0.0f);
    p.TurnOffHS();
    EXPECT_FALSE(p.IsTurnedOnHS());
    EXPECT_TRUE(host.Called("TurnOffHunterSense"));
}

// A negative value means that the actor has no night vision, and zero or more that it has. Each
// case then asks for a switch, which without a HUD must do nothing and send the actor no event.
TEST_F(ActorPropertiesTest, NightVisionIsNeverSwitchedWithoutAHud)
{
    ActorProperties& p = Properties();
    struct Case {
        float night_vision;
        bool set;
        bool on;
    } const cases[] = {
        {-1.0f, true, true}, {-1.0f, false, false}, {0.5f, true, true}, {0.5f, true, false}, {0.5f, false, false},
    };
    for (const Case& c : cases) {
        p.SetNightVision(c.night_vision);
        EXPECT_EQ(p.HasNightVision(), c.night_vision >= 0.0f);
        p.NightVisionSwitch(c.set, c.on);
    }
    EXPECT_EQ(p.GetHud(), nullptr);
    EXPECT_TRUE(actor->events.empty());
}

TEST_F(ActorPropertiesTest, CanPlayHitAnimWaitsForTheCategorysTimer)
{
    ActorCachesScope caches;
    rig.harness().roots.data().write("bullets.def",
                                     "#Bullets\n{\nRifle = Rifle_Params;\n}\n#Rifle_Params\n{\nNo_hit_anim_time = 0.7;\n}\n");
    ActorProperties& p = Properties();
    p.LoadBulletCategories("bullets.def", "Bullets");
    ASSERT_NE(p.GetBulletCategories(), nullptr);
    // The first hit is allowed and starts the timer with the category's 0.7 seconds. No time
    // passes before the second call with the same category, so that one is refused.
    EXPECT_TRUE(p.CanPlayHitAnim("Rifle"));
    EXPECT_FLOAT_EQ(p.GetNoHitAnimTimer(), 0.7f);
    EXPECT_FALSE(p.CanPlayHitAnim("Rifle"));
    // Without a category the running timer is not consulted. The general switch comes before that:
    // once it is off, even a hit with no category is refused.
    EXPECT_TRUE(p.CanPlayHitAnim(nullptr)) << "no category: always";
    p.SetEnablePlayHitAnim(false);
    EXPECT_FALSE(p.CanPlayHitAnim(nullptr));
}

TEST_F(ActorPropertiesTest, TheDemoTemplatesGiveEachKindOfActorItsHealthTablesAndSounds)
{
    ActorCachesScope caches;
    WriteDemoActorFiles(rig.harness().roots.data());
    // These waves must exist before the template is parsed, since the pickup, hunter-sense and
    // lock-aim sounds are loaded while it is read. The death sounds need no files here, because
    // only their names are counted.
    for (const char* name : {"player_hs_on", "player_hs_off", "player_hs_loop", "player_breath", "pickup"})
        WriteSound(name);
    // The template parser asks this reader for the kind of actor and hands it the class elements,
    // which it passes on to the properties.
    struct Reader final : TemplateElementReader {
        Reader(ActorProperties& p, int32_t kind) : properties(p), kind(kind) {}
        int32_t TemplateControlKind() const override { return kind; }
        // The parse stands to the left of &&, so later elements are still read after one has
        // failed, while ok stays false from the first failure on.
        void ReadClassElement(XMLElement& element) override { ok = properties.ParseXMLElement(&element) && ok; }
        ActorProperties& properties;
        int32_t kind;
        bool ok = true;
    };
    struct Case {
        const char* file;
        int32_t kind;
        float base_health;
        size_t death_sounds;
        bool cues;  // hunter-sense and lock-aim sounds
    } const cases[] = {
        {kDemoSoldierTemplate, INPUT_AI, 100.0f, 2, false},
        {kDemoPlayerTemplate, ControllableObject::kFirstLocalPlayer, 250.0f, 1, true},
    };
    for (const Case& c : cases) {
        // The kind is set before new properties are made, because they depend on it from their
        // construction. The reader keeps a reference to them, so it too has to be made after the
        // reset.
        actor->setInputType(c.kind);
        properties.reset();
        Reader reader(Properties(), c.kind);
        ASSERT_TRUE(ParseTemplateFile(c.file, reader)) << c.file;
        EXPECT_TRUE(reader.ok) << c.file;
        EXPECT_FLOAT_EQ(Properties().GetBaseHealth(), c.base_health) << c.file;
        EXPECT_NE(Properties().GetDamageZones(), nullptr) << c.file;
        EXPECT_NE(Properties().GetBulletCategories(), nullptr) << c.file;
        EXPECT_EQ(Properties().GetDeathSoundNames().size(), c.death_sounds) << c.file;
        // The result must exceed the 10 that went in, which shows that the table's entry for the
        // head was found and raises the damage.
        EXPECT_GT(Properties().GetDamageFromDamageZone(CalcStringCRC32("Head"), 100.0f, 10.0f), 10.0f) << c.file;
        EXPECT_NE(Properties().GetPickuItemSound(), nullptr) << c.file;
        // Both templates are held to the same list: the player's must give all three sounds and
        // the soldier's none of them.
        for (const int32_t kind : {ActorProperties::HSS_ON, ActorProperties::HSS_OFF, ActorProperties::HSS_LOOP})
            EXPECT_EQ(Properties().GetHSSound(kind) != nullptr, c.cues) << c.file << " " << kind;
        EXPECT_EQ(Properties().GetLockAimSound(LASC_BREATH_LOOP) != nullptr, c.cues) << c.file;
        if (c.cues) {
            EXPECT_TRUE(Properties().GetHSSound(ActorProperties::HSS_LOOP)->GetLooped());
        }
    }
}

// The actor's zone slots answer from the properties it owns: the inner-zone ray and the
// hunter-sense glow find the heart through them.
TEST_F(ActorPropertiesTest, TheActorAnswersItsZonesFromThePropertiesItOwns)
{
    ActorCachesScope caches;
    WriteDemoActorFiles(rig.harness().roots.data());
    // An actor without properties must answer both questions with null and not follow a missing
    // pointer.
    EXPECT_EQ(actor->GetInnerDamageZonesList(), nullptr);
    EXPECT_EQ(actor->GetDamageZoneParams(CalcStringCRC32("Head")), nullptr);
    auto* owned = new ActorProperties(actor);
    owned->LoadDamageZones(kDemoDamageZonesFile, "Human_Zones");
    // The actor owns the properties from here on. The plain pointer is kept only to compare
    // answers while they are still attached.
    actor->SetActorProperties(owned);
    const SimpleListDynamic<uint32_t, 4, 0>* inner = actor->GetInnerDamageZonesList();
    ASSERT_NE(inner, nullptr);
    // The count is checked before the first entry is read, and it also fixes that the heart is the
    // table's single inner zone.
    ASSERT_EQ(inner->GetCount(), 1);
    const DamageZonesParams* heart = actor->GetDamageZoneParams((*inner)[0]);
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->inner_zone_type, DZT_HEART);
    EXPECT_TRUE(actor->HasInnerDamageZones());
    const DamageZonesParams* head = actor->GetDamageZoneParams(CalcStringCRC32("Head"));
    ASSERT_NE(head, nullptr);
    EXPECT_FALSE(head->inner);
    // The pointers are equal, so the actor passes on the entry of its properties and keeps no copy
    // of its own.
    EXPECT_EQ(head, owned->GetDamageZoneParams(CalcStringCRC32("Head")));
    // Taking the properties away ends the use of owned, inner, heart and head. The actor must
    // answer null again, so it may not remember the old list.
    actor->SetActorProperties(nullptr);
    EXPECT_EQ(actor->GetInnerDamageZonesList(), nullptr);
}

TEST_F(ActorPropertiesTest, TheLocalPlayersPropertiesAreKnownClassWideAndOnlyItsCuesPlay)
{
    struct Case {
        int32_t kind;
        bool local;
    } const cases[] = {
        {INPUT_AI, false}, {INPUT_REMOTE_PLAYER, false}, {ControllableObject::kFirstLocalPlayer, true},
        {ControllableObject::kLastLocalPlayer, true},
    };
    // Each round sets the kind first and then makes new properties. The two ends of the local
    // players' range are both tried, as are an AI and a remote player, which must leave the
    // class-wide pointer null.
    for (const Case& c : cases) {
        actor->setInputType(c.kind);
        properties.reset();
        ActorProperties& p = Properties();
        EXPECT_EQ(ActorProperties::getPlayerAP(), c.local ? &p : nullptr) << c.kind;
        // A wave of its own: the controller starts one wave once per frame.
        const std::string aim = WriteSound("far_aim_" + std::to_string(c.kind));
        p.AddESRSound(aim.c_str(), "FAR_AIM");
        // The word "near" names no category, so this second sound is dropped and the set for far
        // aim holds one sound and not two.
        p.AddESRSound(aim.c_str(), "near");
        ASSERT_TRUE(Settle());
        EXPECT_EQ(p.GetESRSounds(ESRSC_FAR_AIM).GetCount(), 1);
        EXPECT_EQ(p.GetESRSounds(ESRSC_FAR_SHOOT).GetCount(), 0);
        // The sound is loaded for each kind of actor, but the cue is heard only when the
        // properties belong to a local player.
        p.PlayESRSound(ESRSC_FAR_AIM);
        EXPECT_EQ(p.IsPlayingESRSound(), c.local) << c.kind;
        // For a local player the far-aim cue is still playing at this point, so the call with an
        // empty set has to stop it as well as start nothing.
        p.PlayESRSound(ESRSC_FAR_SHOOT);
        EXPECT_FALSE(p.IsPlayingESRSound()) << "an empty set plays nothing";
    }
    // The last case was a local player, so the class-wide pointer was set. It has to be cleared
    // with the object, or it would point to deleted properties.
    properties.reset();
    EXPECT_EQ(ActorProperties::getPlayerAP(), nullptr) << "cleared with the properties";
}

TEST_F(ActorPropertiesTest, TheScriptClass)
{
    ScriptTestState state;
    // The script works on the fixture's own object. The script state is local to this test and
    // goes before the fixture deletes the properties, so "ap" does not outlive what it names.
    ScriptBinding<ActorProperties>::Push(state.L(), &Properties(), false);
    lua_setglobal(state.L(), "ap");
    // The base of 300 leaves room for the script's health of 120, which would otherwise be cut to
    // the base.
    Properties().SetBaseHealth(300.0f);
    // The cases share one object and build on each other, so their order counts. Setting the base
    // to 100 lowers the health of 120 left by the case before, and the last case stores 7 and then
    // fails, so the 7 must remain.
    static const ScriptCase kCases[] = {
        {"return ActorProperties.SFX_ASDS_NECK, ActorProperties.SFX_ASDS_GENITALS", true, "0, 1"},
        {"ap.Health = 120 return ap.Health", true, "120"},
        {"ap.BaseHealth = 100 return ap.Health", true, "100"},
        {"ap.PlayAnimSpecialDeath = true ap.EnablePlayHitAnim = false "
         "return ap.PlayAnimSpecialDeath, ap.EnablePlayHitAnim",
         true, "true, false"},
        {"return ap:GetHud()", true, "nil"},
        {"ap:SetBreathSwayAmplitude(0.5, 0.25) return 1", true, "1"},
        {"ap.Health = 'x'", false, "setHealth: Wrong parameter, expected float!"},
        {"ap.BaseHealth = {}", false, "setBaseHealth: Wrong parameter, expected float!"},
        {"ap.BaseSprintStamina = true", false, "setBaseSprintStamina: Wrong parameter, expected float!"},
        {"ap.DismembermentParticle = {}", false, "setDismembermentParticle: Wrong parameter, expected string!"},
        {"ap.PlayAnimSpecialDeath = 1", false, "setPlayAnimSpecialDeath: Wrong parameter, expected bool!"},
        {"ap.EnablePlayHitAnim = 'yes'", false, "setEnablePlayHitAnim: Wrong parameter, expected bool!"},
        {"ap.NightVision = 'on'", false, "setNightVision: Wrong parameter, expected float!"},
        {"ap:AddLightHitSound()", false, "AddLightHitSound: Wrong parameter, expected string!"},
        {"ap:AddHeavyHitSound({})", false, "AddHeavyHitSound: Wrong parameter, expected string!"},
        {"ap:AddDismembermentHitSound(nil)", false, "AddDismembermentHitSound: Wrong parameter, expected string!"},
        {"ap:AddDeathSound(true)", false, "AddDeathSound: Wrong parameter, expected string!"},
        {"ap:AddSpecialDeathSound(1)", false,
         "AddSpecialDeathSound: Wrong number of parameters, expected 2 parameters (int, string)!"},
        {"ap:AddSpecialDeathSound('a', 'b')", false, "AddSpecialDeathSound: Wrong 1. parameter, expected int!"},
        {"ap:AddSpecialDeathSound(1, {})", false, "AddSpecialDeathSound: Wrong 2. parameter, expected string!"},
        {"ap:AddHeartBreathSound()", false, "AddHeartBreathSound: Wrong parameter, expected string!"},
        {"ap:AddLastStandSound()", false, "AddLastStandSound: Wrong parameter, expected string!"},
        {"ap:LoadDropItemSound()", false, "LoadDropItemSound: Wrong parameter, expected string!"},
        {"ap:LoadPickupItemSound()", false, "LoadPickupItemSound: Wrong parameter, expected string!"},
        {"ap:LoadDamageZones('a')", false,
         "LoadDamageZones: Wrong number of parameters, expected 2 parameters (string, string)!"},
        {"ap:LoadDamageZones({}, 'b')", false, "LoadDamageZones: Wrong 1. parameter, expected string!"},
        {"ap:LoadDamageZones('a', {})", false, "LoadDamageZones: Wrong 2. parameter, expected string!"},
        {"ap:LoadBulletCategories('a', 'b', 'c')", false,
         "LoadBulletCategories: Wrong number of parameters, expected 2 parameters (string, string)!"},
        {"ap:LoadBulletCategories(true, 'b')", false, "LoadBulletCategories: Wrong 1. parameter, expected string!"},
        {"ap:LoadBulletCategories('a', false)", false, "LoadBulletCategories: Wrong 2. parameter, expected string!"},
        {"ap:SetBreathSwayAmplitude(1)", false,
         "SetBreathSwayAmplitude: Wrong number of parameters, expected 2 parameters (float, float)!"},
        {"ap.Health = 7 ap.Health = 'x'", false, "setHealth: Wrong parameter, expected float!"},
    };
    ExpectScriptCases(state, kCases);
    // The failed calls changed nothing.
    EXPECT_FLOAT_EQ(Properties().GetHealth(), 7.0f);
    // The base is still the 100 set by the third case: the later attempt to assign a table was
    // refused before anything was stored.
    EXPECT_FLOAT_EQ(Properties().GetBaseHealth(), 100.0f);
    EXPECT_TRUE(Properties().GetDeathSoundNames().empty());
    // Both parts come from the one valid call. The later call with a single argument fails on the
    // number of parameters and must not change the first part to 1.
    EXPECT_FLOAT_EQ(Properties().GetBreathSwayAmplitude().x, 0.5f);
    EXPECT_FLOAT_EQ(Properties().GetBreathSwayAmplitude().y, 0.25f);
    // A script had set this to false, and the refused 'yes' must not turn it on again. The same
    // goes for night vision, which the text 'on' must not switch to a value of zero or more.
    EXPECT_FALSE(Properties().GetEnablePlayHitAnim());
    EXPECT_FALSE(Properties().HasNightVision());
}

}  // namespace
}  // namespace tvk::test
