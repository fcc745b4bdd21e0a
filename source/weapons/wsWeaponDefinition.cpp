// The weapon's definition setters and what they derive; the keys themselves are read in
// wsWeaponDefinitionParse.cpp.
#include <cmath>
#include <cstring>

#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "particles/Emitter.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeapon.h"

// The parser passes this list to GetAttributeValue for "grip_type" and casts the resulting number
// to eWeaponType, so the names have to stay in the order of that enum. No length goes with the
// list; the closing nullptr marks its end.
const char* const g_weapon_grip_names[] = {"pistol", "assaultrifle", "rpg", "handgrip_rifle", "smg", "knife", nullptr};

namespace {

// A magazine holds this many times its capacity as the carried maximum when none is named.
constexpr int32_t kCarriedMagazines = 10;

}  // namespace

void wsWeapon::SetRateOfFireOf(WeaponData& data, float rate)
{
    // The interval is the reciprocal of the rate: 10 gives 0.1. time_since_shot starts at that
    // same 0.1, so the barrel begins with one whole interval already behind it.
    if (rate > 0.0f) {
        data.rate_of_fire = rate;
        data.shot_interval = 1.0f / rate;
        data.time_since_shot = data.shot_interval;
    } else {
        // Zero, negative and NaN rates end here, which avoids the division. shot_interval and
        // time_since_shot keep their earlier values, so they say nothing about a barrel whose rate
        // is 0.
        data.rate_of_fire = 0.0f;
    }
}

void wsWeapon::SetBulletOf(WeaponData& data, const char* name)
{
    wsBulletTemplate* bullet = name ? wsBulletTemplate::CreateTemplate(name) : nullptr;
    data.bullet_template = bullet;
    // The name kept is the template's own, not the text passed in, and it is empty when there is
    // no template. Derive looks the template up again by this name.
    data.bullet_name = bullet && bullet->GetName() ? bullet->GetName() : "";
}

void wsWeapon::SetMagazineCapacityOf(WeaponData& data, int32_t capacity)
{
    data.magazine_capacity = capacity;
    // A maximum of 0 means none has been set. A capacity of 30 gives 300; a later capacity of 20
    // leaves that 300 alone, because the maximum is no longer 0.
    if (data.max_bullets_count == 0) data.max_bullets_count = kCarriedMagazines * capacity;
}

bool wsWeapon::SetEmitBulletCountOf(WeaponData& data, int32_t count)
{
    // The count drives the emission loop and the pellets' spiral (i / (n - 1)): a count of 0, a
    // negative or a huge one keeps what the barrel had.
    if (count < 1 || count > kMaxEmitBulletCount) {
        LOG("weapon: emit_bullet_count %d outside 1..%d, kept %d", count, kMaxEmitBulletCount, data.emit_bullet_count);
        return false;
    }
    data.emit_bullet_count = count;
    return true;
}

void wsWeapon::SetBulletObjectNameOf(WeaponData& data, const char* name)
{
    data.bullet_object_name = NameOrEmpty(name);
    data.emit_node_name = data.bullet_object_name;
}

void wsWeapon::SetSwitchNodeNameOf(WeaponData& data, const char* name)
{
    data.switch_node_name = NameOrEmpty(name);
    // Both the text and its checksum are kept and must change together; a checksum of 0 stands for
    // no name.
    data.switch_node_crc = name ? CalcStringCRC32(name) : 0;
}

void wsWeapon::AddBoltNodeNameOf(WeaponData& data, const char* name)
{
    // Names are only appended, as checksums and without a check for duplicates, so setting up the
    // same barrel twice lists its nodes twice.
    if (name) data.bolt_nodes.push_back(CalcStringCRC32(name));
}

int wsWeapon::AddShootEmitterFnc(const char* path, const char* pin, bool secondary, bool firstPerson)
{
    const int id = firstPerson ? wsItem::CreateEmitter(path, pin) : wsItem::CreateEmitter3(path, pin);
    return ListShootEmitterId(id, secondary);
}

int wsWeapon::ListShootEmitterFnc(const char* path, const char* pin, bool secondary, bool firstPerson)
{
    // The emitter already sitting at this pin is reused if it was made from the same path;
    // otherwise a new one is created.
    const int index = GetEmitterInfoIx(pin);
    const Emitter* made = GetEmitter(index, firstPerson);
    const char* made_from = made ? made->Getparticle() : nullptr;
    baseString wanted(path ? path : "");
    // The wanted path is normalised before the compare, so a mere difference in spelling that
    // normalising removes does not lead to a second emitter. A null path is compared as an empty
    // one.
    NormalizePath(wanted);
    // Making it again would leave the item's emitter to the reset bin, advanced once for nothing.
    if (made_from && std::strcmp(made_from, wanted.c_str()) == 0) return ListShootEmitterId(index, secondary);
    return AddShootEmitterFnc(path, pin, secondary, firstPerson);
}

int wsWeapon::ListShootEmitterId(int id, bool secondary)
{
    // A negative id means no emitter was made; it goes back to the caller and never enters the
    // barrel's list.
    if (id < 0) return id;
    std::vector<int32_t>& emitters = GetBarrel(secondary).shoot_emitters;
    // An id appears once per barrel, though the same id may be listed by both barrels.
    for (int32_t listed : emitters)
        if (listed == id) return id;
    emitters.push_back(id);
    return id;
}

int wsWeapon::AddShootEmitter(const char* path, const char* pin, bool secondary)
{
    return AddShootEmitterFnc(path, pin, secondary, true);
}

int wsWeapon::AddShootEmitter3(const char* path, const char* pin, bool secondary)
{
    return AddShootEmitterFnc(path, pin, secondary, false);
}

float wsWeapon::GetBulletSpeed() const
{
    // Barrel 0 alone answers for the weapon; without a template, or with a template that has no
    // bullet, the speed is 0.
    const wsBulletTemplate* bullet = m_barrels[0].bullet_template;
    return bullet && bullet->GetTemplateBullet() ? bullet->GetTemplateBullet()->GetSpeed() : 0.0f;
}

bool wsWeapon::GetBulletBallistic() const
{
    const wsBulletTemplate* bullet = m_barrels[0].bullet_template;
    return bullet && bullet->GetTemplateBullet() && bullet->GetTemplateBullet()->IsBallistic();
}

float wsWeapon::GetESRDistance() const
{
    const wsBulletTemplate* bullet = m_barrels[0].bullet_template;
    return bullet && bullet->GetTemplateBullet() ? bullet->GetTemplateBullet()->GetESRDistance() : 0.0f;
}

float wsWeapon::GetBulletTrophyIntegrity(bool barrel1) const
{
    const wsBulletTemplate* bullet = Barrel(barrel1).bullet_template;
    // The fallback is 1, not the 0 that the speed and distance queries give, so a barrel without a
    // bullet reports full integrity.
    return bullet && bullet->GetTemplateBullet() ? bullet->GetTemplateBullet()->GetTrophyIntegrity() : 1.0f;
}
