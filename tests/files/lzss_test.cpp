/*
 * Checks the LZSS coder by round trips, by hand-written codes and through files. A code is a
 * series of groups: a flag byte, then up to eight items, each a masked literal byte or a two-byte
 * match into a window preset with spaces. The Encode and Decode helpers size their buffers and
 * trim them to the returned length, while tests of limits call the class directly. Handmade codes
 * pin down the format where round trips alone would accept a matching change on both sides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/FileLibraryFormat.h"
#include "files/LZSSClass.h"
#include "support/ArchiveBuilder.h"
#include "support/FileRoots.h"

using tvk::test::PatternBytes;

namespace {

// Allocates the worst case from EncodeBound first, because the real length is known only once
// Encode returns it.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& input)
{
    LZSSClass coder;
    std::vector<uint8_t> code(LZSSClass::EncodeBound(uint32_t(input.size())));
    code.resize(coder.Encode(code.data(), input.data(), uint32_t(input.size())));
    return code;
}

// A failed decode comes back as two marker bytes, so it can't be mistaken for a valid empty
// result.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& code, uint32_t capacity)
{
    LZSSClass coder;
    std::vector<uint8_t> out(capacity);
    uint32_t n = coder.Decode(out.data(), capacity, code.data(), uint32_t(code.size()));
    if (n == tvk::kNone32) return {0xDE, 0xAD};
    out.resize(n);
    return out;
}

}  // namespace

TEST(LZSS, EmptyInputGivesNoCodeAndDecodesToNothing)
{
    LZSSClass coder;
    uint8_t out[4] = {};
    EXPECT_EQ(coder.Decode(out, sizeof out, nullptr, 0), 0u);
    EXPECT_EQ(coder.Encode(out, nullptr, 0), 0u);
}

TEST(LZSS, EncodeThenDecodeRestoresTheInput)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> input;
    };
    std::vector<uint8_t> spaces(5000, 0x20);
    std::vector<uint8_t> maskBytes(3000, tvk::archive::kMask ^ 0x20);  // what the preset window stands for
    std::vector<Case> cases = {
        {"one byte", {0x41}},
        {"seventeen bytes", PatternBytes(17, 1, true)},
        {"text block", PatternBytes(16384, 2, true)},
        {"noise block", PatternBytes(16384, 3, false)},
        {"spaces", spaces},
        {"bytes equal to the unmasked preset", maskBytes},
        {"long text", PatternBytes(100000, 4, true)},
        {"long noise", PatternBytes(40000, 5, false)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> code = Encode(c.input);
        EXPECT_LE(code.size(), LZSSClass::EncodeBound(uint32_t(c.input.size()))) << c.what;
        // The capacity is exactly the input's size, so this also shows that a full buffer is not
        // taken for an overflow.
        EXPECT_EQ(Decode(code, uint32_t(c.input.size())), c.input) << c.what;
    }
}

TEST(LZSS, RepeatedByteCodesMuchShorterThanItsInput)
{
    std::vector<uint8_t> run(16384, 'x');
    std::vector<uint8_t> code = Encode(run);
    // The limit is 2048 bytes. With 18-byte matches the run needs about 911 items, which is 1822
    // bytes plus 114 flag bytes, or 1936 in all, so the test holds only if nearly all matches are
    // of full length.
    EXPECT_LT(code.size(), run.size() / 8);
    EXPECT_EQ(Decode(code, uint32_t(run.size())), run);
}

TEST(LZSS, DecoderNeverWritesPastItsCapacity)
{
    std::vector<uint8_t> input = PatternBytes(1000, 6, true);
    std::vector<uint8_t> code = Encode(input);
    for (uint32_t capacity : {0u, 1u, 500u, 999u}) {
        // The 16 bytes past the capacity are guards; a changed one shows a write beyond the limit.
        // They also keep the pointer valid when the capacity is 0.
        std::vector<uint8_t> out(capacity + 16, 0xCC);
        LZSSClass coder;
        EXPECT_EQ(coder.Decode(out.data(), capacity, code.data(), uint32_t(code.size())), tvk::kNone32) << capacity;
        for (size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << capacity;
    }
}

TEST(LZSS, DecodeBoundIsTheMostOutputOfItsCode)
{
    // The code that gives the most output: every item the longest match, and in a last, shorter
    // group an odd byte as a literal. It decodes to exactly the bound.
    const uint8_t longest = 0x0F;
    for (uint32_t size = 0; size <= 60; ++size) {
        std::vector<uint8_t> code;
        while (code.size() < size) {
            const size_t left = size - code.size();
            // One byte of what is left goes to the flags and each match takes two. With 4 bytes
            // left: one match and one literal, flag 0x02, giving 18 + 1 = 19 bytes. With 1 left
            // there is only a flag byte and no output.
            const size_t matches = std::min<size_t>(8, (left - 1) / 2);
            const bool literal = matches < 8 && (left - 1) % 2 == 1;
            // Flag bits are read from the lowest up; a set bit means a literal and a clear one a
            // match. The literal follows the matches, so its bit is the one numbered by their
            // count.
            code.push_back(uint8_t(literal ? 1u << matches : 0));
            for (size_t m = 0; m < matches; ++m) {
                code.push_back(0x00);
                code.push_back(longest);
            }
            if (literal) code.push_back(uint8_t('x' ^ tvk::archive::kMask));
        }
        EXPECT_EQ(Decode(code, 100000).size(), LZSSClass::DecodeBound(size)) << size;
    }
    // Real code never exceeds it.
    for (bool compressible : {true, false})
        for (uint32_t size : {1u, 2u, 17u, 1000u, 16384u}) {
            const std::vector<uint8_t> code = Encode(PatternBytes(size, size, compressible));
            EXPECT_LE(size, LZSSClass::DecodeBound(uint32_t(code.size()))) << size;
        }
    EXPECT_LE(uint32_t(16384), LZSSClass::DecodeBound(uint32_t(Encode(std::vector<uint8_t>(16384, 'a')).size())));
}

// Running out of code is not an error: the decoder returns what it has produced so far, not
// kNone32.
TEST(LZSS, DecoderStopsAtTruncatedItems)
{
    // Literals are stored masked, so this is the byte that decodes to 'a'.
    const uint8_t a = uint8_t('a' ^ tvk::archive::kMask);
    // A flag byte announcing a match, followed by only one of its two bytes: nothing comes out.
    EXPECT_TRUE(Decode({0x00, 0x12}, 100).empty());
    // A literal, then a match with one byte only.
    EXPECT_EQ(Decode({0x01, a, 0x33}, 100), std::vector<uint8_t>{'a'});
    // A literal announced but missing.
    EXPECT_EQ(Decode({0x03, a}, 100), std::vector<uint8_t>{'a'});
    // Eight literals, then a flag byte with nothing behind it.
    EXPECT_EQ(Decode({0xFF, a, a, a, a, a, a, a, a, 0xFF}, 100), std::vector<uint8_t>(8, 'a'));
}

TEST(LZSS, MatchesIntoThePresetWindowGiveThePresetBytes)
{
    // One match of 18 bytes at window position 0: the preset spaces, unmasked.
    std::vector<uint8_t> code = {0x00, 0x00, 0x0F};
    // The mask is applied to bytes copied from the window just as to literals, so preset spaces do
    // not come out as 0x20.
    std::vector<uint8_t> expected(18, uint8_t(0x20 ^ tvk::archive::kMask));
    EXPECT_EQ(Decode(code, 100), expected);
}

TEST(LZSS, EncodeFileCodesAWholeFileAsOneStream)
{
    tvk::test::FileRoots roots;
    std::vector<uint8_t> input = PatternBytes(70000, 8, true);
    roots.user().write("in.bin", input);
    void* in = FileIO::OpenFile("in.bin", 0, 0);
    void* out = FileIO::OpenFile("out.lz", 1, 1);
    ASSERT_NE(in, INVALID_FILE_HANDLE);
    ASSERT_NE(out, INVALID_FILE_HANDLE);
    LZSSClass coder;
    uint32_t size = coder.EncodeFile(out, in);
    FileIO::CloseFile(in);
    // The output must be closed before it is read back below, and a failed close would make that
    // comparison meaningless.
    ASSERT_TRUE(FileIO::CloseFile(out));
    std::vector<uint8_t> code = tvk::test::ReadWholeFile(roots.user().path() / "out.lz");
    EXPECT_EQ(code.size(), size);
    // Equality with the in-memory code shows that the window is carried through all 70000 bytes
    // and not restarted per block.
    EXPECT_EQ(code, Encode(input));
    EXPECT_EQ(Decode(code, uint32_t(input.size())), input);
}
