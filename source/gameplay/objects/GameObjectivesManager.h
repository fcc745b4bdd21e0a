// GameObjectivesManager.h: the list of a level's mission objectives, its primary objective and
// primary challenge, and the observers told of every change (the HUD's objectives display is one).
//
// One instance exists from the game core's start-up to its shutdown (`Initialize` / `Destroy`);
// scripts reach it as the global "objectives". The world empties the list when a world is
// initialised and when it goes, and keeps it in the checkpoint chunk "GameObjectives"
// (ObjectivesWorldLinks.h).
//
// The one-shot flags ObjAdded and ObjCompleted are raised by the changes that make an objective
// active or completed; the HUD lowers them every frame.
//
// Main thread only; observers are called on it, in registration order.
#pragma once

#include <memory>
#include <vector>

#include "foundation/scClass.h"
#include "gameplay/objects/GameObjective.h"

class luaParams;
class scStream;

class GameObjectivesManager : public scClass {
public:
    using ObserverCallback = void (*)(GameObjective* objective, int code, void* user);

    GameObjectivesManager() = default;
    ~GameObjectivesManager() override;
    GameObjectivesManager(const GameObjectivesManager&) = delete;
    GameObjectivesManager& operator=(const GameObjectivesManager&) = delete;

    // ---- The one instance
    // The instance (made on demand), emptied.
    static void Initialize();
    // The instance, made and published as the script global "objectives" on the first call.
    static GameObjectivesManager* GetInstance();
    // The instance when one exists, without making one.
    static GameObjectivesManager* Existing() { return s_instance; }
    // Clears the script global and deletes the instance (nothing without one).
    static void Destroy();

    // ---- The list
    // The listed objective of that id unchanged, or a new inactive one appended.
    GameObjective* Add(int textID);
    GameObjective* Add(int textID, int m1, int m2, int m3, int m4);
    GameObjective* AddChallenge(int textID, int reward);
    // False when no objective has the id; the last objective takes the removed one's place.
    bool Remove(int textID);
    void RemoveAllObjectives();
    GameObjective* Get(int textID) const;
    GameObjective* GetByIndex(int index) const;
    int GetCount() const { return int(m_objectives.size()); }

    // ---- Primaries (id 0 clears; false for an id that is not listed)
    GameObjective* GetPrimaryObjective() const { return m_primary_objective; }
    GameObjective* GetPrimaryChallenge() const { return m_primary_challenge; }
    bool SetPrimaryObjective(int textID);
    bool SetPrimaryChallenge(int textID);

    // Appends the objectives of that state in list order; with `sort` the appended range is put
    // in display order (the primary objective first, then by ascending Priority).
    void GetObjectivesByState(std::vector<GameObjective*>& out, int state, bool sort) const;

    // ---- Observers (one record per registration)
    void SetObserverCallback(ObserverCallback callback, void* user);
    // Removes the first registration of the callback; the last one takes its place.
    void RemoveObserverCallback(ObserverCallback callback);

    // ---- One-shot flags
    bool GetFlag_ObjAdded() const { return m_obj_added; }
    void SetFlag_ObjAdded(bool value) { m_obj_added = value; }
    bool GetFlag_ObjCompleted() const { return m_obj_completed; }
    void SetFlag_ObjCompleted(bool value) { m_obj_completed = value; }

    // ---- Save state
    // False when the stream has no room or a count does not fit; what was written stays.
    bool SaveState(scStream& stream) override;
    // False when the stream ends early or names a text it does not hold; the objectives loaded
    // before stay, and the primary objective is then not changed.
    bool LoadState(scStream& stream) override;

    // Declares the script class "GameObjectivesManager" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    friend class GameObjective;

    struct Observer {
        ObserverCallback callback;
        void* user;
    };

    void ObjectiveChanged(GameObjective* objective, int code);
    int GetObjectiveIndex(int textID) const;
    // Display order: the primary objective first, then ascending Priority.
    bool SortObjectives(const GameObjective* a, const GameObjective* b) const;

    bool m_obj_added = false;
    bool m_obj_completed = false;
    GameObjective* m_primary_objective = nullptr;
    std::vector<std::unique_ptr<GameObjective>> m_objectives;
    GameObjective* m_primary_challenge = nullptr;
    std::vector<Observer> m_observers;

    inline static GameObjectivesManager* s_instance = nullptr;
};
