// BirdFixture: birds in an actor world: a test crow's files on disk (the demo figure's skeleton as
// its mesh "Models\birds\test_crow.msh", one-second clips "Idle", "FlyUp", "animation1", "DeadAnimation" and
// a half-second "attack" whose "damage_sphere" event opens a "peck" sphere on the head, the
// descriptor "anims\birds\test_crow.def" and the definition "birds\test_crow.xml"), spawners and bird points
// of the world, a player actor of a given size that records the blows it takes, and the actors'
// clip events installed (they open the birds' damage spheres) with an actor seam naming the player,
// in a physics world (a dead bird's body becomes a ragdoll there).
//
// The seeds of the fuzz target bird_definition (fuzz/corpus/bird_definition/): a selector byte,
// then 0: a definition file's text (the demo's crow among them); 1: a spawner's saved part (EncodeSavedPart); 2: a bird's; 3:
// a bird point's.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorAnimEvents.h"
#include "actors/ActorTestWorld.h"
#include "actors/baTemplateManager.h"
#include "anim/AnimEventSeam.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/RecordsEvents.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectFactory.h"
#include "support/AnimFixture.h"
#include "support/HitFixtures.h"
#include "support/PhysicsFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline constexpr const char* kCrowDefinition = "birds\\test_crow.xml";
inline constexpr float kFrame = 0.1f;

// The crow's definition with extra attributes of the "bird" element and extra children.
inline std::string CrowDefinitionXml(const std::string& attributes = "", const std::string& children = "")
{
    return "<?xml version=\"1.0\"?><parameters><bird Mesh=\"Models\\birds\\test_crow.msh\" "
           "Animation_def=\"anims\\birds\\test_crow.def\" Health=\"1\" IsAttacking=\"true\" AttackDistance=\"3\" "
           "name_id=\"7\" experience=\"12\" " +
           attributes + "><damage_sphere_type name=\"peck\" damage=\"5;9\" radius=\"0.6\"/>" + children +
           "</bird></parameters>";
}

// A spawner that records its events and their arguments.
using RecordingBirdSpawner = RecordsEvents<BirdSpawner>;

class SizedController : public RecordingController {
public:
    float GetHeight() override { return height; }
    float GetWidth() override { return width; }
    float height = 1.8f;
    float width = 0.4f;
};

// The local player: records the damage of the close-fight blows it takes and who dealt them.
class StruckPlayer : public Actor {
public:
    void CloseFightHit(DamageInfo& hit) override
    {
        damages.push_back(hit.GetDamage());
        sources.push_back(hit.GetSource());
    }
    std::vector<float> damages;
    std::vector<BaseObject*> sources;
};

class BirdFixture {
public:
    explicit BirdFixture(const std::string& definition = CrowDefinitionXml());
    ~BirdFixture();
    BirdFixture(const BirdFixture&) = delete;
    BirdFixture& operator=(const BirdFixture&) = delete;

    // A spawner of the world at the position, initialised (its definition read and loaded).
    RecordingBirdSpawner* AddSpawner(const VECTOR3& at, const char* source = kCrowDefinition, bool idle = false);
    // A bird point of the world at the position: a ball of the radius.
    BirdPoint* AddPoint(const VECTOR3& at, float radius = 0.5f, float speed = 2.0f);
    static void Link(BaseObject& from, BaseObject& to) { from.CreateLink(&to, BaseObject::CONST_LINK_DIR_OUT); }
    // The world's local player at the position.
    StruckPlayer* AddPlayer(const VECTOR3& at);
    // Frames of the spawner and of every bird the world advances.
    void Step(int frames, float dt = kFrame);

    PhysicsScope physics;
    AnimFixture anim;
    ActorTestWorld actors;
    ActorAnimEvents events;
    // Names the local player to the clips' events (they fire only with one).
    RecordingActors actor_seam;
    uint32_t next_id = 500;
};

// The fuzz target's seeds, made by the engine's own savers.
std::vector<NamedInput> BirdDefinitionFuzzSeeds();

namespace bird_fixture {

inline ClipDescription FlatClip(uint32_t frames)
{
    ClipDescription clip;
    clip.frame_count = frames;
    clip.nodes = {ConstantNode("root", VECTOR3(0.0f, 0.0f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f))};
    return clip;
}

inline std::string Entry(const char* file, const char* categories)
{
    return std::string("file = anims/birds/") + file + "\ncategories = " + categories + "\n";
}

}  // namespace bird_fixture

