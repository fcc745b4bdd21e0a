// The noise the AI hears of a weapon: the shot and reload descriptors of the definition, ultimate
// flag and all, raised at the owner's position for the owner's team, and none in multiplayer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WeaponFixture.h"
#include "actors/Actor.h"
#include "objects/NoiseDescriptor.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Takes the place of the world for its own lifetime: the constructor installs it and the
// destructor removes it. The installed pointer is its own address, so copying is disabled.
class NoiseRecorder : public WorldSeam {
public:
    NoiseRecorder() { Install(this); }
    ~NoiseRecorder() override { Uninstall(this); }
    NoiseRecorder(const NoiseRecorder&) = delete;
    NoiseRecorder& operator=(const NoiseRecorder&) = delete;

    void RaiseDescribedNoise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise,
                             BaseObject* source) override
    {
        // Keeps the descriptor's address, not a copy, so a test can tell which of the weapon's
        // descriptors was raised. The weapon has to stay alive while those pointers are used.
        heard.push_back({position, team, noise, source});
    }
    // Receives noises given as plain numbers. They are kept apart from the described ones, so a
    // test can tell which of the two paths a shot took.
    void RaiseNoise(float duration, const VECTOR3& position, float volume, float range, float far_range, int32_t team,
                    BaseObject* source) override
    {
        plain.push_back({duration, position, volume, range, far_range, team, source});
    }
    struct Heard {
        VECTOR3 position;
        uint32_t team;
        const NoiseDescriptor* noise;
        BaseObject* source;
    };
    struct Plain {
        float duration;
        VECTOR3 position;
        float volume, range, far_range;
        int32_t team;
        BaseObject* source;
    };
    std::vector<Heard> heard;
    std::vector<Plain> plain;
};

// Only the shot carries the ultimate attribute; the reload leaves it out, which has to read as
// false.
constexpr const char* kNoises =
    "<noise_system><shoot duration=\"1\" ultimate=\"true\" volume=\"2\" min_range=\"3\" max_range=\"4\"/>"
    "<reload duration=\"0.5\"/></noise_system>";

TEST(WeaponNoise, ShotsAndReloadsRaiseTheirDescriptorsAtTheOwnerForItsTeam)
{
    WeaponFixture f;
    NoiseRecorder seam;
    Actor actor;
    actor.SetPosition(VECTOR3(5.0f, 1.0f, -3.0f));
    actor.SetTeamID(2);
    auto w = f.Make("", INPUT_LOCAL_PLAYER, kNoises);
    EXPECT_TRUE(w->GetNoiseShoot().ultimate);
    EXPECT_FALSE(w->GetNoiseReload().ultimate);
    w->MakeNoise(0);
    EXPECT_TRUE(seam.heard.empty()) << "a weapon without an owning actor makes no noise";

    w->SetOwner(&actor);
    w->MakeNoise(0);
    w->MakeNoise(1);
    // Kind 0 is the shot and kind 1 the reload. Kind 2 has no descriptor and must add nothing,
    // hence two entries after three calls.
    w->MakeNoise(2);
    ASSERT_EQ(seam.heard.size(), 2u);
    EXPECT_EQ(seam.heard[0].noise, &w->GetNoiseShoot());
    EXPECT_EQ(seam.heard[1].noise, &w->GetNoiseReload());
    for (const NoiseRecorder::Heard& heard : seam.heard) {
        EXPECT_EQ(heard.position.x, 5.0f);
        EXPECT_EQ(heard.position.z, -3.0f);
        EXPECT_EQ(heard.team, 2u);
        EXPECT_EQ(heard.source, nullptr);
    }

    // Comes last because the session type silences the weapon from here on. The count staying at 2
    // shows that this shot was dropped.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    w->MakeNoise(0);
    EXPECT_EQ(seam.heard.size(), 2u) << "no noise in a multiplayer game";
}

// With a suppressor on, a shot is heard a few units away whatever the weapon's own shot noise; its
// reloads keep their descriptor.
TEST(WeaponNoise, ASuppressedShotMakesTheSameSmallNoiseForAnyWeapon)
{
    WeaponFixture f;
    NoiseRecorder seam;
    Actor actor;
    actor.SetPosition(VECTOR3(5.0f, 1.0f, -3.0f));
    actor.SetTeamID(2);
    auto w = f.Make("", INPUT_LOCAL_PLAYER, kNoises);
    w->SetOwner(&actor);
    auto suppressor = std::make_unique<wsItem>();
    // The slot has to be set before the item is attached, since release() empties the unique_ptr
    // and the item can no longer be reached through it.
    suppressor->SetAttachmentType(wsWeapon::kSuppressorSlot);
    w->AttachItem(suppressor.release(), "models/weapons/suppressor.xml", "pin_shot", VECTOR3(0, 0, 0));
    w->MakeNoise(0);
    w->MakeNoise(1);
    // The definition's shot has duration 1, volume 2 and ranges 3 and 4. The values below match
    // none of these, so they can only come from the suppressed path.
    ASSERT_EQ(seam.plain.size(), 1u);
    const NoiseRecorder::Plain& shot = seam.plain[0];
    EXPECT_FLOAT_EQ(shot.duration, 0.2f);
    EXPECT_FLOAT_EQ(shot.volume, 80.0f);
    EXPECT_FLOAT_EQ(shot.range, 2.0f);
    EXPECT_FLOAT_EQ(shot.far_range, 7.0f);
    EXPECT_EQ(shot.team, 2);
    EXPECT_EQ(shot.position.x, 5.0f);
    EXPECT_EQ(shot.position.z, -3.0f);
    EXPECT_EQ(shot.source, nullptr);
    // A single described noise means the shot did not also raise its own descriptor beside the
    // plain one.
    ASSERT_EQ(seam.heard.size(), 1u);
    EXPECT_EQ(seam.heard[0].noise, &w->GetNoiseReload()) << "the reload is not suppressed";

    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    w->MakeNoise(0);
    EXPECT_EQ(seam.plain.size(), 1u) << "no noise in a multiplayer game";
}

}  // namespace
}  // namespace tvk::test
