// UHashTable.h: the engine's chained hash tables, `UHashTable<N, T>` and `UHashTableString<N, T>`.
//
// Both keep N bucket heads and singly linked nodes; the tables own their nodes (and the string
// table its name buffers) and free them on `Clear` and destruction. Nodes come from a pool owned
// by the table (`ChunkAllocator`, a block of nodes at a time), and so do the string table's short
// names, so that what a chain walk reads lies close together instead of between the objects the
// table maps; the walk then stays in the cache. A pool frees its blocks when its last element
// goes. Neither table takes a lock.
//
// `UHashTable<N, T>` maps an unsigned 32-bit key (bucket = key mod N) to one value. Setting an
// existing key overwrites its value; a new key is appended at the end of its bucket's chain. The
// table carries one iteration cursor (`GetFirst`/`GetNext`), so only one walk runs at a time;
// removing the node the cursor stands on during a walk is safe, the walk continues after it.
// `UHashTable<N, T, true>`, for tables whose chains grow long, also keeps each chain's keys in an
// array beside it, so that a lookup reads a few cache lines instead of every node of the chain.
//
// `UHashTableString<N, T>` maps names to values, many values per name. Nodes of one name stay
// adjacent in their chain, and nodes whose names are exactly equal share one name buffer, which
// the table frees once, when its last sharer goes. Lookups are case-sensitive. The sharers of one
// buffer form a block of the chain whose first node knows the last, so that an insert steps over a
// whole block at once: adding the thousandth node of a name costs what adding the first does.
// Each node keeps its name's hash with the letter case folded, so that the insert passes the other
// names of its chain with one compare each; each chain keeps its last node and the folded
// hashes of its names, so that a name new to its chain is appended without a walk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/ChunkAllocator.h"
#include "foundation/StringUtils.h"
#include "base/Types.h"

namespace tvk {

// djb2 over the characters taken as signed bytes: h = 5381, h = h * 33 + c, 32-bit wrap-around.
// A null name hashes like the empty one.
uint32_t NameHashDjb2(const char* name);
// Exact equality of two names; null equals only null.
bool NamesEqual(const char* a, const char* b);

// Equality with the letters A-Z folded to a-z; null equals only null. Inline: inserting a name
// compares it with every name of its chain.
inline bool NamesEqualNoCase(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (;; ++a, ++b) {
        if (*a != *b && fold(*a) != fold(*b)) return false;
        if (*a == '\0') return true;
    }
}

// djb2 over the names with A-Z folded to a-z: names equal ignoring case hash alike, so that an
// insert's walk compares a number before it compares letters. A null name hashes like the empty one.
inline uint32_t NameHashNoCase(const char* name)
{
    uint32_t h = 5381;
    if (name) {
        for (; *name; ++name) {
            const char c = *name >= 'A' && *name <= 'Z' ? char(*name - 'A' + 'a') : *name;
            h = h * 33 + uint32_t(int32_t(int8_t(c)));
        }
    }
    return h;
}

// Nodes per pool block of a table of N buckets: a few nodes for small tables, at most a few
// kilobytes' worth for large ones.
constexpr int32_t HashNodesPerBlock(uint32_t buckets)
{
    constexpr uint32_t kFewest = 16;
    constexpr uint32_t kMost = 256;
    return int32_t(buckets < kFewest ? kFewest : (buckets > kMost ? kMost : buckets));
}

}  // namespace tvk

template <uint32_t N, class T, bool kIndexed = false>
class UHashTable {
    static_assert(N > 0);

public:
    struct Node {
        T value;
        uint32_t key;
        Node* next;
    };

    UHashTable() = default;
    UHashTable(const UHashTable& other) : UHashTable() { CopyFrom(other); }
    UHashTable& operator=(const UHashTable& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~UHashTable() { Clear(); }

    static uint32_t Bucket(uint32_t key) { return key % N; }

    // Overwrites the value of an existing key, or appends a new node at the end of the chain.
    void Set(uint32_t key, const T& value)
    {
        if constexpr (kIndexed) {
            std::vector<IndexEntry>& chain = m_index[Bucket(key)];
            if (Node* node = FindIndexed(chain, key)) {
                node->value = value;
                return;
            }
            Node* node = NewNode(value, key);
            (chain.empty() ? m_buckets[Bucket(key)] : chain.back().node->next) = node;
            chain.push_back({key, node});
            return;
        }
        Node** link = &m_buckets[Bucket(key)];
        for (; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                (*link)->value = value;
                return;
            }
        }
        *link = NewNode(value, key);
    }

