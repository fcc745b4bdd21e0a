// Inner damage zones: showing and hiding organs by kind (the adrenalin selection, hot spots in the
// visible list, two zones of one kind together), the adrenalin zones and the player's gameplay
// switch, the x-ray highlight, and the inner-zone ray (a hot spot counts only while shown).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "actors/ActorAnimEvents.h"
#include "actors/ActorTestWorld.h"
#include "actors/KeyframedBody.h"
#include "actors/DamageZoneType.h"
#include "actors/DamageZones.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "core/MaterialLinks.h"
#include "foundation/CRC32.h"
#include "foundation/math/Transform.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderXRAY.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The zones of the test body, by name: an outer torso, a hot-spot heart that takes part in the
// adrenalin effect, two lungs (organs always hittable), a hot-spot brain outside the adrenalin
// effect.
struct ZoneSpec {
    const char* name;
    bool inner;
    bool visible_only;
    bool enabled;
    int32_t type;
    VECTOR3 at;
};
constexpr ZoneSpec kZones[] = {
    {"Torso", false, false, true, DZT_BODY, VECTOR3(0.0f, 1.4f, -1.5f)},
    {"Heart", true, true, true, DZT_HEART, VECTOR3(0.0f, 1.4f, 1.0f)},
    {"LungLeft", true, false, true, DZT_LUNGS, VECTOR3(-1.5f, 1.4f, 0.0f)},
    {"LungRight", true, false, true, DZT_LUNGS, VECTOR3(1.5f, 1.4f, 0.0f)},
    {"Brain", true, true, false, DZT_BRAIN, VECTOR3(0.0f, 4.0f, 0.0f)},
};

// An actor whose body is a keyframed chain over a mesh of one block per zone (the heart under an
// x-ray material), with a zone table (the one above unless given) instead of actor properties;
// all of it stands in one physics box of 6 units standing on the origin.
class ZoneActor : public TestActor {
public:
    explicit ZoneActor(std::span<const ZoneSpec> specs = kZones)
    {
        for (const ZoneSpec& spec : specs) {
            DamageZonesParams zone;
            zone.key = CalcStringCRC32(spec.name);
            zone.inner = spec.inner;
            zone.visible_only = spec.visible_only;
            zone.enabled = spec.enabled;
            zone.inner_zone_type = spec.type;
            zones.push_back(zone);
            if (spec.inner) inner.Add(zone.key);
        }
    }
    ~ZoneActor() override { animable.reset(); }

    asAbstractAnimableObject* GetAnimableObject() override { return animable.get(); }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override
    {
        if (out && animable) animable->GetRenderableObjects(*out);
    }
    const SimpleListDynamic<uint32_t, 4, 0>* GetInnerDamageZonesList() override
    {
        return with_zones ? &inner : nullptr;
    }
    const DamageZonesParams* GetDamageZoneParams(uint32_t key) override
    {
        for (DamageZonesParams& zone : zones)
            if (zone.key == key) return &zone;
        return nullptr;
    }

    void Build(MeshFile* mesh) { animable = KeyframedBody(*this, mesh); }

    // Whether the zone's block is in the drawn list.
    bool Drawn(const char* zone)
    {
        SimpleListDynamic<RenderableObject*, 4, 0> renderables;
        GetRenderableObjects(&renderables, true);
        for (RenderableObject* renderable : renderables) {
            const int32_t own = renderable->GetMeshFile()->GetRenderBlockIndex(zone);
            for (int32_t i = 0; i < renderable->GetRenderBlockCount(); ++i)
                if (renderable->GetGeometrySet(i) == renderable->GetGeometrySet() &&
                    renderable->GetRemappedBlockIndex(i) == own)
                    return true;
        }
        return false;
    }
    std::vector<uint32_t> Visible() const
    {
        const auto& list = GetVisibleInnerDamageZones();
        return std::vector<uint32_t>(list.begin(), list.end());
    }

    std::vector<DamageZonesParams> zones;
    SimpleListDynamic<uint32_t, 4, 0> inner;
    bool with_zones = true;
    std::unique_ptr<asAbstractAnimableObject> animable;
};

class InnerZonesTest : public ::testing::Test {
protected:
    InnerZonesTest()
    {
        files.write("materials/test/Heart.mtl", "#Basic Material Properties\n{\n}\n#XRAY\n{\n}\n");
        files.write("materials/test/Torso.mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\n}\n");
        MeshFileDescription body;
        for (const ZoneSpec& spec : kZones) body.meshes.push_back(BoxShape(spec.name, VECTOR3(0.5f), spec.at));
        files.Write("models/zones.msh", body);
        mesh = files.Load("models\\zones.msh");
        if (mesh) actor.Build(mesh);
        files.settle();
    }

