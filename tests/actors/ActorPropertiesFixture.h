// ActorPropertiesFixture: an actor test world with a running sound system, an actor whose sounds
// are really played (so ids, loops and volumes can be watched) and a game host that records the
// title's hooks and the statistics.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "objects/DamageInfo.h"
#include "platform/Clock.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "support/SoundFixtures.h"

namespace tvk::test {

// Plays its voice through the sound controller as a 2D sound and keeps what it played.
class SoundActor : public TestActor {
public:
    uint32_t PlayActorSound(Sound* sound) override
    {
        played.push_back(sound);
        SoundController* sounds = SoundController::GetInstance();
        return sounds && sound ? sounds->Play2DSound(sound, 100.0f, 0.0f) : 0xFFFFFFFFu;
    }
    uint32_t PlaySoundHit() override
    {
        ++hit_sounds;
        return 0xFFFFFFFFu;
    }
    void DoDestruct(DamageInfo& hit) override
    {
        ++destructs;
        TestActor::DoDestruct(hit);
    }

    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        senders.push_back(sender);
        return true;
    }

    std::vector<Sound*> played;
    std::vector<std::string> events;
    std::vector<scClass*> senders;
    int hit_sounds = 0;
    int destructs = 0;
};

// Records the title's hooks and the statistics; answers the difficulty and multiplier it is given.
class RecordingGameHost : public ActorGameHost {
public:
    RecordingGameHost() { ActorGameHost::Install(this); }
    ~RecordingGameHost() override { ActorGameHost::Install(nullptr); }

    bool IsHunterSenseEnabled() override { return hunter_sense; }
    void TurnOnHunterSense() override { calls.push_back("TurnOnHunterSense"); }
    void TurnOffHunterSense() override { calls.push_back("TurnOffHunterSense"); }
    float GetDamageToPlayerMultiplier() override { return multiplier; }
    bool OnEvent(const char* name, void*) override
    {
        calls.push_back(std::string("OnEvent ") + name);
        return take_events;
    }
    void ShowDeathScreen(uint32_t reason) override { calls.push_back("ShowDeathScreen " + std::to_string(reason)); }
    bool AddStat(const char* name, int32_t value) override
    {
        calls.push_back(std::string("AddStat ") + name + " " + std::to_string(value));
        return true;
    }
    bool HasPlayerData() override { return player_data; }
    bool HasProfileManager() override { return player_data; }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void*) override
    {
        calls.push_back("AddLevelStat " + std::to_string(player) + " " + std::to_string(stat) + " " +
                        std::to_string(value));
        return true;
    }
    int32_t GetGameDifficulty() override { return difficulty; }
    bool IsViolenceOn() override { return violence; }
    void OnActorKill(ControllableObject*, WeaponStatInfo&) override { calls.push_back("OnActorKill"); }

    bool Called(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }

    bool hunter_sense = true;
    float multiplier = 1.0f;
    bool take_events = false;
    bool player_data = false;
    int32_t difficulty = 1;
    bool violence = true;
    std::vector<std::string> calls;
};

// The manual tick is frozen while the fixture lives, so the grace period is driven by hand.
class ManualTick {
public:
    explicit ManualTick(uint32_t start) { platform::SetManualTick(start); }
    ~ManualTick() { platform::ResetClock(); }
    ManualTick(const ManualTick&) = delete;
    ManualTick& operator=(const ManualTick&) = delete;
};

class ActorPropertiesTestBase : public ::testing::Test {
protected:
    // A sound file under "sounds\actors\" of the test's data root; its engine path.
    std::string WriteSound(const std::string& name, float seconds = 0.5f)
    {
        rig.Write("sounds/actors/" + name + ".xbw", ToneWaveFile(seconds, 1, 22050));
        return "sounds\\actors\\" + name + ".xbw";
    }

    // The loader finishes the waves it was asked for.
    bool Settle() { return rig.harness().settle(); }

    SoundActor* AddSoundActor(uint32_t id, int32_t kind)
    {
        auto* actor = new SoundActor();
        actor->SetID(id);
        actor->setInputType(kind);
        actors.world.AddObjectToWorld(actor, true);
        return actor;
    }

    SoundRig rig;
    ActorTestWorld actors;
};

}  // namespace tvk::test
