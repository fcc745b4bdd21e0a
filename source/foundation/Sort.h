// Sort.h: generic array sorts with caller-supplied comparison or key functions and caller-supplied
// scratch memory (`MergeSort`, `RadixSort`).
#pragma once

#include <cstdint>

// Negative, zero or positive as the first element sorts before, with or after the second.
using SortCompareFunction = int (*)(const void* a, const void* b);
// Called with null: the number of buckets; with an element's address: its bucket (0 .. buckets-1).
using SortKeyFunction = int (*)(const void* element);

// Stable sort of `count` elements of `elementSize` bytes in place; `scratch` holds at least
// count x elementSize bytes. Fewer than two elements are left as they are.
void MergeSort(void* data, int32_t elementSize, int32_t count, SortCompareFunction compare, void* scratch);

// The scratch bytes RadixSort needs: (count + 1) element slots, one int per element, one int per
// bucket of the largest key.
int64_t RadixSortScratchSize(int32_t elementSize, int32_t count, int32_t largestBuckets);

// Stable least-significant-digit-first counting sort, one pass per key function of the
// null-terminated list, in order; the result ends in `data`. Nothing happens for an empty array
// or when a key function reports fewer than one bucket; a pass stops where a key answers a
// bucket outside its range (the array keeps the order of the passes before it).
void RadixSort(void* data, int32_t elementSize, int32_t count, const SortKeyFunction* keys, char* scratch);