    // The actor's box enters the physics world, and the world can refine hits against its blocks.
    void Solid()
    {
        physics.Load(PhysicsScope::Mesh(0), {BoxBody("body", 0.0f, VECTOR3(6.0f))});
        actor.GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)));
        actor.GetPhySystem()->AddToWorld();
        InstallMaterialLinks();
        links = true;
    }
    ~InnerZonesTest() override
    {
        actor.GetPhySystem()->RemoveFromWorld();
        actor.animable.reset();
        if (links) RemoveMaterialLinks();
    }

    PhysicsScope physics;
    bool links = false;
    MeshFixture files;
    MeshFile* mesh = nullptr;
    ActorTestWorld scene;
    ZoneActor actor;
};

TEST_F(InnerZonesTest, ZonesAreShownAndHiddenByKindAndHotSpotsEnterTheVisibleList)
{
    ASSERT_NE(mesh, nullptr);
    const uint32_t all = 0xFFFFFFFFu;
    struct Step {
        const char* what;
        bool show;
        uint32_t type;
        bool adrenalin_only;
        std::vector<const char*> drawn;  // the organs drawn afterwards (the torso always is)
        std::vector<uint32_t> visible;
    };
    const std::vector<Step> steps = {
        {"hide every organ", false, all, false, {}, {}},
        {"show the lungs: both at once, no hot spot", true, DZT_LUNGS, false, {"LungLeft", "LungRight"}, {}},
        {"show the heart", true, DZT_HEART, false, {"LungLeft", "LungRight", "Heart"}, {DZT_HEART}},
        {"show the heart again: listed once", true, DZT_HEART, false, {"LungLeft", "LungRight", "Heart"}, {DZT_HEART}},
        {"show everything", true, all, false, {"LungLeft", "LungRight", "Heart", "Brain"}, {DZT_HEART, DZT_BRAIN}},
        {"hide the lungs", false, DZT_LUNGS, false, {"Heart", "Brain"}, {DZT_HEART, DZT_BRAIN}},
        // Hiding the adrenalin kinds only: none is listed, so nothing is selected.
        {"hide the adrenalin kinds (none)", false, all, true, {"Heart", "Brain"}, {DZT_HEART, DZT_BRAIN}},
        {"hide every organ", false, all, false, {}, {}},
    };
    for (const Step& step : steps) {
        if (step.show) actor.ShowInnerDamageZones(step.type, step.adrenalin_only);
        else actor.HideInnerDamageZones(step.type, step.adrenalin_only);
        EXPECT_EQ(actor.HasInnerDamageZonesVisible(), step.show) << step.what;
        EXPECT_TRUE(actor.Drawn("Torso")) << step.what << ": an outer zone is never touched";
        for (const char* organ : {"Heart", "LungLeft", "LungRight", "Brain"}) {
            const bool wanted = std::find_if(step.drawn.begin(), step.drawn.end(), [&](const char* name) {
                                    return std::string(name) == organ;
                                }) != step.drawn.end();
            EXPECT_EQ(actor.Drawn(organ), wanted) << step.what << ": " << organ;
        }
        EXPECT_EQ(actor.Visible(), step.visible) << step.what;
    }
}

// A player's controller that says whether its gameplay runs.
class GameplayController : public RecordingController {
public:
    bool IsGamePlayActive() override { return active; }
    bool active = true;
};

