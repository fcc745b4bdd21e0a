/*
 * Builds text libraries from a line-based source. ParseTextLibrarySource turns lines of key, name
 * and text into entries, refusing duplicates and malformed text. WriteTextLibrary then lays the
 * entries out as the binary image that TextDatabase loads. The two meet in the entry list alone,
 * so entries made elsewhere reach the writer without the parser's checks.
 */
#include "files/TextLibraryWriter.h"

#include <cstring>
#include <limits>
#include <set>

#include "base/ByteOrder.h"

namespace tvk {

namespace {

constexpr uint32_t kLibraryHeaderSize = 20;
constexpr uint32_t kRecordSize = 8;
// Lookups by name answer this value for "not found", so it cannot serve as a key.
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string LineError(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// Works on bytes before the UTF-8 conversion. That is sound because the bytes of a multi-byte
// character are all 0x80 or above and cannot be mistaken for a backslash.
bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

// Aims at about four entries per bucket, rounding up: 9 entries give (9 + 3) / 4 = 3 buckets. The
// result is at least 1, as the modulo in the writer needs.
uint32_t DefaultTextBuckets(size_t entries) { return entries < 4 ? 1 : uint32_t((entries + 3) / 4); }

// On failure out keeps the characters converted so far, so callers must go by the answer.
bool Utf8ToUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = uint8_t(text[i]);
        uint32_t code = 0;
        size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses characters written longer than necessary, such as C0 80 for 0, as well as values
        // above the Unicode range and lone surrogates.
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        if (code >= 0x10000) {
            // Splits the value into a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its upper
            // bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += length;
    }
    return true;
}

std::vector<uint8_t> WriteTextLibrary(const std::vector<TextLibraryEntry>& entries, uint32_t bucket_count)
{
    const uint32_t buckets = bucket_count ? bucket_count : DefaultTextBuckets(entries.size());
    std::vector<std::vector<const TextLibraryEntry*>> byBucket(buckets);
    // The buckets point into entries, which must not change while the image is written. Input
    // order is kept within a bucket, and duplicate keys are not looked for.
    for (const TextLibraryEntry& entry : entries) byBucket[entry.key % buckets].push_back(&entry);

    // Sizes first, so that every offset is known when the records are written.
    uint64_t items_at = uint64_t(buckets) * kRecordSize;
    // Offsets count from the start of the table block, without the header. One bucket and two
    // entries put the items at 8 and the texts at 24; if the first text is "Hi", it takes 6 bytes
    // and the second starts at 30.
    uint64_t texts_at = items_at + uint64_t(entries.size()) * kRecordSize;
    uint64_t table_size = texts_at;
    uint64_t names_size = 0;
    for (const TextLibraryEntry& entry : entries) {
        table_size += 2 * (uint64_t(entry.text.size()) + 1);
        names_size += kRecordSize + entry.name.size() + 1;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    // The 32-bit offsets and casts below depend on this limit. An empty vector reports an image
    // that is too large.
    if (kLibraryHeaderSize + table_size + names_size > kMax) return {};

    ByteWriter out;
    out.bytes("TLIB", 4);
    out.u32(0);
    out.u32(buckets);
    out.u32(uint32_t(table_size));
    out.u32(uint32_t(names_size));
    uint32_t item = uint32_t(items_at);
    for (const auto& bucket : byBucket) {
        out.u32(bucket.empty() ? 0 : item);
        out.u32(uint32_t(bucket.size()));
        item += uint32_t(bucket.size()) * kRecordSize;
    }
    uint32_t text = uint32_t(texts_at);
    // This loop assigns text offsets by running total. The loops for texts and names must walk
    // buckets and entries in the same order, or keys would lead to the wrong text or name.
    for (const auto& bucket : byBucket) {
        for (const TextLibraryEntry* entry : bucket) {
            out.u32(entry->key);
            out.u32(text);
            text += 2 * (uint32_t(entry->text.size()) + 1);
        }
    }
    for (const auto& bucket : byBucket) {
        for (const TextLibraryEntry* entry : bucket) {
            for (char16_t c : entry->text) out.u16(uint16_t(c));
            out.u16(0);
        }
    }
    for (const auto& bucket : byBucket) {
        for (const TextLibraryEntry* entry : bucket) {
            for (uint32_t i = 0; i < kRecordSize; ++i) out.u8(0);
            // One byte more than the name's length brings its terminator along. A name with a NUL
            // inside would shift the records behind it for the loader.
            out.bytes(entry->name.c_str(), entry->name.size() + 1);
        }
    }
    return std::move(out.buffer());
}

// Blank lines and lines starting with '#' are skipped but still counted for error messages. On
// failure, entries holds the lines accepted before the bad one.
bool ParseTextLibrarySource(std::string_view source, std::vector<TextLibraryEntry>& entries, std::string& error)
{
    entries.clear();
    std::set<uint32_t> keys;
    std::set<std::string> names;
    size_t line_number = 0;
    while (!source.empty()) {
        size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        // A last line without a newline is still parsed, after which the empty view ends the loop.
        source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t at = 0;
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size() || line[at] == '#') continue;

        uint64_t key = 0;
        size_t digits = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && key < kNoKey) key = key * 10 + uint32_t(line[at++] - '0');
        // The digit loop stops once the key reaches the limit, so a long run of digits cannot
        // overflow 64 bits. 4294967294 is the largest key accepted, and "12x" fails because a
        // blank or the line's end must follow the digits.
        if (at == digits || key >= kNoKey || (at < line.size() && !IsBlank(line[at]))) {
            error = LineError(line_number, "the key must be a decimal number below 4294967295");
            return false;
        }
        while (at < line.size() && IsBlank(line[at])) ++at;
        size_t name_start = at;
        while (at < line.size() && IsNameChar(line[at])) ++at;
        if (at == name_start || (at < line.size() && !IsBlank(line[at]))) {
            error = LineError(line_number, "the name must be letters, digits and '_'");
            return false;
        }
        std::string name(line.substr(name_start, at - name_start));
        while (at < line.size() && IsBlank(line[at])) ++at;
        std::string text;
        TextLibraryEntry entry;
        // The text runs to the end of the line, trailing blanks included, and may be empty.
        if (!Unescape(line.substr(at), text)) {
            error = LineError(line_number, "unknown escape (only \\n, \\t and \\\\)");
            return false;
        }
        if (!Utf8ToUtf16(text, entry.text)) {
            error = LineError(line_number, "the text is not valid UTF-8");
            return false;
        }
        if (!keys.insert(uint32_t(key)).second) {
            error = LineError(line_number, "key " + std::to_string(key) + " is given twice");
            return false;
        }
        // A repeated name would make the lookup from name to key ambiguous. The comparison
        // respects case, as the loader's does.
        if (!names.insert(name).second) {
            error = LineError(line_number, "name " + name + " is given twice");
            return false;
        }
        entry.key = uint32_t(key);
        entry.name = std::move(name);
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace tvk
