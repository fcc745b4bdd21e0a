// TalkPhonemes.h: the names a talk maps onto the speaker's face, and the reader of the phoneme
// timing text that a lip-sync analysis writes (`tvk::ParsePhonemeText`).
//
// Phonemes and expressions are morph targets of the speaker's "head" mesh: 40 phoneme labels
// share eight mouth shapes, and the nine expressions are "head01e" to "head09e".
//
// The timing text holds records that begin with the keywords "phn", "energy" and "word", found by
// plain substring search. Numbers are runs of decimal digits (whatever lies before them is
// skipped): times in milliseconds, levels in percent. A phoneme record is start, end, level and a
// label; the energy records up to the next phoneme record shape its weight curve; a word record is
// start, end and, one character after the end, the word up to the end of its line.
//
// The reader never looks past the text: a record that the end of the text cuts off (a number or
// label that never comes) ends the reading, is dropped, and makes the result false; every record
// before it is kept. Labels keep 63 characters and words 31; the rest of a longer one is skipped.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/Track.h"

// A word, or a silence (empty text), found by the phoneme import.
struct WORD_INFO {
    static constexpr int TEXT_SIZE = 32;

    char text[TEXT_SIZE] = {};
    float start = 0.0f;
    float end = 0.0f;
};

namespace tvk {

inline constexpr const char* kTalkHeadMesh = "head";
inline constexpr int kTalkExpressionCount = 9;
inline constexpr int kTalkPhonemeCount = 40;

// The expression's name (index 0 to 8), null outside; the index of a name in any case, -1 for
// another name.
const char* TalkExpressionName(int index);
int FindTalkExpression(const char* name);
// "head0<index + 1>e".
void TalkExpressionMorphTarget(int index, char (&out)[16]);
// The mouth shape of a phoneme label (compared exactly); null for a label not in the table.
const char* TalkPhonemeMorphTarget(const char* label);

// One phoneme record with its finished weight curve (times relative to its start, the last point
// (length, 0)).
struct PhonemeRecord {
    static constexpr int LABEL_SIZE = 64;

    float start = 0.0f;
    float end = 0.0f;
    float level = 0.0f;
    char label[LABEL_SIZE] = {};
    std::vector<TIME_POINT> curve;
};

struct PhonemeText {
    std::vector<PhonemeRecord> phonemes;
    std::vector<WORD_INFO> words;
};

// Reads the records of `size` bytes of text (no terminator needed). False when a record was cut
// off by the end of the text; `out` then holds the complete records before it.
bool ParsePhonemeText(const char* text, size_t size, PhonemeText& out);

}  // namespace tvk