    // True and the value when the key is present.
    bool Find(uint32_t key, T& out) const
    {
        if constexpr (kIndexed) {
            const Node* node = FindIndexed(m_index[Bucket(key)], key);
            if (node) out = node->value;
            return node != nullptr;
        }
        for (const Node* node = m_buckets[Bucket(key)]; node; node = node->next) {
            if (node->key == key) {
                out = node->value;
                return true;
            }
        }
        return false;
    }

    // Unlinks and frees the first node with the key; nothing when absent.
    void Remove(uint32_t key)
    {
        Node* previous = nullptr;
        for (Node** link = &m_buckets[Bucket(key)]; *link; previous = *link, link = &(*link)->next) {
            Node* node = *link;
            if (node->key != key) continue;
            if (node == m_current) m_current = previous;  // null: resume at the bucket's head
            *link = node->next;
            if constexpr (kIndexed) {
                std::vector<IndexEntry>& chain = m_index[Bucket(key)];
                chain.erase(std::find_if(chain.begin(), chain.end(), [&](const IndexEntry& entry) { return entry.node == node; }));
            }
            DeleteNode(node);
            return;
        }
    }

    // Starts a walk over every node, bucket by bucket and in chain order; false when empty.
    bool GetFirst(uint32_t& key, T& value)
    {
        m_current = nullptr;
        m_current_bucket = 0;
        return GetNext(key, value);
    }

    // The next node of the walk; false at the end (and before any `GetFirst`).
    bool GetNext(uint32_t& key, T& value)
    {
        if (m_current_bucket < 0 || m_current_bucket >= int32_t(N)) return false;
        Node* node = m_current ? m_current->next : m_buckets[m_current_bucket];
        while (!node) {
            if (++m_current_bucket >= int32_t(N)) {
                EndWalk();
                return false;
            }
            node = m_buckets[m_current_bucket];
        }
        m_current = node;
        key = node->key;
        value = node->value;
        return true;
    }

    // Frees every node and empties every bucket.
    void Clear()
    {
        for (Node*& head : m_buckets) {
            while (head) DeleteNode(std::exchange(head, head->next));
        }
        if constexpr (kIndexed) {
            for (std::vector<IndexEntry>& chain : m_index) chain.clear();
        }
        EndWalk();
    }

    const Node* GetBucket(uint32_t bucket) const { return bucket < N ? m_buckets[bucket] : nullptr; }

private:
    // A chain's keys and nodes in chain order, kept beside the chain by an indexed table: a lookup
    // then reads a few adjacent entries instead of every node of the chain.
    struct IndexEntry {
        uint32_t key;
        Node* node;
    };
    struct NoIndex {};

    static Node* FindIndexed(const std::vector<IndexEntry>& chain, uint32_t key)
    {
        for (const IndexEntry& entry : chain)
            if (entry.key == key) return entry.node;
        return nullptr;
    }

    void EndWalk()
    {
        m_current = nullptr;
        m_current_bucket = -1;
    }

    Node* NewNode(const T& value, uint32_t key) { return new (m_nodes.Allocate()) Node{value, key, nullptr}; }
    void DeleteNode(Node* node)
    {
        node->~Node();
        m_nodes.Free(node);
    }

    void CopyFrom(const UHashTable& other)
    {
        for (uint32_t b = 0; b < N; ++b) {
            Node** link = &m_buckets[b];
            for (const Node* node = other.m_buckets[b]; node; node = node->next) {
                *link = NewNode(node->value, node->key);
                if constexpr (kIndexed) m_index[b].push_back({node->key, *link});
                link = &(*link)->next;
            }
        }
    }

    Node* m_buckets[N] = {};
    [[no_unique_address]] std::conditional_t<kIndexed, std::vector<IndexEntry>[N], NoIndex> m_index{};
    // The walk's cursor: the node last returned, or null to resume at the head of the bucket;
    // bucket -1 when no walk is in progress.
    Node* m_current = nullptr;
    int32_t m_current_bucket = -1;
    ChunkAllocator m_nodes{int32_t(sizeof(Node)), tvk::HashNodesPerBlock(N)};
};

