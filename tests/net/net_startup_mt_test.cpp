// The network root's start-up task: it brings a real host up on an ephemeral port (also where
// the only address is 127.0.0.1), fails with the designed messages when no address is usable or
// the layer stays initialising past 25 s of the system tick, and Stop joins a running task. Also
// the settings file and the kit's log forwarding.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "files/DefFileObject.h"
#include "net/LogSubscriber.h"
#include "net/pc/LocalAddresses.h"
#include "platform/Clock.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"

namespace {

using tvk::net::NetLayer;
using tvk::net::NetStatus;

const char* kLoopbackOnlyCfg = "#Net\n{\nPort = 0;\nDiscoveryPort = 0;\n}\n";

std::vector<tvk::NetAdapter> LoopbackOnly() { return {{"lo", "0.0.0.0", {0x7F000001u}, {}}}; }

// Waits (real time) until the start-up leaves "starting".
int32_t WaitForStartUp(const LogSubscriber& root)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (root.GetInitStatus() == LogSubscriber::STATE_STARTING && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return root.GetInitStatus();
}

// A layer that starts but never finishes initialising.
class StuckLayer : public NetLayer {
public:
    bool Start(const tvk::net::NetStartParams& params) override
    {
        m_params = params;
        m_status = NetStatus::Initialising;
        return true;
    }
    void Pump() override { pumps.fetch_add(1); }
    void Stop() override
    {
        stopped.store(true);
        m_status = NetStatus::Stopped;
    }
    std::atomic<int> pumps{0};
    std::atomic<bool> stopped{false};
};

class NetStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        roots.data().write("Config/net.cfg", kLoopbackOnlyCfg);
        tvk::SetAdapterSource(&LoopbackOnly);
    }
    void TearDown() override
    {
        root.Detach();
        tvk::SetAdapterSource(nullptr);
        tvk::net::SetNetLayer(nullptr);
        tvk::platform::ResetClock();
    }
    tvk::test::FileRoots roots;
    tvk::test::LogCapture log;
    // Outlives the root, which may still name it while it is installed.
    StuckLayer layer;
    LogSubscriber root;
};

TEST_F(NetStartUp, BringsTheNetworkUpOnLoopbackAlone)
{
    root.Attach();
    root.Stop();  // in state 0: nothing happens
    EXPECT_EQ(root.GetInitStatus(), LogSubscriber::STATE_NOT_STARTED);
    root.StartNetwork(LogSubscriber::MODE_ONLINE);
    ASSERT_EQ(WaitForStartUp(root), LogSubscriber::STATE_RUNNING);
    EXPECT_TRUE(root.IsOnline());
    EXPECT_TRUE(log.contains("   IP: 127.0.0.1"));
    EXPECT_TRUE(log.contains("Network init: Trying online mode"));
    EXPECT_TRUE(log.contains("Network initialization took "));
    NetLayer* host = root.GetNetLayer();
    ASSERT_TRUE(host->IsRunning());
    EXPECT_NE(host->GetLocalAddress().port, 0);
    EXPECT_EQ(host->GetLocalAddress().ip, 0x7F000001u);
    root.ReceiveAll();
    root.SendAll();

    // Started again in LAN mode: the old host is stopped first.
    root.StartNetwork(LogSubscriber::MODE_LAN);
    ASSERT_EQ(WaitForStartUp(root), LogSubscriber::STATE_RUNNING);
    EXPECT_FALSE(root.IsOnline());
    EXPECT_TRUE(log.contains("Network init: Stopping net first"));
    root.Stop();
    EXPECT_EQ(root.GetInitStatus(), LogSubscriber::STATE_NOT_STARTED);
    EXPECT_FALSE(host->IsRunning());
}

