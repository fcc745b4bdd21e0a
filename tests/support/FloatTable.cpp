/*
 * Carries floats through base64 text bit for bit, so infinities, NaN payloads and negative zero
 * survive. Encoding fixes the byte order as little-endian before grouping by threes, and decoding
 * undoes both steps, so tables do not depend on the host. The writer only splits finished text
 * into C string literals.
 */
#include "support/FloatTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tvk::test {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string EncodeFloats(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int k = 0; k < 4; ++k) bytes[i * 4 + size_t(k)] = char(bits >> (8 * k));
    }
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) group = group << 8 | (i + k < bytes.size() ? uint8_t(bytes[i + k]) : 0u);
        // A short last group is padded: 1.0f is the bytes 00 00 80 3F, giving "AACA" and then
        // "Pw==" for the lone 3F.
        for (size_t k = 0; k < 4; ++k)
            text += i + k <= bytes.size() ? kBase64[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

std::vector<float> DecodeFloats(const std::string& text)
{
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const char* at = std::strchr(kBase64, c);
        // strchr also finds the terminator, so a zero character needs its own test or it would
        // count as index 64.
        if (c == '=' || !at || c == '\0') continue;
        group = group << 6 | uint32_t(at - kBase64);
        if (++count % 4 == 0) {
            bytes.insert(bytes.end(), {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)});
            group = 0;
        }
    }
    // Two left-over characters hold 12 bits, one byte and 4 padding bits; three hold 18, two bytes
    // and 2 padding bits.
    if (count % 4 == 2) bytes.push_back(uint8_t(group >> 4));
    if (count % 4 == 3) bytes.insert(bytes.end(), {uint8_t(group >> 10), uint8_t(group >> 2)});
    std::vector<float> values(bytes.size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= uint32_t(bytes[i * 4 + size_t(k)]) << (8 * k);
        std::memcpy(&values[i], &bits, 4);
    }
    return values;
}

bool WriteFloatTable(const char* path, const char* comment, const char* name, const std::string& text)
{
    FILE* file = std::fopen(path, "w");
    if (!file) return false;
    bool written = std::fprintf(file, "// %s\nconst char* const %s[] = {\n", comment, name) > 0;
    for (size_t i = 0; written && i < text.size(); i += 100)
        written = std::fprintf(file, "    \"%s\",\n", text.substr(i, 100).c_str()) > 0;
    written = written && std::fprintf(file, "};\n") > 0;
    // fclose runs even after a failed write, and its own result counts because buffered text may
    // only reach the disk here.
    return std::fclose(file) == 0 && written;
}

}  // namespace tvk::test