TEST_F(InnerZonesTest, AdrenalinKindsShowAtOnceOnlyWhileThePlayersGameplayRuns)
{
    ASSERT_NE(mesh, nullptr);
    const uint32_t all = BaseActor::kAllInnerZones;
    actor.HideInnerDamageZones(all, false);

    // No player: the kind is only recorded, once.
    actor.ShowAdrenalinDamageZone(DZT_HEART);
    actor.ShowAdrenalinDamageZone(DZT_HEART);
    EXPECT_FALSE(actor.Drawn("Heart"));
    ASSERT_EQ(actor.GetAdrenalinZones().GetCount(), 1);
    // The next showing of the adrenalin kinds shows it, and nothing else.
    actor.ShowInnerDamageZones(all, true);
    EXPECT_TRUE(actor.Drawn("Heart"));
    EXPECT_FALSE(actor.Drawn("LungLeft"));
    EXPECT_FALSE(actor.Drawn("Brain"));

    // Hiding the adrenalin kinds hides the brain too once its kind is listed, but a hot spot
    // outside the adrenalin effect keeps its kind in the visible list.
    actor.ShowAdrenalinDamageZone(DZT_BRAIN);
    actor.ShowInnerDamageZones(all, false);
    EXPECT_EQ(actor.Visible(), (std::vector<uint32_t>{DZT_HEART, DZT_BRAIN}));
    actor.HideInnerDamageZones(all, true);
    EXPECT_FALSE(actor.Drawn("Heart"));
    EXPECT_FALSE(actor.Drawn("Brain"));
    EXPECT_TRUE(actor.Drawn("LungLeft")) << "not an adrenalin kind";
    EXPECT_TRUE(actor.Drawn("LungRight"));
    EXPECT_EQ(actor.Visible(), (std::vector<uint32_t>{DZT_BRAIN}));

    // With a player whose gameplay runs, adding and removing a kind shows and hides it at once.
    TestActor* player = scene.AddPlayer(7);
    auto* controller = new GameplayController();
    player->SetControllerActor(controller);
    actor.HideInnerDamageZones(all, false);
    actor.ShowAdrenalinDamageZone(DZT_LUNGS);
    EXPECT_TRUE(actor.Drawn("LungLeft"));
    EXPECT_TRUE(actor.Drawn("LungRight"));
    actor.HideAdrenalinDamageZone(DZT_LUNGS);
    EXPECT_FALSE(actor.Drawn("LungLeft"));
    EXPECT_FALSE(actor.Drawn("LungRight"));
    actor.HideAdrenalinDamageZone(DZT_LUNGS);  // not listed any more: nothing
    // The last entry takes the place of the one removed.
    actor.HideAdrenalinDamageZone(DZT_HEART);
    ASSERT_EQ(actor.GetAdrenalinZones().GetCount(), 1);
    EXPECT_EQ(actor.GetAdrenalinZones()[0], static_cast<uint32_t>(DZT_BRAIN));

    // Gameplay paused: removing a kind does not hide it.
    controller->active = false;
    actor.ShowInnerDamageZones(DZT_BRAIN, false);
    actor.HideAdrenalinDamageZone(DZT_BRAIN);
    EXPECT_TRUE(actor.Drawn("Brain"));
    EXPECT_EQ(actor.GetAdrenalinZones().GetCount(), 0);
}

TEST_F(InnerZonesTest, AnActorWithoutInnerZonesOrABodyIgnoresEveryVisibilityCall)
{
    ASSERT_NE(mesh, nullptr);
    struct Case {
        const char* what;
        bool zones;
        bool body;
    } const cases[] = {{"no inner zones", false, true}, {"no body", true, false}};
    for (const Case& c : cases) {
        ZoneActor other;
        other.with_zones = c.zones;
        if (c.body) other.Build(mesh);
        EXPECT_EQ(other.HasInnerDamageZones(), c.zones) << c.what;
        other.ShowInnerDamageZones(BaseActor::kAllInnerZones, false);
        EXPECT_FALSE(other.HasInnerDamageZonesVisible()) << c.what << ": the flag stays";
        EXPECT_TRUE(other.Visible().empty()) << c.what;
        if (c.body) {
            other.HideInnerDamageZones(BaseActor::kAllInnerZones, false);
            EXPECT_TRUE(other.Drawn("Heart")) << c.what << ": nothing hidden";
        }
    }
}

TEST_F(InnerZonesTest, AnAnimalsClipEventsShowAndHideTheZonesOfAKind)
{
    ASSERT_NE(mesh, nullptr);
    ActorAnimEvents events;
    actor.HideInnerDamageZones(BaseActor::kAllInnerZones, false);
    events.ShowInnerDamageZone(actor, DZT_LUNGS);
    EXPECT_TRUE(actor.Drawn("LungLeft"));
    EXPECT_TRUE(actor.Drawn("LungRight"));
    EXPECT_FALSE(actor.Drawn("Heart"));
    events.ShowInnerDamageZone(actor, DZT_HEART);
    EXPECT_EQ(actor.Visible(), (std::vector<uint32_t>{DZT_HEART}));
    events.HideInnerDamageZone(actor, DZT_LUNGS);
    EXPECT_FALSE(actor.Drawn("LungLeft"));
    EXPECT_TRUE(actor.Drawn("Heart"));
    GeometricObject crate;  // not an actor: nothing to show
    events.ShowInnerDamageZone(crate, DZT_HEART);
}

