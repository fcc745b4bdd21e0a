/*
 * Checks the chunk file reader and writer against images made by a separate fixture builder, so
 * neither side of the engine is tested only against itself. The in-memory tests pass such an image
 * to OpenImage and query the reader; the damage tests patch or cut it first. The on-disk tests let
 * the engine write below a fresh user root, compare the bytes with the builder's, and read them
 * back through ReadAllChunks and ExpectSameChunks. A writer has to be closed or destroyed before
 * its file is looked at, which is why writers sit in inner scopes.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "support/ChunkFileBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

using tvk::test::BuildChunkFile;
using tvk::test::ChunkFileImage;
using tvk::test::ChunkContent;
using tvk::test::PatternArray;
using tvk::test::StringArray;
using tvk::test::U32Array;

namespace {

// As an argument it matches a chunk of whatever id; as a result of GetChunkID it means that no
// chunk is open.
constexpr uint32_t kAny = UChunkFile::kAnyId;

// Many callers pass the bytes of a temporary image that is gone after the statement, so the tests
// rely on the reader keeping its own copy. The result may be an invalid file, and callers check
// IsValid themselves.
std::unique_ptr<UChunkFile> OpenImage(const std::vector<uint8_t>& bytes)
{
    return std::make_unique<UChunkFile>("memory.dat", bytes.data(), uint32_t(bytes.size()));
}

// Every chunk of a file in file order, each array read whole.
std::vector<ChunkContent> ReadAllChunks(UChunkFile& file)
{
    std::vector<ChunkContent> chunks;
    // A null name with kAny and COT_ALL starts at the first chunk and walks on through the rest. A
    // file that did not open yields an empty list, since OpenChunk returns false at once.
    for (bool open = file.OpenChunk(nullptr, kAny, COT_ALL); open; open = file.OpenNextChunk()) {
        ChunkContent chunk{file.GetChunkName(), file.GetChunkID(), {}};
        while (!file.IsArraysFinished()) {
            // The buffer gets exactly the length of the array at the cursor, because a read with
            // another size is refused. An empty array gives an empty vector and is still recorded,
            // so array counts stay comparable.
            std::vector<uint8_t> array(size_t(file.GetCurrentArrayLength()));
            // EXPECT is used because gtest's ASSERT macros return without a value and so do not
            // compile in a function that returns one.
            EXPECT_TRUE(file.GetNextArray(array.data(), int(array.size())));
            chunk.arrays.push_back(std::move(array));
        }
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

// The chunks as a reader sees them: names that differ only in case carry the first spelling.
std::vector<ChunkContent> AsStored(std::vector<ChunkContent> chunks)
{
    // Compares each chunk with the ones before it. Those already carry their final spelling, so
    // "Object", "object", "OBJECT" all become "Object".
    for (size_t i = 0; i < chunks.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (strcasecmp(chunks[i].name.c_str(), chunks[j].name.c_str()) == 0) {
                chunks[i].name = chunks[j].name;
                break;
            }
    return chunks;
}

// Compares name, id and the full array contents in file order; ids and spelling have to match
// exactly, so expected names usually pass through AsStored first.
void ExpectSameChunks(const std::vector<ChunkContent>& actual, const std::vector<ChunkContent>& expected)
{
    // Stops here on a count mismatch, as the loop below indexes both vectors with one counter.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << "chunk " << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << "chunk " << i;
        EXPECT_EQ(actual[i].arrays, expected[i].arrays) << "chunk " << i;
    }
}

// Chunk files on disk under a fresh data and user root; the engine writes into the user root.
class ChunkFileOnDisk : public ::testing::Test {
protected:
    // Maps the relative name given to the engine to the real path, so that a test can inspect,
    // shrink or copy the file behind the engine's back.
    std::filesystem::path UserFile(const char* name) const { return m_roots.user().path() / name; }

    // Writes the chunks with the engine's writer and returns the file's bytes.
    std::vector<uint8_t> WriteWithEngine(const char* name, const std::vector<ChunkContent>& chunks)
    {
        {
            // The inner scope destroys the writer before the file is read below.
            UChunkFile out(name, CFM_WRITE);
            EXPECT_TRUE(out.IsValid());
            for (const ChunkContent& chunk : chunks) {
                EXPECT_TRUE(out.CreateChunk(chunk.name.c_str(), chunk.id));
                // WriteArray reports nothing by itself; a refused array shows up in the result of
                // CloseChunk and later of CloseChunkFile.
                for (const auto& array : chunk.arrays) out.WriteArray(array.data(), int(array.size()));
                EXPECT_TRUE(out.CloseChunk());
            }
            EXPECT_TRUE(out.CloseChunkFile());
        }
        return tvk::test::ReadWholeFile(UserFile(name));
    }

    // gtest builds a new fixture object for each test, so each test starts with fresh roots.
    // Readers and writers local to a test body are destroyed before this member is.
    tvk::test::FileRoots m_roots;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ChunkFileReading, FindsChunksByNameIdAndByteSum)
{
    auto file = OpenImage(BuildChunkFile({{"Track", 5, {PatternArray(4)}}, {"Object", 1, {}}, {"Object", 2, {}}}).bytes);
    ASSERT_TRUE(file->IsValid());
    struct Case {
        const char* name;
        uint32_t id;
        bool found;
        uint32_t foundId;
    };
    // The id narrows the name match: "Track" with 5 opens and with 7 does not, while "Object" with
    // 2 has to pass over the first "Object", whose id is 1.
    const Case cases[] = {
        {"Track", kAny, true, 5},
        {"TRACK", kAny, false, 0},    // the byte sums differ, so the case-blind compare is not reached
        {"track", kAny, false, 0},
        {"Track", 5, true, 5},
        {"Track", 7, false, 0},
        {"Object", 2, true, 2},
        {"object", 2, false, 0},
        {"Missing", kAny, false, 0},
        {nullptr, kAny, true, 5},     // a null name opens the first chunk
    };
    // One reader serves all the cases, so each open also has to replace or drop the chunk left
    // open by the case before.
    for (const Case& c : cases) {
        EXPECT_EQ(file->OpenChunk(c.name, c.id, COT_NAME), c.found) << (c.name ? c.name : "(null)") << " " << c.id;
        // A failed open leaves no current chunk, even right after a successful one: "TRACK"
        // follows "Track", and the name has to be empty by then.
        if (c.found) EXPECT_EQ(file->GetChunkID(), c.foundId);
        else EXPECT_STREQ(file->GetChunkName(), "");
    }
    // Names equal without case whose byte sums agree do match: "Ab" and "aB".
    auto mixed = OpenImage(BuildChunkFile({{"Ab", 1, {}}}).bytes);
    // Both spellings sum to 163 (65 + 98 and 97 + 66), so the case-blind compare is reached and
    // succeeds. "AB" sums to 131 and is turned away before it.
    EXPECT_TRUE(mixed->OpenChunk("aB", kAny, COT_NAME));
    EXPECT_TRUE(mixed->ChunkExists("AB") == false);
}

// The type given to OpenChunk is remembered and decides what each later OpenNextChunk accepts: the
// same name, the same name and id, or whatever comes next.
TEST(ChunkFileReading, OpenNextChunkFollowsTheOpenType)
{
    auto file = OpenImage(BuildChunkFile({{"Object", 1, {}}, {"Light", 1, {}}, {"Object", 2, {}}, {"Object", 1, {}}}).bytes);
    ASSERT_TRUE(file->IsValid());

    // Collects the walk as "name:id" strings, so one comparison checks which chunks were visited
    // and in what order.
    auto visit = [&](const char* name, uint32_t id, ChunkOpenType type) {
        std::vector<std::string> seen;
        for (bool open = file->OpenChunk(name, id, type); open; open = file->OpenNextChunk())
            seen.push_back(std::string(file->GetChunkName()) + ":" + std::to_string(file->GetChunkID()));
        return seen;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(visit("Object", kAny, COT_NAME), (V{"Object:1", "Object:2", "Object:1"}));
    // The id filter skips "Object:2" between the two matches; the search does not stop at the
    // first chunk that fails to match.
    EXPECT_EQ(visit("Object", 1, COT_NAME_AND_ID), (V{"Object:1", "Object:1"}));
    // A type outside the enumeration still opens the first match, but OpenNextChunk then finds
    // nothing to follow.
    EXPECT_EQ(visit("Object", kAny, ChunkOpenType(9)), (V{"Object:1"}));
    // With COT_ALL the name only picks the starting point. The walk begins at "Light", so the
    // first "Object" is not visited, and later chunks come whatever their name.
    EXPECT_EQ(visit("Light", kAny, COT_ALL), (V{"Light:1", "Object:2", "Object:1"}));
    EXPECT_EQ(visit(nullptr, kAny, COT_ALL), (V{"Object:1", "Light:1", "Object:2", "Object:1"}));
    // At the end of COT_ALL there is no current chunk.
    EXPECT_EQ(file->GetChunkID(), kAny);
    // Asking again after the end stays false and does not start over.
    EXPECT_FALSE(file->OpenNextChunk());

    // With kAny all three "Object" chunks count; with id 1 only the first and the last do.
    EXPECT_EQ(file->GetChunkTypeCount("Object", kAny), 3);
    EXPECT_EQ(file->GetChunkTypeCount("Object", 1), 2);
    EXPECT_EQ(file->GetChunkTypeCount("Door", kAny), 0);
    EXPECT_TRUE(file->ChunkExists("Light"));
    EXPECT_FALSE(file->ChunkExists("light"));
    EXPECT_EQ(file->GetChunkCount(), 4);
}

// Covers the two ways to address an array: by index, which leaves the cursor alone, and through
// the cursor, which moves only on success. Exact reads need a destination of the array's own size;
// cut reads take a limit instead.
TEST(ChunkFileReading, ArrayReadsTakeTheDestinationsSize)
{
    // Three arrays of 4, 8 and 0 bytes: the empty one counts as an array but adds nothing to the
    // 12 data bytes.
    auto file = OpenImage(BuildChunkFile({{"Data", 0, {PatternArray(4, 10), PatternArray(8, 20), {}}}, {"Empty", 0, {}}}).bytes);
    ASSERT_TRUE(file->OpenChunk("Data", kAny, COT_NAME));
    EXPECT_EQ(file->GetArraysCountInChunk(), 3);
    EXPECT_EQ(file->GetCurrentChunkDataSize(), 12);
    EXPECT_EQ(file->GetChunkTypeDataSize("Data", kAny), 12);

    struct Case {
        int index;
        int size;           // destination size; for the cut read, maxBytes
        bool cut;           // GetArray(index, maxBytes, buffer)
        bool ok;
        int copied;
    };
    // For array 0, of 4 bytes, a cut read of 2 copies 2, while exact reads of 3 and 5 both fail.
    // For array 1, a limit of 100 is lowered to its 8 bytes. Index 3 is one past the last array.
    const Case cases[] = {
        {0, 2, true, true, 2},     // a cut read copies what is asked
        {0, 0, true, true, 0},
        {1, 100, true, true, 8},   // never more than the array
        {0, -1, true, false, 0},   // an unbounded read is refused
        {0, 4, false, true, 4},
        {0, 3, false, false, 0},   // size mismatch: nothing read
        {0, 5, false, false, 0},
        {2, 0, false, true, 0},    // an empty array
        {3, 4, false, false, 0},   // past the last array
        {-2, 4, false, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t buffer[16];
        // The fill makes written bytes countable: counting stops at the first 0xEE still in place.
        // Pattern data used here therefore must not contain 0xEE, or the count would come out
        // short.
        std::memset(buffer, 0xEE, sizeof buffer);
        // The two overloads differ only in argument order: a limit before the buffer cuts, a size
        // after the buffer has to match exactly.
        bool ok = c.cut ? file->GetArray(c.index, c.size, buffer) : file->GetArray(c.index, buffer, c.size);
        EXPECT_EQ(ok, c.ok) << c.index << " " << c.size << " " << c.cut;
        int copied = 0;
        while (copied < 16 && buffer[copied] != 0xEE) ++copied;
        // For a refused read this expects 0, so failing has to leave the destination untouched,
        // not partly filled.
        EXPECT_EQ(copied, c.copied) << c.index << " " << c.size << " " << c.cut;
    }
    EXPECT_EQ(file->GetArrayLength(1), 8);
    EXPECT_EQ(file->GetArrayLength(3), 0);
    // Indexed reads leave the cursor where it was.
    EXPECT_EQ(file->GetCurrentArrayLength(), 4);

    // Sequential reading: a failed read keeps the cursor, a good one moves it on.
    uint8_t value[8];
    // The current array has 4 bytes, so asking for 8 fails; the next call can still read the same
    // array with the right size.
    EXPECT_FALSE(file->GetNextArray(value, 8));
    EXPECT_TRUE(file->GetNextArray(value, 4));
    EXPECT_EQ(value[0], 10);
    EXPECT_EQ(file->GetCurrentArrayLength(), 8);
    file->SkipNextArray();
    // A null destination is accepted for an empty array. ReadAllChunks needs this, as data() of an
    // empty vector may be null.
    EXPECT_TRUE(file->GetNextArray(nullptr, 0));
    EXPECT_TRUE(file->IsArraysFinished());
    // Zero bytes are refused here although they were accepted just above: success means that an
    // array was consumed, and none is left.
    EXPECT_FALSE(file->GetNextArray(value, 0));
    EXPECT_EQ(file->GetCurrentArrayLength(), 0);

    // A chunk without arrays opens normally but is finished from the start, unlike a chunk holding
    // one empty array.
    ASSERT_TRUE(file->OpenChunk("Empty", kAny, COT_NAME));
    EXPECT_FALSE(file->GetNextArray(value, 0));
    EXPECT_TRUE(file->IsArraysFinished());
    EXPECT_TRUE(file->CloseChunk());
    // After CloseChunk there is no current chunk, so even an index and size that fitted "Data"
    // find nothing.
    EXPECT_FALSE(file->GetArray(0, 4, value));
    EXPECT_EQ(file->GetArraysCountInChunk(), 0);
}

// A file held in memory hands out an array's bytes where they lie, moving the cursor as a read
// does; a wrong length or a finished chunk hands out nothing and leaves the cursor.
TEST(ChunkFileReading, ArraysInMemoryAreHandedOutWhereTheyLie)
{
    const std::vector<uint8_t> first = PatternArray(6, 30), second = PatternArray(9, 40);
    auto file = OpenImage(BuildChunkFile({{"Data", 0, {first, second, {}}}}).bytes);
    ASSERT_TRUE(file->OpenChunk("Data", kAny, COT_NAME));
    // Lengths 5 and -1 do not match the 6 bytes at the cursor, and the length check below shows
    // that neither call moved it.
    EXPECT_EQ(file->GetNextArrayInMemory(5), nullptr);
    EXPECT_EQ(file->GetNextArrayInMemory(-1), nullptr);
    EXPECT_EQ(file->GetCurrentArrayLength(), 6);
    const uint8_t* bytes = file->GetNextArrayInMemory(6);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), first);
    EXPECT_EQ(file->GetCurrentArrayLength(), 9);
    bytes = file->GetNextArrayInMemory(9);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 9), second);
    // An empty array gives a non-null pointer, which is how a caller tells it from a refusal; the
    // same call on the finished chunk gives null. The pointer must not be read through, as it
    // stands for zero bytes.
    EXPECT_NE(file->GetNextArrayInMemory(0), nullptr);
    EXPECT_TRUE(file->IsArraysFinished());
    EXPECT_EQ(file->GetNextArrayInMemory(0), nullptr);
}

// Follows one chunk of six arrays: a terminated string, bytes without terminator, an empty array,
// the bytes 1 and 0, and another empty array. Each successful cursor call consumes one of them, so
// the order of the calls matters.
TEST(ChunkFileReading, AllocatedArraysStringsAndConditions)
{
    std::vector<uint8_t> unterminated = {'a', 'b', 'c'};
    auto file = OpenImage(BuildChunkFile({{"S", 0, {StringArray("hello"), unterminated, {}, {1}, {0}, {}}}}).bytes);
    ASSERT_TRUE(file->OpenChunk("S", kAny, COT_NAME));

    int length = -1;
    void* copy = file->GetArrayAlloc(0, &length);
    ASSERT_NE(copy, nullptr);
    // The length counts the stored terminator: five letters and one zero byte.
    EXPECT_EQ(length, 6);
    EXPECT_STREQ(static_cast<char*>(copy), "hello");
    // The copy belongs to the caller and is released with free, whereas the string overload of
    // GetNextString further down hands out memory for delete[]. The two must not be mixed.
    std::free(copy);
    // Null here means an empty array, not only a bad index; the length of 0 is what the call
    // reports with it.
    EXPECT_EQ(file->GetArrayAlloc(2, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(file->GetArrayAlloc(9, &length), nullptr);
    EXPECT_EQ(file->GetArrayAlloc(-1, &length), nullptr);
    EXPECT_EQ(file->GetCurrentArrayLength(), 6);  // the cursor did not move

    char small[4];
    // The text needs 6 bytes with its terminator and only 4 are there. The failure keeps the
    // cursor, so the next call with a larger buffer gets the same string.
    EXPECT_EQ(file->GetNextString(small, sizeof small), -1);  // "hello" does not fit
    char buffer[16];
    EXPECT_EQ(file->GetNextString(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "hello");
    // An array without terminator gets one, and needs the byte of room for it.
    EXPECT_EQ(file->GetNextString(buffer, 3), -1);
    char* text = nullptr;
    // This overload allocates room for the text and the added terminator, 4 bytes for "abc" at
    // least, and the caller owns it.
    ASSERT_TRUE(file->GetNextString(text));
    EXPECT_STREQ(text, "abc");
    delete[] text;
    // An empty array reads as an empty string with result 0, which differs from the -1 of a
    // failure.
    EXPECT_EQ(file->GetNextString(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // Reads the arrays {1} and {0}, then the empty one, then past the end. A caller can't tell a
    // stored false from missing data by the result alone.
    EXPECT_TRUE(file->ReadCondition());
    EXPECT_FALSE(file->ReadCondition());
    EXPECT_FALSE(file->ReadCondition());  // an empty array reads as false
    EXPECT_FALSE(file->ReadCondition());  // and so does the end of the chunk
    // On failure the pointer is set to null, so the address released by delete[] above does not
    // linger in it.
    EXPECT_FALSE(file->GetNextString(text));
    EXPECT_EQ(text, nullptr);
}

// The older layout lacks the 4-byte CRC field in its directory, which moves what follows it.
// Reading every chunk back shows that the reader takes the shift into account.
TEST(ChunkFileReading, OlderVersionHasNoDataCRC)
{
    const auto chunks = tvk::test::SampleLevelChunks();
    ChunkFileImage old = BuildChunkFile(chunks, tvk::test::kChunkVersionWithoutCRC);
    ChunkFileImage current = BuildChunkFile(chunks);
    EXPECT_EQ(old.bytes.size() + 4, current.bytes.size());

    auto file = OpenImage(old.bytes);
    ASSERT_TRUE(file->IsValid());
    // For the older version 0 means that no CRC is stored, so it says nothing about the data.
    EXPECT_EQ(file->GetDataCRC(), 0u);
    EXPECT_EQ(file->GetTotalSize(), old.bytes.size());
    ExpectSameChunks(ReadAllChunks(*file), AsStored(chunks));

    auto newer = OpenImage(current.bytes);
    ASSERT_TRUE(newer->IsValid());
    // Without this a CRC of 0 on both sides would make the next comparison pass for a file that
    // has none.
    EXPECT_NE(current.dataCRC, 0u);
    EXPECT_EQ(newer->GetDataCRC(), current.dataCRC);
}

// Each case changes one field of a good image and expects the whole file to be refused, so the
// checks have to happen at opening and not at the first read.
TEST(ChunkFileReading, DamagedDirectoriesDoNotOpen)
{
    const auto chunks = std::vector<ChunkContent>{{"Alpha", 1, {PatternArray(4), PatternArray(6)}}, {"Beta", 2, {PatternArray(3)}}};
    const ChunkFileImage good = BuildChunkFile(chunks);
    // Shows that the unpatched image opens; a refusal below is then due to the patch.
    ASSERT_TRUE(OpenImage(good.bytes)->IsValid());

    const uint32_t headers = good.headersOffset;
    // The headers block starts with its size and the chunk count, 4 bytes each, so the first
    // header lies 8 bytes in.
    const uint32_t firstHeader = headers + 8;          // the "Alpha" header, variable lengths
    // "Alpha" has arrays of unequal length, so its 24 fixed bytes are followed by two 4-byte
    // lengths. "Beta" has one array and stores one length.
    const uint32_t secondHeader = firstHeader + 24 + 8;  // the "Beta" header, one shared length
    const uint32_t trailer = uint32_t(good.bytes.size()) - 4;
    struct Case {
        const char* what;
        uint32_t offset;
        uint32_t value;   // a 32-bit field, or a byte when `byte` is set
        bool byte;
    };
    // Several values sit right at a limit: the names take 6 + 5 = 11 bytes, so 10 is one short;
    // data starts at 25, so 24 is too early. Others pass only if 32-bit arithmetic wraps:
    // 0x55555556 arrays of 3 bytes come to 2, and 0x40000001 lengths of 4 bytes come to 4.
    const Case cases[] = {
        {"magic text", 3, 'X', true},
        {"directory offset before the data", trailer, 10, false},
        {"directory offset at the trailer", trailer, trailer, false},
        {"directory offset past the end", trailer, 0x7FFFFFFF, false},
        {"directory offset one off", trailer, good.directoryOffset + 1, false},
        {"directory magic", good.directoryOffset, 0xCDD44DDD, false},
        {"name table larger than the directory", good.directoryOffset + 4, 0x10000, false},
        {"name table one byte short", good.directoryOffset + 4, 10, false},
        {"more names than the table holds", good.directoryOffset + 8, 3, false},
        {"fewer names than the table holds", good.directoryOffset + 8, 1, false},
        {"name without terminator", good.nameTableOffset + 5, 'a', true},
        {"headers block too small", headers, 8, false},
        {"headers block too large", headers, 0x1000, false},
        {"more chunks than the block holds", headers + 4, 3, false},
        {"huge chunk count", headers + 4, 0xFFFFFFFF, false},
        {"name index out of range", firstHeader, 2, false},
        {"variable-length flag not 0 or 1", firstHeader + 11, 2, true},
        {"first array before the data", firstHeader + 12, 24, false},
        {"arrays reaching into the directory", secondHeader + 12, good.directoryOffset - 2, false},
        {"array count beyond the lengths", firstHeader + 16, 3, false},
        {"shared length too large", secondHeader + 24, 0x1000, false},
        {"array count wrapping the data size", secondHeader + 16, 0x55555556, false},
        {"huge variable array count", firstHeader + 16, 0x40000001, false},
        {"variable length past the directory", firstHeader + 28, 0xFFFFFFF0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good.bytes;
        // Flags, text and terminators are patched as one byte, as a 32-bit store would also damage
        // their neighbours and blur which check refused the file.
        if (c.byte) bytes[c.offset] = uint8_t(c.value);
        else tvk::StoreLE32(bytes.data() + c.offset, c.value);
        auto file = OpenImage(bytes);
        EXPECT_FALSE(file->IsValid()) << c.what;
        EXPECT_FALSE(file->OpenChunk(nullptr, kAny, COT_ALL)) << c.what;
        // A refused file has to behave like an empty one, with no part of a half-checked directory
        // visible.
        EXPECT_EQ(file->GetChunkCount(), 0) << c.what;
    }

    // Every shorter prefix of a good file fails to open, and so does any extra byte at its end.
    for (size_t length = 0; length < good.bytes.size(); ++length) {
        std::vector<uint8_t> cut(good.bytes.begin(), good.bytes.begin() + long(length));
        EXPECT_FALSE(OpenImage(cut)->IsValid()) << length;
    }
    std::vector<uint8_t> longer = good.bytes;
    // With a byte added, the last four bytes of the file are no longer the trailer.
    longer.push_back(0);
    EXPECT_FALSE(OpenImage(longer)->IsValid());
}

// ---------------------------------------------------------------------------------------------
// Writing (through the file layer) and reading back

TEST_F(ChunkFileOnDisk, SharedAndPerArrayLengthsAreStoredAsTheFormatSays)
{
    struct Case {
        std::vector<size_t> lengths;
        uint8_t flag;
        std::vector<uint32_t> stored;
    };
    // Equal lengths are stored once with flag 0, unequal ones one by one with flag 1. A chunk
    // without arrays still stores a single length of 0, so at least one length field is present.
    const Case cases[] = {
        {{4, 4, 4}, 0, {4}},
        {{4, 8, 4}, 1, {4, 8, 4}},
        {{}, 0, {0}},
        {{0, 0}, 0, {0}},
        {{0, 3}, 1, {0, 3}},
    };
    for (const Case& c : cases) {
        ChunkContent chunk{"Track", 5, {}};
        for (size_t length : c.lengths) chunk.arrays.push_back(PatternArray(length));
        const std::vector<uint8_t> bytes = WriteWithEngine("track.dat", {chunk});
        // The engine's file is byte for byte the one the format describes.
        ChunkFileImage expected = BuildChunkFile({chunk});
        ASSERT_EQ(bytes, expected.bytes);
        // Skips the size and count of the headers block. Inside the header, byte 11 is the flag,
        // 16 the array count, and the lengths start at 24.
        const uint32_t header = expected.headersOffset + 8;
        EXPECT_EQ(bytes[header + 11], c.flag);
        EXPECT_EQ(tvk::LoadLE32(&bytes[header + 16]), uint32_t(c.lengths.size()));
        for (size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(tvk::LoadLE32(&bytes[header + 24 + 4 * i]), c.stored[i]);
        // The size field leaves out its own 4 bytes and the count: {4, 8, 4} gives 24 + 12 = 36,
        // {4, 4, 4} gives 28.
        EXPECT_EQ(tvk::LoadLE32(&bytes[expected.headersOffset]), 24 + 4 * c.stored.size());
    }
}

// The 53 bytes are 25 of header, 16 of directory, 8 for an empty headers block and 4 of trailer.
// With no data the directory follows the header directly, hence a trailer of 25.
TEST_F(ChunkFileOnDisk, AnEmptyFileHoldsTheHeaderAnEmptyDirectoryAndTheTrailer25)
{
    const std::vector<uint8_t> bytes = WriteWithEngine("empty.dat", {});
    ASSERT_EQ(bytes.size(), 25u + 16 + 8 + 4);
    EXPECT_EQ(std::memcmp(bytes.data(), "<Quendrel Chunk File>", 21), 0);
    EXPECT_EQ(tvk::LoadLE32(&bytes[21]), 0x10001u);
    EXPECT_EQ(tvk::LoadLE32(&bytes[25]), 0xCDD44DDCu);
    // The five fields from 29 to 45 are the rest of the directory and the size and count of the
    // headers block.
    for (size_t field = 29; field < 49; field += 4) EXPECT_EQ(tvk::LoadLE32(&bytes[field]), 0u) << field;
    EXPECT_EQ(tvk::LoadLE32(&bytes[bytes.size() - 4]), 25u);

    UChunkFile in("empty.dat", CFM_READ);
    ASSERT_TRUE(in.IsValid());
    EXPECT_EQ(in.GetChunkCount(), 0);
    EXPECT_EQ(in.GetDataCRC(), 0u);
    EXPECT_FALSE(in.OpenChunk(nullptr, kAny, COT_ALL));
}

// The extension chooses how a file is read: a .qew is read in place, a .fab whole. The same chunks
// have to come back equal either way.
TEST_F(ChunkFileOnDisk, WrittenFilesReadBackEqualInPlaceAndWhole)
{
    const auto chunks = tvk::test::SampleLevelChunks();
    const ChunkFileImage expected = BuildChunkFile(chunks);
    for (const char* name : {"maps/demo.qew", "maps/demo.LGT", "maps/demo.fab"}) {
        std::filesystem::create_directories(UserFile("maps"));
        uint32_t writtenCRC = 0;
        {
            UChunkFile out(name, CFM_WRITE);
            ASSERT_TRUE(out.IsValid()) << name;
            for (const ChunkContent& chunk : chunks) {
                out.CreateChunk(chunk.name.c_str(), chunk.id);
                for (const auto& array : chunk.arrays) out.WriteArray(array.data(), int(array.size()));
                out.CloseChunk();
            }
            EXPECT_TRUE(out.CloseChunkFile());
            // Size and CRC are asked after CloseChunkFile, while the writer object still exists;
            // closing does not reset them.
            EXPECT_EQ(out.GetTotalSize(), expected.bytes.size());
            writtenCRC = out.GetDataCRC();
        }
        EXPECT_EQ(writtenCRC, expected.dataCRC);

        UChunkFile in(name, CFM_READ);
        ASSERT_TRUE(in.IsValid()) << name;
        EXPECT_STREQ(in.GetFilename(), name);
        EXPECT_EQ(in.GetTotalSize(), expected.bytes.size());
        EXPECT_EQ(in.GetDataCRC(), expected.dataCRC);
        ExpectSameChunks(ReadAllChunks(in), AsStored(chunks));

        EXPECT_EQ(in.GetChunkTypeCount("Object", kAny), 3);  // "object" shares the entry of "Object"
        ASSERT_TRUE(in.OpenChunk("Object", 2, COT_NAME_AND_ID));
        // Only one "Object" has id 2, so the walk by name and id ends after it.
        EXPECT_FALSE(in.OpenNextChunk());
        ASSERT_TRUE(in.OpenChunk("SceneFileName", kAny, COT_NAME));
        char scene[64];
        // The escaped backslashes count once each: 4 + 1 + 4 + 1 + 8 = 18, without the terminator.
        EXPECT_EQ(in.GetNextString(scene, sizeof scene), 18);
        EXPECT_STREQ(scene, "maps\\demo\\demo.scn");
    }
}

// Pins down what the writer does with calls out of place: writes without a chunk are dropped,
// CreateChunk closes the chunk before it, and CloseChunkFile leaves out a chunk still open.
TEST_F(ChunkFileOnDisk, StringsConditionsAndUnclosedChunks)
{
    int marker = 0;
    {
        UChunkFile out("strings.dat", CFM_WRITE);
        EXPECT_FALSE(out.CloseChunk());                // nothing being written
        out.WriteArray("lost", 4);                     // no chunk: ignored
        ASSERT_TRUE(out.CreateChunk("Text", 1));
        out.WriteString("abc");
        // A null string is stored like an empty one, as a single terminator byte, and reads back
        // with length 0.
        out.WriteString(nullptr);
        // Only whether the pointer is null counts: marker holds 0, yet the condition reads back as
        // true.
        out.WriteCondition(&marker);
        out.WriteCondition(nullptr);
        ASSERT_TRUE(out.CreateChunk("Next", 2));       // closes "Text"
        out.WriteArray("z", 1);
        ASSERT_TRUE(out.CreateChunk("Open", 3));       // closes "Next"
        out.WriteArray("never", 5);
        // Counts closed chunks only; "Open" is not among them yet.
        EXPECT_EQ(out.GetChunkCount(), 2);
        EXPECT_TRUE(out.CloseChunkFile());             // "Open" is still being written: left out
        // Closing works once. After it the writer takes no further chunks either.
        EXPECT_FALSE(out.CloseChunkFile());
        EXPECT_FALSE(out.CreateChunk("Late", 4));
    }
    UChunkFile in("strings.dat", CFM_READ);
    ASSERT_TRUE(in.IsValid());
    EXPECT_EQ(in.GetChunkCount(), 2);
    EXPECT_FALSE(in.ChunkExists("Open"));
    ASSERT_TRUE(in.OpenChunk("Text", 1, COT_NAME_AND_ID));
    EXPECT_EQ(in.GetArraysCountInChunk(), 4);
    char text[8];
    EXPECT_EQ(in.GetNextString(text, sizeof text), 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(in.GetNextString(text, sizeof text), 0);
    EXPECT_TRUE(in.ReadCondition());
    EXPECT_FALSE(in.ReadCondition());
    // The data CRC covers exactly the arrays in the file.
    ChunkFileImage expected = BuildChunkFile({{"Text", 1, {StringArray("abc"), StringArray(""), {1}, {0}}}, {"Next", 2, {{'z'}}}});
    // Neither "lost" nor "never" enters the CRC: the first had no chunk, the second belongs to the
    // chunk that was left out.
    EXPECT_EQ(in.GetDataCRC(), expected.dataCRC);
}

// A refused array marks the whole file as failed, not just its chunk, and nothing written later
// clears that. The file on disk is replaced only when everything was accepted.
TEST_F(ChunkFileOnDisk, ARefusedArrayFailsTheWriteAndKeepsTheOldFile)
{
    struct Refusal {
        const void* data;
        int length;
    };
    // A null pointer with a length above zero, and a negative length with a good pointer.
    for (const Refusal& refused : {Refusal{nullptr, 3}, Refusal{"x", -1}}) {
        SCOPED_TRACE(refused.length);
        // Written anew in each round, so both refusals start from a known complete file.
        const std::vector<uint8_t> old = WriteWithEngine("refused.dat", {{"Old", 1, {{'o'}}}});
        {
            UChunkFile out("refused.dat", CFM_WRITE);
            ASSERT_TRUE(out.CreateChunk("New", 1));
            out.WriteArray("a", 1);
            out.WriteArray(refused.data, refused.length);
            out.WriteArray("b", 1);
            EXPECT_FALSE(out.CloseChunk()) << "the chunk lacks an array";
            // A new chunk can still be started after the failure, but closing the file reports it
            // all the same.
            ASSERT_TRUE(out.CreateChunk("Later", 2));
            out.WriteArray("c", 1);
            EXPECT_FALSE(out.CloseChunkFile()) << "an incomplete file was reported as written";
        }
        EXPECT_EQ(tvk::test::ReadWholeFile(UserFile("refused.dat")), old) << "the old file was replaced";
        {
            // Unclosed: the destructor finishes the file, and must not put it in place either.
            UChunkFile out("refused.dat", CFM_WRITE);
            ASSERT_TRUE(out.CreateChunk("New", 1));
            out.WriteArray(refused.data, refused.length);
        }
        EXPECT_EQ(tvk::test::ReadWholeFile(UserFile("refused.dat")), old);
    }
}

// There are two ways to end without CloseChunkFile: the destructor completes the file,
// HardCloseFile drops everything written so far.
TEST_F(ChunkFileOnDisk, DestroyingAWriterFinishesTheFileAndHardCloseAbandonsIt)
{
    {
        // Chunk "A" is never closed here, yet it is in the expected file: the destructor closes
        // the open chunk first, whereas CloseChunkFile leaves it out.
        UChunkFile out("finished.dat", CFM_WRITE);
        out.CreateChunk("A", 1);
        out.WriteArray("abcd", 4);
    }
    const ChunkFileImage expected = BuildChunkFile({{"A", 1, {{'a', 'b', 'c', 'd'}}}});
    EXPECT_EQ(tvk::test::ReadWholeFile(UserFile("finished.dat")), expected.bytes);

    {
        UChunkFile out("abandoned.dat", CFM_WRITE);
        out.CreateChunk("A", 1);
        out.WriteArray("abcd", 4);
        out.HardCloseFile();
        // After HardCloseFile the object has no name and no file, so its destructor has nothing
        // left to put in place.
        EXPECT_FALSE(out.IsValid());
        EXPECT_STREQ(out.GetFilename(), "");
        EXPECT_FALSE(out.CloseChunkFile());
    }
    UChunkFile in("abandoned.dat", CFM_READ);
    EXPECT_FALSE(in.IsValid());
    EXPECT_FALSE(std::filesystem::exists(UserFile("abandoned.dat"))) << "nothing of the abandoned file is left";

    // Abandoning a rewrite keeps the file as it was.
    {
        UChunkFile out("finished.dat", CFM_WRITE);
        out.CreateChunk("B", 2);
        out.WriteArray("partial", 7);
        // Even a properly closed chunk is dropped; closing a chunk does not commit anything to the
        // old file.
        out.CloseChunk();
        out.HardCloseFile();
    }
    EXPECT_EQ(tvk::test::ReadWholeFile(UserFile("finished.dat")), expected.bytes);
    size_t entries = 0;
    // Lists the user root itself, so a leftover of either abandoned write would raise the count
    // above the one finished file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(UserFile("finished.dat").parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

// A missing file gives an invalid object instead of an error, for files read whole and for levels
// alike, and writing calls on a reader change nothing.
TEST_F(ChunkFileOnDisk, MissingFilesAndReadersDoNotWrite)
{
    UChunkFile missing("missing.dat", CFM_READ);
    EXPECT_FALSE(missing.IsValid());
    UChunkFile missingLevel("missing.qew", CFM_READ);
    EXPECT_FALSE(missingLevel.IsValid());
    EXPECT_FALSE(missingLevel.OpenChunk(nullptr, kAny, COT_ALL));

    WriteWithEngine("level.qew", {{"Version", kAny, {U32Array(44)}}});
    UChunkFile in("level.qew", CFM_READ);
    ASSERT_TRUE(in.IsValid());
    EXPECT_FALSE(in.CreateChunk("X", 1));
    in.WriteArray("x", 1);
    // False because the object is a reader; the chunk count after it shows that the file stays
    // open and readable.
    EXPECT_FALSE(in.CloseChunkFile());
    EXPECT_EQ(in.GetChunkCount(), 1);
}

// The directory is read at opening, so the lengths are still known once the file has shrunk; the
// read itself has to notice that bytes are missing.
TEST_F(ChunkFileOnDisk, AShortReadOfALevelFileFails)
{
    // The second array lies beyond the first 32 KB block, so no cached block can stand in for it.
    constexpr size_t kBig = 40000;
    WriteWithEngine("short.qew", {{"Big", 1, {PatternArray(64), PatternArray(kBig)}}});
    UChunkFile in("short.qew", CFM_READ);
    ASSERT_TRUE(in.IsValid());
    // The file read in place shrinks under the reader: the second array is no longer all there.
    std::filesystem::resize_file(UserFile("short.qew"), 25 + 64 + 10);
    ASSERT_TRUE(in.OpenChunk("Big", kAny, COT_NAME));
    std::vector<uint8_t> array(kBig);
    EXPECT_TRUE(in.GetNextArray(array.data(), 64));
    EXPECT_FALSE(in.GetNextArray(array.data(), int(kBig)));
    EXPECT_EQ(in.GetCurrentArrayLength(), int(kBig));  // a failed read keeps the cursor
    EXPECT_FALSE(in.GetArray(1, int(kBig), array.data()));
    int length = 0;
    void* copy = in.GetArrayAlloc(1, &length);
    EXPECT_EQ(copy, nullptr);
    // Does nothing for the expected null; it releases the copy if the expectation above fails.
    std::free(copy);
}

// Arrays of many lengths, some longer than any window a reader keeps and many crossing the edges
// of one: a level read in place hands out the same bytes as the file read whole, in file order
// and in any order.
TEST_F(ChunkFileOnDisk, ALevelReadInPlaceGivesTheBytesOfTheFileReadWhole)
{
    // A fixed seed gives the same lengths on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<ChunkContent> chunks;
    for (int c = 0; c < 40; ++c) {
        ChunkContent chunk{"Object", uint32_t(c), {}};
        // The second argument is the array's first byte. It differs between neighbouring arrays,
        // so bytes taken from a neighbour's offset show up.
        for (int a = 0; a < 12; ++a) chunk.arrays.push_back(PatternArray(random() % 9000, uint8_t(c * 12 + a)));
        chunks.push_back(std::move(chunk));
    }
    // Lengths one below, at and one above 64 KB, and one several times as long, are added to
    // chunks picked by the generator.
    for (size_t length : {size_t(65535), size_t(65536), size_t(65537), size_t(200000)})
        chunks[random() % chunks.size()].arrays.push_back(PatternArray(length, uint8_t(length)));
    WriteWithEngine("long.qew", chunks);
    WriteWithEngine("long.fab", chunks);

    UChunkFile in_place("long.qew", CFM_READ);
    UChunkFile whole("long.fab", CFM_READ);
    ASSERT_TRUE(in_place.IsValid());
    ExpectSameChunks(ReadAllChunks(in_place), chunks);
    ExpectSameChunks(ReadAllChunks(whole), chunks);
    // Chunks from the last to the first, each chunk's arrays by index from its last.
    for (int c = int(chunks.size()) - 1; c >= 0; --c) {
        // The ids were given out as 0 to 39 in file order, so an id doubles as the index into
        // chunks.
        ASSERT_TRUE(in_place.OpenChunk("Object", uint32_t(c), COT_NAME_AND_ID));
        for (int a = int(chunks[size_t(c)].arrays.size()) - 1; a >= 0; --a) {
            const std::vector<uint8_t>& expected = chunks[size_t(c)].arrays[size_t(a)];
            std::vector<uint8_t> array(expected.size());
            EXPECT_TRUE(in_place.GetArray(a, array.data(), int(array.size())));
            EXPECT_EQ(array, expected) << c << ", " << a;
        }
    }
}

// A level is read in place, not held in memory: its arrays are read into the caller's room.
TEST_F(ChunkFileOnDisk, ALevelReadInPlaceHandsOutNoBytesInMemory)
{
    const std::vector<ChunkContent> chunks = {{"Object", 1, {PatternArray(12, 5)}}};
    WriteWithEngine("small.qew", chunks);
    UChunkFile in_place("small.qew", CFM_READ);
    ASSERT_TRUE(in_place.OpenChunk("Object", kAny, COT_NAME));
    // Null here is not an end or a length error. The cursor stays, so a caller can fall back to
    // GetNextArray for the same array, as done below.
    EXPECT_EQ(in_place.GetNextArrayInMemory(12), nullptr);
    std::vector<uint8_t> array(12);
    EXPECT_TRUE(in_place.GetNextArray(array.data(), 12));
    EXPECT_EQ(array, chunks[0].arrays[0]);
}

// A level cut short anywhere does not open; one that shrinks under its reader fails the reads of
// what it no longer holds, and never hands out other bytes.
TEST_F(ChunkFileOnDisk, ALevelCutShortFailsItsOpeningOrItsReads)
{
    std::vector<ChunkContent> chunks;
    for (int c = 0; c < 30; ++c) chunks.push_back({"Object", uint32_t(c), {PatternArray(24, uint8_t(c)), PatternArray(5000, uint8_t(c + 1))}});
    const std::vector<uint8_t> bytes = WriteWithEngine("whole.qew", chunks);
    // Each chunk holds 24 + 5000 = 5024 bytes, so the data ends at 25 + 150720 = 150745, where the
    // directory begins.
    const size_t data_end = 25 + 30 * 5024;
    // The cuts fall in the file header, right after it, inside the data, at the directory and one
    // byte before the end. Each removes at least part of the trailer.
    for (size_t cut : {size_t(0), size_t(20), size_t(25), size_t(4000), size_t(70000), data_end, bytes.size() - 1}) {
        std::filesystem::copy_file(UserFile("whole.qew"), UserFile("cut.qew"), std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(UserFile("cut.qew"), cut);
        EXPECT_FALSE(UChunkFile("cut.qew", CFM_READ).IsValid()) << cut;
    }
    // These cuts come after opening, so the chunks still open. With 40000, seven whole chunks end
    // at 35193 and the next 24-byte array at 35217; the 5000 bytes after that would end at 40217
    // and are cut.
    for (size_t cut : {size_t(30), size_t(40000), size_t(70000), size_t(100001), data_end - 1}) {
        SCOPED_TRACE(cut);
        std::filesystem::copy_file(UserFile("whole.qew"), UserFile("shrinks.qew"), std::filesystem::copy_options::overwrite_existing);
        UChunkFile in("shrinks.qew", CFM_READ);
        ASSERT_TRUE(in.IsValid());
        std::filesystem::resize_file(UserFile("shrinks.qew"), cut);
        // Tracks the file offset of the current array; this works because arrays lie back to back
        // from byte 25 in the order they were written.
        size_t at = 25;
        for (int c = 0; c < 30; ++c) {
            ASSERT_TRUE(in.OpenChunk("Object", uint32_t(c), COT_NAME_AND_ID));
            for (const std::vector<uint8_t>& expected : chunks[size_t(c)].arrays) {
                // The 0xEE fill reveals a read that reports success without filling the whole
                // buffer.
                std::vector<uint8_t> array(expected.size(), 0xEE);
                const bool read = in.GetNextArray(array.data(), int(array.size()));
                // Arrays wholly before the cut must read. For later ones success is allowed, since
                // their bytes may already have been buffered, but then they have to be the right
                // bytes.
                if (at + expected.size() <= cut) {
                    EXPECT_TRUE(read) << "array at " << at;
                }
                if (read) {
                    EXPECT_EQ(array, expected) << "array at " << at;
                } else {
                    // A failed read keeps the cursor, so without this skip the next array would be
                    // asked for at the wrong position and at would no longer match.
                    in.SkipNextArray();
                }
                at += expected.size();
            }
        }
        std::vector<uint8_t> last(5000);
        ASSERT_TRUE(in.OpenChunk("Object", 29, COT_NAME_AND_ID));
        // The last array ends exactly at data_end, so even the cut one byte before it has to fail
        // this read.
        EXPECT_FALSE(in.GetArray(1, last.data(), int(last.size()))) << "the last array lies past the cut";
    }
}

// The fuzz target's seeds are the fixture builder's files; TVK_WRITE_FUZZ_SEEDS=1 writes them anew.
TEST(ChunkFileSeeds, TheFuzzCorpusHoldsTheBuildersFiles)
{
    // The returned list has to be empty; gtest prints the names in it if it is not.
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("chunk", tvk::test::ChunkFuzzSeeds()), std::vector<std::string>{});
    for (const tvk::test::NamedFile& seed : tvk::test::ChunkFuzzSeeds())
        EXPECT_TRUE(OpenImage(seed.bytes)->IsValid()) << seed.name;
}
