/*
 * Keeps a stack of game states and carries out requests to change, push or pop them. A request
 * only records what is wanted: a waiting state, a push flag or a pop count. ProcessStateChanges
 * then acts on it, at once for an immediate request, else from AdvanceTime. Requests from other
 * threads wait in a queue that the main thread replays in order. The manager owns the registered
 * states and finds them by a case-insensitive checksum of their names. m_lock guards changes to
 * the stack, the queue and the waiting and next pointers, and is released before a state's own
 * methods run.
 */
#include "core/GameStateManager.h"

#include <algorithm>

#include <lua.hpp>

#include "core/CoreSeams.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/WorldTasks.h"
#include "core/gsBaseGameState.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "gui/Gui.h"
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

// Before the main thread is known every thread counts as it.
bool OnMainThread() { return MTL::GetMainThreadId() == 0 || MTL::IsMainThread(); }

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

// The script global goes before the manager is deleted. s_gsm_instance stays set until the
// destructor returns, so it is not null while the states' Shutdown methods run.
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
    {
        // The stack holds the same pointers as the table, so it is only emptied here; each state
        // is deleted once, through the table or m_replaced.
        std::lock_guard<std::mutex> hold(m_lock);
        m_queued.clear();
        m_stack.Free();
        m_waiting = m_next = nullptr;
    }
    for (std::vector<Node>& bucket : m_table) {
        for (Node& node : bucket) {
            node.state->Shutdown();
            delete node.state;
        }
        bucket.clear();
    }
    for (gsBaseGameState* state : m_replaced) {
        state->Shutdown();
        delete state;
    }
    m_replaced.clear();
}

// Visits states in table order, not in order of registration, and leaves out replaced ones. The
// callback must not register a state, since growing a bucket would break the loop over it.
template <class F>
void GameStateManager::ForEachRegistered(F&& f) const
{
    for (const std::vector<Node>& bucket : m_table)
        for (const Node& node : bucket) f(node.state);
}

// Takes ownership of the state. One whose name has the same checksum takes over the old one's
// slot, so "LoadMap" and "loadmap" share a slot. The old state is kept in m_replaced until the
// manager goes, because it may still be on the stack or waiting.
void GameStateManager::RegisterGameState(gsBaseGameState* state)
{
    if (!state) return;
    const uint32_t key = CRC32NoCase(state->GetName());
    std::vector<Node>& bucket = m_table[key % TABLE_BUCKETS];
    // A state registered again leaves the replaced ones.
    m_replaced.erase(std::remove(m_replaced.begin(), m_replaced.end(), state), m_replaced.end());
    for (Node& node : bucket) {
        if (node.key != key) continue;
        if (node.state != state) m_replaced.push_back(node.state);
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

// ---- Requests ----------------------------------------------------------------------------------

bool GameStateManager::QueueOffMainThread(QueuedRequest::Kind kind, const char* name, int count, bool immediate)
{
    // False tells the caller that it is on the main thread and must do the work itself; true means
    // the request is stored and the caller must return.
    if (OnMainThread()) return false;
    QueuedRequest request;
    request.kind = kind;
    // The name is copied, as the caller's text may be gone when the main thread gets to it.
    request.name = name ? name : "";
    request.count = count;
    request.immediate = immediate;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_queued.push_back(std::move(request));
    }
    // Indexed by the request's kind, so the entries must follow the order of that enum.
    static constexpr const char* kWhat[] = {"change to", "push of", "pop of", "preparation of", "change to the next state"};
    if (kind == QueuedRequest::POP) LOG("GS pop of %d requested on another thread: queued for the main thread", count);
    else LOG("GS %s%s%s requested on another thread: queued for the main thread", kWhat[kind], name ? " " : "", name ? name : "");
    return true;
}

void GameStateManager::TakeQueuedRequests()
{
    // While this is set, an AdvanceTime reached from inside a replayed request does not start a
    // second drain, which would run later requests in the middle of this one.
    m_taking_queued = true;
    for (;;) {
        // One request is taken per turn, and the lock is released before it is replayed: the
        // replayed calls lock m_lock again, for example in SetWaiting, and a std::mutex must not
        // be locked twice by one thread. Requests that arrive meanwhile are taken by this same
        // loop.
        QueuedRequest request;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_queued.empty()) break;
            request = std::move(m_queued.front());
            m_queued.pop_front();
        }
        const char* name = request.name.c_str();
        switch (request.kind) {
        case QueuedRequest::CHANGE: ChangeState(name, request.immediate); break;
        case QueuedRequest::PUSH: PushState(name, request.immediate); break;
        case QueuedRequest::POP: PopState(request.count, request.immediate); break;
        case QueuedRequest::PREPARE_NEXT: PrepareNextState(name); break;
        case QueuedRequest::CHANGE_NEXT: ChangeNextState(request.immediate); break;
        }
    }
    m_taking_queued = false;
}

