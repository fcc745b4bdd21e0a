// LevelDescription.h: the readable source form of a level file, turned into a ".qew" level by
// building the level's objects through the engine (object factory, properties, links, placement)
// and saving them with `World::Save` / `BaseObject::Save`. The level writer tool tvk-mkqew is a
// thin program over it.
//
// The text, one statement a line ('#' starts a comment outside quotes; words are separated by
// blanks; a text with blanks is quoted "like this", with \" \\ \n \t escapes):
//
//   version 43                      the "Version" chunk (42 when absent: the loaders' default)
//   object CLASS ID ["NAME"]        an object of the factory class CLASS with the object id ID
//     property "NAME" VALUE         a property of the object, as its text form (the property's
//                                   type comes from the object's own table)
//     link ID [out|in|none] [helper ID]
//                                   a link to the object ID (default out); links are two-sided,
//                                   so the partner gets the link back with the opposite direction
//     matrix M00 M01 ... M33        the placement (16 numbers, row by row; rows 0-2 the axes,
//                                   row 3 the position), for objects that have one
//     position X Y Z                the placement's position only
//   end
//   script ID "NAME"                a "LuaScriptSources" entry for the object ID: the lines up to
//     ...                           a line holding only "endscript" are the script's text
//   endscript
//
// Numbers of ids and the version are decimal. An object's id is at most 0x7FFFFFFE and unique in
// the level; a script name is a plain script name (as the level loader takes it). A property value
// that the object does not keep as given (its class refuses or changes it) is an error. Every
// error names its line.
//
// Prefab files, scene files and the statements of placed prefabs are in PrefabDescription.h.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "world/PrefabDescription.h"

class UChunkFile;

namespace tvk {

struct LevelObjectSource {
    int line = 0;
    std::string class_name;
    uint32_t id = 0;
    bool named = false;
    std::string name;
    struct Property {
        std::string name;
        std::string value;
        int line;
    };
    std::vector<Property> properties;
    struct Link {
        uint32_t id;
        int8_t direction;
        int32_t helper_id;
        int line;
    };
    std::vector<Link> links;
    bool has_matrix = false;  // "position" alone keeps the identity axes
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    PlacementSource placement;
};

struct LevelScriptSource {
    int line = 0;
    uint32_t id = 0;
    std::string name;
    std::string text;
};

struct LevelSource {
    bool has_version = false;
    uint32_t version = 42;
    std::vector<LevelObjectSource> objects;
    std::vector<LevelScriptSource> scripts;
    PrefabSource prefab;
};

// Reads the text; false with "line N: ..." in `error` at the first fault.
bool ParseLevelSource(const std::string& text, LevelSource& out, std::string& error);

// Leaves out of the source the objects named in `names`, their scripts and every link made to
// them, so that one description can also give a level without some of its objects. False with the
// name in `error` when no object of the source has that name (nothing is left out then).
bool DropNamedObjects(LevelSource& source, const std::vector<std::string>& names, std::string& error);

// Builds the objects of the source and writes the level (or the prefab file) into the file, which
// is open for writing; false with the reason in `error` (nothing is written then). Every class
// named must be known to the object factory. Uses no current world: the objects live in a world of
// their own for the time of the save.
bool WriteLevel(const LevelSource& source, UChunkFile& file, std::string& error);

// A number as the description reads it (the whole word, a float).
bool ParseDescriptionNumber(const std::string& word, float& value);

}  // namespace tvk
