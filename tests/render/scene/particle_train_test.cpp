// The particle sort and batches: units ordered far to near into buckets cut at the interleave
// distances (ordinary and refracting apart), equal keys in index order, batches of at most 64
// units that agree in the pass's fields, and the batches a mirror view leaves out.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "render/scene/ParticleTrain.h"
#include "support/LogCapture.h"

namespace {

using tvk::ParticleBatchPass;
using tvk::ParticleTrain;

// Turns a small number into a made-up texture handle. It points at no object, so it can be
// compared but must not be read through. Distinct numbers give distinct handles (1 gives address
// 64, 2 gives 128), and 0 gives the null pointer that the tests use for a unit without a texture.
TEXTURE_STRUCT* FakeTexture(uintptr_t n) { return reinterpret_cast<TEXTURE_STRUCT*>(n * 64); }

// The defaults describe a unit that is not refracting, has a texture and lies in no zone. Zone -1
// gets a bias of 0 from BiasOfZoneThree, so such a unit falls back to the view's own FOV value.
ParticleRenderUnit Unit(float key, int32_t blend = 1, uintptr_t texture = 1, int32_t zone = -1)
{
    ParticleRenderUnit unit;
    unit.distance = key;
    unit.blend = blend;
    unit.texture = FakeTexture(texture);
    unit.zoneIndex = zone;
    return unit;
}

std::vector<int32_t> Bucket(int32_t* start, int32_t count) { return std::vector<int32_t>(start, start + count); }

// N distances cut the train into N + 1 buckets. With distances {100, 10}, key 100 goes to bucket
// 0, keys 50 and 10 to bucket 1 and key 5 to bucket 2. The expected lists hold indices into the
// unsorted units, not keys.
TEST(ParticleTrain, UnitsLandInBucketsCutAtTheDistancesFarToNear)
{
    constexpr int32_t kRefract = ParticleRenderUnit::kRefractionBlend;
    struct Case {
        const char* name;
        std::vector<ParticleRenderUnit> units;
        std::vector<float> distances;
        std::vector<std::vector<int32_t>> ordinary, refracting;
    };
    const Case cases[] = {
        {"no distances: one bucket",
         {Unit(5), Unit(100), Unit(50, kRefract), Unit(50), Unit(7, kRefract)},
         {},
         {{1, 3, 0}},
         {{2, 4}}},
        // A key equal to a distance is drawn before that distance's record.
        {"a key equal to a distance",
         {Unit(100), Unit(10), Unit(50), Unit(5), Unit(10, kRefract)},
         {100, 10},
         {{0}, {2, 1}, {3}},
         {{}, {4}, {}}},
        {"equal keys keep index order",
         {Unit(7), Unit(7), Unit(7, kRefract), Unit(7), Unit(7, kRefract)},
         {7},
         {{0, 1, 3}, {}},
         {{2, 4}, {}}},
        {"no units", {}, {3, 2, 1}, {{}, {}, {}, {}}, {{}, {}, {}, {}}},
        {"keys across the bit digits",
         {Unit(1.0f), Unit(1.0000001f), Unit(65536.0f), Unit(0.0f), Unit(3.0e8f)},
         {2.0f},
         {{4, 2}, {1, 0, 3}},
         {{}, {}}},
    };
    for (const Case& c : cases) {
        ParticleTrain train;
        std::vector<ParticleRenderUnit> units = c.units;
        // A case without distances passes a null pointer and a count of 0, so the missing array is
        // covered as well.
        ASSERT_TRUE(tvk::SortParticleUnits(train, units.data(), int32_t(units.size()),
                                           c.distances.empty() ? nullptr : c.distances.data(), int32_t(c.distances.size())))
            << c.name;
        // Checked with ASSERT because the loop below indexes the expected lists by bucket and
        // would run past their end if the train had more buckets.
        ASSERT_EQ(train.bucketCount, int32_t(c.ordinary.size())) << c.name;
        ASSERT_EQ(train.ordinary.buckets, train.bucketCount);
        for (int32_t b = 0; b < train.bucketCount; ++b) {
            EXPECT_EQ(Bucket(train.OrdinaryBucket(b), train.OrdinaryCount(b)), c.ordinary[size_t(b)]) << c.name << " " << b;
            EXPECT_EQ(Bucket(train.RefractingBucket(b), train.RefractingCount(b)), c.refracting[size_t(b)])
                << c.name << " " << b;
            // Each bucket's refracting units follow its ordinary ones in the train.
            EXPECT_EQ(train.RefractingBucket(b), train.OrdinaryBucket(b) + train.OrdinaryCount(b));
        }
    }
}

TEST(ParticleTrain, EveryUnitLandsOnceInItsBucketAndRefractingUnitsNeverInTheOrdinaryLists)
{
    std::mt19937 random(33);
    std::uniform_real_distribution<float> key(0.0f, 5000.0f);
    std::vector<ParticleRenderUnit> units;
    // Cutting the keys to whole numbers makes ties likely among 3000 units in a range of 5000, so
    // the index order of equal keys is tested too. Each seventh unit gets blend 4, the others 0 to
    // 2.
    for (int i = 0; i < 3000; ++i) units.push_back(Unit(float(int(key(random))), i % 7 == 0 ? 4 : i % 3));
    // The repeated 2500 makes bucket 2 the range from 2500 up to but not including 2500. No key
    // fits it, so it has to come out empty.
    std::vector<float> distances = {4000, 2500, 2500, 1000, 20};
    ParticleTrain train;
    // The storage is reused: a second, smaller frame keeps nothing of the first.
    for (int32_t count : {3000, 1200}) {
        ASSERT_TRUE(tvk::SortParticleUnits(train, units.data(), count, distances.data(), int32_t(distances.size())));
        std::vector<int> seen(size_t(count), 0);
        for (int32_t b = 0; b < train.bucketCount; ++b) {
            // A bucket takes keys from its lower distance, included, up to its upper one,
            // excluded. The first bucket has no upper end, and the last one gets -1 as its lower
            // end, which lies below the smallest possible key of 0.
            const float upper = b == 0 ? std::numeric_limits<float>::infinity() : distances[size_t(b) - 1];
            const float lower = b == int32_t(distances.size()) ? -1.0f : distances[size_t(b)];
            for (bool refracting : {false, true}) {
                const std::vector<int32_t> list = refracting ? Bucket(train.RefractingBucket(b), train.RefractingCount(b))
                                                             : Bucket(train.OrdinaryBucket(b), train.OrdinaryCount(b));
                for (size_t k = 0; k < list.size(); ++k) {
                    const ParticleRenderUnit& unit = units[size_t(list[k])];
                    ++seen[size_t(list[k])];
                    EXPECT_EQ(unit.blend == ParticleRenderUnit::kRefractionBlend, refracting) << list[k];
                    EXPECT_LT(unit.distance, upper);
                    EXPECT_GE(unit.distance, lower);
                    if (k > 0) {
                        const ParticleRenderUnit& before = units[size_t(list[k - 1])];
                        // Neighbours must fall in distance or, at the same distance, rise in
                        // index. Checking neighbours is enough to prove the order of the whole
                        // list.
                        EXPECT_TRUE(before.distance > unit.distance ||
                                    (before.distance == unit.distance && list[k - 1] < list[k]));
                    }
                }
            }
        }
        // There is one counter per unit, so having count counters at exactly 1 means that no unit
        // was lost and none was listed twice.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);
    }
}

TEST(ParticleTrain, AFrameTooLargeForTheScratchPadDrawsNoParticlesAndSaysSo)
{
    struct Case {
        int64_t units, distances, bytes;
    };
    // The expected sizes follow 1032 + 20 * (units + distances): one of each gives 1072. 107374130
    // units give 2147483632, just under the signed 32-bit limit of 2147483647, and two more pass
    // it. The sum has to be made in 64 bits, as the largest case shows. A negative count gives -1.
    const Case sizes[] = {{0, 0, 1032}, {1, 1, 1072}, {107374130, 0, 2147483632}, {107374132, 0, 2147483672},
                          {std::numeric_limits<int32_t>::max(), 100, 20LL * 2147483747LL + 1032}, {-1, 0, -1}};
    for (const Case& c : sizes) EXPECT_EQ(tvk::ParticleSortScratchSize(c.units, c.distances), c.bytes) << c.units;

    // The count's scratch passes the pad's 32-bit size: nothing is read of the units.
    std::vector<ParticleRenderUnit> units = {Unit(5)};
    const float distances[] = {10.0f, 1.0f};
    ParticleTrain train;
    // A sort that succeeds fills the train first, so the zero counts expected below show that the
    // failing call cleared it.
    ASSERT_TRUE(tvk::SortParticleUnits(train, units.data(), 1, distances, 2));
    // Capturing starts after the good sort, so the one expected message belongs to the failing
    // call.
    tvk::test::LogCapture log;
    EXPECT_FALSE(tvk::SortParticleUnits(train, units.data(), 107374132, distances, 2));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].text.find("107374132 render units"), std::string::npos) << log.messages()[0].text;
    // The failed sort still leaves 2 + 1 buckets, each empty, so a caller that walks the buckets
    // needs no special case.
    ASSERT_EQ(train.bucketCount, 3);
    for (int32_t b = 0; b < train.bucketCount; ++b) {
        EXPECT_EQ(train.OrdinaryCount(b), 0);
        EXPECT_EQ(train.RefractingCount(b), 0);
    }
}

