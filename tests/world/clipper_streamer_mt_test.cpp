// The world clipper's records through the game core's data streamer: while a capture records, a
// save sends the chunk's byte sequence to it instead of the chunk file; while a capture plays
// back, a load takes the same sequence from it, and the clipper it builds saves the same chunk.
// The streamer's reader runs a read-ahead thread of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "files/DataStreamerPC.h"
#include "files/UChunkFile.h"
#include "support/CaptureBuilder.h"
#include "support/ClipFixtures.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace {

// The clipper's "WorldClipper" chunk written into a chunk file: the file, and its arrays one after
// another.
std::vector<uint8_t> SaveToChunkFile(WorldClipper& clipper, const tvk::test::FileRoots& roots, std::vector<uint8_t>* arrays)
{
    {
        UChunkFile out("clipper.qew", CFM_WRITE);
        EXPECT_TRUE(out.CreateChunk("WorldClipper", 0));
        clipper.Save(&out, 0);
        EXPECT_TRUE(out.CloseChunk());
        EXPECT_TRUE(out.CloseChunkFile());
    }
    UChunkFile in("clipper.qew", CFM_READ);
    EXPECT_TRUE(in.OpenChunk("WorldClipper", UChunkFile::kAnyId, COT_NAME));
    while (arrays && !in.IsArraysFinished()) {
        std::vector<uint8_t> array(size_t(in.GetCurrentArrayLength()));
        EXPECT_TRUE(in.GetNextArray(array.data(), int(array.size())));
        arrays->insert(arrays->end(), array.begin(), array.end());
    }
    in.CloseChunk();
    return tvk::test::ReadWholeFile(roots.user().path() / "clipper.qew");
}

}  // namespace

TEST(ClipperStreamer, TheRecordsGoThroughTheStreamerWhileItIsActive)
{
    tvk::test::FileRoots roots;
    tvk::test::ObjectStatics statics;
    World world(true);
    tvk::test::TwoRooms rooms(world);
    rooms.Add(new tvk::test::TestLight(20, VECTOR3(3, 3, 3), 2.0f));
    rooms.Build();
    WorldClipper& clipper = world.GetWorldClipper();
    std::vector<uint8_t> sequence;
    const std::vector<uint8_t> chunk_file = SaveToChunkFile(clipper, roots, &sequence);

    std::filesystem::create_directories(roots.user().path() / "maps");
    {
        DataStreamerPC writer;
        ASSERT_TRUE(writer.OpenStream("maps/clipper.qds", true, false));
        EXPECT_EQ(clipper.Save(nullptr, 0), 0);
        EXPECT_EQ(writer.CloseStream(false), 0);
    }
    const std::vector<uint8_t> capture = tvk::test::ReadWholeFile(roots.user().path() / "maps/clipper.qds");
    const tvk::test::DecodedCapture decoded = tvk::test::DecodeCapture(capture);
    ASSERT_TRUE(decoded.intact);
    EXPECT_EQ(decoded.bytes, sequence) << "the chunk's arrays, one after another";

    clipper.SetActive(false);
    roots.data().write("maps/clipper.qds", capture);
    {
        DataStreamerPC reader;
        ASSERT_TRUE(reader.OpenStream("maps\\clipper.xml", false, false));
        ASSERT_EQ(clipper.Load(nullptr, 0), 0);
        reader.CloseStream(false);
    }
    EXPECT_EQ(clipper.GetCellList().GetCount(), 2);
    EXPECT_EQ(clipper.GetPortalList().GetCount(), 1);
    EXPECT_EQ(SaveToChunkFile(clipper, roots, nullptr), chunk_file);
    DataStreamerPC::ResetStatics();
}
