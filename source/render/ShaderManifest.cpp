/*
 * Turns a text manifest and its GLSL sources into sixteen ".shd" files, one for each layout of
 * stage, shader model, quality and shadow support. Load parses the manifest into entries that hold
 * their compacted source, defines and part of the prelude. BuildTables, which needs a successful
 * Load first, expands the entries whose file patterns match a layout into table slots and program
 * texts. BuildShaderFiles runs both, compiles the programs if given a device, and writes the
 * packed tables.
 */
#include "render/ShaderManifest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/gfx/Device.h"
#include "render/ShaderFile.h"
#include "render/ShaderIndex.h"

namespace fs = std::filesystem;

namespace tvk {
namespace {

const auto& kFamilyNames = ShaderFileLimits::kFamilyNames;
const auto& kVertexCapacity = ShaderFileLimits::kVertexCapacity;
const auto& kPixelCapacity = ShaderFileLimits::kPixelCapacity;
constexpr size_t kMaxSourceBytes = 1u << 20;

// Matches the whole text, with '*' standing for any run of characters, even none. The star first
// tries to match nothing, then swallows one character and tries again: "ps_*_3h" matches
// "ps_pc_nv_3h" once the star has taken "pc_nv".
bool GlobMatch(const char* pattern, const char* text)
{
    if (*pattern == '\0') return *text == '\0';
    if (*pattern == '*') return GlobMatch(pattern + 1, text) || (*text && GlobMatch(pattern, text + 1));
    return *text && *pattern == *text && GlobMatch(pattern + 1, text + 1);
}

std::string LineError(const std::string& path, int line, const std::string& what)
{
    return path + ":" + std::to_string(line) + ": " + what;
}

bool ParseIndex(const std::string& text, uint32_t& value)
{
    // At most six digits, so the value stays below 1000000 and neither the sum here nor the
    // callers' range loops can wrap.
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    return true;
}

// Drops line comments, indentation and blank lines (GLSL has no string literals, so "//" always
// starts a comment).
std::string Compact(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const size_t comment = line.find("//"); comment != std::string::npos) line.erase(comment);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const size_t last = line.find_last_not_of(" \t\r");
        out.append(line, first, last - first + 1);
        // Every kept line ends in a newline, even the last of a file without one, so preludes and
        // sources can be joined end to end.
        out += '\n';
    }
    return out;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// "0-3,10": the values listed; false on anything else or more than 4096 values.
bool ParseList(const std::string& text, std::vector<uint32_t>& values)
{
    values.clear();
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        // Without a dash the part is both ends of its range. The size test below leaves out the
        // range's last value, hence its >=: "0-4095" gives 0 + 4095 and passes with 4096 values,
        // "0-4096" fails.
        const size_t dash = part.find('-');
        uint32_t first = 0, last = 0;
        if (!ParseIndex(part.substr(0, dash), first) ||
            !ParseIndex(dash == std::string::npos ? part : part.substr(dash + 1), last) || last < first ||
            values.size() + (last - first) >= 4096)
            return false;
        for (uint32_t v = first; v <= last; ++v) values.push_back(v);
    }
    return !values.empty();
}

