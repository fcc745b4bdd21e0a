// The save blocks of birds and spawners: a spawner's living birds come back from its block and
// save the same bytes again; a cut block fails; restored points and clips are checked; the fuzz
// seeds follow the savers.
#include <gtest/gtest.h>

#include <cstring>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "files/XMLClass.h"
#include "foundation/scStream.h"
#include "gameplay/objects/BirdFixture.h"

namespace tvk::test {
namespace {

class BirdStateTest : public ::testing::Test {
protected:
    // A spawner with two living birds in flight and one dead one.
    RecordingBirdSpawner* Flock()
    {
        RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 1.0f, 0.0f));
        point = fixture.AddPoint(VECTOR3(0.0f, 5.0f, 40.0f), 2.0f);
        BirdFixture::Link(*spawner, *point);
        spawner->Spawn(3, 0.0f);
        spawner->SetShootingGalleryScore(9);
        fixture.Step(6);
        DamageInfo hit;
        hit.SetDamage(5.0f);
        spawner->GetLiveBirds()[2]->DoDamage(hit);
        return spawner;
    }
    static SavedPart Save(BirdSpawner& spawner, bool* ok = nullptr)
    {
        return SavePart([&](scStream& s) { return spawner.SaveState(s); }, ok);
    }

    BirdFixture fixture;
    BirdPoint* point = nullptr;
};

TEST_F(BirdStateTest, ASpawnerSavesItsLivingBirdsAndRestoresThemByteForByte)
{
    RecordingBirdSpawner* spawner = Flock();
    bool saved = false;
    const SavedPart part = Save(*spawner, &saved);
    ASSERT_TRUE(saved);

    RecordingBirdSpawner* restored = fixture.AddSpawner(VECTOR3(0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return restored->LoadState(s); }));
    ASSERT_EQ(restored->GetBirdsCount(), 2) << "the dead bird is not saved";
    for (int i = 0; i < 2; ++i) {
        Bird* before = spawner->GetLiveBirds()[i];
        Bird* after = restored->GetLiveBirds()[i];
        EXPECT_EQ(after->GetCurrentPoint(), point);
        EXPECT_EQ(after->GetState(), before->GetState());
        EXPECT_EQ(mtLength(after->GetPosition() - before->GetPosition()), 0.0f);
        EXPECT_EQ(after->GetAnimationMixer()->GetPlayingAnimationIndex(),
                  before->GetAnimationMixer()->GetPlayingAnimationIndex());
        EXPECT_TRUE(fixture.actors.world.IsObjectInAdvanceTime(after));
    }
    const SavedPart again = Save(*restored);
    EXPECT_EQ(again.data, part.data);
    EXPECT_EQ(again.flags, part.flags);
    EXPECT_EQ(again.flag_count, part.flag_count);
}

TEST_F(BirdStateTest, ACutBlockFailsWithoutHalfLoadedBirdsInPlay)
{
    const SavedPart part = Save(*Flock());
    for (size_t size = 0; size < part.data.size(); size += 7) {
        const std::vector<uint8_t> bytes(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        RecordingBirdSpawner* cut = fixture.AddSpawner(VECTOR3(0.0f, 1.0f, 0.0f));
        EXPECT_FALSE(LoadPart(part, bytes, [&](scStream& s) { return cut->LoadState(s); })) << size;
        EXPECT_LE(cut->GetBirdsCount(), 1) << size;
        for (Bird* bird : cut->GetPooledBirds()) EXPECT_FALSE(fixture.actors.world.IsObjectInAdvanceTime(bird)) << size;
    }
    // A stream without room for the block fails the save.
    uint8_t tiny[16];
    scStream small;
    small.Initialize(tiny, sizeof tiny, 0);
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3());
    EXPECT_FALSE(spawner->SaveState(small));
}

// A saved point id names a bird point only; a saved clip the descriptor lacks plays nothing.
TEST_F(BirdStateTest, ARestoredBirdTakesOnlyABirdPointAndOnlyAClipOfItsDescriptor)
{
    RecordingBirdSpawner* spawner = Flock();
    Bird* bird = spawner->GetLiveBirds()[0];
    const SavedPart part = SavePart([&](scStream& s) { return bird->SaveState(s); });
    // The point id sits after the destroyable object's block: find it by its value.
    const uint32_t id = point->GetID();
    std::vector<uint8_t> bytes = part.data;
    size_t at = bytes.size();
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == uint8_t(id) && bytes[i + 1] == uint8_t(id >> 8) && bytes[i + 2] == 0 && bytes[i + 3] == 0) at = i;
    ASSERT_LT(at, bytes.size());
    const uint32_t other = spawner->GetID();
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = uint8_t(other >> (8 * k));
    // The clip index is the last word, its time position the one before.
    for (size_t k = bytes.size() - 4; k < bytes.size(); ++k) bytes[k] = 0x40;
    const float saved_time = 0.7f;
    std::memcpy(&bytes[bytes.size() - 8], &saved_time, 4);

    Bird* loaded = spawner->GetLiveBirds()[1];
    loaded->GetAnimationMixer()->SetAnimationDescriptor(SPtrReference<asAnimationDescriptor>());
    loaded->GetAnimationMixer()->SetAnimationDescriptorPath("anims\\birds\\test_crow.def");
    const int32_t playing = loaded->GetAnimationMixer()->GetPlayingAnimationIndex();
    ASSERT_TRUE(LoadPart(part, bytes, [&](scStream& s) { return loaded->LoadState(s); }));
    EXPECT_EQ(loaded->GetCurrentPoint(), nullptr) << "the spawner's id names no bird point";
    EXPECT_EQ(loaded->GetAnimationMixer()->GetPlayingAnimationIndex(), playing) << "no clip 0x40404040";
    asAnimationInstance* still = loaded->GetAnimationMixer()->GetPlayingAnimation();
    ASSERT_NE(still, nullptr);
    EXPECT_NE(still->GetTimePos(), saved_time) << "the clip that plays on keeps its own time";
}

TEST_F(BirdStateTest, TheFuzzSeedsFollowTheSavers)
{
    for (const NamedInput& seed : BirdDefinitionFuzzSeeds())
        EXPECT_EQ(SyncSeedFile("bird_definition", seed.name, seed.bytes), seed.bytes) << seed.name;
    // The demo crow's seed is a whole definition: it reaches past the reader's checks.
    const std::vector<uint8_t> crow = CommittedSeed("bird_definition", "demo_crow.bin");
    ASSERT_GT(crow.size(), 1u);
    XMLClass document;
    ASSERT_EQ(document.Read(std::string_view(reinterpret_cast<const char*>(crow.data()) + 1, crow.size() - 1), 0), 0);
    ASSERT_NE(document.GetFirstElement(), nullptr);
    BirdDefinition definition;
    std::string error;
    EXPECT_TRUE(tvk::ReadBirdDefinition(*document.GetFirstElement(), definition, error)) << error;
    EXPECT_EQ(definition.spawn.mesh, "Models\\birds\\crow.msh");
    EXPECT_EQ(definition.sphere_types.GetCount(), 1);
}

}  // namespace
}  // namespace tvk::test