TEST_F(InnerZonesTest, TheXRayGlowReachesTheXRayMaterialsOfTheBody)
{
    ASSERT_NE(mesh, nullptr);
    const auto material_of = [&](const char* zone) {
        SimpleListDynamic<RenderableObject*, 4, 0> renderables;
        actor.GetRenderableObjects(&renderables, true);
        return renderables[0]->GetMaterial(mesh->GetRenderBlockIndex(zone), false);
    };
    const SPtrReference<Material> heart = material_of("Heart");
    const SPtrReference<Material> torso = material_of("Torso");
    ASSERT_FALSE(heart.isNull());
    ASSERT_FALSE(torso.isNull());
    ASSERT_EQ(heart->GetShaderType(), ShaderBase::GetTypeByName("XRAY"));
    ASSERT_NE(torso->GetShaderType(), heart->GetShaderType());
    auto* xray = static_cast<ShaderXRAY*>(heart->GetShader());
    ASSERT_NE(xray, nullptr);
    const COLOR before = xray->GetCurrentXRAYColor();
    for (float intensity : {0.25f, 2.0f}) {
        actor.SetInnerZonesIntensity(intensity);
        EXPECT_FLOAT_EQ(xray->GetXRAYIntensity(), intensity);
        const COLOR expected = tvk::CurrentColor(intensity, xray->GetXRAYColor());
        EXPECT_FLOAT_EQ(xray->GetCurrentXRAYColor().r, expected.r) << "the current colour follows";
        EXPECT_FLOAT_EQ(xray->GetCurrentXRAYColor().g, expected.g);
    }
    EXPECT_NE(xray->GetCurrentXRAYColor().r, before.r);
    actor.SetAdrenalinZonesIntensity(0.5f);
    EXPECT_FLOAT_EQ(xray->GetXRAYIntensity(), 0.5f);
}

TEST_F(InnerZonesTest, TheInnerZoneRayFindsOrgansAndOnlyTheHotSpotsThatAreShown)
{
    ASSERT_NE(mesh, nullptr);
    Solid();
    const VECTOR3 back(0.0f, 0.0f, -1.0f);
    const VECTOR3 at_heart(0.0f, 1.4f, 5.0f);
    const VECTOR3 at_lung(1.5f, 1.4f, 5.0f);
    const auto zone_of = [&](const VECTOR3& position, const VECTOR3& direction) -> std::string {
        const DamageZonesParams* zone = actor.RaycastInnerDamageZones(position, direction);
        if (!zone) return "none";
        for (const ZoneSpec& spec : kZones)
            if (zone->key == CalcStringCRC32(spec.name)) return spec.name;
        return "unknown";
    };
    struct Case {
        const char* what;
        const char* show;  // the organs shown first (every other one hidden); null: all drawn, none listed
        VECTOR3 position;
        VECTOR3 direction;
        const char* zone;
    };
    const Case cases[] = {
        {"a drawn hot spot whose kind is not shown", nullptr, at_heart, back, "none"},
        {"an organ that is no hot spot", nullptr, at_lung, back, "LungRight"},
        {"the shown heart", "Heart", at_heart, back, "Heart"},
        // Organs lie inside the outer zones: their drawn skin does not shield them.
        {"through the torso", "Heart", VECTOR3(0.0f, 1.4f, -5.0f), VECTOR3(0.0f, 0.0f, 1.0f), "Heart"},
        {"a direction of any length", "Heart", at_heart, VECTOR3(0.0f, 0.0f, -7.0f), "Heart"},
        {"the hidden heart lets the ray on to the torso", "LungRight", at_heart, back, "none"},
        {"beside the actor", "Heart", VECTOR3(10.0f, 1.4f, 5.0f), back, "none"},
        {"no direction", "Heart", VECTOR3(0.0f, 1.4f, 1.0f), VECTOR3(0.0f), "none"},
    };
    for (const Case& c : cases) {
        if (c.show) {
            actor.HideInnerDamageZones(BaseActor::kAllInnerZones, false);
            for (const ZoneSpec& spec : kZones)
                if (std::string(spec.name) == c.show) actor.ShowInnerDamageZones(spec.type, false);
        }
        EXPECT_EQ(zone_of(c.position, c.direction), c.zone) << c.what;
    }
}

