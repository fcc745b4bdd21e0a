/*
 * Drives the network layer through its life: kit set-up, start on a worker task, per-frame pumping
 * and shutdown. `StartNetwork` launches the task, whose body is `RunStartUp`; the result comes
 * back through the atomic state, which gates the pumps. Whoever replaces the start parameters or
 * stops the layer from outside the task joins the task first through `DeleteTask`. `Attach` comes
 * before a start, and `Detach` undoes both.
 */
#include "net/LogSubscriber.h"

#include <cstring>
#include <thread>

#include "base/Log.h"
#include "net/GameInfo.h"
#include "net/pc/LocalAddresses.h"
#include "platform/Clock.h"
#include "platform/net/NetKit.h"

LogSubscriber* g_log_subscriber = nullptr;

namespace {

// Engine log levels of the kit's channels.
constexpr uint32_t kLevelError = 8;
constexpr uint32_t kLevelWarning = 4;
constexpr uint32_t kLevelInfo = 1;
constexpr float kLookupTimeout = 5.0f;

// `Attach` registers this as the creator of base records, so that the factory yields the game's
// own `GameInfo`.
tvk::net::GameInfoBase* CreateGameInfo() { return new GameInfo(); }

}  // namespace

// ---- The start-up task.

NetInitTask::~NetInitTask() { WaitForThreadRelease(); }

bool NetInitTask::Stop()
{
    // Only raises the flag. `RunStartUp` looks at it after the layer's start and after each poll
    // sleep, so the thread may run on for a while; `DeleteTask` does the waiting.
    m_stop.store(true, std::memory_order_release);
    return true;
}

uint32_t NetInitTask::TaskBody()
{
    m_owner.RunStartUp(*this, m_mode);
    return 0;
}

// ---- The network root.

LogSubscriber::~LogSubscriber()
{
    // After `Detach` this returns early, because the state is "not started" and no task is left,
    // so the layer is not called once the kit is down.
    Stop();
    tvk::net::NetLogUnsubscribeAll(this);
}

void LogSubscriber::Attach()
{
    tvk::net::NetKitInit();
    tvk::net::NetFactory<tvk::net::GameInfoBase>::SetCreator(&CreateGameInfo);
    // The player and user-command records join the factories with the multiplayer sessions.
    for (const char* channel : {"err", "warn", "info"}) tvk::net::NetLogSubscribe(this, channel);
}

void LogSubscriber::Detach()
{
    // The task and the layer end first, while the kit they use is still up.
    Stop();
    tvk::net::NetLogUnsubscribeAll(this);
    tvk::net::NetFactory<tvk::net::GameInfoBase>::Reset();
    tvk::net::NetKitShutdown();
}

void LogSubscriber::DeleteTask()
{
    if (!m_task) return;
    m_task->Stop();
    m_task->WaitForThreadRelease();
    m_task.reset();
}

void LogSubscriber::StartNetwork(uint8_t mode)
{
    // A task still running is stopped first: the parameters it writes are replaced below.
    DeleteTask();
    m_settings.Read(NetSettings::FILE_NAME);
    delete m_params.exchange(nullptr, std::memory_order_acq_rel);
    // Set before the task runs. Set afterwards, it could overwrite a "running" or "failed" that a
    // quick task had already published.
    SetState(STATE_STARTING);
    m_task = std::make_unique<NetInitTask>(*this, mode);
    if (!m_task->Run(NetInitTask::STACK_SIZE, nullptr)) {
        LOG("Network init: the start-up task could not be started");
        m_task.reset();
        SetState(STATE_FAILED);
    }
}