TEST_F(NetStartUp, WithoutAUsableAddressTheStartUpFails)
{
    tvk::SetAdapterSource([] { return std::vector<tvk::NetAdapter>{{"eth0", "0.0.0.0", {0u}, {}}}; });
    root.StartNetwork(LogSubscriber::MODE_ONLINE);
    EXPECT_EQ(WaitForStartUp(root), LogSubscriber::STATE_FAILED);
    EXPECT_TRUE(log.contains("No valid IP address found"));
    EXPECT_TRUE(log.contains("Platform dependent network initialization failed."));
    root.ReceiveAll();  // the pumps do nothing
    root.SendAll();
}

TEST_F(NetStartUp, ALayerInitialisingPast25SecondsFails)
{
    tvk::net::SetNetLayer(&layer);
    tvk::platform::SetManualTick(1000);
    root.StartNetwork(LogSubscriber::MODE_ONLINE);
    while (layer.pumps.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tvk::platform::AdvanceManualTick(24000);  // 24 s: still waiting
    const int pumps = layer.pumps.load();
    while (layer.pumps.load() < pumps + 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(root.GetInitStatus(), LogSubscriber::STATE_STARTING);
    tvk::platform::AdvanceManualTick(1001);
    EXPECT_EQ(WaitForStartUp(root), LogSubscriber::STATE_FAILED);
    EXPECT_TRUE(log.contains("Network initialization timed out"));
    EXPECT_TRUE(layer.stopped.load());
}

TEST_F(NetStartUp, StopJoinsATaskThatIsStillStarting)
{
    // The task would wait 25 s for the stuck layer: Stop asks it to end at once and joins it.
    tvk::net::SetNetLayer(&layer);
    root.StartNetwork(LogSubscriber::MODE_ONLINE);
    while (layer.pumps.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    root.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(root.GetInitStatus(), LogSubscriber::STATE_NOT_STARTED);
    EXPECT_FALSE(root.IsOnline());
    // Joined: nothing pumps the layer any more.
    const int pumps = layer.pumps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(layer.pumps.load(), pumps);
}

TEST_F(NetStartUp, TheKitsLogIsForwardedButTheKeepAlive)
{
    root.Attach();
    TVK_NET_WARN("test", "a warning");
    TVK_NET_INFO("test", "%s", LogSubscriber::KEEP_ALIVE_MESSAGE);
    TVK_NET_ERROR("test", "an error");
    EXPECT_TRUE(log.contains("a warning"));
    EXPECT_TRUE(log.contains("an error"));
    EXPECT_FALSE(log.contains(LogSubscriber::KEEP_ALIVE_MESSAGE));
}

TEST(NetSettingsFile, DefaultsWithoutTheSectionAndTheMeanLag)
{
    const char* no_net = "#Other\n{\nNetworkEmulation = On;\n}\n";
    DefFileObject plain("net.cfg", no_net, strlen(no_net));
    NetSettings settings;
    EXPECT_FALSE(settings.Read(plain));
    EXPECT_FALSE(settings.emulation);

    const char* emulated =
        "#Net\n{\nNetworkEmulation = yes;\nMinLag = 50;\nMaxLag = 151;\nDropFactor = 0.2;\nEmulationSeed = 9;\n"
        "Port = 0;\nDiscoveryTargets = \"127.255.255.255\", \"10.0.0.255:5000\", \"nonsense\";\nUnknown = 1;\n}\n";
    DefFileObject file("net.cfg", emulated, strlen(emulated));
    ASSERT_TRUE(settings.Read(file));
    EXPECT_TRUE(settings.emulation);
    EXPECT_EQ(settings.min_lag_ms, 50);
    EXPECT_EQ(settings.max_lag_ms, 151);
    EXPECT_FLOAT_EQ(settings.drop_factor, 0.2f);
    EXPECT_FLOAT_EQ(settings.MeanLagSeconds(), 0.100f);
    EXPECT_EQ(settings.emulation_seed, 9u);
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.discovery_port, NetSettings::DEFAULT_DISCOVERY_PORT);
    ASSERT_EQ(settings.discovery_targets.size(), 2u);
    EXPECT_EQ(settings.discovery_targets[0].IpText(), "127.255.255.255");
    EXPECT_EQ(settings.discovery_targets[1].port, 5000);
}

}  // namespace