bool ReadSource(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream body;
    body << file.rdbuf();
    text = body.str();
    return file && text.size() <= kMaxSourceBytes && text.find('\0') == std::string::npos;
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old file as it was. The inner block closes the stream before the rename, which some
// platforms refuse for an open file.
bool WriteReplacing(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Pushes buffered bytes out now, so that a full disk shows in the test below and not
        // unnoticed in the destructor.
        out.flush();
        if (!out) {
            error = path.string() + ": cannot be written";
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code code;
    fs::rename(temporary, path, code);
    if (code) {
        error = path.string() + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

}  // namespace

// Builds the list on first use and returns the same one afterwards. The four vertex layouts have
// models 2 and 3 with qualities 1 (l) and 2 (h). The twelve pixel layouts add quality 0 (n) and an
// nv or ati part, of which nv sets hardwareShadow: ps_pc_nv_2n has it, ps_pc_ati_3h does not.
const std::vector<ShaderFileLayout>& ShaderFileLayouts()
{
    static const std::vector<ShaderFileLayout> files = [] {
        std::vector<ShaderFileLayout> list;
        for (uint32_t model : {2u, 3u})
            for (uint32_t quality : {1u, 2u})
                list.push_back({"vs_pc_" + std::to_string(model) + (quality == 1 ? "l" : "h"), false, model, quality, false});
        for (bool hardware : {true, false})
            for (uint32_t model : {2u, 3u})
                for (uint32_t quality : {0u, 1u, 2u})
                    list.push_back({std::string("ps_pc_") + (hardware ? "nv_" : "ati_") + std::to_string(model) +
                                        "nlh"[quality],
                                    true, model, quality, hardware});
        return list;
    }();
    return files;
}

// Uses the text twice: numeric defines go into m_names for ParseBits, and the compacted lines are
// appended to m_prelude, so several preludes add up. A name defined again takes the later number.
bool ShaderManifest::ParsePrelude(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string hash, name, value;
        if (!(words >> hash >> name >> value) || hash != "#define") continue;
        char* end = nullptr;
        const unsigned long number = std::strtoul(value.c_str(), &end, 0);
        // The number must use up the whole word: 0x8 is stored as 8, while 0.025 stops at the
        // point and stays out of m_names, though its line is still kept in m_prelude.
        if (end && *end == '\0' && number <= 0xFFFFFFFFul) m_names[name] = uint32_t(number);
    }
    m_prelude += Compact(text);
    return true;
}

// ORs together terms split at '|', each a prelude name or a number: TVK_KEY_ZPASS|0x8 gives
// 0x20008 when a prelude defines the name as 0x20000. Names are looked up at once, so the prelude
// line has to stand above the entries that use them.
bool ShaderManifest::ParseBits(const std::string& text, uint32_t& value, std::string& what) const
{
    value = 0;
    std::istringstream terms(text);
    bool any = false;
    for (std::string term; std::getline(terms, term, '|');) {
        any = true;
        if (const auto named = m_names.find(term); named != m_names.end()) {
            value |= named->second;
            continue;
        }
        char* end = nullptr;
        const unsigned long number = term.empty() ? 0 : std::strtoul(term.c_str(), &end, 0);
        if (term.empty() || !(term[0] >= '0' && term[0] <= '9') || *end != '\0' || number > 0xFFFFFFFFul) {
            what = "unknown name \"" + term + "\"";
            return false;
        }
        value |= uint32_t(number);
    }
    if (!any) what = "no bits in \"" + text + "\"";
    return any;
}

// Reads one name=value word into the entry. "key" holds the fixed bits and, after a '+', the
// optional ones; "extra" lists values ORed into vertex indices; "uses" masks the key bits that the
// program text gets to see.
bool ShaderManifest::ParseKeyWord(const std::string& word, Entry& entry, std::string& what) const
{
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals), value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (name == "key") {
        const size_t plus = value.find('+');
        if (!ParseBits(value.substr(0, plus), entry.fixed, what)) return false;
        if (plus != std::string::npos && !ParseBits(value.substr(plus + 1), entry.optional, what)) return false;
        entry.optional &= 0xFFFF;
        // Every subset of the optional bits is a key: keep the count of programs bounded.
        uint32_t bits = 0;
        // Each round clears the lowest set bit, so the rounds count the optional bits; 12 of them
        // already mean 4096 keys.
        for (uint32_t v = entry.optional; v; v &= v - 1) ++bits;
        if (bits > 12) {
            what = "more than 12 optional key bits";
            return false;
        }
        entry.byKey = true;
        return true;
    }
    if (name == "extra") {
        if (ParseList(value, entry.extras)) return true;
        what = "bad extra list \"" + value + "\"";
        return false;
    }
    if (name == "uses") return ParseBits(value, entry.uses, what);
    what = "unknown word \"" + word + "\"";
    return false;
}

// Parses line by line: '#' starts a comment, a bracket line replaces the file patterns for the
// entries below it, "prelude" adds a prelude, and other lines are entries that begin with a family
// name. The first bad line ends the load with its number in the error; entries parsed before it
// stay in m_entries.
bool ShaderManifest::Load(const std::string& path, std::string& error)
{
    m_entries.clear();
    m_prelude.clear();
    m_names.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    std::map<std::string, std::string> sources;
    std::vector<std::string> globs;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::string first;
        if (!(words >> first)) continue;
        if (first.front() == '[') {
            globs.clear();
            std::string rest = text.substr(text.find('[') + 1);
            const size_t close = rest.find(']');
            if (close == std::string::npos) {
                error = LineError(path, line, "']' missing");
                return false;
            }
            std::istringstream names(rest.substr(0, close));
            for (std::string glob; names >> glob;) globs.push_back(glob);
            if (globs.empty()) {
                error = LineError(path, line, "no file names");
                return false;
            }
            continue;
        }
        if (first == "prelude") {
            std::string name, text;
            if (!(words >> name) || !ReadSource(folder / name, text)) {
                error = LineError(path, line, name + ": cannot be read as a prelude");
                return false;
            }
            ParsePrelude(text);
            continue;
        }
        if (globs.empty()) {
            error = LineError(path, line, "an entry before any [files] line");
            return false;
        }
        Entry entry;
        entry.line = line;
        entry.globs = globs;
        entry.family = ShaderFileLimits::kTableCount;
        for (uint32_t f = 0; f < ShaderFileLimits::kTableCount; ++f)
            if (first == kFamilyNames[f]) entry.family = f;
        if (entry.family == ShaderFileLimits::kTableCount) {
            error = LineError(path, line, "unknown family \"" + first + "\"");
            return false;
        }
        std::string range, source;
        if (!(words >> range)) {
            error = LineError(path, line, "expected FAMILY INDEX SOURCE");
            return false;
        }
        // The words after "key=" may come in any order, and the first one without '=' is taken as
        // the source, so a source name cannot contain that character.
        if (range.rfind("key=", 0) == 0) {
            std::string what;
            for (std::string word = range;; ) {
                if (!ParseKeyWord(word, entry, what)) {
                    error = LineError(path, line, what);
                    return false;
                }
                if (!(words >> word)) {
                    error = LineError(path, line, "expected a SOURCE after the key");
                    return false;
                }
                if (word.find('=') == std::string::npos) {
                    source = word;
                    break;
                }
            }
            // A single extra of 0 gives each vertex key one slot, at its plain index; with an
            // empty list it would get none.
            if (entry.extras.empty()) entry.extras.push_back(0);
        } else if (!(words >> source)) {
            error = LineError(path, line, "expected FAMILY INDEX SOURCE");
            return false;
        }
        const size_t dash = range.find('-');
        if (entry.byKey) {
            entry.first = entry.last = 0;
        } else if (!ParseIndex(range.substr(0, dash), entry.first) ||
            !ParseIndex(dash == std::string::npos ? range : range.substr(dash + 1), entry.last) ||
            entry.last < entry.first) {
            error = LineError(path, line, "bad index \"" + range + "\"");
            return false;
        }
        if (!sources.count(source)) {
            std::string text;
            if (!ReadSource(folder / source, text)) {
                error = LineError(path, line, source + ": cannot be read as a program source");
                return false;
            }
            sources[source] = Compact(text);
        }
        entry.source = sources[source];
        // The remaining words become defines: NAME alone gets the value 1, and NAME=VALUE splits
        // at the first '=', so a value may contain further ones but no spaces.
        for (std::string define; words >> define;) {
            const size_t equals = define.find('=');
            if (equals == 0 || define.find_first_of("\"\\") != std::string::npos) {
                error = LineError(path, line, "bad define \"" + define + "\"");
                return false;
            }
            entry.defines.push_back(equals == std::string::npos
                                        ? std::make_pair(define, std::string("1"))
                                        : std::make_pair(define.substr(0, equals), define.substr(equals + 1)));
        }
        m_entries.push_back(std::move(entry));
    }
    // Every program of an entry carries the same part of the prelude: choose it once here, not
    // once for each of the entry's keys in each file.
    std::map<std::string, std::string> chosen;
    // Runs after the last line, so an entry also gets text from a prelude named below it. The map
    // is keyed by source text, so entries with the same source share one search.
    for (Entry& entry : m_entries) {
        auto found = chosen.find(entry.source);
        if (found == chosen.end()) found = chosen.emplace(entry.source, PreludeFor(entry.source)).first;
        entry.prelude = found->second;
    }
    return true;
}