// There is one waiting slot, so the last request before processing wins: ChangeState("LoadMap",
// false) followed by PushState("GameSPBase", false) pushes GameSPBase, and LoadMap is not entered.
// An unknown name empties the slot.
void GameStateManager::RequestWaiting(const char* name, bool push, bool immediate)
{
    SetWaiting(GetState(name));
    m_push = push;
    LOG("GS %s %s requested%s", push ? "push of" : "change to", name ? name : "(null)",
        m_waiting ? "" : " (no such state)");
    if (immediate) ProcessStateChanges();
}

void GameStateManager::ChangeState(const char* name, bool immediate)
{
    if (QueueOffMainThread(QueuedRequest::CHANGE, name, 0, immediate)) return;
    RequestWaiting(name, false, immediate);
}

void GameStateManager::PushState(const char* name, bool immediate)
{
    if (QueueOffMainThread(QueuedRequest::PUSH, name, 0, immediate)) return;
    RequestWaiting(name, true, immediate);
}

void GameStateManager::PopState(int count, bool immediate)
{
    if (QueueOffMainThread(QueuedRequest::POP, nullptr, count, immediate)) return;
    // The count is set, not added up: two delayed calls with 1 pop a single state.
    m_pop_count = count;
    LOG("GS pop of %d requested", count);
    if (immediate) ProcessStateChanges();
}

// An unknown name leaves the earlier m_next in place. OnPrepare is called outside the lock, so it
// can use the getters that take m_lock.
void GameStateManager::PrepareNextState(const char* name)
{
    if (QueueOffMainThread(QueuedRequest::PREPARE_NEXT, name, 0, false)) return;
    if (gsBaseGameState* state = GetState(name)) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_next = state;
    }
    LOG("GS %s prepared as the next state", NameOf(m_next));
    if (m_next) m_next->OnPrepare();
}

// Without a prepared state this does nothing, even when immediate is set. m_next is not cleared,
// so the same state can be entered this way again.
void GameStateManager::ChangeNextState(bool immediate)
{
    if (QueueOffMainThread(QueuedRequest::CHANGE_NEXT, nullptr, 0, immediate)) return;
    if (!m_next) return;
    RequestWaiting(m_next->GetName(), false, immediate);
}

// ---- The stack ---------------------------------------------------------------------------------

void GameStateManager::SetWaiting(gsBaseGameState* state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting = state;
}

void GameStateManager::PushOnStack(gsBaseGameState* state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_stack.Add(state);
}

void GameStateManager::RemoveTop()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_stack.RemoveAt(m_stack.GetCount() - 1);
}

bool GameStateManager::IsOnStack(const gsBaseGameState* state) const
{
    for (int i = 0; i < m_stack.GetCount(); ++i)
        if (m_stack[i] == state) return true;
    return false;
}

gsBaseGameState* GameStateManager::GetActiveState() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    const int depth = m_stack.GetCount();
    return depth ? m_stack[depth - 1] : nullptr;
}

gsBaseGameState* GameStateManager::GetNextState() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_next;
}

gsBaseGameState* GameStateManager::GetWaitingState() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waiting;
}

int GameStateManager::GetStackDepth() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stack.GetCount();
}

gsBaseGameState* GameStateManager::GetStackState(int index) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return index >= 0 && index < m_stack.GetCount() ? m_stack[index] : nullptr;
}

// ---- Processing --------------------------------------------------------------------------------

