// wsFlashlight.h: a flashlight an actor carries; switched on it is a spot light at the owner's
// side, turned with the owner's camera, that burns steadily for 15 s and then keeps flickering
// for 2.0 to 2.4 s between steady spells of 10 to 20 s.
//
// The light is a run-time world object that exists only while the flashlight is on; switching off
// gives it to the world's reset bin. Every live flashlight is in one list, in construction order.
// The flashlight saves the item state only (the light is not saved). An actor takes a flashlight
// only while its inventory holds none. Main thread.
#pragma once

#include <vector>

#include "foundation/math/Color.h"
#include "weapons/wsItem.h"

class SpotLight;
struct TEXTURE_STRUCT;

class wsFlashlight : public wsItem {
public:
    static constexpr float kFirstSteadySeconds = 15.0f;
    static constexpr float kFlickerSeconds = 2.0f;
    static constexpr float kFlickerSpread = 0.4f;
    static constexpr float kSteadySeconds = 10.0f;
    static constexpr float kSteadySpread = 10.0f;
    // While flickering the light is dark between these times left.
    static constexpr float kDarkFrom = 2.0f;
    static constexpr float kDarkUntil = 0.6f;
    static constexpr float kFlickerBase = 0.5f;
    static constexpr float kFlickerRange = 0.2f;

    enum FlickerState : int32_t { FLICKER_STEADY = 0, FLICKER_ON = 1 };

    wsFlashlight();
    ~wsFlashlight() override;

    void AdvanceTime(float dt) override;
    // A dropped or spawned flashlight is dark.
    void SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor) override;
    void Reset() override;
    void ParseXMLElement(XMLElement* root) override;
    bool PickUpItem(Actor* actor) override;

    // Switching on a lit flashlight, or off a dark one, does nothing.
    void Switch(bool on);
    bool IsSwitchedOn() const { return m_light != nullptr; }
    SpotLight* GetSpotLight() const { return m_light; }

    const COLOR& GetColor() const { return m_color; }
    float GetIntensity() const { return m_intensity; }
    float GetAngle() const { return m_angle; }
    float GetRange() const { return m_range; }
    float GetHeight() const { return m_height; }
    float GetRightOffset() const { return m_right_offset; }
    FlickerState GetFlickerState() const { return m_flicker_state; }
    float GetFlickerTimer() const { return m_flicker_timer; }

    static bool IsAnyFlashlightSwitchedOn();
    static wsFlashlight* GetFlashlight(int32_t index);
    static int32_t GetFlashlightCount();
    static void destroyStaticLists();

protected:
    // Puts the light at the owner's side, turned as the owner's camera.
    void UpdateTransform();
    // Runs the flicker by dt and gives the light its intensity.
    void UpdateIntesity(float dt);

private:
    void ReleaseLight();

    SpotLight* m_light = nullptr;
    COLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    float m_angle = 60.0f;
    float m_range = 10.0f;
    TEXTURE_STRUCT* m_proj_texture = nullptr;
    float m_height = 1.5f;
    float m_right_offset = 0.5f;
    FlickerState m_flicker_state = FLICKER_STEADY;
    float m_flicker_timer = 0.0f;
};
