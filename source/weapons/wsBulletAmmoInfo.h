// wsBulletAmmoInfo.h: what an inventory carries of one bullet type: how many, and up to how many.
//
// The record is made with the bullet template of its name, so a record always has one. Its
// maximum is 0 while unknown: the template learns its maximum from the first weapon definition
// that names the bullet, and the record takes it from there on first use. -1 means unlimited.
//
// Main thread.
#pragma once

#include <memory>

#include "base/Types.h"

class wsBulletTemplate;
class wsInventory;

class wsBulletAmmoInfo {
public:
    static constexpr int32_t kUnknownMax = 0;
    static constexpr int32_t kUnlimited = -1;

    // `name` is the normalised template file name.
    wsBulletAmmoInfo(const char* name, int32_t count, wsBulletTemplate* bullet_template, wsInventory* inventory);
    wsBulletAmmoInfo(const wsBulletAmmoInfo&) = delete;
    wsBulletAmmoInfo& operator=(const wsBulletAmmoInfo&) = delete;

    const char* GetName() const { return m_name.get(); }
    uint32_t GetNameCRC() const { return m_name_crc; }
    int32_t GetCount() const { return m_count; }
    void SetCount(int32_t count) { m_count = count; }
    wsBulletTemplate* GetTemplate() const { return m_template; }
    wsInventory* GetInventory() const { return m_inventory; }
    // The cap, taken from the template while still unknown.
    int32_t GetMaxCount();
    void SetMaxCount(int32_t count) { m_max_count = count; }
    // The template bullet's text id and HUD icon index; -1 without a bullet.
    int32_t GetTextId() const;
    int32_t GetHudTextureIndex() const;
    // Whether the template's bullet is a thrown explosive (a grenade).
    bool IsGrenade() const;

private:
    std::unique_ptr<char[]> m_name;
    uint32_t m_name_crc = 0;
    int32_t m_count = 0;
    wsBulletTemplate* m_template = nullptr;
    wsInventory* m_inventory = nullptr;
    int32_t m_max_count = kUnknownMax;
};
