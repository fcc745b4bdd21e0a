// Resource streams: the records of the index, and the index file written and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/CRC32.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace {

// The manager is a member, so a test gets its own one, and StreamManager's static instance refers
// to it while the test runs.
class ResourceStreamTest : public ::testing::Test {
protected:
    // gtest calls TearDown before the fixture's members are destroyed, so the static instance is
    // cleared while the manager it refers to still exists.
    void TearDown() override { StreamManager::ResetInstance(); }

    // A stream whose index file is the XML declaration followed by `text` (in the data root).
    Stream* StreamWithIndex(const std::string& text)
    {
        // Repeated calls overwrite the same file and create TestStream again. The new stream
        // replaces the earlier one of that name, so a pointer from a previous call must not be
        // used afterwards.
        roots.data().write("maps/test_str.xml", "<?xml version=\"1.0\"?>\n" + text);
        return manager.createNew("TestStream", "maps/test_str.xml");
    }

    // Declared before the manager and therefore destroyed after it, so the file roots are in place
    // for as long as the manager lives.
    tvk::test::FileRoots roots;
    StreamManager manager;
};

TEST_F(ResourceStreamTest, ResourcesAreNumberedInCallOrderUntilReset)
{
    Stream* stream = manager.createNew("TestStream", "");
    // The package has to exist and be made active first, because addResource without a package
    // argument puts the record into the active package.
    stream->addPackage(5);
    stream->setActivePackage(5);
    EXPECT_EQ(stream->addResource("Meshes/A.msh")->id, 1u);
    EXPECT_EQ(stream->addResource("meshes\\b.msh")->id, 2u);
    // Naming the package explicitly does not start a new count: this record continues the
    // numbering as 3.
    Stream::ResourceInfo* third = stream->addResource("textures/c.dds", 5);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->id, 3u);
    EXPECT_STREQ(third->name.get(), "textures\\c.dds");
    // The checksum covers the normalized name, with backslashes and lower case, not the spelling
    // the caller passed.
    EXPECT_EQ(third->nameCrc, CalcStringCRC32("textures\\c.dds"));
    // A new record has no place in a capture yet: start, offset and size are zero, and so is their
    // sum.
    EXPECT_EQ(third->blockStart + third->blockOffset + third->size, 0u);

    // Lookups normalize the name as well; the position is the record's number.
    EXPECT_TRUE(stream->isResource("MESHES/a.MSH"));
    // A lookup by checksum cannot normalize anything, so the caller must hash the stored spelling
    // itself.
    EXPECT_TRUE(stream->isResource(CalcStringCRC32("meshes\\b.msh")));
    EXPECT_EQ(stream->getResourcePos("meshes/b.msh", 5), 2u);
    EXPECT_TRUE(stream->isValid());

    // Reset drops the packages together with their records, so a package must be added again
    // before the stream can take resources.
    stream->reset();
    EXPECT_FALSE(stream->isValid());
    EXPECT_FALSE(stream->isResource("meshes/a.msh"));
    EXPECT_EQ(stream->addResource("meshes/a.msh"), nullptr) << "reset leaves no active package";
    stream->addPackage(5);
    // The package is passed explicitly because none is active after the reset. Position 1 shows
    // that the numbering has restarted too.
    EXPECT_EQ(stream->addResource("meshes/a.msh", 5)->id, 1u);
}

