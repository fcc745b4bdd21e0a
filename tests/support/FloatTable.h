// FloatTable: reference tables of floats kept in test sources as base64 text of their
// little-endian bits, so a test compares against the exact values an earlier build gave.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tvk::test {

std::string EncodeFloats(const std::vector<float>& values);
// Characters outside the base64 alphabet are skipped.
std::vector<float> DecodeFloats(const std::string& text);
// A table written by WriteFloatTable, its pieces joined and decoded.
template <size_t N>
std::vector<float> DecodeFloatTable(const char* const (&lines)[N])
{
    std::string text;
    for (const char* line : lines) text += line;
    return DecodeFloats(text);
}
// Writes `text` as a C array of string pieces named `name` under a comment; false when the file
// cannot be written.
bool WriteFloatTable(const char* path, const char* comment, const char* name, const std::string& text);

}  // namespace tvk::test
