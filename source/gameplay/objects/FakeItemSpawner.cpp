/*
 * Fills the space before the local player's camera with floating copies of highlighted objects.
 * AdvanceTime counts steps; on the build step BuildDecoys makes the mixers and hands their list to
 * the host, and PlaceDecoy scatters them. On each step with a camera, FindBand describes a level
 * strip ahead of it, and PlaceDecoy returns strays to that strip before advancing their animation.
 * The spawner owns the decoys, while the host holds a pointer to the member list, so teardown has
 * to withdraw it.
 */
#include "gameplay/objects/FakeItemSpawner.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "foundation/RndGen.h"
#include "foundation/math/Intersect.h"
#include "gameplay/objects/ItemSpawnerHost.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "scene/Camera.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

namespace fake_item_spawner {

// Declared first because the registry is built with its address and its body calls the registry.
void ReleaseProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

FakeItemSpawner& AsSpawner(void* object)
{
    return *static_cast<FakeItemSpawner*>(static_cast<BaseObject*>(object));
}

void SetFakesCount(void* object, const int32_t* value) { AsSpawner(object).setFakesCount(*value); }
int32_t GetFakesCount(void* object) { return AsSpawner(object).getFakesCount(); }

// A height in the band: from 2 below the camera to 1 above it.
float BandHeight(const VECTOR3& camera) { return camera.y + FakeItemSpawner::kLowest + FakeItemSpawner::kHeightRange * g_global_rnd.UnitRand(); }

}  // namespace fake_item_spawner

FakeItemSpawner::FakeItemSpawner()
{
    SetType(OT_FAKE_ITEM_SPAWNER);
    fake_item_spawner::s_registry.Declare<int32_t>(GetPropertyTable(), "Fakes Count", ORRIM_PROPERTY_INT,
                                                  &fake_item_spawner::SetFakesCount,
                                                  &fake_item_spawner::GetFakesCount);
}

FakeItemSpawner::~FakeItemSpawner()
{
    // The host was given the address of m_decoys, so the pointer is withdrawn before that list is
    // freed and the member dies.
    DeleteDecoys();
    tvk::ItemSpawnerHost::Get().SetFakeHunterSenseObjectList(nullptr);
    m_decoys.Free();
}

BaseObject* FakeItemSpawner::createNew() { return new (std::nothrow) FakeItemSpawner(); }

void FakeItemSpawner::Initialize()
{
    GeometricObject::Initialize();
    // Asks the world for the AdvanceTime calls that drive the counter; without a world nothing is
    // registered.
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
}

// Setting the counter back to 0 makes the third step from here build a new set of decoys. The list
// object itself stays in place, now empty.
void FakeItemSpawner::Reset()
{
    GeometricObject::Reset();
    DeleteDecoys();
    m_frame = 0;
}

void FakeItemSpawner::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>*, bool) {}

// Clears the list straight after the deletes so that no dangling pointers remain in it.
void FakeItemSpawner::DeleteDecoys()
{
    for (asAnimationMixer* decoy : m_decoys) delete decoy;
    m_decoys.Clear();
}

// ---- Building ------------------------------------------------------------------------------------

bool FakeItemSpawner::AddDecoy(ClipObject* object)
{
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    object->GetRenderableObjects(&renderables, true);
    if (renderables.GetCount() == 0 || !renderables[0]) return false;
    auto* decoy = new asAnimationMixer();
    decoy->SetOwner(this);
    decoy->SetMesh(renderables[0]->GetMeshFile());
    m_decoys.Add(decoy);
    return true;
}

void FakeItemSpawner::BuildDecoys()
{
    tvk::ItemSpawnerHost& host = tvk::ItemSpawnerHost::Get();
    if (!host.HasRules()) return;
    tvk::ItemSpawnerHost::HighlightedList* objects = host.GetObjectListHighlightedInHunterSense();
    if (!objects) return;
    const int n = objects->GetCount();
    int next = 0;
    bool made_one = false;
    // The first pass takes the objects in order, then random repeats fill up. With 3 usable
    // objects and a count of 20, the first 3 decoys come from the pass and 17 from the draw.
    while (m_decoys.GetCount() < m_fakes_count) {
        ClipObject* object = nullptr;
        if (next < n) object = (*objects)[next++];
        else if (made_one) object = (*objects)[std::rand() % n];
        else break;
        if (!object || object->GetType() == OT_ANIMAL) continue;
        if (AddDecoy(object)) made_one = true;
    }
    host.SetFakeHunterSenseObjectList(&m_decoys);
}

