// ActorTestWorld: a level-fixture world for actor tests, a small concrete actor (`TestActor`), a
// controller double that records what the actor asks of it (`RecordingController`), and counted
// third-person-combat sets made through the modes' hooks (`TPCSets`).
//
// `AddDemoActor` makes a real `Actor` of a demo template ("soldier", "player"): with the demo
// files under the data root (ActorFiles.h) it reads the template when it initialises.
//
// The world is the current world for its lifetime, single player, with clean object and actor
// statics on both ends. The test actor's root path is "models\actors\" unless a test changes it; it
// hides itself as the engine's actors do (leaving the dead-body list) and saves its special
// animation after the base actor's block.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "foundation/SessionManager.h"
#include "foundation/scStream.h"
#include "support/AnimFixture.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace tvk::test {

class TestActor : public BaseActor {
public:
    const char* getObjTypeName() override { return "BaseActor"; }
    const char* GetTemplateRootPath() override { return root.c_str(); }
    void Hide() override
    {
        SetHidden(true);
        ++hides;
        RemoveDeadBody();
    }
    bool SaveState(scStream& stream) override { return BaseActor::SaveState(stream) && SaveSpecialAnimState(stream); }
    bool LoadState(scStream& stream) override { return BaseActor::LoadState(stream) && LoadSpecialAnimState(stream); }
    using BaseActor::SaveState;
    using BaseActor::LoadState;
    bool ShouldSave() const override { return true; }
    // Nothing to load; unloading completes at once.
    bool executeUnloadResources() override
    {
        ++unloads;
        return true;
    }

    // Dead as the subclasses make it: destroyed, with its death fade.
    void Kill(float fade_timeout)
    {
        SetDestroyed(true);
        m_death_fade_timeout = fade_timeout;
    }

    // A footstep of an AI actor in this frame.
    static void MarkStep() { s_was_step_in_this_frame = true; }

    std::string root = "models\\actors\\";
    int hides = 0;
    int unloads = 0;
};

// Third-person-combat sets of a test: made by the hooks from the element (read as a set's
// description), counted, and deleted through the hooks. Installed while it lives.
struct TestTPCSet {
    std::string name;
    bool enabled = true;
};

class TPCSets {
public:
    TPCSets()
    {
        s_live = 0;
        s_made = 0;
        tvk::TPCDataHooks hooks;
        hooks.create = [](XMLElement* element) -> gpTPCData* {
            const auto* description = reinterpret_cast<const TestTPCSet*>(element);
            ++s_live;
            ++s_made;
            return reinterpret_cast<gpTPCData*>(new TestTPCSet(*description));
        };
        hooks.destroy = [](gpTPCData* set) {
            --s_live;
            delete reinterpret_cast<TestTPCSet*>(set);
        };
        hooks.name = [](const gpTPCData* set) { return reinterpret_cast<const TestTPCSet*>(set)->name.c_str(); };
        hooks.enabled = [](const gpTPCData* set) { return reinterpret_cast<const TestTPCSet*>(set)->enabled; };
        BaseActor::SetTPCDataHooks(hooks);
    }
    ~TPCSets() { BaseActor::SetTPCDataHooks(tvk::TPCDataHooks()); }
    TPCSets(const TPCSets&) = delete;
    TPCSets& operator=(const TPCSets&) = delete;

    static gpTPCData* Make(const char* name, bool enabled = true)
    {
        TestTPCSet description{name, enabled};
        return BaseActor::CreateTPCData(reinterpret_cast<XMLElement*>(&description));
    }

    // Sets alive and sets made since the hooks were installed.
    inline static int s_live = 0;
    inline static int s_made = 0;
};

// A controller that knows the special animations a test gives it and records the calls.
class RecordingController : public ActorController {
public:
    struct Special {
        int32_t index = -1;
        float length = 0.0f;
    };

