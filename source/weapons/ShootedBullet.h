// ShootedBullet.h: one shot of a local player, kept by the weapon until every pellet has reported
// where it ended, then handed to the game rules.
//
// Hit objects and the shooter are kept by object id, never by pointer: a pellet reports a frame or
// more after its hit, and the rules read the record later still, when the object may have been
// deleted. `GetHitObject` resolves the id when asked (null once the object is gone).
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseObject;

class ShootedBullet {
public:
    struct Hit {
        uint32_t object_id = 0xFFFFFFFFu;  // BaseObject::NO_ID when the pellet hit nothing
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        bool dead = false;  // the object was dead when hit
    };

    ShootedBullet(uint32_t shotId, int32_t pellets, uint32_t shooterId)
        : m_shot_id(shotId), m_pellets(pellets), m_shooter_id(shooterId)
    {
    }

    uint32_t GetShotID() const { return m_shot_id; }
    int32_t GetPellets() const { return m_pellets; }
    uint32_t GetShooterID() const { return m_shooter_id; }
    const std::vector<Hit>& GetHits() const { return m_hits; }
    int32_t GetHitCount() const { return int32_t(m_hits.size()); }
    void AddHit(const Hit& hit) { m_hits.push_back(hit); }
    bool IsComplete() const { return GetHitCount() >= m_pellets; }
    // The object of hit `index`; null when it hit nothing, the index is outside, or it is gone.
    BaseObject* GetHitObject(int32_t index) const;
    BaseObject* GetShooter() const;

private:
    uint32_t m_shot_id;
    int32_t m_pellets;
    uint32_t m_shooter_id;
    std::vector<Hit> m_hits;
};
