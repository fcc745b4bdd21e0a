// A cut-scene track advanced one 30 Hz frame at a time: a track object of four lines of 50 key
// points each (a "Smooth" path, a "SmoothEqSpd" path, a second "Smooth" path and a float
// parameter line on a camera's field of view), beside the plain loop a reader would write over
// the same cubic segments: the segment found by time, a cubic through the neighbouring keys, the
// equal-speed path through an arc-length table computed once, the rotation slerped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "foundation/math/Quaternion.h"
#include "scene/Camera.h"
#include "scene/EvalFunction.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "support/LevelFixture.h"

namespace {

constexpr int kTrackKeys = 50;
constexpr float kFrame = 1.0f / 30.0f;
constexpr int kTableSamples = 100;

// The key point i of path p: a wavy walk, turning slowly.
VECTOR3 KeyPosition(int path, int i)
{
    const float t = float(i);
    return VECTOR3(t * 0.8f + float(path), 2.0f + std::sin(t * 0.7f + float(path)), std::cos(t * 0.5f) * 3.0f);
}
QUAT KeyRotation(int i) { return QUAT(VECTOR3(0.0f, 1.0f, 0.0f), float(i) * 0.1f); }
float KeyFov(int i) { return 0.9f + 0.2f * std::sin(float(i) * 0.3f); }

class TrackScene {
public:
    TrackScene()
    {
        BaseObject::SetHasValidID(true);
        TrackObject::ResetStatics();
        camera.GenerateID();
        const uint8_t functions[3] = {EvalFunction::FUNCTION_SMOOTH, EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED,
                                      EvalFunction::FUNCTION_SMOOTH};
        for (int p = 0; p < 3; ++p) {
            probes[p].GenerateID();
            auto* line = new TrackLine();
            line->SetType(TrackLine::TYPE_PATH);
            line->SetTrackObjID(probes[p].GetID());
            track.AddTrackLine(line);
            for (int i = 0; i < kTrackKeys; ++i) {
                auto* key = static_cast<KeyPointPath*>(TrackLine::CreateKeyPoint(TrackLine::TYPE_PATH));
                key->SetTime(float(i));
                key->SetObjID(probes[p].GetID());
                key->SetType(functions[p]);
                MATRIX4 m;
                mtQuatToMatrix(KeyRotation(i), m);
                m.SetTranslation(KeyPosition(p, i));
                key->SetTransMatrix(m);
                key->SetOwner(&track);
                line->AddKeyPoint(key);
            }
        }
        auto* fov = new TrackLine();
        fov->SetType(TrackLine::TYPE_PARAMETER);
        fov->SetTrackObjID(camera.GetID());
        fov->SetName("Fov");
        track.AddTrackLine(fov);
        for (int i = 0; i < kTrackKeys; ++i) {
            auto* key = static_cast<KeyPointParam*>(TrackLine::CreateKeyPoint(TrackLine::TYPE_PARAMETER));
            key->SetTime(float(i));
            key->SetObjID(camera.GetID());
            key->SetType(EvalFunction::FUNCTION_SMOOTH);
            key->SetValueFloat(KeyFov(i));
            key->SetOwner(&track);
            fov->AddKeyPoint(key);
        }
        track.SetAutoActivate(false);
        track.Initialize();
    }
    ~TrackScene()
    {
        track.Deactivate();
        TrackObject::ResetStatics();
    }
    void Frame()
    {
        if (TrackObject::GetActiveTrackObject() != &track) track.Activate();
        track.AdvanceTime(kFrame);
    }