TEST_F(ResourceStreamTest, MissingStreamsPackagesAndNamesHaveNoPosition)
{
    Stream* stream = manager.createNew("TestStream", "");
    stream->addPackage(1);
    stream->addResource("a.dds", 1);
    // Exactly kNameBufferSize characters, which would leave no room for the terminating zero in a
    // buffer of that size.
    std::string longName(Stream::kNameBufferSize, 'x');
    EXPECT_EQ(stream->addResource(longName.c_str(), 1), nullptr) << "a name longer than a path buffer is refused";
    EXPECT_EQ(stream->addResource("b.dds", 2), nullptr) << "the package must exist";

    struct Case {
        const char* name;
        uint32_t streamId;
        uint32_t packageId;
        const char* resource;
    };
    // Each row goes wrong in one place only, since a.dds in package 1 of this stream does exist.
    // The last row fails because PrepareStream was never called, so the active id leads to no
    // stream.
    const Case cases[] = {
        {"stream", CalcStringCRC32("Other"), 1, "a.dds"},
        {"package", stream->getStreamId(), 2, "a.dds"},
        {"name", stream->getStreamId(), 1, "b.dds"},
        {"overlong name", stream->getStreamId(), 1, longName.c_str()},
        {"no active stream", StreamManager::ACTIVE_STREAM_ID, 1, "a.dds"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.getResourcePos(c.streamId, c.packageId, c.resource), Stream::kNoPosition) << c.name;
        // The names in the table are already in normalized form, so hashing them directly gives
        // the same key that the lookup by name uses.
        EXPECT_EQ(manager.getResourcePos(c.streamId, c.packageId, CalcStringCRC32(c.resource)), Stream::kNoPosition) << c.name;
    }
    // The counterpart to the misses above: with stream, package and name all right, the record is
    // found, whatever the case of the name.
    EXPECT_EQ(manager.getResourcePos(stream->getStreamId(), 1, "A.DDS"), 1u);
}

TEST_F(ResourceStreamTest, SaveWritesTheIndexLayoutExactly)
{
    Stream* stream = manager.createNew("TestStream", "maps/test_str.xml");
    // This id lies above the signed 32-bit range, so it has to be printed as unsigned. It is added
    // first but expected last, because packages are written in ascending id.
    stream->addPackage(4000000000u);
    stream->addPackage(2);
    stream->setActivePackage(2);
    // The index prints checksums in decimal: 0x71BEEFF9 becomes 1908338681 and 0xE8B7BE43 becomes
    // 3904355907. Record b is expected before a, so the file is not sorted by name.
    Stream::ResourceInfo* b = stream->addResource("b");  // crc 0x71BEEFF9
    Stream::ResourceInfo* a = stream->addResource("a");  // crc 0xE8B7BE43, after b
    b->blockStart = 32768;
    b->blockOffset = 12;
    b->size = 7;
    a->size = 1;
    // The argument decides where the index goes; the path given to createNew is not used for
    // saving.
    ASSERT_TRUE(stream->save("out_str.xml"));

    // The text fixes the tabs, the line breaks and the attribute order, and shows that a package
    // without resources still gets an opening and a closing tag.
    const std::string expected =
        "<?xml version=\"1.0\"?>\n"
        "<stream>\n"
        "\t<package id = \"2\">\n"
        "\t\t<resource\n\t\t\tid = \"1\"\n\t\t\tname = \"b\"\n\t\t\tnameCrc = \"1908338681\"\n"
        "\t\t\tblockStart = \"32768\"\n\t\t\tblockOffset = \"12\"\n\t\t\tsize = \"7\"\n\t\t/>\n"
        "\t\t<resource\n\t\t\tid = \"2\"\n\t\t\tname = \"a\"\n\t\t\tnameCrc = \"3904355907\"\n"
        "\t\t\tblockStart = \"0\"\n\t\t\tblockOffset = \"0\"\n\t\t\tsize = \"1\"\n\t\t/>\n"
        "\t</package>\n"
        "\t<package id = \"4000000000\">\n"
        "\t</package>\n"
        "</stream>\n";
    std::vector<uint8_t> written = tvk::test::ReadWholeFile(roots.user().path() / "out_str.xml");
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}

