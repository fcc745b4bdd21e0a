// Talk files and track files: what the writer puts on disk, what the reader takes back, the
// language and archive rules, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "files/FileLibrary.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/CRC32.h"
#include "scene/TrackKeyPoints.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "dialogue/TalkSystem.h"
#include "support/ArchiveBuilder.h"
#include "support/SoundFixtures.h"
#include "support/TalkFixtures.h"

namespace {

using tvk::test::SoundRig;

constexpr const char* kTalk = "sounds\\voices\\level1\\line.qts";
// The talk's path without its extension; the three track files are named from it with _phn.trk,
// _exp.trk and _ges.trk.
constexpr const char* kBase = "sounds\\voices\\level1\\line";

class TalkFilesTest : public ::testing::Test {
protected:
    // Runs while the rig still exists, so registered talks go before the sound side they were
    // loaded with.
    void TearDown() override { TalkSystem::ResetStatics(); }

    // A talk written by the engine's writer with every group, the voice and an expression.
    void WriteTalk(const char* path = kTalk, const char* audio = nullptr)
    {
        // A local, so the writing talk is gone before a test reads the files with another one. A
        // failed Save ends this helper but not the test that called it.
        TalkSystem talk;
        tvk::test::FillTalk(talk, kBase);
        if (audio) talk.SetAudioFile(audio);
        ASSERT_TRUE(talk.Save(path));
    }
    // Summed over the three groups, so that a 0 rules out a leftover key point in any track.
    static int KeyPoints(TalkSystem& talk)
    {
        int count = 0;
        for (int i = 0; i < TalkSystem::PHONEME_TRACKS; ++i) count += talk.GetPhonemeTrack(i).GetKeyPointCount();
        for (int i = 0; i < TalkSystem::EXPRESSION_TRACKS; ++i) count += talk.GetExpressionTrack(i).GetKeyPointCount();
        for (int i = 0; i < TalkSystem::GESTURE_TRACKS; ++i) count += talk.GetGestureTrack(i).GetKeyPointCount();
        return count;
    }

