/*
 * Checks the string hash, its case-insensitive form, the running update and the kernels against a
 * slow reference kept in this file. ReferenceUpdate works on the raw register, so it compares
 * directly with a kernel, while ReferenceCrc adds the all-ones start and the final inversion that
 * the string functions include. Expected values for the case-insensitive hash pass through
 * UpperAscii first. Random input comes from fixed seeds, so a failing length or offset fails again
 * on the next run.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/CRC32.h"
#include "foundation/CRC32Kernels.h"

namespace {

// The CRC-32 computed bit by bit from its definition, without any table.
uint32_t ReferenceUpdate(uint32_t crc, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // Bits leave at the low end, and a 1 falling out xors in the reflected polynomial.
        // Register 0 with byte 1 gives 0x77073096 after eight rounds, which is the table entry 1
        // checked below.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

// Empty text runs no rounds, so the result is ~0xFFFFFFFF = 0. The length comes from the string
// object, not from a terminator.
uint32_t ReferenceCrc(const std::string& text)
{
    return ~ReferenceUpdate(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string UpperAscii(std::string text)
{
    // Plain range checks keep this independent of the locale. Bytes from 0x80 up stay as they are
    // whether char is signed (below 'a') or unsigned (above 'z').
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed, bool non_zero)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        b = uint8_t(rng());
        // A zero byte would end a C string early, so callers that build names ask for it to be
        // replaced.
        if (non_zero && b == 0) b = 'q';
    }
    return bytes;
}

}  // namespace

TEST(CRC32, GivesThePublishedCheckValues)
{
    struct Case {
        const char* name;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcStringCRC32(c.name), c.crc) << c.name;
        // CRC32Update inverts nothing itself: the caller supplies the all-ones start and inverts
        // the result, as the next check does.
        const uint32_t updated = CRC32Update(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(c.name),
                                             int32_t(std::strlen(c.name)));
        EXPECT_EQ(~updated, c.crc) << c.name;
    }
    // A null name hashes like an empty one.
    EXPECT_EQ(CalcStringCRC32(nullptr), 0u);
    CalcCRC32Table();  // the start-up call changes nothing
    EXPECT_EQ(CRC32Table[1], 0x77073096u);
    EXPECT_EQ(CRC32Table[255], 0x2D02EF8Du);
}

TEST(CRC32, HighBytesIndexTheTableAsUnsignedValues)
{
    // Where char is signed these bytes are negative, and used directly as an index they would
    // point before the table.
    const std::string name = "\x80snd\xff\xc3\xa9";
    EXPECT_EQ(CalcStringCRC32(name.c_str()), ReferenceCrc(name));
}

TEST(CRC32, NoCaseFoldsOnlyAsciiLowerCaseLetters)
{
    EXPECT_EQ(CRC32NoCase("MenuPage_Main"), CalcStringCRC32("MENUPAGE_MAIN"));
    EXPECT_EQ(CRC32NoCase("menupage_main"), CRC32NoCase("MENUPAGE_MAIN"));
    // Accented letters keep their case: 0xE9 (e acute) is not turned into 0xC9.
    EXPECT_EQ(CRC32NoCase("\xe9t\xe9"), CalcStringCRC32("\xe9T\xe9"));
    // Guards the check above: it would also pass if both functions folded accented letters.
    EXPECT_NE(CRC32NoCase("\xe9t\xe9"), CalcStringCRC32("\xc9T\xc9"));
    EXPECT_EQ(CRC32NoCase(nullptr), 0u);

    // Every byte value, alone and in the middle of a word.
    for (int b = 1; b < 256; ++b) {
        const std::string single(1, char(b));
        EXPECT_EQ(CRC32NoCase(single.c_str()), ReferenceCrc(UpperAscii(single))) << b;
        // The tail holds the neighbours of both letter ranges: '`' and '{' around a-z, '@' and '['
        // around A-Z. A range that is one too wide changes one of them.
        const std::string padded = "ab" + single + "yz{`@[";
        EXPECT_EQ(CRC32NoCase(padded.c_str()), ReferenceCrc(UpperAscii(padded))) << b;
    }
}

TEST(CRC32, NamesOfEveryLengthAndAlignmentMatchTheReference)
{
    const std::vector<uint8_t> bytes = RandomBytes(4096, 7, true);
    std::vector<char> buffer(4096 + 16);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; length <= 64; ++length) {
            char* name = buffer.data() + offset;
            // Starting the copy at a different place for each length gives every length its own
            // content.
            std::memcpy(name, bytes.data() + length, length);
            // Needed each round, because the buffer still holds bytes of longer names from the
            // previous offset.
            name[length] = 0;
            const std::string text(name, length);
            ASSERT_EQ(CalcStringCRC32(name), ReferenceCrc(text)) << offset << "/" << length;
            ASSERT_EQ(CRC32NoCase(name), ReferenceCrc(UpperAscii(text))) << offset << "/" << length;
        }
    }
    for (size_t length : {100u, 1000u, 4095u}) {
        const std::string text(reinterpret_cast<const char*>(bytes.data()), length);
        EXPECT_EQ(CalcStringCRC32(text.c_str()), ReferenceCrc(text)) << length;
    }
}

// The name scan reads whole aligned words; a name right before or after an inaccessible page must
// still hash without touching that page.
TEST(CRC32, NamesAtPageEdgesAreHashedWithoutReadingAcrossThePage)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto* block = static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    // With both outer pages closed, a read one byte too far stops the process instead of returning
    // stray data.
    ASSERT_EQ(mprotect(block, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(block + 2 * page, page, PROT_NONE), 0);
    char* first = block + page;
    char* end = block + 2 * page;

    for (size_t length = 0; length <= 40; ++length) {
        const std::string text = std::string("abcdefghijklmnopqrstuvwxyz_0123456789ABCDEF").substr(0, length);
        char* at_end = end - length - 1;  // the terminator is the page's last byte
        std::memcpy(at_end, text.c_str(), length + 1);
        EXPECT_EQ(CalcStringCRC32(at_end), ReferenceCrc(text)) << length;
        EXPECT_EQ(CRC32NoCase(at_end), ReferenceCrc(UpperAscii(text))) << length;
        std::memcpy(first, text.c_str(), length + 1);  // the name starts the page
        EXPECT_EQ(CalcStringCRC32(first), ReferenceCrc(text)) << length;
    }
    munmap(block, 3 * page);
}

TEST(CRC32, EveryKernelMatchesTheReferenceOnEveryLengthAndAlignment)
{
    using namespace tvk::crc32;
    // 70000 bytes cover the furthest read, offset 7 plus length 65543. Zeros may stay, since
    // kernels take a length.
    const std::vector<uint8_t> bytes = RandomBytes(70000, 11, false);
    struct Kernel {
        const char* name;
        uint32_t (*update)(uint32_t, const uint8_t*, size_t);
    };
    std::vector<Kernel> kernels = {{"bytewise", UpdateBytewise}, {"sliced", UpdateSliced}, {"dispatch", Update}};
    // The folded kernel is called only where FoldingAvailable reports support; elsewhere three
    // kernels are compared.
    if (FoldingAvailable()) kernels.push_back({"folded", UpdateFolded});

    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {511u, 512u, 1023u, 4096u, 65536u, 65536u + 7u}) lengths.push_back(n);
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length : lengths) {
            const uint8_t* data = bytes.data() + offset;
            // The product wraps modulo 2^32 and spreads the start values. Length 0 starts from 0
            // and must return it unchanged.
            const uint32_t start = uint32_t(length * 2654435761u);  // any register value, not just ~0
            const uint32_t expected = ReferenceUpdate(start, data, length);
            for (const Kernel& k : kernels)
                ASSERT_EQ(k.update(start, data, length), expected) << k.name << " " << offset << "/" << length;
        }
    }
}

TEST(CRC32, UpdateContinuesAcrossSplitsAndIgnoresNegativeLengths)
{
    const std::vector<uint8_t> bytes = RandomBytes(1000, 3, false);
    const uint32_t whole = CRC32Update(0xFFFFFFFFu, bytes.data(), int32_t(bytes.size()));
    // Splits run 0, 37, and so on up to 999, so the first round has an empty first part and the
    // last leaves a single byte for the second.
    for (size_t split = 0; split <= bytes.size(); split += 37) {
        uint32_t crc = CRC32Update(0xFFFFFFFFu, bytes.data(), int32_t(split));
        crc = CRC32Update(crc, bytes.data() + split, int32_t(bytes.size() - split));
        EXPECT_EQ(crc, whole) << split;
    }
    // A negative length or a null pointer returns the register as passed in, even when the null
    // comes with a positive length.
    EXPECT_EQ(CRC32Update(0x1234u, bytes.data(), -5), 0x1234u);
    EXPECT_EQ(CRC32Update(0x1234u, nullptr, 10), 0x1234u);
}
