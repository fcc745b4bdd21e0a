// The closest-light queries: weights of point and spot lights by distance and cone, the choice of
// one ambient and one directional light, the three nearest lights in the averaged lighting, the
// ambient colour's clamp, dynamic-only queries, re-evaluated stored lights, flashlights, the summed
// colour and the particles' sorted list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/math/Intersect.h"
#include "scene/AmbientLight.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/CountingAllocator.h"
#include "support/MathExpect.h"
#include "support/SceneFixture.h"

namespace tvk::test {
namespace {

class ClosestLights : public ::testing::Test {
protected:
    // The box is a unit cube about the origin, so a light's distance from the origin is its
    // distance from the object's centre, which is what the weights below are worked from.
    ClosestLights() { object = scene.Add(new LitMesh(1, VECTOR3(-0.5f), VECTOR3(0.5f))); }

    // Creates a light with its own ID, aims and places it, finishes its loading and only then adds
    // it to the scene. The translation goes into the matrix read back after SetDirection, so that
    // both the look and the place survive.
    template <class Light>
    Light* Add(const VECTOR3& at, const VECTOR3& direction = VECTOR3(0.0f, 0.0f, 1.0f))
    {
        auto* light = new Light();
        light->SetID(next_id++);
        MATRIX4 m = MATRIX4::IdentityMatrix;
        light->SetCurrentMatrix(m);
        light->SetDirection(direction);  // the rows of the look
        m = light->GetCurrentMatrix();
        m.SetTranslation(at);
        light->SetCurrentMatrix(m);
        light->LoadPhase2();
        return scene.Add(light);
    }
    void Query(bool dynamic_only = false, bool reuse = false)
    {
        BaseLight::GetClosestLights(&object->drawn, dynamic_only, reuse);
    }
    // Refers straight into the object's block, so a later query changes what an earlier reference
    // shows. The index must stay below kLights.
    const AVERAGE_LIGHT& Average(int i) { return object->drawn.GetAverageLights()->lights[i]; }
    // A chosen light goes into the dynamic or the static list according to its own flag, so both
    // are searched.
    bool Attached(BaseLight* light)
    {
        RenderableObject& r = object->drawn;
        return r.GetDynamicLightList().Find(light) >= 0 || r.GetStaticLightList().Find(light) >= 0;
    }

