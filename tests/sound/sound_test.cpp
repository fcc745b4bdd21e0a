/*
 * Checks Sound handles, the waves they refer to and the SoundList that picks among them. Several
 * handles can share one wave, which the manager finds by the CRC of its name, so a handle and its
 * wave can go away separately. Handles are also entered in static tables for all, global and
 * temporary sounds, and much of the checking is that destroying a group or deleting a handle
 * leaves those tables right. The last tests fill a list from XML and load a wave asynchronously.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "files/FileObject.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundSource.h"
#include "support/SoundFixtures.h"

namespace {

using tvk::test::SoundRig;

// Starts each test with four short waves on disk and none loaded. They are written as .xbw but
// asked for as .wav, so each load also goes through the change of extension.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c", "d"})
            rig.Write(std::string("sounds/") + name + ".xbw", tvk::test::ToneWaveFile(0.1f, 1, 22050));
    }
    Sound* Load(const char* name, uint32_t lifetime = Sound::LIFETIME_LEVEL)
    {
        return rig.controller().LoadSound((std::string("sounds/") + name + ".wav").c_str(), lifetime, 1);
    }

    SoundRig rig;
};

TEST_F(SoundTest, LoadingNamesTheWaveAndGlobalSoundsKeepTheirWavesForGood)
{
    Sound* level = Load("a");
    Sound* global = Load("b", Sound::LIFETIME_GLOBAL);
    ASSERT_TRUE(level && global);
    // Case and the direction of the slashes make no difference to the CRC, so both spellings name
    // one wave.
    EXPECT_EQ(level->GetWaveCRC(), SoundController::GetSoundCRC("SOUNDS/A.WAV"));
    EXPECT_EQ(level->GetWave(), rig.manager().get(level->GetWaveCRC()));
    // The tolerance is just over one block of samples, 64 / 22050 or about 0.0029 s, since the
    // length comes out in whole blocks.
    EXPECT_NEAR(level->GetLength(), 0.1f, 0.003f);
    EXPECT_FALSE(level->GetWave()->getPermanent());
    EXPECT_TRUE(global->GetWave()->getPermanent());
    EXPECT_EQ(Sound::GetGlobal("sounds\\b.wav"), global);
    EXPECT_EQ(Sound::GetGlobal("sounds\\a.wav"), nullptr);
    EXPECT_EQ(rig.controller().LoadSound(nullptr, 2, 1), nullptr);
    EXPECT_EQ(rig.controller().LoadSound("", 2, 1), nullptr);
    EXPECT_EQ(rig.controller().LoadSound("sounds/none.wav", 2, 1), nullptr);
    // Takes the wave away while a handle still refers to it. The handle lives on, without a wave
    // and with length 0.
    rig.controller().ForceReleaseSound("sounds/a.wav");
    EXPECT_EQ(level->GetWave(), nullptr);
    EXPECT_EQ(level->GetLength(), 0.0f);
}

TEST_F(SoundTest, GroupsOfSoundsGoTogether)
{
    Load("a");
    Load("b");
    Load("c", Sound::LIFETIME_GLOBAL);
    Load("d", 7);
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 4);
    // a and b were loaded with the default lifetime, which is level 2; the global c and the level
    // 7 sound d stay.
    Sound::DestroyLevel(2);
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 2);
    Sound::DestroyGlobal();
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 1);
    EXPECT_EQ(Sound::GetGlobalSounds().GetCount(), 0);
    Sound::DestroyLevel(7);
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 0);
}

TEST_F(SoundTest, TheFirstTemporarySoundOfAWaveStaysAndADeletedOneLeavesTheTable)
{
    Sound* first = Load("a");
    Sound* second = Load("a");
    first->SetTemporary();
    second->SetTemporary();
    EXPECT_EQ(Sound::GetTemporary("sounds/A.wav"), first);
    delete first;
    EXPECT_EQ(Sound::GetTemporary("sounds/a.wav"), nullptr) << "never a deleted handle";
    // The place left by the first handle is not passed on by itself; the second has to register
    // again.
    second->SetTemporary();
    EXPECT_EQ(Sound::GetTemporary("sounds/a.wav"), second);
    // A world's teardown deletes the level's sounds without emptying the temporary table.
    Sound::DestroyLevel(2);
    EXPECT_EQ(Sound::GetTemporary("sounds/a.wav"), nullptr);

    Load("b")->SetTemporary();
    Load("c")->SetTemporary();
    Sound::DestroyTemporary();
    EXPECT_EQ(Sound::GetTemporary("sounds/b.wav"), nullptr);
    // Emptying the temporary table deletes its sounds too, as the list of all sounds shows.
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 0);
}

TEST_F(SoundTest, AListPicksAtRandomWithoutRepeatsOrInTurn)
{
    SoundList empty(false);
    EXPECT_EQ(empty.GetRandom(), nullptr);
    EXPECT_EQ(empty.GetNext(), nullptr);
    EXPECT_EQ(empty.GetPrevious(), nullptr);

    Sound* a = Load("a");
    Sound* b = Load("b");
    Sound* c = Load("c");
    SoundList two(false);
    two.AddSound(a);
    two.AddSound(b);
    two.AddSound(a);
    two.AddSound(nullptr);
    // Four calls leave two entries: the repeated a and the null are both dropped.
    EXPECT_EQ(two.GetCount(), 2);
    // A fixed seed makes the picks the same on each run.
    g_global_rnd.Seed(7);
    Sound* last = two.GetRandom();
    for (int i = 0; i < 20; ++i) {
        // With two entries and no repeats allowed, each pick has to be the other one.
        Sound* next = two.GetRandom();
        EXPECT_NE(next, last);
        last = next;
    }
    SoundList repeating(true);
    repeating.AddSound(a);
    repeating.AddSound(b);
    bool repeated = false;
    last = repeating.GetRandom();
    // Stops at the first repeat. Forty picks between two sounds leave almost no chance of never
    // seeing one.
    for (int i = 0; i < 40 && !repeated; ++i) {
        Sound* next = repeating.GetRandom();
        repeated = next == last;
        last = next;
    }
    EXPECT_TRUE(repeated);

    SoundList three(false);
    for (Sound* s : {a, b, c}) three.AddSound(s);
    EXPECT_EQ(three.GetNext(), a) << "nothing returned yet";
    EXPECT_EQ(three.GetNext(), b);
    EXPECT_EQ(three.GetNext(), c);
    EXPECT_EQ(three.GetNext(), a);
    // The last one returned was a, so stepping back wraps round to the end.
    EXPECT_EQ(three.GetPrevious(), c);
    EXPECT_EQ(three.Get(1), b);
    EXPECT_EQ(three.Get(3), nullptr);
    EXPECT_EQ(three.Get(-1), nullptr);
    SoundList copy = three;
    // The copy takes over the position as well as the entries. Get() did not move it, so it is
    // still at c.
    EXPECT_EQ(copy.GetLast(), c);
    copy.Reset();
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetNext(), nullptr);
    EXPECT_EQ(three.GetCount(), 3) << "the copy had its own list";
}

TEST_F(SoundTest, ReleasingAListsSoundsGivesTheirWavesBack)
{
    SoundList list(false);
    list.AddSound(Load("a"));
    list.AddSound(Load("b"));
    list.ReleaseSounds();
    EXPECT_EQ(rig.manager().getCount(), 0);
    // Only the waves went; the handles stay in the list.
    EXPECT_EQ(list.GetCount(), 2);
    list.AddSound(Load("c"));
    list.ReleaseAndDestroySound();
    EXPECT_EQ(list.GetCount(), 0);
    list.Destroy();
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 0);
}

TEST_F(SoundTest, TheSoundElementOfATemplateListsEveryResourceForThisPlatform)
{
    rig.WriteText("t.xml",
                  "<?xml version=\"1.0\"?>\n<template>\n<SoundStartFly>\n"
                  "<resource path=\"sounds/a.wav\"/>\n"
                  "<resource path=\"sounds/a.wav\" platform=\"pc\"/>\n"
                  "<resource path=\"sounds/b.wav\" platform=\"wii\"/>\n"
                  "<resource/>\n"
                  "<Resource path=\"sounds/c.wav\"/>\n"
                  "<resource path=\"sounds/none.wav\"/>\n"
                  "<resource path=\"sounds/c.wav\" platform=\"all\"/>\n"
                  "<resource path=\"sounds/d.wav\"/>\n"
                  "</SoundStartFly>\n</template>\n");
    XMLClass document;
    FileObject file("t.xml", FOM_READ);
    std::string text(file.GetFileSize(), '\0');
    file.Read(text.data(), uint32_t(text.size()));
    ASSERT_EQ(document.Read(text.c_str(), 0), 0u);

    SoundList list(false);
    list.ParseXMLTemplateElement("SoundStartFly", &document, false, 2, 8, 0);
    // What remains is a, a again for "pc", c for "all" and d. The wii entry, the one without a
    // path, the capitalised tag and the file that does not exist add nothing.
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_NE(list.Get(0), list.Get(1)) << "two handles";
    EXPECT_EQ(list.Get(0)->GetWaveCRC(), list.Get(1)->GetWaveCRC()) << "of one wave";
    EXPECT_EQ(list.Get(2)->GetWaveCRC(), SoundController::GetSoundCRC("sounds/c.wav"));
    EXPECT_EQ(list.Get(3)->GetWaveCRC(), SoundController::GetSoundCRC("sounds/d.wav"));
    EXPECT_EQ(list.Get(3)->GetCategory(), 8u);

    // The Wii's readers stopped after the third resource that named a path, loaded or not.
    g_saving_platform = 4;
    SoundList wii(false);
    wii.ParseXMLTemplateElement("SoundStartFly", &document, false, 2, 8, 0);
    // Set back before the check, so that a failure cannot carry the platform into other tests.
    g_saving_platform = 0;
    // The three paths counted are a, the pc-only a, which is passed over, and b, so c and d are
    // never reached.
    EXPECT_EQ(wii.GetCount(), 2) << "a, and b for the Wii";

    SoundList none(false);
    none.ParseXMLTemplateElement("NoSuchElement", &document, false, 2, 8, 0);
    none.ParseXMLTemplateElement("SoundStartFly", nullptr, false, 2, 8, 0);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(SoundTest, AnAsynchronousSoundIsReturnedAtOnceAndItsWaveLoadsInItsGroup)
{
    Sound* sound = rig.controller().LoadSoundAsync("sounds/a.wav", 2, 8, 0);
    ASSERT_NE(sound, nullptr);
    SoundSource* wave = sound->GetWave();
    ASSERT_NE(wave, nullptr);
    EXPECT_TRUE(wave->isLoading());
    // A play request during loading is refused, not kept for later.
    EXPECT_EQ(rig.controller().Play2DSound(sound, 100, 0), SoundController::NO_SOUND) << "not loaded yet";
    ASSERT_TRUE(rig.WaitUntil([&] { return wave->state() == ResourceOwner::State::Loaded; }));
    EXPECT_EQ(wave->GetFormat().bits_per_sample, 16);
    EXPECT_NE(rig.controller().Play2DSound(sound, 100, 0), SoundController::NO_SOUND);
    // A missing file is noticed at the call itself, so no handle is left waiting for a wave that
    // cannot come.
    EXPECT_EQ(rig.controller().LoadSoundAsync("sounds/none.wav", 2, 8, 0), nullptr);
}

}  // namespace
