#include "dialogue/TalkPhonemes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <strings.h>

namespace tvk {

namespace {

constexpr const char* kExpressionNames[kTalkExpressionCount] = {"Joy",      "Sadness", "Anger", "Disgust", "Surprise",
                                                                 "Fear",     "Scream",  "Eye",   "Pain"};

struct PhonemeShape {
    const char* label;
    const char* target;
};

constexpr PhonemeShape kPhonemes[kTalkPhonemeCount] = {
    {"m", "head01p"},  {"b", "head01p"},  {"p", "head01p"},  {"AA", "head02p"}, {"AO", "head02p"}, {"OW", "head02p"},
    {"AE", "head09p"}, {"EY", "head09p"}, {"AY", "head09p"}, {"h", "head09p"},  {"AW", "head04p"}, {"AH", "head04p"},
    {"n", "head05p"},  {"NG", "head05p"}, {"CH", "head05p"}, {"j", "head05p"},  {"DH", "head05p"}, {"d", "head05p"},
    {"g", "head05p"},  {"t", "head05p"},  {"k", "head05p"},  {"z", "head05p"},  {"ZH", "head05p"}, {"TH", "head05p"},
    {"s", "head05p"},  {"SH", "head05p"}, {"IY", "head09p"}, {"EH", "head09p"}, {"y", "head09p"},  {"IH", "head09p"},
    {"UW", "head07p"}, {"UH", "head07p"}, {"OY", "head07p"}, {"f", "head08p"},  {"v", "head08p"},  {"l", "head09p"},
    {"el", "head09p"}, {"w", "head05p"},  {"r", "head05p"},  {"ER", "head05p"},
};

constexpr float kMilliseconds = 0.001f;
constexpr float kPercent = 0.01f;
// Energy levels closer than this to the last point of a curve extend that point instead.
constexpr float kLevelStep = 0.05f;
// Phonemes shorter than this get a one-point curve when no energy shapes them.
constexpr float kShortPhoneme = 0.3f;
// Digit runs longer than this saturate (no time or level of the text comes near it).
constexpr uint32_t kNumberLimit = 100000000u;

// A reading position that never passes the end of the text.
class TextCursor {
public:
    TextCursor(const char* text, size_t size, size_t at) : m_text(text), m_size(size), m_at(std::min(at, size)) {}

    size_t At() const { return m_at; }

