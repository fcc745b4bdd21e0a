// PrefabFixture: prefab files, scene files and levels that place prefabs, for tests, fuzz seeds
// and benchmarks.
//
// Files are made from readable descriptions by the engine's own writers (the level description
// of the level tool, world/PrefabDescription.h), so tests, seeds, benchmarks and the tool share one
// implementation of each format. Only the old-format placement record, which the engine no
// longer writes, is laid out byte by byte here.
//
// The classes: `PrefabPart`, a transform object with a float, a string and an int property, and
// `FakeMeshObject`, a geometric object that answers as a mesh object (type 1) and records what
// placements, scene files and load helpers ask of it; `FakeMeshSeam` holds the fake meshes' shared
// answers and records while it lives, and stands in for the clip prefetch. `RegisterPrefabTestClasses` enters the engine's
// classes and both of these in the object factory ("PrefabPart" and "Mesh").
#pragma once

#include <map>
#include <string>
#include <vector>

#include "objects/AnimationPrefetchSeam.h"
#include "objects/TransformObject.h"
#include "support/ChunkFileBuilder.h"
#include "support/ObjectSeamFakes.h"

namespace tvk::test {

inline constexpr uint32_t kPrefabPartType = 210;
inline constexpr const char* kPrefabPartClass = "PrefabPart";

class PrefabPart : public TransformObject {
public:
    PrefabPart();
    const char* getObjTypeName() override { return "TransformObject"; }
    BaseObject* DynamicCast(uint32_t type) override;
    static BaseObject* createNew() { return new PrefabPart(); }

    float brightness = 1.0f;
    baseString label;
    int32_t count = 0;
    std::vector<std::string> events;
    bool OnEvent(const char* event, scClass* sender) override;
};

class FakeMeshObject : public GeometricObject {
public:
    FakeMeshObject();
    const char* getObjTypeName() override { return "GeometricObject"; }
    BaseObject* DynamicCast(uint32_t type) override;
    void Hide() override { hidden = true; }
    void Show() override { hidden = false; }
    bool IsHidden() override { return hidden; }
    static BaseObject* createNew() { return new FakeMeshObject(); }

    const char* GetMeshFileName() override { return mesh_file.empty() ? nullptr : mesh_file.c_str(); }
    void SetMeshFileName(const char* file) override { mesh_file = file ? file : ""; }
    void UpdateGeometryBoundingVolume() override { ++bounding_updates; }
    RenderableObject* GetRenderableObject() override { return has_renderable ? renderable.Handle() : nullptr; }
    void ReplaceMaterialAtKey(RenderableObject* object, uint32_t key, Material* material) override;
    float PlayAnimation(const char* clip, float speed, float start, bool looping) override;
    void UpdateGrass(int slot) override;
    bool loadResources(const uint32_t& group) override;
    bool unloadResources() override;
    bool forceUnloadResources() override;

    float brightness = 1.0f;
    std::string mesh_file;
    FakeRenderable renderable;
    bool has_renderable = true;
    bool hidden = false;
    int bounding_updates = 0;
    std::vector<std::string> played;
    std::vector<float> animation_lengths;  // its animations
    std::vector<uint32_t> load_groups;     // every load, with its group
    int unloads = 0;
    int forced_unloads = 0;
};

// The fake meshes' shared answers and records, and the clip prefetch of prefab parameters.
class FakeMeshSeam : public AnimationPrefetchSeam {
public:
    FakeMeshSeam()
    {
        s_current = this;
        AnimationPrefetchSeam::Install(this);
    }
    ~FakeMeshSeam() override
    {
        s_current = nullptr;
        AnimationPrefetchSeam::Install(nullptr);
    }
    // The one alive; null when none is.
    static FakeMeshSeam* Current() { return s_current; }

    void PrefetchAnimation(const char* file, bool async) override;

    std::vector<std::pair<std::string, bool>> prefetched;   // animation files and async
    std::vector<std::pair<GeometricObject*, int>> grass_updates;
    // What the resource calls answer.
    bool load_answer = true;
    bool unload_answer = true;

private:
    inline static FakeMeshSeam* s_current = nullptr;
};

// Enters the engine's classes, PrefabPart and FakeMeshObject in the object factory.
void RegisterPrefabTestClasses();

// Parses the description and writes what it describes (level, prefab or scene) to the name below
// the user root; false with the reason in `error`.
bool WriteDescribed(const std::string& description, const char* name, std::string& error);
// The same, answering the file's bytes (empty on failure, with the reason in `error`).
std::vector<uint8_t> DescribedBytes(const std::string& description, const char* name, std::string& error);

// The sample prefab "props/crate.fab": a root linked to a mesh "lamp"; the lamp linked to a part
// "base"; a second mesh also named "lamp"; a custom parameter "health" (int, 100) and "armed"
// (bool, "false"); presets "red" (lamp brightness 2, health 50, the first lamp's material slot 3
// becomes "materials/red.mtl") and "blue"; the scene file "scenes/crate.scn".
const char* CratePrefabDescription();
// A level placing the crate three times: "crate_a" at x 10; "crate_b" at x 20 with preset
// "red"; "crate_c" at x 30 with its own brightness 7 for every object and health 75; a part
// "outside" linked to crate_a; and the scene file "scenes/yard.scn".
const char* YardLevelDescription();
// The yard's scene: the level's three crates where the level has them, a fourth crate
// "crate_scene" at z 10 and a mesh "rock" of "meshes/rock.msh".
const char* YardSceneDescription();

// A placement record of a version 36 level: its two parameter lists in the old format (each with
// one record naming an animation file), as the engine no longer writes them.
std::vector<ChunkContent> OldFormatPlacementLevel();

// The seed corpora of the prefab and scene fuzz targets (need a user root to write in).
std::vector<NamedFile> PrefabFuzzSeeds();
std::vector<NamedFile> SceneFuzzSeeds();

// A prefab of `parts` linked parts (each linked to the next, the root to the first) placed
// `placements` times in a level, and the same objects written flat, as files below the user
// root: "bench/parts.fab", "bench/placed.qew" and "bench/flat.qew".
bool WritePlacementBenchFiles(int parts, int placements, std::string& error);

}  // namespace tvk::test
