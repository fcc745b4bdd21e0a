// ManagerHarness: the setting of a resource-manager test: fresh file roots whose data root the
// test fills, a stopped millisecond tick (so the loader's per-frame time slices never run out), a
// resource loader with its protected group bookkeeping opened, and helpers to run frames.
//
// Header-only: the fixture class is used by the test programs only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/ResourceLoader.h"
#include "files/ResourceStreamIndex.h"
#include "platform/Clock.h"
#include "platform/PathResolver.h"
#include "support/FileRoots.h"

namespace tvk::test {

// The loader with the keys of a group's queued jobs visible.
class InspectableLoader : public ResourceLoader {
public:
    std::vector<uint32_t> queuedKeys(uint32_t group)
    {
        std::vector<uint32_t> keys;
        rmLoadGroup* record = getLoadGroup(group);
        if (!record) return keys;
        for (auto it = record->jobs.Begin(); !it.IsEnd(); ++it) keys.push_back(it.GetKey());
        return keys;
    }
};

// A stream index that knows a few names and CRCs.
class FixedStreamIndex : public ResourceStreamIndex {
public:
    struct Entry {
        uint32_t crc;
        std::string name;
        uint32_t position;
    };
    uint32_t getResourcePos(uint32_t, uint32_t, uint32_t nameCrc) override
    {
        for (const Entry& entry : entries)
            if (entry.crc == nameCrc) return entry.position;
        return 0xFFFFFFFFu;
    }
    uint32_t getResourcePos(uint32_t, uint32_t, const char* name) override
    {
        for (const Entry& entry : entries)
            if (entry.name == name) return entry.position;
        return 0xFFFFFFFFu;
    }
    std::vector<Entry> entries;
};

class ManagerHarness {
public:
    // How long a test waits for the I/O thread before it gives up.
    static constexpr auto kPatience = std::chrono::seconds(20);

    ManagerHarness()
    {
        platform::SetManualTick(1000);
        loader = std::make_unique<InspectableLoader>();
    }
    ~ManagerHarness()
    {
        loader.reset();
        SetResourceStreamIndex(nullptr);
        platform::ResetClock();
    }

    void write(const std::string& relative, const std::string& text = "data")
    {
        roots.data().write(relative, text);
        platform::PathResolver::Invalidate();
    }
    void frame() { loader->advanceTime(0.0f); }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) frame();
    }
    // Runs frames until `done` holds; false when it does not within the patience.
    bool frameUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Runs frames until no group is loading, nothing is in flight and group 0 has nothing queued.
    bool settle()
    {
        return frameUntil([this] {
            return loader->getLoadingGroupCount() == 0 && loader->getInFlightCount() == 0 &&
                   loader->getQueuedJobCount(0) == 0;
        });
    }

    FileRoots roots;
    std::unique_ptr<InspectableLoader> loader;
};

}  // namespace tvk::test
