// HitEffectManager.h: what a hit does to the local player beyond damage (`HitEffectManager`).
//
// Effect types come from "scripts\hit_effects.xml" (one per "effect_type" element); a hit asks for
// the type its description names. A running effect pulses motion blur through the effect manager,
// shakes the FOV, slows the player's movement, shows damage bars and scratch marks on the HUD and
// kicks the player. The player, its controller and HUD and the page "hud" are reached through
// `tvk::HitEffectHost`, which the game installs once actors and the HUD exist; without it a hit
// plays the blur pulse and the FOV shake only.
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/Vector.h"

class BaseObject;
class DamageInfo;
class XMLElement;

namespace tvk {

class HitEffectHost {
public:
    virtual ~HitEffectHost() = default;
    // The hit object is the local player's actor.
    virtual bool IsPlayer(BaseObject*) { return false; }
    // The player has a controller (its side axis then tells the side of a hit).
    virtual bool HasController(BaseObject*) { return false; }
    virtual void SetDamageBars(BaseObject* /*player*/, BaseObject* /*source*/, float /*damage*/) {}
    // An area or GUI event of the page "hud" (null while the page does not exist).
    virtual void* FindHudArea(const char*) { return nullptr; }
    virtual void* FindHudEvent(const char*) { return nullptr; }
    virtual bool IsAreaShowing(void*) { return false; }
    virtual void RunEvent(void* /*event*/, void* /*area*/) {}
    virtual void HideArea(void*) {}
    virtual void StartHitMove(BaseObject* /*player*/, const char* /*category*/, const VECTOR3& /*target*/) {}
    // The local player's controller's speed factor; nothing without a local player.
    virtual void SetSpeedFactor(float) {}

    static void Install(HitEffectHost* host) { s_installed = host; }
    static HitEffectHost* Installed() { return s_installed; }

private:
    inline static HitEffectHost* s_installed = nullptr;
};

}  // namespace tvk

class HitEffectManager {
public:
    static constexpr const char* kFile = "scripts\\hit_effects.xml";

    struct HitEffectType {
        // The texts, in file order of their attributes (empty when absent).
        enum Text { DAMAGE_TEXTURE_0, DAMAGE_TEXTURE_1, DAMAGE_TEXTURE_2, SCRATCH_LEFT, SCRATCH_RIGHT,
                    SCRATCH_EVENT_LEFT, SCRATCH_EVENT_RIGHT, KICK_LEFT, KICK_RIGHT, TEXT_COUNT };
        std::string texts[TEXT_COUNT];
        bool has_text[TEXT_COUNT] = {};
        uint32_t key = 0xFFFFFFFFu;
        float speed_modifier = 0.0f, speed_duration = 0.0f, speed_blend_in = 0.0f, speed_blend_out = 0.0f;
        float blur_strength = 0.0f, blur_duration = 0.0f, blur_blend_in = 0.0f, blur_blend_out = 0.0f;
        float fov_kick_amplitude = -1.0f, fov_kick_duration = -1.0f;
        float total_duration = 0.0f;
        bool show_damage_bars = true;
        // The HUD areas and events of the scratch texts, looked up once the page exists.
        bool looked_up = false;
        void* areas[2] = {};
        void* events[2] = {};
    };
    struct RunningEffect {
        const HitEffectType* type = nullptr;
        float elapsed = 0.0f;
        int32_t kick_sign = 1;
    };

    static HitEffectManager* GetInstance();
    static HitEffectManager* GetExisting() { return s_instance; }
    static void DeleteInstance();

    // `Reset`, then one type per "effect_type" child, appended after the types already read.
    void ParseXmlElement(const XMLElement* root);
    // Reads the file (nothing when it is missing or does not read); false then.
    bool LoadFile(const char* path = kFile);
    void AddHitEffect(uint32_t key, DamageInfo& hit);
    void AddHitEffect(const char* name, DamageInfo& hit);
    void AdvanceTime(float step);
    void Reset();

    const std::vector<std::unique_ptr<HitEffectType>>& GetTypes() const { return m_types; }
    const std::vector<RunningEffect>& GetRunning() const { return m_running; }

private:
    HitEffectManager() = default;
    void LookUpScratches(HitEffectType& type);

    std::vector<std::unique_ptr<HitEffectType>> m_types;
    std::vector<RunningEffect> m_running;

    static HitEffectManager* s_instance;
};
