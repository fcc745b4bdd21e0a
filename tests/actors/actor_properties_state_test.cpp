// The properties' saved records through the world's checkpoint (the base record and the local
// player's single-player block), records cut at every byte and values that are not numbers, and
// the teardown of the sounds the properties own.
#include <cstring>
#include <limits>

#include "actors/ActorProperties_SPBase.h"
#include "script/GameParams.h"
#include "support/CheckpointFixture.h"
#include "support/SavedPart.h"
#include "ActorPropertiesFixture.h"

namespace tvk::test {
namespace {

// Saves its properties after its own block, as the actors of the game do.
class PropertiesActor : public SoundActor {
public:
    // The actor's own block goes first and the properties' record follows it, so LoadState has to
    // read in the same order. If the first part fails, the && skips the second and the whole save
    // reports failure.
    bool SaveState(scStream& stream) override
    {
        return SoundActor::SaveState(stream) && GetActorProperties()->SaveState(stream);
    }
    bool LoadState(scStream& stream) override
    {
        return SoundActor::LoadState(stream) && GetActorProperties()->LoadState(stream);
    }
    using SoundActor::SaveState;
    using SoundActor::LoadState;
};

class PropertiesStateTest : public ActorPropertiesTestBase {
protected:
    // GameParams is static state shared by the whole test program, so it is put back here for the
    // tests that run afterwards.
    ~PropertiesStateTest() override { GameParams::ResetStatics(); }

    // A world with a soldier (plain properties) and the local player (single-player ones).
    PropertiesActor* Add(uint32_t id, int32_t kind, bool single_player)
    {
        auto* actor = new PropertiesActor();
        actor->SetID(id);
        // The kind is set before the properties are made, because properties made for a local
        // player's kind are already known class-wide right after their construction.
        actor->setInputType(kind);
        // The flag decides the real type of the properties. The static_cast to
        // ActorProperties_SPBase in the checkpoint test relies on the player having been added
        // with true.
        actor->SetActorProperties(single_player ? new ActorProperties_SPBase(actor) : new ActorProperties(actor));
        actors.world.AddObjectToWorld(actor, true);
        return actor;
    }
    // This is a separate step and not part of the constructor, so a test can first change the
    // host, as the checkpoint test does with the difficulty.
    void Build()
    {
        soldier = Add(1, INPUT_AI, false);
        player = Add(2, ControllableObject::kFirstLocalPlayer, true);
        actors.world.AddPlayer(player);
    }

