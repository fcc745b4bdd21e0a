// ObjectivesFixture: an objectives manager of a test's own with level objects to point at, the
// observer calls and the console lines it produced, and the saved objective lists that the save
// tests and the fuzz target's seeds (fuzz/corpus/objectives_state/) share.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/objects/GameObjectivesManager.h"
#include "objects/TransformObject.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "world/WorldSeam.h"

namespace tvk::test {

// The console lines the objectives write (the game flow's console).
class ConsoleLines : public GameFlowSeam {
public:
    ConsoleLines() : m_previous(GameFlowSeam::Installed()) { GameFlowSeam::Install(this); }
    ~ConsoleLines() override { GameFlowSeam::Install(m_previous); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    void ConsolePrint(const char* text) override { lines.emplace_back(text); }

    std::vector<std::string> lines;

private:
    GameFlowSeam* m_previous;
};

// Level objects with ids 101.. and a manager whose observer records (TextID, code).
struct ObjectivesWorld {
    static constexpr uint32_t kFirstId = 101;

    ObjectivesWorld()
    {
        for (uint32_t i = 0; i < 3; ++i) {
            objects.push_back(std::make_unique<TransformObject>());
            objects.back()->SetID(kFirstId + i);
        }
        manager.SetObserverCallback(&Record, this);
    }

    static void Record(GameObjective* objective, int code, void* self)
    {
        static_cast<ObjectivesWorld*>(self)->calls.emplace_back(objective->GetTextID(), code);
    }
    std::vector<std::pair<int, int>> TakeCalls() { return std::exchange(calls, {}); }
    TransformObject* Object(size_t i) const { return objects[i].get(); }

    std::vector<std::unique_ptr<TransformObject>> objects;
    GameObjectivesManager manager;
    std::vector<std::pair<int, int>> calls;
};

// A list with a primary objective, a challenge, texts, a target and sub-targets (one accomplished).
inline void BuildMission(ObjectivesWorld& w)
{
    GameObjectivesManager& m = w.manager;
    GameObjective* plate = m.Add(500001);
    plate->SetPriority(3);
    plate->SetTargetObject(w.Object(0));
    plate->SetStartScreenScript("objectives:Get(500002).Active = true");
    m.SetPrimaryObjective(500001);
    GameObjective* clearing = m.Add(500002);
    clearing->SetDetailsTextID(600002);
    clearing->SetProgress(2, 700002);
    clearing->AddSubTargetObject(w.Object(1));
    clearing->AddSubTargetObject(w.Object(2));
    clearing->SetSubTargetAccomplished(w.Object(1));
    clearing->SetEndScreenScript("game:SetAttribute('x')");
    GameObjective* challenge = m.AddChallenge(500003, 50);
    challenge->SetCompleted(true);
}

inline std::vector<NamedInput> ObjectivesSaveSeeds()
{
    const auto seed = [](const char* name, void (*build)(ObjectivesWorld&)) {
        ObjectivesWorld w;
        build(w);
        const SavedPart part = SavePart([&](scStream& stream) { return w.manager.SaveState(stream); });
        return NamedInput{name, EncodeSavedPart(part)};
    };
    return {
        seed("mission.bin", &BuildMission),
        seed("empty.bin", [](ObjectivesWorld&) {}),
    };
}

}  // namespace tvk::test
