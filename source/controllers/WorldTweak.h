// WorldTweak.h: the world tweak controller (`csControllerWorldTweak`): edits the level's first
// ambient and directional lights and the renderer's depth of field and HDR live, and prints the
// values as debug texts so that they can be copied into data files.
//
// Four items ("Light Ambient", "Light Directional", "Blur", "HDR"), chosen with "SelectItemUp" /
// "SelectItemDown" (wrapping); "Param1Up" / "Param1Down" .. "Param4Up" / "Param4Down" change the
// item's values by their step per second: lights' intensity and colour within 0..1; the depth of
// field's depths fast and its intensity slowly, none below 0.011, the intensity at most 1; the HDR
// average intensity within 0..1 and its other three values not below 0. The player's input is
// masked while it is active. It acts only while a caller activates and advances it. Main thread.
#pragma once

#include "base/Types.h"
#include "input/BaseController.h"

class BaseLight;
class Renderer;

class csControllerWorldTweak : public csBaseController {
public:
    enum Item : int32_t { kAmbient = 0, kDirectional = 1, kBlur = 2, kHdr = 3, kItemCount = 4 };
    // Going down, no depth-of-field value falls below this.
    static constexpr float kMinBlurValue = 0.011f;
    // Per second: the slow step (intensities, colours) and the fast one (depths).
    static constexpr float kSlowRate = 0.1f;
    static constexpr float kFastRate = 10.0f;

    void Initialize(ControllableObject* object) override;
    void AdvanceTime(float dt) override;
    void Reset() override {}

    // Masks the player and looks up the level's first ambient and directional lights again.
    void Activate();
    // Unmasks the player and hands the renderer its HDR values again as its base set.
    void Deactivate();
    bool IsActive() const { return m_active; }
    int32_t GetSelectedItem() const { return m_selected; }
    BaseLight* GetAmbientLight() const { return m_ambient; }
    BaseLight* GetDirectionalLight() const { return m_directional; }

private:
    // +1 while "Param<n>Up" is held, -1 while "Param<n>Down" is, 0 otherwise (up wins).
    float Direction(int32_t param);
    void TweakLight(BaseLight* light, float step);
    void TweakRenderer(Renderer& renderer, float dt);
    void WriteTexts(const Renderer& renderer) const;

    bool m_active = false;
    int32_t m_selected = kAmbient;
    BaseLight* m_ambient = nullptr;
    BaseLight* m_directional = nullptr;
};
