// WeaponFixture: weapons made from definition text in a fresh data root, held by a plain owner
// whose input type the test chooses, with the owner's controller stood in for.
//
// `TestWeapon` answers what the owner's controller and animation would: asked to shoot, it fires
// `Shoot` back as the actor controller does; what the owner aims at, whether it sprints, its speed,
// the muzzle node and whether the muzzle is in a wall are set by the test. `RecordingGameHost`
// stands in for the game rules and records the shot reports and the reload indicator.
//
// The data root holds "models/weapons/bullets/test.xml" (speed 100, a life time of 0.01 s so that
// a bullet ends on its second advance).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/XMLClass.h"
#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "support/FileRoots.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

inline constexpr const char* kTestBullet = "models\\weapons\\bullets\\test.xml";

class TestWeapon : public wsWeapon {
public:
    bool AskOwnerToShoot(bool barrel1) override
    {
        ++asks;
        return Shoot(-1.0f, barrel1, false, nullptr, -1, nullptr, nullptr) != 0;
    }
    TransformObject* GetOwnerAimedObject() override { return aimed; }
    bool IsOwnerSprintingNow() override { return sprinting; }
    float GetOwnerSpeed() override { return speed; }
    bool FindEmitNode(uint32_t, VECTOR3& position) override
    {
        if (!has_node) return false;
        position = node;
        return true;
    }
    bool IsMuzzleInWall(const VECTOR3&, bool) override { return wall; }
    int32_t GetSpareBullets(bool) const override { return spare; }

    int asks = 0;
    TransformObject* aimed = nullptr;
    bool sprinting = false;
    float speed = 0.0f;
    bool has_node = false;
    VECTOR3 node{0.0f, 0.0f, 0.0f};
    bool wall = false;
    int32_t spare = 0;
};

class RecordingGameHost : public WeaponGameHost {
public:
    RecordingGameHost() { Install(this); }
    ~RecordingGameHost() override { Install(nullptr); }
    RecordingGameHost(const RecordingGameHost&) = delete;
    RecordingGameHost& operator=(const RecordingGameHost&) = delete;

    bool HasRules() override { return true; }
    float GetDelayedAutoReloadPolicy() override { return delayed_reload; }
    bool GetAutoReloadPolicy() override { return auto_reload; }
    bool GetShootToReloadPolicy() override { return shoot_to_reload; }
    bool GetSwitchWeaponIfZeroAmmo() override { return switch_if_zero; }
    bool IsHotseat() override { return hotseat; }
    void OnWeaponBulletsHit(ShootedBullet* shot, int32_t pellets, const VECTOR3&) override
    {
        reports.push_back({shot->GetShotID(), pellets, shot->GetHitCount()});
    }
    void CrosshairReloadStart(int32_t hud, float) override { indicator.push_back("start " + std::to_string(hud)); }
    void CrosshairReloadEnd(int32_t hud) override { indicator.push_back("end " + std::to_string(hud)); }

    struct Report {
        uint32_t shot;
        int32_t pellets;
        int32_t hits;
    };
    float delayed_reload = 0.0f;
    bool auto_reload = false;
    bool shoot_to_reload = false;
    bool switch_if_zero = false;
    bool hotseat = false;
    std::vector<Report> reports;
    std::vector<std::string> indicator;
};

class WeaponFixture {
public:
    WeaponFixture()
    {
        roots.data().write("models/weapons/bullets/test.xml",
                           "<?xml version=\"1.0\"?>\n<bullet speed=\"100\" life_time=\"0.01\"/>\n");
    }
    ~WeaponFixture()
    {
        wsBulletTemplate::DestroyAll();
        wsItemTemplate::DestroyAll();
        wsWeapon::ResetStatics();
        wsModeCreator::ResetList();
        SessionManager::ResetSessionType();
    }
    WeaponFixture(const WeaponFixture&) = delete;
    WeaponFixture& operator=(const WeaponFixture&) = delete;

    // A weapon made as its template makes one (initialised, then parsed), held by `owner` with
    // the given input type. `attributes` go on the root element, `children` inside it.
    std::unique_ptr<TestWeapon> Make(const std::string& attributes, int32_t inputType = INPUT_LOCAL_PLAYER,
                                     const std::string& children = "")
    {
        auto weapon = std::make_unique<TestWeapon>();
        weapon->Initialize();
        weapon->SetOwner(&owner);
        weapon->setInputType(inputType);
        XMLClass xml;
        const std::string text = "<?xml version=\"1.0\"?>\n<weapon " + attributes + ">" + children + "</weapon>\n";
        if (xml.Read(text.c_str(), 0) == 0) weapon->ParseXMLElement(&xml);
        return weapon;
    }
    // A weapon that fires the test bullet from an endless magazine at the rate.
    std::unique_ptr<TestWeapon> MakeFiring(const std::string& attributes, int32_t inputType = INPUT_LOCAL_PLAYER)
    {
        return Make(std::string("bullet=\"") + kTestBullet + "\" " + attributes, inputType);
    }
    // One frame as the input controller and the inventory run it: the request word refilled, the
    // weapon's frame.
    static void Frame(wsWeapon& weapon, bool fire, float dt = 0.03f)
    {
        weapon.ClearRequests();
        if (fire) weapon.SetRequest(WS_RQ_FIRE);
        weapon.AdvanceTime(dt);
    }

    FileRoots roots;
    ControllableObject owner;
};

}  // namespace tvk::test
