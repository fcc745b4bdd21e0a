/*
 * Checks a byte buffer read through file-like calls: seeking clamps to the size, reading copies
 * what is left and moves the position on, and a wrapper works on the same object, so closing it
 * clears the file's own data pointer.
 */
#include <gtest/gtest.h>

#include <array>

#include "files/FIOWrapper.h"
#include "files/MemoryFile.h"

namespace {

constexpr uint32_t kSize = 100;

struct SeekCase {
    uint32_t start;
    int offset;
    int origin;
    uint32_t expected;
};

}  // namespace

TEST(MemoryFile, SeekClampsToTheSizeAndIgnoresUnknownOrigins)
{
    const SeekCase cases[] = {
        {0, 40, 0, 40},
        {0, -1, 0, kSize},     // before the start: compared unsigned, so clamped to the size
        {0, 10, 2, kSize},     // past the end
        {0, -10, 2, 90},
        {50, 5, 7, 50},        // an unknown origin leaves the position
        {50, 20, 1, 70},
        {50, -60, 1, kSize},   // a relative move before the start
        {50, 60, 1, kSize},
    };
    std::array<uint8_t, kSize> bytes{};
    for (const SeekCase& c : cases) {
        // Seek moves the position, so each case gets a new file. From 50 a relative move of -60
        // gives -10, which read as unsigned lies far above 100 and so ends at the size.
        MemoryFile file{bytes.data(), kSize, c.start};
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.expected) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(file.position, c.expected);
    }
}

TEST(MemoryFile, ReadCopiesWhatIsLeftAndAdvances)
{
    std::array<uint8_t, kSize> bytes{};
    for (uint32_t i = 0; i < kSize; ++i) bytes[i] = uint8_t(i);
    MemoryFile file{bytes.data(), kSize, 90};
    uint8_t out[30] = {};
    // Position 90 of 100 leaves 10 bytes, so the request for 30 is cut to 10 and out[10] keeps its
    // zero.
    EXPECT_EQ(file.Read(out, 30), 10);
    EXPECT_EQ(out[0], 90);
    EXPECT_EQ(out[9], 99);
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(file.position, kSize);
    EXPECT_EQ(file.Read(out, 30), 0);
    // Back at the start, where bytes are left, so the zero below comes from the negative count
    // alone.
    file.position = 0;
    EXPECT_EQ(file.Read(out, -5), 0);
    EXPECT_EQ(file.position, 0u);
    // A position set past the size by hand reads nothing.
    file.position = kSize + 5;
    EXPECT_EQ(file.Read(out, 1), 0);
}

TEST(MemoryFile, WrapperReadsButNeverWritesAndCloseForgetsTheData)
{
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryFile file{bytes, sizeof bytes, 0};
    FIOWrapper<MemoryFile> io(&file);
    EXPECT_TRUE(io.IsValid());
    EXPECT_EQ(io.GetFileSize(), 8u);
    EXPECT_EQ(io.Seek(6, 0), 6u);
    uint8_t out[4] = {};
    EXPECT_EQ(io.Read(out, 4), 2);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(io.Write(out, 4), 0);
    EXPECT_EQ(bytes[0], 1);
    io.Close();
    EXPECT_FALSE(io.IsValid());
    EXPECT_EQ(file.data, nullptr);
}
