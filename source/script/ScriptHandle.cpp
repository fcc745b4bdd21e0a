#include "script/ScriptHandle.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Log.h"

namespace tvk {

namespace {

// Slots live in pages that never move, so `IsAlive` reads a generation without a lock while other
// threads add pages.
constexpr uint32_t kSlotsPerPageBits = 10;
constexpr uint32_t kSlotsPerPage = 1u << kSlotsPerPageBits;
constexpr uint32_t kMaxPages = 4096;

struct Page {
    std::array<std::atomic<uint32_t>, kSlotsPerPage> generations{};
};

struct Registry {
    std::array<std::atomic<Page*>, kMaxPages> pages{};
    std::atomic<uint32_t> slotCount{0};
    std::mutex lock;
    std::vector<uint32_t> freeSlots;

    std::atomic<uint32_t>& Generation(uint32_t slot)
    {
        return pages[slot >> kSlotsPerPageBits].load(std::memory_order_acquire)->generations[slot & (kSlotsPerPage - 1)];
    }

    // Advances the generation of a live slot (the caller holds the lock); a slot whose generation
    // wraps to 0, which is never handed out, is retired instead of freed.
    void Kill(uint32_t slot, uint32_t generation)
    {
        const uint32_t next = generation + 1;
        Generation(slot).store(next, std::memory_order_release);
        if (next != 0) freeSlots.push_back(slot);
    }
};

// Never destroyed: objects with static storage may give their handles back during process exit.
Registry& GetRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

ScriptHandle ScriptHandleRegistry::Acquire()
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        slot = r.slotCount.load(std::memory_order_relaxed);
        const uint32_t page = slot >> kSlotsPerPageBits;
        if (page >= kMaxPages) {
            LOG("ScriptHandleRegistry: all %u slots in use, object left untracked", kMaxPages * kSlotsPerPage);
            return ScriptHandle{};
        }
        if (!r.pages[page].load(std::memory_order_relaxed)) {
            Page* fresh = new Page;
            for (std::atomic<uint32_t>& g : fresh->generations) g.store(1, std::memory_order_relaxed);
            r.pages[page].store(fresh, std::memory_order_release);
        }
        r.slotCount.store(slot + 1, std::memory_order_release);
    }
    return ScriptHandle{slot, r.Generation(slot).load(std::memory_order_relaxed)};
}

void ScriptHandleRegistry::Release(ScriptHandle handle)
{
    if (!handle.IsTracked()) return;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (handle.slot >= r.slotCount.load(std::memory_order_relaxed)) return;
    if (r.Generation(handle.slot).load(std::memory_order_relaxed) != handle.generation) return;
    r.Kill(handle.slot, handle.generation);
}

bool ScriptHandleRegistry::IsAlive(ScriptHandle handle)
{
    if (!handle.IsTracked()) return true;
    Registry& r = GetRegistry();
    if (handle.slot >= r.slotCount.load(std::memory_order_acquire)) return false;
    return r.Generation(handle.slot).load(std::memory_order_acquire) == handle.generation;
}

void ScriptHandleRegistry::Reset()
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Every slot dies, and none is ever handed out again with a generation it had before, so no
    // handle from before the reset can come back to life.
    std::vector<bool> isFree(r.slotCount.load(std::memory_order_relaxed), false);
    for (uint32_t slot : r.freeSlots) isFree[slot] = true;
    r.freeSlots.clear();
    for (uint32_t slot = 0; slot < isFree.size(); ++slot) {
        const uint32_t generation = r.Generation(slot).load(std::memory_order_relaxed);
        if (isFree[slot]) r.freeSlots.push_back(slot);
        else r.Kill(slot, generation);
    }
}

}  // namespace tvk
