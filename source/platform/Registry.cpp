/*
 * Each create, open, query or set call takes the lock, reads and parses the whole file afresh,
 * works on that in-memory document and lets it go. A handle carries only a section name and flags,
 * so it sees values written through other handles. Setting a value, or creating a key that does
 * not exist, formats the whole document again and renames it over the old file. A load that fails
 * ends the call before any store.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/PathResolver.h"
#include "platform/Roots.h"

// A handle holds nothing read from the file, only the name to look it up by. `root` marks the two
// static keys, which take no values and are not freed; `writable` is set for keys from
// RegCreateKey and clear for those from RegOpenKey.
struct RegistryKey {
    std::string path;  // the section name: the root's name, then the key's components
    bool root = false;
    bool writable = false;
};

namespace {

RegistryKey g_local_machine{"HKEY_LOCAL_MACHINE", true, true};
RegistryKey g_current_user{"HKEY_CURRENT_USER", true, true};

}  // namespace

RegistryKey* const HKEY_LOCAL_MACHINE = &g_local_machine;
RegistryKey* const HKEY_CURRENT_USER = &g_current_user;

namespace tvk::platform {
namespace {

// A registry file larger than this is not ours; it is neither read nor replaced.
constexpr size_t kMaxFileBytes = 4 << 20;

// Held from the load to the end of the store, so two threads cannot start from the same old
// document and lose one of the changes. It is not recursive; the helpers below run with it held
// and must not take it.
std::mutex g_lock;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Map key for the parser. It must fold exactly as SameName compares, or the parser and the later
// lookups would disagree on which names are duplicates.
std::string RegistryFolded(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), Fold);
    return folded;
}

bool SameName(std::string_view a, std::string_view b)
{
    // The size test comes first because std::equal takes its length from `a` alone and would read
    // past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

bool StartsWithKey(std::string_view name, std::string_view key)
{
    // True for strict subkeys only. The separator test keeps "A\Foobar" from counting as a subkey
    // of "A\Foo", and the size test before it keeps the index in range.
    return name.size() > key.size() && name[key.size()] == '\\' && SameName(name.substr(0, key.size()), key);
}

std::string_view Trim(std::string_view text)
{
    // Counting '\r' as blank lets files with CRLF line ends parse.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool HasControlCharacters(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control characters.
    return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
}

// A value name that reads back as itself from its line.
bool IsValueName(std::string_view name)
{
    // An '=' would end the name early, outer blanks would be trimmed off, and a leading '[', ';'
    // or '#' would turn the line into a header or a comment.
    return !name.empty() && !HasControlCharacters(name) && name.find('=') == std::string_view::npos &&
           Trim(name) == name && name.front() != '[' && name.front() != ';' && name.front() != '#';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = Fold(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Appends one byte per two-digit item: "01, ff" gives 1 and 255. Empty text is a valid value of no
// bytes, but "01," fails because the item after the comma is empty.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes)
{
    text = Trim(text);
    if (text.empty()) return true;
    for (;;) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0) return false;
        bytes.push_back(uint8_t(HexDigit(item[0]) * 16 + HexDigit(item[1])));
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// The prefix, matched with case, picks the type. On false `value` may be partly filled, so the
// caller has to discard it.
bool ParseValue(std::string_view text, RegistryValue& value)
{
    if (text.starts_with("dword:")) {
        const std::string_view digits = text.substr(6);
        // Eight digits fill 32 bits exactly, so the multiplication below cannot overflow.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t number = 0;
        for (char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0) return false;
            number = number * 16 + uint32_t(digit);
        }
        value.type = REG_DWORD;
        // Lowest byte first, whatever the machine: "dword:00000102" becomes 02 01 00 00.
        // FormatRegistryText puts the number together in the same order.
        value.data = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
        return true;
    }
    if (text.starts_with("hex:")) {
        value.type = REG_BINARY;
        return ParseHexBytes(text.substr(4), value.data);
    }
    if (text.starts_with("hex(")) {
        const size_t close = text.find("):");
        if (close == std::string_view::npos || close == 4 || close > 12) return false;
        uint64_t type = 0;
        for (char c : text.substr(4, close - 4)) {
            if (c < '0' || c > '9') return false;
            type = type * 10 + uint64_t(c - '0');
        }
        if (type > UINT32_MAX) return false;
        value.type = uint32_t(type);
        return ParseHexBytes(text.substr(close + 2), value.data);
    }
    // The size test keeps a lone quote from serving as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        value.type = REG_SZ;
        std::string_view body = text.substr(1, text.size() - 2);
        for (size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (c == '"') return false;
            if (c == '\\') {
                // A backslash must be followed by another backslash or a quote; anything else, or
                // a backslash at the very end of the body, makes the whole value invalid.
                if (i + 1 >= body.size() || (body[i + 1] != '\\' && body[i + 1] != '"')) return false;
                c = body[++i];
            }
            value.data.push_back(uint8_t(c));
        }
        // The file does not show the terminator, so it is added here; an empty quoted string
        // becomes one zero byte.
        value.data.push_back(0);
        return true;
    }
    return false;
}

// The result points into the vector and is good only until sections are added.
RegistrySection* FindSection(std::vector<RegistrySection>& sections, std::string_view name)
{
    for (RegistrySection& section : sections) {
        if (SameName(section.name, name)) return &section;
    }
    return nullptr;
}

RegistryValue* FindValue(RegistrySection& section, std::string_view name)
{
    for (RegistryValue& value : section.values) {
        if (SameName(value.name, name)) return &value;
    }
    return nullptr;
}

// A key needs no section of its own: with only [HKEY_CURRENT_USER\A\B] in the file,
// HKEY_CURRENT_USER\A exists too.
bool KeyExists(const std::vector<RegistrySection>& sections, std::string_view key)
{
    return std::any_of(sections.begin(), sections.end(), [&](const RegistrySection& section) {
        return SameName(section.name, key) || StartsWithKey(section.name, key);
    });
}

std::string FilePath() { return UserRoot() + "/" + kRegistryFileName; }

// The document of the file; a missing file is an empty document. False when the file exists but
// cannot be read (or is too large to be ours).
bool Load(std::vector<RegistrySection>& sections)
{
    sections.clear();
    const int fd = ::open(FilePath().c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as an empty document. Any other error must fail, or the next store would
    // replace a file whose contents were never seen.
    if (fd < 0) return errno == ENOENT;
    std::string text;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        // The sign is tested before the cast to size_t, and the limit before the append, so `text`
        // never grows beyond it.
        if (n < 0 || text.size() + size_t(n) > kMaxFileBytes) {
            ok = false;
            break;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    if (ok) sections = ParseRegistryText(text);
    return ok;
}

// write() may take only part of the data, so the loop goes on from `done`. A result of 0 counts as
// failure, since retrying it could loop forever.
bool WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Replaces the file with the document: a temporary file beside it, flushed and renamed over it.
bool Store(const std::vector<RegistrySection>& sections)
{
    const std::string root = UserRoot();
    std::error_code error;
    // The error is not looked at: if the folder is still not there, the open below fails.
    std::filesystem::create_directories(root, error);
    // In the same folder as the target, so the rename stays within one file system. The prefix
    // hides the file from PathResolver, and the fixed name suffices because callers hold g_lock.
    const std::string temp = root + "/" + std::string(kTemporaryFilePrefix) + kRegistryFileName;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, FormatRegistryText(sections));
    // The call stands left of `&& ok` so that it runs even after a failed write; the same order
    // below makes sure the descriptor is closed. Flushing before the rename keeps a crash from
    // leaving the new name on incomplete data.
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), FilePath().c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    // The file was made without PathResolver, so its cached listing must be told. This is done on
    // failure too, as the temporary file may have come and gone.
    PathResolver::DirectoryChanged(root);
    return ok;
}

// The section name of a key below a root; empty when the path is not a valid key path.
std::string KeyName(HKEY root, const char* path)
{
    // Only the two root keys are accepted, so a path cannot be relative to an opened key.
    // "SOFTWARE\Quendrel" under HKEY_CURRENT_USER gives "HKEY_CURRENT_USER\SOFTWARE\Quendrel".
    if (!root || !root->root || !path || !*path) return {};
    const std::string_view text(path);
    // A separator at either end or a doubled one would mean an empty component; a line break would
    // split the section header in the file.
    if (HasControlCharacters(text) || text.front() == '\\' || text.back() == '\\' ||
        text.find("\\\\") != std::string_view::npos) {
        return {};
    }
    return root->path + "\\" + std::string(text);
}

// The caller owns the new handle and gives it back through RegCloseKey.
HKEY NewKey(std::string path, bool writable)
{
    return new RegistryKey{std::move(path), false, writable};
}

}  // namespace

std::vector<RegistrySection> ParseRegistryText(std::string_view text)
{
    // Names are matched through maps of their folded forms, so a large file parses in linear time.
    std::vector<RegistrySection> sections;
    std::unordered_map<std::string, size_t> section_index;
    // value_index[i] belongs to sections[i], so both grow together. The maps hold positions, not
    // pointers, because the vectors move their elements as they grow.
    std::vector<std::unordered_map<std::string, size_t>> value_index;
    size_t current = SIZE_MAX;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Cleared before the header is checked, so values below a malformed header are skipped
            // instead of landing in the section before it.
            current = SIZE_MAX;
            if (line.size() < 3 || line.back() != ']') continue;
            const std::string_view name = line.substr(1, line.size() - 2);
            if (HasControlCharacters(name)) continue;
            // A header that repeats an earlier name, in any case, continues that section and keeps
            // its first spelling.
            const auto [it, added] = section_index.try_emplace(RegistryFolded(name), sections.size());
            if (added) {
                sections.push_back(RegistrySection{std::string(name), {}});
                value_index.emplace_back();
            }
            current = it->second;
            continue;
        }
        // Split at the first '=', so the value's text may itself contain more of them.
        const size_t equals = line.find('=');
        if (current == SIZE_MAX || equals == std::string_view::npos) continue;
        const std::string_view name = Trim(line.substr(0, equals));
        RegistryValue value;
        if (!IsValueName(name) || !ParseValue(Trim(line.substr(equals + 1)), value)) continue;
        value.name = std::string(name);
        std::vector<RegistryValue>& values = sections[current].values;
        // The last of several equal names wins but keeps the first one's place: "Volume=dword:1"
        // then "volume=dword:2" leaves one value, spelled "volume", holding 2.
        const auto [it, added] = value_index[current].try_emplace(RegistryFolded(name), values.size());
        if (added) values.push_back(std::move(value));
        else values[it->second] = std::move(value);
    }
    return sections;
}

// Sections and values come out in document order. Comment lines are not part of the document, so
// storing a file drops them.
std::string FormatRegistryText(const std::vector<RegistrySection>& sections)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const RegistrySection& section : sections) {
        if (!text.empty()) text += '\n';
        text += '[' + section.name + "]\n";
        for (const RegistryValue& value : section.values) {
            text += value.name + '=';
            // The dword form reads back as four bytes, so a REG_DWORD of another size takes the
            // numbered hex form below.
            if (value.type == REG_DWORD && value.data.size() == 4) {
                const uint32_t number = uint32_t(value.data[0]) | uint32_t(value.data[1]) << 8 |
                                        uint32_t(value.data[2]) << 16 | uint32_t(value.data[3]) << 24;
                text += "dword:";
                for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(number >> shift) & 0xF];
            } else if (value.type == REG_SZ && !value.data.empty() && value.data.back() == 0 &&
                       std::find(value.data.begin(), value.data.end() - 1, 0) == value.data.end() - 1 &&
                       std::none_of(value.data.begin(), value.data.end() - 1, [](uint8_t c) { return c < 0x20 || c == 0x7F; })) {
                // Reached only when the sole NUL is the last byte and no control character
                // precedes it. The NUL is left out here, as ParseValue adds it again.
                text += '"';
                for (auto it = value.data.begin(); it != value.data.end() - 1; ++it) {
                    if (*it == '"' || *it == '\\') text += '\\';
                    text += char(*it);
                }
                text += '"';
            } else {
                // Binary, any other type, and text or numbers that the forms above cannot carry.
                text += value.type == REG_BINARY ? std::string("hex:") : "hex(" + std::to_string(value.type) + "):";
                for (size_t i = 0; i < value.data.size(); ++i) {
                    if (i) text += ',';
                    text += kHex[value.data[i] >> 4];
                    text += kHex[value.data[i] & 0xF];
                }
            }
            text += '\n';
        }
    }
    return text;
}

bool RegCreateKey(HKEY root, const char* path, HKEY* key)
{
    const std::string name = KeyName(root, path);
    if (name.empty()) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<RegistrySection> sections;
    if (!Load(sections)) return false;
    // Nothing is written when the key exists already, even if only through a subkey.
    if (!KeyExists(sections, name)) {
        sections.push_back(RegistrySection{name, {}});
        if (!Store(sections)) return false;
    }
    // `key` may be null when the caller only wants the key to exist.
    if (key) *key = NewKey(name, true);
    return true;
}

bool RegOpenKey(HKEY root, const char* path, HKEY* key)
{
    const std::string name = KeyName(root, path);
    if (name.empty()) return false;
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<RegistrySection> sections;
    if (!Load(sections) || !KeyExists(sections, name)) return false;
    if (key) *key = NewKey(name, false);
    return true;
}

void RegCloseKey(HKEY key)
{
    // Needs no lock, as a handle shares nothing with the document. The handle must not be used or
    // closed again afterwards.
    if (key && !key->root) delete key;
}

RegResult RegQueryValue(HKEY key, const char* name, uint32_t* type, void* data, uint32_t* size)
{
    // A buffer without `size` is refused, because its length would be unknown.
    if (!key || key->root || !name || (data && !size)) return RegResult::Failed;
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<RegistrySection> sections;
    if (!Load(sections)) return RegResult::Failed;
    // The section can be absent although the handle is valid: the key may exist only through a
    // subkey, or the file may have changed since. Both give NotFound.
    RegistrySection* section = FindSection(sections, key->path);
    RegistryValue* value = section ? FindValue(*section, name) : nullptr;
    if (!value) return RegResult::NotFound;
    const uint32_t needed = uint32_t(value->data.size());
    if (type) *type = value->type;
    // The type is already set at this point and the buffer stays untouched. The text "eng" needs 4
    // bytes with its NUL, so a buffer of 3 gets MoreData and a `size` of 4.
    if (data && *size < needed) {
        *size = needed;
        return RegResult::MoreData;
    }
    if (data && needed) std::memcpy(data, value->data.data(), needed);
    if (size) *size = needed;
    return RegResult::Ok;
}

RegResult RegSetValue(HKEY key, const char* name, uint32_t type, const void* data, uint32_t size)
{
    // A name that would not read back from its line is refused here, before anything is loaded.
    if (!key || key->root || !key->writable || !name || !IsValueName(name) || (size && !data)) return RegResult::Failed;
    RegistryValue value;
    value.name = name;
    value.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (type == REG_SZ) {
        // The search stops at `size`, so text without a NUL is taken whole. The five bytes "ab",
        // NUL, "cd" are stored as "ab" and one NUL; null data of size 0 becomes an empty string.
        const uint32_t length = bytes ? uint32_t(std::find(bytes, bytes + size, 0) - bytes) : 0;
        value.data.assign(bytes, bytes + length);
        value.data.push_back(0);
    } else if (size) {
        value.data.assign(bytes, bytes + size);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<RegistrySection> sections;
    if (!Load(sections)) return RegResult::Failed;
    RegistrySection* section = FindSection(sections, key->path);
    // Gives the key its own section when it existed only through a subkey or its section has gone
    // from the file.
    if (!section) section = &sections.emplace_back(RegistrySection{key->path, {}});
    // Replacing a value also takes over the caller's spelling of its name.
    if (RegistryValue* existing = FindValue(*section, name)) *existing = std::move(value);
    else section->values.push_back(std::move(value));
    return Store(sections) ? RegResult::Ok : RegResult::Failed;
}

}  // namespace tvk::platform