std::string ShaderManifest::PreludeFor(const std::string& source) const
{
    // Of the prelude's named numbers, only those the source mentions: programs stay small.
    std::string kept;
    std::istringstream lines(m_prelude);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string hash, name, value;
        // The name is searched as plain text in the source alone, so a mention of
        // TVK_PK_DISSOLVE_DEFER also keeps TVK_PK_DISSOLVE. Lines of fewer than three words stay,
        // which keeps an include guard and its #endif together.
        if (words >> hash >> name >> value && hash == "#define" && source.find(name) == std::string::npos) continue;
        kept += text;
        kept += '\n';
    }
    return kept;
}

// Puts the defines ahead of the prelude and source, so that preprocessor tests in either can see
// them. A null key, as index statements pass, adds no KEY define.
std::string ShaderManifest::ProgramText(const ShaderFileLayout& file, const Entry& entry, const uint32_t* key) const
{
    std::string program = file.pixel ? "//tvk:ps\n" : "//tvk:vs\n";
    program += "#define TVK_SHADER_MODEL " + std::to_string(file.model) + "\n";
    program += "#define TVK_QUALITY " + std::to_string(file.quality) + "\n";
    if (file.pixel) program += std::string("#define TVK_PIXEL 1\n#define TVK_HW_SHADOW ") + (file.hardwareShadow ? "1" : "0") + "\n";
    // Clears the bits outside uses, so keys that differ only there give identical text.
    // BuildTables relies on this when it reuses a program by its masked key.
    if (key) program += "#define KEY " + Hex(*key & entry.uses) + "\n";
    for (const auto& [name, value] : entry.defines) program += "#define " + name + " " + value + "\n";
    program += entry.prelude;
    program += entry.source;
    return program;
}

