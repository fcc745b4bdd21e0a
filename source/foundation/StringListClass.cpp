/*
 * Keeps an array of pointers to heap copies of strings, compared without regard to ASCII case.
 * Additions pass through Resize, which makes room in the pointer array, and CopyString, which
 * makes the copy that the list later frees. When sorting is on, AddString sorts again after each
 * insertion, and FindString relies on that order to stop early. Resize handles pointers only, so
 * whoever drops an entry must delete its string first.
 */
#include "foundation/StringListClass.h"

#include <algorithm>
#include <cstring>

#include "foundation/StringUtils.h"

namespace {

constexpr int kHashedCharacters = 10;
// The array's first size: most lists (a command's tokens) hold a handful of strings.
constexpr int32_t kSmallestCapacity = 8;

inline int LowerAsciiByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// The order of _stricmp: bytes compared as unsigned after folding A-Z to lower case.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = LowerAsciiByte(static_cast<unsigned char>(*a));
        const int cb = LowerAsciiByte(static_cast<unsigned char>(*b));
        // Ends at the first difference or when both texts end together. A shorter text sorts
        // first, as its terminator 0 is below any other byte.
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // namespace

StringListClass::StringListClass(bool strings_duplicity, bool sorting)
    : m_strings_duplicity(strings_duplicity), m_sorting(sorting)
{
}

StringListClass::~StringListClass() { ResetList(); }

void StringListClass::Resize(int32_t count)
{
    if (count > m_capacity) {
        // Doubling: a list of n strings has copied its array fewer than 2n entries in all.
        const int32_t doubled = m_capacity > INT32_MAX / 2 ? INT32_MAX : 2 * m_capacity;
        // The first string makes room for max(1, 8, 0) = 8 entries and the ninth for max(9, 8, 16)
        // = 16.
        const int32_t capacity = std::max({count, kSmallestCapacity, doubled});
        char** strings = new char*[size_t(capacity)];
        // m_count still holds the old count here, so just the filled entries are copied.
        if (m_strings) std::copy_n(m_strings, m_count, strings);
        delete[] m_strings;
        m_strings = strings;
        m_capacity = capacity;
    }
    // New slots are left uninitialised; the caller must fill them before anything reads the list.
    m_count = std::max(count, 0);
}

int32_t StringListClass::AddString(const char* text)
{
    if (!text) return -1;
    if (!m_strings_duplicity) {
        const int32_t existing = FindString(text);
        if (existing >= 0) return existing;
    }
    Resize(m_count + 1);
    m_strings[m_count - 1] = CopyString(text);
    if (!m_sorting || m_count < 2) return m_count - 1;

    // The new entry is found again by its pointer, not its text, because with duplicity on an
    // equal string may stand before it.
    m_sort_scratch = m_strings[m_count - 1];
    SortList();
    const int32_t position = int32_t(std::find(m_strings, m_strings + m_count, m_sort_scratch) - m_strings);
    m_sort_scratch = nullptr;
    return position;
}

int32_t StringListClass::FindString(const char* text) const
{
    if (!text) return -1;
    for (int32_t i = 0; i < m_count; ++i) {
        const int order = CompareNoCase(m_strings[i], text);
        if (order == 0) return i;
        // Needs the entries in ascending order: once one sorts after the text, no later one can
        // equal it.
        if (m_sorting && order > 0) return -1;
    }
    return -1;
}

const char* StringListClass::GetString(int32_t index) const
{
    return (index >= 0 && index < m_count) ? m_strings[index] : nullptr;
}

int32_t StringListClass::GetString(int32_t index, char* buffer) const
{
    const char* text = GetString(index);
    if (!text) return -1;
    // The buffer needs GetStringLength(index) + 1 bytes.
    std::strcpy(buffer, text);
    return 1;
}

int32_t StringListClass::GetStringLength(int32_t index) const
{
    const char* text = GetString(index);
    return text ? int32_t(std::strlen(text)) : -1;
}

void StringListClass::ChangeString(int32_t index, const char* text)
{
    if (index < 0 || index > m_count || !text) return;
    if (index == m_count) {
        AddString(text);
        return;
    }
    // Copied before the old string is deleted, since the text may point into that very string.
    char* copy = CopyString(text);
    delete[] m_strings[index];
    m_strings[index] = copy;
}

void StringListClass::RemoveString(int32_t index)
{
    if (index < 0 || index >= m_count) return;
    delete[] m_strings[index];
    // Closes the gap by moving pointers down; the strings themselves stay where they are.
    std::copy(m_strings + index + 1, m_strings + m_count, m_strings + index);
    Resize(m_count - 1);
}

void StringListClass::ResetList()
{
    for (int32_t i = 0; i < m_count; ++i) delete[] m_strings[i];
    delete[] m_strings;
    m_strings = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void StringListClass::SetListSorting(bool sorting)
{
    m_sorting = sorting;
    if (m_sorting) SortList();
}

// Affects later additions only; duplicates already in the list stay.
void StringListClass::SetStringsDuplicity(bool strings_duplicity) { m_strings_duplicity = strings_duplicity; }

void StringListClass::SortList()
{
    if (m_count < 2) return;
    // Stable, so that strings equal but for case keep the order they were added in.
    std::stable_sort(m_strings, m_strings + m_count,
                     [](const char* a, const char* b) { return slCompareFunction(&a, &b) < 0; });
}

int StringListClass::slCompareFunction(const void* a, const void* b)
{
    return CompareNoCase(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
}

uint32_t StringListClass::HashValue(const char* text)
{
    if (!text) return 0;
    uint32_t hash = 0;
    for (int i = 0; i < kHashedCharacters && text[i]; ++i) {
        int c = int8_t(text[i]);
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        // For "ab" the hash goes from 0 to 65 and then to 66 + (65 ^ 520) = 651. Texts that differ
        // only after the tenth character share a value.
        hash = uint32_t(c) + (hash ^ (hash << 3));
    }
    return hash;
}
