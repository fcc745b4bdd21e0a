// MorphBindings.h: the count of changes to what morph bindings are found from (`MorphBindings`).
//
// A morph key point binds the first renderable object of its animable object whose blocks carry
// its reference mesh's morph targets and the target it names. That search reads the animable
// object's list of renderables, each renderable's blocks (their geometry sets and block indices)
// and the geometry sets' morph targets (base names and target names). Every change to any of
// those, and every animable object, renderable object or morph target set made or deleted, raises
// one class-wide count: a search made while the count stays would find what it found before, so a
// binding need not be searched for again until the count moves. The count is 64 bits wide so that
// it never comes back round to a value a binding remembers. The actor mixer keys its lookups of a
// chain's members by the same count.
//
// Any thread: sets and renderables are made on the loading tasks.
#pragma once

#include <atomic>
#include <cstdint>

class MorphBindings {
public:
    static uint64_t GetChangeCount() { return s_change_count.load(std::memory_order_relaxed); }
    // Relaxed: what a loading task changes reaches the main thread through the hand-over of the
    // loaded object, which orders this count with it.
    static void CountChange() { s_change_count.fetch_add(1, std::memory_order_relaxed); }

private:
    static std::atomic<uint64_t> s_change_count;
};