    SoundRig rig;
};

TEST_F(TalkFilesTest, WrittenTalkReadsBackWithEveryGroupAndItsExpression)
{
    WriteTalk();
    TalkSystem talk;
    ASSERT_TRUE(talk.Load(kTalk));
    EXPECT_TRUE(talk.FileExists());
    EXPECT_TRUE(talk.IsReady());
    EXPECT_STREQ(talk.GetTalkSystemFile(), kTalk);
    EXPECT_EQ(talk.GetTalkSystemFileCRC(), CalcStringCRC32(kTalk));
    EXPECT_EQ(std::string(talk.GetPhonemeFile()), std::string(kBase) + "_phn.trk");
    EXPECT_EQ(std::string(talk.GetExpressionFile()), std::string(kBase) + "_exp.trk");
    EXPECT_EQ(std::string(talk.GetGestureFile()), std::string(kBase) + "_ges.trk");
    EXPECT_EQ(talk.GetPhonemeTrack(0).GetKeyPointCount(), 1);
    EXPECT_EQ(talk.GetPhonemeTrack(1).GetKeyPointCount(), 2);
    EXPECT_EQ(KeyPoints(talk), 8);
    auto* key = static_cast<MorphKeyPoint*>(talk.GetPhonemeTrack(1).GetKeyPoint(1));
    EXPECT_EQ(key->GetMorphTargetCRC(), CalcStringCRC32("head02p"));
    EXPECT_EQ(key->GetReferenceMeshCRC(), CalcStringCRC32("head"));
    EXPECT_FLOAT_EQ(key->GetStartTime(), 1.4f);
    EXPECT_EQ(talk.GetExpressionIndex(), 2);
    EXPECT_FLOAT_EQ(talk.GetExpressionWeight(), 0.5f);
    // The longest track ends at 2.4 s, and GetLength adds a tenth.
    EXPECT_NEAR(talk.GetLength(), 2.5f, 1e-5f);
}

TEST_F(TalkFilesTest, TrackFilesHoldOneTrackChunkPerTrackNumberedFromZero)
{
    WriteTalk();
    struct Case {
        const char* suffix;
        int tracks;
        uint32_t first_count;
    };
    for (const Case& c : {Case{"_phn.trk", 2, 1}, Case{"_exp.trk", 3, 1}, Case{"_ges.trk", 2, 1}}) {
        SCOPED_TRACE(c.suffix);
        UChunkFile file((std::string(kBase) + c.suffix).c_str(), CFM_READ);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(file.GetChunkCount(), c.tracks);
        for (int i = 0; i < c.tracks; ++i) EXPECT_TRUE(file.OpenChunk("Track", uint32_t(i), COT_NAME));
        // Opened again, because the loop left the last track's chunk open and the count wanted is
        // at the start of track 0.
        ASSERT_TRUE(file.OpenChunk("Track", 0, COT_NAME));
        uint8_t count[4] = {};
        ASSERT_TRUE(file.GetNextArray(count, 4));
        // Rebuilds a little-endian number: 1, 0, 0, 0 gives 1. The top byte is widened to unsigned
        // before the shift, since a value of 128 or more moved 24 places would not fit an int.
        EXPECT_EQ(uint32_t(count[0] | count[1] << 8 | count[2] << 16 | uint32_t(count[3]) << 24), c.first_count);
    }
}

TEST_F(TalkFilesTest, LengthIsTheLongestTrackOrTheLanguageLengthAndATenth)
{
    struct Case {
        const char* language;
        const char* command;
        float expected;
    };
    // The length is the larger of the longest track, 2.4 s, and the current language's command,
    // plus 0.1. So 3.0 gives 3.1, while 1.0 gives way to the track and yields 2.5. A command for
    // another language counts as absent, which again leaves 2.5.
    const Case cases[] = {
        {"\\eng\\", "engAudioLength = 3.0", 3.1f},  // longer than the tracks
        {"\\eng\\", "engAudioLength = 1.0", 2.5f},  // the 2.4 s track is longer
        {"\\ger\\", "engAudioLength = 3.0", 2.5f},  // another language's length
        {"\\ger\\", "gerAudioLength = 3.0", 3.1f},
    };
    // Puts the phoneme track file on disk that the talks below name; it holds the 2.4 s track.
    WriteTalk();
    const std::string talkText = "#TalkSystem\n{\nPhonemeTrack = " + std::string(kBase) + "_phn.trk\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tvk::test::TalkLanguage language(c.language);
        rig.WriteText("sounds/voices/level1/length.qts", talkText + c.command + "\n}\n");
        TalkSystem talk;
        ASSERT_TRUE(talk.Load("sounds\\voices\\level1\\length.qts"));
        EXPECT_NEAR(talk.GetLength(), c.expected, 1e-5f);
    }
}

TEST_F(TalkFilesTest, AReusedTalkKeepsNoLengthOfTheTalkBefore)
{
    rig.WriteText("sounds/voices/long.qts", "#TalkSystem\n{\nengAudioLength = 7.0\n}\n");
    rig.WriteText("sounds/voices/short.qts", "#TalkSystem\n{\nExpression = Joy, 1\n}\n");
    TalkSystem talk;
    ASSERT_TRUE(talk.Load("sounds\\voices\\long.qts"));
    EXPECT_NEAR(talk.GetLength(), 7.1f, 1e-5f);
    // Clears the object for reuse. The second talk names neither a length nor a track, so a voice
    // length left from the first would show as 7.1 s instead of the bare margin of 0.1 s.
    talk.New();
    ASSERT_TRUE(talk.Load("sounds\\voices\\short.qts"));
    EXPECT_NEAR(talk.GetLength(), 0.1f, 1e-5f);
}

