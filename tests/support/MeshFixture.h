// MeshFixture: mesh files for tests, fuzz seeds and benchmarks, described object by object for the
// engine's ".msh" writer (anim/MeshFileWriter.h), and the setting of a meshes test.
//
// Shapes: a quad in the xz plane facing up (4 vertices, 2 triangles, 5 edges), an axis-aligned box
// of six such faces facing out (24 vertices, 12 triangles), and a skinned quad weighted wholly to
// one bone. `MeshImage` lays a description out as a chunk-file image through the writer's chunks,
// so damaged variants can be made array by array.
//
// `MeshFixture` gives a test fresh file roots, a resource loader, the material managers and a
// mesh-file manager, and takes down every mesh container, mesh file and morph-target set when it
// goes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "anim/MeshFileWriter.h"
#include "anim/RenderBlock.h"
#include "files/MeshFileManager.h"
#include "support/ChunkFileBuilder.h"
#include "support/MaterialFixture.h"
#include "support/TestSupport.h"

class GeometrySet;
class MeshFile;

namespace tvk::test {

VERTEX MakeVertex(const VECTOR3& position, const VECTOR3& normal = VECTOR3(0.0f, 1.0f, 0.0f), int16_t u = 0,
                  int16_t v = 0);
MeshDescription QuadMesh(const std::string& name, float halfSize, const VECTOR3& at = VECTOR3(0.0f));
MeshDescription BoxShape(const std::string& name, const VECTOR3& size, const VECTOR3& at = VECTOR3(0.0f));
// Every vertex weighted 255 to palette entry 0, which maps to `bone`.
MeshDescription SkinnedQuad(const std::string& name, uint8_t bone);
BoneDescription Bone(const std::string& name, const std::string& parent, const VECTOR3& position);
MeshObjectDescription Dummy(const std::string& name, const std::string& parent, const VECTOR3& position);

// Copies a description's mesh into a new block of the set (its vertices, triangles, edges and box);
// answers the block's index.
int32_t AddMeshBlock(GeometrySet& set, const MeshDescription& mesh, int32_t type = RBT_RIGID);

std::vector<ChunkContent> MeshChunks(const MeshFileDescription& description);
std::vector<uint8_t> MeshImage(const MeshFileDescription& description);
std::vector<uint8_t> MeshImage(const std::vector<ChunkContent>& chunks);

// A ".qmt" image: the header's target count and base name, then one "MorphTargetDX" chunk per
// target name, each moving `vertices` vertices by nothing.
std::vector<ChunkContent> MorphChunks(int32_t declared, const std::string& base,
                                      const std::vector<std::string>& targets, int vertices);

// The seed corpora of the ".msh" fuzz target (fuzz/corpus/mesh/), of the ".qmt" target (a 16-bit
// length, the ".def" text of that length, then the ".qmt" bytes; fuzz/corpus/morph/) and of the
// mesh-container save state (a packed count and string indices into three names;
// fuzz/corpus/mesh_container_state/).
std::vector<NamedInput> MeshFuzzSeeds();
std::vector<NamedInput> MorphFuzzSeeds();
std::vector<NamedInput> ContainerStateFuzzSeeds();
// The names the container save-state fuzz target's string table holds, and the two mesh files it
// writes for them (the third name has no file).
inline const char* const kContainerStateNames[3] = {"models\\fuzz_a.msh", "models\\fuzz_b.msh", "models\\missing.msh"};
MeshFileDescription ContainerStateMesh(int which);

class MeshFixture {
public:
    MeshFixture();
    ~MeshFixture();
    MeshFixture(const MeshFixture&) = delete;
    MeshFixture& operator=(const MeshFixture&) = delete;

    // Writes the file into the data root.
    void Write(const std::string& relative, const MeshFileDescription& description);
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    void write(const std::string& relative, const std::string& text) { materials.write(relative, text); }
    // The manager's load at once (level 1); null when it fails.
    MeshFile* Load(const char* name);
    // The built demo crate ("<models>/demo/crate.msh" and its lower level) with the demo
    // materials and property sets, copied into the data root. `models` is the models folder's
    // spelling: one spelling per folder of the root.
    void CopyDemoCrate(const char* models);
    // Built demo files of "<models>/<folder>/" (as the demo data names them, under "Models") with
    // the demo materials and property sets, copied into the data root.
    void CopyDemoModels(const char* models, const char* folder, std::initializer_list<const char*> files);
    bool settle() { return materials.settle(); }
    ResourceLoader& loader() { return materials.loader(); }

    MaterialFixture materials;
    std::unique_ptr<MeshFileManager> meshes;
};

}  // namespace tvk::test
