// The stream manager: named streams, the active stream, and what PrepareResource does while a
// capture is recorded or played back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "files/pc/FileIO.h"
#include "files/DataStreamer.h"
#include "files/FileObject.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/CRC32.h"
#include "support/FileRoots.h"

namespace {

// A capture streamer without a file: records into nothing (the write buffer's counters still
// move), or plays back and notes where it is asked to position.
class FakeStreamer : public DataStreamer {
public:
    // Recording needs both the open capture and the global switch; with the switch off,
    // PrepareResource adds nothing to the index.
    void Record(bool compress)
    {
        BeginCapture(compress);
        g_stream_recording = true;
    }
    // Marks the streamer active without beginning a capture, which is enough for PrepareResource
    // to treat it as playback.
    void PlayBack() { m_active = true; }
    void SeekResource(uint32_t blockStart, uint32_t blockOffset) override { seeks.emplace_back(blockStart, blockOffset); }
    // Reports success without touching a file or changing the streamer's state, so tests can check
    // which path was asked for and whether it was for writing.
    bool OpenStream(const char* path, bool write, bool) override
    {
        opened.emplace_back(path, write);
        return true;
    }
    // Counts the call and still runs the base version, so the real closing logic and its result
    // are kept.
    int32_t CloseStream(bool force) override
    {
        ++closed;
        return DataStreamer::CloseStream(force);
    }

    std::vector<std::pair<uint32_t, uint32_t>> seeks;
    std::vector<std::pair<std::string, bool>> opened;
    int closed = 0;

protected:
    // Claiming success lets the write buffer carry on as if the bytes had been stored, and the
    // recorded positions are derived from its counters.
    bool WriteToFile(const void*, uint32_t) override { return true; }
};

class StreamManagerTest : public ::testing::Test {
protected:
    // The manager finds the streamer without being handed it, so the statics of both classes must
    // be cleared or one test's objects would be visible to the next.
    void TearDown() override
    {
        StreamManager::ResetInstance();
        DataStreamer::ResetStatics();
    }

    // Makes both the stream and its package 1 active. PrepareResource needs the two together: the
    // stream to record into, and the package that receives the record.
    Stream* ActiveStream(const char* name)
    {
        Stream* stream = manager.createNew(name, "");
        stream->addPackage(1);
        stream->setActivePackage(1);
        manager.PrepareStream(name);
        return stream;
    }

