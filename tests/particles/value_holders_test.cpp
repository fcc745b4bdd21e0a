// Value holders and their columns: rows, keys, locks, evaluation and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/RndGen.h"
#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "particles/ValueColumns.h"
#include "support/ChunkFileBuilder.h"
#include "support/FileRoots.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::Cells;

// A holder's table set from text rows (keys in percent).
template <typename H>
std::unique_ptr<H> Filled(const Cells& rows)
{
    auto holder = std::make_unique<H>();
    holder->Init();
    std::vector<const char*> grid;
    for (const auto& row : rows)
        for (const auto& cell : row) grid.push_back(cell.c_str());
    // SetArrayParameter is given no row count, so a last row made of null pointers marks the end.
    // The grid only points at the text in rows, which therefore has to live until the call
    // returns.
    for (int c = 0; c < holder->ColumnCnt(); ++c) grid.push_back(nullptr);
    EXPECT_TRUE(holder->SetArrayParameter(grid.data()));
    return holder;
}

// Keys are held as fractions of 1 although the text gives percent: "60" is read back as 0.6.
std::vector<float> KeysOf(DiscreteHolder& holder) { return {holder.Keys(), holder.Keys() + holder.RowCnt()}; }

std::string Cell(Holder& holder, int row, int column)
{
    // The buffer starts zeroed, so if the call fails and writes nothing, the result is an empty
    // string.
    char text[kHolderCellSize] = {};
    EXPECT_TRUE(holder.GetArrayElement(row, column, text));
    return text;
}

