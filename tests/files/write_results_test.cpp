// Every writer of the file layer answers the result of the whole write, through the final flush
// and the rename over the old file: a save that never reached its name is never reported as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/DataStreamer.h"
#include "files/DataStreamerPC.h"
#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "support/FileRoots.h"

namespace {

namespace fs = std::filesystem;

class WriteResultsTest : public ::testing::Test {
protected:
    // The name of a folder holding a file in the user root: a file written under that name can
    // never be renamed over it.
    const char* Blocked()
    {
        roots.user().write("blocked/keep.txt", std::string("kept"));
        return "blocked";
    }

    // Nothing of the failed write is left behind and the folder is untouched.
    void ExpectBlockedUntouched()
    {
        EXPECT_TRUE(fs::is_directory(roots.user().path() / "blocked"));
        EXPECT_TRUE(fs::exists(roots.user().path() / "blocked" / "keep.txt"));
        for (const auto& entry : fs::directory_iterator(roots.user().path()))
            EXPECT_EQ(entry.path().filename(), "blocked") << "left behind: " << entry.path();
    }

    tvk::test::FileRoots roots;
};

TEST_F(WriteResultsTest, AWriterWhoseFileCannotTakeItsNameAnswersFailure)
{
    struct Case {
        const char* writer;
        std::function<bool(const char* name)> write;  // true when the writer reports success
    };
    const Case cases[] = {
        {"FileObject::Close",
         [](const char* name) {
             FileObject file(name, FOM_WRITE);
             return file.IsValid() && file.Write("data", 4) == 4 && file.Close();
         }},
        {"UChunkFile::CloseChunkFile",
         [](const char* name) {
             UChunkFile file(name, CFM_WRITE);
             if (!file.IsValid() || !file.CreateChunk("Chunk", 0)) return false;
             file.WriteString("text");
             return file.CloseChunk() && file.CloseChunkFile();
         }},
        {"DefFileObject::Close",
         [](const char* name) {
             DefFileObject file(name, true);
             return file.CreateSection("Section") && file.Close();
         }},
        {"Stream::save",
         [](const char* name) {
             StreamManager streams;
             Stream* stream = streams.createNew("MapStream", "index.xml");
             return stream && stream->save(name);
         }},
        {"DataStreamer::CloseStream",
         [](const char* name) {
             DataStreamer capture;
             if (!capture.OpenStream(name, true, false)) return false;
             capture.WriteData("recorded", 8);
             return capture.CloseStream(false) == 0;
         }},
        {"DataStreamerPC::CloseStream",
         [](const char* name) {
             DataStreamerPC capture;
             if (!capture.OpenStream(name, true, false)) return false;
             capture.WriteData("recorded", 8);
             return capture.CloseStream(false) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        EXPECT_TRUE(c.write("free")) << "the same write under a free name succeeds";
        EXPECT_TRUE(fs::is_regular_file(roots.user().path() / "free"));
        fs::remove(roots.user().path() / "free");
        EXPECT_FALSE(c.write(Blocked()));
        ExpectBlockedUntouched();
    }
}

}  // namespace
