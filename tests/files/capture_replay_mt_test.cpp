// Capture, then replay: a load group of the resource loader reads a set of loose files on its I/O
// thread while a capture and a stream index record it; with the loose files gone, the same load
// replayed frame by frame gets every byte from the capture, in capture order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/DataStreamer.h"
#include "files/DataStreamerPC.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kStreamName = "ActorStream";
constexpr const char* kIndexPath = "maps/actors/act_str.xml";
constexpr const char* kCapturePath = "maps/actors/act_str.qds";
constexpr uint32_t kPackage = 12;
constexpr uint32_t kPieceSize = 10000;  // resource loaders read in pieces
constexpr int kMaxFrames = 20000;

// One resource of the test load: its file, and what the load job delivered.
struct LoadedFile {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> loaded;
    bool finished = false;
};

// The order in which the I/O thread ran the load jobs, and how many ran while the capture
// streamer was playing back.
std::mutex g_order_mutex;
std::vector<size_t> g_work_order;
size_t g_played_back = 0;

// Work step (I/O thread): what a resource manager's load does: announce the file to the stream
// manager, then read it through FileObject.
void ReadFile(rmAsyncJob* job)
{
    auto* file = static_cast<LoadedFile*>(job->resource);
    {
        std::lock_guard<std::mutex> lock(g_order_mutex);
        g_work_order.push_back(size_t(job->param1));
        DataStreamer* streamer = DataStreamer::GetDataStreamer();
        g_played_back += streamer->StreamActive() && !streamer->IsCapturing();
    }
    StreamManager::getInstance()->PrepareResource(file->name.c_str());
    FileObject object(file->name.c_str(), FOM_READ);
    if (!object.IsValid()) return;
    file->loaded.resize(object.GetFileSize());
    for (uint32_t at = 0; at < file->loaded.size();) {
        uint32_t piece = std::min<uint32_t>(kPieceSize, uint32_t(file->loaded.size()) - at);
        int got = object.Read(file->loaded.data() + at, piece);
        if (got != int(piece)) {  // a short read fails the load: nothing half-read is kept
            file->loaded.clear();
            return;
        }
        at += piece;
    }
}

// Finalize step (main thread).
void FinishFile(rmAsyncJob* job) { static_cast<LoadedFile*>(job->resource)->finished = true; }

class CaptureReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_work_order.clear();
        uint32_t seed = 1;
        for (size_t size : {3000, 70000, 12, 250000, 40000, 1, 130000, 9000}) {
            LoadedFile file;
            file.name = "actors/res" + std::to_string(seed) + (seed % 2 ? ".msh" : ".dds");
            file.bytes = seed % 4 == 0 ? tvk::test::NoiseBytes(size, seed) : tvk::test::PatternBytes(size, seed);
            roots.data().write(file.name, file.bytes);
            files.push_back(std::move(file));
            ++seed;
        }
        std::filesystem::create_directories(roots.user().path() / "maps/actors");
        FileIO::SetDataStreamer(&streamer);
        loader = std::make_unique<ResourceLoader>();
        loader->setGroupStreams(&manager);
        Stream* stream = manager.createNew(kStreamName, kIndexPath);
        stream->addPackage(kPackage);
    }

    void TearDown() override
    {
        loader.reset();
        streamer.CloseStream(true);
        FileIO::SetDataStreamer(nullptr);
        StreamManager::ResetInstance();
        DataStreamerPC::ResetStatics();
    }

    // Loads the files (by index, in the given push order) in one temporary group of the stream,
    // advancing the loader one frame at a time until the group has finished.
    void LoadGroup(const std::vector<size_t>& indices)
    {
        g_work_order.clear();
        g_played_back = 0;
        uint32_t group = loader->createLoadGroup(StreamManager::ACTOR_STREAM_ID, kPackage, true);
        ASSERT_NE(group, ResourceLoader::INVALID_GROUP_ID);
        for (size_t index : indices) {
            LoadedFile& file = files[index];
            file.loaded.clear();
            file.finished = false;
            // The managers' order key: the resource's position in the group's stream.
            uint32_t order = manager.getResourcePos(StreamManager::ACTOR_STREAM_ID, kPackage, file.name.c_str());
            rmAsyncJob* job = loader->allocateJob();
            job->Init(nullptr, &ReadFile, &FinishFile, &file, group, order, 0);
            job->param1 = index;
            ASSERT_TRUE(loader->loadJobPush(job));
        }
        int frames = 0;
        while ((loader->getLoadingGroupCount() > 0 || loader->getInFlightCount() > 0) && frames < kMaxFrames) {
            loader->advanceTime(0.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++frames;
        }
        ASSERT_LT(frames, kMaxFrames) << "the group never finished";
        EXPECT_GT(frames, 2) << "the load took several frames";
        for (size_t index : indices) EXPECT_TRUE(files[index].finished) << files[index].name;
    }

    void Capture()
    {
        ASSERT_TRUE(streamer.OpenStream(kCapturePath, true, true));
        std::vector<size_t> all(files.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = i;
        LoadGroup(all);
        EXPECT_EQ(g_played_back, 0u);
        EXPECT_FALSE(streamer.StreamActive()) << "the group's end closed the capture";
        for (const LoadedFile& file : files) ASSERT_EQ(file.loaded, file.bytes) << file.name;
        ASSERT_TRUE(manager.get(kStreamName)->save(kIndexPath));
    }

    void RemoveLooseFiles()
    {
        std::filesystem::remove_all(roots.data().path() / "actors");
        for (const LoadedFile& file : files) {
            FileObject probe(file.name.c_str(), FOM_READ);
            ASSERT_FALSE(probe.IsValid()) << file.name << " is still on disk";
        }
    }

    // The index as the engine core loads it at start-up.
    void ReloadIndex()
    {
        Stream* stream = manager.get(kStreamName);
        stream->reset();
        ASSERT_TRUE(stream->load());
    }

    tvk::test::FileRoots roots;
    DataStreamerPC streamer{2 * DataStreamerPC::kReadRequestSize};
    StreamManager manager;
    std::unique_ptr<ResourceLoader> loader;
    std::vector<LoadedFile> files;
};

TEST_F(CaptureReplayTest, ReplayedLoadGetsEveryByteFromThePaddedCaptureInCaptureOrder)
{
    Capture();
    std::vector<uint8_t> capture = tvk::test::ReadWholeFile(roots.user().path() / kCapturePath);
    ASSERT_FALSE(capture.empty());
    EXPECT_EQ(capture.size() % tvk::kCapturePadAlignment, 0u);
    EXPECT_TRUE(tvk::test::DecodeCapture(capture).intact) << "blocks followed by 0xFF padding to a multiple of 2048";

    RemoveLooseFiles();
    ReloadIndex();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(manager.getResourcePos(StreamManager::ACTOR_STREAM_ID, kPackage, files[i].name.c_str()), uint32_t(i + 1))
            << "the index numbers the resources in capture order";

    // Pushed in reverse: the loader runs them by their position in the stream.
    std::vector<size_t> reversed;
    for (size_t i = files.size(); i-- > 0;) reversed.push_back(i);
    LoadGroup(reversed);
    std::vector<size_t> capture_order(files.size());
    for (size_t i = 0; i < capture_order.size(); ++i) capture_order[i] = i;
    EXPECT_EQ(g_work_order, capture_order);
    EXPECT_EQ(g_played_back, files.size());
    for (const LoadedFile& file : files) EXPECT_EQ(file.loaded, file.bytes) << file.name;
    EXPECT_FALSE(streamer.StreamActive()) << "the group's end closed the reader";
}

TEST_F(CaptureReplayTest, AGroupOfSomeResourcesSkipsTheOthersInTheCapture)
{
    Capture();
    RemoveLooseFiles();
    ReloadIndex();
    LoadGroup({6, 3, 1, 7});
    EXPECT_EQ(g_work_order, (std::vector<size_t>{1, 3, 6, 7}));
    for (size_t i : {1, 3, 6, 7}) EXPECT_EQ(files[i].loaded, files[i].bytes) << files[i].name;
    // A second group reads from the start of the capture again.
    LoadGroup({0, 2});
    for (size_t i : {0, 2}) EXPECT_EQ(files[i].loaded, files[i].bytes) << files[i].name;
}

TEST_F(CaptureReplayTest, ADamagedCaptureFailsTheLoadsThatNeedIt)
{
    Capture();
    RemoveLooseFiles();
    ReloadIndex();
    std::filesystem::path path = roots.user().path() / kCapturePath;
    std::vector<uint8_t> capture = tvk::test::ReadWholeFile(path);
    capture.resize(capture.size() / 3);
    std::filesystem::remove(path);
    roots.user().write(kCapturePath, capture);

    std::vector<size_t> all(files.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    LoadGroup(all);
    // The resources wholly before the cut load; the one the cut goes through gets a short read
    // (the reader reports the bytes it really delivered) and fails; every one after it fails to
    // open, because the failed stream answers no handle. No resource gets wrong bytes.
    size_t loaded = 0, failed = 0;
    for (const LoadedFile& file : files) {
        loaded += file.loaded == file.bytes;
        failed += file.loaded.empty() && !file.bytes.empty();
    }
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(failed, 0u);
    EXPECT_EQ(loaded + failed, files.size());
}

}  // namespace
