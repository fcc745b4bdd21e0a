// Names and paths from data files and scripts through the string helpers: the word-at-a-time name
// hashes must agree with the bytewise CRC, and the path helpers and conversions must stay inside
// buffers sized for the path.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/CRC32.h"
#include "foundation/CRC32Kernels.h"
#include "foundation/StringUtils.h"
#include "foundation/baseString.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

uint32_t BytewiseCrc(const std::string& text)
{
    return ~tvk::crc32::UpdateBytewise(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The text up to the first zero byte, in a buffer of exactly its size.
    const char* chars = reinterpret_cast<const char*>(data);
    const std::string text = size ? std::string(chars, strnlen(chars, size)) : std::string();
    const size_t length = text.size();

    Require(CalcStringCRC32(text.c_str()) == BytewiseCrc(text));
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    Require(CRC32NoCase(text.c_str()) == BytewiseCrc(upper));

    std::vector<char> path(text.c_str(), text.c_str() + length + 1);
    NormalizePath(path.data());
    Require(std::strlen(path.data()) <= length);
    for (const char* c = path.data(); *c; ++c) Require(*c != '/' && !(*c >= 'A' && *c <= 'Z'));

    std::vector<char> directory(length + 1), name(length + 1), extension(length + 1);
    SplitPath(text.c_str(), directory.data(), name.data(), extension.data());
    Require(std::strlen(directory.data()) + std::strlen(name.data()) + std::strlen(extension.data()) <= length);

    baseString normal(text.c_str());
    NormalizePath(normal);
    Require(normal.length() <= length && std::strstr(normal.c_str(), "\\\\") == nullptr);

    baseString whole(text.c_str()), string_directory, string_name, string_extension;
    SplitPath(whole, string_directory, string_name, string_extension);
    Require(string_directory.length() + string_name.length() + string_extension.length() <= length);
    Require(std::strcmp(string_directory.c_str(), directory.data()) == 0);

    static const char kExtension[] = "luo";
    std::vector<char> renamed(length + sizeof kExtension);
    std::memcpy(renamed.data(), text.c_str(), length + 1);
    ReplaceExtension(renamed.data(), kExtension);

    const std::string round_trip = ConvertString(ConvertString(text.c_str()));
    Require(round_trip == text.substr(0, tvk::kConvertBufferSize - 1));
    return 0;
}