// Statements apply in manifest order, and a later write to an index replaces the earlier one, so
// moving manifest lines can change the result. On failure the tables hold what was filled so far.
bool ShaderManifest::BuildTables(const ShaderFileLayout& file, std::vector<std::vector<std::string>>& tables,
                                 std::string& error) const
{
    tables.assign(ShaderFileLimits::kTableCount, {});
    for (const Entry& entry : m_entries) {
        bool matches = false;
        for (const std::string& glob : entry.globs) matches |= GlobMatch(glob.c_str(), file.name.c_str());
        if (!matches) continue;
        const uint32_t capacity = (file.pixel ? kPixelCapacity : kVertexCapacity)[entry.family];
        const std::string where = "manifest line " + std::to_string(entry.line) + ": ";
        // The entries of the statement, each with its key (none for index statements).
        std::vector<std::pair<uint32_t, uint32_t>> slots;
        if (entry.byKey) {
            // Every subset of the optional bits, counted down through the mask.
            for (uint32_t subset = entry.optional;; subset = (subset - 1) & entry.optional) {
                const uint32_t key = entry.fixed | subset;
                // Extras apply to vertex indices alone. Key 0x400E0 of Shade (family 4) with extra
                // 0 lands on vertex index (0x400E0 >> 5) & 0x7F = 7.
                if (file.pixel)
                    slots.push_back({PixelShaderIndex(entry.family, key), key});
                else
                    for (uint32_t extra : entry.extras) slots.push_back({VertexShaderIndex(entry.family, key, extra), key});
                // Zero is a subset too, so the test stands after the work; one more step would
                // wrap round to the full mask. Optional bits 0x28 give the subsets 0x28, 0x20, 0x8
                // and 0.
                if (subset == 0) break;
            }
        } else {
            for (uint32_t i = entry.first; i <= entry.last; ++i) slots.push_back({i, 0});
        }
        std::vector<std::string>& table = tables[entry.family];
        std::map<uint32_t, std::string> programs;  // by the key bits the program sees
        for (const auto& [index, key] : slots) {
            // The index rules alone do not keep to the capacity: a Simple pixel key can give up to
            // 0x7FF, while that table holds 112 entries.
            if (index >= capacity) {
                error = where + kFamilyNames[entry.family] + " " + (file.pixel ? "pixel" : "vertex") + " tables hold " +
                        std::to_string(capacity) + " entries" + (entry.byKey ? " (key " + Hex(key) + ")" : "");
                return false;
            }
            const uint32_t seen = key & entry.uses;
            auto found = programs.find(seen);
            if (found == programs.end()) {
                found = programs.emplace(seen, ProgramText(file, entry, entry.byKey ? &key : nullptr)).first;
                // ReadShaderTable refuses longer programs, so the excess is reported while
                // building and not when the file is read.
                if (found->second.size() > ShaderFileLimits::kMaxProgramBytes) {
                    error = where + "the program has " + std::to_string(found->second.size()) +
                            " bytes, more than a shader file holds";
                    return false;
                }
            }
            // The table grows to the highest index used; skipped indices stay empty strings, which
            // WriteShaderFile stores as zero-length programs.
            if (table.size() <= index) table.resize(index + 1);
            table[index] = found->second;
        }
    }
    return true;
}