// ---- Floating ------------------------------------------------------------------------------------

bool FakeItemSpawner::FindBand(Band& band) const
{
    World* world = World::GetWorld();
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    Camera* camera = player ? player->GetCamera() : nullptr;
    if (!camera) return false;
    band.direction = camera->GetDirection();
    // Height is dropped before normalizing, so looking up or down does not tilt the band.
    band.direction.y = 0.0f;
    band.direction.MakeNormalized();
    band.position = camera->GetPosition();
    band.half_width = kPlainHalfWidth;
    band.depth = kPlainDepth;
    if (tvk::ItemSpawnerHost::Get().HasRules()) {
        // The width follows the field of view, in radians: 60 degrees gives sin(30 degrees) * 7.7
        // = 3.85 to either side.
        band.half_width = std::sin(camera->GetFov() * 0.5f) * kRulesWidthFactor;
        band.depth = kRulesDepth;
    }
    return true;
}

void FakeItemSpawner::PlaceDecoy(asAnimationMixer& decoy, const Band& band, float dt) const
{
    using fake_item_spawner::BandHeight;
    const VECTOR3& P = band.position;
    const VECTOR3& D = band.direction;
    const float A = band.half_width;
    const float B = band.depth;
    MATRIX4 root;
    decoy.GetRootMatrix(root);
    VECTOR3 T = root.GetTranslation();
    VECTOR3 C;
    // C is the nearest point to the decoy on the view line, so side is the distance from that line
    // and ahead the distance along it. Neither carries a sign.
    mtClosestPointOnLine(P - D * kSegmentReach, P + D * kSegmentReach, T, C);
    const float side = mtDistance(T, C);
    const float ahead = mtDistance(P, C);
    VECTOR3 U = T - C;
    U.MakeNormalized();

    if (m_frame == kBuildFrame) {
        const float lateral = g_global_rnd.UnitRand();
        const float depth = g_global_rnd.UnitRand();
        // Lateral 0 lands at -A, 0.5 on the line and 1 at +A, measured along U.
        T = P + D * (depth * B) - U * A + U * (lateral * 2.0f * A);
        T.y = BandHeight(P);
    } else {
        // U points from the line to the decoy, so subtracting U * A brings it back on the opposite
        // side. With A = 5 this happens beyond 5.5.
        if (side > kSlack * A) {
            T = P + D * (g_global_rnd.UnitRand() * B) - U * A;
            T.y = BandHeight(P);
        }
        // The new spot is 0.1 behind the camera, inside the 0.2 tolerance below, so the next step
        // does not throw it forward again.
        if (ahead > kSlack * B) {
            T = P - D * kFrontStep + U * (g_global_rnd.UnitRand() * A);
            T.y = BandHeight(P);
        }
        // The tests use the position from before any move, so the last match wins. A decoy far
        // behind also passes the unsigned test above, and this one then overrides it by placing it
        // at the far end.
        if (mtDot(C - P, D) < 0.0f && ahead > kBehindTolerance) {
            T = P + D * B + U * (g_global_rnd.UnitRand() * A);
            T.y = BandHeight(P);
        }
    }
    // The root is written before the mixer advances, and the bounding volume is updated last, from
    // the new pose.
    root.SetTranslation(T);
    decoy.SetRootMatrix(root);
    decoy.AdvanceTime(dt);
    decoy.AfterAdvanceTime();
    asAbstractAnimableObject* animable = decoy.GetAnimableObject();
    if (RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr)
        renderable->UpdateBoundingVolume();
}

void FakeItemSpawner::AdvanceTime(float dt)
{
    if (m_frame == kBuildFrame) BuildDecoys();
    Band band;
    if (FindBand(band))
        for (asAnimationMixer* decoy : m_decoys) PlaceDecoy(*decoy, band, dt);
    const VECTOR3 extent(kWorldExtent, kWorldExtent, kWorldExtent);
    SetBoundingVolume(BOUNDING_VOLUME(extent * -1.0f, extent));
    // The counter stops at 3, so it cannot overflow and the build step comes round again only
    // after a reset.
    if (m_frame < kLastFrame) ++m_frame;
}

void FakeItemSpawner::DeclareScriptClass()
{
    ScriptBinding<FakeItemSpawner>::Register<TransformObject>("FakeItemSpawner");
}
