// LogSubscriber.h: the root of the game's network layer, and its start-up task.
//
// One instance lives from engine start to shutdown (`g_log_subscriber`). It brings the network
// kit up and down (`Attach`, `Detach`), registers the game's factories with the kit, receives the
// kit's log channels ("err", "warn", "info": forwarded to the engine log at levels 8, 4 and 1, but
// the keep-alive message), starts the kit's network layer on a worker task (`StartNetwork`, so
// that adapter enumeration and the host's start never block the main thread), and is the frame's
// receive and send pump (`ReceiveAll`, `SendAll`: nothing unless the network runs).
//
// Start-up state: 0 not started, 1 starting, 2 running, 3 failed. The task publishes the state and
// its start parameters with release stores and the main thread reads them with acquire loads, so
// whatever the task did to the network layer before "running" is seen by the pumps. `Stop` asks
// the task to stop and joins it before deleting it; start parameters are replaced only while no
// task runs.
#pragma once

#include <atomic>
#include <memory>

#include "foundation/Task.h"
#include "base/Types.h"
#include "net/NetSettings.h"
#include "platform/net/NetLayer.h"
#include "platform/net/NetLog.h"

class LogSubscriber;

class NetInitTask : public Task {
public:
    static constexpr int32_t STACK_SIZE = 0x80000;
    static constexpr uint32_t TIMEOUT_MS = 25000;
    static constexpr uint32_t POLL_SLEEP_MS = 5;

    NetInitTask(LogSubscriber& owner, uint8_t mode) : m_owner(owner), m_mode(mode) {}
    ~NetInitTask() override;

    bool Stop() override;
    uint32_t TaskBody() override;
    bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }

private:
    LogSubscriber& m_owner;
    uint8_t m_mode;
    std::atomic<bool> m_stop{false};
};

class LogSubscriber : public tvk::net::NetLogSubscriber {
public:
    enum State : int32_t { STATE_NOT_STARTED = 0, STATE_STARTING = 1, STATE_RUNNING = 2, STATE_FAILED = 3 };
    static constexpr uint8_t MODE_LAN = 0;
    static constexpr uint8_t MODE_ONLINE = 1;
    static constexpr const char* KEEP_ALIVE_MESSAGE = "Sending keep alive to introducer(s).";

    LogSubscriber() = default;
    ~LogSubscriber() override;

    void Attach();
    void Detach();
    void StartNetwork(uint8_t mode);
    void Stop();
    int32_t GetInitStatus() const { return m_state.load(std::memory_order_acquire); }
    bool IsOnline() const;
    void ReceiveAll();
    void SendAll();
    void Log(const char* channel, const char* file, const char* function, uint32_t line,
             const char* message) override;

    const NetSettings& GetSettings() const { return m_settings; }
    // The game's online title id (the game core's), which LAN discovery advertises and looks for.
    void SetTitleID(uint32_t id) { m_title_id = id; }
    uint32_t GetTitleID() const { return m_title_id; }
    // The network layer this root drives (the kit's own unless a test installed another).
    tvk::net::NetLayer* GetNetLayer() const { return tvk::net::GetNetLayer(); }

private:
    friend class NetInitTask;
    // The start-up steps of the task's body.
    void RunStartUp(NetInitTask& task, uint8_t mode);
    void SetState(int32_t state) { m_state.store(state, std::memory_order_release); }
    void DeleteTask();

    NetSettings m_settings;
    std::atomic<tvk::net::NetStartParams*> m_params{nullptr};
    std::unique_ptr<NetInitTask> m_task;
    std::atomic<int32_t> m_state{STATE_NOT_STARTED};
    uint32_t m_title_id = 0;
};

extern LogSubscriber* g_log_subscriber;
