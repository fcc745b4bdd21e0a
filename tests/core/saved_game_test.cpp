/*
 * Pins down the byte format of saved-game images and the rules for writing and reading them.
 * WriteSample builds an image in memory with InitializeForWriting, the chunk calls and Finalize,
 * and ImageBytes copies it out, so that tests can check offsets, read it back, or damage it and
 * open it again. An open chunk has to be closed before another is created and before Finalize or
 * Close. The images share one global buffer, so one has to be dropped before the next can be set
 * up; inner scopes and InitializeForReading(nullptr, 0) do that here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"

namespace {

// The bytes of a finalised image.
std::vector<uint8_t> ImageBytes(const SavedGame& sg)
{
    // The vector takes its own copy of the bytes, so they stay valid after the SavedGame is gone,
    // as it is once WriteSample returns.
    uint32_t length = 0;
    const uint8_t* data = sg.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(data, data + length);
}

// A file with the chunks "Alpha" (5 bytes), "Beta" (packed words and a string) and "Empty".
std::vector<uint8_t> WriteSample()
{
    SavedGame sg;
    EXPECT_EQ(sg.InitializeForWriting(), 0);
    EXPECT_TRUE(sg.SaveChunk("Alpha", "hello", 5));
    EXPECT_TRUE(sg.CreateChunk("Beta"));
    // A packed word below 255 takes one byte. From 255 on it takes the marker byte 255 and two
    // little-endian bytes, so 255 itself becomes 255, 255, 0.
    EXPECT_TRUE(sg.WritePackedWord(uint16_t(254)));
    EXPECT_TRUE(sg.WritePackedWord(uint16_t(255)));
    EXPECT_TRUE(sg.WritePackedWord(uint32_t(0x1234)));
    EXPECT_TRUE(sg.WriteString("text"));
    EXPECT_TRUE(sg.CloseChunk());
    EXPECT_TRUE(sg.SaveChunk("Empty", nullptr, 0));
    EXPECT_EQ(sg.Finalize(), 0);
    return ImageBytes(sg);
}

}  // namespace

TEST(SavedGame, FileWithoutChunksIsHeaderAndSignature)
{
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForWriting(), 0);
    ASSERT_EQ(sg.Finalize(), 0);
    std::vector<uint8_t> bytes = ImageBytes(sg);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(tvk::LoadLE32(bytes.data()), 1u);
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 4), 0u);
    // The signature is a CRC-32 started at 0xFFFFFFFF and inverted at the end, taken over the
    // bytes before it, here the 8 of the header.
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 8), ~CRC32Update(0xFFFFFFFFu, bytes.data(), 8));
}

TEST(SavedGame, ChunksAreLaidOutWithHeadersAndPackedWords)
{
    std::vector<uint8_t> bytes = WriteSample();
    // header, "Alpha" 16 + 5, "Beta" 16 + (1 + 3 + 3 + 4 + 5), "Empty" 16 + 0, signature
    ASSERT_EQ(bytes.size(), 8u + 21 + 32 + 16 + 4);
    EXPECT_EQ(tvk::LoadLE32(bytes.data() + 4), 3u);
    // A chunk header is four 32-bit words: a marker, the CRC of the name, the data size and
    // 0xFFFFFFFF. The name's text is not in the image, so lookups by name rest on the CRC.
    const uint8_t* alpha = bytes.data() + 8;
    EXPECT_EQ(tvk::LoadLE32(alpha), 0xA0A0A0A0u);
    EXPECT_EQ(tvk::LoadLE32(alpha + 4), CalcStringCRC32("Alpha"));
    EXPECT_EQ(tvk::LoadLE32(alpha + 8), 5u);
    EXPECT_EQ(tvk::LoadLE32(alpha + 12), 0xFFFFFFFFu);
    EXPECT_EQ(std::memcmp(alpha + 16, "hello", 5), 0);
    // Chunks follow each other without padding: 16 header bytes and 5 data bytes put this one at
    // offset 8 + 21 = 29.
    const uint8_t* beta = alpha + 21;
    EXPECT_EQ(tvk::LoadLE32(beta + 8), 16u);
    // The three packed words take 1, 3 and 3 bytes. The string is a 32-bit length of 4, which
    // leaves out the terminator, then the text with its terminator.
    const std::vector<uint8_t> packed = {254, 255, 255, 0, 255, 0x34, 0x12, 4, 0, 0, 0, 't', 'e', 'x', 't', 0};
    EXPECT_EQ(std::vector<uint8_t>(beta + 16, beta + 32), packed);
}

TEST(SavedGame, ChunksReadBackByName)
{
    std::vector<uint8_t> bytes = WriteSample();
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForReading(bytes.data(), uint32_t(bytes.size())), 0);
    EXPECT_EQ(sg.GetChunkCount(), 3u);

    char alpha[8] = {};
    // The chunk stores five letters and no terminator; the zeroed array supplies it for the
    // comparison below.
    EXPECT_EQ(sg.LoadChunk("Alpha", alpha, sizeof alpha), 5);
    EXPECT_STREQ(alpha, "hello");
    EXPECT_EQ(sg.LoadChunk("Missing", alpha, sizeof alpha), 0);
    EXPECT_EQ(sg.LoadChunk("Alpha", alpha, 4), -1);  // too small: the chunk stays open
    EXPECT_EQ(sg.GetChunkSize(), 5u);
    EXPECT_EQ(sg.Close(), -1);
    EXPECT_TRUE(sg.CloseChunk());

    ASSERT_TRUE(sg.OpenChunk("Beta"));
    uint16_t v = 0;
    // The result is the number of bytes used up, 1 or 3, and the word itself comes back through
    // the argument.
    EXPECT_EQ(sg.ReadPackedWord(v), 1);
    EXPECT_EQ(v, 254);
    EXPECT_EQ(sg.ReadPackedWord(v), 3);
    EXPECT_EQ(v, 255);
    EXPECT_EQ(sg.ReadPackedWord(v), 3);
    EXPECT_EQ(v, 0x1234);
    char small[3];
    char text[16];
    EXPECT_EQ(sg.ReadString(small, sizeof small), 5);  // a small buffer learns the size it needs
    EXPECT_TRUE(sg.CloseChunk());
    // Opening the chunk again starts from its first byte. The 7 bytes skipped are the packed
    // words, 1 + 3 + 3, so the position lands on the string's length field.
    ASSERT_TRUE(sg.OpenChunk("Beta"));
    EXPECT_EQ(sg.SkipArray(7), 7);
    EXPECT_EQ(sg.ReadString(text, sizeof text), 5);
    EXPECT_STREQ(text, "text");
    EXPECT_EQ(sg.ReadPackedWord(v), 0);  // the chunk is used up
    EXPECT_EQ(sg.ReadArray(text, 4), 0);
    EXPECT_TRUE(sg.CloseChunk());

    ASSERT_TRUE(sg.OpenChunk("Beta"));
    sg.SkipArray(7);
    std::unique_ptr<char[]> copy = sg.GetNextString();
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy.get(), "text");
    EXPECT_TRUE(sg.CloseChunk());

    ASSERT_TRUE(sg.OpenChunk("Beta"));
    // GetString takes bare terminated text without a length field, so the 4 length bytes are
    // skipped too: 7 + 4 = 11. The length it reports leaves out the terminator.
    sg.SkipArray(11);
    const char* inside = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(sg.GetString(inside, length));
    EXPECT_STREQ(inside, "text");
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(sg.GetString(inside, length));  // nothing left before the chunk's end
    EXPECT_TRUE(sg.CloseChunk());

    ASSERT_TRUE(sg.OpenChunk("Empty"));
    EXPECT_EQ(sg.GetChunkSize(), 0u);
    EXPECT_TRUE(sg.CloseChunk());
    // The missing chunk and the buffer that was too small showed up in return values alone;
    // neither set the error code.
    EXPECT_EQ(sg.GetCurrentError(), 0);
    EXPECT_EQ(sg.Close(), 0);
    EXPECT_EQ(sg.GetRWF(), nullptr);
}

TEST(SavedGame, FirstChunkOfADuplicateNameWins)
{
    // The writer lives in an inner scope so that its image is gone before the reader needs the
    // buffer.
    std::vector<uint8_t> bytes;
    {
        SavedGame w;
        ASSERT_EQ(w.InitializeForWriting(), 0);
        ASSERT_TRUE(w.SaveChunk("Twice", "A", 1));
        ASSERT_TRUE(w.SaveChunk("Twice", "BB", 2));
        ASSERT_EQ(w.Finalize(), 0);
        bytes = ImageBytes(w);
    }
    SavedGame r;
    ASSERT_EQ(r.InitializeForReading(bytes.data(), uint32_t(bytes.size())), 0);
    char out[4] = {};
    EXPECT_EQ(r.LoadChunk("Twice", out, sizeof out), 1);
    EXPECT_STREQ(out, "A");
}

TEST(SavedGame, OperationsOutsideTheirModeFail)
{
    SavedGame sg;
    char buffer[8];
    uint16_t v;
    EXPECT_FALSE(sg.CreateChunk("A"));
    EXPECT_FALSE(sg.OpenChunk("A"));
    EXPECT_EQ(sg.Finalize(), -1);
    EXPECT_EQ(sg.Close(), 0);  // no image
    EXPECT_FALSE(sg.WriteString("x"));
    EXPECT_EQ(sg.GetCurrentError(), -5);

    ASSERT_EQ(sg.InitializeForWriting(), 0);
    EXPECT_EQ(sg.WriteArray("x", 1), -1);  // no chunk open
    EXPECT_FALSE(sg.WritePackedWord(uint16_t(1)));
    // On a new object this call records -7, as the next test shows. Here the -5 from before
    // InitializeForWriting stays, so starting an image does not clear an earlier error.
    EXPECT_FALSE(sg.WriteString("x"));
    EXPECT_EQ(sg.GetCurrentError(), -5);  // only the first error is kept
    EXPECT_FALSE(sg.CloseChunk());
    EXPECT_EQ(sg.ReadArray(buffer, 1), -1);
    EXPECT_EQ(sg.ReadPackedWord(v), 0);
    ASSERT_TRUE(sg.CreateChunk("A"));
    EXPECT_FALSE(sg.CreateChunk("B"));  // one chunk at a time
    EXPECT_EQ(sg.Finalize(), -1);        // refused while a chunk is open
    EXPECT_EQ(sg.ReadString(buffer, sizeof buffer), -1);
    EXPECT_EQ(sg.Close(), -1);
    // The 32-bit overloads take 0 to 65535, since two bytes follow the marker. A refused value
    // leaves the chunk usable, as the write of 65535 shows.
    EXPECT_FALSE(sg.WritePackedWord(uint32_t(65536)));
    EXPECT_FALSE(sg.WritePackedWord(int32_t(-1)));
    EXPECT_TRUE(sg.WritePackedWord(int32_t(65535)));
    EXPECT_TRUE(sg.CloseChunk());
    EXPECT_EQ(sg.Finalize(), 0);

    // A new object is needed because the first one already carries an error; this shows that
    // WriteString by itself sets -5.
    SavedGame fresh;
    EXPECT_FALSE(fresh.WriteString("x"));
    ASSERT_EQ(fresh.GetCurrentError(), -5);
}

TEST(SavedGame, NoChunkOpenIsRecordedForStrings)
{
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForWriting(), 0);
    EXPECT_FALSE(sg.WriteString("x"));
    EXPECT_EQ(sg.GetCurrentError(), -7);
}

TEST(SavedGame, OnlyOneImageHoldsTheBufferAtATime)
{
    SavedGame first;
    ASSERT_EQ(first.InitializeForWriting(), 0);
    SavedGame second;
    EXPECT_EQ(second.InitializeForWriting(), -1);
    EXPECT_EQ(second.GetRWF(), nullptr);
    first.InitializeForReading(nullptr, 0);  // drops the writing image, so the buffer is free
    // The object whose first attempt failed can be initialised again once the buffer is free.
    EXPECT_EQ(second.InitializeForWriting(), 0);
}

// Every image starts from a zeroed buffer, however the images before it wrote into it (in
// sequence, at a fixed offset or from given bytes) and however small the ones in between were.
TEST(SavedGame, EachImageStartsFromAZeroedBuffer)
{
    constexpr uint32_t kSize = ReadWriteFile::GLOBAL_BUFFER_SIZE;
    const std::vector<uint8_t> junk(kSize, 0xA5);
    // Takes an image of the given capacity and looks at each of its bytes. The image is destroyed
    // on return, so the next check can have the buffer.
    const auto allZero = [](uint32_t capacity) {
        ReadWriteFile image("check", ReadWriteFile::MODE_READ);
        if (!image.AllocateBuffer(capacity)) return false;
        uint32_t length = 0;
        const uint8_t* bytes = image.getBuffer(length);
        return length == capacity && std::all_of(bytes, bytes + length, [](uint8_t b) { return b == 0; });
    };
    {
        ReadWriteFile sequential("a", ReadWriteFile::MODE_WRITE);
        ASSERT_TRUE(sequential.AllocateBuffer(kSize));
        ASSERT_EQ(sequential.WriteData(junk.data(), 300000), 300000u);
    }
    // Two checks in a row catch an image that clears just its own part: after this one, junk could
    // still lie in bytes 1000 to 299999, and the full-size check that follows would find it.
    EXPECT_TRUE(allZero(1000)) << "a small image between";
    EXPECT_TRUE(allZero(kSize)) << "the bytes past the small image's";
    {
        ReadWriteFile fixed("b", ReadWriteFile::MODE_WRITE);
        ASSERT_TRUE(fixed.AllocateBuffer(kSize));
        // Touches just the last 16 bytes of the buffer, so clearing that relied on a sequential
        // write position would miss them.
        ASSERT_EQ(fixed.WriteNonSeqData(junk.data(), 16, kSize - 16), 16);
    }
    EXPECT_TRUE(allZero(kSize)) << "after a write at a fixed offset";
    {
        ReadWriteFile given("c", ReadWriteFile::MODE_READ);
        ASSERT_TRUE(given.setBuffer(junk.data(), kSize));
    }
    EXPECT_TRUE(allZero(kSize)) << "after an image of given bytes";
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForWriting(), 0);
    ASSERT_TRUE(sg.SaveChunk("Junk", junk.data(), 200000));
    ASSERT_EQ(sg.Finalize(), 0);
    sg.InitializeForReading(nullptr, 0);  // drops the image
    EXPECT_TRUE(allZero(kSize)) << "after a saved game";
}

TEST(SavedGame, WritingPastTheBufferFailsTheChunkAndTheFile)
{
    std::vector<uint8_t> big(ReadWriteFile::GLOBAL_BUFFER_SIZE, 0x5A);
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForWriting(), 0);
    // The file header and the chunk header take 8 + 16 bytes, so data as large as the buffer runs
    // 24 bytes over. The failed SaveChunk leaves its chunk open.
    EXPECT_FALSE(sg.SaveChunk("Big", big.data(), int(big.size())));
    EXPECT_EQ(sg.GetChunkSize(), big.size() - 8 - 16);  // what fitted
    EXPECT_EQ(sg.Finalize(), -1);      // the chunk is still open

    // A chunk that fills the buffer to the last byte leaves no room for the signature.
    SavedGame exact;
    // Has to come before the next line, since the failed image still holds the buffer.
    sg.InitializeForReading(nullptr, 0);
    ASSERT_EQ(exact.InitializeForWriting(), 0);
    ASSERT_TRUE(exact.SaveChunk("Fill", big.data(), int(big.size() - 8 - 16)));
    EXPECT_EQ(exact.Finalize(), -1);
}

namespace {

// Recomputes the signature of a crafted file so that only its layout is wrong.
void Resign(std::vector<uint8_t>& bytes)
{
    // Needs at least 4 bytes, or the unsigned subtraction wraps round. The last 4 are overwritten
    // with the new signature.
    size_t body = bytes.size() - 4;
    tvk::StoreLE32(bytes.data() + body, ~CRC32Update(0xFFFFFFFFu, bytes.data(), int32_t(body)));
}

// Gives back the status alone. The SavedGame dies on return, which frees the buffer for the next
// case.
int Open(const std::vector<uint8_t>& bytes)
{
    SavedGame sg;
    return sg.InitializeForReading(bytes.data(), uint32_t(bytes.size()));
}

}  // namespace

TEST(SavedGame, FlippingAnyByteBreaksTheSignature)
{
    const std::vector<uint8_t> bytes = WriteSample();
    // The loop also reaches the last four bytes, so a changed signature over unchanged data is
    // refused as well.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        bad[i] ^= 0x01;
        EXPECT_EQ(Open(bad), -256) << "byte " << i;
    }
}

TEST(SavedGame, CorruptLayoutsAreRefused)
{
    const std::vector<uint8_t> good = WriteSample();
    struct Case {
        const char* what;
        size_t offset;  // 32-bit field to overwrite
        uint32_t value;
    };
    // Offset 4 is the chunk count, 16 the first chunk's size and 69 the last chunk's size. With
    // 0xFFFFFFF0 the first chunk's end, 24 + size, wraps to 8 in 32 bits and would pass a plain
    // end check. The last chunk's data starts at 77, where the signature begins, so even one byte
    // is too many.
    const Case cases[] = {
        {"count beyond the file", 4, 4},
        {"huge count", 4, 0xFFFFFFFFu},
        {"first size past the end", 8 + 8, 0x10000},
        {"size wrapping the offset", 8 + 8, 0xFFFFFFF0u},
        {"last size into the signature", 8 + 21 + 32 + 8, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        tvk::StoreLE32(bad.data() + c.offset, c.value);
        // Without a new signature the file would be refused with the same -256 for its checksum,
        // and the layout would go untested.
        Resign(bad);
        EXPECT_EQ(Open(bad), -256) << c.what;
    }
    // Too short to hold a header and a signature, even when signed.
    std::vector<uint8_t> tiny = {1, 0, 0, 0, 0, 0, 0, 0};
    Resign(tiny);
    EXPECT_EQ(Open(tiny), -256);
    SavedGame empty;
    const uint8_t nothing = 0;
    EXPECT_EQ(empty.InitializeForReading(&nothing, 0), -256);
    // Larger than any image.
    std::vector<uint8_t> huge(ReadWriteFile::GLOBAL_BUFFER_SIZE + 1);
    // An image too big for the buffer answers -1, not the -256 of a damaged file.
    EXPECT_EQ(Open(huge), -1);
    // Nothing to read from: a plain image has no file behind it.
    SavedGame none;
    EXPECT_EQ(none.InitializeForReading(), -1);
}

TEST(SavedGame, StringReadsNeverPassTheChunk)
{
    std::vector<uint8_t> bytes;
    {
        SavedGame w;
        ASSERT_EQ(w.InitializeForWriting(), 0);
        ASSERT_TRUE(w.CreateChunk("S"));
        // The first four bytes read as the little-endian length 0x0FFFFFF0, though two bytes
        // follow them in the chunk.
        const uint8_t lying[] = {0xF0, 0xFF, 0xFF, 0x0F, 'a', 'b'};  // claims a huge length
        ASSERT_EQ(w.WriteArray(lying, sizeof lying), int(sizeof lying));
        ASSERT_TRUE(w.CloseChunk());
        // Puts zero bytes after the first chunk, so a search for a terminator that ran past its
        // end would find one and wrongly succeed.
        ASSERT_TRUE(w.SaveChunk("Next", "zz\0", 3));
        ASSERT_EQ(w.Finalize(), 0);
        bytes = ImageBytes(w);
    }
    SavedGame sg;
    ASSERT_EQ(sg.InitializeForReading(bytes.data(), uint32_t(bytes.size())), 0);
    ASSERT_TRUE(sg.OpenChunk("S"));
    char buffer[64];
    EXPECT_EQ(sg.ReadString(buffer, sizeof buffer), -1);
    EXPECT_EQ(sg.GetNextString(), nullptr);
    const char* text;
    uint32_t length;
    // The failed reads above left the position at the chunk's start: these 4 bytes and the 2
    // skipped below make up all 6.
    sg.SkipArray(4);
    EXPECT_FALSE(sg.GetString(text, length));  // "ab" has no terminator inside the chunk
    EXPECT_EQ(sg.SkipArray(100), 2);            // stops at the chunk's end
    uint16_t v;
    EXPECT_EQ(sg.ReadPackedWord(v), 0);
}
