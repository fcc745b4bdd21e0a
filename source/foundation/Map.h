// Map.h: `Map<K, V, ChunkAllocator>`, the engine's ordered map: a red-black tree over pooled nodes.
//
// Layout, in order: root; node count (32-bit); the shared nil node (the sentinel standing for
// every empty child and for the end position); the map's own `ChunkAllocator`. A node is {left;
// parent; right; value; key; colour (1 red, 0 black)}. The nil node comes from the same pool, so a
// map always owns at least one pool element and its pool frees all blocks when the map goes.
//
// Insertion never looks for an equal key: a key equal to existing ones goes after them, so
// iteration meets equal keys in insertion order. Owners that keep keys unique look them up first
// (or use `Set`). Lookups return `End()` for an absent key, erasing an absent key does nothing.
//
// Key order: integers (and enums) as unsigned values; `baseString` keys bytewise as unsigned
// values over the common length, then the shorter first (`Find`/`LowerBound` also accept a
// `const char*` for them, without building a string). Not thread-safe.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "foundation/ChunkAllocator.h"
#include "base/Types.h"
#include "foundation/baseString.h"

namespace tvk {

// The order of a map's keys. `Probe` turns a looked-up key into the form the descent compares
// (once per lookup), and `Less(a, b)` is true when a sorts before b.
template <class K, class = void>
struct MapKeyOrder {
    template <class Q>
    static const Q& Probe(const Q& key) { return key; }
    static bool Less(const K& a, const K& b) { return a < b; }
};

template <class K>
struct MapKeyOrder<K, std::enable_if_t<(std::is_integral_v<K> && !std::is_same_v<K, bool>) || std::is_enum_v<K>>> {
    using Unsigned = std::make_unsigned_t<K>;
    static K Probe(K key) { return key; }
    static bool Less(K a, K b) { return Unsigned(a) < Unsigned(b); }
};

template <>
struct MapKeyOrder<baseString> {
    // A looked-up name with its length measured once.
    struct Text {
        const char* data;
        uint32_t length;
    };
    static Text Probe(const baseString& key) { return {key.data(), key.length()}; }
    static Text Probe(const char* key) { return {key, baseStringOp<char>::length(key)}; }
    static bool Less(const baseString& a, const baseString& b) { return a.compare(b) < 0; }
    static bool Less(const baseString& a, const Text& b) { return baseString::Compare(a.data(), a.length(), b.data, b.length) < 0; }
    static bool Less(const Text& a, const baseString& b) { return baseString::Compare(a.data, a.length, b.data(), b.length()) < 0; }
};

}  // namespace tvk

template <class K, class V, class Allocator = ChunkAllocator>
class Map {
    static_assert(std::is_same_v<Allocator, ChunkAllocator>, "map nodes always come from a ChunkAllocator");
    using Order = tvk::MapKeyOrder<K>;

    // The links every node has, the nil node included.
    struct Link {
        Link* left;
        Link* parent;
        Link* right;
    };
    struct Node : Link {
        template <class KK, class VV>
        Node(Link* nil, Link* up, KK&& k, VV&& v)
            : Link{nil, up, nil}, value(std::forward<VV>(v)), key(std::forward<KK>(k)), colour(kRed)
        {
        }
        V value;
        K key;
        uint8_t colour;
    };
    static constexpr uint8_t kRed = 1;
    static constexpr uint8_t kBlack = 0;

public:
    static constexpr int32_t kDefaultNodesPerChunk = 16;
    static constexpr uint32_t kMaxCount = tvk::kNone32;

    template <bool kConst>
    class IteratorT {
        using MapPtr = std::conditional_t<kConst, const Map*, Map*>;
        using ValueRef = std::conditional_t<kConst, const V&, V&>;

    public:
        IteratorT() = default;
        IteratorT(MapPtr map, Link* node) : m_map(map), m_node(node) {}
        operator IteratorT<true>() const { return IteratorT<true>(m_map, m_node); }  // NOLINT

        const K& GetKey() const { return AsNode(m_node)->key; }
        ValueRef GetValue() const { return AsNode(m_node)->value; }
        bool IsEnd() const { return !m_map || m_node == m_map->m_nil; }

