/*
 * Owns the level's objectives in one vector and finds them by text id with a linear search. The
 * two primaries are plain pointers to entries of that vector, so the code that removes entries
 * also clears them. Changes flow through ObjectiveChanged, which the primary setters call after
 * updating the state and which passes a code to the registered observers. Saving writes ids in
 * place of pointers, and loading builds the entries first and then looks the primary up again.
 */
#include "gameplay/objects/GameObjectivesManager.h"

#include <algorithm>

#include "foundation/scStream.h"
#include "gameplay/objects/ObjectivesConsole.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

using tvk::ObjectivesConsolePrint;

namespace {

// Saved in place of a text id when there is no primary objective: written as the dword 0xFFFFFFFF,
// it becomes -1 again when LoadState casts it back.
constexpr int32_t kNoPrimary = -1;

lua_State* ScriptState()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

}  // namespace

// ---- The one instance

void GameObjectivesManager::Initialize() { GetInstance()->RemoveAllObjectives(); }

GameObjectivesManager* GameObjectivesManager::GetInstance()
{
    // The pointer is stored before the instance is published, so a call that arrives during
    // publishing finds this instance and does not make a second one.
    if (!s_instance) {
        s_instance = new GameObjectivesManager();
        ScriptBinding<GameObjectivesManager>::PublishGlobalProtected(ScriptState(), s_instance);
    }
    return s_instance;
}

void GameObjectivesManager::Destroy()
{
    if (!s_instance) return;
    // The script global has to go while the instance still exists; after the delete it would name
    // freed memory.
    ScriptBinding<GameObjectivesManager>::ClearGlobalProtected(ScriptState(), s_instance);
    delete s_instance;
    s_instance = nullptr;
}

GameObjectivesManager::~GameObjectivesManager()
{
    RemoveAllObjectives();
    m_observers.clear();
    // Covers an instance deleted by other means than Destroy, so that Existing does not return a
    // dead pointer.
    if (s_instance == this) s_instance = nullptr;
}

// ---- The list

GameObjective* GameObjectivesManager::Add(int textID)
{
    // Ids are unique among additions: a second Add of the same id returns the listed objective
    // with its state, priority and progress intact.
    if (GameObjective* listed = Get(textID)) return listed;
    m_objectives.push_back(std::make_unique<GameObjective>(textID, this));
    ObjectivesConsolePrint("GameObjectives: objective [%d] was added", textID);
    return m_objectives.back().get();
}

GameObjective* GameObjectivesManager::Add(int textID, int m1, int m2, int m3, int m4)
{
    // The objective may be one already listed; its medal scores are then overwritten while the
    // rest stays.
    GameObjective* objective = Add(textID);
    objective->SetMedalsScore(m1, m2, m3, m4);
    return objective;
}

GameObjective* GameObjectivesManager::AddChallenge(int textID, int reward)
{
    // An ordinary objective already listed under this id is turned into a challenge and not
    // duplicated.
    GameObjective* objective = Add(textID);
    objective->SetIsChallenge(true);
    objective->SetChallengeReward(reward);
    return objective;
}

bool GameObjectivesManager::Remove(int textID)
{
    const int index = GetObjectiveIndex(textID);
    if (index < 0) return false;
    // The objective is moved out first, so it outlives the pointer comparisons below and is
    // deleted on return. Filling the gap from the back avoids shifting but changes the order:
    // removing A from A, B, C leaves C, B. When the removed one is itself the last, the slot is
    // already null and is simply popped.
    std::unique_ptr<GameObjective> removed = std::move(m_objectives[size_t(index)]);
    m_objectives[size_t(index)] = std::move(m_objectives.back());
    m_objectives.pop_back();
    const bool primary = removed.get() == m_primary_objective;
    const bool challenge = removed.get() == m_primary_challenge;
    if (primary) m_primary_objective = nullptr;
    if (challenge) m_primary_challenge = nullptr;
    if (primary) ObjectivesConsolePrint("GameObjectives: primary objective [%d] was released", textID);
    else if (challenge) ObjectivesConsolePrint("GameObjectives: primary challenge [%d] was released", textID);
    else ObjectivesConsolePrint("GameObjectives: objective [%d] was released", textID);
    return true;
}

