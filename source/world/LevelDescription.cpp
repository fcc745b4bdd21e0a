/*
 * Turns the text form of a level into the chunks of a level or prefab file. ParseLevelSource reads
 * the text line by line into a LevelSource, DropNamedObjects can then thin that out, and
 * WriteLevel builds real objects from it in a temporary World and saves them. Whether a class, a
 * property or a link target exists comes out in WriteLevel, when the objects are built. Failures
 * come back as false plus a text in `error`; the source structs carry line numbers so that the
 * later steps can still point at the text.
 */
#include "world/LevelDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "objects/PrefabTemplate.h"
#include "objects/OrrimPropertyText.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace tvk {

namespace {

constexpr size_t kMatrixValues = 16;
// Index of the first position value in the row-by-row matrix: row 3 times 4 columns, so elements
// 12, 13 and 14 are X, Y and Z.
constexpr size_t kPositionRow = 12;
// The level's script sources: name and text limits of the loader, terminators excluded.
constexpr size_t kScriptNameMax = 259;
// Compared with the text as stored, so the '\n' that the parser puts after each script line counts
// too: 65535 characters pass, 65536 fail.
constexpr size_t kScriptTextMax = 65535;

// Splits a line into words and quoted texts; false with a reason on an unterminated quote or a
// bad escape. A '#' outside quotes ends the line.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string word;
        // A quote opens a text at the start of a word; inside a bare word it is an ordinary
        // character, so `a"b c"` gives the two words `a"b` and `c"`. A bare word stops in front of
        // '#', which the next turn of the outer loop sees and ends the line on.
        if (c != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') word += line[i++];
            words.push_back(word);
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            char d = line[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            if (d == '\\') {
                // A backslash as the last character leaves `closed` false, so the line is reported
                // as an unterminated text and not as a bad escape.
                if (i >= line.size()) break;
                switch (line[i++]) {
                case '"': d = '"'; break;
                case '\\': d = '\\'; break;
                case 'n': d = '\n'; break;
                case 't': d = '\t'; break;
                default: error = "unknown escape in a quoted text"; return false;
                }
            }
            word += d;
        }
        if (!closed) {
            error = "unterminated quoted text";
            return false;
        }
        // Pushed even when empty: `""` is a word of its own, which is how an empty property value
        // can be written.
        words.push_back(word);
    }
    return true;
}

// Reads a decimal object id, and leaves `id` alone on failure. The sign is refused first because
// strtoull accepts one and wraps negative numbers: "-18446744073709551615" would otherwise come
// out as the valid id 1.
bool ParseId(const std::string& word, uint32_t& id)
{
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    // `*end` catches trailing characters, as in "12a". Zero is not an id. The upper limit keeps
    // the cast below lossless and lets a helper id fit the signed helper_id, where -1 stands for
    // no helper.
    if (errno || *end || value == 0 || value > BaseObject::MAX_GENERATED_ID) return false;
    id = uint32_t(value);
    return true;
}

// The whole word has to be a number: "1.5x" fails. `value` is written before the checks, so a
// caller must not use it after false. errno is cleared first because strtof sets it on a range
// error such as "1e99" but does not reset it on success.
bool ParseFloat(const std::string& word, float& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && !*end && errno == 0;
}

// Leaves `direction` as it was when the word is none of the three; the link statement counts on
// that to keep its default and try the same word as "helper".
bool ParseDirection(const std::string& word, int8_t& direction)
{
    if (word == "out") direction = BaseObject::CONST_LINK_DIR_OUT;
    else if (word == "in") direction = BaseObject::CONST_LINK_DIR_IN;
    else if (word == "none") direction = BaseObject::CONST_LINK_DIR_NONE;
    else return false;
    return true;
}

// Places an object that has a placement (a transform object) at its level placement; false for
// objects without one. The object is not in a world yet, so the placement is its base placement
// and makes no backup.
bool SetLevelPlacement(BaseObject& object, const float* matrix)
{
    auto* placed = dynamic_cast<TransformObject*>(&object);
    if (!placed) return false;
    MATRIX4 placement;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) placement.m[row][column] = matrix[row * 4 + column];
    placed->SetCurrentMatrix(placement);
    return true;
}

