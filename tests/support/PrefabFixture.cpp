/*
 * Supplies test classes with declared properties, sample descriptions, and files and seeds made
 * from them. RegisterPrefabTestClasses enters the classes under the names the descriptions use.
 * WriteDescribed parses a description and writes it below the user root, and DescribedBytes reads
 * that file back; old and damaged content is put together chunk by chunk instead. The fake meshes
 * record what they are asked and take their resource answers from the FakeMeshSeam alive at the
 * time, if there is one.
 */
#include "support/PrefabFixture.h"

#include <sstream>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "objects/ObjectFactory.h"
#include "objects/OrrimProperty.h"
#include "platform/Roots.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/LevelDescription.h"

namespace tvk::test {

namespace {

// Declared ahead because the registry is built with this function's address while the function's
// body uses the registry.
void ReleasePartProperty(OrrimBaseProperty* property);
OrrimPropertyRegistry s_part_properties{&ReleasePartProperty};
void ReleasePartProperty(OrrimBaseProperty* property) { s_part_properties.Remove(property); }

void ReleaseMeshProperty(OrrimBaseProperty* property);
OrrimPropertyRegistry s_mesh_properties{&ReleaseMeshProperty};
void ReleaseMeshProperty(OrrimBaseProperty* property) { s_mesh_properties.Remove(property); }

}  // namespace

// ---- Classes ------------------------------------------------------------------------------------

PrefabPart::PrefabPart()
{
    SetType(kPrefabPartType);
    s_part_properties.Declare<float>(
        GetPropertyTable(), "Brightness", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { static_cast<PrefabPart*>(o)->brightness = *v; },
        [](void* o) { return static_cast<PrefabPart*>(o)->brightness; });
    s_part_properties.Declare<baseString>(
        GetPropertyTable(), "Label", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { static_cast<PrefabPart*>(o)->label = *v; },
        [](void* o) { return static_cast<PrefabPart*>(o)->label; });
    s_part_properties.Declare<int32_t>(
        GetPropertyTable(), "Count", ORRIM_PROPERTY_INT,
        [](void* o, const int32_t* v) { static_cast<PrefabPart*>(o)->count = *v; },
        [](void* o) { return static_cast<PrefabPart*>(o)->count; });
}

BaseObject* PrefabPart::DynamicCast(uint32_t type) { return type == kPrefabPartType ? this : TransformObject::DynamicCast(type); }

bool PrefabPart::OnEvent(const char* event, scClass* sender)
{
    // Recorded before the base class handles it, so the list keeps the order of arrival even if
    // the handling raises further events.
    events.push_back(event);
    return TransformObject::OnEvent(event, sender);
}

FakeMeshObject::FakeMeshObject()
{
    SetType(OT_MESH);
    s_mesh_properties.Declare<float>(
        GetPropertyTable(), "Brightness", ORRIM_PROPERTY_FLOAT,
        [](void* o, const float* v) { static_cast<FakeMeshObject*>(o)->brightness = *v; },
        [](void* o) { return static_cast<FakeMeshObject*>(o)->brightness; });
}

BaseObject* FakeMeshObject::DynamicCast(uint32_t type) { return type == OT_MESH ? this : GeometricObject::DynamicCast(type); }

void RegisterPrefabTestClasses()
{
    ObjectFactory::getInstance().registerObjects();
    ObjectFactory::getInstance().RegisterFactoryMethod(kPrefabPartClass, kPrefabPartType, &PrefabPart::createNew);
    ObjectFactory::getInstance().RegisterFactoryMethod("Mesh", OT_MESH, &FakeMeshObject::createNew);
}

// ---- What the fake meshes are asked ----------------------------------------------------------

void FakeMeshObject::ReplaceMaterialAtKey(RenderableObject* object, uint32_t key, Material* material)
{
    // The pointers are handles to fakes, so both must come from fake objects, as
    // GetRenderableObject's does. A second call with the same key replaces the first.
    reinterpret_cast<FakeRenderable*>(object)->by_key[key] = reinterpret_cast<FakeMaterial*>(material);
}

float FakeMeshObject::PlayAnimation(const char* clip, float, float, bool)
{
    // A null clip is recorded as an empty name. The answer is the first length whatever the clip:
    // lengths 2.5 and 4 give 2.5, and no lengths give -1.
    played.push_back(clip ? clip : "");
    return animation_lengths.empty() ? -1.0f : animation_lengths.front();
}

void FakeMeshObject::UpdateGrass(int slot)
{
    if (FakeMeshSeam* shared = FakeMeshSeam::Current()) shared->grass_updates.emplace_back(this, slot);
}

bool FakeMeshObject::loadResources(const uint32_t& group)
{
    // The group is recorded even when the answer is a refusal; with no seam alive, loading
    // succeeds.
    load_groups.push_back(group);
    FakeMeshSeam* shared = FakeMeshSeam::Current();
    return !shared || shared->load_answer;
}

bool FakeMeshObject::unloadResources()
{
    ++unloads;
    FakeMeshSeam* shared = FakeMeshSeam::Current();
    return !shared || shared->unload_answer;
}

bool FakeMeshObject::forceUnloadResources()
{
    ++forced_unloads;
    FakeMeshSeam* shared = FakeMeshSeam::Current();
    return !shared || shared->unload_answer;
}

void FakeMeshSeam::PrefetchAnimation(const char* file, bool async) { prefetched.emplace_back(file, async); }

// ---- Files --------------------------------------------------------------------------------------

bool WriteDescribed(const std::string& description, const char* name, std::string& error)
{
    LevelSource source;
    // Parsing comes before anything touches the disk, so a faulty description leaves an existing
    // file as it was.
    if (!ParseLevelSource(description, source, error)) return false;
    FileObject::CreatePathRecursive(name, true);
    UChunkFile file(name, CFM_WRITE);
    if (!file.IsValid()) {
        error = std::string("cannot create ") + name;
        return false;
    }
    if (!WriteDescription(source, file, error)) {
        file.HardCloseFile();
        return false;
    }
    // Closing is part of writing: if it fails, the whole call fails.
    if (!file.CloseChunkFile()) {
        error = std::string("cannot write ") + name;
        return false;
    }
    return true;
}

std::vector<uint8_t> DescribedBytes(const std::string& description, const char* name, std::string& error)
{
    if (!WriteDescribed(description, name, error)) return {};
    return ReadWholeFile(std::filesystem::path(platform::UserRoot()) / name);
}

const char* CratePrefabDescription()
{
    // The root stands at x 100 rather than at the origin; from there the lamps are 1 and 2 along x
    // and the base is 1 along y. Preset "red" reaches the custom parameter "health" through the
    // object name "~Custom Param~" and gives it 50 in place of 100.
    return R"(# the sample prefab: a root linked to the first lamp, the lamp linked to the base
kind prefab
version 43
scenefile "scenes/crate.scn"
object PrefabPosition 1 "root"
  link 2 out
  position 100 0 0
end
object Mesh 2 "lamp"
  property "Brightness" 1
  link 3 out
  position 101 0 0
end
object PrefabPart 3 "base"
  property "Label" "origin"
  property "Count" 5
  position 100 1 0
end
object Mesh 4 "lamp"
  position 102 0 0
end
custom "health" int "100"
custom "armed" bool "false"
preset "red"
  value "lamp" "Brightness" float "2"
  value "~Custom Param~" "health" int "50"
  material "lamp" 3 "materials/red.mtl"
endpreset
preset "blue"
  value "base" "Label" string "blue"
endpreset
)";
}

