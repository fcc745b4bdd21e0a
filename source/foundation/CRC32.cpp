#include "foundation/CRC32.h"

#include <bit>
#include <cstring>

#include "foundation/CRC32Kernels.h"

namespace tvk::crc32 {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the word-at-a-time kernels take the first byte of a word from its low bits");

constexpr uint64_t kByteOnes = 0x0101010101010101ull;
constexpr uint64_t kByteHighBits = 0x8080808080808080ull;
// The folding kernel's smallest input (one 64-byte block); measured faster than slicing from there on.
constexpr size_t kFoldThreshold = 64;

// Slicing tables: kSlices[k][b] is the register contribution of byte b followed by k more bytes.
// kSlices[0] is the byte-step table itself. Sixteen of them let two words share one step.
using SliceTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr SliceTables BuildSlices()
{
    SliceTables slices{};
    slices[0] = CRC32Table;
    for (size_t k = 1; k < slices.size(); ++k)
        for (size_t i = 0; i < 256; ++i)
            slices[k][i] = (slices[k - 1][i] >> 8) ^ CRC32Table[slices[k - 1][i] & 0xFF];
    return slices;
}

constexpr SliceTables kSlices = BuildSlices();

inline uint32_t StepByte(uint32_t crc, uint8_t byte) { return (crc >> 8) ^ CRC32Table[(crc ^ byte) & 0xFF]; }

// Advances the register over all eight bytes of a little-endian word.
inline uint32_t Slice8(uint32_t crc, uint64_t word)
{
    const uint64_t x = word ^ crc;
    return kSlices[7][x & 0xFF] ^ kSlices[6][(x >> 8) & 0xFF] ^ kSlices[5][(x >> 16) & 0xFF] ^
           kSlices[4][(x >> 24) & 0xFF] ^ kSlices[3][(x >> 32) & 0xFF] ^ kSlices[2][(x >> 40) & 0xFF] ^
           kSlices[1][(x >> 48) & 0xFF] ^ kSlices[0][x >> 56];
}

// Advances the register over two consecutive words: twice the independent lookups per dependent step.
inline uint32_t Slice16(uint32_t crc, uint64_t first, uint64_t second)
{
    const uint64_t x = first ^ crc;
    return kSlices[15][x & 0xFF] ^ kSlices[14][(x >> 8) & 0xFF] ^ kSlices[13][(x >> 16) & 0xFF] ^
           kSlices[12][(x >> 24) & 0xFF] ^ kSlices[11][(x >> 32) & 0xFF] ^ kSlices[10][(x >> 40) & 0xFF] ^
           kSlices[9][(x >> 48) & 0xFF] ^ kSlices[8][x >> 56] ^ kSlices[7][second & 0xFF] ^
           kSlices[6][(second >> 8) & 0xFF] ^ kSlices[5][(second >> 16) & 0xFF] ^
           kSlices[4][(second >> 24) & 0xFF] ^ kSlices[3][(second >> 32) & 0xFF] ^
           kSlices[2][(second >> 40) & 0xFF] ^ kSlices[1][(second >> 48) & 0xFF] ^ kSlices[0][second >> 56];
}

// Advances the register over the first n (0..8) bytes of a word. The lookups are independent, so a
// short tail costs about as much as one table step instead of n dependent ones.
inline uint32_t SliceN(uint32_t crc, uint64_t word, unsigned n)
{
    const uint64_t x = word ^ crc;
    uint32_t result = n < 4 ? crc >> (8 * n) : 0;  // register bytes that no data byte has reached yet
    for (unsigned i = 0; i < n; ++i) result ^= kSlices[n - 1 - i][(x >> (8 * i)) & 0xFF];
    return result;
}

// A bit 7 set in every byte of `word` that is zero (exact for the lowest zero byte, which is all
// the scan needs).
inline uint64_t ZeroBytes(uint64_t word) { return (word - kByteOnes) & ~word & kByteHighBits; }

// 'a'..'z' to 'A'..'Z' in all eight bytes at once; bytes >= 0x80 and every other byte are kept.
inline uint64_t UpperCaseAscii(uint64_t word)
{
    const uint64_t low7 = word & ~kByteHighBits;
    const uint64_t from_a = low7 + kByteOnes * (0x80 - 'a');      // bit 7 set where low7 >= 'a'
    const uint64_t past_z = low7 + kByteOnes * (0x80 - 'z' - 1);  // bit 7 set where low7 > 'z'
    const uint64_t lower = from_a & ~past_z & ~word & kByteHighBits;
    return word ^ (lower >> 2);  // bit 7 moved to bit 5: the case bit
}

using AlignedWord = uint64_t __attribute__((may_alias, aligned(8)));

// The CRC-32 of a zero-terminated name without a separate length pass: the name is read one
// aligned 8-byte word at a time and each word is tested for the terminator before it is hashed.
// An aligned word never crosses a page boundary, so reading the bytes of the first and the last
// word that lie outside the name is safe; the address sanitizer would still flag them, hence its
// exemption for this one function.
template <bool kFoldCase>
__attribute__((no_sanitize("address", "thread"))) uint32_t HashTerminated(const char* name)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(name);
    const unsigned skip = address & 7;
    const AlignedWord* word_ptr = reinterpret_cast<const AlignedWord*>(address - skip);

