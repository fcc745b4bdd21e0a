// tvk-anim: writes an animation clip (".ani") and its event file (".xml" beside it) from a
// readable recipe of keys, through the engine's own clip and event writers, and reads the clip back
// through the engine's reader.
//
//   tvk-anim RECIPE OUTPUT.ani [--mesh FILE.msh]...
//
// A recipe has one directive a line; '#' starts a comment, blank lines are ignored, words are
// separated by blanks and a word in double quotes may hold blanks:
//
//   clip FPS FRAMES [WIDTH]       frames per second, frame count, rotation bits per component (8 or
//                                 16, default 16); first, once
//   node NAME                     the keys of the node NAME follow, until the next directive that
//                                 is not a key:
//     pos FRAME X Y Z             a position key
//     rot FRAME X Y Z             a rotation key from Euler degrees (x pitch, y yaw, z roll, the
//                                 engine's convention)
//     quat FRAME X Y Z W          a rotation key as a quaternion (normalised)
//   step TIME PIN TYPE            a record of the clip's "step_events" chunk: time in seconds, the
//                                 bind pin's node name and the step type's name
//   event KIND time T [ATTRIBUTE VALUE]...
//                                 an "animation_event" of the event file: its "event_type", "time"
//                                 and further attributes as written; "sound PATH" (repeatable)
//                                 names a sound event's sound file
//
// Keys of each kind start at frame 0 and ascend; two or more end at the last frame (FRAMES - 1).
// What the engine's reader would refuse is refused (a frame rate of 0, no frames, a node without
// keys, frames that do not start at 0, do not ascend, or end before or after the last frame); with
// --mesh a node that none of the mesh files holds is an error. One clip may move several meshes at
// once (the first-person hands and weapon, or the weapon and the animal of a paired defence): each
// mesh takes the nodes it has. Exit status 0, or 1 with a message naming the recipe's line.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AnimationClipWriter.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimation.h"
#include "files/MeshFileManager.h"
#include "files/ResourceLoader.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "physics/PhyWorld.h"
#include "platform/PathResolver.h"
#include "platform/Roots.h"

namespace {

namespace fs = std::filesystem;

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr uint32_t kMaxFrame = 0xFFFF;

struct NodeSpec {
    int line = 0;
    std::string name;
    tvk::ClipNodeKeys keys;
};

struct Recipe {
    int clip_line = 0;
    tvk::ClipDescription clip;
    std::vector<NodeSpec> nodes;
    std::vector<tvk::ClipEventDescription> events;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tvk-anim: %s\n", message.c_str());
    return 1;
}

// The words of a line: blank-separated, or in double quotes.
bool SplitWords(const std::string& text, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

bool Number(const std::string& word, float& out)
{
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0' && std::isfinite(out);
}

// In double precision, so that every 32-bit bound is exact and the conversion stays in range.
bool Whole(const std::string& word, uint32_t& out, uint32_t most)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || !end || *end != '\0' || !(value >= 0.0) || value > double(most) || value != std::floor(value))
        return false;
    out = uint32_t(value);
    return true;
}

bool Numbers(const std::vector<std::string>& words, size_t first, size_t count, float* out)
{
    if (words.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!Number(words[first + i], out[i])) return false;
    return true;
}