// Keeps the built files in memory until all layouts have passed, so a manifest or compile error
// leaves the folder untouched. A null check skips compiling. The writes go file by file: if one
// fails, those before it are already replaced.
bool BuildShaderFiles(const std::string& manifestPath, const std::string& folder, gfx::Device* check, std::string& error)
{
    ShaderManifest manifest;
    if (!manifest.Load(manifestPath, error)) return false;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::set<std::pair<bool, std::string>> checked;
    for (const ShaderFileLayout& layout : ShaderFileLayouts()) {
        std::vector<std::vector<std::string>> tables;
        if (!manifest.BuildTables(layout, tables, error)) {
            error = layout.name + ": " + error;
            return false;
        }
        if (check) {
            for (uint32_t family = 0; family < tables.size(); ++family) {
                for (uint32_t index = 0; index < tables[family].size(); ++index) {
                    const std::string& program = tables[family][index];
                    // Many slots can hold the same text, so each text is compiled once per stage;
                    // empty slots have nothing to compile.
                    if (program.empty() || !checked.insert({layout.pixel, program}).second) continue;
                    gfx::Resource* shader =
                        layout.pixel ? static_cast<gfx::Resource*>(check->CreatePixelShader(program.data(), uint32_t(program.size())))
                                   : static_cast<gfx::Resource*>(check->CreateVertexShader(program.data(), uint32_t(program.size())));
                    if (!shader) {
                        error = layout.name + ": " + kFamilyNames[family] + " entry " + std::to_string(index) +
                                " does not compile: " + check->GetLastError();
                        return false;
                    }
                    shader->Release();
                }
            }
        }
        files.emplace_back(layout.name + ".shd", WriteShaderFile(tables));
    }
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = folder + ": " + code.message();
        return false;
    }
    for (const auto& [name, bytes] : files)
        if (!WriteReplacing(fs::path(folder) / name, bytes, error)) return false;
    return true;
}

}  // namespace tvk
