// EffectManager.h: blends the camera and time effects that several requesters ask for at once
// (`EffectManager`, script global "EffectManager").
//
// Weapons, hit effects, game modes and scripts post timed "effect orders" with a priority; once a
// frame (the world's effects step) the manager blends the running orders of each kind into one
// value: the motion-blur strength, the camera's field of view and an additive offset to it. Only
// the orders of the highest priority present count; a one-frame order counts for one frame. It
// also interpolates the world clock's time scale over real time and keeps the blur-filter
// parameters of the frame's highest-priority request.
//
// The frame's blended blur goes to the renderer's motion filter and the kept blur parameters to
// its blur filter (when a renderer exists); both can also be read here.
//
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "script/ScriptHandle.h"

class luaParams;

class EffectManager : public tvk::ScriptTracked {
public:
    struct EffectOrder {
        uint16_t priority = 0;
        int32_t id = 0;
        float start_time = 0.0f;  // seconds until it starts; counts down
        float end_time = 0.0f;    // seconds until it ends; counts down
        float start_values[4] = {};
        float end_values[4] = {};
        bool active = false;
        bool one_frame = false;
    };
    // Blend modes of a value channel.
    enum Mode : int { IGNORED = 0, SUM = 1, SUM_CLAMPED = 2, AVERAGE = 3 };
    // A pool of orders of one kind with its channels' modes.
    struct Pool {
        std::vector<EffectOrder> orders;
        int modes[4] = {};
        int32_t next_id = 0;
    };

    static constexpr float kDefaultFov = 1.04719755f;  // pi / 3
    static constexpr float kMinFov = 0.1f;
    // End time of a holding order: it lasts until replaced or cleared.
    static constexpr float kHoldTime = 9999.0f;

    static EffectManager* GetInstance();
    static EffectManager* GetExisting() { return s_instance; }
    static void DeleteInstance();
    static void DeclareScriptClass();

    // A new order of the kind: its id, or -1 when the pool is full.
    int AddMotionBlur(uint16_t priority, float start, float end, float from, float to);
    int AddFOV(uint16_t priority, float start, float end, float from, float to);
    int AddFOVAdditive(uint16_t priority, float start, float end, float from, float to);
    int AddMotionBlurOneFrame(uint16_t priority, float value);
    int AddFOVOneFrame(uint16_t priority, float value);
    int AddFOVAdditiveOneFrame(uint16_t priority, float value);
    // The frame's first request of the highest priority (above 0) is kept.
    void SetBlurParams(uint32_t priority, float a, float b, float c, float d);
    void TimeSetTimeScale(float scale, float length);
    void SetScriptFov(float fov, float fade_in);
    void ClearScriptFov(float fade_out);
    void SetScriptMotionBlur(float intensity, float fade_in);
    void Reset();
    void AdvanceTime(float step);

    float GetLastFov() const { return m_last_fov; }
    float GetMotionBlur() const { return m_motion_blur; }
    const float* GetBlurParams() const { return m_blur_params; }
    uint32_t GetBlurPriority() const { return m_blur_priority; }
    bool IsInterpolatingTimeScale() const { return m_interpolating; }
    const Pool& MotionBlurOrders() const { return m_blur; }
    const Pool& FovOrders() const { return m_fov; }
    const Pool& FovAdditiveOrders() const { return m_fov_add; }

    // Blends a pool into `result` (active when some order counted); exposed for tests.
    static void BlendOrders(Pool& pool, EffectOrder& result);

private:
    EffectManager();
    ~EffectManager();

    static int AddOrder(Pool& pool, uint16_t priority, float start, float end, float from, float to, bool one_frame);
    static EffectOrder* GetEffectOrderById(Pool& pool, int id);
    static void AdvanceTimeOrders(Pool& pool, float step);
    static void ResetOrders(Pool& pool);

    Pool m_blur;
    Pool m_fov;
    Pool m_fov_add;
    int32_t m_script_fov = -1;
    int32_t m_script_blur = -1;
    float m_last_fov = kDefaultFov;
    float m_motion_blur = 0.0f;
    float m_blur_params[4] = {};
    float m_time_target = 1.0f;
    float m_time_left = 0.0f;
    float m_time_rate = 0.0f;
    bool m_interpolating = false;
    uint32_t m_blur_priority = 0;

    static EffectManager* s_instance;
};
