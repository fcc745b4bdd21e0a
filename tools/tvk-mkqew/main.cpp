// tvk-mkqew: writes a level file (".qew"), a prefab file (".fab") or a scene file from a readable
// description.
//
//   tvk-mkqew [-data ROOT]... [-drop NAME]... DESCRIPTION OUTPUT
//
// Each "-drop NAME" leaves the object named NAME out of the file, with its scripts and the links
// made to it (an error when the description has no such object): one description gives a level
// and its variants, such as the demo yard without its camera moves.
//
// "-data ROOT" reads, below the data root ROOT, the name lists that some properties choose from,
// as the game reads them when it starts: the weapons the actors know ("models\weapons\weapons.def",
// for an actor's "Weapon") and the action-point stages ("animations\animations_actionpoint.def",
// for an AI point's "Animations Pack"). "-data" may be given more than once, for a data root whose
// files come from several folders: each list is read from the first root that holds it. Without
// it, or when a list cannot be read, such a property keeps no name and writing it is an error.
//
// The description is a text file, one statement a line; '#' starts a comment outside quotes,
// words are separated by blanks and a text holding blanks is quoted ("a b", escapes \" \\ \n \t):
//
//   version 43                       the level's "Version" chunk (without it loaders assume 42)
//
//   object CLASS ID ["NAME"]         one level object: its class as the object factory knows it,
//     property "NAME" VALUE          its object id (decimal, 1 to 2147483646, unique), an optional
//     link ID [out|in|none] [helper ID]   name, its property values in their text form (the type comes
//     matrix M00 M01 ... M33         from the class), its links (default out; the partner gets the
//     position X Y Z                 link back with the opposite direction), and its placement
//   end                              (16 numbers row by row, or the position row only)
//
//   script ID "NAME"                 a "LuaScriptSources" entry: the script NAME of object ID,
//   ...lines of Lua...               whose text is every line up to the closing "endscript"
//   endscript
//
// Splines, their points and track objects take statements of their own inside their object block
// ("points", "handles", "segment", "line" ... "key" ... "endline"): scene/SceneDescription.h.
//
// Example:
//
//   version 43
//   object Mesh 1 "crate"
//     property "0 ExportPlatform" 31
//     link 2 out
//     position 4 0 -2.5
//   end
//   object TargetPosition 2 "target_a"
//   end
//
// The objects are built with the engine's own classes and saved with the engine's own level
// writer, so the file is exactly what the engine writes. Only classes the engine's object factory
// creates can be written (the object type table, objects/ObjectTypes.h, says which exist), and
// only objects that have a placement take "matrix" and "position"; a property value the object
// does not keep as given, and a script name the level loader would refuse, are errors. The file
// is written next to its final name and renamed over it when it is complete; the exit status is 1
// on any error (reported with the description's line).
//
// Prefabs and scenes: a description whose first statement is "kind prefab" writes a prefab file
// (its objects with the prefab's root, a PrefabPosition; presets, custom parameters and the scene
// file name in the prefab's template; the "Version" chunk that the engine's own writer leaves to
// the prefab tool); "kind scene" writes a scene file (prefab and mesh groups of named instances).
// Placed prefabs of a level name their prefab file, preset and own values. The statements are
// described in world/PrefabDescription.h; for example:
//
//   kind prefab
//   object PrefabPosition 1 "root"
//     link 2 out
//   end
//   object TestObject 2 "lamp"
//   end
//   custom "health" int "100"
//   preset "red"
//     value "~Custom Param~" "health" int "50"
//     material "lamp" 3 "materials/red.mtl"
//   endpreset
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "actors/Actor.h"
#include "ai/navigation/AIActionPointStages.h"
#include "files/ResourceLoader.h"
#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "platform/Roots.h"
#include "scene/SceneDescription.h"
#include "script/LuaScriptFileManager.h"
#include "world/LevelDescription.h"
#include "world/PrefabDescription.h"

namespace fs = std::filesystem;

namespace {

// Reads a name list with `read` below each root in turn until one holds it.
bool ReadFromFirstRoot(const std::vector<std::string>& roots, const std::function<bool()>& read)
{
    for (const std::string& root : roots) {
        tvk::platform::SetDataRoot(root);
        if (read()) return true;
    }
    return false;
}

std::string JoinedRoots(const std::vector<std::string>& roots)
{
    std::string joined;
    for (const std::string& root : roots) joined += (joined.empty() ? "" : ", ") + root;
    return joined;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> dropped;
    std::vector<std::string> data_roots;
    int next = 1;
    while (next + 1 < argc && std::string(argv[next]) == "-data") {
        data_roots.push_back(argv[next + 1]);
        next += 2;
    }
    while (next + 1 < argc && std::string(argv[next]) == "-drop") {
        dropped.push_back(argv[next + 1]);
        next += 2;
    }
    if (argc - next != 2) {
        std::fprintf(stderr, "usage: tvk-mkqew [-data ROOT]... [-drop NAME]... DESCRIPTION OUTPUT\n");
        return 2;
    }
    const char* const description = argv[next];
    const char* const output = argv[next + 1];
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", description);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    // Splines and track objects take statements of their own; a script key point's source is kept
    // by the script files until its track object writes it.
    tvk::InstallSceneDescriptionStatements();
    ResourceLoader loader;
    LuaScriptFileManager script_files(loader);

    tvk::LevelSource source;
    std::string error;
    if (!tvk::ParseLevelSource(text.str(), source, error) || !tvk::DropNamedObjects(source, dropped, error)) {
        std::fprintf(stderr, "%s: %s\n", description, error.c_str());
        return 1;
    }

    // The name lists are read once, before the level's folder becomes the root.
    if (!data_roots.empty()) {
        const std::string roots = JoinedRoots(data_roots);
        if (!ReadFromFirstRoot(data_roots, [] { return Actor::LoadWeaponsDef(Actor::kWeaponsDefinition); }))
            std::fprintf(stderr, "%s: no weapon list in \"%s\" below %s\n", description, Actor::kWeaponsDefinition,
                         roots.c_str());
        if (!ReadFromFirstRoot(data_roots, [] { return AIActionPointStages::LoadDef(AIActionPointStages::kDefinitionFile); }))
            std::fprintf(stderr, "%s: no action-point stages in \"%s\" below %s\n", description,
                         AIActionPointStages::kDefinitionFile, roots.c_str());
    }

    // The engine writes below its user root: the level's folder becomes the root.
    const fs::path target = fs::absolute(output);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    tvk::platform::SetUserRoot(target.parent_path().string());
    tvk::platform::SetDataRoot(target.parent_path().string());
    const std::string temporary = target.filename().string() + ".part";

    ObjectFactory::getInstance().registerObjects();
    bool written = false;
    {
        UChunkFile file(temporary.c_str(), CFM_WRITE);
        if (!file.IsValid()) error = "the level file cannot be created";
        else if (tvk::WriteDescription(source, file, error)) written = file.CloseChunkFile();
        if (file.IsValid() && !written && error.empty()) error = "the level file could not be written";
        if (!written) file.HardCloseFile();
    }
    ObjectFactory::destroy();
    Actor::DestroyNames();
    AIActionPointStages::Destroy();

    const fs::path partial = target.parent_path() / temporary;
    if (written) fs::rename(partial, target, ec);
    if (!written || ec) {
        fs::remove(partial, ec);
        std::fprintf(stderr, "%s: %s\n", description, written ? "the level file cannot be renamed" : error.c_str());
        return 1;
    }
    return 0;
}
