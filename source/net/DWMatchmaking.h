// DWMatchmaking.h: the matchmaking object, base of every platform's: finding and advertising
// multiplayer sessions.
//
// A table of virtual operations with harmless defaults and the state every platform keeps (the
// selected game, the advertised host and map, the advertisement's flags, the session's nonce).
// Until the PC lobby exists the PC game core installs this base as `g_matchmaking`; its
// `AdvanceTime` runs once a frame. The forwarding of the match start and end to the game server
// joins with the server.
#pragma once

#include <memory>

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "net/GameInfo.h"

class Actor;
struct MPMapItem;
struct QoSGameParams;

class DWMatchmaking {
public:
    static constexpr size_t HOST_NAME_UNITS = 64;
    static constexpr size_t MAP_FILE_SIZE = 256;
    // The base names its local player "Player - N" with N from 10 to 999.
    static constexpr int32_t LOCAL_NAME_UNITS = 32;

    DWMatchmaking() = default;
    virtual ~DWMatchmaking();
    DWMatchmaking(const DWMatchmaking&) = delete;
    DWMatchmaking& operator=(const DWMatchmaking&) = delete;

    virtual void Initialize() {}
    virtual void Server_AdvertizeSession(int, const wchar16*, MPMapItem*, bool) {}
    virtual bool Server_SessionAdvertizeEnded() { return m_advertise_ended; }
    virtual bool Server_SessionAdvertizedSuccessfull() { return m_advertised_successfully; }
    virtual void Server_ArbitrationResult(uint32_t, bool) {}
    virtual void Client_GameArbitrationStart() {}
    virtual bool Server_ArbitrationSuccessfullyEnded() { return true; }
    virtual void Server_UpdateSession() {}
    virtual void WriteStats(SimpleListDynamic<Actor*, 4, 0>*, int) {}
    virtual void On_CloseSession(int) {}
    virtual void On_MatchStart() {}
    virtual void On_MatchEnd(int, SimpleListDynamic<Actor*, 4, 0>*, int) {}
    virtual bool OnQoSDataDelivered(bool, QoSGameParams*) { return false; }
    virtual void DoAutomaticMatchCreation() {}
    virtual void On_PlayerJoinedSession(uint32_t) {}
    virtual void On_PlayerLeftSession(uint32_t) {}
    virtual void Client_FindGamesByGameType(int, int, int, const char*, bool, bool) {}
    virtual void Client_ConnectToInetGame(int) {}
    virtual bool Client_CanConnect(int) { return false; }
    virtual void Server_StartArbitration() {}
    virtual void Client_InvitationAccepted(uint32_t) {}
    virtual bool CanConnectToPrivateSlot() { return false; }
    virtual const wchar16* GetHostName();
    virtual bool AdvanceTime(float) { return true; }
    virtual void Quit() {}
    virtual void Disconnect() {}
    virtual uint64_t GetLocalPlayerXUID() { return 0; }
    // "Player - N" into `out`, at most size - 1 units and a terminator (and never more than 32
    // units in all); true.
    virtual bool GetLocalPlayerName(wchar16* out, int size);
    virtual void SetHostName(const char*) {}
    virtual void SetLanHostName(const char*) {}
    virtual void SetLanHostName(const wchar16*) {}
    virtual void SetLanPlayerName(const char*) {}
    virtual void SetLanPlayerName(const wchar16*) {}
    virtual void OnLANGameCreation_Server(std::shared_ptr<GameInfo>) {}
    virtual void OnLANGameCreation_Client(std::shared_ptr<GameInfo>) {}
    virtual void* GetSessionInfo() { return nullptr; }
    virtual bool CanHavePrivateSlots() { return false; }
    virtual void ShowGamerCard(int) {}

    bool IsRankedMatchGame() const { return m_ranked_match; }
    void SetRankedMatchGame(bool on) { m_ranked_match = on; }
    bool IsXboxLiveGame() const { return m_xbox_live_game; }
    void SetXboxLiveGame(bool on) { m_xbox_live_game = on; }
    uint64_t GetX360Nonce() const { return m_nonce; }
    void SetX360Nonce(uint64_t nonce) { m_nonce = nonce; }
    int32_t GetMapNameIndex() const { return m_map_name_index; }
    void SetMapNameIndex(int32_t index) { m_map_name_index = index; }
    std::shared_ptr<GameInfo>& GetSelectedMPGame() { return m_selected_game; }
    // Assigning the game already selected changes nothing.
    void SetSelectedMPGame(const std::shared_ptr<GameInfo>& game)
    {
        if (m_selected_game != game) m_selected_game = game;
    }
    void SetAutomaticMatchCreation(bool on) { m_automatic_match_creation = on; }

protected:
    wchar16 m_host_name[HOST_NAME_UNITS] = {};
    char m_map_file[MAP_FILE_SIZE] = {};
    int32_t m_map_name_index = -1;
    bool m_advertise_ended = false;
    bool m_advertised_successfully = false;
    bool m_automatic_match_creation = false;
    std::shared_ptr<GameInfo> m_selected_game;
    uint64_t m_nonce = 0;
    bool m_ranked_match = false;
    bool m_xbox_live_game = false;
};

extern DWMatchmaking* g_matchmaking;
