// RecordSort.h: the in-place sort of render-list pointer arrays (`tvk::SortRecords`).
//
// Some render-list orders are not strict weak orderings: the blended order compares near records
// by key and far ones by distance, so a < b < c does not give a < c. The standard library's sorts
// may then walk past the ends of the array. This quicksort never does, whatever its comparison
// answers: every loop is bounded by index, and a three-way partition keeps the pivot out of both
// halves, so each round shrinks the range. With a consistent comparison the result is sorted;
// with an inconsistent one it is some permutation of the input. Equal runs (records of one
// material) partition in one pass. Past a depth of 2 log2(n) the range is finished by heap sort,
// whose sift loops are index-bounded too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tvk {

namespace detail {

template <class T, class Less>
void InsertionSortRecords(T* a, int32_t n, Less& less)
{
    for (int32_t i = 1; i < n; ++i) {
        T value = a[i];
        int32_t j = i;
        while (j > 0 && less(value, a[j - 1])) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = value;
    }
}

template <class T, class Less>
void HeapSortRecords(T* a, int32_t n, Less& less)
{
    auto sift = [&](int32_t root, int32_t end) {
        while (true) {
            int32_t child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && less(a[child], a[child + 1])) ++child;
            if (!less(a[root], a[child])) return;
            std::swap(a[root], a[child]);
            root = child;
        }
    };
    for (int32_t i = n / 2 - 1; i >= 0; --i) sift(i, n);
    for (int32_t end = n - 1; end > 0; --end) {
        std::swap(a[0], a[end]);
        sift(0, end);
    }
}

}  // namespace detail

// Sorts a[0 .. n) by `less` (a "comes before" test, false for equal elements).
template <class T, class Less>
void SortRecords(T* a, int32_t n, Less less)
{
    constexpr int32_t kInsertionRange = 16;
    int32_t depth = 0;
    for (int32_t k = n; k > 1; k >>= 1) depth += 2;
    while (n > kInsertionRange) {
        if (depth-- == 0) {
            detail::HeapSortRecords(a, n, less);
            return;
        }
        // Median of the first, middle and last element as the pivot value.
        T x = a[0], y = a[n / 2], z = a[n - 1];
        if (less(y, x)) std::swap(x, y);
        if (less(z, y)) std::swap(y, z);
        if (less(y, x)) std::swap(x, y);
        const T pivot = y;
        // a[0, lt) before the pivot, a[lt, i) equal to it, a[gt, n) after it.
        int32_t lt = 0, i = 0, gt = n;
        while (i < gt) {
            if (less(a[i], pivot)) {
                std::swap(a[lt++], a[i++]);
            } else if (less(pivot, a[i])) {
                std::swap(a[i], a[--gt]);
            } else {
                ++i;
            }
        }
        // The element holding the pivot value compares equal to it, so [lt, gt) is never empty.
        // Recurse into the smaller side, loop on the larger.
        if (lt < n - gt) {
            SortRecords(a, lt, less);
            a += gt;
            n -= gt;
        } else {
            SortRecords(a + gt, n - gt, less);
            n = lt;
        }
    }
    detail::InsertionSortRecords(a, n, less);
}

}  // namespace tvk