template <uint32_t N, class T>
class UHashTableString {
    static_assert(N > 0);

public:
    struct Node {
        T value;
        char* name;
        Node* next;
    };

    UHashTableString() = default;
    UHashTableString(const UHashTableString&) = delete;
    UHashTableString& operator=(const UHashTableString&) = delete;
    ~UHashTableString() { Clear(); }

    // The bucket of a name: djb2 modulo N (a null name goes where "" goes).
    static uint32_t Hash(const char* name) { return tvk::NameHashDjb2(name) % N; }

    // Adds a node for the name. It goes after the first node whose name equals the new one
    // ignoring case (after the chain's last node when there is none) and after the nodes that
    // follow it with exactly the new name or with that node's own name buffer. Following a node of
    // exactly the same name, it shares that node's buffer; otherwise it owns a copy.
    Node* Insert(const char* name, const T& value)
    {
        const uint32_t bucket = Hash(name);
        Node** head = &m_buckets[bucket];
        const uint32_t folded = tvk::NameHashNoCase(name);
        Node*& tail = m_tails[bucket];
        std::vector<uint32_t>& folds = m_folds[bucket];
        const bool fold_held = std::find(folds.begin(), folds.end(), folded) != folds.end();
        folds.push_back(folded);
        if (!fold_held) {
            // No name of the chain equals this one ignoring case: it goes last.
            Node* node = NewBlock(value, name, folded, nullptr);
            (*head ? tail->next : *head) = node;
            return tail = node;
        }
        // The walk goes block by block: the sharers of a buffer carry one name, so the block's first
        // node answers for all of them.
        Node* block = *head;
        while (SlotOf(block)->folded != folded || !tvk::NamesEqualNoCase(block->name, name)) {
            Node* last = LastOfBlock(block);
            if (!last->next) return tail = last->next = NewBlock(value, name, folded, nullptr);
            block = last->next;
        }
        // Runs of sharers are never split, or removing one run member could free a buffer that a
        // member behind the new node still uses.
        const char* run = block->name;
        Node* after = LastOfBlock(block);
        while (after->next && (after->next->name == run || tvk::NamesEqual(after->next->name, name))) {
            block = after->next;
            after = LastOfBlock(block);
        }
        Node* node = nullptr;
        if (!tvk::NamesEqual(after->name, name)) {
            node = NewBlock(value, name, folded, after->next);
        } else {
            // Behind the last sharer of an exactly equal name: one more sharer, the block's new last.
            node = NewNode(value, name, folded, after->name, after->next);
            SlotOf(block)->last_of_block = node;
        }
        if (after == tail) tail = node;
        return after->next = node;
    }

    // The first node whose name equals exactly (case-sensitive): true with its value and the node
    // after it, from which a caller can go on looking for further values of the name.
    bool Find(const char* name, T& value, Node*& next) const
    {
        for (Node* node = m_buckets[Hash(name)]; node; node = node->next) {
            if (node->name == name || tvk::NamesEqual(node->name, name)) {
                value = node->value;
                next = node->next;
                return true;
            }
        }
        return false;
    }

    // Unlinks and frees a node of this table; its name buffer goes unless a neighbour shares it.
    // A node that is not in the table is left alone.
    void Remove(Node* node)
    {
        if (!node) return;
        Node* previous = nullptr;
        Node* block = nullptr;  // the first node of the current node's block
        const uint32_t bucket = Hash(node->name);
        for (Node** link = &m_buckets[bucket]; *link; previous = *link, link = &(*link)->next) {
            if (!previous || previous->name != (*link)->name) block = *link;
            if (*link != node) continue;
            *link = node->next;
            if (m_tails[bucket] == node) m_tails[bucket] = previous;
            std::vector<uint32_t>& folds = m_folds[bucket];
            auto fold = std::find(folds.begin(), folds.end(), SlotOf(node)->folded);
            if (fold != folds.end()) {
                *fold = folds.back();
                folds.pop_back();
            }
            // The block keeps knowing its last node: a new first node takes the knowledge over, a
            // removed last node hands its place to the node before it.
            if (block == node && node->next && node->next->name == node->name)
                SlotOf(node->next)->last_of_block = SlotOf(node)->last_of_block;
            else if (block != node && SlotOf(block)->last_of_block == node)
                SlotOf(block)->last_of_block = previous;
            const bool shared = (previous && previous->name == node->name) || (node->next && node->next->name == node->name);
            if (!shared) {
                FreeName(node);
            } else if (!HoldsOwnName(node)) {
                FreeSlot(node);
            }
            // Otherwise the node's slot still holds the name its neighbours share: it stays, as the
            // name's holder, until the last of them goes.
            return;
        }
    }