    tvk::test::ObjectStatics statics;
    TransformObject probes[3];
    Camera camera;
    TrackObject track;
};

// The plain loop: Catmull-Rom cubics through the keys, an arc-length table for the equal-speed
// path built once, the rotations slerped between keys.
class PlainPaths {
public:
    PlainPaths()
    {
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < kTrackKeys; ++i) points[p].push_back(KeyPosition(p, i));
        for (int i = 0; i < kTrackKeys; ++i) {
            rotations.push_back(KeyRotation(i));
            fovs.push_back(KeyFov(i));
        }
        // Cumulative length at each sample of each segment of path 1.
        float length = 0.0f;
        VECTOR3 last = points[1][0];
        table.push_back(0.0f);
        for (int s = 0; s + 1 < kTrackKeys; ++s)
            for (int k = 1; k <= kTableSamples; ++k) {
                const VECTOR3 at = Cubic(1, s, float(k) / float(kTableSamples));
                length += mtLength(at - last);
                last = at;
                table.push_back(length);
            }
    }
    VECTOR3 Cubic(int p, int s, float u) const
    {
        const std::vector<VECTOR3>& v = points[p];
        const VECTOR3& a = v[size_t(std::max(s - 1, 0))];
        const VECTOR3& b = v[size_t(s)];
        const VECTOR3& c = v[size_t(s + 1)];
        const VECTOR3& d = v[size_t(std::min(s + 2, kTrackKeys - 1))];
        const float u2 = u * u, u3 = u2 * u;
        return (b * 2.0f + (c - a) * u + (a * 2.0f - b * 5.0f + c * 4.0f - d) * u2 + (b * 3.0f - a - c * 3.0f + d) * u3) * 0.5f;
    }
    float FloatCubic(int s, float u) const
    {
        const float a = fovs[size_t(std::max(s - 1, 0))], b = fovs[size_t(s)], c = fovs[size_t(s + 1)],
                    d = fovs[size_t(std::min(s + 2, kTrackKeys - 1))];
        const float u2 = u * u, u3 = u2 * u;
        return 0.5f * (2.0f * b + (c - a) * u + (2.0f * a - 5.0f * b + 4.0f * c - d) * u2 + (3.0f * b - a - 3.0f * c + d) * u3);
    }
    void Frame(MATRIX4* out, float& fov)
    {
        time += kFrame;
        if (time >= float(kTrackKeys - 1)) time = 0.0f;
        const int s = std::min(int(time), kTrackKeys - 2);
        const float u = time - float(s);
        QUAT q;
        mtSlerp(q, rotations[size_t(s)], rotations[size_t(s + 1)], u);
        MATRIX4 turn;
        mtQuatToMatrix(q, turn);
        for (int p = 0; p < 3; ++p) {
            float at = u;
            int segment = s;
            if (p == 1) {
                // Equal speed: the distance this time stands for, found in the table.
                const float total = table.back();
                const float wanted = total * time / float(kTrackKeys - 1);
                const auto it = std::lower_bound(table.begin(), table.end(), wanted);
                const size_t index = size_t(std::max<std::ptrdiff_t>(it - table.begin(), 1));
                const float f = (wanted - table[index - 1]) / std::max(table[index] - table[index - 1], 1e-6f);
                const float sample = float(index - 1) + f;
                segment = std::min(int(sample / float(kTableSamples)), kTrackKeys - 2);
                at = sample / float(kTableSamples) - float(segment);
            }
            out[p] = turn;
            out[p].SetTranslation(Cubic(p, segment, at));
        }
        fov = FloatCubic(s, u);
    }

    std::vector<VECTOR3> points[3];
    std::vector<QUAT> rotations;
    std::vector<float> fovs;
    std::vector<float> table;
    float time = 0.0f;
};

void TrackObjectFrameOurs(benchmark::State& state)
{
    TrackScene scene;
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.probes[1].GetCurrentMatrix());
    }
}

void TrackObjectFramePeer(benchmark::State& state)
{
    PlainPaths paths;
    MATRIX4 out[3];
    float fov = 0.0f;
    for (auto _ : state) {
        paths.Frame(out, fov);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(fov);
    }
}

}  // namespace

BENCHMARK(TrackObjectFrameOurs)->Name("ours:track/object_4_lines_50_keys_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(TrackObjectFramePeer)->Name("peer:track/object_4_lines_50_keys_frame")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("track/object_4_lines_50_keys_frame", 1.0 / 3.0);  // within 3x of the plain cubic loop