        // Moves to the in-order successor; the end stays the end.
        IteratorT& operator++()
        {
            m_node = m_map->Successor(m_node);
            return *this;
        }
        IteratorT PostIncrement()
        {
            IteratorT old = *this;
            ++*this;
            return old;
        }
        bool operator==(const IteratorT& other) const { return m_node == other.m_node; }

    private:
        friend class Map;
        MapPtr m_map = nullptr;
        Link* m_node = nullptr;
    };
    using Iterator = IteratorT<false>;
    using ConstIterator = IteratorT<true>;

    // The pool takes its chunk size from `nodes_per_chunk` (from the owner's allocator, in the
    // other form); its element size is always this map's node size.
    explicit Map(int32_t nodes_per_chunk = kDefaultNodesPerChunk)
        : m_allocator(int32_t(sizeof(Node)), nodes_per_chunk)
    {
        static_assert(alignof(Node) <= 16, "pool elements are aligned to at most 16 bytes");
        m_nil = new (m_allocator.Allocate()) Link{nullptr, nullptr, nullptr};
        m_root = m_nil;
    }
    explicit Map(const ChunkAllocator& model) : Map(model.GetElementsPerChunk()) {}
    Map(const Map& other) : Map(other.m_allocator.GetElementsPerChunk())
    {
        for (ConstIterator it = other.Begin(); !it.IsEnd(); ++it) InsertMulti(it.GetKey(), it.GetValue());
    }
    Map(Map&& other) : Map(other.m_allocator.GetElementsPerChunk()) { Swap(other); }
    Map& operator=(const Map& other)
    {
        if (this != &other) {
            Map copy(other);
            Swap(copy);
        }
        return *this;
    }
    Map& operator=(Map&& other)
    {
        if (this != &other) {
            Clear();
            Swap(other);
        }
        return *this;
    }
    ~Map()
    {
        Clear();
        m_allocator.Free(m_nil);  // the last pool element: the pool frees its blocks
    }

    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    Iterator Begin() { return Iterator(this, Leftmost(m_root)); }
    ConstIterator Begin() const { return ConstIterator(this, Leftmost(m_root)); }
    Iterator End() { return Iterator(this, m_nil); }
    ConstIterator End() const { return ConstIterator(this, m_nil); }

    // The first node whose key is not less than `key`, or the end.
    template <class Q>
    Iterator LowerBound(const Q& key) { return Iterator(this, LowerBoundNode(key)); }
    template <class Q>
    ConstIterator LowerBound(const Q& key) const { return ConstIterator(this, LowerBoundNode(key)); }

    // The first node with an equal key, or the end.
    template <class Q>
    Iterator Find(const Q& key) { return Iterator(this, FindNode(key)); }
    template <class Q>
    ConstIterator Find(const Q& key) const { return ConstIterator(this, FindNode(key)); }

    // Adds a node after every node of an equal key; the end when the count is already at its
    // maximum.
    template <class KK, class VV>
    Iterator InsertMulti(KK&& key, VV&& value)
    {
        if (m_count == kMaxCount) return End();
        Link* parent = m_nil;
        bool left = false;
        const auto& probe = Order::Probe(key);
        for (Link* x = m_root; x != m_nil;) {
            parent = x;
            left = Order::Less(probe, AsNode(x)->key);
            x = left ? x->left : x->right;
        }
        Node* node = new (m_allocator.Allocate()) Node(m_nil, parent, std::forward<KK>(key), std::forward<VV>(value));
        if (parent == m_nil) m_root = node;
        else if (left) parent->left = node;
        else parent->right = node;
        InsertFixup(node);
        ++m_count;
        return Iterator(this, node);
    }
    template <class KK, class VV>
    Iterator Insert(KK&& key, VV&& value) { return InsertMulti(std::forward<KK>(key), std::forward<VV>(value)); }

    // Overwrites the value of the first node with the key, or inserts the pair.
    template <class KK, class VV>
    Iterator Set(KK&& key, VV&& value)
    {
        Iterator it = Find(key);
        if (it.IsEnd()) return InsertMulti(std::forward<KK>(key), std::forward<VV>(value));
        it.GetValue() = std::forward<VV>(value);
        return it;
    }

