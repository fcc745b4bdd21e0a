/*
 * Runs the sound manager with a test wave type and a test device that counts what it creates and
 * releases. A requested name first gets the platform's extension and is normalized, then it serves
 * as the key under which the sound is registered. Loads go through the harness's loader, either at
 * once or as jobs of a load group that finish while frames are run. After every fixture test, no
 * wave may be alive and the device must have got back as much as it created.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "files/FileObject.h"
#include "files/SoundManager.h"
#include "foundation/CRC32.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestWave;
using tvk::test::TestWaveDevice;
using Sounds = tvk::BasicSoundManager<TestWave>;
using State = ResourceOwner::State;

class SoundManagerTest : public ::testing::Test {
protected:
    // The order matters: the manager is built on the harness's loader, and it needs a device
    // before it can load a sound.
    void SetUp() override
    {
        harness = std::make_unique<tvk::test::ManagerHarness>();
        sounds = std::make_unique<Sounds>(*harness->loader);
        sounds->setWaveDevice(&device);
        harness->write("sounds/shot.xbw");
    }
    // Pending jobs are finished first, then the manager goes before the harness whose loader it
    // was built on. Only after that can the counters be expected to balance.
    void TearDown() override
    {
        harness->loader->waitForCompleteAllJobs();
        sounds.reset();
        harness.reset();
        EXPECT_EQ(TestWave::s_live, 0);
        EXPECT_EQ(device.created, device.released);
    }

    ResourceLoader& loader() { return *harness->loader; }

    // Declared first and so destroyed last, because the manager holds its address.
    TestWaveDevice device;
    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<Sounds> sounds;
};

TEST(SoundPlatformExtension, TheLastFourCharactersBecomeThePlatformsExtension)
{
    struct Case {
        bool creating;
        uint32_t platform;
        const char* name;
        const char* expected;
    };
    // The platform matters only while a stream is being created; otherwise the result is .xbw,
    // even for platform 3. Platforms 0 and 7 have no extension of their own and leave the name
    // alone. Four characters are replaced whether or not they include a dot, so "shot" becomes
    // ".xbw", while the three characters of "a.b" are too few to change.
    const Case cases[] = {
        {false, 0, "shot.wav", "shot.xbw"}, {false, 0, "a.b", "a.b"},     {false, 0, "shot", ".xbw"},
        {false, 3, "x.wav", "x.xbw"},       {true, 1, "x.wav", "x.xma"},  {true, 2, "x.wav", "x.psw"},
        {true, 3, "x.wav", "x.mp3"},        {true, 4, "x.wav", "x.dsp"},  {true, 0, "x.wav", "x.wav"},
        {true, 7, "x.wav", "x.wav"},
    };
    for (const Case& c : cases) {
        g_is_creating_stream = c.creating;
        g_saving_platform = c.platform;
        // The extension is rewritten in place, so the function needs a writable copy rather than
        // the literal.
        char name[32];
        std::strcpy(name, c.name);
        Sounds::ModifyPlatformExtension(name);
        EXPECT_STREQ(name, c.expected) << c.name << " creating " << c.creating << " platform " << c.platform;
    }
    // Both switches are globals, and the later tests expect names to turn into .xbw.
    g_is_creating_stream = false;
    g_saving_platform = 0;
}

TEST_F(SoundManagerTest, ASoundRequestedAsWavIsRegisteredAndLoadedAsXbw)
{
    TestWave* shot = sounds->load("Sounds/Shot.WAV");
    ASSERT_NE(shot, nullptr);
    EXPECT_STREQ(shot->getFileName(), "sounds\\shot.xbw");
    EXPECT_FALSE(shot->getPermanent());
    EXPECT_EQ(shot->state(), State::Loaded);
    EXPECT_EQ(sounds->get(CalcStringCRC32("sounds\\shot.xbw")), shot);
    EXPECT_EQ(sounds->load("sounds\\shot.xbw"), shot);
    EXPECT_EQ(sounds->loadAsync("SOUNDS/SHOT.WAV", 0), shot);
    // Four requests in different spellings, one of them asynchronous, have caused a single load.
    EXPECT_EQ(device.created, 1);
}

TEST_F(SoundManagerTest, SoundsThatCannotBeHadAreReleasedAndNotKept)
{
    EXPECT_EQ(sounds->load(""), nullptr);
    EXPECT_EQ(sounds->load(nullptr), nullptr);
    EXPECT_EQ(sounds->load("sounds/none.wav"), nullptr);
    EXPECT_EQ(sounds->loadAsync("sounds/none.wav", 0), nullptr);
    EXPECT_EQ(sounds->loadAsync("sounds/shot.wav", 42), nullptr) << "no such group";
    EXPECT_EQ(sounds->load(std::string(300, 'a').c_str()), nullptr);
    EXPECT_EQ(sounds->getCount(), 0);
    sounds->setWaveDevice(nullptr);
    // The file exists and loads in other tests, so only the missing device can explain the null.
    EXPECT_EQ(sounds->load("sounds/shot.wav"), nullptr) << "no device, no sound";
    sounds->setWaveDevice(&device);
}

TEST_F(SoundManagerTest, AnAsynchronousLoadIsRegisteredAtOnceAndFinishesInItsGroup)
{
    const uint32_t stream = harness->indexedStream({"sounds/step.xbw", "sounds/shot.xbw"});
    const uint32_t group = loader().createLoadGroup(stream, tvk::test::ManagerHarness::kPackage, true);
    TestWave* shot = sounds->loadAsync("sounds/shot.wav", group);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->isLoading());
    // Key 2 is the place of shot.xbw in the list given to indexedStream.
    EXPECT_EQ(harness->loader->queuedKeys(group), (std::vector<uint32_t>{0, 2})) << "ordered by name";
    EXPECT_EQ(sounds->get(CalcStringCRC32("sounds\\shot.xbw")), shot);
    // Frames have to be run for the load to finish; the group disappears once its work is done.
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(shot->state(), State::Loaded);
}

TEST_F(SoundManagerTest, ReleasingHandsTheDataBackToTheDeviceAndReleaseAllKeepsPermanentOnesUnlessAll)
{
    harness->write("sounds/music.xbw");
    harness->write("sounds/step.xbw");
    sounds->load("sounds/shot.wav");
    sounds->load("sounds/step.wav");
    sounds->load("sounds/music.wav")->setPermanent(true);

    EXPECT_TRUE(sounds->release(CalcStringCRC32("sounds\\step.xbw")));
    // The first call removed the entry, so a second release of the same checksum finds nothing.
    EXPECT_FALSE(sounds->release(CalcStringCRC32("sounds\\step.xbw")));
    EXPECT_EQ(device.released, 1);
    sounds->releaseAll(false);
    EXPECT_EQ(sounds->getCount(), 1);
    EXPECT_NE(sounds->get(CalcStringCRC32("sounds\\music.xbw")), nullptr);
    sounds->releaseAll(true);
    EXPECT_EQ(sounds->getCount(), 0);
    // One release by checksum, one by releaseAll(false) and one for the permanent sound make
    // three.
    EXPECT_EQ(device.released, 3);
}

TEST_F(SoundManagerTest, ReleasingASoundWhoseLoadIsPendingLeavesNoJobBehind)
{
    const uint32_t group = loader().createLoadGroup(ResourceLoader::INVALID_GROUP_ID, ResourceLoader::INVALID_GROUP_ID, true);
    ASSERT_NE(sounds->loadAsync("sounds/shot.wav", group), nullptr);
    // Released before the test has run a single frame, while the load is still pending.
    sounds->releaseAll(true);
    EXPECT_EQ(TestWave::s_live, 0);
    // The group must still come to its end although the sound it was to load is gone.
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    // Compared with each other rather than with a fixed number, since the load may or may not have
    // reached the device before the release.
    EXPECT_EQ(device.created, device.released);
}

}  // namespace