// ---- Batches

float BiasOfZoneThree(int32_t zone) { return zone == 3 ? 0.4f : 0.0f; }

// Walks a unit list the way a pass does: the end of one batch is the begin of the next. The loop
// relies on each batch holding at least one unit. Null indices mean the units are taken in array
// order.
std::vector<int32_t> BatchSizes(ParticleBatchPass pass, const std::vector<ParticleRenderUnit>& units,
                                const int32_t* indices = nullptr)
{
    const tvk::ParticleBatchView view{1.0f, BiasOfZoneThree};
    std::vector<int32_t> sizes;
    for (int32_t begin = 0; begin < int32_t(units.size());) {
        const int32_t end = tvk::ParticleBatchEnd(pass, units.data(), indices, begin, int32_t(units.size()), view);
        sizes.push_back(end - begin);
        begin = end;
    }
    return sizes;
}

TEST(ParticleTrain, BatchesHoldAtMost64UnitsThatAgreeInThePassFields)
{
    const std::vector<ParticleRenderUnit> agreeing(70, Unit(500));
    EXPECT_EQ(BatchSizes(ParticleBatchPass::Normal, agreeing), (std::vector<int32_t>{64, 6}));
    EXPECT_EQ(BatchSizes(ParticleBatchPass::Wireframe, agreeing), (std::vector<int32_t>{64, 6}));

    // Blend, texture, near flag (key 400) and FOV value (zone 3's bias) in turn.
    const std::vector<ParticleRenderUnit> mixed = {Unit(900, 1, 1), Unit(900, 0, 1), Unit(900, 0, 2), Unit(401, 0, 2),
                                                   Unit(399, 0, 2), Unit(399, 0, 2, 3), Unit(399, 0, 2, 5)};
    struct Case {
        ParticleBatchPass pass;
        std::vector<int32_t> sizes;
    };
    // Each pass splits on its own fields. Normal uses all four, so only the units at 900 and 401
    // with equal blend and texture stay together. Refraction ignores blend and FOV, giving 2, 2
    // and 3. The alpha mask looks at the texture alone. Wireframe looks at blend and FOV, so units
    // 1 to 4 form one batch despite their textures and near flags.
    const Case cases[] = {
        {ParticleBatchPass::Normal, {1, 1, 2, 1, 1, 1}},
        {ParticleBatchPass::Refraction, {2, 2, 3}},
        {ParticleBatchPass::AlphaMask, {2, 5}},
        {ParticleBatchPass::Wireframe, {1, 4, 1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchSizes(c.pass, mixed), c.sizes) << int(c.pass);

    // Through a bucket's indices the order is the bucket's.
    const int32_t order[] = {0, 2, 1};
    // Units 0 and 2 share a texture, and the index order brings them together as a batch of 2.
    // Taken in array order, the three units would make three batches.
    const std::vector<ParticleRenderUnit> three = {Unit(900, 1, 1), Unit(900, 1, 2), Unit(900, 1, 1)};
    EXPECT_EQ(BatchSizes(ParticleBatchPass::Normal, three, order), (std::vector<int32_t>{2, 1}));
}

TEST(ParticleTrain, WhichBatchesAPassDraws)
{
    const tvk::ParticleBatchView view{1.0f, BiasOfZoneThree};
    const ParticleRenderUnit plain = Unit(900), biased = Unit(900, 1, 1, 3), untextured = Unit(900, 1, 0);
    const ParticleRenderUnit near = Unit(1599.9f, 4), far = Unit(1600.0f, 4);
    struct Case {
        const char* name;
        ParticleBatchPass pass;
        // These are references to the units declared above, which therefore have to outlive the
        // table.
        const ParticleRenderUnit &first, &last;
        bool mirror, drawn;
    };
    // The distance limit is tested on the last unit, which in far to near order is the nearest. A
    // batch reaching below 1600 is thus drawn even when it starts beyond. The swapped pair, near
    // first and far last, proves that the first unit does not decide.
    const Case cases[] = {
        {"plain", ParticleBatchPass::Normal, plain, plain, false, true},
        {"plain in a mirror", ParticleBatchPass::Normal, plain, plain, true, true},
        {"FOV bias", ParticleBatchPass::Normal, biased, biased, false, true},
        {"FOV bias in a mirror", ParticleBatchPass::Normal, biased, biased, true, false},
        {"wireframe FOV bias in a mirror", ParticleBatchPass::Wireframe, biased, biased, true, false},
        {"wireframe without texture", ParticleBatchPass::Wireframe, untextured, untextured, false, true},
        {"no texture", ParticleBatchPass::Normal, untextured, untextured, false, false},
        {"refraction ending below 1600", ParticleBatchPass::Refraction, far, near, false, true},
        {"refraction ending at 1600", ParticleBatchPass::Refraction, near, far, false, false},
        {"alpha mask ending at 1600", ParticleBatchPass::AlphaMask, near, far, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tvk::ParticleBatchDrawn(c.pass, c.first, c.last, view, c.mirror), c.drawn) << c.name;
    // A zone's bias replaces the view's value and is not added to it: zone 3 gives 0.4, not 1.4. A
    // bias of 0, as in zone 5, leaves the view's 1.0.
    EXPECT_FLOAT_EQ(tvk::ParticleFovValue(biased, view), 0.4f);
    EXPECT_FLOAT_EQ(tvk::ParticleFovValue(Unit(900, 1, 1, 5), view), 1.0f);
}

}  // namespace