    // The first word: its bytes in front of the name are shifted out and replaced by non-zero filler.
    uint64_t word = *word_ptr >> (8 * skip);
    if (skip) word |= ~0ull << (64 - 8 * skip);
    unsigned valid = 8 - skip;

    uint32_t crc = 0xFFFFFFFFu;
    for (;;) {
        const uint64_t zeros = ZeroBytes(word);
        if constexpr (kFoldCase) word = UpperCaseAscii(word);
        if (zeros) return ~SliceN(crc, word, std::countr_zero(zeros) / 8);
        if (valid < 8) {
            crc = SliceN(crc, word, valid);
            word = *++word_ptr;
            valid = 8;
            continue;
        }
        // The name goes on into the next word, so reading it is safe.
        uint64_t next = word_ptr[1];
        if (ZeroBytes(next)) {
            crc = Slice8(crc, word);
            word = next;
            ++word_ptr;
            continue;
        }
        if constexpr (kFoldCase) next = UpperCaseAscii(next);
        crc = Slice16(crc, word, next);
        word_ptr += 2;
        word = *word_ptr;
    }
}

}  // namespace

uint32_t UpdateBytewise(uint32_t crc, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i) crc = StepByte(crc, data[i]);
    return crc;
}

uint32_t UpdateSliced(uint32_t crc, const uint8_t* data, size_t length)
{
    for (; length >= 16; data += 16, length -= 16) {
        uint64_t first, second;
        std::memcpy(&first, data, 8);
        std::memcpy(&second, data + 8, 8);
        crc = Slice16(crc, first, second);
    }
    for (; length >= 8; data += 8, length -= 8) {
        uint64_t word;
        std::memcpy(&word, data, 8);
        crc = Slice8(crc, word);
    }
    if (length == 0) return crc;
    uint64_t tail = 0;
    std::memcpy(&tail, data, length);
    return SliceN(crc, tail, unsigned(length));
}

uint32_t Update(uint32_t crc, const uint8_t* data, size_t length)
{
    if (length >= kFoldThreshold && FoldingAvailable()) return UpdateFolded(crc, data, length);
    return UpdateSliced(crc, data, length);
}

}  // namespace tvk::crc32

void CalcCRC32Table() {}

uint32_t CalcStringCRC32(const char* name)
{
    return name ? tvk::crc32::HashTerminated<false>(name) : 0;
}

uint32_t CRC32NoCase(const char* name)
{
    return name ? tvk::crc32::HashTerminated<true>(name) : 0;
}

uint32_t CRC32Update(uint32_t crc, const unsigned char* data, int32_t length)
{
    if (!data || length <= 0) return crc;
    return tvk::crc32::Update(crc, data, size_t(length));
}
