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
//
// `UHashTableString<N, T>` maps names to values, many values per name. Nodes of one name stay
// adjacent in their chain, and nodes whose names are exactly equal share one name buffer, which
// the table frees once, when its last sharer goes. Lookups are case-sensitive.
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "foundation/ChunkAllocator.h"
#include "foundation/StringUtils.h"
#include "foundation/Types.h"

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

// Nodes per pool block of a table of N buckets: a few nodes for small tables, at most a few
// kilobytes' worth for large ones.
constexpr int32_t HashNodesPerBlock(uint32_t buckets)
{
    constexpr uint32_t kFewest = 16;
    constexpr uint32_t kMost = 256;
    return int32_t(buckets < kFewest ? kFewest : (buckets > kMost ? kMost : buckets));
}

}  // namespace tvk

template <uint32_t N, class T>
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
        EndWalk();
    }

    const Node* GetBucket(uint32_t bucket) const { return bucket < N ? m_buckets[bucket] : nullptr; }

private:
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
                link = &(*link)->next;
            }
        }
    }

    Node* m_buckets[N] = {};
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
        Node** head = &m_buckets[Hash(name)];
        if (!*head) return *head = NewNode(value, CopyName(name), nullptr);
        Node* after = *head;
        while (!tvk::NamesEqualNoCase(after->name, name) && after->next) after = after->next;
        // Runs of sharers are never split, or removing one run member could free a buffer that a
        // member behind the new node still uses.
        const char* run = after->name;
        while (after->next && (after->next->name == run || tvk::NamesEqual(after->next->name, name)))
            after = after->next;
        char* own = tvk::NamesEqual(after->name, name) ? after->name : CopyName(name);
        return after->next = NewNode(value, own, after->next);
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
        for (Node** link = &m_buckets[Hash(node->name)]; *link; previous = *link, link = &(*link)->next) {
            if (*link != node) continue;
            *link = node->next;
            const bool shared = (previous && previous->name == node->name) || (node->next && node->next->name == node->name);
            if (!shared) FreeName(node->name);
            DeleteNode(node);
            return;
        }
    }

    // Frees every node and each name buffer once.
    void Clear()
    {
        for (Node*& head : m_buckets) {
            while (head) {
                Node* node = std::exchange(head, head->next);
                if (!head || head->name != node->name) FreeName(node->name);
                DeleteNode(node);
            }
        }
    }

    const Node* GetBucket(uint32_t bucket) const { return bucket < N ? m_buckets[bucket] : nullptr; }

private:
    Node* NewNode(const T& value, char* name, Node* next) { return new (m_nodes.Allocate()) Node{value, name, next}; }
    void DeleteNode(Node* node)
    {
        node->~Node();
        m_nodes.Free(node);
    }

    // Names up to this size (terminator included) come from the table's pool, longer ones from
    // the heap; a buffer's length tells where it goes back. Most object names are shorter.
    static constexpr uint32_t kPooledNameSize = 24;

    char* CopyName(const char* name)
    {
        if (!name) return nullptr;
        const size_t size = std::strlen(name) + 1;
        char* copy = size <= kPooledNameSize ? static_cast<char*>(m_names.Allocate()) : new char[size];
        std::memcpy(copy, name, size);
        return copy;
    }
    void FreeName(char* name)
    {
        if (!name) return;
        if (std::strlen(name) + 1 <= kPooledNameSize) m_names.Free(name);
        else delete[] name;
    }

    Node* m_buckets[N] = {};
    ChunkAllocator m_nodes{int32_t(sizeof(Node)), tvk::HashNodesPerBlock(N)};
    ChunkAllocator m_names{int32_t(kPooledNameSize), tvk::HashNodesPerBlock(N)};
};
