#include "core/GameStateManager.h"

#include <lua.hpp>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/gsBaseGameState.h"
#include "foundation/CRC32.h"
#include "foundation/Log.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

GameStateManager* GameStateManager::s_gsm_instance = nullptr;

namespace {

constexpr const char* kManagerGlobalName = "gsm";

lua_State* ManagerScriptState()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    return manager ? manager->getLuaState() : nullptr;
}

const char* NameOf(const gsBaseGameState* state) { return state ? state->GetName() : "(none)"; }

}  // namespace

void GameStateManager::DeclareScriptClass()
{
    ScriptBinding<GameStateManager>::Register("GameStateManager")
        .DeclareGlobal(kManagerGlobalName)
        .DeclareMethod("ChangeState", &GameStateManager::luaChangeState)
        .DeclareMethod("PushState", &GameStateManager::luaPushState)
        .DeclareMethod("PopState", &GameStateManager::luaPopState)
        .DeclareMethod("PrepareNextState", &GameStateManager::luaPrepareNextState)
        .DeclareMethod("ChangeNextState", &GameStateManager::luaChangeNextState)
        .DeclareMethod("GetActiveState", &GameStateManager::luaGetActiveState)
        .DeclareMethod("GetWaitingState", &GameStateManager::luaGetWaitingState)
        .DeclareMethod("GetState", &GameStateManager::luaGetState);
}

void GameStateManager::Create()
{
    if (s_gsm_instance) return;
    s_gsm_instance = new GameStateManager();
    ScriptBinding<GameStateManager>::PublishGlobalProtected(ManagerScriptState(), s_gsm_instance);
}

void GameStateManager::Destroy()
{
    ScriptBinding<GameStateManager>::ClearGlobalProtected(ManagerScriptState());
    delete s_gsm_instance;
    s_gsm_instance = nullptr;
}

GameStateManager::~GameStateManager()
{
    // Scripts lose the manager first, then every state goes, in table order.
    ReleaseScriptHandle();
    m_stack.Free();
    m_waiting = m_next = nullptr;
    for (std::vector<Node>& bucket : m_table) {
        for (Node& node : bucket) {
            node.state->Shutdown();
            delete node.state;
        }
        bucket.clear();
    }
}

template <class F>
void GameStateManager::ForEachRegistered(F&& f) const
{
    for (const std::vector<Node>& bucket : m_table)
        for (const Node& node : bucket) f(node.state);
}

void GameStateManager::RegisterGameState(gsBaseGameState* state)
{
    if (!state) return;
    const uint32_t key = CRC32NoCase(state->GetName());
    std::vector<Node>& bucket = m_table[key % TABLE_BUCKETS];
    for (Node& node : bucket) {
        if (node.key != key) continue;
        if (node.state != state && m_stack.Find(node.state) < 0) delete node.state;
        node.state = state;
        return;
    }
    bucket.push_back({key, state});
}

gsBaseGameState* GameStateManager::GetState(const char* name) const
{
    if (!name) return nullptr;
    const uint32_t key = CRC32NoCase(name);
    for (const Node& node : m_table[key % TABLE_BUCKETS])
        if (node.key == key) return node.state;
    return nullptr;
}

void GameStateManager::RequestWaiting(const char* name, bool push, bool immediate)
{
    m_waiting = GetState(name);
    m_push = push;
    LOG("GS %s %s requested%s", push ? "push of" : "change to", name ? name : "(null)",
        m_waiting ? "" : " (no such state)");
    if (immediate) ProcessStateChanges();
}

void GameStateManager::ChangeState(const char* name, bool immediate) { RequestWaiting(name, false, immediate); }
void GameStateManager::PushState(const char* name, bool immediate) { RequestWaiting(name, true, immediate); }

void GameStateManager::PopState(int count, bool immediate)
{
    m_pop_count = count;
    LOG("GS pop of %d requested", count);
    if (immediate) ProcessStateChanges();
}

void GameStateManager::PrepareNextState(const char* name)
{
    if (gsBaseGameState* state = GetState(name)) m_next = state;
    LOG("GS %s prepared as the next state", NameOf(m_next));
    if (m_next) m_next->OnPrepare();
}

void GameStateManager::ChangeNextState(bool immediate)
{
    if (!m_next) return;
    RequestWaiting(m_next->GetName(), false, immediate);
}

gsBaseGameState* GameStateManager::GetActiveState() const
{
    const int depth = m_stack.GetCount();
    return depth ? m_stack[depth - 1] : nullptr;
}

gsBaseGameState* GameStateManager::GetStackState(int index) const
{
    return index >= 0 && index < m_stack.GetCount() ? m_stack[index] : nullptr;
}