TEST_F(ResourceStreamTest, SavedIndexLoadsBackWithTheLastPackageActive)
{
    Stream* original = manager.createNew("TestStream", "");
    // The ids are deliberately unsorted, and record numbers run on across packages: package 9
    // holds 1 to 3, package 3 holds 4 to 6, and the highest holds 7 to 9.
    for (uint32_t package : {9u, 3u, 0xFFFFFFF0u}) {
        original->addPackage(package);
        original->setActivePackage(package);
        for (int i = 0; i < 3; ++i) {
            std::string name = "res/p" + std::to_string(package) + "_" + std::to_string(i) + ".dds";
            Stream::ResourceInfo* record = original->addResource(name.c_str());
            // Values near the top of the unsigned range, 0xFFFFFFFF down to 0xFFFFFFFD, would not
            // survive a round trip through signed parsing.
            record->blockStart = 0xFFFFFFFFu - uint32_t(i);
            record->blockOffset = 32763;
            record->size = 3747951605u;
        }
    }
    std::filesystem::create_directories(roots.user().path() / "maps");
    ASSERT_TRUE(original->save("maps/copy_str.xml"));

    Stream* copy = manager.createNew("CopyStream", "maps/copy_str.xml");
    ASSERT_TRUE(copy->load());
    ASSERT_TRUE(copy->save("maps/copy2_str.xml"));
    // Saving the loaded copy and comparing bytes covers every written field at once, without
    // listing them here.
    EXPECT_EQ(tvk::test::ReadWholeFile(roots.user().path() / "maps/copy_str.xml"),
              tvk::test::ReadWholeFile(roots.user().path() / "maps/copy2_str.xml"));
    // The file lists packages in ascending id, so the last one is the highest.
    EXPECT_TRUE(copy->isResource("res/p4294967280_2.dds"));
    // A lookup by name alone searches only the active package, so a record of package 9 is not
    // found although it was loaded.
    EXPECT_FALSE(copy->isResource("res/p9_0.dds"));
    // Record numbers survive the reordering of packages: p3_1 was the fifth resource added, after
    // three in package 9 and one in package 3.
    EXPECT_EQ(copy->getResourcePos("res/p3_1.dds", 3), 5u);
}

TEST_F(ResourceStreamTest, LoadAcceptsOnlyCompleteRecordsInTheirAttributeOrder)
{
    auto resource = [](const std::string& attributes) { return "<resource " + attributes + "/>"; };
    // The checksum is not that of the name "a", which is 3904355907. Finding the record under
    // 3747951605 shows that load keeps the number from the file and does not compute it from the
    // name.
    const std::string a = "id=\"1\" name=\"a\" nameCrc=\"3747951605\" blockStart=\"2\" blockOffset=\"3\" size=\"4\" ";
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        uint32_t position;  // of the record with nameCrc 3747951605 in package 7
    };
    // An unusable record or package is skipped and the load still succeeds; only a wrong root or
    // broken XML makes it fail. In the wrapping row, -547015691 plus 2^32 is 3747951605, and -2
    // becomes 0xFFFFFFFE.
    const Case cases[] = {
        {"complete record", "<stream><package id=\"7\">" + resource(a) + "</package></stream>", true, 1},
        {"extra attributes between", "<stream><package id=\"7\">" +
             resource("x=\"0\" id=\"1\" y=\"0\" name=\"a\" nameCrc=\"3747951605\" blockStart=\"2\" z=\"\" blockOffset=\"3\" size=\"4\"") +
             "</package></stream>", true, 1},
        {"attributes out of order", "<stream><package id=\"7\">" +
             resource("name=\"a\" id=\"1\" nameCrc=\"3747951605\" blockStart=\"2\" blockOffset=\"3\" size=\"4\"") +
             "</package></stream>", true, Stream::kNoPosition},
        {"missing attribute", "<stream><package id=\"7\">" +
             resource("id=\"1\" name=\"a\" nameCrc=\"3747951605\" blockStart=\"2\" blockOffset=\"3\"") + "</package></stream>",
             true, Stream::kNoPosition},
        {"names are case-sensitive", "<stream><package id=\"7\"><Resource " + a + "/></package></stream>", true,
             Stream::kNoPosition},
        {"negative numbers wrap", "<stream><package id=\"7\">" +
             resource("id=\"-2\" name=\"a\" nameCrc=\"-547015691\" blockStart=\"2\" blockOffset=\"3\" size=\"4\"") +
             "</package></stream>", true, 0xFFFFFFFEu},
        {"package without id is skipped", "<stream><package>" + resource(a) + "</package></stream>", true,
             Stream::kNoPosition},
        {"root must be stream", "<streams><package id=\"7\">" + resource(a) + "</package></streams>", false,
             Stream::kNoPosition},
        {"not XML", "<stream><package id=\"7\">", false, Stream::kNoPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream* stream = StreamWithIndex(c.text);
        EXPECT_EQ(stream->load(), c.loads);
        // Checked for refused files as well, where the position must be kNoPosition.
        EXPECT_EQ(stream->getResourcePos(3747951605u, 7), c.position);
        if (!c.loads) {
            EXPECT_FALSE(stream->isValid()) << "a refused index leaves the stream empty";
        }
    }
    EXPECT_FALSE(manager.createNew("NoFile", "maps/none.xml")->load());
}

}  // namespace