std::string At(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The last statement of the property named `name`.
const LevelObjectSource::Property& LastOf(const std::vector<LevelObjectSource::Property>& properties,
                                          const std::string& name)
{
    // The name has to occur in the list, since without a match the null pointer would be
    // dereferenced. WriteLevel meets this by passing names taken from the same list.
    const LevelObjectSource::Property* last = nullptr;
    for (const LevelObjectSource::Property& property : properties)
        if (property.name == name) last = &property;
    return *last;
}

}  // namespace

bool ParseDescriptionNumber(const std::string& word, float& value) { return ParseFloat(word, value); }

// Works as a small state machine: `script` or `object` points at the block that is open, and at
// most one of them is set. Each line is taken as script text, as a top-level statement or as a
// statement inside an object, in that order of tests. On failure `out` keeps what was read up to
// the fault.
bool ParseLevelSource(const std::string& text, LevelSource& out, std::string& error)
{
    out = LevelSource();
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> words;
    LevelObjectSource* object = nullptr;
    LevelScriptSource* script = nullptr;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        error = At(number, what);
        return false;
    };

    while (std::getline(lines, line)) {
        ++number;
        // Tested before Tokenize, so quotes and '#' in a script are plain text. The trimmed copy
        // serves just to recognise "endscript", indented or not; the stored line keeps its own
        // blanks.
        if (script) {
            std::string trimmed = line;
            while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
            const size_t start = trimmed.find_first_not_of(" \t");
            if (start != std::string::npos && trimmed.substr(start) == "endscript") {
                script = nullptr;
                continue;
            }
            // Takes off the '\r' of a CRLF text, so that the stored script has plain '\n' line
            // ends whichever form the description uses.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            script->text += line;
            script->text += '\n';
            continue;
        }
        std::string reason;
        if (!Tokenize(line, words, reason)) return fail(reason);
        if (words.empty()) continue;
        const std::string& keyword = words[0];

        if (!object) {
            if (keyword == "version") {
                if (words.size() != 2) return fail("version takes one number");
                char* end = nullptr;
                errno = 0;
                const unsigned long long value = std::strtoull(words[1].c_str(), &end, 10);
                // The first character must be a digit, which shuts out the signs and leading
                // blanks that strtoull would accept. The limit keeps the cast to 32 bits exact:
                // 4294967295 passes, 4294967296 fails.
                if (errno || *end || words[1].empty() || words[1][0] < '0' || words[1][0] > '9' || value > 0xFFFFFFFFull)
                    return fail("bad version number");
                out.has_version = true;
                out.version = uint32_t(value);
            } else if (keyword == "object") {
                if (words.size() < 3 || words.size() > 4) return fail("object takes a class, an id and an optional name");
                LevelObjectSource entry;
                entry.line = number;
                entry.class_name = words[1];
                if (!ParseId(words[2], entry.id)) return fail("bad object id '" + words[2] + "'");
                // `named` is kept apart from the text, so an object given the name "" still has
                // SetName called on it, while one without a fourth word does not.
                if (words.size() == 4) {
                    entry.named = true;
                    entry.name = words[3];
                }
                out.objects.push_back(entry);
                // Points into the vector, so the statements that follow fill the stored entry.
                // Another push_back could move the entries, but a new "object" is accepted here
                // only once "end" has cleared this pointer.
                object = &out.objects.back();
            } else if (keyword == "script") {
                if (words.size() != 3) return fail("script takes an object id and a name");
                LevelScriptSource entry;
                entry.line = number;
                if (!ParseId(words[1], entry.id)) return fail("bad object id '" + words[1] + "'");
                entry.name = words[2];
                if (entry.name.empty() || entry.name.size() > kScriptNameMax) return fail("script name empty or too long");
                if (!IsLevelScriptName(entry.name.c_str()))
                    return fail("script name '" + entry.name + "' is not a plain script name");
                out.scripts.push_back(entry);
                script = &out.scripts.back();
            } else if (!ParsePrefabStatement(words, number, out, reason)) {
                return fail("unknown statement '" + keyword + "'");
            }
            // ParsePrefabStatement answers in two ways: false means that it does not know the
            // keyword, while true with a text in `reason` means a known statement with a fault.
            // ParsePlacementStatement is handled the same way further down.
            if (!reason.empty()) return fail(reason);
            continue;
        }

        if (keyword == "end") {
            if (words.size() != 1) return fail("end takes nothing");
            object = nullptr;
        } else if (keyword == "property") {
            if (words.size() != 3) return fail("property takes a name and a value");
            // Repeated names are all kept, in order; WriteLevel checks the object against the last
            // one.
            object->properties.push_back({words[1], words[2], number});
        } else if (keyword == "link") {
            LevelObjectSource::Link link{0, BaseObject::CONST_LINK_DIR_OUT, -1, number};
            if (words.size() < 2 || !ParseId(words[1], link.id)) return fail("link takes an object id");
            // `next` steps over the optional words in their fixed order, direction before helper.
            // For `link 7 in helper 9` it goes 2, 3, 5 and equals the word count. For `link 7
            // helper 9 in` it stops at 4, and the leftover "in" is reported.
            size_t next = 2;
            if (next < words.size() && ParseDirection(words[next], link.direction)) ++next;
            if (next < words.size() && words[next] == "helper") {
                uint32_t helper = 0;
                if (next + 1 >= words.size() || !ParseId(words[next + 1], helper)) return fail("helper takes an object id");
                link.helper_id = int32_t(helper);
                next += 2;
            }
            if (next != words.size()) return fail("unexpected '" + words[next] + "' in a link");
            object->links.push_back(link);
        } else if (keyword == "matrix" || keyword == "position") {
            const bool whole = keyword == "matrix";
            const size_t count = whole ? kMatrixValues : 3;
            if (words.size() != count + 1) return fail(keyword + " takes " + std::to_string(count) + " numbers");
            // "position" overwrites elements 12 to 14 alone, so it keeps the axes of an earlier
            // "matrix"; a "matrix" that comes after a "position" replaces the position as well.
            float* into = whole ? object->matrix : object->matrix + kPositionRow;
            for (size_t i = 0; i < count; ++i)
                if (!ParseFloat(words[i + 1], into[i])) return fail("bad number '" + words[i + 1] + "'");
            object->has_matrix = true;
        } else if (!ParsePlacementStatement(words, number, *object, reason)) {
            return fail("unknown statement '" + keyword + "' inside an object");
        }
        if (!reason.empty()) return fail(reason);
    }
    // A block still open at the end of the text is reported at the line that opened it, as
    // `number` now stands at the last line.
    if (script) {
        error = At(script->line, "script without endscript");
        return false;
    }
    if (object) {
        error = At(object->line, "object without end");
        return false;
    }
    return FinishPrefabSource(out, error);
}