inline BirdFixture::BirdFixture(const std::string& definition)
{
    anim.meshes.Write("Models/birds/test_crow.msh", FigureMesh());
    // One body on the spine: the crow's ragdoll.
    if (MeshFile* crow = anim.meshes.Load("Models\\birds\\test_crow.msh"))
        physics.Load(crow, {BoxBody("spine", 0.5f, VECTOR3(0.2f, 0.2f, 0.2f))});
    for (const char* clip : {"idle.ani", "flyup.ani", "fly.ani", "dead.ani"})
        anim.WriteClip(std::string("anims/birds/") + clip, bird_fixture::FlatClip(31));
    anim.WriteClip("anims/birds/attack.ani", bird_fixture::FlatClip(16));
    anim.WriteEvents("anims/birds/attack.ani",
                     {{{{"event_type", "damage_sphere"}, {"time", "0.05"}, {"bind_pin", "head"},
                        {"damage_sphere_type", "peck"}, {"damage_sphere_duration", "0.3"}}, {}}});
    using bird_fixture::Entry;
    anim.WriteText("anims/birds/test_crow.def", "#animation\n{\n" + Entry("idle.ani", "Idle") + Entry("flyup.ani", "FlyUp") +
                                               Entry("fly.ani", "animation1") + Entry("fly.ani", "animation2") +
                                               Entry("attack.ani", "attack") + Entry("dead.ani", "DeadAnimation") +
                                               "}\n");
    anim.WriteText("birds/test_crow.xml", definition);
    // Spawners make their birds through the object factory.
    ObjectFactory::getInstance().registerObjects();
    events.SetNext(AnimEventSeam::Installed());
    AnimEventSeam::Install(&events);
}

inline BirdFixture::~BirdFixture()
{
    AnimEventSeam::Install(events.GetNext());
    baTemplateManager::releaseAll();
}

inline RecordingBirdSpawner* BirdFixture::AddSpawner(const VECTOR3& at, const char* source, bool idle)
{
    auto* spawner = new RecordingBirdSpawner();
    spawner->SetID(next_id++);
    spawner->SetSource(source);
    spawner->SetStartInIdle(idle);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    spawner->SetBaseMatrix(place);
    spawner->SetCurrentMatrix(place);
    actors.world.AddObjectToWorld(spawner, true);
    spawner->Initialize();
    anim.settle();
    return spawner;
}

inline BirdPoint* BirdFixture::AddPoint(const VECTOR3& at, float radius, float speed)
{
    auto* point = new BirdPoint();
    point->SetID(next_id++);
    point->setDispersionRadius(radius);
    point->setTargetSpeed(speed);
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    point->SetBaseMatrix(place);
    point->SetCurrentMatrix(place);
    actors.world.AddObjectToWorld(point, true);
    return point;
}

inline StruckPlayer* BirdFixture::AddPlayer(const VECTOR3& at)
{
    auto* player = new StruckPlayer();
    player->SetID(next_id++);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    player->SetControllerActor(new SizedController());
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    player->SetBaseMatrix(place);
    player->SetCurrentMatrix(place);
    actors.world.AddObjectToWorld(player, true);
    actors.world.AddPlayer(player);
    actor_seam.local_player = player;
    return player;
}

inline void BirdFixture::Step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) {
        // A copy: birds leave the advance list as they leave play.
        std::vector<BaseObject*> advancing;
        for (BaseObject* object : actors.world.GetAdvanceList()) advancing.push_back(object);
        for (BaseObject* object : advancing)
            if (dynamic_cast<BirdSpawner*>(object) || dynamic_cast<Bird*>(object)) object->AdvanceTime(dt);
    }
}

inline std::vector<NamedInput> BirdDefinitionFuzzSeeds()
{
    g_global_rnd.Seed(1);
    std::vector<NamedInput> seeds;
    auto text = [](uint8_t selector, const std::string& body) {
        std::vector<uint8_t> bytes{selector};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    seeds.push_back({"crow.bin", text(0, CrowDefinitionXml())});
    seeds.push_back({"sounds.bin", text(0, CrowDefinitionXml("SoundCalmTimeMin=\"0.5\"",
                                                             "<SoundCalm><resource path=\"sounds\\caw.wav\"/></SoundCalm>"))});
    seeds.push_back({"bad_calm.bin", text(0, CrowDefinitionXml("SoundCalmTimeMax=\"lots\""))});
    seeds.push_back({"not_bird.bin", text(0, "<?xml version=\"1.0\"?><parameters><fish/></parameters>")});
    // The demo's crow, as the woods' spawner reads it.
    std::ifstream crow(std::string(TVK_SOURCE_DIR) + "/data/loose/birds/crow.xml", std::ios::binary);
    seeds.push_back({"demo_crow.bin", text(0, std::string(std::istreambuf_iterator<char>(crow), {}))});

    BirdFixture fixture;
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3(0.0f, 1.0f, 0.0f));
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 5.0f, 10.0f));
    BirdFixture::Link(*spawner, *point);
    spawner->Spawn(2, 0.0f);
    fixture.Step(3);
    auto encoded = [](uint8_t selector, const SavedPart& part) {
        std::vector<uint8_t> bytes{selector};
        const std::vector<uint8_t> body = EncodeSavedPart(part);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    seeds.push_back({"spawner.bin", encoded(1, SavePart([&](scStream& s) { return spawner->SaveState(s); }))});
    Bird* bird = spawner->GetLiveBirds()[0];
    seeds.push_back({"bird.bin", encoded(2, SavePart([&](scStream& s) { return bird->SaveState(s); }))});
    seeds.push_back({"point.bin", encoded(3, SavePart([&](scStream& s) { return point->SaveState(s); }))});
    return seeds;
}


}  // namespace tvk::test