void GameObjectivesManager::RemoveAllObjectives()
{
    while (!m_objectives.empty()) m_objectives.pop_back();
    m_objectives.shrink_to_fit();
    // Both pointed into the list just emptied.
    m_primary_objective = nullptr;
    m_primary_challenge = nullptr;
    ObjectivesConsolePrint("GameObjectives: objective list is empty");
}

GameObjective* GameObjectivesManager::Get(int textID) const
{
    const int index = GetObjectiveIndex(textID);
    return index < 0 ? nullptr : m_objectives[size_t(index)].get();
}

GameObjective* GameObjectivesManager::GetByIndex(int index) const
{
    return index >= 0 && index < GetCount() ? m_objectives[size_t(index)].get() : nullptr;
}

int GameObjectivesManager::GetObjectiveIndex(int textID) const
{
    // Should two objectives carry the same id, the first in list order is the one found.
    for (int i = 0; i < GetCount(); ++i)
        if (m_objectives[size_t(i)]->GetTextID() == textID) return i;
    return -1;
}

// ---- Primaries

bool GameObjectivesManager::SetPrimaryObjective(int textID)
{
    // Clearing changes only the pointer: the former primary keeps its state and observers are not
    // called.
    if (textID == 0) {
        m_primary_objective = nullptr;
        ObjectivesConsolePrint("GameObjectives: primary objective was changed to NULL");
        return true;
    }
    GameObjective* objective = Get(textID);
    if (!objective) return false;
    m_primary_objective = objective;
    // Tested before the state is overwritten, so the flag rises only on a real change to active. A
    // completed objective made primary goes from 2 back to 1 and raises it; one already active
    // does not.
    if (objective->m_state != GameObjective::STATE_ACTIVE) m_obj_added = true;
    // Written directly, not through SetActive, so this function sends observers the single code
    // CHANGED_PRIMARY. The former primary is left active.
    objective->m_state = GameObjective::STATE_ACTIVE;
    ObjectiveChanged(objective, GameObjective::CHANGED_PRIMARY);
    ObjectivesConsolePrint("GameObjectives: primary objective was changed to [%d]", textID);
    return true;
}

bool GameObjectivesManager::SetPrimaryChallenge(int textID)
{
    if (textID == 0) {
        m_primary_challenge = nullptr;
        ObjectivesConsolePrint("GameObjectives: primary challenge was changed to NULL");
        return true;
    }
    GameObjective* objective = Get(textID);
    if (!objective) {
        ObjectivesConsolePrint("GameObjectives: challenge [%d] not found", textID);
        return false;
    }
    if (!objective->IsChallenge()) {
        objective->SetIsChallenge(true);
        ObjectivesConsolePrint("GameObjectives: objective [%d] was not challenge! It is now set as challenge.", textID);
    }
    m_primary_challenge = objective;
    if (objective->m_state != GameObjective::STATE_ACTIVE) m_obj_added = true;
    objective->m_state = GameObjective::STATE_ACTIVE;
    // The same code as for the primary objective; an observer tells the two apart by comparing
    // with GetPrimaryObjective and GetPrimaryChallenge.
    ObjectiveChanged(objective, GameObjective::CHANGED_PRIMARY);
    ObjectivesConsolePrint("GameObjectives: primary challenge was changed to [%d]", textID);
    return true;
}

