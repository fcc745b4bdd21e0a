// SpawnerFixture: a spawner in a bot world whose events are recorded, soldiers linked to it (bots
// of the world's manager, found by the characters through the AI's actor host), a player, the
// spawner's save record written field by field as the spawner lays it out, and the seeds of the
// spawner's fuzz targets (fuzz/corpus/ai_spawner_state/, each an encoded SavedPart;
// fuzz/corpus/ai_spawner_record/, level files).
#pragma once

#include <string>
#include <vector>

#include "actors/ActorRecordSeeds.h"
#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

class EventSpawner : public AISpawner {
public:
    // Events the spawner raises with itself are recorded by name, others as "name:<sender id>".
    bool OnEvent(const char* event, scClass* sender) override
    {
        if (sender == this) {
            events.emplace_back(event);
        } else {
            auto* object = dynamic_cast<BaseObject*>(sender);
            events.push_back(std::string(event) + ":" + std::to_string(object ? object->GetID() : 0));
        }
        return AISpawner::OnEvent(event, sender);
    }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event ? 1 : 0;
        return n;
    }
    std::vector<std::string> events;
};

// A character that comes back shown when respawned, as actors and animals do.
class SpawnCharacter : public BotCharacter {
public:
    void Respawn(VECTOR3* position, float* direction) override
    {
        BotCharacter::Respawn(position, direction);
        SetHidden(false);
    }
};

struct SpawnerRig : BotWorld {
    static constexpr uint32_t kSpawnerId = 500;
    static constexpr uint32_t kFirstSoldierId = 10;
    static constexpr float kStep = 0.1f;

    SpawnerRig()
    {
        ActorAiHost::Install(&host);
        spawner = new EventSpawner();
        spawner->SetID(kSpawnerId);
        world.AddObjectToWorld(spawner, true);
    }
    ~SpawnerRig() { ActorAiHost::Install(nullptr); }

    // A shown, loaded enemy soldier with its bot, linked to the spawner.
    BotCharacter* AddSoldier(const VECTOR3& at)
    {
        const uint32_t id = kFirstSoldierId + uint32_t(soldiers.size());
        auto* soldier = new SpawnCharacter();
        soldier->SetType(OT_ACTOR);
        soldier->SetHidden(false);
        soldier->SetID(id);
        soldier->setInputType(INPUT_AI);
        // Placed before it joins the world, so that this is its level placement (its spawn position).
        soldier->Place(at);
        world.AddObjectToWorld(soldier, true);
        soldier->SetTeamID(TEAM_ENEMY_FORCE);
        soldier->GetResourceModule().LoadResources();
        AddBot(soldier);
        spawner->LinkObject(id, 1);
        soldiers.push_back(soldier);
        return soldier;
    }
    void AddSoldiers(int count)
    {
        for (int i = 0; i < count; ++i) AddSoldier(VECTOR3(10.0f + 5.0f * float(i), 0.0f, 0.0f));
    }
    AIZone* AddZone(uint32_t id)
    {
        auto* zone = new AIZone();
        zone->SetID(id);
        world.AddObjectToWorld(zone, true);
        spawner->LinkObject(id, 1);
        return zone;
    }
    void Start() { spawner->InitializeFromAI(&rig.ai); }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) spawner->AdvanceTimeFromAI(kStep);
    }
    int Shown()
    {
        int n = 0;
        for (BotCharacter* soldier : soldiers) n += soldier->IsHidden() ? 0 : 1;
        return n;
    }

    AIActorHost host;
    EventSpawner* spawner = nullptr;
    std::vector<BotCharacter*> soldiers;
};

inline SavedPart SaveSpawner(AISpawner& spawner, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return spawner.SaveState(stream); }, ok);
}

inline bool LoadSpawner(AISpawner& spawner, const SavedPart& part)
{
    return LoadPart(part, [&](scStream& stream) { return spawner.LoadState(stream); });
}

// The spawner's record as it lays it out, every entry settable; object references are ids (0:
// none).
struct SpawnerRecord {
    uint32_t primary = 0;
    bool active = true;
    float check = 0.25f, spawn = 0.75f;
    int32_t counts[7] = {5, 2, -1, 3, -1, 4, 1};
    bool flags[4] = {false, true, true, false};
    int32_t team = 1;
    uint32_t zone = 0;

    SavedPart Write(AISpawner& spawner) const
    {
        return SavePart([&](scStream& s) {
            auto object = [&](uint32_t id) {
                s.WriteFlag(id != 0);
                return id == 0 || s.WriteDWord(id);
            };
            if (!spawner.TransformObject::SaveState(s) || !object(primary)) return false;
            s.WriteFlag(active);
            if (!s.WriteFloat(check) || !s.WriteFloat(spawn)) return false;
            for (int32_t count : counts)
                if (!s.WriteDWord(uint32_t(count))) return false;
            for (bool flag : flags) s.WriteFlag(flag);
            return s.WriteDWord(uint32_t(team)) && object(zone);
        });
    }
};

inline std::vector<NamedInput> SpawnerStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        ObjectStatics statics;
        AISpawner spawner;
        seeds.push_back({"fresh.bin", EncodeSavedPart(SaveSpawner(spawner))});
    }
    {
        ObjectStatics statics;
        AISpawner spawner;
        seeds.push_back({"counted.bin", EncodeSavedPart(SpawnerRecord().Write(spawner))});
    }
    return seeds;
}

// A spawner's level record with the editor's properties.
inline std::vector<uint8_t> SpawnerRecordFile(uint32_t id, const std::vector<PropertyRecord>& properties)
{
    ObjectRecord record;
    record.type = OT_AI_SPAWNER;
    record.id = id;
    record.name = "spawner_" + std::to_string(id);
    record.properties = {{"0 ExportPlatform", ORRIM_PROPERTY_U32, "7"},
                         {"Authority Script", ORRIM_PROPERTY_STRING, ""},
                         {"Client Script", ORRIM_PROPERTY_STRING, ""}};
    record.properties.insert(record.properties.end(), properties.begin(), properties.end());
    return PlacedRecordFile(record, VECTOR3(3.0f, 0.0f, -8.0f));
}

inline std::vector<NamedInput> SpawnerRecordSeeds()
{
    return {
        {"woods.qew", SpawnerRecordFile(80, {{"Alive bots count", ORRIM_PROPERTY_INT, "2"},
                                             {"Total bots count", ORRIM_PROPERTY_INT, "2"},
                                             {"Instant first spawn", ORRIM_PROPERTY_BOOL, "true"}})},
        {"hidden.qew", SpawnerRecordFile(81, {{"Active", ORRIM_PROPERTY_BOOL, "false"},
                                              {"Not visible check", ORRIM_PROPERTY_BOOL, "true"},
                                              {"Min respawn time", ORRIM_PROPERTY_FLOAT, "2.5"},
                                              {"Max respawn time", ORRIM_PROPERTY_FLOAT, "4"},
                                              {"Total bots count PS2", ORRIM_PROPERTY_INT, "3"},
                                              {"Alert lock", ORRIM_PROPERTY_INT, "1"},
                                              {"Spawn in random order", ORRIM_PROPERTY_BOOL, "false"}})},
    };
}

}  // namespace tvk::test