const char* YardLevelDescription()
{
    // The three crates cover a placement with no preset, one with a preset, and one whose own
    // values meet those of the same preset: brightness 7 against 2 and health 75 against 50.
    return R"(version 43
scenefile "scenes/yard.scn"
object PrefabPosition 10 "crate_a"
  prefab "props/crate.fab"
  link 13 out
  position 10 0 0
end
object PrefabPosition 11 "crate_b"
  prefab "props/crate.fab"
  preset "red"
  position 20 0 0
end
object PrefabPosition 12 "crate_c"
  prefab "props/crate.fab"
  preset "red"
  value "" "Brightness" float "7"
  value "" "health" int "75"
  position 30 0 0
end
object PrefabPart 13 "outside"
end
)";
}

const char* YardSceneDescription()
{
    // The first three crates repeat the names and positions of the yard level, so a change to one
    // description needs the same change in the other.
    return R"(kind scene
prefab "props/crate.fab"
  instance "crate_a" 10 0 0
  instance "crate_b" 20 0 0
  instance "crate_c" 30 0 0
  instance "crate_scene" 0 0 10
mesh "meshes/rock.msh"
  instance "rock" 5 0 5
)";
}

std::vector<ChunkContent> OldFormatPlacementLevel()
{
    ObjectRecord record{OT_PREFAB_POSITION, 5, "old", {}, {}, false};
    ChunkContent chunk{"Object", 0, {U32Array(OT_PREFAB_POSITION)}};
    for (auto& array : ObjectRecordArrays(record)) chunk.arrays.push_back(array);
    std::vector<uint8_t> matrix(64, 0);
    // Puts 1 on the diagonal of a 4 by 4 matrix of 4-byte floats, at offsets 0, 20, 40 and 60,
    // which makes it the identity.
    for (int i = 0; i < 4; ++i) StoreLEFloat(matrix.data() + 4 * (i * 5), 1.0f);
    chunk.arrays.push_back(matrix);
    chunk.arrays.push_back(U32Array(CRC32NoCase("props/crate.fab")));
    // Two old lists of one record each: parameter name, value text, object name (or empty).
    chunk.arrays.push_back(U32Array(1));
    chunk.arrays.push_back(StringArray("2 Animation File"));
    chunk.arrays.push_back(StringArray("anims/old.ani"));
    chunk.arrays.push_back(StringArray("lamp"));
    chunk.arrays.push_back(U32Array(1));
    chunk.arrays.push_back(StringArray("Color"));
    chunk.arrays.push_back(StringArray("(red blue)"));
    chunk.arrays.push_back({});
    chunk.arrays.push_back({0});
    return {VersionChunk(36), chunk};
}