void LogSubscriber::RunStartUp(NetInitTask& task, uint8_t mode)
{
    const uint32_t start = tvk::platform::TickMs();
    SetState(STATE_STARTING);
    auto* params = new tvk::net::NetStartParams();
    // Whatever is not `MODE_ONLINE` starts as LAN.
    params->online = mode == MODE_ONLINE;
    params->port = m_settings.port;
    params->stun_port = NetSettings::DEFAULT_PORT;
    params->lookup_timeout_s = kLookupTimeout;
    // `m_params` owns the object from here on, but `params` stays valid for the rest of this
    // method: `Stop` and `StartNetwork` join the task before they delete it.
    delete m_params.exchange(params, std::memory_order_acq_rel);
    tvk::net::NetLayer* layer = GetNetLayer();
    if (layer->GetStatus() != tvk::net::NetStatus::Stopped) {
        _LOG(kLevelInfo, 0, 0, "Network init: Stopping net first");
        layer->Stop();
    }
    if (!tvk::NetPlatformInit(*params)) {
        SetState(STATE_FAILED);
        _LOG(kLevelError, 0, 0, "Platform dependent network initialization failed.");
        return;
    }
    _LOG(kLevelInfo, 0, 0, "Network init: Trying %s mode", params->online ? "online" : "LAN");
    // Emulation has to be filled in before `Start`, which is given these parameters.
    if (m_settings.emulation) {
        params->emulation.enabled = true;
        params->emulation.min_lag_ms = m_settings.min_lag_ms;
        params->emulation.max_lag_ms = m_settings.max_lag_ms;
        params->emulation.drop_factor = m_settings.drop_factor;
        params->emulation.seed = m_settings.emulation_seed;
        _LOG(kLevelInfo, 0, 0, "Network emulation enabled: min_lag = %d, max_lag = %d, drop_factor = %f",
             m_settings.min_lag_ms, m_settings.max_lag_ms, double(m_settings.drop_factor));
    }
    if (!layer->Start(*params)) {
        _LOG(kLevelError, 0, 0, "Could not start network engine.");
        SetState(STATE_FAILED);
        return;
    }
    // A stop request leaves the state at "starting" and the layer as it is. The caller that asked
    // sets the next state, and the layer is stopped by `Stop` or at the top of the next start-up.
    if (task.StopRequested()) return;
    for (;;) {
        layer->Pump();
        if (layer->GetStatus() != tvk::net::NetStatus::Initialising) break;
        // The time counts from the top of this method, so the platform set-up and the layer's
        // start use up part of the 25 seconds.
        if (tvk::platform::TickMs() - start > NetInitTask::TIMEOUT_MS) {
            _LOG(kLevelError, 0, 0, "Network initialization timed out");
            layer->Stop();
            SetState(STATE_FAILED);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(NetInitTask::POLL_SLEEP_MS));
        if (task.StopRequested()) return;
    }
    if (layer->GetStatus() == tvk::net::NetStatus::Running) {
        _LOG(kLevelInfo, 0, 0, "Network initialization took %.1fs", double(tvk::platform::TickMs() - start) / 1000.0);
        // Comes last, because from this store on the main thread may pump the layer.
        SetState(STATE_RUNNING);
    } else {
        _LOG(kLevelError, 0, 0, "Network initialization failed.");
        SetState(STATE_FAILED);
    }
}

void LogSubscriber::Stop()
{
    if (GetInitStatus() == STATE_NOT_STARTED && !m_task) return;
    DeleteTask();
    // The worker is joined by now, so it cannot be pumping the layer while it is stopped.
    GetNetLayer()->Stop();
    delete m_params.exchange(nullptr, std::memory_order_acq_rel);
    SetState(STATE_NOT_STARTED);
}

bool LogSubscriber::IsOnline() const
{
    // Read only when no task can replace the parameters: the state says the task is done.
    if (GetInitStatus() == STATE_STARTING) return false;
    const tvk::net::NetStartParams* params = m_params.load(std::memory_order_acquire);
    return params && params->online;
}

void LogSubscriber::ReceiveAll()
{
    if (GetInitStatus() != STATE_RUNNING) return;
    tvk::net::NetLayer* layer = GetNetLayer();
    if (layer->IsRunning()) layer->ReceiveAndDispatchAll();
}

void LogSubscriber::SendAll()
{
    if (GetInitStatus() != STATE_RUNNING) return;
    tvk::net::NetLayer* layer = GetNetLayer();
    if (!layer->IsRunning()) return;
    layer->SendAll();
    // The task has published "running" and ended: it is done with.
    DeleteTask();
}

void LogSubscriber::Log(const char* channel, const char*, const char*, uint32_t, const char* message)
{
    if (!message || std::strcmp(message, KEEP_ALIVE_MESSAGE) == 0) return;
    // The first letter decides: "err" gives 8, "warn" gives 4, and "info", a null channel or
    // another name gives 1.
    const char c = channel ? channel[0] : 0;
    const uint32_t level = c == 'e' ? kLevelError : c == 'w' ? kLevelWarning : kLevelInfo;
    // The message goes in as an argument, so a percent sign in it is not taken as a format.
    _LOG(level, 0, 0, "%s", message);
}