    // Skips everything up to a digit and reads the run of digits; false at the end of the text.
    bool Number(uint32_t& value)
    {
        while (m_at < m_size && !IsDigit(m_text[m_at])) ++m_at;
        if (m_at == m_size) return false;
        value = 0;
        for (; m_at < m_size && IsDigit(m_text[m_at]); ++m_at)
            value = std::min(kNumberLimit, value * 10u + uint32_t(m_text[m_at] - '0'));
        return true;
    }
    // Skips blanks and control characters and reads the run of characters above the space.
    bool Label(char* out, size_t capacity)
    {
        while (m_at < m_size && uint8_t(m_text[m_at]) <= ' ') ++m_at;
        if (m_at == m_size) return false;
        size_t length = 0;
        for (; m_at < m_size && uint8_t(m_text[m_at]) > ' '; ++m_at)
            if (length + 1 < capacity) out[length++] = m_text[m_at];
        out[length] = '\0';
        return true;
    }
    // The rest of the line from one character on (at most capacity - 1 characters kept).
    void LineAfterOne(char* out, size_t capacity)
    {
        m_at = std::min(m_at + 1, m_size);
        size_t length = 0;
        for (; m_at < m_size && m_text[m_at] != '\r' && m_text[m_at] != '\n'; ++m_at)
            if (length + 1 < capacity) out[length++] = m_text[m_at];
        out[length] = '\0';
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    const char* m_text;
    size_t m_size;
    size_t m_at;
};

bool ReadSpan(TextCursor& cursor, float& start, float& end)
{
    uint32_t a = 0, b = 0;
    if (!cursor.Number(a) || !cursor.Number(b)) return false;
    start = float(a) * kMilliseconds;
    end = float(b) * kMilliseconds;
    return true;
}

bool ReadLevel(TextCursor& cursor, float& level)
{
    uint32_t value = 0;
    if (!cursor.Number(value)) return false;
    level = std::min(1.0f, float(value) * kPercent);
    return true;
}

// The energy records in [from, until) shape the curve of `record`; false when one is cut off.
bool ReadEnergy(std::string_view text, size_t from, size_t until, PhonemeRecord& record)
{
    const float length = record.end - record.start;
    for (size_t at = text.find("energy", from); at != std::string_view::npos && at < until;
         at = text.find("energy", at)) {
        TextCursor cursor(text.data(), text.size(), at + 6);
        float start = 0.0f, end = 0.0f, level = 0.0f;
        if (!ReadSpan(cursor, start, end) || !ReadLevel(cursor, level)) return false;
        at = cursor.At();
        // Points stay within the phoneme and in order, so the curve's times never run backwards.
        const float middle = std::clamp((start + end) * 0.5f - record.start, 0.0f, length);
        if (record.curve.empty()) {
            record.curve.emplace_back(middle, level);
        } else if (std::fabs(level - record.curve.back().value) > kLevelStep) {
            record.curve.emplace_back(std::max(middle, record.curve.back().time), level);
        } else {
            TIME_POINT& last = record.curve.back();
            last.time = std::min(length, last.time + std::max(0.0f, end - start) * 0.5f);
        }
    }
    return true;
}

void FinishCurve(PhonemeRecord& record)
{
    const float length = record.end - record.start;
    if (record.curve.empty()) {
        if (length < kShortPhoneme) {
            record.curve.emplace_back(length * 0.5f, record.level);
        } else {
            record.curve.emplace_back(length / 3.0f, record.level);
            record.curve.emplace_back(length - length / 3.0f, record.level);
        }
    }
    record.curve.emplace_back(length, 0.0f);
}

bool ReadPhonemes(std::string_view text, std::vector<PhonemeRecord>& out)
{
    std::vector<size_t> starts;
    for (size_t at = text.find("phn"); at != std::string_view::npos; at = text.find("phn", at + 3)) starts.push_back(at);
    for (size_t i = 0; i < starts.size(); ++i) {
        TextCursor cursor(text.data(), text.size(), starts[i] + 3);
        PhonemeRecord record;
        if (!ReadSpan(cursor, record.start, record.end) || !ReadLevel(cursor, record.level) ||
            !cursor.Label(record.label, sizeof record.label))
            return false;
        // A phoneme that ends before it starts lasts no time (its curve must not run backwards).
        record.end = std::max(record.end, record.start);
        const size_t until = i + 1 < starts.size() ? starts[i + 1] : text.size();
        if (!ReadEnergy(text, cursor.At(), until, record)) return false;
        FinishCurve(record);
        out.push_back(std::move(record));
    }
    return true;
}

bool ReadWords(std::string_view text, std::vector<WORD_INFO>& out)
{
    for (size_t at = text.find("word"); at != std::string_view::npos; at = text.find("word", at)) {
        TextCursor cursor(text.data(), text.size(), at + 4);
        WORD_INFO word;
        if (!ReadSpan(cursor, word.start, word.end)) return false;
        cursor.LineAfterOne(word.text, sizeof word.text);
        at = cursor.At();
        out.push_back(word);
    }
    return true;
}

}  // namespace

const char* TalkExpressionName(int index)
{
    return index >= 0 && index < kTalkExpressionCount ? kExpressionNames[index] : nullptr;
}

int FindTalkExpression(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < kTalkExpressionCount; ++i)
        if (strcasecmp(kExpressionNames[i], name) == 0) return i;
    return -1;
}

void TalkExpressionMorphTarget(int index, char (&out)[16])
{
    std::memcpy(out, "head00e", 8);
    out[5] = char('1' + std::clamp(index, 0, kTalkExpressionCount - 1));
}

const char* TalkPhonemeMorphTarget(const char* label)
{
    if (!label) return nullptr;
    for (const PhonemeShape& shape : kPhonemes)
        if (std::strcmp(shape.label, label) == 0) return shape.target;
    return nullptr;
}

bool ParsePhonemeText(const char* text, size_t size, PhonemeText& out)
{
    const std::string_view view(text ? text : "", text ? size : 0);
    const bool phonemes = ReadPhonemes(view, out.phonemes);
    const bool words = ReadWords(view, out.words);
    return phonemes && words;
}

}  // namespace tvk
