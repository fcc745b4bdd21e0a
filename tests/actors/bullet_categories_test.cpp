// The bullet-category tables: the demo categories, what a missing category or value answers, the
// two draws, the shared cache and the bounds on names.
#include <gtest/gtest.h>

#include <string>

#include "actors/BulletCategories.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

// Reads bullet-category tables from definition files that each test writes under the fixture's
// data root. A test asks Get for the table of one file and list section, then reads it directly or
// through the static accessors, which also accept a null table or name. The tables live in a
// shared cache, so a pointer from Get is good only until FreeCache. The two probability checks
// draw from the global random generator, which Successes seeds before counting.
class BulletCategoriesTest : public ::testing::Test {
protected:
    void Write(const std::string& relative, const std::string& text) const
    {
        roots.data().write(relative, text);
        // Without this, a lookup after the write could still answer from what the resolver knew
        // about the path before the file existed or changed.
        platform::PathResolver::Invalidate();
    }
    // How many of `draws` checks succeed, from a fixed seed.
    template <class Check>
    static int Successes(int draws, Check check)
    {
        // Seeding on every call makes each count repeatable and independent of the draws before
        // it, so the tolerances used by the tests cannot fail by chance from one run to the next.
        g_global_rnd.Seed(1234);
        int count = 0;
        for (int i = 0; i < draws; ++i) count += check() ? 1 : 0;
        return count;
    }

    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(BulletCategoriesTest, TheDemoCategoriesReadEveryValueUnderItsSpelling)
{
    WriteDemoActorFiles(roots.data());
    const BulletCategories* bullets = BulletCategories::Get(kDemoBulletCategoriesFile, "Bullets");
    ASSERT_NE(bullets, nullptr);
    ASSERT_EQ(bullets->GetCount(), 3);
    const BulletCategoryParams* rifle = bullets->Find(CalcStringCRC32("Rifle"));
    // Comparing addresses shows two things at once: Find hands out the table's own element, not a
    // copy, and Rifle is the first entry.
    ASSERT_EQ(rifle, &bullets->GetCategory(0));
    EXPECT_FLOAT_EQ(rifle->damage_multiplier, 1.5f);
    EXPECT_FLOAT_EQ(rifle->phy_impulse, 300.0f);
    EXPECT_FLOAT_EQ(rifle->no_hit_anim_time, 0.5f);
    EXPECT_FLOAT_EQ(rifle->heavy_hit_probability, 0.4f);
    EXPECT_FLOAT_EQ(rifle->heavy_hit_health, 60.0f);
    EXPECT_FLOAT_EQ(rifle->dismemberment_probability, 0.1f);
    EXPECT_FLOAT_EQ(BulletCategories::GetDamageMultiplier(bullets, "Knife"), 2.0f);
    EXPECT_FLOAT_EQ(BulletCategories::GetPhyImpulse(bullets, "Knife"), 40.0f);
    EXPECT_FLOAT_EQ(BulletCategories::GetNoHitAnimTime(bullets, "Pistol"), 0.8f);
}

TEST_F(BulletCategoriesTest, AMissingCategoryOrValueAnswersTheNeutralValues)
{
    // Bare has a section but no usable value in it: PhyImpulse comes without a parameter, and
    // damage_multiplier is not a spelling the table reads, so its 5 must not show up below.
    Write("bullets.def", "#Bullets\n{\nBare = Bare_Bullet;\n}\n#Bare_Bullet\n{\nPhyImpulse;\ndamage_multiplier = 5;\n}\n");
    const BulletCategories* bullets = BulletCategories::Get("bullets.def", "Bullets");
    ASSERT_NE(bullets, nullptr);
    // The cases are a category without values, an absent category, a null name and a null table.
    // All four must give the same answers: 150, 1 and 0.
    struct Case {
        const BulletCategories* table;
        const char* name;
    } const cases[] = {{bullets, "Bare"}, {bullets, "Shotgun"}, {bullets, nullptr}, {nullptr, "Bare"}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.table ? "table, " : "no table, ") + (c.name ? c.name : "null");
        EXPECT_FLOAT_EQ(BulletCategories::GetPhyImpulse(c.table, c.name), 150.0f) << what;
        EXPECT_FLOAT_EQ(BulletCategories::GetDamageMultiplier(c.table, c.name), 1.0f) << what;
        EXPECT_FLOAT_EQ(BulletCategories::GetNoHitAnimTime(c.table, c.name), 0.0f) << what;
    }
    // The value accessors cannot tell an empty category from an absent one; only Find does.
    EXPECT_NE(BulletCategories::Find(bullets, "Bare"), nullptr);
    EXPECT_EQ(BulletCategories::Find(bullets, "Shotgun"), nullptr);
}