    // Erases the node and returns the iterator of the node that followed it.
    Iterator EraseAt(Iterator it)
    {
        if (it.m_map != this || it.m_node == m_nil || !it.m_node) return End();
        Link* next = Successor(it.m_node);
        Erase(it.m_node);
        return Iterator(this, next);
    }

    // Erases the first node with the key; nothing when absent.
    template <class Q>
    void EraseKey(const Q& key)
    {
        Link* node = FindNode(key);
        if (node != m_nil) Erase(node);
    }

    // Erases every node.
    void Clear()
    {
        DestroySubtree(m_root);
        m_root = m_nil;
        m_count = 0;
    }

    // Checks the tree's invariants: binary-search order (equal keys allowed), a black root, no red
    // node with a red child, equal black heights, consistent parent links and the count. For tests.
    bool Validate() const
    {
        uint32_t nodes = 0;
        if (m_root != m_nil && (AsNode(m_root)->colour != kBlack || m_root->parent != m_nil)) return false;
        if (BlackHeight(m_root, nodes) < 0 || nodes != m_count) return false;
        for (Link* x = Leftmost(m_root); x != m_nil;) {
            Link* next = Successor(x);
            if (next != m_nil && Order::Less(AsNode(next)->key, AsNode(x)->key)) return false;
            x = next;
        }
        return true;
    }

private:
    static Node* AsNode(Link* link) { return static_cast<Node*>(link); }
    bool IsRed(const Link* x) const { return x != m_nil && static_cast<const Node*>(x)->colour == kRed; }
    void SetColour(Link* x, uint8_t colour)
    {
        if (x != m_nil) AsNode(x)->colour = colour;
    }

    Link* Leftmost(Link* x) const
    {
        if (x == m_nil) return x;
        while (x->left != m_nil) x = x->left;
        return x;
    }

    Link* Successor(Link* x) const
    {
        if (!x || x == m_nil) return m_nil;
        if (x->right != m_nil) return Leftmost(x->right);
        Link* up = x->parent;
        while (up != m_nil && x == up->right) {
            x = up;
            up = up->parent;
        }
        return up;
    }

    template <class Q>
    Link* LowerBoundNode(const Q& key) const
    {
        const auto& probe = Order::Probe(key);
        Link* result = m_nil;
        for (Link* x = m_root; x != m_nil;) {
            // Written without branches: the direction is data, not a jump to predict.
            const bool less = Order::Less(AsNode(x)->key, probe);
            result = less ? result : x;
            x = less ? x->right : x->left;
        }
        return result;
    }

    template <class Q>
    Link* FindNode(const Q& key) const
    {
        Link* node = LowerBoundNode(key);
        return node != m_nil && !Order::Less(Order::Probe(key), AsNode(node)->key) ? node : m_nil;
    }

    void RotateLeft(Link* x)
    {
        Link* y = x->right;
        x->right = y->left;
        if (y->left != m_nil) y->left->parent = x;
        y->parent = x->parent;
        if (x->parent == m_nil) m_root = y;
        else if (x == x->parent->left) x->parent->left = y;
        else x->parent->right = y;
        y->left = x;
        x->parent = y;
    }

    void RotateRight(Link* x)
    {
        Link* y = x->left;
        x->left = y->right;
        if (y->right != m_nil) y->right->parent = x;
        y->parent = x->parent;
        if (x->parent == m_nil) m_root = y;
        else if (x == x->parent->right) x->parent->right = y;
        else x->parent->left = y;
        y->right = x;
        x->parent = y;
    }

    void InsertFixup(Link* z)
    {
        while (IsRed(z->parent)) {
            Link* parent = z->parent;
            Link* grand = parent->parent;
            const bool parent_is_left = parent == grand->left;
            Link* uncle = parent_is_left ? grand->right : grand->left;
            if (IsRed(uncle)) {
                SetColour(parent, kBlack);
                SetColour(uncle, kBlack);
                SetColour(grand, kRed);
                z = grand;
                continue;
            }
            if (z == (parent_is_left ? parent->right : parent->left)) {
                z = parent;
                parent_is_left ? RotateLeft(z) : RotateRight(z);
                parent = z->parent;
            }
            SetColour(parent, kBlack);
            SetColour(grand, kRed);
            parent_is_left ? RotateRight(grand) : RotateLeft(grand);
        }
        SetColour(m_root, kBlack);
    }