std::vector<NamedFile> PrefabFuzzSeeds()
{
    std::vector<NamedFile> seeds;
    std::string error;
    seeds.push_back({"crate.fab", DescribedBytes(CratePrefabDescription(), "crate.fab", error)});
    // Too old, and without a version.
    ObjectRecord part{kPrefabPartType, 2, "part", {}, {}};
    seeds.push_back({"version36.fab", BuildChunkFile({VersionChunk(36), ObjectChunk(part)}).bytes});
    seeds.push_back({"unversioned.fab", BuildChunkFile({ObjectChunk(part)}).bytes});
    // A template chunk whose preset count exceeds what it holds.
    ChunkContent template_chunk{"PrefabTemplate", 0, {U32Array(40), StringArray("red"), U32Array(0)}};
    // The count says 40, but only one preset's name and a zero follow it.
    seeds.push_back({"damaged.fab", BuildChunkFile({VersionChunk(43), ObjectChunk(part), template_chunk}).bytes});
    return seeds;
}

std::vector<NamedFile> SceneFuzzSeeds()
{
    std::vector<NamedFile> seeds;
    std::string error;
    seeds.push_back({"yard.scn", DescribedBytes(YardSceneDescription(), "yard.scn", error)});
    // A header that counts more instances than the groups hold, and a transform cut short.
    std::vector<uint8_t> header(9, 0);
    // The counts sit unaligned at offsets 1 and 5 of the 9 bytes. The first claims 5 instances,
    // though the one group below has 2.
    StoreLE32(header.data() + 1, 5);
    StoreLE32(header.data() + 5, 1);
    // Instance "a" has a 48-byte transform; that of "b" stops after 20 bytes.
    ChunkContent obj{"obj", 0, {U32Array(2), StringArray("props/crate.fab"), StringArray("a"), std::vector<uint8_t>(48, 0),
                                StringArray("b"), std::vector<uint8_t>(20, 0)}};
    seeds.push_back({"cut.scn", BuildChunkFile({{"header", 0, {header}}, obj}).bytes});
    return seeds;
}

bool WritePlacementBenchFiles(int parts, int placements, std::string& error)
{
    // The parts of one copy, with their properties and the link to the next part.
    const auto part_objects = [&](std::ostringstream& out, uint32_t first_id) {
        for (int i = 0; i < parts; ++i) {
            out << "object PrefabPart " << first_id + uint32_t(i) << " \"part" << i << "\"\n"
                << "  property \"Label\" \"label" << i << "\"\n  property \"Count\" " << i << "\n"
                << "  position " << i << " 0 0\n";
            if (i + 1 < parts) out << "  link " << first_id + uint32_t(i) + 1 << " out\n";
            out << "end\n";
        }
    };
    std::ostringstream prefab;
    // Id 1 is the root, so the parts start at 2: three parts get 2, 3 and 4, linked in that order.
    // The root's link needs `parts` to be at least 1.
    prefab << "kind prefab\nversion 43\nobject PrefabPosition 1 \"root\"\n  link 2 out\nend\n";
    part_objects(prefab, 2);

    std::ostringstream placed;
    std::ostringstream flat;
    placed << "version 43\n";
    flat << "version 43\n";
    for (int p = 0; p < placements; ++p) {
        placed << "object PrefabPosition " << p + 1 << " \"p" << p << "\"\n  prefab \"bench/parts.fab\"\n"
               << "  position 0 0 " << p << "\nend\n";
        // Each copy takes the next run of ids: with three parts, copy 2 starts at 2 * 3 + 1 = 7
        // and ends at 9, so no id repeats.
        part_objects(flat, uint32_t(p * parts + 1));
    }
    // Stops at the first failure and leaves the files already written in place. The first name
    // must match the prefab line of the placements.
    return WriteDescribed(prefab.str(), "bench/parts.fab", error) && WriteDescribed(placed.str(), "bench/placed.qew", error) &&
           WriteDescribed(flat.str(), "bench/flat.qew", error);
}

}  // namespace tvk::test
