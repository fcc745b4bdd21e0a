// The phoneme timing import: records, weight curves, words and silences, and text that ends
// inside a record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/CRC32.h"
#include "scene/TrackKeyPoints.h"
#include "dialogue/TalkSystem.h"
#include "support/SoundFixtures.h"

namespace {

// Two phonemes shaped by energy, a silence, an unknown label, and two words (CRLF lines).
constexpr const char* kTimings =
    "phn 0 200 80 m\r\n"
    "energy 0 40 50\r\n"
    "energy 40 80 52\r\n"
    "energy 80 160 90\r\n"
    "phn 200 600 60 AA\r\n"
    "phn 600 700 10 X\r\n"
    "phn 700 1000 70 zz\r\n"
    "phn 1000 1100 150 SH\r\n"
    "word 0 600 hello\r\n"
    "word 700 1100 world\r\n";

std::vector<TIME_POINT> Curve(const tvk::PhonemeRecord& record) { return record.curve; }

TEST(TalkPhonemeText, RecordsAndCurves)
{
    tvk::PhonemeText text;
    ASSERT_TRUE(tvk::ParsePhonemeText(kTimings, std::strlen(kTimings), text));
    ASSERT_EQ(text.phonemes.size(), 5u);

    const tvk::PhonemeRecord& m = text.phonemes[0];
    EXPECT_STREQ(m.label, "m");
    EXPECT_FLOAT_EQ(m.start, 0.0f);
    EXPECT_FLOAT_EQ(m.end, 0.2f);
    EXPECT_FLOAT_EQ(m.level, 0.8f);
    // 50 % at 20 ms; 52 % is within 0.05 and moves that point 20 ms later; 90 % at 120 ms; the end.
    const std::vector<TIME_POINT> expected = {{0.04f, 0.5f}, {0.12f, 0.9f}, {0.2f, 0.0f}};
    ASSERT_EQ(m.curve.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(m.curve[i].time, expected[i].time, 1e-6f) << i;
        EXPECT_NEAR(m.curve[i].value, expected[i].value, 1e-6f) << i;
    }

    struct Case {
        size_t index;
        std::vector<TIME_POINT> curve;
    };
    const Case cases[] = {
        {1, {{0.4f / 3.0f, 0.6f}, {0.4f - 0.4f / 3.0f, 0.6f}, {0.4f, 0.0f}}},  // 0.3 s or longer: two points
        {2, {{0.05f, 0.1f}, {0.1f, 0.0f}}},                                    // shorter: one in the middle
        {4, {{0.05f, 1.0f}, {0.1f, 0.0f}}},                                    // the level is limited to 1
    };
    for (const Case& c : cases) {
        const std::vector<TIME_POINT> curve = Curve(text.phonemes[c.index]);
        ASSERT_EQ(curve.size(), c.curve.size()) << c.index;
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_NEAR(curve[i].time, c.curve[i].time, 1e-6f) << c.index << ":" << i;
            EXPECT_NEAR(curve[i].value, c.curve[i].value, 1e-6f) << c.index << ":" << i;
        }
    }

    ASSERT_EQ(text.words.size(), 2u);
    EXPECT_STREQ(text.words[0].text, "hello");
    EXPECT_FLOAT_EQ(text.words[1].start, 0.7f);
    EXPECT_FLOAT_EQ(text.words[1].end, 1.1f);
    EXPECT_STREQ(text.words[1].text, "world");
}

TEST(TalkPhonemeText, LongWordsAndLabelsAreCutToTheirFields)
{
    const std::string longWord(40, 'w');
    const std::string longLabel(80, 'L');
    const std::string input = "word 1 2 " + longWord + "\r\nword 3 4 last words at the end" + "\nphn 5 6 7 " + longLabel;
    tvk::PhonemeText text;
    ASSERT_TRUE(tvk::ParsePhonemeText(input.data(), input.size(), text));
    ASSERT_EQ(text.words.size(), 2u);
    EXPECT_EQ(std::string(text.words[0].text), longWord.substr(0, 31));
    EXPECT_STREQ(text.words[1].text, "last words at the end");
    ASSERT_EQ(text.phonemes.size(), 1u);
    EXPECT_EQ(std::string(text.phonemes[0].label), longLabel.substr(0, 63));
}