bool ParseRecipe(std::istream& in, Recipe& recipe, std::string& error)
{
    std::string text;
    std::vector<std::string> words;
    NodeSpec* node = nullptr;
    for (int line = 1; std::getline(in, text); ++line) {
        if (const size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        const auto bad = [&](const std::string& what) {
            error = "line " + std::to_string(line) + ": " + what;
            return false;
        };
        if (!SplitWords(text, words)) return bad("a quote is not closed");
        if (words.empty()) continue;
        const std::string& word = words[0];
        if (word == "pos" || word == "rot" || word == "quat") {
            if (!node) return bad("a key outside a node");
            uint32_t frame = 0;
            float v[4];
            const size_t count = word == "quat" ? 4 : 3;
            if (words.size() < 2 || !Whole(words[1], frame, kMaxFrame) || !Numbers(words, 2, count, v))
                return bad(word + (word == "quat" ? " FRAME X Y Z W" : " FRAME X Y Z"));
            if (word == "pos") {
                node->keys.position_frames.push_back(uint16_t(frame));
                node->keys.positions.push_back(VECTOR3(v[0], v[1], v[2]));
                continue;
            }
            QUAT q(v[0], v[1], v[2], count == 4 ? v[3] : 1.0f);
            if (word == "rot") {
                MATRIX4 m;
                m.SetRotation(VECTOR3(v[0] * kDegrees, v[1] * kDegrees, v[2] * kDegrees));
                mtMatrixToQuat(m, q);
            }
            q.Normalize();
            node->keys.rotation_frames.push_back(uint16_t(frame));
            node->keys.rotations.push_back(q);
            continue;
        }
        node = nullptr;
        if (word == "clip") {
            if (recipe.clip_line) return bad("a second clip line");
            recipe.clip_line = line;
            if (words.size() < 3 || words.size() > 4 || !Whole(words[1], recipe.clip.fps, 0xFFFFFFFFu) ||
                !Whole(words[2], recipe.clip.frame_count, 0xFFFFFFFFu) ||
                (words.size() == 4 && !Whole(words[3], recipe.clip.rotation_width, 64)))
                return bad("clip FPS FRAMES [WIDTH]");
        } else if (!recipe.clip_line) {
            return bad("the recipe starts with its clip line");
        } else if (word == "node") {
            if (words.size() != 2 || words[1].empty()) return bad("node NAME");
            recipe.nodes.push_back(NodeSpec{line, words[1], {}});
            node = &recipe.nodes.back();
            node->keys.id = CalcStringCRC32(words[1].c_str());
        } else if (word == "step") {
            float time = 0.0f;
            if (words.size() != 4 || !Number(words[1], time)) return bad("step TIME PIN TYPE");
            recipe.clip.steps.push_back({CalcStringCRC32(words[2].c_str()), CalcStringCRC32(words[3].c_str()), time});
        } else if (word == "event") {
            float time = 0.0f;
            if (words.size() < 4 || words[2] != "time" || !Number(words[3], time) || words.size() % 2 != 0)
                return bad("event KIND time T [ATTRIBUTE VALUE]...");
            tvk::ClipEventDescription event;
            event.attributes = {{"event_type", words[1]}, {"time", words[3]}};
            for (size_t i = 4; i < words.size(); i += 2) {
                if (words[i] == "sound") event.sounds.push_back(words[i + 1]);
                else event.attributes.emplace_back(words[i], words[i + 1]);
            }
            recipe.events.push_back(event);
        } else {
            return bad("unknown directive \"" + word + "\"");
        }
    }
    if (!recipe.clip_line) return error = "no clip line", false;
    return true;
}

// What the engine's reader would refuse, by the line that says it.
bool Check(const Recipe& recipe, std::string& error)
{
    tvk::ClipDescription header = recipe.clip;
    header.nodes.clear();
    if (std::string problem = tvk::CheckClipDescription(header); !problem.empty())
        return error = "line " + std::to_string(recipe.clip_line) + ": " + problem, false;
    for (const NodeSpec& node : recipe.nodes) {
        header.nodes = {node.keys};
        std::string problem = tvk::CheckClipDescription(header);
        if (problem.empty()) continue;
        // The writer numbers the node 0 of its one-node description.
        if (problem.rfind("node 0: ", 0) == 0) problem.erase(0, 8);
        return error = "line " + std::to_string(node.line) + ": node \"" + node.name + "\": " + problem, false;
    }
    return true;
}

// Marks the recipe's nodes that the mesh file holds; false when it cannot be read.
bool ReadMeshNodes(const fs::path& meshPath, const std::vector<NodeSpec>& nodes, std::vector<bool>& held)
{
    tvk::platform::SetDataRoot(fs::absolute(meshPath).parent_path().string());
    tvk::platform::PathResolver::Invalidate();
    ResourceLoader loader;
    MeshFileManager manager(loader);
    const std::string name = meshPath.filename().string();
    MeshFile* mesh = manager.createAndLoad(name.c_str(), 1);
    if (!mesh) {
        manager.destroyAll();
        return false;
    }
    MeshContainer* container = MeshContainer::Create(mesh);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (container && container->GetIndex(nodes[i].name.c_str()) != -1) held[i] = true;
    if (container) container->RemoveReference();
    MeshContainer::DestroyAll();
    manager.destroyAll();
    return true;
}

// With --mesh: every node names an object of one of the mesh files.
bool CheckAgainstMeshes(const Recipe& recipe, const std::vector<fs::path>& meshes, std::string& error)
{
    std::vector<bool> held(recipe.nodes.size(), false);
    for (const fs::path& mesh : meshes)
        if (!ReadMeshNodes(mesh, recipe.nodes, held)) return error = "cannot read the mesh " + mesh.string(), false;
    std::string names;
    for (const fs::path& mesh : meshes) names += (names.empty() ? "" : ", ") + mesh.filename().string();
    for (size_t i = 0; i < recipe.nodes.size(); ++i) {
        if (held[i]) continue;
        const NodeSpec& node = recipe.nodes[i];
        const char* which = meshes.size() == 1 ? "the mesh " : "none of the meshes ";
        const char* has = meshes.size() == 1 ? " has no node \"" : " has the node \"";
        error = "line " + std::to_string(node.line) + ": " + which + names + has + node.name + "\"";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> meshes;
    bool usage = argc < 3;
    for (int i = 3; i < argc && !usage; i += 2) {
        usage = i + 1 >= argc || std::string(argv[i]) != "--mesh";
        if (!usage) meshes.emplace_back(argv[i + 1]);
    }
    if (usage) return Fail("usage: tvk-anim RECIPE OUTPUT.ani [--mesh FILE.msh]...");
    const fs::path recipePath = argv[1], output = fs::absolute(argv[2]);
    std::ifstream in(recipePath);
    if (!in) return Fail("cannot read " + recipePath.string());
    Recipe recipe;
    std::string error;
    if (!ParseRecipe(in, recipe, error) || !Check(recipe, error)) return Fail(recipePath.string() + ": " + error);
    for (const NodeSpec& node : recipe.nodes) recipe.clip.nodes.push_back(node.keys);

    g_is_editor_version = true;
    PhyWorld::GetInstance();
    int status = 0;
    if (!meshes.empty() && !CheckAgainstMeshes(recipe, meshes, error)) status = Fail(recipePath.string() + ": " + error);

    if (status == 0) {
        // The engine writes and reads beside the output.
        std::error_code code;
        fs::create_directories(output.parent_path(), code);
        tvk::platform::SetDataRoot(output.parent_path().string());
        tvk::platform::SetUserRoot(output.parent_path().string());
        tvk::platform::PathResolver::Invalidate();
        const std::string name = output.filename().string();
        if (!recipe.events.empty() && !tvk::WriteClipEventFile(name.c_str(), recipe.events))
            status = Fail("cannot write the events of " + output.string());
        else if (!tvk::WriteClipFile(name.c_str(), recipe.clip))
            status = Fail("cannot write " + output.string());
        tvk::platform::PathResolver::Invalidate();
        asAnimation check(name.c_str(), 2, false);
        if (status == 0 && (!check.Load(false) || check.GetNodeCount() != int32_t(recipe.nodes.size()) ||
                            check.GetEvents().GetCount() != int32_t(recipe.events.size() + recipe.clip.steps.size())))
            status = Fail("the engine does not read back " + output.string());
    }
    PhyWorld::DeleteInstance();
    return status;
}
