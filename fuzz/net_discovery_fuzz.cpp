// Fuzz target: LAN discovery datagrams as a host and a searching client receive them. The header
// is decoded; an answer's game record is read with the search's own title and nonce (so the fuzzer
// reaches the record), and names read stay terminated; a host started for a game is handed the
// datagram as a request from a sender that changes with the input, and any answer it gives reads
// back as its own game.
#include <cstdlib>

#include "foundation/Unicode.h"
#include "net/GameInfo.h"
#include "platform/net/DiscoveryHost.h"
#include "platform/net/DiscoveryPackets.h"
#include "platform/net/NetKit.h"

namespace {

tvk::net::GameInfoBase* CreateGameInfo() { return new GameInfo(); }

tvk::net::DiscoveryHost& Host()
{
    static tvk::net::DiscoveryHost host;
    if (!host.IsRunning()) {
        auto game = std::make_shared<GameInfo>();
        game->title_id = 1;
        game->m_game_mode = 2;
        game->SetMapFile("maps\\demo\\yard.qew");
        if (!host.Start(game, 0)) std::abort();
    }
    return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::net::NetFactory<tvk::net::GameInfoBase>::SetCreator(&CreateGameInfo);
    tvk::net::DiscoveryHeader header;
    if (tvk::net::DecodeDiscoveryHeader(data, size, header)) {
        if (auto found = tvk::net::DecodeDiscoveryAnswer(data, size, header.title_id, header.nonce)) {
            const auto* game = dynamic_cast<const GameInfo*>(found.get());
            if (!game || Unicode::StrLen(game->GetHostName()) >= int32_t(GameInfo::HOST_NAME_UNITS)) std::abort();
        }
    }
    static uint32_t now = 0;
    now += 37;
    const tvk::net::NetAddress sender{size ? uint32_t(data[0]) : 0u, 1};
    std::vector<uint8_t> answer;
    if (Host().HandleRequest(data, size, sender, now, answer)) {
        if (answer.size() > tvk::net::kMaxDiscoveryDatagram) std::abort();
        auto echoed = tvk::net::DecodeDiscoveryAnswer(answer.data(), answer.size(), header.title_id, header.nonce);
        if (!echoed || echoed->title_id != Host().GetGame()->title_id) std::abort();
    }
    return 0;
}