TEST_F(BulletCategoriesTest, DismembermentAndHeavyHitsDrawAgainstTheirProbabilities)
{
    // The key spellings belong to the file format and must stay as they are, or the 0 and 1 given
    // here would not reach the draws.
    Write("draws.def",
          "#Bullets\n{\nNever = Never_Bullet;\nAlways = Always_Bullet;\n}\n"
          "#Never_Bullet\n{\nHealth = 60;\nPropability = 0;\nDismemberment_propability = 0;\n}\n"
          "#Always_Bullet\n{\nPropability = 1;\nDismemberment_propability = 1;\n}\n");
    const BulletCategories* bullets = BulletCategories::Get("draws.def", "Bullets");
    ASSERT_NE(bullets, nullptr);
    constexpr int kDraws = 10000;
    const int missing = Successes(kDraws, [&] { return BulletCategories::CheckDismemberment(bullets, "Shotgun"); });
    // A fifth of 10000 is 2000, with 200 allowed either way. The standard deviation of such a
    // count is 40, so the margin is five deviations.
    EXPECT_NEAR(missing, kDraws / 5, kDraws / 50) << "a category not in the table dismembers about one time in five";
    EXPECT_NEAR(Successes(kDraws, [&] { return BulletCategories::CheckHeavyHit(nullptr, "Rifle", 10.0f); }), kDraws / 5, kDraws / 50);
    EXPECT_EQ(Successes(kDraws, [&] { return BulletCategories::CheckDismemberment(bullets, "Always"); }), kDraws);
    // The bound is one rather than zero, which leaves room for a draw that lands exactly on the
    // probability of 0.
    EXPECT_LE(Successes(kDraws, [&] { return BulletCategories::CheckDismemberment(bullets, "Never"); }), 1);
    EXPECT_EQ(Successes(kDraws, [&] { return BulletCategories::CheckHeavyHit(bullets, "Never", 59.0f); }), kDraws)
        << "damage under the category's health is always heavy";
    // The limit itself is not under the limit: 59 is below Never's Health of 60 and needs no luck,
    // while 60 is left to the draw against probability 0.
    EXPECT_LE(Successes(kDraws, [&] { return BulletCategories::CheckHeavyHit(bullets, "Never", 60.0f); }), 1);
    EXPECT_EQ(Successes(kDraws, [&] { return BulletCategories::CheckHeavyHit(bullets, "Always", 60.0f); }), kDraws);
}

TEST_F(BulletCategoriesTest, OnePairIsOneSharedTableWhateverTheSpellingOfItsPath)
{
    WriteDemoActorFiles(roots.data());
    BulletCategories* first = BulletCategories::Get(kDemoBulletCategoriesFile, "Bullets");
    ASSERT_NE(first, nullptr);
    // Another letter case in the path still finds the first table, so paths are brought to one
    // form before the cache compares them.
    EXPECT_EQ(BulletCategories::Get("Models/Actors/Bullet_Categories.DEF", "Bullets"), first);
    EXPECT_EQ(BulletCategories::GetCacheCount(), 1);
    // The cache compares section names exactly, while the file finds its sections in any case.
    BulletCategories* other_case = BulletCategories::Get(kDemoBulletCategoriesFile, "bullets");
    ASSERT_NE(other_case, nullptr);
    EXPECT_NE(other_case, first);
    EXPECT_EQ(other_case->GetCount(), first->GetCount());
    EXPECT_EQ(BulletCategories::GetCacheCount(), 2);
}

TEST_F(BulletCategoriesTest, NamesOverTheirBoundsGiveNoTable)
{
    // A list section may have 259 characters and an entry's section 239. Each refused case breaks
    // just one of these bounds, so a failure tells which check is at fault.
    struct Case {
        size_t list_length;
        size_t entry_length;
        bool read;
    } const cases[] = {{259, 239, true}, {260, 10, false}, {10, 240, false}};
    for (const Case& c : cases) {
        const std::string list(c.list_length, 'L');
        const std::string entry(c.entry_length, 'E');
        Write("long.def", "#" + list + "\n{\nRifle = " + entry + ";\n}\n#" + entry + "\n{\nPhyImpulse = 7;\n}\n");
        const BulletCategories* bullets = BulletCategories::Get("long.def", list.c_str());
        EXPECT_EQ(bullets != nullptr, c.read) << c.list_length << "/" << c.entry_length;
        if (bullets) {
            EXPECT_FLOAT_EQ(bullets->GetCategory(0).phy_impulse, 7.0f);
        }
        // The table goes with the cache, so bullets must not be used after this; the next round
        // starts with nothing cached.
        BulletCategories::FreeCache();
    }
    EXPECT_EQ(BulletCategories::Get(std::string(260, 'p').c_str(), "Bullets"), nullptr);
}

}  // namespace
}  // namespace tvk::test