    SceneWorld scene;
    LitMesh* object = nullptr;
    // Links between objects go by ID, so lights made by the helpers each take a fresh one.
    uint32_t next_id = 10;
};

// The weight is 2 x (1 - t^4) with t = distance / range and a range of 10. At 5, t^4 is 0.0625 and
// the weight 1.875; at exactly 10 the light is still chosen, with weight 0.
TEST_F(ClosestLights, PointLightsWeighTwoAtTheLightAndNoneAtTheRange)
{
    const struct {
        float distance;
        bool chosen;
        // At 10.01 the light is refused although the near face of the cube is only 9.51 away: the
        // distance to the centre decides.
        float weight;
    } cases[] = {{0.0f, true, 2.0f}, {5.0f, true, 1.875f}, {10.0f, true, 0.0f}, {10.01f, false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        PointLight* light = Add<PointLight>(VECTOR3(c.distance, 0.0f, 0.0f));
        scene.Build();
        // Drops whatever is attached already, so that the checks see only what this query chooses.
        object->drawn.RemoveLights();
        Query();
        EXPECT_EQ(Attached(light), c.chosen);
        if (c.chosen) {
            EXPECT_FLOAT_EQ(Average(0).weight, c.weight);
            EXPECT_FLOAT_EQ(light->GetSortDistance(), c.distance / 10.0f);
            // A light at the object's very centre has no direction; the result is the zero vector,
            // not a division by zero length.
            ExpectNear(Average(0).direction, c.distance > 0.0f ? VECTOR3(1, 0, 0) : VECTOR3(0.0f));
        } else {
            EXPECT_EQ(Average(0).weight, 0.0f);
        }
        // The object's lists hold plain pointers to the light, so it is detached and taken out of
        // the world before it is deleted.
        object->drawn.RemoveLights();
        scene.world.RemoveObjectFromWorld(light, true);
        delete light;
    }
}

TEST_F(ClosestLights, ASpotLightWeighsByItsConeAndAFlashlightIsLeftOut)
{
    // Range 10, angle 60: the object 5 along the axis, then 30 and 40 degrees off it.
    SpotLight* spot = Add<SpotLight>(VECTOR3(0.0f, 0.0f, -5.0f));
    scene.Build();
    object->drawn.RemoveLights();
    Query();
    EXPECT_FLOAT_EQ(Average(0).weight, 1.875f);
    for (float degrees : {30.0f, 40.0f}) {
        const float a = degrees * 3.1415927f / 180.0f;
        MATRIX4 m = spot->GetCurrentMatrix();
        // The light moves on a circle of radius 5 about the object while its axis stays +z, so
        // only the angle changes. For 30 degrees it stands at (-2.5, 0, -4.33), with the object on
        // the edge of the cone, half of 60 degrees.
        m.SetTranslation(VECTOR3(-5.0f * std::sin(a), 0.0f, -5.0f * std::cos(a)));
        spot->SetCurrentMatrix(m);
        object->drawn.RemoveLights();
        Query();
        // The cone lowers the weight but does not decide the choice: an object outside it still
        // gets the light attached.
        EXPECT_TRUE(Attached(spot)) << degrees << ": chosen, with weight 0";
        EXPECT_NEAR(Average(0).weight, 0.0f, 1e-5f) << degrees;
    }
    spot->SetFlashlight(true);
    object->drawn.RemoveLights();
    Query();
    EXPECT_FALSE(Attached(spot));
    // The spot still stands 40 degrees off its axis from the last round of the loop, so its cone
    // weight alone makes the sum zero.
    EXPECT_EQ(BaseLight::GetClosestLightsAverageColor(object, false).r, 0.0f) << "weight 0 there";
}

TEST_F(ClosestLights, TheFirstLocalAmbientLightWinsOverAnyGlobalOne)
{
    // One global light is added before the local ones and one after, so neither being first nor
    // being last lets a global light win.
    AmbientLight* global = Add<AmbientLight>(VECTOR3(50.0f));
    global->SetGlobalLight(true);
    AmbientLight* first = Add<AmbientLight>(VECTOR3(1.0f));
    AmbientLight* second = Add<AmbientLight>(VECTOR3(2.0f));
    AmbientLight* late_global = Add<AmbientLight>(VECTOR3(60.0f));
    late_global->SetGlobalLight(true);
    DirectionalLight* sun = Add<DirectionalLight>(VECTOR3(0.0f), VECTOR3(0.0f, -1.0f, 0.0f));
    scene.Build();
    object->drawn.RemoveLights();
    Query();
    EXPECT_EQ(object->drawn.GetAmbientLight(), first);
    EXPECT_EQ(object->drawn.GetDirectionalLight(), sun);
    // Attaching works both ways: the chosen light lists the object too, and the ambient light
    // passed over does not.
    EXPECT_GE(first->GetObjectList().Find(&object->drawn), 0);
    EXPECT_LT(second->GetObjectList().Find(&object->drawn), 0);
    ExpectNear(Average(0).direction, VECTOR3(0.0f, 1.0f, 0.0f));  // towards the light
    // The directional light takes slot 0 with a fixed weight of 1; the ambient light uses no slot
    // and is kept apart.
    EXPECT_EQ(Average(0).weight, 1.0f);
}

TEST_F(ClosestLights, TheAmbientColourIsClampedToOne)
{
    AmbientLight* ambient = Add<AmbientLight>(VECTOR3(1.0f));
    ambient->SetIntensity(2.0f);
    ambient->SetColor(COLOR(1.0f, 0.25f, 0.5f, 1.0f));
    scene.Build();
    object->drawn.RemoveLights();
    Query();
    // Colour times intensity is (2, 0.5, 1), and red is cut to 1. The tolerance of 0.004 is just
    // over 1/255, enough for a colour held in eight bits a channel. Alpha comes out 0 although the
    // light's is 1.
    const COLOR c = object->drawn.GetAverageAmbientColor();
    EXPECT_NEAR(c.r, 1.0f, 0.004f);
    EXPECT_NEAR(c.g, 0.5f, 0.004f);
    EXPECT_NEAR(c.b, 1.0f, 0.004f);
    EXPECT_EQ(c.a, 0.0f);
}

TEST_F(ClosestLights, AllPointLightsInRangeAreAttachedAndTheThreeNearestAveraged)
{
    // Deliberately out of order: the three nearest are entries 1, 4 and 3, so keeping the first
    // three added would fail.
    const float distances[5] = {7.0f, 2.0f, 9.0f, 4.0f, 3.0f};
    PointLight* lights[5];
    for (int i = 0; i < 5; ++i) lights[i] = Add<PointLight>(VECTOR3(0.0f, distances[i], 0.0f));
    scene.Build();
    object->drawn.RemoveLights();
    Query();
    for (PointLight* light : lights) EXPECT_TRUE(Attached(light));
    // Distances 2, 3, 4 in that order: t = 0.2, 0.3, 0.4.
    EXPECT_FLOAT_EQ(Average(0).weight, 2.0f * (1.0f - 0.0016f));
    EXPECT_FLOAT_EQ(Average(1).weight, 2.0f * (1.0f - 0.0081f));
    EXPECT_FLOAT_EQ(Average(2).weight, 2.0f * (1.0f - 0.0256f));
    EXPECT_FLOAT_EQ(Average(0).color.r, Average(0).weight) << "the colour times the weight";

    // The stored set re-evaluated: nothing attached again, the averages written again.
    AVERAGE_LIGHT_BLOCK* block = object->drawn.GetAverageLights();
    // Emptied by hand, so the right weight further down can only come from the second query.
    block->lights[0] = AVERAGE_LIGHT();
    // Counted while the object is still attached; RemoveLights then takes it out of the light's
    // list, which gives the attached - 1 below.
    const int attached = lights[1]->GetObjectList().GetCount();
    for (PointLight* light : lights) light->SetDynamicLight(false);
    object->drawn.RemoveLights();
    // Fills only the object's side of the connection. The light's own list stays without the
    // object, so an attachment made by the reusing query would show up in the count.
    for (PointLight* light : lights) object->drawn.GetStaticLightList().Add(light);
    Query(false, true);
    EXPECT_FLOAT_EQ(Average(0).weight, 2.0f * (1.0f - 0.0016f));
    EXPECT_EQ(lights[1]->GetObjectList().GetCount(), attached - 1) << "reuse attaches nothing";
}

TEST_F(ClosestLights, ADynamicOnlyQueryLeavesStaticLightsAndTheAveragesAlone)
{
    PointLight* fixed = Add<PointLight>(VECTOR3(3.0f, 0.0f, 0.0f));
    fixed->SetDynamicLight(false);
    PointLight* moving = Add<PointLight>(VECTOR3(0.0f, 3.0f, 0.0f));
    scene.Build();
    object->drawn.RemoveLights();
    // A value no query here can produce, as a point light weighs 2 at most; finding it afterwards
    // shows that the slot was not written.
    object->drawn.GetAverageLights()->lights[0].weight = 42.0f;
    Query(true);
    EXPECT_FALSE(Attached(fixed));
    EXPECT_TRUE(Attached(moving));
    EXPECT_EQ(Average(0).weight, 42.0f);
}

TEST_F(ClosestLights, TheSummedColourAndTheParticlesList)
{
    PointLight* near = Add<PointLight>(VECTOR3(5.0f, 0.0f, 0.0f));
    PointLight* far = Add<PointLight>(VECTOR3(0.0f, 0.0f, 8.0f));
    AmbientLight* ambient = Add<AmbientLight>(VECTOR3(1.0f));
    ambient->SetColor(COLOR(0.25f, 0.25f, 0.25f, 1.0f));
    near->SetColor(COLOR(1.0f, 0.0f, 0.0f, 1.0f));
    far->SetColor(COLOR(0.0f, 1.0f, 0.0f, 1.0f));
    scene.Build();
    const COLOR sum = BaseLight::GetClosestLightsAverageColor(object, false);
    // Each light adds colour x weight and the ambient light adds its plain colour. Red is 1.875 +
    // 0.25 = 2.125, so unlike the object's ambient colour this sum is not clamped to 1.
    EXPECT_FLOAT_EQ(sum.r, 1.875f + 0.25f);
    // At distance 8, t^4 = 0.4096 and the weight is 1.1808, so green is 1.4308.
    EXPECT_FLOAT_EQ(sum.g, 2.0f * (1.0f - 0.4096f) + 0.25f);
    EXPECT_EQ(sum.a, 0.0f);

    BaseLight::LightList out;
    BOUNDING_VOLUME volume(VECTOR3(-0.5f), VECTOR3(0.5f));
    // A link in this direction excludes the object from the light, which leaves only the near one.
    // The ambient light is in range of the sum above but is not put into this list.
    far->LinkObject(object->GetID(), BaseObject::CONST_LINK_DIR_OUT);
    BaseLight::GetClosestLightsForParticles(object, &volume, &out, false);
    ASSERT_EQ(out.GetCount(), 1) << "the linked far light refuses the object";
    far->UnlinkObject(object->GetID());
    // The opposite direction favours the object: the far light's sort distance becomes 0, which
    // puts it ahead of the near one although it stands at 8 against 5.
    far->LinkObject(object->GetID(), BaseObject::CONST_LINK_DIR_IN);
    out.Clear();
    BaseLight::GetClosestLightsForParticles(object, &volume, &out, false);
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out[0], far) << "a light linked to the object comes first";
    EXPECT_EQ(far->GetSortDistance(), 0.0f);
}

// Point lights at a few distances along the six axis directions, so that many lie at exactly the
// same distance: the averaged lights are the first three of a stable sort by distance of the
// lights chosen, in the order they were chosen.
TEST_F(ClosestLights, TheAveragesAreTheFirstThreeOfAStableSortTiesIncluded)
{
    const VECTOR3 axes[6] = {VECTOR3(1, 0, 0), VECTOR3(-1, 0, 0), VECTOR3(0, 1, 0),
                             VECTOR3(0, -1, 0), VECTOR3(0, 0, 1), VECTOR3(0, 0, -1)};
    // The 3 appears twice to make equal distances more frequent. All values are below the range of
    // 10, so every light is chosen.
    const float distances[4] = {2.0f, 3.0f, 3.0f, 6.0f};
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::vector<PointLight*> lights;
        // Between 2 and 8 lights: with only 2 the third slot has to come out empty, and with more
        // than 3 a tie can fall across the last slot.
        const int count = 2 + int(random() % 7);
        for (int i = 0; i < count; ++i) {
            PointLight* light = Add<PointLight>(axes[random() % 6] * distances[random() % 4]);
            // A different red for each light tells apart lights that tie in distance and even
            // share a position.
            light->SetColor(COLOR(float(i + 1) * 0.1f, 0.5f, 0.25f, 1.0f));
            lights.push_back(light);
        }
        scene.Build();
        object->drawn.RemoveLights();
        Query();

        // The chosen lights in the order they were chosen: attached, all of them dynamic.
        std::vector<BaseLight*> expected(object->drawn.GetDynamicLightList().begin(),
                                         object->drawn.GetDynamicLightList().end());
        ASSERT_EQ(expected.size(), lights.size());
        // Sorted after the query, because the query is what writes the sort distances. Equal
        // lights keep their order, which fixes which of them get the three slots.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const BaseLight* a, const BaseLight* b) { return a->GetSortDistance() < b->GetSortDistance(); });
        for (int i = 0; i < AVERAGE_LIGHT_BLOCK::kLights; ++i) {
            SCOPED_TRACE(i);
            const AVERAGE_LIGHT& average = Average(i);
            if (size_t(i) >= expected.size()) {
                EXPECT_EQ(average.weight, 0.0f);
                continue;
            }
            // The light's own record keeps its colour unweighted, while the object's slot holds
            // colour x weight. The comparisons are exact because both sides come from the same
            // values.
            const AVERAGE_LIGHT& light = expected[size_t(i)]->GetAverageLight();
            EXPECT_EQ(average.direction.x, light.direction.x);
            EXPECT_EQ(average.direction.y, light.direction.y);
            EXPECT_EQ(average.direction.z, light.direction.z);
            EXPECT_EQ(average.weight, light.weight);
            EXPECT_EQ(average.color.r, light.color.r * light.weight);
        }
        object->drawn.RemoveLights();
        for (PointLight* light : lights) {
            scene.world.RemoveObjectFromWorld(light, true);
            delete light;
        }
    }
}

// A query outside the cells takes its candidates from a packed copy of the world lights' boxes: it
// must find what a plain scan of every registered world light finds, in the list's order, while
// lights move, change range, turn global or local, come (placed or not yet), leave or rejoin the
// clipper and go between queries.
TEST_F(ClosestLights, TheCandidatesOutsideTheCellsFollowEveryChangeOfTheLights)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-25.0f, 25.0f), extent(0.0f, 6.0f), reach(0.5f, 14.0f);
    // The test's own copy of that list. Lights have to be pushed in the order they join the world,
    // since results are compared element by element.
    std::vector<BaseLight*> world_lights;  // the world's light list, in its order
    // With placed false the light joins the world's list but is not filed in the clipper yet; the
    // first twelve wait for Build.
    const auto place_point = [&](bool placed) {
        auto* light = new PointLight();
        light->SetID(next_id++);
        light->SetRange(reach(random));
        MATRIX4 m = MATRIX4::IdentityMatrix;
        m.SetTranslation(VECTOR3(across(random), across(random), across(random)));
        light->SetCurrentMatrix(m);
        light->LoadPhase2();
        scene.world.AddObjectToWorld(light, !placed);
        world_lights.push_back(light);
    };
    for (int i = 0; i < 12; ++i) place_point(false);
    for (int i = 0; i < 4; ++i) world_lights.push_back(Add<SpotLight>(VECTOR3(across(random), 0.0f, across(random))));
    for (int i = 0; i < 2; ++i) world_lights.push_back(Add<AmbientLight>(VECTOR3(across(random))));
    for (int i = 0; i < 2; ++i)
        world_lights.push_back(Add<DirectionalLight>(VECTOR3(0.0f), VECTOR3(0.0f, -1.0f, 0.0f)));
    world_lights.back()->SetGlobalLight(true);
    scene.Build();

    WorldClipper& clipper = scene.world.GetWorldClipper();
    // The reference answer: a light counts if it is in the clipper and its box meets the query's.
    // A null query box accepts every such light, and a light without a box is accepted by every
    // query.
    const auto scanned = [&](const BOUNDING_VOLUME* box) {
        std::vector<ClipObject*> found;
        for (BaseLight* light : world_lights) {
            const BOUNDING_VOLUME* bounds = light->GetBoundingVolume();
            if (light->IsInClipper() && (!box || !bounds || mtBoxBoxIntersect(box->min, box->max, bounds->min, bounds->max)))
                found.push_back(light);
        }
        return found;
    };
    const auto expect_as_scanned = [&](int round) {
        std::vector<BOUNDING_VOLUME> boxes;
        for (int i = 0; i < 40; ++i) {
            const VECTOR3 at(across(random), across(random), across(random));
            // The two sides draw their extents separately but neither is negative, so min stays at
            // or below max and a box may shrink to almost a point.
            boxes.emplace_back(at - VECTOR3(extent(random)), at + VECTOR3(extent(random)));
        }
        // Touching a light's box at a corner counts; beyond the global lights' box nothing has a box.
        for (BaseLight* light : world_lights)
            if (const BOUNDING_VOLUME* bounds = light->GetBoundingVolume())
                boxes.emplace_back(bounds->max, bounds->max + VECTOR3(1.0f));
        boxes.emplace_back(VECTOR3(1e8f), VECTOR3(2e8f));
        boxes.emplace_back(VECTOR3(std::nanf("")), VECTOR3(std::nanf("")));
        std::vector<const BOUNDING_VOLUME*> queries{nullptr};
        // The addresses are taken only once boxes is complete, as a growing vector would move its
        // elements and leave them dangling.
        for (const BOUNDING_VOLUME& box : boxes) queries.push_back(&box);
        for (const BOUNDING_VOLUME* box : queries) {
            WorldClipper::ClipList out;
            clipper.GetLightsFromCells(nullptr, box, out);
            // A failed ASSERT leaves only this lambda, so the test carries on with the next round;
            // the message names the round and the box's index, -1 standing for the null box.
            ASSERT_EQ(std::vector<ClipObject*>(out.begin(), out.end()), scanned(box))
                << "round " << round << ", box " << (box ? box - boxes.data() : -1);
        }
    };
    expect_as_scanned(-1);
    // The candidates are checked after every single change. Several changes between two checks
    // could hide one that by itself fails to renew the packed copy.
    for (int round = 0; round < 60; ++round) {
        const auto pick = [&]() { return world_lights[random() % world_lights.size()]; };
        switch (random() % 8) {
        case 0: {  // moves (a spot light's box turns with it)
            BaseLight* light = pick();
            MATRIX4 m = light->GetCurrentMatrix();
            m.SetTranslation(VECTOR3(across(random), across(random), across(random)));
            light->SetCurrentMatrix(m);
            break;
        }
        case 1: {
            BaseLight* light = pick();
            // Only these two types are treated as ProjectedLight; the cast would be invalid for
            // ambient and directional lights, which this round leaves unchanged.
            if (light->GetType() == OT_POINT_LIGHT || light->GetType() == OT_SPOT_LIGHT)
                static_cast<ProjectedLight*>(light)->SetRange(reach(random));
            break;
        }
        case 2: {
            BaseLight* light = pick();
            light->SetGlobalLight(!light->IsGlobalLight());
            break;
        }
        case 3:
            place_point(true);
            break;
        case 4:  // in the world's list, not yet in the clipper
            place_point(false);
            break;
        case 5:
            // The list keeps at least four lights, so pick() does not divide by a size of zero.
            if (world_lights.size() > 4) {
                BaseLight* light = pick();
                // Erasing keeps the order of the rest, which the world's list must do as well for
                // later comparisons to hold.
                world_lights.erase(std::find(world_lights.begin(), world_lights.end(), light));
                scene.world.RemoveObjectFromWorld(light, true);
                delete light;
            }
            break;
        case 6:  // (re-)registered where it stands
            // This can also bring back a light that case 7 took out, or file one that case 4 left
            // waiting.
            pick()->AssignObjectToCells(true);
            break;
        case 7:  // out of the clipper, still in the world's list
            pick()->RemoveObjectFromCells(true);
            break;
        }
        expect_as_scanned(round);
    }
}