void GameStateManager::ProcessStateChanges()
{
    const uint32_t run = ++m_processing_runs;
    // A nested change (requested at once from an Exit or Enter called here) has done its own
    // processing: this run then only drops its request. Non-immediate requests made in those
    // calls stay for the next processing.
    const auto nested = [&] { return run != m_processing_runs; };

    if (m_pop_count > 0) {
        const int depth = m_stack.GetCount();
        // More pops than states (a caller's error, reachable from GUI data and scripts) pop them all.
        const int count = m_pop_count < depth ? m_pop_count : depth;
        m_pop_count = 0;
        gsBaseGameState* resumed = count < depth ? m_stack[depth - count - 1] : nullptr;
        for (int i = 0; i < count && m_stack.GetCount() > 0; ++i) {
            gsBaseGameState* top = m_stack[m_stack.GetCount() - 1];
            top->Exit(resumed);
            LOG("GS %s EXITED", top->GetName());
            m_stack.RemoveAt(m_stack.GetCount() - 1);
        }
        if (resumed) {
            resumed->Resume();
            LOG("GS %s RESUMED", resumed->GetName());
        }
    }
    gsBaseGameState* waiting = m_waiting;
    if (!waiting || nested()) return;
    const bool push = m_push;
    // The request is taken now, so that one made again by Exit or Enter is kept.
    m_waiting = nullptr;
    m_push = false;

    gsBaseGameState* previous = GetActiveState();
    if (previous) {
        if (push) {
            previous->Suspend();
        } else {
            previous->Exit(waiting);
            LOG("GS %s EXITED", previous->GetName());
            if (nested()) return;
            m_stack.RemoveAt(m_stack.GetCount() - 1);
        }
    }
    m_stack.Add(waiting);
    if (GameCore::gdiface) GameCore::gdiface->OnGameStateChanged(waiting->GetName());
    LOG("GS %s ENTERED", waiting->GetName());
    waiting->Enter(previous);
}

void GameStateManager::AdvanceTime(float dt)
{
    ProcessStateChanges();
    for (int i = 0; i < m_stack.GetCount(); ++i) {
        gsBaseGameState* state = m_stack[i];
        if (!state->IsSuspended()) state->AdvanceTime(dt);
    }
}

void GameStateManager::Render()
{
    for (int i = 0; i < m_stack.GetCount(); ++i) m_stack[i]->Render();
    if (tvk::GuiSeam* gui = tvk::GuiSeam::Installed()) gui->Render();
}

void GameStateManager::SendEvent(const char* name, void* data)
{
    if (gsBaseGameState* top = GetActiveState()) top->OnEvent(name, data);
}

bool GameStateManager::GetCurrenStateData(const char* name, void* data)
{
    gsBaseGameState* top = GetActiveState();
    return top && top->GetStateData(name, data);
}

void GameStateManager::Initialize()
{
    ForEachRegistered([](gsBaseGameState* state) { state->Initialize(); });
}

void GameStateManager::OnConfigChanged()
{
    ForEachRegistered([](gsBaseGameState* state) { state->OnConfigChanged(); });
    if (GameCore::gdiface) GameCore::gdiface->OnConfigChanged();
}

// ---- Script methods. Lua errors unwind with longjmp: no C++ object with a destructor lives here.

void GameStateManager::luaChangeState(luaParams& params)
{
    const int count = params.GetArgCount();
    if (params.GetType(1) != LUA_TSTRING || count > 2 || (count == 2 && !params.IsBoolean(2)))
        params.Error("GameStateManager:ChangeState: Wrong params! Expected string and optional boolean");
    ChangeState(params.GetString(1), count == 1 || params.GetBool(2));
}

void GameStateManager::luaPushState(luaParams& params)
{
    const int count = params.GetArgCount();
    if (params.GetType(1) != LUA_TSTRING || count > 2 || (count == 2 && !params.IsBoolean(2)))
        params.Error("GameStateManager:PushState: Wrong params! Expected string and optional boolean");
    PushState(params.GetString(1), count == 1 || params.GetBool(2));
}

void GameStateManager::luaPopState(luaParams& params)
{
    const int count = params.GetArgCount();
    if (count > 2 || (count >= 1 && !params.IsNumber(1)) || (count == 2 && !params.IsBoolean(2)))
        params.Error("GameStateManager:PopState: Wrong params! Expected optional number and optional boolean");
    PopState(count == 0 ? 1 : params.GetInt(1), count < 2 || params.GetBool(2));
}

void GameStateManager::luaPrepareNextState(luaParams& params)
{
    if (params.GetType(1) != LUA_TSTRING) params.Error("GameStateManager:PrepareNextState: Wrong param! Expected string!");
    PrepareNextState(params.GetString(1));
}

void GameStateManager::luaChangeNextState(luaParams& params)
{
    ChangeNextState(params.IsBoolean(1) ? params.GetBool(1) : true);
}

void GameStateManager::luaGetActiveState(luaParams& params) { params.Push(GetActiveState()); }
void GameStateManager::luaGetWaitingState(luaParams& params) { params.Push(m_waiting); }

void GameStateManager::luaGetState(luaParams& params)
{
    if (params.GetType(1) != LUA_TSTRING) params.Error("GameStateManager:GetState: Wrong param! Expected string!");
    params.Push(GetState(params.GetString(1)));
}
