// The weapon's save block: a round trip, a stream cut anywhere in it, and a corrupt attachment
// count.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "WeaponFixture.h"
#include "foundation/scStream.h"
#include "support/ItemFixtures.h"

namespace tvk::test {
namespace {

struct SavedWeapon {
    std::vector<uint8_t> data;
    std::vector<uint8_t> flags;
    uint32_t flag_count = 0;
};

SavedWeapon SaveWeapon(wsWeapon& weapon)
{
    std::vector<uint8_t> buffer(4096);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_TRUE(weapon.SaveState(stream));
    SavedWeapon saved;
    saved.data.assign(buffer.begin(), buffer.begin() + stream.GetDataSize());
    saved.flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    saved.flag_count = stream.GetFlagCursor();
    return saved;
}

// Loads the first `bytes` of the saved data (all of it by default).
bool LoadWeapon(wsWeapon& weapon, SavedWeapon saved, size_t bytes = size_t(-1))
{
    if (bytes < saved.data.size()) saved.data.resize(bytes);
    scStream stream;
    stream.Initialize(saved.data.data(), int(saved.data.size()), int(saved.data.size()));
    stream.SetNumFlags(saved.flag_count);
    stream.SetNumObjects(1);
    if (!saved.flags.empty()) std::memcpy(stream.GetFlagsPtr(), saved.flags.data(), saved.flags.size());
    return weapon.LoadState(stream);
}

struct WeaponValues {
    int32_t remaining[2];
    bool automatic[2];
    int32_t capacity[2];
    bool upgraded;
    std::vector<int32_t> loaded;
    bool operator==(const WeaponValues&) const = default;
};

WeaponValues SavedValuesOf(const wsWeapon& w)
{
    return {{w.GetBarrel(false).remaining, w.GetBarrel(true).remaining},
            {w.GetAutoMode(), w.GetAutoMode2()},
            {w.GetMagazineCapacity(), w.GetMagazineCapacity2()},
            w.isMagazineCapacityUpgraded(),
            w.GetLoadedBindedItems()};
}

std::unique_ptr<TestWeapon> MakeSavedWeapon(WeaponFixture& f)
{
    auto w = f.Make("magazine_capacity=\"30\" magazine_capacity_2=\"2\"");
    w->SetRemainingBullets(0, 17);
    w->SetRemainingBullets(1, 1);
    w->SetAutoMode(false);
    w->SetAutoMode2(true);
    EXPECT_EQ(w->upgradeMagazineCapacity(10), 0);
    w->GetAttachmentIndices() = {3, 0, 4};
    return w;
}

TEST(WeaponSaveState, RoundTripKeepsMagazinesFlagsCapacitiesUpgradeAndAttachments)
{
    WeaponFixture f;
    auto source = MakeSavedWeapon(f);
    const SavedWeapon saved = SaveWeapon(*source);
    auto target = f.Make("");
    ASSERT_TRUE(LoadWeapon(*target, saved));
    WeaponValues want = SavedValuesOf(*source);
    want.loaded = {3, 0, 4};
    EXPECT_EQ(SavedValuesOf(*target), want);
    EXPECT_EQ(target->GetMagazineCapacity(), 40);
    EXPECT_TRUE(target->isMagazineCapacityUpgraded());
}

// Cut anywhere, the load answers false; cut inside the weapon's own block, it changes nothing
// of the weapon (the block is read whole before any of it is applied).
TEST(WeaponSaveState, ATruncatedStreamAnswersFalseAndChangesNothing)
{
    WeaponFixture f;
    auto source = MakeSavedWeapon(f);
    const SavedWeapon saved = SaveWeapon(*source);
    auto item_only = f.Make("");
    SavedWeapon item_block;
    {
        std::vector<uint8_t> buffer(4096);
        scStream stream;
        stream.Initialize(buffer.data(), int(buffer.size()), 0);
        ASSERT_TRUE(item_only->wsItem::SaveState(stream));
        item_block.data.resize(stream.GetDataSize());
    }
    const size_t weapon_block_start = item_block.data.size();
    ASSERT_LT(weapon_block_start, saved.data.size());
    for (size_t cut = 0; cut < saved.data.size(); ++cut) {
        auto target = f.Make("magazine_capacity=\"5\"");
        target->SetRemainingBullets(0, 4);
        target->GetAttachmentIndices() = {1};
        const WeaponValues before = SavedValuesOf(*target);
        EXPECT_FALSE(LoadWeapon(*target, saved, cut)) << cut;
        if (cut >= weapon_block_start) {
            EXPECT_EQ(SavedValuesOf(*target), before) << cut;
        }
    }
}

TEST(WeaponSaveState, AnAttachmentCountBeyondTheStreamIsRefused)
{
    WeaponFixture f;
    auto source = MakeSavedWeapon(f);
    SavedWeapon saved = SaveWeapon(*source);
    // The count sits before the three indices at the end of the data.
    const size_t count_at = saved.data.size() - 4 * 4;
    for (uint32_t count : {4u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SavedWeapon corrupt = saved;
        std::memcpy(corrupt.data.data() + count_at, &count, 4);
        auto target = f.Make("");
        const WeaponValues before = SavedValuesOf(*target);
        EXPECT_FALSE(LoadWeapon(*target, corrupt)) << count;
        EXPECT_EQ(SavedValuesOf(*target), before) << count;
    }
}

// The fuzz target's corpus holds a saved weapon with attachments, in the seed form (the number
// of stream flags, the flag bytes, then the data), and it loads back.
TEST(WeaponSaveState, TheCorpusHoldsASavedWeaponThatLoads)
{
    WeaponFixture f;
    auto source = MakeSavedWeapon(f);
    const SavedWeapon saved = SaveWeapon(*source);
    std::vector<uint8_t> seed;
    seed.push_back(uint8_t(saved.flag_count));
    seed.insert(seed.end(), saved.flags.begin(), saved.flags.end());
    seed.insert(seed.end(), saved.data.begin(), saved.data.end());
    EXPECT_EQ(SyncSeedFile("weapon_state", "weapon.state", seed), seed);
    wsWeapon loaded;
    ASSERT_TRUE(LoadItemStateSeed(loaded, seed.data(), seed.size()));
    EXPECT_EQ(loaded.GetLoadedBindedItems(), (std::vector<int32_t>{3, 0, 4}));
    EXPECT_EQ(loaded.GetMagazineCapacity(), 40);
}

}  // namespace
}  // namespace tvk::test