    StreamManager manager;
};

TEST_F(StreamManagerTest, NamedStreamIdsAreTheCrcOfTheirNames)
{
    const std::pair<const char*, uint32_t> names[] = {
        {"MapStream", StreamManager::MAP_STREAM_ID},
        {"ActorStream", StreamManager::ACTOR_STREAM_ID},
        {"WeaponStream", StreamManager::WEAPON_STREAM_ID},
        {"AnimationStream", StreamManager::ANIMATION_STREAM_ID},
        {"MapStreamDynamicR", StreamManager::MAP_STREAM_DYNAMIC_R_ID},
    };
    EXPECT_EQ(StreamManager::getInstance(), &manager);
    for (const auto& [name, id] : names) {
        EXPECT_EQ(CalcStringCRC32(name), id) << name;
        // The path is the same for every stream, so the differing ids can come only from the
        // names.
        Stream* stream = manager.createNew(name, "maps/actors/act_str.xml");
        EXPECT_EQ(stream->getStreamId(), id);
        EXPECT_STREQ(stream->getStreamName(), name);
        EXPECT_STREQ(stream->getStreamPath(), "maps/actors/act_str.xml");
        EXPECT_EQ(manager.get(id), stream);
        EXPECT_EQ(manager.get(name), stream);
    }
}

TEST_F(StreamManagerTest, TheActiveStreamFollowsPrepareStreamAndDestruction)
{
    Stream* actor = manager.createNew("ActorStream", "");
    Stream* weapon = manager.createNew("WeaponStream", "");
    // Creating streams does not activate any of them; that takes a call to PrepareStream.
    EXPECT_EQ(manager.getActive(), nullptr);
    EXPECT_EQ(manager.get(StreamManager::ACTIVE_STREAM_ID), nullptr);

    manager.PrepareStream(StreamManager::ACTOR_STREAM_ID);
    EXPECT_EQ(manager.getActive(), actor);
    EXPECT_EQ(manager.get(StreamManager::ACTIVE_STREAM_ID), actor);
    manager.PrepareStream(StreamManager::ACTIVE_STREAM_ID);
    EXPECT_EQ(manager.getActive(), actor) << "the active id keeps the active stream";
    manager.PrepareStream("WeaponStream");
    EXPECT_EQ(manager.getActive(), weapon);
    // The suffix makes the overload taking an id an exact match. A plain 0 could also convert to a
    // null name and would be ambiguous.
    manager.PrepareStream(0u);
    EXPECT_EQ(manager.getActive(), nullptr) << "an unknown id leaves no active stream";

    manager.PrepareStream(StreamManager::WEAPON_STREAM_ID);
    // Destroying the active stream also clears the active one, so no pointer to it stays behind in
    // the manager.
    manager.destroy(weapon);
    EXPECT_EQ(manager.getActive(), nullptr);
    EXPECT_EQ(manager.get("WeaponStream"), nullptr);
    EXPECT_EQ(manager.get("ActorStream"), actor);

    // A second stream of the same name replaces the first (the dynamic map stream of a new map).
    manager.PrepareStream(StreamManager::ACTOR_STREAM_ID);
    Stream* replaced = manager.createNew("ActorStream", "other.xml");
    EXPECT_EQ(manager.get(StreamManager::ACTOR_STREAM_ID), replaced);
    // The replacement has the same id but does not inherit the active role; the caller has to
    // prepare the stream again.
    EXPECT_EQ(manager.getActive(), nullptr);

    manager.destroyAll();
    EXPECT_EQ(manager.get("ActorStream"), nullptr);
}

TEST_F(StreamManagerTest, RecordingNotesWhereEachNewResourceBeginsAndPlaybackSeeksThere)
{
    // The size of one uncompressed block in the capture: its header and its data.
    constexpr uint32_t kStoredBlock = tvk::kCaptureHeaderSize + tvk::kCaptureBlockSize;
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "stored");
        Stream* stream = ActiveStream("ActorStream");
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        {
            // The writer lives only in this inner scope, so it is gone before the reader is
            // created and takes over as the current streamer.
            FakeStreamer writer;
            writer.Record(compress);
            // One full block plus 100 bytes: the first write completes a block and leaves 100
            // bytes in the next one, so the second resource begins in the middle of a block.
            std::vector<uint8_t> bytes(tvk::kCaptureBlockSize + 100, 'x');
            manager.PrepareResource("actors/a.msh");
            writer.WriteData(bytes.data(), uint32_t(bytes.size()));
            // With compression: the block being filled (after the first, compressed one) and the
            // offset in it; without: the byte offset that the counters give.
            uint32_t written = writer.GetWriteBuffer()->total_written;
            // Resource a begins at the very start. When compressed, b is found by the bytes
            // written so far and offset 100 within the open block. When stored, a single number
            // does: one header, one full block and 100 bytes, with offset 0.
            expected = {{0, 0}, compress ? std::pair<uint32_t, uint32_t>{written, 100} : std::pair<uint32_t, uint32_t>{kStoredBlock + 100, 0}};
            manager.PrepareResource("actors/b.msh");
            // Moves the write position on, so that the repeated request for a.msh would be noticed
            // if it replaced the original position {0, 0}.
            writer.WriteData(bytes.data(), 10);
            manager.PrepareResource("Actors/A.msh");  // already in the index: unchanged
            // Only the switch is turned off while the capture stays open, so the missing c.msh is
            // due to the switch alone.
            g_stream_recording = false;
            manager.PrepareResource("actors/c.msh");  // recording switched off
            g_stream_recording = true;
        }
        EXPECT_EQ(stream->getResourcePos("actors/a.msh", 1), 1u);
        EXPECT_EQ(stream->getResourcePos("actors/b.msh", 1), 2u);
        EXPECT_FALSE(stream->isResource("actors/c.msh"));

        FakeStreamer reader;
        reader.PlayBack();
        // Three requests but two expected seeks: c.msh is not in the index, so the streamer is not
        // moved for it. The second name is spelled differently to show that playback normalizes
        // names too.
        for (const char* name : {"actors/a.msh", "ACTORS\\B.MSH", "actors/c.msh"}) manager.PrepareResource(name);
        EXPECT_EQ(reader.seeks, expected);
        // Clears the streams so that the second round starts from an empty index and numbers its
        // records from 1 again.
        manager.destroyAll();
    }
}

TEST_F(StreamManagerTest, PrepareResourceDoesNothingWithoutAnActiveCaptureOrForTheMapStream)
{
    Stream* map = ActiveStream("MapStream");
    FakeStreamer streamer;
    manager.PrepareResource("maps/a.qew");  // streamer inactive
    streamer.Record(true);
    manager.PrepareResource("maps/a.qew");  // the map stream never records
    EXPECT_FALSE(map->isResource("maps/a.qew"));
    // The manager's own lookup asks the active stream, which is the map stream here.
    EXPECT_FALSE(manager.isResource("maps/a.qew"));

    Stream* actor = ActiveStream("ActorStream");
    // The same capture does record once another stream is active, so the refusal above was due to
    // the map stream and not to the streamer.
    manager.PrepareResource("actors/x.msh");
    EXPECT_TRUE(manager.isResource("actors/x.msh"));
    manager.PrepareStream(0u);
    EXPECT_FALSE(manager.isResource("actors/x.msh")) << "no active stream";
    // Deactivating a stream leaves its index intact; only the lookup through the manager loses
    // sight of it.
    EXPECT_TRUE(actor->isResource("actors/x.msh"));
}

