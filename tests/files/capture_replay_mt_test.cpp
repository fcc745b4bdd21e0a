// Capture, then replay: a load of loose files through the file layer is recorded into a capture
// and a stream index; with the loose files gone, the same load played back frame by frame on a
// loading thread gets every byte from the capture, in capture order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/pc/FileIO.h"
#include "files/DataStreamerPC.h"
#include "files/FileObject.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/Semaphore.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kStreamName = "ActorStream";
constexpr const char* kIndexPath = "maps/actors/act_str.xml";
constexpr const char* kCapturePath = "maps/actors/act_str.qds";
constexpr uint32_t kPackage = 12;
constexpr uint32_t kPieceSize = 10000;  // the loaders read in pieces

struct LooseFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// What loading one resource reads: the whole file through FileObject, in pieces.
std::vector<uint8_t> LoadResource(StreamManager& manager, const std::string& name)
{
    manager.PrepareResource(name.c_str());
    FileObject file(name.c_str(), FOM_READ);
    if (!file.IsValid()) return {};
    std::vector<uint8_t> bytes(file.GetFileSize());
    for (uint32_t at = 0; at < bytes.size();) {
        int got = file.Read(bytes.data() + at, std::min<uint32_t>(kPieceSize, uint32_t(bytes.size()) - at));
        if (got <= 0) break;
        at += uint32_t(got);
    }
    return bytes;
}

class CaptureReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uint32_t seed = 1;
        for (size_t size : {3000, 70000, 12, 250000, 40000, 1, 130000, 9000}) {
            std::string name = "actors/res" + std::to_string(seed) + (seed % 2 ? ".msh" : ".dds");
            files.push_back({name, seed % 4 == 0 ? tvk::test::NoiseBytes(size, seed) : tvk::test::PatternBytes(size, seed)});
            roots.data().write(name, files.back().bytes);
            ++seed;
        }
        std::filesystem::create_directories(roots.user().path() / "maps/actors");
        FileIO::SetDataStreamer(&streamer);
    }

    void TearDown() override
    {
        streamer.CloseStream(true);
        FileIO::SetDataStreamer(nullptr);
        StreamManager::ResetInstance();
        DataStreamerPC::ResetStatics();
    }

    void Capture()
    {
        Stream* stream = manager.createNew(kStreamName, kIndexPath);
        stream->addPackage(kPackage);
        stream->setActivePackage(kPackage);
        manager.PrepareStream(kStreamName);
        ASSERT_TRUE(streamer.OpenStream(kCapturePath, true, true));
        for (const LooseFile& file : files) ASSERT_EQ(LoadResource(manager, file.name), file.bytes) << file.name;
        streamer.CloseStream(false);
        manager.PrepareStream(0u);
        ASSERT_TRUE(stream->save(kIndexPath));
    }

    void RemoveLooseFiles()
    {
        std::filesystem::remove_all(roots.data().path() / "actors");
        for (const LooseFile& file : files) {
            FileObject probe(file.name.c_str(), FOM_READ);
            ASSERT_FALSE(probe.IsValid()) << file.name << " is still on disk";
        }
    }

    // Reloads the index and opens the capture for reading, as a load group's start does.
    void StartReplay()
    {
        Stream* stream = manager.get(kStreamName);
        ASSERT_NE(stream, nullptr);
        stream->reset();
        ASSERT_TRUE(stream->load());
        manager.PrepareStream(StreamManager::ACTOR_STREAM_ID);
        stream->setActivePackage(kPackage);
        ASSERT_TRUE(streamer.OpenStream(stream->getStreamPath(), false, true));
        ASSERT_TRUE(streamer.StreamActive());
        ASSERT_FALSE(streamer.IsCapturing());
    }

    tvk::test::FileRoots roots;
    DataStreamerPC streamer{2 * DataStreamerPC::kReadRequestSize};
    StreamManager manager;
    std::vector<LooseFile> files;
};

TEST_F(CaptureReplayTest, ReplayedLoadGetsEveryByteFromTheCaptureInCaptureOrder)
{
    Capture();
    std::vector<uint8_t> capture = tvk::test::ReadWholeFile(roots.user().path() / kCapturePath);
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(capture.size() % tvk::kCapturePadAlignment, 0u);
    tvk::test::DecodedCapture decoded = tvk::test::DecodeCapture(capture);
    EXPECT_TRUE(decoded.intact) << "blocks followed by 0xFF padding to a multiple of 2048";

    RemoveLooseFiles();
    StartReplay();
    // The index numbers the resources in the order they were captured.
    const Stream* stream = manager.get(kStreamName);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(stream->getResourcePos(files[i].name.c_str(), kPackage), uint32_t(i + 1)) << files[i].name;

    // One resource per frame, loaded on a loading thread while the main thread waits for it.
    Semaphore request(0, 1), done(0, 1);
    std::vector<std::vector<uint8_t>> loaded(files.size());
    size_t next = 0;
    std::thread loader([&] {
        for (size_t i = 0; i < files.size(); ++i) {
            request.Wait();
            loaded[next] = LoadResource(manager, files[next].name);
            done.Signal();
        }
    });
    for (next = 0; next < files.size(); ++next) {
        request.Signal();
        done.Wait();
        EXPECT_EQ(loaded[next], files[next].bytes) << "frame " << next << ": " << files[next].name;
    }
    loader.join();
    EXPECT_FALSE(streamer.StreamFailed());
}

TEST_F(CaptureReplayTest, ReplayReachesEachResourceByItsIndexPosition)
{
    Capture();
    RemoveLooseFiles();
    StartReplay();
    // Every other resource, then back to the first: the reader is positioned on each through the
    // index (forward jumps skip recorded bytes; going back restarts the read-ahead).
    for (size_t i : {1, 3, 5, 7, 0, 2}) EXPECT_EQ(LoadResource(manager, files[i].name), files[i].bytes) << files[i].name;
    EXPECT_FALSE(streamer.StreamFailed());
}

TEST_F(CaptureReplayTest, ADamagedCaptureFailsTheLoadsThatNeedIt)
{
    Capture();
    RemoveLooseFiles();
    std::filesystem::path path = roots.user().path() / kCapturePath;
    std::vector<uint8_t> capture = tvk::test::ReadWholeFile(path);
    capture.resize(capture.size() / 3);
    std::filesystem::remove(path);
    roots.user().write(kCapturePath, capture);

    StartReplay();
    // The resources wholly before the cut load; the one the cut goes through cannot get its
    // bytes; every one after it fails to open, because the failed stream answers no handle.
    size_t loaded = 0, unopened = 0;
    for (const LooseFile& file : files) {
        std::vector<uint8_t> bytes = LoadResource(manager, file.name);
        loaded += bytes == file.bytes;
        unopened += bytes.empty() && !file.bytes.empty();
        if (streamer.StreamFailed()) {
            EXPECT_NE(bytes, file.bytes) << file.name;
        }
    }
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(unopened, 0u);
    EXPECT_GE(loaded + unopened + 1, files.size());
    EXPECT_TRUE(streamer.StreamFailed());
}

}  // namespace
