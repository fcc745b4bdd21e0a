// AIAlert.h: the alert bookkeeping the bots share (`AIAlert`), a member object of the AI manager.
//
// It keeps the pending alert deliveries (bot index, alert, delay), the level's global alert state
// (the highest counted alert and whether some countdown runs, overridden to 127 by the script
// flag), the noise-alarm ramp that turns repeated noises into an alarm, and two signals that live
// for one AI step: the ultimate-noise pulse and the cover-scoring flag.
//
// The ramp: every time segment that holds at least one reported noise raises the level by
// segment / time up; quiet lowers it by dt / time down, not below 0. The update that pushes the
// level above 1 raises the alarm, which the next update takes back down to 0.
//
// The ramp times of the AI file ("noise_alert" of "scripts\ai.xml") are handed over as file times
// (`NoiseAlert_SetFileTimes`); every `Initialize` sets the defaults and then applies the times the
// file gave, so a level start always begins from the file's ramp.
//
// One instance at a time: the constructor makes it the instance (`GetInstance`), the destructor
// clears that. Main thread.
//
// Alerts spread from bot to bot through deliveries: a bot whose alert rises schedules its value
// for the bots of its team nearby, each after a random delay; a delivery raises a bot that is
// still below the value when it arrives (AIAlertBots.cpp, over the manager's bot list).
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"

// Why a bot became alert; the values are named where bots set them.
enum EAIAlertCause : int32_t {};

// One pending alert delivery.
struct AIAlertDelivery {
    int32_t bot = -1;
    float alert = 0.0f;
    // Seconds left.
    float delay = 0.0f;
};

// The noise-alarm times a reading of the AI file gave; a time the file left out stays the
// default.
struct AINoiseAlertFileTimes {
    std::optional<float> time_up;
    std::optional<float> time_down;
    std::optional<float> time_segment;
};

class XMLElement;

// The noise-alarm times of the AI file's document ("scripts\ai.xml", root "ai"); none when its
// root is another.
std::optional<AINoiseAlertFileTimes> ReadAIFileNoiseAlertTimes(const XMLElement& root);

class AIAlert {
public:
    static constexpr float kMaxAlert = 127.0f;
    static constexpr int32_t kInitialDeliveryRoom = 16;
    // The pulse counts down from this; it is off at -1 and shows for one step at exactly 0.
    static constexpr float kUltimateNoiseTime = 0.7f;
    static constexpr float kUltimateNoiseOff = -1.0f;
    static constexpr float kDefaultTimeUp = 1000.0f;
    static constexpr float kDefaultTimeDown = 1.0f;
    static constexpr float kDefaultTimeSegment = 1.0f;

    AIAlert();
    ~AIAlert();
    AIAlert(const AIAlert&) = delete;
    AIAlert& operator=(const AIAlert&) = delete;

    static AIAlert* GetInstance() { return s_instance; }

    // The initial values, then the file's ramp times; empties the delivery list.
    void Initialize();
    void AlertDist_Reset() { m_deliveries.Clear(); }
    // Schedules the alert for every active bot of the team below it within the radius of the
    // position, except the bot `exceptBot`, each with the probability and a delay between the bounds.
    void AlertDist_Add(unsigned long team, float alert, const VECTOR3& position, float radius, float probability,
                       float delayMin, float delayMax, int exceptBot);
    // Delivers what is due, in order.
    void AlertDist_Update(float dt);
    // The highest alert of the bots the interface shows, and whether a countdown of theirs runs.
    void Alert_UpdateGlobalState();
    const SimpleListDynamic<AIAlertDelivery, 4, 0>& GetDeliveries() const { return m_deliveries; }

    // The noise ramp, the ultimate-noise pulse, then the cover flag ends.
    void AdvanceTime(float dt);

    // 127 while the script flag is set.
    float Alert_GetGlobalMax() const { return m_alert_flag ? kMaxAlert : m_global_max; }
    void Alert_SetGlobalMax(float alert) { m_global_max = alert; }
    void Alert_SetFlag() { m_alert_flag = true; }
    void Alert_ClearFlag() { m_alert_flag = false; }
    bool Alert_IsCountdownRunning() const { return m_countdown_running; }

    // Starts the pulse unless it is already counting down.
    void Alert_UltimateNoiseSet();
    void Alert_UltimateNoiseReset() { m_ultimate_noise_timer = kUltimateNoiseOff; }
    bool Alert_IsUltimateNoise() const;
    void Alert_UltimateNoiseUpdate(float dt);
    float Alert_GetUltimateNoiseTimer() const { return m_ultimate_noise_timer; }

    void Alert_SetCoverScoring() { m_cover_scoring = true; }
    bool Alert_IsInCoverScoring() const { return m_cover_scoring; }

    void Alert_SetCause(EAIAlertCause cause) { m_cause = cause; }
    EAIAlertCause Alert_GetCause() const { return m_cause; }

    void NoiseAlert_Noise() { m_noise_heard = true; }
    bool NoiseAlert_IsAlert() const { return m_noise_level > 1.0f; }
    float NoiseAlert_GetLevel() const { return m_noise_level; }
    float NoiseAlert_GetIgnoreTimer() const { return m_noise_ignore_timer; }
    void NoiseAlert_SetTimeUp(float seconds) { m_time_up = seconds; }
    void NoiseAlert_SetTimeDown(float seconds) { m_time_down = seconds; }
    void NoiseAlert_SetTimeSegment(float seconds) { m_time_segment = seconds; }
    float NoiseAlert_GetTimeUp() const { return m_time_up; }
    float NoiseAlert_GetTimeDown() const { return m_time_down; }
    float NoiseAlert_GetTimeSegment() const { return m_time_segment; }
    void NoiseAlert_Update(float dt);

    // The times the AI file gave when it was last read; applied by every `Initialize`.
    void NoiseAlert_SetFileTimes(const AINoiseAlertFileTimes& times) { m_file_times = times; }
    const AINoiseAlertFileTimes& NoiseAlert_GetFileTimes() const { return m_file_times; }

private:
    static AIAlert* s_instance;

    bool m_cover_scoring = false;
    SimpleListDynamic<AIAlertDelivery, 4, 0> m_deliveries;
    float m_global_max = 0.0f;
    bool m_countdown_running = false;
    float m_ultimate_noise_timer = kUltimateNoiseOff;
    bool m_alert_flag = false;
    float m_noise_level = 0.0f;
    float m_noise_ignore_timer = 0.0f;
    bool m_noise_heard = false;
    float m_time_up = kDefaultTimeUp;
    float m_time_down = kDefaultTimeDown;
    float m_time_segment = kDefaultTimeSegment;
    EAIAlertCause m_cause{};
    AINoiseAlertFileTimes m_file_times;
};
