/*
 * Owns the host's transport and moves it through a small state machine. Start opens the transport
 * and leaves the layer Initialising, Pump then settles it as Running or Failed, and sending and
 * receiving do nothing in a state other than Running. Received events go to the interceptors,
 * which the layer holds as plain pointers and does not own, so each must be removed before it is
 * destroyed.
 */
#include "platform/net/NetLayer.h"

#include <algorithm>

#include "platform/net/EnetTransport.h"
#include "platform/net/NetLog.h"

namespace tvk::net {

namespace {

NetLayer* s_installed = nullptr;

}  // namespace

NetLayer::~NetLayer() { NetLayer::Stop(); }

bool NetLayer::Start(const NetStartParams& params)
{
    // Closes the old host first, so that a restart on the same port does not compete with it.
    Stop();
    m_params = params;
    m_transport = params.make_transport ? params.make_transport() : std::make_unique<EnetTransport>();
    TransportConfig config;
    config.port = params.port;
    config.emulation = params.emulation;
    if (!m_transport || !m_transport->Open(config)) {
        TVK_NET_ERROR("net", "Could not open a host on port %u.", unsigned(params.port));
        m_transport.reset();
        m_status = NetStatus::Failed;
        return false;
    }
    m_status = NetStatus::Initialising;
    return true;
}

void NetLayer::Pump()
{
    if (m_status != NetStatus::Initialising) return;
    if (m_transport && m_transport->IsOpen()) {
        m_status = NetStatus::Running;
        TVK_NET_INFO("net", "Host running on port %u.", unsigned(m_transport->GetPort()));
    } else {
        m_status = NetStatus::Failed;
    }
}

void NetLayer::Stop()
{
    if (m_transport) m_transport->Close();
    m_transport.reset();
    m_status = NetStatus::Stopped;
}

void NetLayer::SendAll()
{
    if (m_status == NetStatus::Running && m_transport) m_transport->Service();
}

void NetLayer::ReceiveAndDispatchAll()
{
    if (m_status != NetStatus::Running || !m_transport) return;
    m_transport->Service();
    TransportEvent event;
    // Tested again on each pass, because an interceptor may call Stop and so destroy the
    // transport.
    while (m_transport && m_transport->PollEvent(event)) {
        // Walks a copy, so Accept may add or remove interceptors; the change shows from the next
        // event on.
        for (DispatchInterceptor* interceptor : std::vector<DispatchInterceptor*>(m_interceptors))
            if (interceptor->Accept(event)) break;
    }
}

NetAddress NetLayer::GetLocalAddress() const
{
    // Peers on the network reach an adapter's address; loopback only serves this machine.
    NetAddress address;
    for (const NetAddress& local : m_params.local_addresses) {
        if (!address.IsValid()) address = local;
        if ((local.ip >> 24) != 127) {
            address = local;
            break;
        }
    }
    address.port = m_transport ? m_transport->GetPort() : 0;
    return address;
}

void NetLayer::AddInterceptor(DispatchInterceptor* interceptor)
{
    if (interceptor && std::find(m_interceptors.begin(), m_interceptors.end(), interceptor) == m_interceptors.end())
        m_interceptors.push_back(interceptor);
}

void NetLayer::RemoveInterceptor(DispatchInterceptor* interceptor)
{
    std::erase(m_interceptors, interceptor);
}

NetLayer* GetNetLayer()
{
    static NetLayer s_layer;
    return s_installed ? s_installed : &s_layer;
}

void SetNetLayer(NetLayer* layer) { s_installed = layer; }

}  // namespace tvk::net
