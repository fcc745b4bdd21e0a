// CellPlaces.h: where a clip object's entries sit in the cells' lists and the cells' trees.
//
// A cell keeps its objects in flat lists and in an object tree, both of which the visibility walks
// read. Each entry made for an object leaves a place here (the list's holder, object or shadow
// side, index), and every move of the entry updates it, so taking an object out of a cell goes
// straight to its entries instead of searching lists that hold every object of the cell. The
// holders (a cell, a tree node) keep their places true; the object only stores them.
//
// An object has a few places (its cells, each with list and tree, object and shadow side): the
// first ones are kept in the object itself, so filing allocates nothing in the common case.
//
// Main thread (or the map-loading task while a cell is built).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk {

struct CellPlace {
    // The cell for an entry of its flat lists, the tree's root for an entry of a tree node.
    const void* owner = nullptr;
    // The cell or tree node whose list holds the entry.
    const void* holder = nullptr;
    int32_t index = 0;
    bool shadow = false;
};

class CellPlaces {
public:
    CellPlaces() = default;
    // Places belong to the entries of one object: a copy of the object has none.
    CellPlaces(const CellPlaces&) {}
    CellPlaces& operator=(const CellPlaces&) { return *this; }

    int32_t GetCount() const { return m_count; }
    CellPlace& operator[](int32_t i) { return i < kInline ? m_inline[i] : m_more[size_t(i - kInline)]; }
    const CellPlace& operator[](int32_t i) const { return i < kInline ? m_inline[i] : m_more[size_t(i - kInline)]; }

    // Field by field: a place built in a temporary and copied whole is read back before its
    // stores have left, which stalls the copy behind every store still waiting for the object's
    // cold lines.
    void Add(const void* owner, const void* holder, int32_t index, bool shadow)
    {
        if (m_count >= kInline) [[unlikely]] {
            AddMore(owner, holder, index, shadow);
            return;
        }
        CellPlace& place = m_inline[m_count];
        place.owner = owner;
        place.holder = holder;
        place.index = index;
        place.shadow = shadow;
        ++m_count;
    }

    // The place of the entry at that slot of that holder's list, -1 when there is none.
    int32_t Find(const void* holder, bool shadow, int32_t index) const
    {
        for (int32_t i = 0; i < m_count; ++i) {
            const CellPlace& place = (*this)[i];
            if (place.holder == holder && place.index == index && place.shadow == shadow) return i;
        }
        return -1;
    }

    // The entry moved from one slot to another (perhaps of another holder).
    void Move(const void* holder, bool shadow, int32_t index, const void* to_holder, int32_t to_index)
    {
        const int32_t i = Find(holder, shadow, index);
        if (i < 0) return;
        (*this)[i].holder = to_holder;
        (*this)[i].index = to_index;
    }

    // Removes place i; the last place takes its slot.
    void RemoveAt(int32_t i)
    {
        if (i < 0 || i >= m_count) return;
        (*this)[i] = (*this)[m_count - 1];
        if (m_count > kInline) m_more.pop_back();
        --m_count;
    }

    void Remove(const void* holder, bool shadow, int32_t index) { RemoveAt(Find(holder, shadow, index)); }

    // Forgets every place of that owner (a cell's lists, or a whole tree), both sides.
    void RemoveOwner(const void* owner)
    {
        for (int32_t i = 0; i < m_count;)
            if ((*this)[i].owner == owner) RemoveAt(i);
            else ++i;
    }

private:
    void AddMore(const void* owner, const void* holder, int32_t index, bool shadow)
    {
        CellPlace place;
        place.owner = owner;
        place.holder = holder;
        place.index = index;
        place.shadow = shadow;
        m_more.push_back(place);
        ++m_count;
    }

    static constexpr int32_t kInline = 4;
    int32_t m_count = 0;
    CellPlace m_inline[kInline];
    std::vector<CellPlace> m_more;
};

}  // namespace tvk