void GameObjectivesManager::GetObjectivesByState(std::vector<GameObjective*>& out, int state, bool sort) const
{
    // The caller's vector is not cleared, so entries it already held stay in front and are left
    // out of the sort.
    const size_t first = out.size();
    for (const auto& objective : m_objectives)
        if (objective->GetState() == state) out.push_back(objective.get());
    if (!sort || out.size() == first) return;
    // std::sort is not stable: objectives of equal Priority may come out in either order.
    std::sort(out.begin() + std::ptrdiff_t(first), out.end(),
              [this](const GameObjective* a, const GameObjective* b) { return SortObjectives(a, b); });
}

bool GameObjectivesManager::SortObjectives(const GameObjective* a, const GameObjective* b) const
{
    // Must return false when both are the primary, since std::sort needs a strict ordering. With a
    // primary of priority 9 and others of 5 and 2, the result is 9, 2, 5.
    if (a == m_primary_objective || b == m_primary_objective) return a == m_primary_objective && b != a;
    return a->GetPriority() < b->GetPriority();
}

// ---- Observers

void GameObjectivesManager::SetObserverCallback(ObserverCallback callback, void* user)
{
    m_observers.push_back({callback, user});
}

void GameObjectivesManager::RemoveObserverCallback(ObserverCallback callback)
{
    for (size_t i = 0; i < m_observers.size(); ++i) {
        // Only the function is compared, not the user pointer: with one callback registered for
        // two users, the earlier record in the list goes.
        if (m_observers[i].callback != callback) continue;
        m_observers[i] = m_observers.back();
        m_observers.pop_back();
        return;
    }
}

void GameObjectivesManager::ObjectiveChanged(GameObjective* objective, int code)
{
    if (!objective) return;
    // A primary that completes stops being primary before anyone is told. Observers then receive
    // CHANGED_PRIMARY in place of CHANGED_STATE, and GetPrimaryObjective already returns null. A
    // completed primary challenge keeps its pointer and its code.
    if (objective == m_primary_objective && objective->GetState() == GameObjective::STATE_COMPLETED &&
        code == GameObjective::CHANGED_STATE) {
        ObjectivesConsolePrint("GameObjectives: primary objective [%d] was completed", objective->GetTextID());
        m_primary_objective = nullptr;
        code = GameObjective::CHANGED_PRIMARY;
    }
    // By index: an observer may register or remove observers while it is called.
    for (size_t i = 0; i < m_observers.size(); ++i) {
        // Copied, because a registration made inside the callback can reallocate the vector and
        // invalidate a reference.
        const Observer observer = m_observers[i];
        if (observer.callback) observer.callback(objective, code, observer.user);
    }
}

// ---- Save state

bool GameObjectivesManager::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    const int32_t primary = m_primary_objective ? m_primary_objective->GetTextID() : kNoPrimary;
    // The count is checked before it is narrowed to a packed word.
    if (!stream.WriteDWord(uint32_t(primary)) || m_objectives.size() > scStream::MAX_INDEX ||
        !stream.WritePackedWord(uint32_t(m_objectives.size())))
        return false;
    // The id goes ahead of each block because LoadState needs it to find or make the objective
    // that reads the block.
    for (const auto& objective : m_objectives)
        if (!stream.WriteDWord(uint32_t(objective->GetTextID())) || !objective->SaveState(stream)) return false;
    return true;
}

bool GameObjectivesManager::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    uint32_t primary = 0;
    uint16_t count = 0;
    if (!stream.ReadDWord(primary) || !stream.ReadPackedWord(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t text_id = 0;
        // Add reuses an objective already listed under the id, so loading updates it in place;
        // listed objectives the save does not name stay.
        if (!stream.ReadDWord(text_id) || !Add(int32_t(text_id))->LoadState(stream)) return false;
    }
    // Resolved last, when the saved objectives are in the list; an id not found gives no primary.
    // The pointer is set directly, so neither the state nor the flags change here and observers
    // are not called.
    m_primary_objective = int32_t(primary) == kNoPrimary ? nullptr : Get(int32_t(primary));
    return true;
}
