/*
 * Sorts arrays of opaque, fixed-size elements by copying their bytes, so elements must be
 * trivially copyable. Both sorts pass the data back and forth between the caller's array and the
 * scratch buffer, swapping roles after each pass, and copy it home if the last pass ended in
 * scratch. `MergeSort` orders by comparison; `RadixSort` orders by bucket numbers, with the least
 * significant key first in its list.
 */
#include "foundation/Sort.h"

#include <cstring>

namespace {

// Merges the sorted runs [left, left + n1) and [right, right + n2) of `from` into `to`, taking the
// left element while compare(left, right) <= 0 (stability).
void Merge(const uint8_t* from, uint8_t* to, int32_t size, int32_t begin, int32_t middle, int32_t end,
           SortCompareFunction compare)
{
    int32_t i = begin, j = middle, k = begin;
    while (i < middle && j < end) {
        if (compare(from + size_t(i) * size, from + size_t(j) * size) <= 0)
            std::memcpy(to + size_t(k++) * size, from + size_t(i++) * size, size_t(size));
        else
            std::memcpy(to + size_t(k++) * size, from + size_t(j++) * size, size_t(size));
    }
    if (i < middle) std::memcpy(to + size_t(k) * size, from + size_t(i) * size, size_t(middle - i) * size);
    // Skips what the left run's tail just filled; at most one of the two tails is non-empty.
    k += middle - i;
    if (j < end) std::memcpy(to + size_t(k) * size, from + size_t(j) * size, size_t(end - j) * size);
}

// The digit and bucket arrays follow element slots of any size: read and written unaligned.
inline int32_t LoadInt(const uint8_t* base, size_t index)
{
    // With 5-byte elements and a count of 2 the digits start at byte 15, so a direct int access
    // would be misaligned.
    int32_t value;
    std::memcpy(&value, base + 4 * index, 4);
    return value;
}
inline void StoreInt(uint8_t* base, size_t index, int32_t value) { std::memcpy(base + 4 * index, &value, 4); }

}  // namespace

void MergeSort(void* data, int32_t elementSize, int32_t count, SortCompareFunction compare, void* scratch)
{
    if (!data || !scratch || !compare || count < 2 || elementSize <= 0) return;
    uint8_t* a = static_cast<uint8_t*>(data);
    uint8_t* b = static_cast<uint8_t*>(scratch);
    const size_t size = size_t(elementSize);
    // Runs of two first: each pair put in order in place.
    for (int32_t i = 0; i + 1 < count; i += 2) {
        uint8_t* left = a + size_t(i) * size;
        // Only a strictly greater left element is swapped, which keeps equal pairs in order; the
        // first scratch slot serves as the temporary.
        if (compare(left, left + size) > 0) {
            std::memcpy(b, left, size);
            std::memcpy(left, left + size, size);
            std::memcpy(left + size, b, size);
        }
    }
    uint8_t* from = a;
    uint8_t* to = b;
    // 64-bit, since `begin + 2 * width` can pass the int32 range for large counts.
    for (int64_t width = 2; width < count; width *= 2) {
        for (int64_t begin = 0; begin < count; begin += 2 * width) {
            // Clamping covers short tails: with 5 elements and width 2, the last run has middle =
            // end = 5 and is simply copied across.
            const int32_t middle = int32_t(begin + width < count ? begin + width : count);
            const int32_t end = int32_t(begin + 2 * width < count ? begin + 2 * width : count);
            Merge(from, to, elementSize, int32_t(begin), middle, end, compare);
        }
        uint8_t* swap = from;
        from = to;
        to = swap;
    }
    if (from != a) std::memcpy(a, from, size * size_t(count));
}

int64_t RadixSortScratchSize(int32_t elementSize, int32_t count, int32_t largestBuckets)
{
    // Widened before multiplying, so large arrays do not overflow 32 bits.
    return int64_t(elementSize) * (int64_t(count) + 1) + 4 * int64_t(count) + 4 * int64_t(largestBuckets);
}

void RadixSort(void* data, int32_t elementSize, int32_t count, const SortKeyFunction* keys, char* scratch)
{
    if (!data || !keys || !scratch || count <= 0 || elementSize <= 0 || !keys[0]) return;
    int32_t largest = 0;
    for (const SortKeyFunction* key = keys; *key; ++key) {
        // Every bucket count is checked before any pass, so a bad key list leaves the data
        // untouched.
        const int32_t buckets = (*key)(nullptr);
        if (buckets < 1) return;
        if (buckets > largest) largest = buckets;
    }
    const size_t size = size_t(elementSize);
    uint8_t* buffers[2] = {static_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(scratch)};
    uint8_t* digits = reinterpret_cast<uint8_t*>(scratch) + size * (size_t(count) + 1);
    uint8_t* offsets = digits + 4 * size_t(count);
    int current = 0;
    for (const SortKeyFunction* key = keys; *key; ++key) {
        const int32_t buckets = (*key)(nullptr);
        const uint8_t* from = buffers[current];
        uint8_t* to = buffers[current ^ 1];
        std::memset(offsets, 0, 4 * size_t(buckets));
        bool valid = true;
        for (int32_t i = 0; i < count && valid; ++i) {
            const int32_t digit = (*key)(from + size_t(i) * size);
            // The range check comes before the count is raised, because the digit indexes
            // `offsets`.
            valid = digit >= 0 && digit < buckets;
            StoreInt(digits, size_t(i), digit);
            if (valid) StoreInt(offsets, size_t(digit), LoadInt(offsets, size_t(digit)) + 1);
        }
        // Leaves before `to` is written or `current` flips, so `buffers[current]` still holds the
        // last complete pass.
        if (!valid) break;
        // Turns counts into starting positions: counts 2, 0, 3 become 0, 2, 2.
        int32_t running = 0;
        for (int32_t bucket = 0; bucket < buckets; ++bucket) {
            const int32_t n = LoadInt(offsets, size_t(bucket));
            StoreInt(offsets, size_t(bucket), running);
            running += n;
        }
        // Walking forwards and advancing the bucket's position after each element keeps equal
        // digits in order, which later passes rely on.
        for (int32_t i = 0; i < count; ++i) {
            const size_t digit = size_t(LoadInt(digits, size_t(i)));
            const int32_t at = LoadInt(offsets, digit);
            StoreInt(offsets, digit, at + 1);
            std::memcpy(to + size_t(at) * size, from + size_t(i) * size, size);
        }
        current ^= 1;
    }
    // An odd number of completed passes leaves the result in scratch.
    if (current != 0) std::memcpy(data, scratch, size * size_t(count));
}