// More lights than one word of bits holds, many sharing a coordinate, some of range 0 and one that
// reaches everywhere: the candidates are still exactly the lights a plain scan finds, in order.
// Then a yard whose lights all stand at one point (no extent to cut into slabs).
// A level's first queries can come before any light is filed (its meshes choose their lights as
// they initialise): the packed copy then holds no light, and its tables were never filled.
TEST_F(ClosestLights, AWorldWithoutLightsOffersNone)
{
    // Build is not called here and the fixture adds just a mesh, so the query meets a clipper that
    // has not been given a light.
    ASSERT_EQ(scene.world.GetLightList().GetCount(), 0u);
    const BOUNDING_VOLUME box(VECTOR3(-1.0f), VECTOR3(1.0f));
    WorldClipper::ClipList out;
    scene.world.GetWorldClipper().GetLightsFromCells(nullptr, &box, out);
    EXPECT_EQ(out.GetCount(), 0u);
}

TEST_F(ClosestLights, TheCandidatesOfManyLightsAndOfLightsWithoutExtentAreTheScannedOnes)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> across(-40.0f, 40.0f), reach(0.5f, 9.0f);
    // Same comparison as in the previous test, but without asking whether a light is in the
    // clipper: Build has filed all of them by the time this runs.
    const auto expect_as_scanned = [&](const std::vector<BaseLight*>& lights) {
        std::vector<BOUNDING_VOLUME> boxes;
        for (int i = 0; i < 120; ++i) {
            const VECTOR3 at(across(random), across(random), across(random));
            boxes.emplace_back(at - VECTOR3(reach(random) * 0.3f), at + VECTOR3(reach(random) * 0.3f));
        }
        for (BaseLight* light : lights) {
            if (const BOUNDING_VOLUME* bounds = light->GetBoundingVolume()) {
                // One box touches the light's upper corner and the next its lower one, so a light
                // missed at either end of its own extent is noticed.
                boxes.emplace_back(bounds->max, bounds->max + VECTOR3(0.5f));
                boxes.emplace_back(bounds->min - VECTOR3(0.5f), bounds->min);
            }
        }
        // The first box takes in all the lights; the second begins at minus infinity, so
        // arithmetic on the ends of a box has to cope with huge and infinite values.
        boxes.emplace_back(VECTOR3(-1e30f), VECTOR3(1e30f));
        boxes.emplace_back(VECTOR3(-INFINITY), VECTOR3(-1e30f));
        for (const BOUNDING_VOLUME& box : boxes) {
            std::vector<ClipObject*> scanned;
            for (BaseLight* light : lights) {
                const BOUNDING_VOLUME* bounds = light->GetBoundingVolume();
                if (!bounds || mtBoxBoxIntersect(box.min, box.max, bounds->min, bounds->max)) scanned.push_back(light);
            }
            WorldClipper::ClipList out;
            scene.world.GetWorldClipper().GetLightsFromCells(nullptr, &box, out);
            ASSERT_EQ(std::vector<ClipObject*>(out.begin(), out.end()), scanned) << "box " << &box - boxes.data();
        }
    };
    const auto add_point = [&](const VECTOR3& at, float range) {
        auto* light = new PointLight();
        light->SetID(next_id++);
        light->SetRange(range);
        MATRIX4 m = MATRIX4::IdentityMatrix;
        m.SetTranslation(at);
        light->SetCurrentMatrix(m);
        light->LoadPhase2();
        return scene.Add(light);
    };

    std::vector<BaseLight*> lights;
    for (int i = 0; i < 150; ++i) {
        // Every third light shares x = 7 and every fifth z = -3, so lights 0, 15, 30 and so on
        // share both. Every eleventh has range 0.
        const VECTOR3 at(i % 3 == 0 ? 7.0f : across(random), across(random), i % 5 == 0 ? -3.0f : across(random));
        lights.push_back(add_point(at, i % 11 == 0 ? 0.0f : reach(random)));
    }
    // This one reaches 1e30 while the others stay within some tens of units, which stretches the
    // extent of all the lights together enormously.
    lights.push_back(add_point(VECTOR3(0.0f), 1e30f));
    scene.Build();
    expect_as_scanned(lights);

    for (BaseLight* light : lights) {
        scene.world.RemoveObjectFromWorld(light, true);
        delete light;
    }
    // The pointers are dangling after the loop, and the second comparison must scan only the new
    // lights.
    lights.clear();
    // Seventy lights at one point with range 0: the extent along all three axes is zero, so
    // nothing may divide by it.
    for (int i = 0; i < 70; ++i) lights.push_back(add_point(VECTOR3(2.0f, -1.0f, 5.0f), 0.0f));
    scene.Build();
    expect_as_scanned(lights);
}

