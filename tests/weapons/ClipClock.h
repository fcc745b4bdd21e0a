// ClipClock: the weapon's animations as the aim and reload modes see them, as a clock over a set
// of named clips. A clip played on layer 1 is the hands clip: it runs from 0 to its length at its
// speed while the test advances the clock, and the modes see it playing until then. Layer 0 holds
// the pose ("aim", "default"). Every name asked to play is recorded, clip or not.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

class ClipClock : public WeaponModeAnimation {
public:
    explicit ClipClock(std::map<std::string, float> clips) : lengths(std::move(clips)) { Install(this); }
    ~ClipClock() override { Install(nullptr); }
    ClipClock(const ClipClock&) = delete;
    ClipClock& operator=(const ClipClock&) = delete;

    bool HasAnimation(wsWeapon&, const char* name) override { return lengths.count(name) != 0; }
    bool PlayAnimation(wsWeapon&, int32_t layer, const char* name, float, float) override
    {
        played.push_back(name);
        (layer == 1 ? hands_log : pose_log).push_back(name);
        auto clip = lengths.find(name);
        if (clip == lengths.end()) return false;
        Clip& target = layer == 1 ? hands : pose;
        target = {name, 0.0f, clip->second, 1.0f};
        return true;
    }
    bool IsSlavePlaying(wsWeapon&, bool) override { return HandsRunning(); }
    float GetRemainingAnimTime(wsWeapon&) override
    {
        return HandsRunning() ? (hands.length - hands.time) / hands.speed : 0.0f;
    }
    bool GetPlaying(wsWeapon&, Playing& out) override
    {
        const Clip& clip = HandsRunning() ? hands : pose;
        if (clip.name.empty()) return false;
        out = {clip.time, clip.length, clip.speed, blend_time};
        return true;
    }
    void ScalePlayingSpeed(wsWeapon&, float factor, float) override { hands.speed *= factor; }
    void SetBulletObjectVisible(wsWeapon&, const char* object, bool visible) override
    {
        if (object) objects[object] = visible;
    }
    bool InterpolatingOffset(wsWeapon&) override { return offset_left > 0.0f; }

    // The clock moves on; a hands clip that reaches its end stops.
    void Advance(float dt)
    {
        offset_left = offset_left > dt ? offset_left - dt : 0.0f;
        if (!HandsRunning()) return;
        hands.time += dt * hands.speed;
        if (hands.time >= hands.length) hands = Clip{};
    }
    bool HandsRunning() const { return !hands.name.empty(); }
    // One frame of the weapon with the request word, then the clock.
    void Frame(wsWeapon& weapon, uint32_t requests = 0, float dt = kFrame)
    {
        weapon.ClearRequests();
        weapon.SetRequest(requests);
        weapon.AdvanceTime(dt);
        Advance(dt);
    }
    // Frames until the weapon has no active mode (at most `limit`); the frames run.
    int FramesUntilIdle(wsWeapon& weapon, int limit = 400)
    {
        int frames = 0;
        while (frames < limit && (frames == 0 || weapon.GetActiveMode())) {
            Frame(weapon);
            ++frames;
        }
        return frames;
    }

    static constexpr float kFrame = 0.05f;

    struct Clip {
        std::string name;
        float time = 0.0f;
        float length = 0.0f;
        float speed = 1.0f;
    };
    std::map<std::string, float> lengths;
    std::vector<std::string> played;
    std::vector<std::string> hands_log;
    std::vector<std::string> pose_log;
    std::map<std::string, bool> objects;
    Clip hands;
    Clip pose;
    float blend_time = 0.3f;
    // Seconds the weapon movement's offset blend still runs.
    float offset_left = 0.0f;
};

}  // namespace tvk::test