TEST(ValueHolders, InsertedRowsTakeKeysBetweenOrAfterTheirNeighbours)
{
    struct Case {
        Cells rows;
        int at;
        std::vector<float> keys;
    };
    // A row put after the last one repeats the last gap if that fits: 0.3 after 0 gives 0.6. For
    // 0.6 the same step would reach 1.2, past the end, so the new key goes halfway to 1, at 0.8. A
    // single row has no gap to repeat, and the new key is 1. Between two rows the key is their
    // middle: 0.2 and 0.4 give 0.3.
    const Case cases[] = {
        {{{"0", "1"}, {"60", "2"}}, 2, {0.0f, 0.6f, 0.8f}},
        {{{"0", "1"}, {"30", "2"}}, 2, {0.0f, 0.3f, 0.6f}},
        {{{"0", "1"}}, 1, {0.0f, 1.0f}},
        {{{"20", "1"}, {"40", "2"}}, 1, {0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        auto holder = Filled<DynamicConstantFloat>(c.rows);
        ASSERT_TRUE(holder->InsertRow(c.at));
        const std::vector<float> keys = KeysOf(*holder);
        ASSERT_EQ(keys.size(), c.keys.size());
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(keys[i], c.keys[i], 1e-6f) << "insert at " << c.at;
    }
    auto between = Filled<DynamicConstantFloat>({{"20", "1"}, {"40", "2"}});
    between->InsertRow(1);
    EXPECT_EQ(Cell(*between, 1, 1), "1.000") << "a copy of the row before";
    // The table has three rows by now, so 5 lies past the end and the insert is refused.
    EXPECT_FALSE(between->InsertRow(5));
    auto single = Filled<DynamicConstantFloat>({{"0", "1"}});
    EXPECT_FALSE(single->DeleteRow(0)) << "the last row stays";
}

TEST(ValueHolders, AKeyCellEditMovesTheRow)
{
    auto holder = Filled<DynamicConstantFloat>({{"0", "1"}, {"50", "2"}, {"70", "3"}});
    int moved = -1;
    // Row 2 goes from 70 to 10 percent, which belongs between 0 and 50. The rows are kept in key
    // order, so it becomes row 1, its new place comes back in moved, and its value 3 travels with
    // it.
    ASSERT_TRUE(holder->SetArrayElement(2, 0, "10", &moved));
    EXPECT_EQ(moved, 1);
    const std::vector<float> keys = KeysOf(*holder);
    EXPECT_NEAR(keys[1], 0.1f, 1e-6f);
    EXPECT_EQ(Cell(*holder, 1, 1), "3.000");
    // The three rows are numbered 0 to 2, so row 3 does not exist and the edit is refused.
    EXPECT_FALSE(holder->SetArrayElement(3, 0, "10", &moved));
}

TEST(ValueHolders, ALockedSpreadKeepsItsWidthAndSavesANegativeCount)
{
    auto holder = Filled<DynamicFloat>({{"0", "2", "5"}});
    holder->SetLockStatus(1);
    // The bounds 2 and 5 are 3 apart. With the lock on, raising the lower one to 3 takes the upper
    // one to 6.
    ASSERT_TRUE(holder->SetArrayElement(0, 1, "3", nullptr));
    EXPECT_EQ(Cell(*holder, 0, 1), "3.000");
    EXPECT_EQ(Cell(*holder, 0, 2), "6.000");
    int count = 0;
    const int* bounds = holder->GetInterdependencies(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(bounds[1], 2);

    tvk::test::FileRoots roots;
    {
        // The inner block ends the writer's life before the same file is opened for reading.
        UChunkFile out("holder.chk", CFM_WRITE);
        ASSERT_TRUE(out.CreateChunk("Holder", 0));
        holder->Save(&out, 0);
        ASSERT_TRUE(out.CloseChunk());
        ASSERT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("holder.chk", CFM_READ);
    ASSERT_TRUE(in.OpenChunk("Holder", UChunkFile::kAnyId, COT_NAME));
    int32_t code = 0;
    int32_t storedCount = 0;
    ASSERT_TRUE(in.GetArray(0, &code, 4));
    ASSERT_TRUE(in.GetArray(1, &storedCount, 4));
    // One row saved under a lock is stored as -1: the size of the number is the row count and its
    // sign is the lock.
    EXPECT_EQ(storedCount, -1);
    in.SkipNextArray();
    DynamicFloat loaded;
    // Loading takes two phases, and the cells are read only after both have run.
    ASSERT_EQ(loaded.LoadPhase1(&in, 0), 0);
    loaded.LoadPhase2();
    EXPECT_EQ(loaded.GetLockStatus(), 1);
    EXPECT_EQ(Cell(loaded, 0, 2), "6.000");
}

TEST(ValueColumns, KeyedFloatsBlendSmoothlyOrLinearly)
{
    // The state is the seed of the random draws, so comparing it before and after a call shows
    // whether a draw was made.
    int state = 7;
    auto constant = Filled<DynamicConstantFloat>({{"0", "0"}, {"100", "10"}});
    EXPECT_FLOAT_EQ(constant->GetVal(state, 0.5f), 5.0f);
    // The blend is t x t x (3 - 2t): at 0.25 that is 0.0625 x 2.5 = 0.15625, times 10. The middle
    // gives 5 either way, so this quarter point is what tells smooth from linear. A time of 2 lies
    // past the last key and keeps its value.
    EXPECT_FLOAT_EQ(constant->GetVal(state, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(constant->GetVal(state, 2.0f), 10.0f);
    EXPECT_EQ(state, 7) << "constant columns draw nothing";
    EXPECT_FLOAT_EQ(constant->GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(constant->GetMax(), 10.0f);

    // Both bounds agree at each key, so the result is exact, 2.5 at a quarter, although a random
    // number is still drawn.
    auto linear = Filled<DynamicLinearFloat>({{"0", "0", "0"}, {"100", "10", "10"}});
    EXPECT_FLOAT_EQ(linear->GetVal(state, 0.25f), 2.5f);
    EXPECT_NE(state, 7) << "a spread draws once";

    DynamicFloat empty;
    const int before = state;
    // With no rows the answer is the largest float, which stands for no value, and the seed is
    // left alone.
    EXPECT_EQ(empty.GetVal(state, 0.5f), 3.4028235e38f);
    EXPECT_EQ(state, before);
}

TEST(ValueColumns, StaticSpreadsDrawEvenWhenTheirBoundsAgree)
{
    auto holder = Filled<StaticFloat>({{"2", "2"}});
    int state = 1234;
    EXPECT_FLOAT_EQ(holder->GetVal(state), 2.0f);
    // A second generator with the same seed makes one draw, and the seeds must then agree. If
    // equal bounds skipped the draw, all later values from that seed would shift.
    RndGen expected(1234);
    expected.Rand();
    EXPECT_EQ(state, expected.GetSeed());
}

TEST(ValueColumns, PictureFramesRunAlongRowsOrDownColumns)
{
    struct Case {
        const char* direction;
        float x0;
        float y0;
    };
    // A grid of 4 by 2 has 8 frames, each 0.25 wide and 0.5 high, and half a lifetime picks frame
    // 4. Along rows that is the start of the second row, (0, 0.5). Down columns of two it is the
    // top of the third column, (0.5, 0). From the right it is the last cell of the second row,
    // (0.75, 0.5).
    const Case cases[] = {{"UpperLeft->Right", 0.0f, 0.5f}, {"UpperLeft->Down", 0.5f, 0.0f}, {"UpperRight->Left", 0.75f, 0.5f}};
    for (const Case& c : cases) {
        auto frames = Filled<Frames>({{"4", "2", "0", "8", "8", "Lifetime", "Fixed", c.direction}});
        // The section is passed in as the whole texture and is narrowed in place to the chosen
        // frame.
        float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
        int state = 3;
        frames->GetVal(x0, y0, x1, y1, state, 0.5f, 2.0f);
        EXPECT_FLOAT_EQ(x0, c.x0) << c.direction;
        EXPECT_FLOAT_EQ(y0, c.y0) << c.direction;
        EXPECT_FLOAT_EQ(x1, c.x0 + 0.25f) << c.direction;
        EXPECT_FLOAT_EQ(y1, c.y0 + 0.5f) << c.direction;
        EXPECT_EQ(state, 3) << "fixed frames draw nothing";
    }
    // Grids and counts of zero come only from damaged files and count as one.
    auto zero = Filled<Frames>({{"0", "0", "0", "0", "1", "Time", "Random", "UpperLeft->Right"}});
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    int state = 3;
    zero->GetVal(x0, y0, x1, y1, state, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(x1, 1.0f);
}

TEST(ValueColumns, SettingsAndTextureSectionsStepAtTheirKeys)
{
    auto discrete = Filled<Discrete>({{"0", "glow"}, {"50", "shadowed"}});
    // At exactly 0.5 the first row still holds; the second takes over only past its key. Texture
    // sections below step the same way.
    EXPECT_EQ(discrete->GetVal(0.5f), 2);
    EXPECT_EQ(discrete->GetVal(0.6f), 3);
    Discrete none;
    // A holder without rows answers -1, which is no setting's number.
    EXPECT_EQ(none.GetVal(0.5f), -1);

    auto uvs = Filled<TextureUV>({{"0", "", "0", "0", "1", "1"}, {"50", "", "2", "2", "3", "3"}});
    TEXTURE_STRUCT* texture = nullptr;
    float x0, y0, x1, y1;
    uvs->GetVals(texture, x0, y0, x1, y1, 0.5f);
    EXPECT_EQ(x1, 1.0f);
    uvs->GetVals(texture, x0, y0, x1, y1, 0.6f);
    EXPECT_EQ(x1, 3.0f);
    TextureUV empty;
    empty.GetVals(texture, x0, y0, x1, y1, 0.5f);
    // Without rows the section is the whole texture. y1 was 3 after the call before, so the 1
    // shows that it is written anew.
    EXPECT_EQ(y1, 1.0f);
}

// Sizes of the textures the next test pretends to know.
bool KnownSizes(const char* name, uint32_t& width, uint32_t& height)
{
    const std::string text = name;
    if (text == "wide.dds") {
        width = 257;
        height = 129;
        return true;
    }
    if (text == "line.dds") {
        width = 1;
        height = 1;
        return true;
    }
    // Any other name is unknown, and the sizes are left unwritten.
    return false;
}

TEST(ValueColumns, TextureSectionsAreNormalisedToKnownSizes)
{
    TextureUV::SetSizeSource(KnownSizes);
    auto wide = Filled<TextureUV>({{"0", "wide.dds", "0", "64", "128", "128"}});
    TEXTURE_STRUCT* texture = nullptr;
    float x0, y0, x1, y1;
    wide->GetVals(texture, x0, y0, x1, y1, 0.0f);
    // Pixels are divided by the size less one: 64 / 128 for the height of 129 and 128 / 256 for
    // the width of 257.
    EXPECT_FLOAT_EQ(y0, 0.5f);
    EXPECT_FLOAT_EQ(x1, 0.5f);
    EXPECT_EQ(Cell(*wide, 0, 3), "64") << "the editor sees pixels";

    // An axis of one pixel divides nothing.
    auto line = Filled<TextureUV>({{"0", "line.dds", "0", "0", "1", "1"}});
    // One pixel less one is 0, so a plain division would give infinity; the coordinate is left at
    // 1 instead.
    line->GetVals(texture, x0, y0, x1, y1, 0.0f);
    EXPECT_TRUE(std::isfinite(x1));
    EXPECT_FLOAT_EQ(x1, 1.0f);

    // Unknown sizes stay pending until the end of loading finds them.
    auto later = Filled<TextureUV>({{"0", "later.dds", "0", "0", "64", "32"}});
    EXPECT_TRUE(later->IsPending(0));
    later->GetVals(texture, x0, y0, x1, y1, 0.0f);
    // Until the size is known the pixel count is kept with its sign turned, so 64 pixels read as
    // -64.
    EXPECT_FLOAT_EQ(x1, -64.0f);
    TextureUV::SetSizeSource([](const char*, uint32_t& w, uint32_t& h) {
        w = 129;
        h = 65;
        return true;
    });
    // The new source alone changes nothing stored; EndLoad asks it again for the pending row. Then
    // 64 / 128 and 32 / 64 both give 0.5.
    later->EndLoad();
    EXPECT_FALSE(later->IsPending(0));
    later->GetVals(texture, x0, y0, x1, y1, 0.0f);
    EXPECT_FLOAT_EQ(x1, 0.5f);
    EXPECT_FLOAT_EQ(y1, 0.5f);
    // The size source is static, so it is cleared to keep it out of later tests.
    TextureUV::SetSizeSource(nullptr);
}

TEST(ValueHolders, ImportCopiesColumnsOfTheSameNameTypeAndSize)
{
    auto spread = Filled<DynamicFloat>({{"0", "1", "2"}, {"100", "3", "4"}});
    DynamicFloat0 positive;
    // The result is the share of the target's columns that found a match, here two of three. The
    // upper bound is one of them, as the 4 in row 1 shows.
    EXPECT_FLOAT_EQ(positive.Import(*spread), 2.0f / 3.0f);
    EXPECT_EQ(positive.RowCnt(), 2);
    EXPECT_EQ(Cell(positive, 1, 2), "4.000");
    DynamicConstantFloat constant;
    // Nothing matches, yet row 1 can be read afterwards: the rows are made even when no column is
    // copied.
    EXPECT_FLOAT_EQ(constant.Import(*spread), 0.0f);
    EXPECT_EQ(Cell(constant, 1, 1), "0.000") << "unmatched columns take defaults";
}

}  // namespace
