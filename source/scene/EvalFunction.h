// EvalFunction.h: one animated channel of a track object (`EvalFunction`) and the table of
// interpolations (`EvalFunctionsList`).
//
// An evaluation function covers a run of consecutive path or parameter key points of one track
// line that share an object id and an interpolation; at each time it writes one value into the
// caller's buffer: a float (4 bytes), a COLOR (16) or a transform MATRIX4 (64). It stays active
// until the evaluated time passes the run's last key point; the track object then deletes it.
//
// The smooth interpolation runs positions along shift curves (foundation/math/ShiftCurves.h) and
// rotations by squad; "SmoothEqSpd" re-parameterises the run by arc length through a table of 100
// samples per segment. The table is bounded (MAX_EQUALIZED_SEGMENTS); a longer run, or one whose
// key points share one time, is evaluated without equalising. The automatic speeds and the table
// are derived once and kept while the run's key points stay unchanged (EvalFunctionCache.h), by
// the track line for a track object's runs, so that playing a track again derives nothing anew.
//
// Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "scene/EvalFunctionCache.h"

class KeyPointBase;
class TrackLine;
class EvalFunction;

using EvalFunctionCall = void (*)(float time, void* out, EvalFunction* function);

struct EvalFunctionsStruct {
    EvalFunctionCall function;
    const char* name;
};

// "Linear", "Set", "Smooth", "SmoothEqSpd", then an entry of nulls.
extern EvalFunctionsStruct EvalFunctionsList[];

class EvalFunction {
public:
    static constexpr int32_t VALUE_FLOAT = 8;
    static constexpr int32_t VALUE_COLOR = 13;
    static constexpr int32_t VALUE_TRANSFORM = -1;
    static constexpr uint8_t FUNCTION_LINEAR = 0;
    static constexpr uint8_t FUNCTION_SET = 1;
    static constexpr uint8_t FUNCTION_SMOOTH = 2;
    static constexpr uint8_t FUNCTION_SMOOTH_EQUAL_SPEED = 3;
    static constexpr int FUNCTION_COUNT = 4;
    // Arc-length samples per segment, and the most segments the table holds.
    static constexpr int SAMPLES_PER_SEGMENT = 100;
    static constexpr int MAX_EQUALIZED_SEGMENTS = 255;
    static constexpr int OUTPUT_BYTES = 64;

    EvalFunction() = default;
    EvalFunction(const EvalFunction&) = default;
    EvalFunction& operator=(const EvalFunction&) = default;
    virtual ~EvalFunction() = default;

    // A run whose key points are not of the kind the value type needs (paths for transforms,
    // parameters otherwise), or a function index outside the table, writes nothing.
    void Init(KeyPointBase** points, int count, uint8_t function, int32_t value_type, bool transform, TrackLine* line,
              MATRIX4* parent);
    void Activate(float t);
    void Evaluate(void* out);
    void AdvanceTime(float dt, void* out);
    void SetTime(float t, void* out);
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    void SetEqualize(bool on) { m_equalize = on; }
    bool GetEqualize() const { return m_equalize; }
    void Reset() {}

    int32_t GetValueType() const { return m_value_type; }
    bool IsTransform() const { return m_transform; }
    float GetActivationTime() const { return m_activation_time; }
    float GetTime() const { return m_time; }
    KeyPointBase** GetKeyPoints() const { return m_key_points; }
    int GetKeyPointCount() const { return m_key_point_count; }
    uint8_t GetFunctionIndex() const { return m_function; }
    TrackLine* GetLine() const { return m_line; }
    MATRIX4* GetParentTransform() const { return m_parent; }
    // What the smooth interpolation derived from the key points: its own, or the one given.
    EvalFunctionCache& GetCache() { return m_shared_cache ? *m_shared_cache : m_cache; }
    // Derives into `cache` from now on (until the next Init): a track line keeps one per run, so
    // that a run played again finds what it derived the last time.
    void ShareCache(EvalFunctionCache* cache) { m_shared_cache = cache; }

private:
    void Run(void* out);

    int32_t m_value_type = VALUE_FLOAT;
    bool m_transform = false;
    float m_activation_time = 0.0f;
    float m_time = 0.0f;
    KeyPointBase** m_key_points = nullptr;
    int32_t m_key_point_count = 0;
    uint8_t m_function = 0;
    bool m_active = false;
    TrackLine* m_line = nullptr;
    bool m_equalize = false;
    MATRIX4* m_parent = nullptr;
    EvalFunctionCache m_cache;
    EvalFunctionCache* m_shared_cache = nullptr;
};
