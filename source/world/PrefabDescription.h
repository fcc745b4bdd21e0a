// PrefabDescription.h: the statements of the readable level description (LevelDescription.h) that
// describe prefabs and scenes: placed prefabs in a level, prefab files (".fab") with their
// presets and custom parameters, and scene files.
//
// A description is a level unless its first statement says otherwise:
//
//   kind level|prefab|scene
//
// Inside an object of class PrefabPosition (a level's placement, or a prefab's root):
//   prefab "FILE"                       the prefab file it places (at most 255 characters)
//   preset "NAME"                       its preset (the "Preset" property: the name's hash)
//   value "OBJECT" "PROPERTY" TYPE "TEXT"
//                                       one of its own values, under the object name ("" for
//                                       every object of the prefab and for custom parameters);
//                                       TYPE is a property type name ("int", "float", "string",
//                                       "bool", "color", "vector3", "U32", ...) or its number
//   custom                              marks it a custom prefab
// A placement without `prefab` names no prefab file (its name id is 0xFFFFFFFF), as a prefab's
// root does.
//
// Levels and prefabs:
//   scenefile "NAME"                    the "SceneFileName" chunk
//
// Prefabs ("kind prefab"; the "Version" chunk is always written, 42 unless `version` says, and
// versions of 36 and below are refused as the engine refuses them):
//   custom "NAME" KIND "ORIGIN" ["DATA" ["VALUE" ...]]
//                                       a custom parameter; KIND bool, float, int, string, text or
//                                       a number
//   preset "NAME"                       a preset, up to "endpreset", holding:
//     value "OBJECT" "PROPERTY" TYPE "TEXT"     a value ("~Custom Param~" for custom parameters)
//     remove "OBJECT" "PROPERTY" TYPE "TEXT"    an entry of its removal list
//     material "OBJECT" KEY "MATERIAL"          a material override of the mesh OBJECT
//   endpreset
//
// Scenes ("kind scene"; nothing else may appear):
//   prefab "FILE" / mesh "FILE"         starts a group of prefab or mesh instances
//     instance "NAME" X Y Z             an instance placed at the position, or with twelve
//     instance "NAME" X0 Y0 Z0 ... X3 Y3 Z3     numbers: the three axes and the position
//
// Every text is checked against the engine's reader limits; every error names its line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/SceneFileFormat.h"
#include "base/Types.h"

class BaseObject;
class PrefabTemplate;
class UChunkFile;

namespace tvk {

struct LevelSource;
struct LevelObjectSource;

enum class DescriptionKind { Level, Prefab, Scene };

struct PrefabValueSource {
    int line = 0;
    std::string object;
    std::string property;
    uint32_t type = 0;
    std::string text;
};

// What a placement's own statements say.
struct PlacementSource {
    bool has_prefab = false;
    std::string prefab;
    bool has_preset = false;
    std::string preset;
    std::vector<PrefabValueSource> values;
    bool custom = false;
    int line = 0;  // the first placement statement
};

struct PrefabMaterialSource {
    int line = 0;
    std::string object;
    uint32_t key = 0;
    std::string material;
};

struct PrefabPresetSource {
    int line = 0;
    int end_line = 0;
    std::string name;
    std::vector<PrefabValueSource> values;
    std::vector<PrefabValueSource> removals;
    std::vector<PrefabMaterialSource> materials;
};

struct PrefabCustomSource {
    int line = 0;
    std::string name;
    uint8_t kind = 0;
    std::string origin;
    bool has_data = false;
    std::string data;
    std::vector<std::string> values;
};

struct PrefabSource {
    DescriptionKind kind = DescriptionKind::Level;
    bool has_scene_file = false;
    std::string scene_file;
    std::vector<PrefabPresetSource> presets;
    std::vector<PrefabCustomSource> custom_params;
    SceneContents scene;
    // Parser state: the statements read, the preset and the scene group being read (indices, -1
    // for none).
    int statements = 0;
    int open_preset = -1;
    int open_group = -1;
    bool open_group_is_mesh = false;
};

// A top-level statement of these kinds: false when the keyword is not one of them; true with
// `error` set (without the line) when it is one and is wrong.
bool ParsePrefabStatement(const std::vector<std::string>& words, int line, LevelSource& out, std::string& error);
// A statement inside an object, alike.
bool ParsePlacementStatement(const std::vector<std::string>& words, int line, LevelObjectSource& object,
                             std::string& error);
// Checks the whole after the last line; false with "line N: ..." in `error`.
bool FinishPrefabSource(LevelSource& out, std::string& error);

// Applies an object's placement statements to the built object; false when the object is not a
// placed prefab.
bool ApplyPlacementSource(const LevelObjectSource& entry, BaseObject& object, std::string& error);

// The template a prefab description saves: registered under the file name, with the presets,
// custom parameters and scene file name of the source.
std::unique_ptr<PrefabTemplate> BuildPrefabTemplate(const PrefabSource& source, const char* file_name);

// Writes the description into the file, open for writing: a level or a prefab (WriteLevel) or a
// scene file. False with the reason in `error`.
bool WriteDescription(const LevelSource& source, UChunkFile& file, std::string& error);

}  // namespace tvk
