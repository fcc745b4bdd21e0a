// NetLayer.h: the kit's network layer, the one host a game runs on.
//
// `Start` opens the host's transport with the start parameters (ENet on the configured port,
// behind the emulation relay when asked, or the transport a test supplies) and leaves the layer
// initialising; `Pump` finishes the start (running, or failed); `Stop` closes it. Once running
// the game pumps it twice a frame: `ReceiveAndDispatchAll` takes every arrived event and offers it
// to the dispatch interceptors in the order they were added (the first that accepts it consumes
// it; one nobody accepts is dropped), `SendAll` sends what was queued.
//
// A layer is driven from one thread at a time: the network start-up task starts and pumps it,
// and the main thread takes it over only after the task has published the running state.
// The process has one layer (`GetNetLayer`); tests may install another (`SetNetLayer`).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/Transport.h"

namespace tvk::net {

enum class NetStatus { Stopped, Initialising, Running, Failed };

struct NetStartParams {
    bool online = false;
    uint16_t port = kDefaultPort;
    // The kit vendor's address servers are left out: there is no NAT probing.
    std::vector<std::string> stun_hosts;
    uint16_t stun_port = kDefaultPort;
    std::vector<NetAddress> local_addresses;
    float lookup_timeout_s = 10.0f;
    int32_t retry_count = 3;
    EmulationSettings emulation;
    // Makes the transport; empty: ENet.
    std::function<std::unique_ptr<Transport>()> make_transport;
};

class DispatchInterceptor {
public:
    virtual ~DispatchInterceptor() = default;
    // True when the event was consumed.
    virtual bool Accept(const TransportEvent& event) = 0;
};

class NetLayer {
public:
    virtual ~NetLayer();

    virtual bool Start(const NetStartParams& params);
    virtual void Pump();
    virtual NetStatus GetStatus() const { return m_status; }
    virtual void Stop();
    virtual void SendAll();
    virtual void ReceiveAndDispatchAll();

    bool IsRunning() const { return GetStatus() == NetStatus::Running; }
    Transport* GetTransport() const { return m_transport.get(); }
    const NetStartParams& GetParams() const { return m_params; }
    // This host as others reach it: the first local address that is not loopback (else the
    // first) and the listening port.
    NetAddress GetLocalAddress() const;

    void AddInterceptor(DispatchInterceptor* interceptor);
    void RemoveInterceptor(DispatchInterceptor* interceptor);

protected:
    NetStatus m_status = NetStatus::Stopped;
    NetStartParams m_params;
    std::unique_ptr<Transport> m_transport;
    std::vector<DispatchInterceptor*> m_interceptors;
};

NetLayer* GetNetLayer();
// Installs a layer for tests; null brings back the process's own.
void SetNetLayer(NetLayer* layer);

}  // namespace tvk::net
