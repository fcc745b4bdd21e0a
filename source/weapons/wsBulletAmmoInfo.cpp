/*
 * Keeps its own copy of the name with its CRC, and answers everything else about the bullet type
 * through the template. The cap is fetched once and kept, while the text id, HUD icon and grenade
 * test read the template's bullet on each call.
 */
#include "weapons/wsBulletAmmoInfo.h"

#include <cstring>

#include "foundation/CRC32.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"

wsBulletAmmoInfo::wsBulletAmmoInfo(const char* name, int32_t count, wsBulletTemplate* bullet_template,
                                   wsInventory* inventory)
    : m_count(count), m_template(bullet_template), m_inventory(inventory)
{
    // A null name is stored as an empty string, so GetName() still returns a terminated string.
    const size_t length = name ? std::strlen(name) : 0;
    m_name = std::make_unique<char[]>(length + 1);
    if (length) std::memcpy(m_name.get(), name, length);
    m_name[length] = '\0';
    m_name_crc = CalcStringCRC32(m_name.get());
}

int32_t wsBulletAmmoInfo::GetMaxCount()
{
    // A template that itself still reports 0 leaves the cap unknown, and the next call asks again.
    if (m_max_count == kUnknownMax && m_template) m_max_count = m_template->GetMaxCount();
    return m_max_count;
}

int32_t wsBulletAmmoInfo::GetTextId() const
{
    const wsBullet* bullet = m_template ? m_template->GetTemplateBullet() : nullptr;
    return bullet ? int32_t(bullet->GetTextID()) : -1;
}

int32_t wsBulletAmmoInfo::GetHudTextureIndex() const
{
    const wsBullet* bullet = m_template ? m_template->GetTemplateBullet() : nullptr;
    return bullet ? bullet->GetHudTextureIx() : -1;
}

bool wsBulletAmmoInfo::IsGrenade() const
{
    const wsBullet* bullet = m_template ? m_template->GetTemplateBullet() : nullptr;
    return bullet && bullet->GetBulletType() == BULLET_TYPE_EXPLOSIVE;
}
