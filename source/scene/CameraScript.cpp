// The script class "Camera" (parent "TransformObject"): "Fov", and the shakes.
#include "scene/Camera.h"
#include "scene/SceneScriptArgs.h"

struct CameraScript {
    // Exactly `count` numbers, or the error.
    static void CheckNumbers(luaParams& params, int32_t count, const char* error)
    {
        // The count is tested first and the loop stops at the first argument that is not a number,
        // so no index beyond the given arguments is asked about. Script arguments count from 1.
        bool ok = params.GetArgCount() == count;
        for (int32_t i = 1; ok && i <= count; ++i) ok = params.IsNumber(i);
        if (!ok) params.Error(error);
    }

    static void GetFov(Camera& self, luaParams& params) { params.PushFloat(self.GetFov()); }
    static void SetFov(Camera& self, luaParams& params)
    {
        self.SetFov(tvk::SceneNumberArg(params, "setFov: Wrong Param! Expected Number!"));
    }

    static void StartShaking(Camera& self, luaParams& params)
    {
        // In order: duration, frequency, amplitude.
        CheckNumbers(params, 3, "StartShaking: Wrong Params! Expected Number, Number, Number!");
        self.StartShaking(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3));
    }

    static void StartShakingEx(Camera& self, luaParams& params)
    {
        // In order: frequency, amplitude, fade in, hold, fade out. The frequency comes first here
        // but second in StartShaking, so the two argument lists cannot be swapped for one another.
        CheckNumbers(params, 5, "StartShakingEx: Wrong Params! Expected Number, Number, Number, Number, Number!");
        self.StartShakingEx(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3), params.GetFloat(4),
                            params.GetFloat(5));
    }

    static void StopShaking(Camera& self, luaParams&) { self.StopShaking(); }
};

void Camera::DeclareScriptClass()
{
    using S = CameraScript;
    // Pulse is not bound here, so this class gives scripts only the two shakes and the stop.
    ScriptBinding<Camera>::Register<TransformObject>("Camera")
        .DeclareProperty("Fov", &S::GetFov, &S::SetFov)
        .DeclareMethod("StartShaking", &S::StartShaking)
        .DeclareMethod("StartShakingEx", &S::StartShakingEx)
        .DeclareMethod("StopShaking", &S::StopShaking);
}
