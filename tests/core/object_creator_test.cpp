#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/pc/MediaPlayerPC.h"
#include "core/pc/MovieRecorder.h"
#include "core/pc/ObjectCreatorPC.h"
#include "files/pc/ReadWriteFilePC.h"
#include "foundation/ObjectCreator.h"

namespace {

TEST(ObjectCreator, TheBaseMakesNothingAndThePcCreatorMakesNewPcObjects)
{
    ObjectCreator base;
    EXPECT_EQ(base.CreateMediaPlayer(), nullptr);
    EXPECT_EQ(base.CreateReadWriteFile("save", ReadWriteFile::MODE_WRITE), nullptr);

    ObjectCreatorPC pc;
    g_object_creator = &pc;
    std::unique_ptr<MediaPlayer> first(g_object_creator->CreateMediaPlayer());
    std::unique_ptr<MediaPlayer> second(g_object_creator->CreateMediaPlayer());
    ASSERT_NE(first, nullptr);
    // Both objects are still alive here, so different addresses prove that two were made and not
    // one shared.
    EXPECT_NE(first, second);
    EXPECT_NE(dynamic_cast<MediaPlayerPC*>(first.get()), nullptr);

    std::unique_ptr<ReadWriteFile> writing(g_object_creator->CreateReadWriteFile("save_1", ReadWriteFile::MODE_WRITE));
    std::unique_ptr<ReadWriteFile> reading(g_object_creator->CreateReadWriteFile("save_1", ReadWriteFile::MODE_READ));
    ASSERT_NE(writing, nullptr);
    ASSERT_NE(reading, nullptr);
    EXPECT_NE(writing, reading);
    EXPECT_NE(dynamic_cast<ReadWriteFilePC*>(writing.get()), nullptr);
    EXPECT_STREQ(writing->GetName(), "save_1");
    EXPECT_EQ(writing->GetMode(), ReadWriteFile::MODE_WRITE);
    EXPECT_EQ(reading->GetMode(), ReadWriteFile::MODE_READ);
    // The creator is a local object, so the global is cleared before it goes out of scope and
    // leaves the pointer dangling.
    g_object_creator = nullptr;
}

std::vector<std::string> g_released;

// Logs its name on destruction; the virtual destructor lets this happen through the base pointer
// the recorder holds.
class Tracked : public MovieRecorder::Resource {
public:
    explicit Tracked(std::string name) : m_name(std::move(name)) {}
    ~Tracked() override { g_released.push_back(m_name); }

private:
    std::string m_name;
};

TEST(MovieRecorder, ShutdownReleasesTheContextThenTheStreamsThenTheFile)
{
    g_released.clear();
    {
        MovieRecorder recorder;
        recorder.m_active = true;
        recorder.m_file = std::make_unique<Tracked>("file");
        // The labels count from one and the array from zero, so "stream 1" sits at index 0 and
        // must be released first.
        recorder.m_streams[1] = std::make_unique<Tracked>("stream 2");
        recorder.m_streams[0] = std::make_unique<Tracked>("stream 1");
        recorder.m_device_context = std::make_unique<Tracked>("context");
        recorder.Shutdown();
        EXPECT_EQ(g_released, (std::vector<std::string>{"context", "stream 1", "stream 2", "file"}));
        EXPECT_FALSE(recorder.m_active);
        recorder.Shutdown();
        EXPECT_EQ(g_released.size(), 4u) << "nothing is released twice";

        // Only one part is set after the shutdown, so the recorder's destructor meets an empty
        // file, context and first stream.
        recorder.m_streams[1] = std::make_unique<Tracked>("late stream");
    }
    EXPECT_EQ(g_released.back(), "late stream") << "deleting a recorder shuts it down; absent parts are skipped";
}

}  // namespace
