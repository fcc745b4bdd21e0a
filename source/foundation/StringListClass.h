// StringListClass.h: a small list of owned C strings, optionally without duplicates and sorted.
//
// Used by the definition-file reader (sections, command lines, tokens), the chunk-file writer's
// name list and the file list. Strings are compared without regard to ASCII case. Each string is a
// heap copy owned by the list; the pointer array grows by doubling when it is full (a section of
// a definition file may hold 100,000 lines) and keeps its size when strings are removed, until
// the list is reset. Out-of-range indices give null, -1 or nothing.
// Not thread-safe; the owner guards a shared list.
#pragma once

#include "base/Types.h"

class StringListClass {
public:
    // duplicity: the same string (ignoring case) may be added more than once.
    // sorting: the list is kept in ascending case-insensitive order.
    StringListClass(bool strings_duplicity, bool sorting);
    virtual ~StringListClass();
    StringListClass(const StringListClass&) = delete;
    StringListClass& operator=(const StringListClass&) = delete;

    // Appends a copy and returns its index (its position after sorting when sorting is on). With
    // duplicity off, an existing equal string's index is returned instead. Null adds nothing: -1.
    int32_t AddString(const char* text);
    // The index of the first string equal ignoring case, or -1. A sorted list stops searching at
    // the first string that sorts after the sought one.
    int32_t FindString(const char* text) const;

    // Null, or -1, out of range.
    const char* GetString(int32_t index) const;
    int32_t GetString(int32_t index, char* buffer) const;  // copies; 1 when done
    int32_t GetStringLength(int32_t index) const;
    int32_t GetNumStrings() const { return m_count; }

    // index == count adds the text; index < 0 or > count does nothing; otherwise the string is
    // replaced by a copy of the text (the order is not revisited).
    void ChangeString(int32_t index, const char* text);
    void RemoveString(int32_t index);
    void ResetList();

    // Turning sorting on sorts the current contents at once.
    void SetListSorting(bool sorting);
    void SetStringsDuplicity(bool strings_duplicity);
    void SortList();

    // Case-insensitive order of two entries (each a pointer to a `char*`), ascending.
    static int slCompareFunction(const void* a, const void* b);
    // h = toupper(c) + (h ^ (h << 3)) over at most the first 10 characters, each taken as a signed
    // byte; 0 for null.
    static uint32_t HashValue(const char* text);

private:
    // Sets the count, keeping the first min(old, count) entries; the array grows when it is full.
    void Resize(int32_t count);

    bool m_strings_duplicity;
    bool m_sorting;
    const char* m_sort_scratch = nullptr;  // the string whose position a sort must report
    char** m_strings = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;  // entries of the pointer array
};
