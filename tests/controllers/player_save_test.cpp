// The player's save block after the actor controller's: the view angles and the input mask of the
// switched-off abilities round-trip (a disabled ability stays disabled); a block cut anywhere, or
// holding an angle that is not finite, is refused with nothing applied; mask bits that are no
// input's are dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerControllerFixture.h"
#include "controllers/PlayerSaveSeeds.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// What a load may change, to see that a refused one changed nothing.
struct PlayerSnapshot {
    VECTOR3 position;
    float yaw;
    VECTOR3 angles;
    uint32_t disabled;

    explicit PlayerSnapshot(csControllerActorPlayer& p)
        : position(p.GetPosition()), yaw(p.GetYaw()), angles(p.GetCameraRotation()),
          disabled(p.GetDisabledAbilitiesMask())
    {
    }
    bool operator==(const PlayerSnapshot& o) const
    {
        return std::memcmp(this, &o, sizeof(*this)) == 0;
    }
};

class WeaponMask : public PlayerAbilityLink {
public:
    uint32_t GetWeaponMaskInput() override { return mask; }
    uint32_t mask = 0;
};

class PlayerSaveTest : public ::testing::Test {
protected:
    PlayerSaveTest() { PlayerAbilityLink::Install(&weapons); }
    ~PlayerSaveTest() override { PlayerAbilityLink::Install(nullptr); }

    // A player away from the origin, looking up and aside, with two abilities off; its block.
    SavedPart SavedPlayer()
    {
        ScriptedPlayer& saved = fixture.AddPlayer(VECTOR3(3.0f, 0.0f, -2.0f), 1);
        fixture.Step(2);
        saved.SetPositionAndYaw(VECTOR3(3.0f, 0.0f, -2.0f), 0.75f, true, true);
        saved.SetCameraRotation(VECTOR3(0.2f, 0.75f, 0.05f));
        saved.DisableTurn180();
        saved.DisableLookX();
        bool ok = false;
        SavedPart part = SavePart([&](scStream& stream) { return saved.SaveState(stream); }, &ok);
        EXPECT_TRUE(ok);
        return part;
    }
    ScriptedPlayer& Loader()
    {
        ScriptedPlayer& p = fixture.AddPlayer(VECTOR3(-3.0f, 0.0f, 4.0f), 2);
        fixture.Step(2);
        return p;
    }
    static bool Load(const SavedPart& part, const std::vector<uint8_t>& data, csControllerActorPlayer& p)
    {
        return LoadPart(part, data, [&](scStream& stream) { return p.LoadState(stream); });
    }

    PlayerControllerFixture fixture;
    WeaponMask weapons;
};

TEST_F(PlayerSaveTest, TheViewAnglesAndTheDisabledAbilitiesRoundTrip)
{
    ASSERT_TRUE(fixture.ready);
    weapons.mask = csBaseController::MI_WEAPON_SHOOT;
    const SavedPart part = SavedPlayer();
    uint32_t mask = 0;
    std::memcpy(&mask, part.data.data() + part.data.size() - 4, 4);
    EXPECT_EQ(mask, csBaseController::MI_TURN_180 | csBaseController::MI_LOOK_X | csBaseController::MI_WEAPON_SHOOT)
        << "the abilities' bits joined with the weapons' mask";

    ScriptedPlayer& loaded = Loader();
    ASSERT_EQ(loaded.GetDisabledAbilitiesMask(), 0u);
    ASSERT_TRUE(Load(part, part.data, loaded));
    EXPECT_FLOAT_EQ(loaded.GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(loaded.GetCameraRotation().x, 0.2f);
    EXPECT_FLOAT_EQ(loaded.GetCameraRotation().y, 0.75f);
    EXPECT_FLOAT_EQ(loaded.GetCameraRotation().z, 0.05f);
    EXPECT_EQ(loaded.GetDisabledAbilitiesMask(), csBaseController::MI_TURN_180 | csBaseController::MI_LOOK_X)
        << "a disabled ability stays disabled";
}

// A load that ends inside the player's block once kept what it had read (the actor controller's
// block, the angles): nothing is applied now unless the whole block is there.
TEST_F(PlayerSaveTest, EveryTruncationIsRefusedWithNothingApplied)
{
    ASSERT_TRUE(fixture.ready);
    const SavedPart part = SavedPlayer();
    ScriptedPlayer& loaded = Loader();
    const PlayerSnapshot before(loaded);
    for (size_t length = 0; length < part.data.size(); ++length) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(Load(part, cut, loaded)) << "cut at " << length;
        EXPECT_TRUE(PlayerSnapshot(loaded) == before) << "cut at " << length << " applied something";
    }
    ASSERT_TRUE(Load(part, part.data, loaded)) << "the whole block still loads";
    EXPECT_FALSE(PlayerSnapshot(loaded) == before);
}

TEST_F(PlayerSaveTest, AnAngleThatIsNotFiniteIsRefusedAndForeignMaskBitsAreDropped)
{
    ASSERT_TRUE(fixture.ready);
    const SavedPart part = SavedPlayer();
    const size_t angles = part.data.size() - 16;
    ScriptedPlayer& loaded = Loader();
    const PlayerSnapshot before(loaded);
    for (size_t angle = 0; angle < 3; ++angle) {
        std::vector<uint8_t> bad = part.data;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(bad.data() + angles + 4 * angle, &nan, 4);
        EXPECT_FALSE(Load(part, bad, loaded)) << "angle " << angle;
        EXPECT_TRUE(PlayerSnapshot(loaded) == before) << "angle " << angle;
    }
    std::vector<uint8_t> foreign = part.data;
    const uint32_t mask = 0xFFFFF000u | csBaseController::MI_AUTOFRAME;
    std::memcpy(foreign.data() + foreign.size() - 4, &mask, 4);
    ASSERT_TRUE(Load(part, foreign, loaded));
    EXPECT_EQ(loaded.GetDisabledAbilitiesMask(), csBaseController::MI_AUTOFRAME);
    EXPECT_EQ(fixture.player_actor->GetMaskInput(), csBaseController::MI_AUTOFRAME)
        << "the actor's mask takes no bit that is no input's";
}

TEST(PlayerSaveSeeds, TheFuzzCorpusHoldsTheSavedBlocksAndEachLoads)
{
    for (const NamedInput& seed : PlayerSaveSeeds()) {
        EXPECT_EQ(SyncSeedFile("player_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part)) << seed.name;
        PlayerControllerFixture fixture;
        ScriptedPlayer& player = fixture.AddPlayer();
        EXPECT_TRUE(LoadPart(part, [&](scStream& stream) { return player.LoadState(stream); })) << seed.name;
        EXPECT_EQ(player.GetDisabledAbilitiesMask() != 0, seed.name == "abilities_off.bin") << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
