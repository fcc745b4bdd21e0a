// Shot records: every pellet that ends reports to the weapon that fired it; a record whose pellets
// have all reported goes to the game rules once.
#include <algorithm>

#include "weapons/WeaponGameHost.h"
#include "weapons/wsWeapon.h"

void wsWeapon::SetBulletHit(uint32_t shotId, uint32_t hitObjectId, const VECTOR3& position, bool dead)
{
    for (const auto& shot : m_pending_shots)
        if (shot->GetShotID() == shotId) shot->AddHit({hitObjectId, position, dead});
}

void wsWeapon::ReportShots()
{
    tvk::WeaponGameHost& host = tvk::WeaponGameHost::Get();
    const VECTOR3 position = GetOwnerCameraPosition();
    // Reported records leave the list; the others keep their order.
    auto complete = std::stable_partition(m_pending_shots.begin(), m_pending_shots.end(),
                                          [](const auto& shot) { return !shot->IsComplete(); });
    for (auto it = complete; it != m_pending_shots.end(); ++it) host.OnWeaponBulletsHit(it->get(), (*it)->GetPellets(), position);
    m_pending_shots.erase(complete, m_pending_shots.end());
}

void wsWeapon::ClearShots()
{
    m_pending_shots.clear();
    m_shot_counter = 0;
}
