#include "support/WorldLoadFixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "actors/Actor.h"
#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "base/ByteOrder.h"
#include "platform/Roots.h"
#include "scene/SceneDescription.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {

namespace {

constexpr size_t kLengthsSize = 8;

// The file's bytes below the user root, replacing what the name held.
void WriteUserFile(const char* name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = std::filesystem::path(platform::UserRoot()) / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Every occurrence of `from` in the text replaced by `to`.
std::string Renamed(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A description of the fixtures with the crate prefab and both scenes under the fixed names.
std::string Fixed(const char* description)
{
    return Renamed(Renamed(Renamed(description, "props/crate.fab", kWorldLoadPrefab), "scenes/yard.scn", kWorldLoadScene),
                   "scenes/crate.scn", kWorldLoadScene);
}

std::vector<uint8_t> Described(const std::string& description, const char* name)
{
    std::string error;
    return DescribedBytes(description, name, error);
}

std::string DataLevel(const char* relative)
{
    std::ifstream in(SourceDir() / "data" / "maps" / relative);
    return std::string(std::istreambuf_iterator<char>(in), {}) + "\nscenefile \"" + kWorldLoadScene + "\"\n";
}

}  // namespace

std::vector<uint8_t> JoinWorldLoadInput(const std::vector<uint8_t>& level, const std::vector<uint8_t>& prefab,
                                        const std::vector<uint8_t>& scene)
{
    std::vector<uint8_t> input(kLengthsSize);
    StoreLE32(input.data(), uint32_t(level.size()));
    StoreLE32(input.data() + 4, uint32_t(prefab.size()));
    for (const std::vector<uint8_t>* part : {&level, &prefab, &scene}) input.insert(input.end(), part->begin(), part->end());
    return input;
}

void LoadWorldInput(const uint8_t* data, size_t size, const std::function<void(World&)>& inspect)
{
    if (size < kLengthsSize || size > UINT32_MAX) return;
    const uint8_t* rest = data + kLengthsSize;
    size_t left = size - kLengthsSize;
    const size_t level_size = std::min<size_t>(LoadLE32(data), left);
    const uint8_t* level = rest;
    left -= level_size;
    const size_t prefab_size = std::min<size_t>(LoadLE32(data + 4), left);
    const uint8_t* prefab = level + level_size;
    WriteUserFile(kWorldLoadPrefab, prefab, prefab_size);
    WriteUserFile(kWorldLoadScene, prefab + prefab_size, left - prefab_size);

    ObjectStatics statics;
    RegisterPrefabTestClasses();
    FakeMeshSeam meshes;
    FakeGeometry geometry;
    UChunkFile file("maps/fuzz/fuzz.qew", level, uint32_t(level_size));
    if (!file.IsValid()) return;
    World world(true);
    world.Load(&file, ReadLevelVersion(&file), nullptr);
    world.LoadSceneFile(&file, false);
    world.Initialize(nullptr, world.GetMapVersion());
    world.Pause(false);
    world.AdvanceTime();
    if (inspect) inspect(world);
}

std::vector<NamedFile> WorldLoadFuzzSeeds()
{
    ObjectStatics statics;
    RegisterPrefabTestClasses();
    const std::vector<uint8_t> crate = Described(Fixed(CratePrefabDescription()), kWorldLoadPrefab);
    const std::vector<uint8_t> scene = Described(Fixed(YardSceneDescription()), kWorldLoadScene);
    const auto seed = [&](const char* name, const std::string& level) {
        return NamedFile{name, JoinWorldLoadInput(Described(level, "fuzz/level.qew"), crate, scene)};
    };
    // The demo data's levels are written with the engine's own classes (their meshes carry the
    // engine mesh's properties), and loaded with the test's.
    const auto engine_seed = [&](const char* name, const std::string& level) {
        ObjectFactory::destroy();
        ObjectFactory::getInstance().registerObjects();
        // As tvk-mkqew writes them: with the statements of the scene's path objects, whose script
        // key points keep their source in the script files until it is written.
        InstallSceneDescriptionStatements();
        // And with the weapons the data's list names (tvk-mkqew -data), which the actors' weapons
        // choose from.
        const std::string root = platform::DataRoot();
        platform::SetDataRoot((SourceDir() / "data").string());
        Actor::LoadWeaponsDef(Actor::kWeaponsDefinition);
        platform::SetDataRoot(root);
        NamedFile made;
        {
            TestScriptFiles script_files;
            made = seed(name, level);
        }
        Actor::DestroyNames();
        SetObjectStatements({}, nullptr);
        RegisterPrefabTestClasses();
        return made;
    };
    std::vector<NamedFile> seeds{
        seed("yard.in", Fixed(YardLevelDescription())),
        engine_seed("demo_yard.in", DataLevel("demo/yard.lvl")),
        seed("test_objects.in", DataLevel("test/objects.lvl")),
        seed("test_empty.in", DataLevel("test/empty.lvl")),
        // Meshes of the level that its scene no longer lists, one of them for another platform.
        seed("stale_meshes.in", std::string("version 43\nscenefile \"") + kWorldLoadScene +
                                    "\"\nobject Mesh 1 \"gone\"\nend\nobject Mesh 2 \"elsewhere\"\n"
                                    "  property \"0 ExportPlatform\" 8\nend\n"),
    };
    // A prefab whose ids cannot move behind the level's.
    std::vector<ChunkContent> spanning{VersionChunk(43), ObjectChunk({kTestObjectType, 1, "low", {}, {}}),
                                       ObjectChunk({kTestObjectType, 0x7FFFFFFE, "high", {}, {}})};
    seeds.push_back({"top_ids.in", JoinWorldLoadInput(Described(Fixed(YardLevelDescription()), "fuzz/level.qew"),
                                                      BuildChunkFile(spanning).bytes, scene)});
    return seeds;
}

}  // namespace tvk::test
