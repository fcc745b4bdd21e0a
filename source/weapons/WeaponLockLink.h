// WeaponLockLink.h: what the target lock and kill-shot modes ask of the world around the weapon:
// the targets by id, the owner's camera and screen aim, rays, the bots that may be stepped to, the
// player's camera lock and aim sway, the owner's lock sounds, breath and events, and whether the
// game's rules allow locking at all.
//
// The answers installed by default are the engine's own (WeaponLockLink.cpp). The bots come from
// the AI, which sits above the weapons: the game core installs the AI's `SetBotSource` with the
// AI's links; without it no bot is offered, so a step to the next target finds none (the lock
// from the reticle still works). Tests install their
// own answers; `Install(nullptr)` goes back to the engine's. Main thread.
#pragma once

#include <vector>

#include "base/Types.h"
#include "foundation/math/Vector.h"

class wsWeapon;

namespace tvk {

class WeaponLockLink {
public:
    static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;
    // The lock-aim sound categories.
    static constexpr int32_t kSoundEnd = 1;
    static constexpr int32_t kSoundCameraMove = 2;
    static constexpr int32_t kSoundBreathLoop = 3;
    static constexpr int32_t kSoundBreathHold = 4;
    // The lock modes blend the view and the offsets over this long.
    static constexpr float kBlendSeconds = 1.0f;

    // What the lock needs of a target.
    struct Target {
        uint32_t type = 0;  // the object type (actor, animal, bird, other)
        bool destroyed = false;
        bool hidden = false;
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        VECTOR3 aim_point{0.0f, 0.0f, 0.0f};  // where a shot at it aims
        float radius = 0.0f;                  // its bounding sphere
    };
    // The owner's camera: its position, its axes and its field of view.
    struct View {
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        VECTOR3 right{1.0f, 0.0f, 0.0f};
        VECTOR3 up{0.0f, 1.0f, 0.0f};
        VECTOR3 direction{0.0f, 0.0f, 1.0f};
        float fov = 1.0471976f;
    };
    // A bot the step to the next target may choose: its actor's id and its position.
    struct Bot {
        uint32_t actor = kNoTarget;
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        bool dead = false;
        bool hidden = false;
    };
    // Fills the list with the world's bots (installed by the AI).
    using BotSource = void (*)(std::vector<Bot>& out);

    virtual ~WeaponLockLink() = default;

    // ---- The world
    // False when no object has the id.
    virtual bool GetTarget(uint32_t id, Target& out);
    // The id of the first object a ray from `from` to `to` hits, the weapon's owner skipped;
    // kNoTarget when it hits nothing.
    virtual uint32_t CastRay(wsWeapon& weapon, const VECTOR3& from, const VECTOR3& to);
    virtual void GetBots(std::vector<Bot>& out);
    virtual void SetInnerZonesIntensity(uint32_t id, float intensity);
    virtual void ShowInnerZones(uint32_t id, bool show);

    // ---- The owner
    // False when the owner has no camera.
    virtual bool GetView(wsWeapon& weapon, View& out);
    // The screen aim's ray; false without one.
    virtual bool GetScreenAimRay(wsWeapon& weapon, VECTOR3& origin, VECTOR3& direction);
    virtual void StartScreenLerp(wsWeapon& weapon, float seconds);
    // The player controller's locked enemy (kNoTarget: none).
    virtual void SetLockedEnemy(wsWeapon& weapon, uint32_t id);
    // Points the player's camera at the object; kNoTarget releases it and resets the camera lerp.
    virtual void SetCameraLock(wsWeapon& weapon, uint32_t id);
    virtual void SetAimSway(wsWeapon& weapon, float amplitude);
    // The lock-aim sounds by category.
    virtual void PlayLockSound(wsWeapon& weapon, int32_t category);
    virtual void StopLockSounds(wsWeapon& weapon);
    virtual bool IsLockSoundPlaying(wsWeapon& weapon);
    // The share of the breath the owner may still hold (0..1).
    virtual float GetBreathRatio(wsWeapon& weapon);
    virtual bool IsHunterSenseOn(wsWeapon& weapon);
    // The owner's script event with the object (null when the id names none).
    virtual void SendEvent(wsWeapon& weapon, const char* name, uint32_t id);
    // The console-style controls, respectively a light gun in the owner's hands.
    virtual bool IsConsoleControls();
    virtual bool IsLightGun(wsWeapon& weapon);
    bool IsPointerPlay(wsWeapon& weapon) { return IsConsoleControls() || IsLightGun(weapon); }

    // ---- The game's rules
    // Whether the game lets the player lock on at all (the game's name and its lock setting).
    virtual bool IsLockAllowed(wsWeapon& weapon);
    virtual float GetInnerZonesIntensity(bool killShot);
    // The world's frame time.
    virtual float GetFrameTime();

    static void SetBotSource(BotSource source) { s_bots = source; }
    static BotSource GetBotSource() { return s_bots; }
    static void Install(WeaponLockLink* link) { s_installed = link; }
    static WeaponLockLink& Get();

private:
    inline static WeaponLockLink* s_installed = nullptr;
    inline static BotSource s_bots = nullptr;
};

}  // namespace tvk