bool DropNamedObjects(LevelSource& source, const std::vector<std::string>& names, std::string& error)
{
    // Every name is turned into ids before anything is erased, so an unknown name returns with the
    // source untouched. All objects that share a name are dropped.
    std::vector<uint32_t> dropped;
    for (const std::string& name : names) {
        bool found = false;
        for (const LevelObjectSource& entry : source.objects) {
            if (!entry.named || entry.name != name) continue;
            dropped.push_back(entry.id);
            found = true;
        }
        if (!found) {
            error = "no object named '" + name + "' to leave out";
            return false;
        }
    }
    const auto is_dropped = [&](uint32_t id) { return std::find(dropped.begin(), dropped.end(), id) != dropped.end(); };
    // From here on ids decide, because scripts and links know their objects by id and not by name.
    std::erase_if(source.objects, [&](const LevelObjectSource& entry) { return is_dropped(entry.id); });
    std::erase_if(source.scripts, [&](const LevelScriptSource& script) { return is_dropped(script.id); });
    for (LevelObjectSource& entry : source.objects) {
        std::erase_if(entry.links, [&](const LevelObjectSource::Link& link) { return is_dropped(link.id); });
        // A link between two objects that stay is kept when just its helper was dropped; it goes
        // back to -1, no helper. The sign is tested first so that -1 is not cast to an id.
        for (LevelObjectSource::Link& link : entry.links)
            if (link.helper_id >= 0 && is_dropped(uint32_t(link.helper_id))) link.helper_id = -1;
    }
    return true;
}