TEST_F(TalkFilesTest, VoicesAreReadFromTheCurrentLanguageFolder)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // The language folder is swapped when it stands directly below voices; it is matched in any
    // case, and the changed path comes back in lower case. A second eng folder behind it, an eng
    // folder below another one, and a path with forward slashes stay as they are.
    const Case cases[] = {
        {"sounds\\voices\\eng\\a1.xbw", "sounds\\voices\\ger\\a1.xbw"},
        {"Sounds\\Voices\\ENG\\A1.xbw", "sounds\\voices\\ger\\a1.xbw"},
        {"sounds\\voices\\aliens\\eng\\a1.xbw", "sounds\\voices\\aliens\\eng\\a1.xbw"},
        {"sounds\\voices\\eng\\eng\\a1.xbw", "sounds\\voices\\ger\\eng\\a1.xbw"},
        {"sounds/voices/eng/a1.xbw", "sounds/voices/eng/a1.xbw"},
    };
    tvk::test::TalkLanguage language("\\ger\\");
    for (const Case& c : cases) EXPECT_EQ(TalkSystem::LanguageVoicePath(c.name), c.expected) << c.name;
}

TEST_F(TalkFilesTest, TheAudioTrackLoadsTheLanguagesVoiceWithThePlatformExtension)
{
    tvk::test::TalkLanguage language("\\ger\\");
    rig.Write("sounds/voices/ger/a1.xbw", tvk::test::ToneWaveFile(0.5f, 1, 22050));
    // The talk names a .wav in the eng folder. Loading swaps the folder for the current language's
    // and the extension for .xbw, so the sound written above is the one found.
    rig.WriteText("sounds/voices/a1.qts", "#TalkSystem\n{\nAudioTrack = sounds\\voices\\eng\\a1.wav\n}\n");
    TalkSystem talk;
    ASSERT_TRUE(talk.Load("sounds\\voices\\a1.qts"));
    EXPECT_STREQ(talk.GetAudioFile(), "sounds\\voices\\ger\\a1.xbw");
    ASSERT_NE(talk.GetVoice(), nullptr);
    EXPECT_EQ(talk.GetVoice()->GetCategory(), 512u);
    EXPECT_EQ(talk.GetVoice()->GetLifetime(), uint32_t(Sound::LIFETIME_LEVEL));

    // A static switch, so it has to be set before the load it should affect. The talk still loads
    // successfully, just without its voice.
    TalkSystem::SetLoadAudio(false);
    TalkSystem silent;
    ASSERT_TRUE(silent.Load("sounds\\voices\\a1.qts"));
    EXPECT_EQ(silent.GetVoice(), nullptr);
}

// The voice is a level sound: the world's deletion of the level sounds may come first, and the
// talk, which outlives the level, must then not delete it again.
TEST_F(TalkFilesTest, TheLevelsSoundsMayTakeTheVoiceBeforeTheTalkGoes)
{
    rig.Write("sounds/voices/eng/a1.xbw", tvk::test::ToneWaveFile(0.5f, 1, 22050));
    auto talk = std::make_unique<TalkSystem>();
    ASSERT_TRUE(talk->LoadTrack("sounds\\voices\\eng\\a1.xbw", TalkSystem::MASK_AUDIO));
    ASSERT_NE(talk->GetVoice(), nullptr);
    talk->Start(true);
    EXPECT_NE(talk->GetVoiceID(), 0xFFFFFFFFu);
    // The controller lets go of the started voice before the sound itself is deleted. That
    // deletion then has to clear the talk's pointer, as the check below shows.
    rig.controller().DestroyAll();
    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);
    EXPECT_EQ(talk->GetVoice(), nullptr);
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 0);
    // Stop and Start have to accept a talk whose voice is gone; the voice id then reads
    // 0xFFFFFFFF, the value for nothing playing.
    talk->Stop(false);
    talk->Start(false);  // silent now
    EXPECT_EQ(talk->GetVoiceID(), 0xFFFFFFFFu);
    talk.reset();  // deletes nothing twice (checked under AddressSanitizer)

    // The other order: the talk deletes its voice, and the level finds it gone.
    auto second = std::make_unique<TalkSystem>();
    ASSERT_TRUE(second->LoadTrack("sounds\\voices\\eng\\a1.xbw", TalkSystem::MASK_AUDIO));
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 1);
    second.reset();
    EXPECT_EQ(Sound::GetAllSounds().GetCount(), 0);
    // Comes after the talk has deleted its voice and must find nothing left to delete.
    Sound::DestroyLevel(Sound::LIFETIME_LEVEL);
}

