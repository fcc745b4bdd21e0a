// Registry.h: the settings registry, kept in one INI file in the user root ("registry.ini").
//
// The engine stores a few machine settings in a registry of keys and typed values, opened under a
// root key (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER). Here every key is a section of one text file
// in the user root (platform/Roots.h), named by its full path; nothing is ever written anywhere
// else. The file, one value a line:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Quendrel\Tarnmire]
//   Language=dword:00000000          REG_DWORD: 1 to 8 hexadecimal digits
//   Folder="eng \"main\" \\ copy"    REG_SZ: quoted, with \" and \\ as the only escapes
//   Blob=hex:01,ff,00                REG_BINARY: comma-separated bytes, possibly none
//   Other=hex(7):61,00,00            any other type by its number
//
// Names of keys and values compare without regard to ASCII case. Lines that are blank or start
// with ';' or '#' are comments; a line that is none of the above, and a value before the first
// section, is ignored (and dropped when the file is next written). A key exists when its section
// or a section of one of its subkeys does. The file is replaced whole on every change (a temporary
// file renamed over it), so a crash never leaves it half-written; a file that cannot be read is
// never replaced.
//
// `RegCreateKey` makes a missing key (writing the file); `RegOpenKey` only opens an existing key,
// read-only, and never creates the key or the file. Key paths are components separated by '\',
// none empty. All functions are thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RegistryKey;
using HKEY = RegistryKey*;

// The root keys.
extern RegistryKey* const HKEY_LOCAL_MACHINE;
extern RegistryKey* const HKEY_CURRENT_USER;

// Value types.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

namespace tvk::platform {

inline constexpr const char* kRegistryFileName = "registry.ini";

// Opens the key at `path` under `root`, creating it when missing; false when the path is not a
// valid key path or the file cannot be read or written.
bool RegCreateKey(HKEY root, const char* path, HKEY* key);
// Opens an existing key for reading; false when it does not exist.
bool RegOpenKey(HKEY root, const char* path, HKEY* key);
// Closes a key from RegCreateKey or RegOpenKey (null and the roots are ignored).
void RegCloseKey(HKEY key);

enum class RegResult {
    Ok,
    NotFound,  // no such value (or the key went away)
    MoreData,  // the buffer is too small; `size` holds the size needed
    Failed,    // bad arguments, an unreadable file, or a write that did not reach the disk
};

// Reads a value: `size` is the buffer's size on the way in and the value's size on the way out;
// `type` and `data` may be null (to learn the type or the size). REG_SZ data ends with its NUL.
RegResult RegQueryValue(HKEY key, const char* name, uint32_t* type, void* data, uint32_t* size);
// Writes a value (REG_SZ data is taken up to its first NUL); Failed on a key opened read-only.
RegResult RegSetValue(HKEY key, const char* name, uint32_t type, const void* data, uint32_t size);

// The file's contents as a document (parsing never fails: what does not parse is left out).
struct RegistryValue {
    std::string name;
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};
struct RegistrySection {
    std::string name;
    std::vector<RegistryValue> values;
};
std::vector<RegistrySection> ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const std::vector<RegistrySection>& sections);

}  // namespace tvk::platform