// The demo deer (data/meshes/animals.mesh): one skinned block per zone, the organs inside the body
// and the head, the heart a hot spot. It stands turned a quarter to the right, posed by its bones.
constexpr ZoneSpec kDeerZones[] = {
    {"Body", false, false, true, DZT_BODY, VECTOR3(0.0f)},
    {"Neck", false, false, true, DZT_BODY, VECTOR3(0.0f)},
    {"Head", false, false, true, DZT_BODY, VECTOR3(0.0f)},
    {"Legs", false, false, true, DZT_BODY, VECTOR3(0.0f)},
    {"Heart", true, true, true, DZT_HEART, VECTOR3(0.0f)},
    {"Lungs", true, false, true, DZT_LUNGS, VECTOR3(0.0f)},
    {"Brain", true, false, true, DZT_BRAIN, VECTOR3(0.0f)},
};

class SkinnedDeerZonesTest : public ::testing::Test {
protected:
    SkinnedDeerZonesTest()
    {
        const char* path = "Models/animals/deer/deer.msh";
        files.Write(path, ReadWholeFile(BinaryDir() / "demo_data" / path));
        mesh = files.Load("Models\\animals\\deer\\deer.msh");
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotationY(kQuarterTurn);
        deer.SetCurrentMatrix(place);
        if (mesh) deer.Build(mesh);
        files.settle();
        physics.Load(PhysicsScope::Mesh(0), {BoxBody("body", 0.0f, VECTOR3(6.0f))});
        deer.GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)));
        deer.GetPhySystem()->AddToWorld();
        InstallMaterialLinks();
    }
    ~SkinnedDeerZonesTest() override
    {
        deer.GetPhySystem()->RemoveFromWorld();
        deer.animable.reset();
        RemoveMaterialLinks();
    }

    // A point of the deer's model where it stands.
    VECTOR3 World(const VECTOR3& model) const
    {
        VECTOR3 out;
        mtTransform(deer.GetCurrentMatrix(), model, out);
        return out;
    }

    static constexpr float kQuarterTurn = 1.5707964f;
    PhysicsScope physics;
    MeshFixture files;
    MeshFile* mesh = nullptr;
    ActorTestWorld scene;
    ZoneActor deer{kDeerZones};
};

TEST_F(SkinnedDeerZonesTest, AShotThroughTheSkinnedChestReachesTheShownHeartInsideTheBody)
{
    ASSERT_NE(mesh, nullptr);
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    deer.GetRenderableObjects(&renderables, true);
    ASSERT_GT(renderables.GetCount(), 0);
    ASSERT_TRUE(renderables[0]->IsSkinned()) << "the body follows its bones";
    // Shots from the deer's left side straight across it (its model's +x), through the heart just
    // below its middle, the lungs above it and the brain in the head.
    const VECTOR3 across(1.0f, 0.0f, 0.0f);
    const VECTOR3 heart(-0.036f, 0.9f, 0.446f), lungs(0.0f, 1.07f, 0.3f), brain(0.0f, 1.417f, 0.752f);
    struct Case {
        const char* what;
        uint32_t shown;  // the organ kinds shown (every other one hidden); 0: none
        VECTOR3 through;
        const char* zone;
    };
    const uint32_t all = BaseActor::kAllInnerZones;
    const Case cases[] = {
        {"the shown heart", DZT_HEART, heart, "Heart"},
        {"the heart hidden: the body is no organ", 0, heart, "none"},
        {"the lungs hidden", DZT_HEART, lungs, "none"},
        {"the shown lungs above the heart", DZT_LUNGS, lungs, "Lungs"},
        {"every organ shown: the brain in the head", all, brain, "Brain"},
        {"every organ shown: the heart", all, heart, "Heart"},
    };
    for (const Case& c : cases) {
        deer.HideInnerDamageZones(all, false);
        if (c.shown) deer.ShowInnerDamageZones(c.shown, false);
        // The hit lies on the deer's side, the ray's direction is the shot's (in the world).
        const VECTOR3 direction = World(across) - World(VECTOR3(0.0f));
        const VECTOR3 side = World(c.through - across * 0.3f);
        const DamageZonesParams* zone = deer.RaycastInnerDamageZones(side, direction);
        std::string name = "none";
        for (const ZoneSpec& spec : kDeerZones)
            if (zone && zone->key == CalcStringCRC32(spec.name)) name = spec.name;
        EXPECT_EQ(name, c.zone) << c.what;
    }
}

}  // namespace
}  // namespace tvk::test