TEST_F(ClosestLights, TheParticlesListIsSortedStablyByDistance)
{
    const float distances[6] = {4.0f, 2.0f, 4.0f, 9.0f, 2.0f, 4.0f};
    std::vector<BaseLight*> expected;
    // Even entries stand on the -x side and odd ones on +x, so ties come from both sides. The
    // order expected is entries 1, 4, 0, 2, 5, 3.
    for (int i = 0; i < 6; ++i) expected.push_back(Add<PointLight>(VECTOR3(i % 2 ? distances[i] : -distances[i], 0.0f, 0.0f)));
    scene.Build();
    BaseLight::LightList out;
    BOUNDING_VOLUME volume(VECTOR3(-0.5f), VECTOR3(0.5f));
    BaseLight::GetClosestLightsForParticles(object, &volume, &out, false);
    // The sort has to follow the query, which writes the distances it compares.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const BaseLight* a, const BaseLight* b) { return a->GetSortDistance() < b->GetSortDistance(); });
    EXPECT_EQ(std::vector<BaseLight*>(out.begin(), out.end()), expected);
}

// The scratch lists grow once; after that a query allocates nothing, however many lights it
// weighs and orders.
TEST_F(ClosestLights, AQueryAllocatesNothingOnceTheListsHaveGrown)
{
    for (int i = 0; i < 6; ++i) Add<PointLight>(VECTOR3(float(i) + 1.0f, 0.0f, 0.0f));
    scene.Build();
    object->drawn.RemoveLights();
    // This query and the one for particles below are the warm-up: they grow the lists for the same
    // six lights that the counted loop uses.
    Query();
    object->drawn.RemoveLights();
    BaseLight::LightList out;
    BOUNDING_VOLUME volume(VECTOR3(-0.5f), VECTOR3(0.5f));
    BaseLight::GetClosestLightsForParticles(object, &volume, &out, false);

    // Only the difference is checked, so whatever the set-up allocated does not count.
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        Query();
        // Detaching each time makes the next query attach all six lights again, so attaching is
        // covered by the count too.
        object->drawn.RemoveLights();
        out.Clear();
        BaseLight::GetClosestLightsForParticles(object, &volume, &out, false);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    // The six lights of the last round show that the loop did real work and was not free of
    // allocations merely because it found nothing.
    EXPECT_EQ(out.GetCount(), 6);
}

}  // namespace
}  // namespace tvk::test
