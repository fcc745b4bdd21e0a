// tvk-bake: bakes a level as the editor saves it: its grass generated and the marks of a list of
// shots laid, written back into the level file.
//
//   tvk-bake LEVEL HITS
//
// LEVEL is the level's name below the data root (TVK_DATA_ROOT, or the current folder as for the
// game), for example maps\demo\yard.qew; the file is replaced there. HITS is a text file, one
// statement a line, '#' starting a comment, a name quoted when it holds blanks:
//
//   camera "yard_camera"                    the level's camera, made current for the shots
//   hit "ground" FX FY FZ TX TY TZ          a shot from (FX, FY, FZ) through (TX, TY, TZ)
//
// The engine runs in its editor mode with grass generation on and loads the level as the editor
// does (every load synchronous; the grass chunks the file lacks are generated), knowing the
// weapons of the data root's weapon list as the editor does, so that an actor keeps its weapon. The global random
// generator then starts from a fixed seed, so that the decals' sizes and angles are the same on
// every run. Each shot is a ray through the physics world: the first thing it meets must be the
// named object, which takes the ray's hit as a bullet's hit (`CreateDecal`) with the level's camera
// current, and must make a decal there. The level is then written with the world's own save (its
// objects, "Decals", the four grass chunks, "WorldClipper") after its "Version", followed by the
// file's chunks the world does not write (the level's script sources), as they stand. The file is
// replaced only when the whole write succeeded.
//
// Refused, with exit status 1 and nothing written: a level that does not open or does not load
// whole (an object record the engine does not read), a HITS file with an error (reported with its
// line), a camera or object the level does not hold, a ray that meets nothing or another object
// first, and a shot that lays no decal.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "actors/Actor.h"
#include "core/EditorLevel.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/MTL.h"
#include "foundation/RndGen.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/DecalInterface.h"
#include "materials/GrassGenerator.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "physics/PhyWorld.h"
#include "platform/Roots.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

// The seed of the global random generator for the shots: any fixed value keeps runs identical.
constexpr uint32_t kBakeSeed = 0x5EED36u;
// The ray's own kinds (bullets' rays meet every solid kind).
constexpr uint32_t kShotRayFilter = 1;
constexpr float kShotDamage = 1.0f;
constexpr float kRayReach = 2.0f;

struct Shot {
    int line = 0;
    std::string object;
    VECTOR3 from{0.0f, 0.0f, 0.0f};
    VECTOR3 to{0.0f, 0.0f, 0.0f};
};

struct HitList {
    std::string camera;
    std::vector<Shot> shots;
};

// The next word of the line: quoted ("a b") or up to the next blank.
bool NextWord(std::istringstream& in, std::string& word)
{
    in >> std::ws;
    if (in.peek() == '"') {
        in.get();
        std::getline(in, word, '"');
        return !in.fail();
    }
    return bool(in >> word);
}

bool NextFloat(std::istringstream& in, float& value)
{
    std::string word;
    if (!NextWord(in, word)) return false;
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return end && *end == '\0' && end != word.c_str();
}

bool ParseHits(const char* path, HitList& hits, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot be read";
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        const size_t comment = text.find('#');
        if (comment != std::string::npos && text.find('"') > comment) text.resize(comment);
        std::istringstream in(text);
        std::string keyword;
        if (!NextWord(in, keyword)) continue;
        const auto at = [&](const std::string& what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (keyword == "camera") {
            if (!hits.camera.empty()) return at("a second camera");
            if (!NextWord(in, hits.camera) || hits.camera.empty()) return at("camera without a name");
        } else if (keyword == "hit") {
            Shot shot;
            shot.line = number;
            if (!NextWord(in, shot.object) || shot.object.empty()) return at("hit without an object name");
            float v[6];
            for (float& value : v)
                if (!NextFloat(in, value)) return at("hit needs six numbers: from x y z, towards x y z");
            shot.from = VECTOR3(v[0], v[1], v[2]);
            shot.to = VECTOR3(v[3], v[4], v[5]);
            hits.shots.push_back(shot);
        } else {
            return at("unknown statement '" + keyword + "'");
        }
        std::string rest;
        if (NextWord(in, rest)) return at("unexpected '" + rest + "'");
    }
    if (hits.camera.empty()) {
        error = "no camera named";
        return false;
    }
    return true;
}

bool LayShots(const HitList& hits, std::string& error)
{
    auto* camera = dynamic_cast<Camera*>(g_world->ObjectByName(0, hits.camera.c_str()));
    if (!camera) {
        error = "the level has no camera \"" + hits.camera + "\"";
        return false;
    }
    camera->Activate();
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) {
        error = "the engine has no physics world";
        return false;
    }
    g_global_rnd.Seed(kBakeSeed);
    for (const Shot& shot : hits.shots) {
        const std::string where = "hit on line " + std::to_string(shot.line) + ": ";
        BaseObject* named = g_world->ObjectByName(0, shot.object.c_str());
        auto* target = dynamic_cast<DestroyableObject*>(named);
        if (!target) {
            error = where + "the level has no object \"" + shot.object + "\" that takes hits";
            return false;
        }
        // Through the aimed point and as far again beyond it, so a point on a surface is met.
        const PhyRaycastInput ray(shot.from, shot.from + (shot.to - shot.from) * kRayReach, kShotRayFilter, false, nullptr);
        PhyRaycastOutput out;
        physics->WorldRayCast(ray, out);
        if (!out.hit || out.collidable != target) {
            const char* met = out.hit && out.collidable ? out.collidable->GetName() : nullptr;
            error = where + (out.hit ? "the ray meets \"" + std::string(met ? met : "") + "\" first"
                                     : std::string("the ray meets nothing"));
            return false;
        }
        DamageInfo hit;
        hit.SetHitKind(DamageInfo::KIND_BULLET);
        hit.SetDamage(kShotDamage);
        hit.SetHitObject(target);
        hit.SetHitPosition(out.GetHitPosition(ray));
        hit.SetHitNormal(out.normal);
        hit.SetDirection(shot.to - shot.from);
        hit.SetHitId2(out.renderableIndex);
        hit.SetHitId1(out.blockIndex);
        const int32_t before = DecalInterface::GetDecalCount();
        target->CreateDecal(hit, nullptr);
        if (DecalInterface::GetDecalCount() == before) {
            error = where + "no decal was laid (is the point in the camera's view, and does its material have one?)";
            return false;
        }
        const VECTOR3 at = out.GetHitPosition(ray);
        std::printf("tvk-bake: hit on \"%s\" at %.3f %.3f %.3f\n", shot.object.c_str(), at.x, at.y, at.z);
    }
    DecalInterface::ProcessDelayedDecals();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tvk-bake LEVEL HITS\n");
        return 2;
    }
    const char* level = argv[1];
    HitList hits;
    std::string error;
    if (!ParseHits(argv[2], hits, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }

    GrassGenerator::SetGrassGenerationEnabled(true);
    BillboardGrassGenerator::SetGrassGenerationEnabled(true);
    bool baked = false;
    {
        tvk::EditorEngine engine(tvk::ToolDataRoot());
        baked = engine.Started() && tvk::LoadEditorLevel(level, error) && LayShots(hits, error) &&
                tvk::SaveEditorLevel(level, error);
        if (!engine.Started()) error = "the engine could not be created";
    }
    if (!baked) {
        std::fprintf(stderr, "%s: %s\n", level, error.c_str());
        return 1;
    }
    std::printf("tvk-bake: %s baked with %zu hits\n", level, hits.shots.size());
    return 0;
}