    // Puts v in u's place under u's parent. v may be the nil node, whose parent link is then set
    // for the rebalancing that follows.
    void Transplant(Link* u, Link* v)
    {
        if (u->parent == m_nil) m_root = v;
        else if (u == u->parent->left) u->parent->left = v;
        else u->parent->right = v;
        v->parent = u->parent;
    }

    void Erase(Link* z)
    {
        Link* y = z;
        bool removed_red = IsRed(y);
        Link* x;
        if (z->left == m_nil) {
            x = z->right;
            Transplant(z, z->right);
        } else if (z->right == m_nil) {
            x = z->left;
            Transplant(z, z->left);
        } else {
            y = Leftmost(z->right);
            removed_red = IsRed(y);
            x = y->right;
            if (y->parent == z) {
                x->parent = y;
            } else {
                Transplant(y, y->right);
                y->right = z->right;
                y->right->parent = y;
            }
            Transplant(z, y);
            y->left = z->left;
            y->left->parent = y;
            AsNode(y)->colour = AsNode(z)->colour;
        }
        if (!removed_red) EraseFixup(x);
        m_nil->parent = nullptr;
        DestroyNode(z);
        --m_count;
    }

    void EraseFixup(Link* x)
    {
        while (x != m_root && !IsRed(x)) {
            Link* parent = x->parent;
            const bool x_is_left = x == parent->left;
            Link* w = x_is_left ? parent->right : parent->left;
            if (IsRed(w)) {
                SetColour(w, kBlack);
                SetColour(parent, kRed);
                x_is_left ? RotateLeft(parent) : RotateRight(parent);
                w = x_is_left ? parent->right : parent->left;
            }
            Link* near = x_is_left ? w->left : w->right;
            Link* far = x_is_left ? w->right : w->left;
            if (!IsRed(near) && !IsRed(far)) {
                SetColour(w, kRed);
                x = parent;
                continue;
            }
            if (!IsRed(far)) {
                SetColour(near, kBlack);
                SetColour(w, kRed);
                x_is_left ? RotateRight(w) : RotateLeft(w);
                w = x_is_left ? parent->right : parent->left;
                far = x_is_left ? w->right : w->left;
            }
            SetColour(w, AsNode(parent)->colour);
            SetColour(parent, kBlack);
            SetColour(far, kBlack);
            x_is_left ? RotateLeft(parent) : RotateRight(parent);
            x = m_root;
        }
        SetColour(x, kBlack);
    }

    void DestroyNode(Link* link)
    {
        Node* node = AsNode(link);
        node->~Node();
        m_allocator.Free(node);
    }

    void DestroySubtree(Link* x)
    {
        while (x != m_nil) {
            DestroySubtree(x->right);
            Link* left = x->left;
            DestroyNode(x);
            x = left;
        }
    }

    // The black height of the subtree, or -1 when an invariant is broken; counts its nodes.
    int BlackHeight(const Link* x, uint32_t& nodes) const
    {
        if (x == m_nil) return 0;
        ++nodes;
        const Link* children[] = {x->left, x->right};
        for (const Link* child : children) {
            if (child != m_nil && child->parent != x) return -1;
            if (IsRed(x) && IsRed(child)) return -1;
        }
        const int left = BlackHeight(x->left, nodes);
        const int right = BlackHeight(x->right, nodes);
        if (left < 0 || left != right) return -1;
        return left + (IsRed(x) ? 0 : 1);
    }

    void Swap(Map& other)
    {
        std::swap(m_root, other.m_root);
        std::swap(m_count, other.m_count);
        std::swap(m_nil, other.m_nil);
        std::swap(m_allocator, other.m_allocator);
    }

    Link* m_root;
    uint32_t m_count = 0;
    Link* m_nil;
    ChunkAllocator m_allocator;
};