TEST_F(StreamManagerTest, LoadGroupsActivateTheirStreamAndPackageAndOpenItsCapture)
{
    FakeStreamer streamer;
    // No package is made active here, so the later lookup by name can succeed only if
    // OpenGroupStream activates package 3.
    Stream* weapon = manager.createNew("WeaponStream", "maps/weapons/wpn_str.xml");
    weapon->addPackage(3);
    weapon->addResource("weapons/a.xml", 3);

    manager.OpenGroupStream(StreamManager::WEAPON_STREAM_ID, 3);
    EXPECT_EQ(manager.getActive(), weapon);
    EXPECT_TRUE(manager.isResource("weapons/a.xml")) << "the group's package is the active one";
    ASSERT_EQ(streamer.opened.size(), 1u);
    // The capture is opened under the stream's own path, and for reading.
    EXPECT_EQ(streamer.opened[0], (std::pair<std::string, bool>{"maps/weapons/wpn_str.xml", false}));
    // Closing the group undoes both halves of opening it: the stream is no longer active and the
    // streamer is closed.
    EXPECT_EQ(manager.CloseGroupStream(false), 0);
    EXPECT_EQ(manager.getActive(), nullptr);
    EXPECT_EQ(streamer.closed, 1);

    // A stream that does not exist opens nothing; a capture being recorded is not replaced.
    manager.OpenGroupStream(StreamManager::ACTOR_STREAM_ID, 3);
    EXPECT_EQ(manager.getActive(), nullptr);
    streamer.Record(true);
    manager.OpenGroupStream(StreamManager::WEAPON_STREAM_ID, 3);
    // With a capture being recorded, the stream is still activated; only the opening is left out,
    // so the count below stays at 1.
    EXPECT_EQ(manager.getActive(), weapon);
    EXPECT_EQ(streamer.opened.size(), 1u);
}

}  // namespace

// Existence tests that target a resource stream answer from its index, not from the disk, unless a
// capture is being recorded: then the disk is probed without the probe entering the capture.
TEST_F(StreamManagerTest, ExistenceTestsOfAStreamAnswerFromItsIndex)
{
    tvk::test::FileRoots roots;
    // This file is on disk but in no index, while a.msh and b.msh are in an index but not on disk.
    // Each answer therefore tells which of the two was asked.
    roots.data().write("actors/loose.msh", "x");
    Stream* actors = manager.createNew("ActorStream", "");
    actors->addPackage(1);
    actors->addPackage(2);
    actors->setActivePackage(1);
    ASSERT_NE(actors->addResource("actors\\a.msh", 1), nullptr);
    ASSERT_NE(actors->addResource("actors\\b.msh", 2), nullptr);
    Stream* map = manager.createNew("MapStream", "");
    map->addPackage(1);
    map->setActivePackage(1);

    struct Case {
        const char* name;
        uint32_t stream;
        uint32_t package;
        bool exists;
    };
    // A package of 0xFFFFFFFF stands for the stream's active package, which is 1 for the actor
    // stream. That is why b.msh, in package 2, is found only when its package is named.
    const Case cases[] = {
        {"actors\\a.msh", StreamManager::ACTOR_STREAM_ID, 0xFFFFFFFFu, true},   // the active package
        {"actors\\b.msh", StreamManager::ACTOR_STREAM_ID, 0xFFFFFFFFu, false},  // another package
        {"actors\\b.msh", StreamManager::ACTOR_STREAM_ID, 2, true},
        {"actors\\loose.msh", StreamManager::ACTOR_STREAM_ID, 0xFFFFFFFFu, false},  // disk not asked
        {"actors\\loose.msh", StreamManager::MAP_STREAM_ID, 0xFFFFFFFFu, true},     // map stream: the disk
        {"actors\\a.msh", StreamManager::MAP_STREAM_ID, 0xFFFFFFFFu, false},
        {"actors\\loose.msh", 0xFFFFFFFFu, 0xFFFFFFFFu, true},  // no active stream: the disk
        {"actors\\loose.msh", 0x12345678u, 0xFFFFFFFFu, true},  // unknown stream: the disk
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileObject::FileExists(c.name, c.stream, c.package), c.exists) << c.name << " in " << c.stream;

    // The same id led to the disk in the table, when no stream was active. Now it leads to the
    // actor index, so the answer for loose.msh turns from true to false.
    manager.PrepareStream("ActorStream");  // the active stream is targeted through id -1
    EXPECT_TRUE(FileObject::FileExists("actors\\a.msh", 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FALSE(FileObject::FileExists("actors\\loose.msh", 0xFFFFFFFFu, 0xFFFFFFFFu));

    FakeStreamer streamer;
    streamer.Record(true);
    // FileIO is given the streamer explicitly, so that the disk probe takes place with a capture
    // attached.
    FileIO::SetDataStreamer(&streamer);
    // Both answers are the reverse of those in the table: the file on disk now exists and the
    // entry known only to the index does not.
    EXPECT_TRUE(FileObject::FileExists("actors\\loose.msh", StreamManager::ACTOR_STREAM_ID, 0xFFFFFFFFu));
    EXPECT_FALSE(FileObject::FileExists("actors\\a.msh", StreamManager::ACTOR_STREAM_ID, 0xFFFFFFFFu));
    EXPECT_TRUE(g_stream_recording) << "the recording switch is set again after the probe";
    // The streamer is a local object, so FileIO must let go of its address before the test ends.
    FileIO::SetDataStreamer(nullptr);
}