TEST_F(TalkFilesTest, VoiceArchivesAreNamedAfterTheFirstFolderBelowVoices)
{
    struct Case {
        const char* path;
        const char* archive;
    };
    // The folder must be followed by another separator: level1 at the end of a path gives no
    // archive. The folder's name is cut to eight characters, as in verylong, and deeper folders
    // are ignored. The result is in lower case and keeps the path's own kind of slash.
    const Case cases[] = {
        {"sounds\\voices\\level1\\x.qts", "sounds\\voices\\level1.fs"},
        {"Sounds/Voices/Level1/x.qts", "sounds/voices/level1.fs"},
        {"sounds\\voices\\verylongfolder\\x.qts", "sounds\\voices\\verylong.fs"},
        {"sounds\\voices\\level1\\sub\\x.trk", "sounds\\voices\\level1.fs"},
        {"sounds\\voices\\x.qts", ""},
        {"sounds\\voices\\level1", ""},
        {"sounds\\voices\\", ""},
        {"sounds\\other\\x.qts", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TalkSystem::VoiceArchiveOf(c.path), c.archive) << c.path;
}

TEST_F(TalkFilesTest, ATalkInAVoiceFolderMountsItsArchiveOnce)
{
    const std::string text = "#TalkSystem\n{\nengAudioLength = 2.0\n}\n";
    const std::vector<uint8_t> archive =
        tvk::test::BuildArchive({{"sounds\\voices\\level1\\x.qts", std::vector<uint8_t>(text.begin(), text.end())}});
    ASSERT_FALSE(archive.empty());
    // x.qts is written into the archive alone, so its load below can succeed only once the archive
    // is mounted.
    rig.Write("sounds/voices/level1.fs", archive);
    rig.WriteText("sounds/voices/y.qts", text);

    TalkSystem direct;
    ASSERT_TRUE(direct.Load("sounds\\voices\\y.qts"));
    EXPECT_EQ(FileObject::file_library.GetFileLibraryName(0), nullptr);  // nothing mounted

    // The second pass finds the archive mounted by the first: slot 0 is taken and slot 1 stays
    // empty. The archive stays mounted although the talk of the first pass is gone.
    for (int i = 0; i < 2; ++i) {
        TalkSystem talk;
        ASSERT_TRUE(talk.Load("sounds\\voices\\level1\\x.qts"));
        EXPECT_NEAR(talk.GetLength(), 2.1f, 1e-5f);
    }
    EXPECT_TRUE(FileObject::FileLibraryOpened("sounds\\voices\\level1.fs"));
    EXPECT_NE(FileObject::file_library.GetFileLibraryName(0), nullptr);
    EXPECT_EQ(FileObject::file_library.GetFileLibraryName(1), nullptr);
}

TEST_F(TalkFilesTest, DamagedFilesFailTheirLoadAndLeaveNothingHalfBuilt)
{
    WriteTalk();
    const std::string phonemes = std::string(kBase) + "_phn.trk";
    // A track file with its first track only.
    {
        // Writes the chunk of track 0 and no more, while an expression file has three; the reader
        // must miss the chunk of track 1.
        TalkSystem one;
        one.GetExpressionTrack(0).AddKeyPoint(tvk::test::TalkKey(0.0f, {{0.0f, 1.0f}, {1.0f, 0.0f}}));
        UChunkFile file("sounds/voices/level1/short.trk", CFM_WRITE);
        ASSERT_TRUE(one.GetExpressionTrack(0).Save(&file, 0));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    rig.WriteText("sounds/voices/level1/garbage.trk", "not a chunk file at all");
    const std::string longName(300, 'a');
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"garbage track file", "ExpressionTrack = sounds\\voices\\level1\\garbage.trk"},
        {"missing track chunk", "ExpressionTrack = sounds\\voices\\level1\\short.trk"},
        {"track name too long", "GestureTrack = " + longName},
        {"voice name too long", "AudioTrack = " + longName},
        {"track command without name", "PhonemeTrack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad command comes last, after a good phoneme track and an expression, so there is
        // something loaded that the failure has to undo. The checks below look for traces of both.
        rig.WriteText("sounds/voices/level1/bad.qts",
                      "#TalkSystem\n{\nPhonemeTrack = " + phonemes + "\nExpression = Fear, 1\n" + c.text + "\n}\n");
        TalkSystem talk;
        EXPECT_FALSE(talk.Load("sounds\\voices\\level1\\bad.qts"));
        EXPECT_TRUE(talk.FileExists());
        // A failed load still counts as ready; code that waits for IsReady would otherwise wait
        // forever.
        EXPECT_TRUE(talk.IsReady());
        EXPECT_EQ(KeyPoints(talk), 0);
        EXPECT_EQ(talk.GetPhonemeFile(), nullptr);
        EXPECT_EQ(talk.GetExpressionIndex(), -1);
        EXPECT_EQ(talk.GetVoice(), nullptr);
    }
}

TEST_F(TalkFilesTest, MissingFilesLeaveTheirPartEmpty)
{
    TalkSystem talk;
    EXPECT_FALSE(talk.Load("sounds\\voices\\level1\\none.qts"));
    EXPECT_FALSE(talk.FileExists());
    EXPECT_TRUE(talk.IsReady());
    EXPECT_FALSE(talk.Load(""));
    EXPECT_TRUE(talk.IsReady());

    // A missing track file or voice is no damage: the talk plays without them.
    rig.WriteText("sounds/voices/level1/sparse.qts",
                  "#TalkSystem\n{\nPhonemeTrack = sounds\\voices\\level1\\none.trk\nAudioTrack = none.wav\n}\n");
    // The same object after two failed loads, so a failure must not block a later load.
    EXPECT_TRUE(talk.Load("sounds\\voices\\level1\\sparse.qts"));
    EXPECT_TRUE(talk.FileExists());
    EXPECT_EQ(KeyPoints(talk), 0);
    EXPECT_EQ(talk.GetVoice(), nullptr);
}

TEST_F(TalkFilesTest, TheRegistryFindsATalkByItsPathInAnyCaseAndSlash)
{
    WriteTalk();
    TalkSystem* talk = TalkSystem::Create(kTalk, false, false);
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(TalkSystem::Get("Sounds/Voices/Level1/Line.qts"), talk);
    EXPECT_EQ(TalkSystem::Get("SOUNDS\\VOICES\\LEVEL1\\LINE.QTS"), talk);
    // Another spelling of the same path gives back the registered talk; no second one is made,
    // although the other two arguments differ.
    EXPECT_EQ(TalkSystem::Create("SOUNDS\\voices\\level1\\line.qts", true, true), talk);
    EXPECT_EQ(TalkSystem::Get("sounds\\voices\\level1\\other.qts"), nullptr);

    // A talk whose file is missing stays registered and is found.
    TalkSystem* missing = TalkSystem::Create("sounds\\voices\\level1\\none.qts", false, false);
    EXPECT_FALSE(missing->FileExists());
    EXPECT_EQ(TalkSystem::Get("sounds/voices/level1/none.qts"), missing);
    // The loaded talk and the missing one. Neither the look-ups nor the repeated Create added an
    // entry.
    EXPECT_EQ(TalkSystem::GetRegistry().GetCount(), 2);
}

}  // namespace