    csBaseController* GetBaseController() override { return nullptr; }
    void RemoveCapsule() override { calls.push_back("RemoveCapsule"); }
    void AddCapsule() override { calls.push_back("AddCapsule"); }
    bool GetLockAimPos(VECTOR3& out) override
    {
        if (!aim) return false;
        out = *aim;
        return true;
    }
    int32_t scLoadSpecialAnim(const char* name) override
    {
        calls.push_back(std::string("Load ") + name);
        return GetSpecialAnimIndex(name);
    }
    int32_t GetSpecialAnimIndex(const char* name) override
    {
        auto found = specials.find(name);
        return found == specials.end() ? -1 : found->second.index;
    }
    bool KnowsSpecialAnim(int32_t index) override
    {
        for (const auto& entry : specials)
            if (entry.second.index == index) return true;
        return false;
    }
    float GetSpecialAnimLength(const char* name) override
    {
        auto found = specials.find(name);
        return found == specials.end() ? 0.0f : found->second.length;
    }
    bool scPlaySpecialAnim(int32_t mode, int32_t index, int32_t a, int32_t b) override
    {
        calls.push_back("Play " + std::to_string(mode) + " " + std::to_string(index) + " " + std::to_string(a) + " " +
                        std::to_string(b));
        return play_succeeds;
    }
    bool scPlaySpecialAnimEx(bool mode, int32_t index, bool flag, float speed, float value, int32_t extra) override
    {
        calls.push_back("PlayEx " + std::to_string(mode) + " " + std::to_string(index) + " " + std::to_string(flag) +
                        " " + std::to_string(speed) + " " + std::to_string(value) + " " + std::to_string(extra));
        return play_succeeds;
    }
    bool IsSpecialAnim() override { return special_flag; }
    void SetSpecialAnim(bool on) override { special_flag = on; }
    bool GetPlayingSpecialAnim(SpecialAnimState& out) override
    {
        if (!playing) return false;
        out = *playing;
        return true;
    }
    void ReplaySpecialAnim(const SpecialAnimState& state) override
    {
        replayed.push_back(state);
        playing = std::make_unique<SpecialAnimState>(state);
    }

    std::map<std::string, Special> specials;
    bool play_succeeds = true;
    bool special_flag = false;
    std::unique_ptr<SpecialAnimState> playing;
    std::unique_ptr<VECTOR3> aim;
    std::vector<SpecialAnimState> replayed;
    std::vector<std::string> calls;
};

// Gives the actor a mixer over the figure of `figures` (which must outlive it) with a physical
// layer: an active actor then counts itself in the frame's statistics. False when the layer is
// missing.
inline bool GivePhysicalMixer(TestActor& actor, AnimFixture& figures)
{
    auto* mixer = new asActorAnimationMixer();
    actor.SetAnimationMixer(mixer);
    mixer->SetMeshContainer(figures.Figure());
    if (!figures.settle()) return false;
    mixer->MakePhysical();
    return mixer->GetAnimableObject() && mixer->GetAnimableObject()->GetComponent("Physical");
}

// The statics are cleaned before the world is made and after it goes.
class ActorStatics {
public:
    ActorStatics() { Reset(); }
    ~ActorStatics() { Reset(); }
    ActorStatics(const ActorStatics&) = delete;
    ActorStatics& operator=(const ActorStatics&) = delete;

private:
    static void Reset()
    {
        BaseActor::ResetStatics();
        Actor::DestroyNames();
        Actor::SetActorPropertiesCreationMethod(nullptr);
    }
};

class ActorTestWorld {
public:
    // Ids the engine hands out (a player's camera gets one as it initialises) start above the ones
    // tests give their objects by hand, as a level's objects have theirs before any is initialised.
    static constexpr uint32_t kFirstGeneratedId = 10000;
    ActorTestWorld()
    {
        SessionManager::ResetSessionType();
        BaseObject::SetLastObjectID(kFirstGeneratedId);
    }
    ~ActorTestWorld() { SessionManager::ResetSessionType(); }
    ActorTestWorld(const ActorTestWorld&) = delete;
    ActorTestWorld& operator=(const ActorTestWorld&) = delete;

    // A new actor with the id in the world (the world owns it), driven by the control kind.
    TestActor* AddActor(uint32_t id, int32_t kind = INPUT_AI)
    {
        auto* actor = new TestActor();
        actor->SetID(id);
        actor->setInputType(kind);
        world.AddObjectToWorld(actor, true);
        return actor;
    }
    // A new actor made the world's local player.
    TestActor* AddPlayer(uint32_t id)
    {
        TestActor* player = AddActor(id, ControllableObject::kFirstLocalPlayer);
        world.AddPlayer(player);
        return player;
    }

    // A real actor of the template, driven by the control kind, placed at the position, in the world
    // (which owns it) and initialised.
    Actor* AddDemoActor(uint32_t id, const char* template_name, int32_t kind = INPUT_AI,
                        const VECTOR3& position = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        auto* actor = static_cast<Actor*>(Actor::createNew());
        actor->SetID(id);
        actor->setInputType(kind);
        actor->setXMLTemplate(template_name);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(position);
        actor->SetBaseMatrix(place);
        world.AddObjectToWorld(actor, true);
        actor->Initialize();
        return actor;
    }

    ObjectStatics statics;
    ActorStatics actor_statics;
    World world{true};
};

}  // namespace tvk::test