    RecordingGameHost host;
    PropertiesActor* soldier = nullptr;
    PropertiesActor* player = nullptr;
};

// The test saves both actors, changes their values, loads the image into the same world and
// expects the saved values back. The player's health is the exception, because loading adds to it
// by difficulty.
TEST_F(PropertiesStateTest, TheCheckpointRestoresHealthBaseHealthNightVisionAndThePlayersBlock)
{
    host.difficulty = 2;
    Build();
    ActorProperties* s = soldier->GetActorProperties();
    auto* p = static_cast<ActorProperties_SPBase*>(player->GetActorProperties());
    // The base is set before the health, since SetHealth limits the health to the base of that
    // moment.
    s->SetBaseHealth(120.0f);
    s->SetHealth(33.5f);
    s->SetNightVision(0.75f);
    p->SetBaseHealth(250.0f);
    p->SetHealth(100.0f);
    p->SetHealthRegeneration(false);
    p->ShowHealthProgress(true);
    const std::vector<uint8_t> image = SaveCheckpoint(actors.world);
    ASSERT_FALSE(image.empty());

    // Lowering the base to 10 also pulls the health down from 33.5 to 10. The load can bring back
    // 33.5 only if the saved base of 120 is in force before the health is limited.
    s->SetBaseHealth(10.0f);
    s->SetNightVision(-1.0f);
    p->ResetProperties();
    p->SetHealth(5.0f);
    ASSERT_TRUE(LoadCheckpoint(actors.world, image));
    EXPECT_FLOAT_EQ(s->GetBaseHealth(), 120.0f);
    EXPECT_FLOAT_EQ(s->GetHealth(), 33.5f);
    EXPECT_FLOAT_EQ(s->GetNightVision(), 0.75f);
    // A load that succeeds leaves a tick other than zero, while the test with the bad numbers
    // expects zero after loads that fail.
    EXPECT_NE(s->GetLoadTick(), 0u);
    EXPECT_FLOAT_EQ(p->GetBaseHealth(), 250.0f);
    // The saved 100 comes back with the addition for difficulty 2. The base of 250 leaves room
    // above 100, so the limit does not hide the added amount.
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f + ActorProperties_SPBase::kLoadHealthHardest);
    EXPECT_FALSE(p->GetHealthRegeneration());
    EXPECT_TRUE(p->GetShowHealthProgress());
}

TEST_F(PropertiesStateTest, ARecordCutAtAnyByteFailsTheLoad)
{
    Build();
    for (PropertiesActor* actor : {soldier, player}) {
        ActorProperties* properties = actor->GetActorProperties();
        properties->SetBaseHealth(90.0f);
        bool ok = false;
        const SavedPart part = SavePart([&](scStream& stream) { return properties->SaveState(stream); }, &ok);
        ASSERT_TRUE(ok);
        // The uncut record has to load first. Otherwise the failures below could come from
        // something other than the cut.
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return properties->LoadState(stream); }));
        SavedPart flagless = part;
        // The sizes run from the empty record up to one byte short of the whole, so a cut inside a
        // value is tried as well as one between two values.
        for (size_t size = 0; size < part.data.size(); ++size) {
            const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(size));
            // The flags are passed on whole from the part and the bytes alone are cut, so each
            // failure is due to missing bytes.
            EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return properties->LoadState(stream); }))
                << "cut at " << size;
        }
        if (actor == player) {
            // The player's flags gone: the block is short too.
            flagless.flags.clear();
            // Flags are kept apart from the bytes, so their loss needs its own check. List and
            // count are cleared together, which leaves a record with no flags and not one whose
            // count disagrees with its list.
            flagless.flag_count = 0;
            EXPECT_FALSE(LoadPart(flagless, [&](scStream& stream) { return properties->LoadState(stream); }));
        }
    }
}

TEST_F(PropertiesStateTest, ASavedValueThatIsNotANumberFailsTheLoadAndChangesNothing)
{
    Build();
    ActorProperties* s = soldier->GetActorProperties();
    s->SetBaseHealth(80.0f);
    s->SetHealth(60.0f);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return s->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // The sizes are unsigned, so subtracting 12 from a shorter record would wrap to a huge offset.
    // The check stops the test before that.
    ASSERT_GE(part.data.size(), 12u);
    // The record ends with three floats of four bytes each. Health lies at this offset and base
    // health four bytes later; field 2 starts at offset 8 and ends exactly at the record's end.
    const size_t values = part.data.size() - 12;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int field = 0; field < 3; ++field) {
        for (const float value : bad) {
            // Each round starts from a fresh copy, so a single field is bad at a time and the two
            // others are still good.
            std::vector<uint8_t> data = part.data;
            std::memcpy(&data[values + size_t(field) * 4], &value, 4);
            EXPECT_FALSE(LoadPart(part, data, [&](scStream& stream) { return s->LoadState(stream); })) << field;
            // The old values must survive even when the bad float is the last of the three, so the
            // load has to check all of them before it stores one.
            EXPECT_FLOAT_EQ(s->GetHealth(), 60.0f);
            EXPECT_FLOAT_EQ(s->GetBaseHealth(), 80.0f);
            // Zero can be expected here because no load has succeeded in this test. An uncorrupted
            // load added before this loop would break the check.
            EXPECT_EQ(s->GetLoadTick(), 0u);
        }
    }
}

// A finite value outside its range is corrected and the load succeeds, unlike NaN or infinity,
// which fail it. With a saved health of 10 and a base of -5, the base becomes 0 and the health
// then has to follow it down to 0.
TEST_F(PropertiesStateTest, SavedValuesPassTheSettersLimits)
{
    Build();
    ActorProperties* s = soldier->GetActorProperties();
    struct Case {
        float health;
        float base;
        float loaded_health;
        float loaded_base;
    } const cases[] = {
        {500.0f, 100.0f, 100.0f, 100.0f},
        {-20.0f, 100.0f, 0.0f, 100.0f},
        {10.0f, -5.0f, 0.0f, 0.0f},
    };
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return s->SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    const size_t values = part.data.size() - 12;
    for (const Case& c : cases) {
        std::vector<uint8_t> data = part.data;
        std::memcpy(&data[values], &c.health, 4);
        std::memcpy(&data[values + 4], &c.base, 4);
        ASSERT_TRUE(LoadPart(part, data, [&](scStream& stream) { return s->LoadState(stream); }));
        EXPECT_FLOAT_EQ(s->GetHealth(), c.loaded_health) << c.health << " / " << c.base;
        EXPECT_FLOAT_EQ(s->GetBaseHealth(), c.loaded_base) << c.health << " / " << c.base;
    }
}

