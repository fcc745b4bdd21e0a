// LockRig: an aiming weapon with the lock and kill-shot modes, and the world around it stood in
// for: targets by id, a camera at the origin looking down +z, a screen aim along the same line,
// rays that meet what the test says, the bots, and records of what the modes told the player,
// the targets and the owner's script.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClipClock.h"
#include "WeaponFixture.h"
#include "objects/ObjectTypes.h"
#include "weapons/WeaponLockLink.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeKillShot.h"
#include "weapons/wsModeLock.h"

namespace tvk::test {

// Lets a real weapon's aim, lock and kill-shot modes be stepped frame by frame against a scripted
// world. A test sets plain fields such as the targets, the ray result and the view, and the link's
// queries are answered from them. What the modes order is kept in other fields for checking
// afterwards. The rig builds the weapon from XML, and each of its frames sets the request word,
// advances the weapon and then the clip clock.
class LockWorld : public WeaponLockLink {
public:
    // The destructor installs null instead of restoring an earlier link, so keep just one of these
    // alive at a time.
    LockWorld() { Install(this); }
    ~LockWorld() override { Install(nullptr); }
    LockWorld(const LockWorld&) = delete;
    LockWorld& operator=(const LockWorld&) = delete;

    bool GetTarget(uint32_t id, Target& out) override
    {
        // An unknown id returns false and leaves `out` untouched; erasing an entry from `targets`
        // makes that target vanish between frames.
        auto found = targets.find(id);
        if (found == targets.end()) return false;
        out = found->second;
        return true;
    }
    uint32_t CastRay(wsWeapon&, const VECTOR3& from, const VECTOR3& to) override
    {
        rays.push_back({from, to});
        // A `ray` function, once set, takes precedence and `hit` is ignored, including the one
        // AimAndLock sets.
        return ray ? ray(from, to) : hit;
    }
    void GetBots(std::vector<Bot>& out) override { out = bots; }
    void SetInnerZonesIntensity(uint32_t id, float intensity) override { intensities[id].push_back(intensity); }
    void ShowInnerZones(uint32_t id, bool show) override { zones_shown[id] = show; }
    bool GetView(wsWeapon&, View& out) override
    {
        out = view;
        return true;
    }
    bool GetScreenAimRay(wsWeapon&, VECTOR3& origin, VECTOR3& direction) override
    {
        // The aim starts at the view's position but has its own direction: moving the camera moves
        // the aim, turning it does not.
        origin = view.position;
        direction = aim_direction;
        return true;
    }
    void StartScreenLerp(wsWeapon&, float seconds) override { screen_lerps.push_back(seconds); }
    void SetLockedEnemy(wsWeapon&, uint32_t id) override { locked_enemy = id; }
    void SetCameraLock(wsWeapon&, uint32_t id) override { camera_lock = id; }
    void SetAimSway(wsWeapon&, float amplitude) override { sway = amplitude; }
    void PlayLockSound(wsWeapon&, int32_t category) override { sounds.push_back(category); }
    // The -1 goes into the same list as the categories, so the order of plays and stops can be
    // checked.
    void StopLockSounds(wsWeapon&) override { sounds.push_back(-1); }
    bool IsLockSoundPlaying(wsWeapon&) override { return true; }
    float GetBreathRatio(wsWeapon&) override { return breath; }
    bool IsHunterSenseOn(wsWeapon&) override { return hunter_sense; }
    void SendEvent(wsWeapon&, const char* name, uint32_t id) override { events.push_back({name, id}); }
    bool IsConsoleControls() override { return console; }
    bool IsLightGun(wsWeapon&) override { return light_gun; }
    bool IsLockAllowed(wsWeapon&) override { return allowed; }
    float GetInnerZonesIntensity(bool killShot) override { return killShot ? 0.7f : 0.5f; }
    float GetFrameTime() override { return frame_time; }

    // An actor of that radius straight ahead at the distance.
    void PlaceActor(uint32_t id, float distance, float radius, uint32_t type = OT_ACTOR)
    {
        Target target;
        target.type = type;
        target.position = VECTOR3(0.0f, 0.0f, distance);
        target.aim_point = target.position;
        target.radius = radius;
        targets[id] = target;
    }

    std::map<uint32_t, Target> targets;
    uint32_t hit = kNoTarget;
    std::function<uint32_t(const VECTOR3&, const VECTOR3&)> ray;
    std::vector<std::pair<VECTOR3, VECTOR3>> rays;
    std::vector<Bot> bots;
    View view;
    VECTOR3 aim_direction{0.0f, 0.0f, 1.0f};
    std::map<uint32_t, std::vector<float>> intensities;
    std::map<uint32_t, bool> zones_shown;
    std::vector<float> screen_lerps;
    uint32_t locked_enemy = kNoTarget;
    uint32_t camera_lock = kNoTarget;
    // Stays negative until the first SetAimSway, which tells "never called" from an amplitude of
    // zero.
    float sway = -1.0f;
    std::vector<int32_t> sounds;
    float breath = 1.0f;
    bool hunter_sense = false;
    std::vector<std::pair<std::string, uint32_t>> events;
    bool console = false;
    bool light_gun = false;
    bool allowed = true;
    // Equals ClipClock::kFrame, the step the weapon is advanced by; changing one does not change
    // the other.
    float frame_time = 0.05f;
};

struct LockRig {
    static constexpr uint32_t kTarget = 7;

    LockRig() : clock({{"aim", 0.4f}, {"default", 0.4f}})
    {
        view.fov = 1.0f;
        // This is a copy, so later edits to the rig's `view` have no effect until assigned to
        // `world.view` again.
        world.view = view;
        // Comes before Make, which is given the modes as XML elements.
        wsModeCreator::RegisterDefaults();
        weapon = fixture.Make(std::string("bullet=\"") + kTestBullet + "\" magazine_capacity=\"5\"", INPUT_LOCAL_PLAYER,
                              "<wsModeAim fov=\"0.6\"/><wsModeLock/><wsModeKillShot fov=\"0.5\"/>");
        lock = dynamic_cast<wsModeLock*>(weapon->GetModeLock());
        kill = dynamic_cast<wsModeKillShot*>(weapon->GetMode(WS_WM_KILL_SHOT));
    }
    void Frames(int count, uint32_t requests = 0)
    {
        // The requests are repeated on each frame because the clock clears the weapon's request
        // word first.
        for (int i = 0; i < count; ++i) clock.Frame(*weapon, requests);
    }
    // Aims, then lets the lock take the target under the reticle (an actor 10 m ahead unless the
    // test placed one).
    void AimAndLock()
    {
        if (!world.targets.count(kTarget)) world.PlaceActor(kTarget, 10.0f, 1.0f);
        world.hit = kTarget;
        // Aim is requested for one frame only; the 20 frames after it last 20 * 0.05 = 1 s,
        // outlasting the 0.4 s "aim" clip.
        clock.Frame(*weapon, WS_RQ_AIM);
        Frames(20);
    }
    // Being the active mode is not enough: the lock's own state must have reached active too.
    bool Locked() const { return weapon->GetActiveMode() == lock && lock->GetState() == wsModeBase::WS_MS_ACTIVE; }

    WeaponLockLink::View view;
    LockWorld world;
    WeaponFixture fixture;
    ClipClock clock;
    // Declared last so that it is destroyed first, while the clock, fixture and world link still
    // exist.
    std::unique_ptr<TestWeapon> weapon;
    wsModeLock* lock = nullptr;
    wsModeKillShot* kill = nullptr;
};

}  // namespace tvk::test