bool WriteLevel(const LevelSource& source, UChunkFile& file, std::string& error)
{
    std::map<uint32_t, const LevelObjectSource*> by_id;
    for (const LevelObjectSource& entry : source.objects) {
        // emplace keeps the first entry and refuses the second, so the error names the line of the
        // later object. Ids must be unique because the links below find their objects by id.
        if (!by_id.emplace(entry.id, &entry).second) {
            error = At(entry.line, "object id " + std::to_string(entry.id) + " used twice");
            return false;
        }
    }
    for (const LevelScriptSource& script : source.scripts) {
        if (script.text.size() > kScriptTextMax) {
            error = At(script.line, "script text longer than " + std::to_string(kScriptTextMax) + " characters");
            return false;
        }
    }

    // A level of nothing (no objects, scripts or scene) is its version alone: no empty chunks of the
    // world's.
    if (source.objects.empty() && source.scripts.empty() && source.prefab.kind == DescriptionKind::Level &&
        !source.prefab.has_scene_file) {
        // Without a version statement nothing at all is written here, and that still counts as
        // success.
        if (source.has_version && !WriteLevelVersion(&file, source.version)) {
            error = "the \"Version\" chunk could not be written";
            return false;
        }
        return true;
    }

    // The objects live in a world of their own while they are built and saved; it deletes them.
    World world(false);
    // Neither this map nor to_save owns anything: they hold plain pointers to objects that belong
    // to `world` after AddObjectToWorld. to_save keeps the order of the description, the map
    // serves the lookups by id.
    std::map<uint32_t, BaseObject*> objects;
    SimpleListDynamic<BaseObject*, 4, 0> to_save;
    for (const LevelObjectSource& entry : source.objects) {
        // The unique_ptr owns the object until it is released to the world, so each error return
        // in between deletes it.
        std::unique_ptr<BaseObject> object(ObjectFactory::getInstance().createObject(baseString(entry.class_name.c_str())));
        if (!object) {
            error = At(entry.line, "unknown class '" + entry.class_name + "'");
            return false;
        }
        object->SetID(entry.id);
        // The id is read back because SetID may leave the object with another one, and links and
        // scripts refer to exactly the id in the description.
        if (object->GetID() != entry.id) {
            error = At(entry.line, "object id " + std::to_string(entry.id) + " is taken");
            return false;
        }
        if (entry.named) object->SetName(entry.name.c_str());

        if (!entry.properties.empty()) {
            tvk::PropertyValueMap declared;
            // The description gives values as bare text. The object's own table supplies the type
            // for each one and shows which property names the class has.
            object->getPropertiesValueMap(declared);
            tvk::PropertyValueMap values;
            for (const LevelObjectSource::Property& property : entry.properties) {
                auto it = declared.Find(property.name.c_str());
                if (it.IsEnd()) {
                    error = At(entry.line, "class '" + entry.class_name + "' has no property '" + property.name + "'");
                    return false;
                }
                OrrimPropertyValue value;
                value.type = it.GetValue().type;
                value.text = property.value.c_str();
                values.InsertMulti(baseString(property.name.c_str()), value);
            }
            object->setPropertiesValueMap(values);
            // The object must hold each value as given: a value its class refuses (or changes)
            // would otherwise be saved as something else, silently.
            tvk::PropertyValueMap held;
            object->getPropertiesValueMap(held);
            for (const LevelObjectSource::Property& property : entry.properties) {
                auto it = held.Find(property.name.c_str());
                baseString expected;
                // Both sides are compared in the normalized form for the property's type, not as
                // typed. A property missing from the table read back, or a text that cannot be
                // normalized, is passed over without a comparison.
                if (it.IsEnd() || !NormalizePropertyText(it.GetValue().type, property.value.c_str(), expected)) continue;
                // A later statement of the same property decides.
                if (&property != &LastOf(entry.properties, property.name)) continue;
                if (!(it.GetValue().text == expected)) {
                    error = At(property.line, "class '" + entry.class_name + "' does not keep '" + property.value +
                                                  "' as property '" + property.name + "' (it holds '" +
                                                  it.GetValue().text.c_str() + "')");
                    return false;
                }
            }
        }

        // Has to come before AddObjectToWorld, since SetLevelPlacement relies on the object being
        // outside any world.
        if (entry.has_matrix && !SetLevelPlacement(*object, entry.matrix)) {
            error = At(entry.line, "class '" + entry.class_name + "' has no placement");
            return false;
        }
        if (!ApplyPlacementSource(entry, *object, error)) return false;
        objects[entry.id] = object.get();
        to_save.Add(object.get());
        // Ties the object to its description entry. The entry belongs to the caller's `source` and
        // so outlives `world`; the const_cast is there for the parameter type, and nothing in this
        // function writes through the pointer.
        object->SetEditorObject(const_cast<LevelObjectSource*>(&entry));
        world.AddObjectToWorld(object.release(), true);
    }

    // Links need a second pass because an object may link to one that is described further down. A
    // link to itself is refused with the same message as an unknown id.
    for (const LevelObjectSource& entry : source.objects) {
        BaseObject* object = objects[entry.id];
        for (const LevelObjectSource::Link& link : entry.links) {
            auto partner = objects.find(link.id);
            if (partner == objects.end() || link.id == entry.id) {
                error = At(link.line, "link to an object id " + std::to_string(link.id) + " that the level does not hold");
                return false;
            }
            const int32_t back = partner->second->FindLinkedObject(entry.id);
            // The opposite direction is the negated value. If object 1 says `link 2 out`, object 2
            // already holds the link back as "in" when its own turn comes: `link 1 in` then agrees
            // with it, while a bare `link 1` means "out" and is refused.
            if (back >= 0 && partner->second->GetLinkDirection(back) != -link.direction) {
                error = At(link.line, "the link between " + std::to_string(entry.id) + " and " + std::to_string(link.id) +
                                          " is given two directions");
                return false;
            }
            object->LinkObject(link.id, link.direction);
            partner->second->LinkObject(entry.id, int8_t(-link.direction));
            // The helper goes on the side that states it; the partner's link gets one through its
            // own statement. The index is looked up after LinkObject because the link has to exist
            // first.
            if (link.helper_id >= 0) object->SetLinkHelperID(object->FindLinkedObject(link.id), uint32_t(link.helper_id));
        }
    }

    // A prefab file always carries its version: the engine refuses one without.
    const bool prefab = source.prefab.kind == DescriptionKind::Prefab;
    if ((source.has_version || prefab) && !WriteLevelVersion(&file, source.version)) {
        error = "the \"Version\" chunk could not be written";
        return false;
    }
    // Declared outside the branch so that the template lives on through world.Save below.
    std::unique_ptr<PrefabTemplate> prefab_template;
    if (prefab) prefab_template = BuildPrefabTemplate(source.prefab, file.GetFilename());
    else if (source.prefab.has_scene_file) world.SetSceneFileName(source.prefab.scene_file.c_str());
    WorldSaveOptions options;
    options.objects = &to_save;
    options.prefab_template = prefab;
    // Save reports success as 0. It is given source.version even if no "Version" chunk was
    // written, which is the struct's default of 42 when none was stated.
    if (world.Save(&file, source.version, &options) != 0) {
        error = "an \"Object\" chunk could not be written";
        return false;
    }
    if (!source.scripts.empty()) {
        if (!file.CreateChunk("LuaScriptSources", 0)) {
            error = "the \"LuaScriptSources\" chunk could not be written";
            return false;
        }
        // Each entry is the object id, the name and the text, in the order of the description; no
        // count is written ahead of them.
        for (const LevelScriptSource& script : source.scripts) {
            WriteChunkU32(file, script.id);
            file.WriteString(script.name.c_str());
            file.WriteString(script.text.c_str());
        }
        if (!file.CloseChunk()) {
            error = "the \"LuaScriptSources\" chunk could not be written";
            return false;
        }
    }
    return true;
}

}  // namespace tvk