    // Frees every node and each name buffer once.
    void Clear()
    {
        std::fill(std::begin(m_tails), std::end(m_tails), nullptr);
        for (std::vector<uint32_t>& folds : m_folds) folds.clear();
        for (Node*& head : m_buckets) {
            while (head) {
                Node* node = std::exchange(head, head->next);
                if (!head || head->name != node->name) FreeName(node);  // the last of its name's run
                else if (!HoldsOwnName(node)) FreeSlot(node);
                // A slot holding the name of the run goes with the run's last node.
            }
        }
    }

    const Node* GetBucket(uint32_t bucket) const { return bucket < N ? m_buckets[bucket] : nullptr; }
    // Pool slots in use: one per node, and one per removed node whose slot still holds the name
    // that the rest of its run shares. For tests.
    int32_t GetSlotsInUse() const { return m_slots.GetUsedCount(); }

private:
    // A node and, right behind it, room for a short name: a node that owns a short name keeps it
    // there, so that comparing a chain's names reads the memory of its nodes. Longer names are
    // kept on the heap; a name's length tells where it is. Most object names are short.
    static constexpr uint32_t kShortNameSize = 24;  // terminator included
    struct Slot {
        Node node;
        // Kept up to date for the first node of a block of sharers only: its last node.
        Node* last_of_block;
        // The name's NameHashNoCase.
        uint32_t folded;
        char text[kShortNameSize];
    };
    static_assert(offsetof(Slot, node) == 0);

    static Slot* SlotOf(Node* node) { return reinterpret_cast<Slot*>(node); }
    static Node* LastOfBlock(Node* first) { return SlotOf(first)->last_of_block; }

    // A node that starts a block of its own.
    Node* NewBlock(const T& value, const char* name, uint32_t folded, Node* next)
    {
        Node* node = NewNode(value, name, folded, nullptr, next);
        SlotOf(node)->last_of_block = node;
        return node;
    }
    static bool IsShort(const char* name) { return std::strlen(name) < kShortNameSize; }
    static bool HoldsOwnName(Node* node) { return node->name == SlotOf(node)->text; }

    // A node for the name: sharing `shared` when given, else with a copy of the name of its own.
    Node* NewNode(const T& value, const char* name, uint32_t folded, char* shared, Node* next)
    {
        Slot* slot = static_cast<Slot*>(m_slots.Allocate());
        slot->folded = folded;
        char* text = shared;
        if (!shared && name) {
            const size_t size = std::strlen(name) + 1;
            text = size <= kShortNameSize ? slot->text : new char[size];
            std::memcpy(text, name, size);
        }
        return new (&slot->node) Node{value, text, next};
    }

    // Frees the node's slot and its name's buffer: the node's own slot, the slot of the node that
    // held the name before it, or the heap.
    void FreeName(Node* node)
    {
        char* name = node->name;
        if (name && !IsShort(name)) delete[] name;
        else if (name && !HoldsOwnName(node)) FreeSlot(reinterpret_cast<Node*>(name - offsetof(Slot, text)));
        FreeSlot(node);
    }

    void FreeSlot(Node* node)
    {
        node->~Node();
        m_slots.Free(node);
    }

    Node* m_buckets[N] = {};
    // Each chain's last node, and the folded hashes of its nodes in no particular order: a name
    // whose folded hash is not among them equals none of the chain ignoring case, and is appended
    // without a walk. Searching the hashes reads a few cache lines; the walk reads every node.
    Node* m_tails[N] = {};
    std::vector<uint32_t> m_folds[N];
    ChunkAllocator m_slots{int32_t(sizeof(Slot)), tvk::HashNodesPerBlock(N)};
};
