// The title's block of a checkpoint ("GameDependent"): the shared generator's state comes back, so
// a restored level draws what the saved run would have drawn next; an empty block (a checkpoint
// from before the title kept one) changes nothing; a block cut anywhere or holding an index
// outside the generator's table is refused with the generator unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GameDependent_Talvek.h"
#include "base/ByteOrder.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// The next draws of a copy of the generator, leaving it as it is.
std::vector<uint32_t> NextDraws(const RndGenMersenne& generator, int count = 4)
{
    RndGenMersenne copy = generator;
    std::vector<uint32_t> draws;
    for (int i = 0; i < count; ++i) draws.push_back(copy.Rand());
    return draws;
}

bool Load(GameDependent_Talvek& rules, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return rules.LoadState(stream); });
}

// A block saved part way through a seeded sequence (the index away from its seeding value).
SavedPart SavedMidSequence(GameDependent_Talvek& rules)
{
    g_global_rnd.Seed(3);
    for (int i = 0; i < 1000; ++i) g_global_rnd.Rand();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return rules.SaveState(stream); }, &ok);
    EXPECT_TRUE(ok);
    return part;
}

TEST(TitleCheckpointState, TheGeneratorGoesOnWithTheSavedSequence)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    ASSERT_EQ(part.data.size(), size_t(RndGenMersenne::kStateSize + 1) * 4) << "the words, then the index";
    const std::vector<uint32_t> expected = NextDraws(g_global_rnd);

    g_global_rnd.Seed(99);
    ASSERT_TRUE(Load(rules, part, part.data));
    EXPECT_EQ(NextDraws(g_global_rnd), expected);
}

TEST(TitleCheckpointState, AnEmptyBlockChangesNothingAndACutOrABadIndexIsRefusedWithNothingApplied)
{
    GameDependent_Talvek rules;
    const SavedPart part = SavedMidSequence(rules);
    g_global_rnd.Seed(42);
    const std::vector<uint32_t> before = NextDraws(g_global_rnd);

    EXPECT_TRUE(Load(rules, part, {})) << "a checkpoint from before the title kept a block";
    EXPECT_EQ(NextDraws(g_global_rnd), before);
    for (size_t length = 1; length < part.data.size(); length += (length < 8 ? 1 : 97)) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(Load(rules, part, cut)) << "cut at " << length;
        EXPECT_EQ(NextDraws(g_global_rnd), before) << "cut at " << length << " changed the generator";
    }
    const std::vector<uint8_t> last(part.data.begin(), part.data.end() - 1);
    EXPECT_FALSE(Load(rules, part, last));
    EXPECT_EQ(NextDraws(g_global_rnd), before);

    for (uint32_t index : {uint32_t(RndGenMersenne::kStateSize), 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = part.data;
        StoreLE32(bad.data() + bad.size() - 4, index);
        EXPECT_FALSE(Load(rules, part, bad)) << "index " << index;
        EXPECT_EQ(NextDraws(g_global_rnd), before) << "index " << index;
    }
}

TEST(TitleCheckpointState, AStreamWithoutRoomFailsTheSave)
{
    GameDependent_Talvek rules;
    std::vector<uint8_t> buffer(RndGenMersenne::kStateSize * 4);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_FALSE(rules.SaveState(stream)) << "room for the words but not the index";
}

}  // namespace
}  // namespace tvk::test
