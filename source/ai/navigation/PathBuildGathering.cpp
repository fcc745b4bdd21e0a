/*
 * Collects from a world what the path-graph builder works on: brush triangles in world space,
 * steering volumes and seed positions. The brush list gives the meshes and the object list gives
 * volumes and seeds, both in list order. Ground rays are not cast here; the input carries a
 * callback that casts them when the builder asks, so the world must outlive the input.
 */
#include "ai/navigation/PathBuildGathering.h"

#include <algorithm>
#include <vector>

#include "ai/navigation/PathCollision.h"
#include "ai/navigation/PathFunctions.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "objects/GeometricObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace tvk {
namespace {

bool IsSeedType(uint32_t type)
{
    switch (type) {
    case OT_AI_ACTION_POINT:
    case OT_ACTOR:
    case OT_ANIMAL:
    case OT_AI_ANIMATION_POINT:
    case OT_AI_COVER_STATIC: return true;
    default: return false;
    }
}

// A negative vertex count is raised to 0 before the cast, which would otherwise turn it into a
// huge limit; a count of 3 admits indices 0 to 2.
bool ValidCorner(const RENDER_BLOCK& block, uint32_t index) { return index < uint32_t(std::max(block.vertexCount, 0)); }

void CastGroundRays(World* world, std::vector<AIPathGroundRay>& rays)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    // Without a physics world the rays keep the values they came with.
    if (!physics) return;
    for (AIPathGroundRay& ray : rays) {
        // The ground filter lets the rays through the characters' capsules (a wolf is no ground);
        // the raw physics hit is the ground height, not the drawn triangles under it.
        PhyRaycastInput input(ray.from, ray.to, AIPathFunctions::kGroundRayFilter, true, nullptr);
        // Players stand on the ground; they are not the ground.
        if (world)
            for (ControllableObject* player : world->GetPlayerList())
                if (player) input.AddExcludedObject(player);
        PhyRaycastOutput output;
        physics->WorldRayCast(input, output);
        ray.hit = output.hit;
        // A miss reads as the full length of the ray.
        ray.fraction = output.hit ? output.fraction : 1.0f;
    }
}

}  // namespace

// The output is untouched when the flags or the renderable rule the brush out. With no usable
// triangle it has been reset and holds only the id, so read it only after true.
bool GatherPathMesh(ClipObject& brush, AIPathMesh& out)
{
    if ((brush.GetMeshFlags() & kPathGraphMeshFlags) == 0) return false;
    auto* geometric = dynamic_cast<GeometricObject*>(&brush);
    RenderableObject* renderable = geometric ? geometric->GetRenderableObject() : nullptr;
    if (!renderable) return false;
    MATRIX4 root;
    renderable->GetRootMatrix(root);
    out = AIPathMesh();
    out.object_id = brush.GetID();
    for (int32_t b = 0; b < renderable->GetRenderBlockCount(); ++b) {
        const RENDER_BLOCK* block = renderable->GetRenderBlock(b);
        if (!block || !block->vertices || !block->triangles) continue;
        for (int32_t t = 0; t < block->triangleCount; ++t) {
            const TRIANGLE& triangle = block->triangles[t];
            // Indices come from mesh files: a corner past the block's vertices drops the triangle.
            if (!ValidCorner(*block, triangle.v[0]) || !ValidCorner(*block, triangle.v[1]) ||
                !ValidCorner(*block, triangle.v[2]))
                continue;
            AIPathTriangle world_triangle;
            mtTransform(root, block->vertices[triangle.v[0]].position, world_triangle.a);
            mtTransform(root, block->vertices[triangle.v[1]].position, world_triangle.b);
            mtTransform(root, block->vertices[triangle.v[2]].position, world_triangle.c);
            out.triangles.push_back(world_triangle);
        }
    }
    if (out.triangles.empty()) return false;
    // Starting from a real corner keeps the origin out of the box: a mesh spanning x 10 to 20
    // would otherwise get 0 to 20.
    out.box_min = out.box_max = out.triangles.front().a;
    for (const AIPathTriangle& triangle : out.triangles)
        for (const VECTOR3* corner : {&triangle.a, &triangle.b, &triangle.c})
            for (int k = 0; k < 3; ++k) {
                out.box_min[k] = std::min(out.box_min[k], (*corner)[k]);
                out.box_max[k] = std::max(out.box_max[k], (*corner)[k]);
            }
    return true;
}

AIPathBuildInput GatherPathBuildInput(World* world)
{
    AIPathBuildInput input;
    if (!world) return input;
    for (ClipObject* brush : world->GetBrushList()) {
        AIPathMesh mesh;
        if (brush && GatherPathMesh(*brush, mesh)) input.meshes.push_back(std::move(mesh));
    }
    for (BaseObject* object : world->GetObjectList()) {
        if (!object) continue;
        if (object->GetType() == OT_AI_PATH_COLLISION) {
            auto* volume = static_cast<AIPathCollision*>(object);
            // The radius and world box that ToBuildVolume copies are computed by Init, so it must
            // run first or edits since the last Init would be missed.
            volume->Init();
            input.volumes.push_back(volume->ToBuildVolume());
        } else if (IsSeedType(object->GetType())) {
            if (TransformObject* placed = object->AsTransformObject()) input.seeds.push_back(placed->GetPosition());
        }
    }
    // The world is captured as a pointer, and its player list is read at cast time.
    input.cast_rays = [world](std::vector<AIPathGroundRay>& rays) { CastGroundRays(world, rays); };
    return input;
}

}  // namespace tvk