// The level's teardown deletes every level sound; properties that go after it still delete their
// own sounds, once.
TEST_F(PropertiesStateTest, TheLevelsSoundTeardownLeavesThePropertiesSoundsToThem)
{
    SoundActor* actor = AddSoundActor(5, ControllableObject::kFirstLocalPlayer);
    // The count is taken after the actor was added, so the later differences come from the
    // properties' sounds alone.
    const int32_t before = Sound::GetAllSounds().GetCount();
    const std::string pickup = WriteSound("pickup");
    // The test holds the properties itself and does not hand them to the actor, so that it can
    // delete them after the level's sounds are gone.
    auto properties = std::make_unique<ActorProperties>(actor);
    properties->LoadPickupItemSound(pickup.c_str());
    properties->LoadDropItemSound(WriteSound("drop").c_str());
    properties->LoadLockAimSound(WriteSound("aim").c_str(), "start");
    properties->LoadHSSound(WriteSound("hs").c_str(), "on");
    properties->AddHeartBreathSound(WriteSound("heart").c_str());
    properties->AddESRSound(WriteSound("esr").c_str(), "far_aim");
    properties->AddDeathSound(WriteSound("die").c_str());
    // The death sound was recorded by name only and gets its handle here. Without this call the
    // count below would be one short of seven.
    ASSERT_TRUE(properties->LoadResources(0));
    ASSERT_NE(properties->GetPickuItemSound(), nullptr);
    const int32_t owned = Sound::GetAllSounds().GetCount();
    ASSERT_EQ(owned, before + 7);

    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);  // what the world's destruction does to level sounds
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), owned) << "none of them was the level's";
    // This reads through the stored pointer after the teardown, so it checks that the handle is
    // still the pickup sound and not just that the count is right.
    EXPECT_EQ(properties->GetPickuItemSound()->GetWaveCRC(), SoundController::GetSoundCRC(pickup.c_str()));
    properties.reset();
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), before);
}

// The seeds of the two save-block fuzz targets are records these properties save.
TEST_F(PropertiesStateTest, TheFuzzCorporaHoldSavedRecords)
{
    Build();
    // Both records are given values of their own before saving, so the seeds do not hold plain
    // defaults.
    soldier->GetActorProperties()->SetBaseHealth(120.0f);
    soldier->GetActorProperties()->SetNightVision(0.5f);
    player->GetActorProperties()->SetBaseHealth(250.0f);
    player->GetActorProperties()->SetHealth(40.0f);
    player->GetActorProperties()->SetHealthRegeneration(false);
    struct Seed {
        const char* target;
        const char* name;
        PropertiesActor* actor;
    } const seeds[] = {
        {"actor_properties_state", "soldier.bin", soldier},
        {"actor_sp_state", "player.bin", player},
    };
    for (const Seed& seed : seeds) {
        bool ok = false;
        ActorProperties* properties = seed.actor->GetActorProperties();
        const SavedPart part = SavePart([&](scStream& stream) { return properties->SaveState(stream); }, &ok);
        ASSERT_TRUE(ok);
        const std::vector<uint8_t> bytes = EncodeSavedPart(part);
        // The bytes that SyncSeedFile gives back must equal those just encoded, so a change to the
        // saved layout shows up here when the two differ.
        EXPECT_EQ(SyncSeedFile(seed.target, seed.name, bytes), bytes) << seed.name;
        SavedPart decoded;
        ASSERT_TRUE(DecodeSavedPart(bytes.data(), bytes.size(), decoded));
        // The decoded seed must be a record that loads. This comes after the encoding because
        // loading can raise the player's health, which would change the bytes.
        EXPECT_TRUE(LoadPart(decoded, [&](scStream& stream) { return properties->LoadState(stream); })) << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
