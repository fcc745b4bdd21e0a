// ManagerHarness: the setting of a resource-manager test: fresh file roots whose data root the
// test fills, a stopped millisecond tick (so the loader's per-frame time slices never run out), a
// resource loader with its protected group bookkeeping opened, helpers to run frames, and a stream
// index for the groups that need one.
//
// Header-only: the fixture class is used by the test programs only.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/ResourceLoader.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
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
        streams.reset();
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

    // A stream manager with one stream whose package kPackage lists `names` in this order
    // (positions 1, 2, ...); answers the stream's id. A group tied to that stream and package
    // finds only these names, and orders their jobs by position.
    static constexpr uint32_t kPackage = 1;
    uint32_t indexedStream(std::initializer_list<const char*> names)
    {
        streams = std::make_unique<StreamManager>();
        Stream* stream = streams->createNew("ManagerTestStream", "");
        stream->addPackage(kPackage);
        stream->setActivePackage(kPackage);
        for (const char* name : names) stream->addResource(name);
        return stream->getStreamId();
    }

    FileRoots roots;
    std::unique_ptr<InspectableLoader> loader;
    std::unique_ptr<StreamManager> streams;
};

}  // namespace tvk::test