void GameStateManager::ProcessStateChanges()
{
    // If this run is number 5 and an Exit called here makes an immediate change, the counter
    // becomes 6 and nested() is true from then on.
    const uint32_t run = ++m_processing_runs;
    // A nested change (requested at once from an Exit or Enter called here) has done its own
    // processing: this run then only drops its request. Non-immediate requests made in those
    // calls stay for the next processing.
    const auto nested = [&] { return run != m_processing_runs; };

    // Pops come before the waiting change, so one run can do both. With a stack of three and a
    // count of 2, the resumed state is at index 3 - 2 - 1 = 0: the top two exit, each told of that
    // state, and it is resumed once. With a count of 3 nothing is resumed.
    if (m_pop_count > 0) {
        const int depth = m_stack.GetCount();
        // More pops than states (a caller's error, reachable from GUI data and scripts) pop them all.
        const int count = m_pop_count < depth ? m_pop_count : depth;
        // Cleared before the Exit calls, so that a nested run does not repeat the pops.
        m_pop_count = 0;
        gsBaseGameState* resumed = count < depth ? m_stack[depth - count - 1] : nullptr;
        for (int i = 0; i < count && m_stack.GetCount() > 0; ++i) {
            gsBaseGameState* top = m_stack[m_stack.GetCount() - 1];
            top->Exit(resumed);
            LOG("GS %s EXITED", top->GetName());
            RemoveTop();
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
    SetWaiting(nullptr);
    m_push = false;

    // After pops this is the state just resumed, which a change then exits in turn.
    gsBaseGameState* previous = GetActiveState();
    if (previous) {
        if (push) {
            previous->Suspend();
        } else {
            previous->Exit(waiting);
            LOG("GS %s EXITED", previous->GetName());
            // The nested run may already have taken this state off the stack; RemoveTop would then
            // remove the state entered in its place.
            if (nested()) return;
            RemoveTop();
        }
    }
    // Pushed before Enter, so GetActiveState already returns the new state during Enter, and an
    // immediate change requested there exits the right one.
    PushOnStack(waiting);
    if (GameCore::gdiface) GameCore::gdiface->OnGameStateChanged(waiting->GetName());
    LOG("GS %s ENTERED", waiting->GetName());
    // Comes last, because an immediate change inside Enter may already have left this state again.
    // The argument is null when the stack was empty.
    waiting->Enter(previous);
}

void GameStateManager::AdvanceTime(float dt)
{
    // The requests of other threads are taken first, in their order, each processed as if it
    // were made here; then the frame's own processing. While a map-loading task builds a world
    // they wait: the requests of the level's configuration script (made on that task) must not
    // take the game out of "LoadMap" into a state that uses the world before it is built.
    if (!m_taking_queued && OnMainThread() && !GameLoaderTask::IsBuildingWorld()) TakeQueuedRequests();
    ProcessStateChanges();
    // Before the stacked states run, so that they see in this frame what a left state ended (a
    // map-loading task gone, its world handed on).
    ForEachRegistered([&](gsBaseGameState* state) {
        if (!IsOnStack(state)) state->AdvanceWhileLeft(dt);
    });
    // Runs from the bottom up. The count is read again each turn because a state's AdvanceTime may
    // change the stack; one pushed meanwhile is reached in this same frame.
    for (int i = 0; i < m_stack.GetCount(); ++i) {
        gsBaseGameState* state = m_stack[i];
        if (!state->IsSuspended()) state->AdvanceTime(dt);
    }
}

void GameStateManager::Render()
{
    // Suspended states are drawn too, from the bottom up, and the GUI comes last so that it lies
    // on top.
    for (int i = 0; i < m_stack.GetCount(); ++i) m_stack[i]->Render();
    if (g_gui) g_gui->Render();
}

void GameStateManager::SendEvent(const char* name, void* data)
{
    // Only the top state hears the event; with an empty stack it is dropped.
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
    // Error does not return, so the call at the end can rely on the arguments. Leaving out the
    // boolean means an immediate change: a count of 1 gives true without reading argument 2.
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
    // Without arguments one state is popped at once, while PopState(2, false) leaves two pops for
    // the next processing.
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
    // An argument that is not a boolean counts as true here, where ChangeState and PushState would
    // raise an error.
    ChangeNextState(params.IsBoolean(1) ? params.GetBool(1) : true);
}

void GameStateManager::luaGetActiveState(luaParams& params) { params.Push(GetActiveState()); }
void GameStateManager::luaGetWaitingState(luaParams& params) { params.Push(GetWaitingState()); }

void GameStateManager::luaGetState(luaParams& params)
{
    if (params.GetType(1) != LUA_TSTRING) params.Error("GameStateManager:GetState: Wrong param! Expected string!");
    params.Push(GetState(params.GetString(1)));
}
