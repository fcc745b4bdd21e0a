// AIAvoidZones.h: the areas the AI manager asks the path finder to keep out of
// (`AIAvoidZones`), a member of the manager.
//
// Zone 0 always belongs to the local player: it is made (switched off) before the first zone that
// anyone adds, and every AI step moves its centre and direction to the player's position and
// facing. Other zones are added and changed by index. A change writes only what the zone's type
// uses: the type always, the centre and radius unless it is off, the direction and cosine limit
// only for a cone. A centre or direction that is not given (null) is left as it was.
//
// The manager's `Initialize` and `Reset` delete every zone. Not saved. Main thread.
#pragma once

#include <cstdint>

#include "ai/navigation/PathFinder.h"
#include "foundation/TArray.h"
#include "foundation/math/Vector.h"

class AIAvoidZones {
public:
    const TArray<SAIAvoidZone>& Get() const { return m_zones; }
    int32_t GetCount() const { return m_zones.GetCount(); }

    // Appends a zone (after the player's zone 0 when it is the first); its index, at least 1.
    int32_t Add(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                float cosLimit);
    // An index outside the array is ignored.
    void Set(int32_t index, SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
             float cosLimit);
    // Zone 0, made first when there is none.
    void Player(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                float cosLimit);
    // Zone 0 takes the player's position and facing; nothing while there are no zones.
    void FollowPlayer(const VECTOR3& position, const VECTOR3& direction);
    void Clear() { m_zones.Clear(); }

private:
    void MakePlayerZoneIfNone();
    static void Write(SAIAvoidZone& zone, SAIAvoidZone::EType type, const VECTOR3* centre, float radius,
                      const VECTOR3* direction, float cosLimit);

    TArray<SAIAvoidZone> m_zones;
};
