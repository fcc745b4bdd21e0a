// Lights: the current colour, the restriction links, attachment to renderables (dynamic or static
// lists, never twice; the slot lights' local and global rules in cells), the point light's box,
// planes and reach, the spot light's cone, moving and resizing dynamic lights, and save states.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/scStream.h"
#include "objects/PrefabPosition.h"
#include "scene/AmbientLight.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/MathExpect.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"

namespace tvk::test {
namespace {

// Checks which renderables a light reaches and how both sides remember it. PlaceLight gives a
// light its id and matrix and then runs LoadPhase2; the scene tests add it, call Build once the
// objects are in, and read the outcome of AssignLightToObjects from the light's object list and
// from the lists or slots of the mesh's drawn renderable. Passing true to AssignLightToObjects
// asks for the quick assignment, which a dirty mark governs, and false for the full one. The tests
// of boxes, planes, colours and save states work on lights outside a scene.
MATRIX4 At(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// The matrix has to be set before LoadPhase2, because the light's box is read afterwards as lying
// around that position. The result is a bare new: callers hand it to scene.Add, and a test that
// takes a light out of the world again deletes it itself.
template <class Light>
Light* PlaceLight(uint32_t id, const VECTOR3& position)
{
    auto* light = new Light();
    light->SetID(id);
    light->SetCurrentMatrix(At(position));
    light->LoadPhase2();
    return light;
}

// Find answers an index, so 0 means held, in first place, and a negative value means absent.
bool Holds(RenderableObject::LightList& list, BaseLight* light) { return list.Find(light) >= 0; }

// Walks the whole list because Find stops at one match and could not show a light entered twice.
// Each comparison adds 0 or 1.
int Count(RenderableObject::LightList& list, BaseLight* light)
{
    int n = 0;
    for (BaseLight* entry : list) n += entry == light;
    return n;
}

TEST(Light, TheCurrentColourIsTheColourTimesTheIntensity)
{
    PointLight light;
    light.SetColor(COLOR(1.0f, 0.5f, 0.0f, 1.0f));
    light.SetIntensity(0.5f);
    // Read with no UpdateCurrentColor before it: 1.0 * 0.5 = 0.5 and 0.5 * 0.5 = 0.25, and alpha
    // is scaled too, from 1 to 0.5. These products are exact in binary, so plain equality will do.
    const COLOR& c = light.GetCurrentColor();
    EXPECT_EQ(std::vector<float>({c.r, c.g, c.b, c.a}), std::vector<float>({0.5f, 0.25f, 0.0f, 0.5f}));
    EXPECT_EQ(light.GetShadowIndex(), -1) << "no shadow map until the renderer gives one";
    EXPECT_EQ(light.GetOcclusionQueryFrame(0), ProjectedLight::NO_QUERY);
}

struct RestrictionCase {
    const char* name;
    // Pairs of object id and link direction, linked in this order before the first question is
    // asked.
    std::vector<std::pair<uint32_t, int8_t>> links;
    bool lit_dynamic_objects;
    std::vector<std::pair<uint32_t, bool>> expected;  // object id, accepted
};

TEST(Light, RestrictionLinksDecideWhatALightMayLight)
{
    SceneWorld scene;
    enum : uint32_t { A = 10, B = 11, CELL = 12, ACTOR = 13, ANIMAL = 14, WEAPON = 15, PREFAB = 20, PART = 21 };
    std::vector<std::unique_ptr<BaseObject>> objects;
    // The list owns the mesh; the returned pointer is borrowed, and lets the part below be given
    // its owner in one expression.
    const auto mesh = [&](uint32_t id, uint32_t flags = 0) {
        objects.push_back(std::make_unique<BoxMesh>(id, VECTOR3(0.0f), VECTOR3(1.0f), flags));
        return objects.back().get();
    };
    mesh(A);
    mesh(B);
    mesh(CELL, ClipObject::MESH_FLAG_CELL);
    for (uint32_t type : {uint32_t(OT_ACTOR), uint32_t(OT_ANIMAL), uint32_t(OT_WEAPON)})
        objects.push_back(std::make_unique<BoxObject>(type == OT_ACTOR ? ACTOR : type == OT_ANIMAL ? ANIMAL : WEAPON, type,
                                                      VECTOR3(0.0f), VECTOR3(1.0f)));
    auto prefab = std::make_unique<PrefabPosition>();
    prefab->SetID(PREFAB);
    mesh(PART)->SetOwner(prefab.get());
    constexpr int8_t kIn = BaseObject::CONST_LINK_DIR_IN, kOut = BaseObject::CONST_LINK_DIR_OUT,
                     kNone = BaseObject::CONST_LINK_DIR_NONE;

    // With no in link a light accepts what no out link names; one in link turns that round, so
    // that B is refused once A is linked in. In the row with both kinds A passes by its in link
    // and B fails by its out link. Id 99 belongs to no object: if it counted as an in link, A
    // would be refused. A prefab's part is judged by its owner, so an out link to 20 refuses 21.
    const RestrictionCase cases[] = {
        {"no links", {}, true, {{A, true}, {B, true}, {PART, true}, {ACTOR, true}}},
        {"an in link makes the light exclusive", {{A, kIn}}, true, {{A, true}, {B, false}}},
        {"two in links", {{A, kIn}, {B, kIn}}, true, {{A, true}, {B, true}}},
        {"an out link refuses its object only", {{A, kOut}}, true, {{A, false}, {B, true}}},
        {"a link to a cell mesh restricts nothing", {{CELL, kNone}}, true, {{A, true}, {B, true}}},
        {"an out link to a prefab covers its parts", {{PREFAB, kOut}}, true, {{PART, false}, {A, true}}},
        {"a prefab's parts answer as the prefab, which is no mesh", {{A, kIn}}, true, {{PART, false}}},
        {"an out link and an in link", {{B, kOut}, {A, kIn}}, true, {{A, true}, {B, false}}},
        {"a link to nothing is skipped", {{99, kIn}}, true, {{A, true}}},
        {"dark for dynamic objects", {}, false, {{ACTOR, false}, {ANIMAL, false}, {WEAPON, false}, {A, true}}},
    };
    for (const RestrictionCase& c : cases) {
        // A new light for each case, since links add up on a light and would carry over into the
        // next row.
        PointLight light;
        light.SetLitDynamicObjects(c.lit_dynamic_objects);
        for (const auto& [id, direction] : c.links) light.LinkObject(id, direction);
        // The objects were not added to the world; they are found by id alone, so the ids in the
        // table must match the ones given above.
        for (const auto& [id, accepted] : c.expected)
            EXPECT_EQ(light.CheckRestriction(BaseObject::GetObjectFromID(id)), accepted) << c.name << ", object " << id;
    }
}

TEST(Light, AttachedLightsEnterTheListOfTheirKindOnce)
{
    SceneWorld scene;
    auto* box = scene.Add(new LitMesh(1, VECTOR3(0.0f), VECTOR3(1.0f)));
    auto* dynamic = scene.Add(PlaceLight<PointLight>(2, VECTOR3(0.5f, 3.0f, 0.5f)));
    auto* fixed = scene.Add(PlaceLight<PointLight>(3, VECTOR3(0.5f, -3.0f, 0.5f)));
    fixed->SetDynamicLight(false);
    scene.Build();
    // Three rounds of the full assignment on unchanged objects: a light that did not check or
    // clear its earlier entry would be counted three times below.
    for (int round = 0; round < 3; ++round) {
        dynamic->AssignLightToObjects(false);
        fixed->AssignLightToObjects(false);
    }
    EXPECT_EQ(Count(box->drawn.GetDynamicLightList(), dynamic), 1);
    EXPECT_EQ(Count(box->drawn.GetStaticLightList(), fixed), 1);
    EXPECT_FALSE(Holds(box->drawn.GetStaticLightList(), dynamic));
    EXPECT_EQ(dynamic->GetObjectList().GetCount(), 1);

    // Either side leaving lets go of the other.
    scene.world.RemoveObjectFromWorld(dynamic, true);
    // Checked before the delete, because an entry left behind would from then on point at a
    // destroyed light.
    EXPECT_FALSE(Holds(box->drawn.GetDynamicLightList(), dynamic));
    delete dynamic;
    scene.world.RemoveObjectFromWorld(box, true);
    delete box;
    EXPECT_TRUE(fixed->GetObjectList().IsEmpty());
}

TEST(Light, OnlyAGlobalLightHasAVolume)
{
    AmbientLight ambient;
    EXPECT_EQ(ambient.GetBoundingVolume(), nullptr);
    // The volume depends on the switch: null for a local ambient light, which callers have to test
    // for, and a box reaching 1e7 both ways on each axis for a global one.
    ambient.SetGlobalLight(true);
    ASSERT_NE(ambient.GetBoundingVolume(), nullptr);
    ExpectExact(ambient.GetBoundingVolume()->min, VECTOR3(-1e7f));
    ExpectExact(ambient.GetBoundingVolume()->max, VECTOR3(1e7f));
    EXPECT_FLOAT_EQ(ambient.GetFullOcclusion(), 0.3f);
}

// A cell (x 0..10, y 0..4, z 0..10) with two boxes in it, another cell (x 20..30) with one box.
class SlotLights : public ::testing::Test {
protected:
    // The cells are 10 apart in x, so a light placed between or beyond them belongs to neither.
    // Tests add their lights next and call Build themselves.
    SlotLights()
    {
        scene.Add(new BoxMesh(100, VECTOR3(0.0f), VECTOR3(10.0f, 4.0f, 10.0f), ClipObject::MESH_FLAG_CELL));
        scene.Add(new BoxMesh(101, VECTOR3(20.0f, 0.0f, 0.0f), VECTOR3(30.0f, 4.0f, 10.0f), ClipObject::MESH_FLAG_CELL));
        inside[0] = scene.Add(new LitMesh(1, VECTOR3(1.0f, 0.0f, 1.0f), VECTOR3(2.0f, 1.0f, 2.0f)));
        inside[1] = scene.Add(new LitMesh(2, VECTOR3(5.0f, 0.0f, 5.0f), VECTOR3(6.0f, 1.0f, 6.0f)));
        outside = scene.Add(new LitMesh(3, VECTOR3(22.0f, 0.0f, 2.0f), VECTOR3(23.0f, 1.0f, 3.0f)));
    }
    template <class Light>
    Light* Add(uint32_t id, const VECTOR3& at, bool global)
    {
        Light* light = scene.Add(PlaceLight<Light>(id, at));
        light->SetGlobalLight(global);
        return light;
    }

    SceneWorld scene;
    LitMesh* inside[2] = {};
    LitMesh* outside = nullptr;
};

TEST_F(SlotLights, ALocalAmbientLightBeatsAGlobalOneWhicheverComesFirst)
{
    auto* global = Add<AmbientLight>(10, VECTOR3(50.0f), true);
    auto* local = Add<AmbientLight>(11, VECTOR3(3.0f, 2.0f, 3.0f), false);
    scene.Build();
    for (bool local_first : {true, false}) {
        // The second round starts from what the first one left, with the order turned round, so
        // the outcome may depend neither on who comes first nor on lights assigned earlier.
        SCOPED_TRACE(local_first ? "local first" : "global first");
        (local_first ? static_cast<BaseLight*>(local) : global)->AssignLightToObjects(false);
        (local_first ? static_cast<BaseLight*>(global) : local)->AssignLightToObjects(false);
        EXPECT_EQ(inside[0]->drawn.GetAmbientLight(), local);
        EXPECT_EQ(inside[1]->drawn.GetAmbientLight(), local);
        EXPECT_EQ(outside->drawn.GetAmbientLight(), global);
        EXPECT_EQ(global->GetObjectList().GetCount(), 1) << "the global light lists only what it lights";
        EXPECT_EQ(local->GetObjectList().GetCount(), 2);
    }
    // The local light goes: its renderables have no ambient light until the global one is
    // assigned again.
    local->RemoveLightFromObjects();
    // Removing the local light empties the slot and does not bring back the global light it had
    // displaced; that takes the assignment below.
    EXPECT_EQ(inside[0]->drawn.GetAmbientLight(), nullptr);
    global->AssignLightToObjects(false);
    EXPECT_EQ(inside[0]->drawn.GetAmbientLight(), global);
}

TEST_F(SlotLights, OfTwoLocalAmbientLightsTheLaterAssignedWins)
{
    auto* first = Add<AmbientLight>(10, VECTOR3(3.0f, 2.0f, 3.0f), false);
    auto* second = Add<AmbientLight>(11, VECTOR3(7.0f, 2.0f, 7.0f), false);
    auto* stray = Add<AmbientLight>(12, VECTOR3(40.0f, 2.0f, 40.0f), false);
    scene.Build();
    first->AssignLightToObjects(false);
    second->AssignLightToObjects(false);
    EXPECT_EQ(inside[0]->drawn.GetAmbientLight(), second);
    // The second light took over the slots of both boxes in the cell, and the displaced light's
    // own list has to shrink with them, or it would go on naming renderables it no longer lights.
    EXPECT_TRUE(first->GetObjectList().IsEmpty());
    EXPECT_TRUE(stray->GetObjectList().IsEmpty()) << "a local light in no cell lights nothing";
    EXPECT_EQ(outside->drawn.GetAmbientLight(), nullptr);
}

TEST_F(SlotLights, DirectionalLightsFollowTheSameRulesAndLeaveWhenTheyGo)
{
    auto* local = Add<DirectionalLight>(10, VECTOR3(3.0f, 2.0f, 3.0f), false);
    auto* global = Add<DirectionalLight>(11, VECTOR3(50.0f), true);
    scene.Build();
    local->AssignLightToObjects(true);
    global->AssignLightToObjects(true);
    EXPECT_EQ(inside[1]->drawn.GetDirectionalLight(), local);
    EXPECT_EQ(outside->drawn.GetDirectionalLight(), global);
    EXPECT_EQ(inside[1]->drawn.GetAmbientLight(), nullptr) << "the ambient slot is left alone";
    // Removal has to clear the slot of the renderable before the light is deleted, since the slot
    // holds a bare pointer to it.
    scene.world.RemoveObjectFromWorld(local, true);
    delete local;
    EXPECT_EQ(inside[1]->drawn.GetDirectionalLight(), nullptr);
}

TEST(PointLight, ItsBoxAndPlanesSurroundItsPosition)
{
    PointLight light;
    light.SetCurrentMatrix(At(VECTOR3(1.0f, 2.0f, 3.0f)));
    light.LoadPhase2();
    // The range is 10 by default, so x runs from 1 - 10 = -9 to 1 + 10 = 11, y from -8 to 12 and z
    // from -7 to 13.
    ExpectExact(light.GetBoundingVolume()->min, VECTOR3(-9.0f, -8.0f, -7.0f));
    ExpectExact(light.GetBoundingVolume()->max, VECTOR3(11.0f, 12.0f, 13.0f));
    PLANE planes[6];
    light.GetClipPlanes(planes);
    // Normals point inwards and a point is inside when n * p + d is at least 0. The first plane
    // gives x + 9, zero at x = -9; the second gives -x + 11, zero at x = 11. The order is low
    // side, then high side, for x, y and z.
    const float expected[6][4] = {{1, 0, 0, 9}, {-1, 0, 0, 11}, {0, 1, 0, 8}, {0, -1, 0, 12}, {0, 0, 1, 7}, {0, 0, -1, 13}};
    for (int i = 0; i < 6; ++i) {
        ExpectExact(planes[i].n, VECTOR3(expected[i][0], expected[i][1], expected[i][2]));
        EXPECT_EQ(planes[i].d, expected[i][3]) << "plane " << i;
    }
    // The entry is one over the tangent of half the angle: tan(91.13 / 2 degrees) is about
    // 1.01992, a little wider than a quarter turn.
    EXPECT_NEAR(light.GetProjMatrix().m[0][0], 1.0f / 1.0199203491210938f, 1e-6f) << "91.13 degrees";
}

TEST(PointLight, AQuickAssignmentReachesBoxesWithinTheRange)
{
    SceneWorld scene;
    // Boxes whose corner nearest to the light lies 10.5 and 9.5 from it, on the diagonal.
    const float far = 10.5f / std::sqrt(2.0f), near = 9.5f / std::sqrt(2.0f);
    auto* out = scene.Add(new LitMesh(1, VECTOR3(far, -0.5f, far), VECTOR3(far + 1, 0.5f, far + 1)));
    auto* in = scene.Add(new LitMesh(2, VECTOR3(-near - 1, -0.5f, -near - 1), VECTOR3(-near, 0.5f, -near)));
    auto* light = scene.Add(PlaceLight<PointLight>(3, VECTOR3(0.0f)));
    scene.Build();
    light->SetDirty(true);
    // Both boxes overlap the light's box of 10 each way, since their near corners stand at about
    // 7.42 and 6.72 in x and z. The distance decides: 10.5 is beyond the range, 9.5 is within it.
    // The light had to be marked dirty first, as the quick way does nothing otherwise.
    light->AssignLightToObjects(true);
    EXPECT_FALSE(Holds(out->drawn.GetDynamicLightList(), light));
    EXPECT_TRUE(Holds(in->drawn.GetDynamicLightList(), light));
    EXPECT_FALSE(light->IsDirty());

    // A new range detaches a dynamic light in the world and marks it; the next quick assignment
    // attaches it again, the one after does nothing.
    light->SetRange(20.0f);
    EXPECT_TRUE(light->IsDirty());
    EXPECT_TRUE(light->GetObjectList().IsEmpty());
    EXPECT_FALSE(Holds(in->drawn.GetDynamicLightList(), light));
    light->AssignLightToObjects(true);
    EXPECT_TRUE(Holds(out->drawn.GetDynamicLightList(), light));
    EXPECT_FALSE(light->IsDirty());
    // Emptied by hand behind the light's back, so that a quick assignment which did any work would
    // be noticed by the light coming back.
    in->drawn.GetDynamicLightList().Clear();
    light->AssignLightToObjects(true);
    EXPECT_FALSE(Holds(in->drawn.GetDynamicLightList(), light)) << "not dirty: nothing at all happens";
    light->SetRange(20.0f);
    EXPECT_FALSE(light->IsDirty()) << "the same range changes nothing";

    // A static light moved keeps its attachments and box until its next full assignment.
    light->SetDynamicLight(false);
    light->AssignLightToObjects(false);
    // Copied by value: the pointer leads to the light's own box, which the later assignment
    // changes.
    const BOUNDING_VOLUME before = *light->GetBoundingVolume();
    light->SetCurrentMatrix(At(VECTOR3(100.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Holds(out->drawn.GetStaticLightList(), light));
    ExpectExact(light->GetBoundingVolume()->min, before.min);
    light->AssignLightToObjects(false);
    EXPECT_FALSE(Holds(out->drawn.GetStaticLightList(), light));
    // The full assignment lets go of the old renderable and works out the box anew: 100 - 20 = 80
    // in x, with the range of 20 set above.
    ExpectExact(light->GetBoundingVolume()->min, VECTOR3(80.0f, -20.0f, -20.0f));
}

TEST(PointLight, AFullAssignmentTestsTheDrawnTriangles)
{
    SceneWorld scene;
    // The box overlaps the light's box, but its nearest corner lies 12.1 from the light.
    auto* box = scene.Add(new LitMesh(1, VECTOR3(7.0f, 7.0f, 7.0f), VECTOR3(9.0f, 9.0f, 9.0f)));
    auto* light = scene.Add(PlaceLight<PointLight>(2, VECTOR3(0.0f)));
    scene.Build();
    light->AssignLightToObjects(false);
    EXPECT_FALSE(Holds(box->drawn.GetDynamicLightList(), light));
    // The mesh moves without a second Build, and the next full assignment has to judge it where it
    // now stands.
    box->MoveTo(VECTOR3(4.0f, 0.0f, 0.0f));
    light->AssignLightToObjects(false);
    EXPECT_TRUE(Holds(box->drawn.GetDynamicLightList(), light));
}

TEST(SpotLight, TheConesBoxAndPlanes)
{
    SpotLight light;
    light.LoadPhase2();
    // Half of the default 60 degrees is 30, and the range is 10, so the cone's half width at its
    // far end is 10 * tan(30) = 5.7735.
    const float c = 5.7735f;
    ExpectNear(light.GetBoundingVolume()->min, VECTOR3(-c, -c, 0.0f), 1e-4f);
    ExpectNear(light.GetBoundingVolume()->max, VECTOR3(c, c, 10.0f), 1e-4f);
    PLANE planes[6];
    light.GetClipPlanes(planes);
    const float s = 0.8660254f;
    // The order differs from the point light's: near plane at z = 0.2, four sides, far plane at z
    // = 10. A side normal is made of cos(30) = 0.866 across and sin(30) = 0.5 along the axis, and
    // the sides pass through the light itself, hence d = 0.
    const float expected[6][4] = {{0, 0, 1, -0.2f}, {s, 0, 0.5f, 0}, {-s, 0, 0.5f, 0},
                                  {0, -s, 0.5f, 0}, {0, s, 0.5f, 0}, {0, 0, -1, 10}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(planes[i].n, VECTOR3(expected[i][0], expected[i][1], expected[i][2]), 1e-5f);
        EXPECT_NEAR(planes[i].d, expected[i][3], 1e-5f);
    }
    const struct {
        const char* name;
        BOUNDING_VOLUME box;
        bool reached;
    } boxes[] = {
        {"in front", {VECTOR3(-1, -1, 4), VECTOR3(1, 1, 5)}, true},
        {"behind", {VECTOR3(-1, -1, -3), VECTOR3(1, 1, -2)}, false},
        {"beyond the range", {VECTOR3(-1, -1, 10.5f), VECTOR3(1, 1, 11)}, false},
        {"across a side plane", {VECTOR3(2, -0.5f, 4), VECTOR3(4, 0.5f, 5)}, true},
        {"outside a side plane", {VECTOR3(4, -0.5f, 4), VECTOR3(6, 0.5f, 5)}, false},
    };
    // At z = 5 the cone is 5 * tan(30) = 2.89 wide to each side. The box starting at x = 2
    // therefore reaches in; the one starting at x = 4 stays out, its best corner giving -0.866 * 4
    // + 0.5 * 5 = -0.96.
    for (const auto& b : boxes) EXPECT_EQ(light.IntersectsBoundingVolume(&b.box), b.reached) << b.name;

    // Turned to look straight down.
    MATRIX4 down = MATRIX4::IdentityMatrix;
    // A quarter turn about x carries the axis from +z to -y, so the old depth of 0 to 10 reappears
    // as y from -10 to 0.
    down.SetRotationX(1.5707964f);
    light.SetCurrentMatrix(down);
    light.RecomputeBoundingVolume();
    ExpectNear(light.GetBoundingVolume()->min, VECTOR3(-c, -10.0f, -c), 1e-4f);
    ExpectNear(light.GetBoundingVolume()->max, VECTOR3(c, 0.0f, c), 1e-4f);
}

TEST(SpotLight, ANewAngleMovesADynamicLightAndTheSameAngleNothing)
{
    SceneWorld scene;
    auto* box = scene.Add(new LitMesh(1, VECTOR3(4.0f, -0.5f, 4.0f), VECTOR3(5.0f, 0.5f, 5.0f)));
    auto* light = scene.Add(PlaceLight<SpotLight>(2, VECTOR3(0.0f)));
    scene.Build();
    EXPECT_FALSE(Holds(box->drawn.GetDynamicLightList(), light)) << "45 degrees off the axis of a 60 degree cone";
    light->SetAngle(60.0f);
    EXPECT_FALSE(light->IsDirty());
    // The box's corner nearest to the axis, at x = 4 and z = 5, lies atan(4 / 5) = 38.7 degrees
    // off it: outside a half angle of 30, inside one of 60. The change marks the light dirty,
    // which lets the quick assignment below do its work.
    light->SetAngle(120.0f);
    EXPECT_TRUE(light->IsDirty());
    light->AssignLightToObjects(true);
    EXPECT_TRUE(Holds(box->drawn.GetDynamicLightList(), light));
}

TEST(Light, SaveStatesRestoreEveryLight)
{
    ObjectStatics statics;
    SpotLight spot;
    spot.SetActive(false);
    spot.SetIntensity(2.0f);
    spot.SetColor(COLOR(0.5f, 0.5f, 1.0f, 1.0f));
    spot.SetAngle(45.0f);
    spot.SetFlashlight(true);
    spot.SetDistanceAttenuation(false);
    spot.SetCastShadows(false);
    spot.SetRenderVisibility(0.7f);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return spot.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    SpotLight restored;
    // The target is given values of its own before the load, which separates what a load resets
    // (visibility, query records) from what it leaves alone (the flashlight mark).
    restored.SetRenderVisibility(0.7f);
    restored.SetOcclusionQueryIndex(1, 5);
    restored.SetFlashlight(true);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return restored.LoadState(stream); }));
    EXPECT_FALSE(restored.IsActive()) << "loaded deactivated";
    // 1.0 * 2.0: the saved colour and intensity are multiplied after loading.
    EXPECT_FLOAT_EQ(restored.GetCurrentColor().b, 2.0f) << "the current colour is worked out again";
    EXPECT_FLOAT_EQ(restored.GetAngle(), 45.0f);
    EXPECT_FALSE(restored.GetDistanceAttenuation());
    EXPECT_FALSE(restored.IsCastShadows());
    EXPECT_EQ(restored.GetRenderVisibility(), 0.0f);
    EXPECT_EQ(restored.GetOcclusionQueryIndex(1), ProjectedLight::NO_QUERY);
    EXPECT_TRUE(restored.GetFlashlight()) << "the mark is not part of the save";
    SpotLight fresh;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return fresh.LoadState(stream); }));
    EXPECT_FALSE(fresh.GetFlashlight());

    // A state cut short fails.
    const std::vector<uint8_t> cut(part.data.begin(), part.data.end() - 2);
    // With the last two bytes gone the final read comes up short, and LoadState has to report that
    // instead of keeping half a light quietly.
    SpotLight other;
    EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return other.LoadState(stream); }));
}

}  // namespace
}  // namespace tvk::test
