// Fuzz target: the phoneme timing text of a lip-sync analysis, read from a buffer of exactly the
// input's size (so a read past the text shows) and through the talk system's import. Every curve
// runs forward within its phoneme and ends at (length, 0), texts are terminated in their fields,
// and the imported tracks step through their length.
#include <cstring>
#include <vector>

#include "dialogue/TalkSystem.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    tvk::PhonemeText parsed;
    const bool whole = tvk::ParsePhonemeText(text.data(), text.size(), parsed);
    for (const tvk::PhonemeRecord& record : parsed.phonemes) {
        const float length = record.end - record.start;
        Require(length >= 0.0f && record.level >= 0.0f && record.level <= 1.0f);
        Require(std::memchr(record.label, 0, sizeof record.label) != nullptr);
        Require(!record.curve.empty() && record.curve.back().time == length && record.curve.back().value == 0.0f);
        for (size_t i = 0; i < record.curve.size(); ++i) {
            Require(record.curve[i].time >= 0.0f && record.curve[i].time <= length);
            Require(i == 0 || record.curve[i].time >= record.curve[i - 1].time);
        }
    }
    for (const WORD_INFO& word : parsed.words) Require(std::memchr(word.text, 0, sizeof word.text) != nullptr);

    tvk::test::WriteFuzzInput("phoneme_import", "talk/timings.txt", data, size);
    TalkSystem talk;
    SimpleListDynamic<WORD_INFO*, 4, 0> words, silences;
    Require(talk.ImportPhonemes("talk\\timings.txt", &words, &silences) == whole);
    Require(words.GetCount() == int(parsed.words.size()));
    for (WORD_INFO* word : words) delete word;
    for (WORD_INFO* silence : silences) delete silence;
    for (int i = 0; i <= 8; ++i) talk.SetTime(talk.GetLength() * float(i) / 8.0f);
    return 0;
}
