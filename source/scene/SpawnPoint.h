// SpawnPoint.h: where multiplayer players are put into the level (object type OT_SPAWNPOINT).
//
// No behaviour: the multiplayer game-play state and the server walk the world's objects for this
// type and read the team, the position (the current matrix's translation) and the heading (the
// yaw of its rotation). The game mode is stored with the point but read by nothing. The level
// record is the transform object's with "Team" and "Game mode" in its property table; there is
// no save state of its own and no script class. Main thread.
#pragma once

#include <cstdint>

#include "objects/TransformObject.h"

class SpawnPoint : public TransformObject {
public:
    SpawnPoint();
    ~SpawnPoint() override;

    static BaseObject* createNew();
    const char* getObjTypeName() override { return "SpawnPoint"; }

    int32_t GetTeam() const { return m_team; }
    void SetTeam(int32_t team) { m_team = team; }
    uint32_t GetGameMode() const { return m_game_mode; }
    void SetGameMode(uint32_t mode) { m_game_mode = mode; }

private:
    int32_t m_team = 0;
    uint32_t m_game_mode = 0;
};