// Every cut of the text inside a record: the reader stops at the end of the text, keeps the
// records before it and says the text was incomplete. Each cut is copied into a buffer of its own
// size, so a read past it is caught under AddressSanitizer.
TEST(TalkPhonemeText, TextCutInsideARecordStopsCleanly)
{
    const std::string whole = "phn 0 200 80 m\nenergy 0 40 50\nphn 200 600 60 AA\nword 0 600 hi";
    struct Case {
        size_t cut;
        bool complete;
        size_t phonemes;
    };
    const Case cases[] = {
        {5, false, 0},   // "phn 0": the end time never comes
        {13, false, 0},  // no label
        {14, true, 1},   // a complete record at the very end
        {22, false, 0},  // an energy record of the first phoneme cut: that phoneme is dropped
        {45, false, 1},  // the second phoneme without its label
        {55, false, 2},  // "word 0 ": no end time
        {58, true, 2},   // a word record whose text is empty
        {whole.size(), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        std::vector<char> bytes(whole.begin(), whole.begin() + long(c.cut));
        tvk::PhonemeText text;
        EXPECT_EQ(tvk::ParsePhonemeText(bytes.data(), bytes.size(), text), c.complete);
        EXPECT_EQ(text.phonemes.size(), c.phonemes);
    }
    tvk::PhonemeText none;
    EXPECT_TRUE(tvk::ParsePhonemeText(nullptr, 0, none));
    EXPECT_TRUE(none.phonemes.empty());
}

TEST(TalkPhonemeImport, PhonemesAlternateBetweenTheTwoTracksAndSilencesAndWordsAreListed)
{
    tvk::test::SoundRig rig;
    rig.WriteText("talk/timings.txt", kTimings);
    TalkSystem talk;
    talk.GetPhonemeTrack(0).AddKeyPoint(new MorphKeyPoint);  // emptied by the import
    SimpleListDynamic<WORD_INFO*, 4, 0> words, silences;
    ASSERT_TRUE(talk.ImportPhonemes("talk\\timings.txt", &words, &silences));
    ASSERT_EQ(talk.GetPhonemeTrack(0).GetKeyPointCount(), 2);  // m, SH
    ASSERT_EQ(talk.GetPhonemeTrack(1).GetKeyPointCount(), 1);  // AA
    auto* first = static_cast<MorphKeyPoint*>(talk.GetPhonemeTrack(0).GetKeyPoint(0));
    auto* second = static_cast<MorphKeyPoint*>(talk.GetPhonemeTrack(1).GetKeyPoint(0));
    auto* third = static_cast<MorphKeyPoint*>(talk.GetPhonemeTrack(0).GetKeyPoint(1));
    EXPECT_EQ(first->GetMorphTargetCRC(), CalcStringCRC32("head01p"));
    EXPECT_EQ(first->GetReferenceMeshCRC(), CalcStringCRC32("head"));
    EXPECT_EQ(second->GetMorphTargetCRC(), CalcStringCRC32("head02p"));
    EXPECT_FLOAT_EQ(second->GetStartTime(), 0.2f);
    EXPECT_FLOAT_EQ(second->GetLength(), 0.4f);
    EXPECT_EQ(third->GetMorphTargetCRC(), CalcStringCRC32("head05p"));
    EXPECT_FLOAT_EQ(third->GetStartTime(), 1.0f);
    ASSERT_EQ(silences.GetCount(), 1);
    EXPECT_STREQ(silences[0]->text, "");
    EXPECT_FLOAT_EQ(silences[0]->start, 0.6f);
    EXPECT_FLOAT_EQ(silences[0]->end, 0.7f);
    ASSERT_EQ(words.GetCount(), 2);
    EXPECT_STREQ(words[0]->text, "hello");
    for (WORD_INFO* word : words) delete word;
    for (WORD_INFO* silence : silences) delete silence;

    EXPECT_FALSE(talk.ImportPhonemes("talk\\none.txt", nullptr, nullptr));
    EXPECT_EQ(talk.GetPhonemeTrack(0).GetKeyPointCount(), 0);
}

}  // namespace
