// The effect manager: order pools, their blending, the frame's FOV and blur, the time scale.
#include "particles/EffectManager.h"

#include <algorithm>
#include <cmath>

#include "gui/Gui.h"
#include "particles/EffectFovSeam.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"
#include "world/World.h"

EffectManager* EffectManager::s_instance = nullptr;

namespace {

constexpr size_t kBlurOrders = 10;
constexpr size_t kFovOrders = 15;
constexpr size_t kFovAdditiveOrders = 10;
// A script blur weaker than this ends instead of holding.
constexpr float kScriptBlurFloor = 0.01f;

lua_State* EffectScriptState()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

}  // namespace

EffectManager::EffectManager()
{
    m_blur.orders.resize(kBlurOrders);
    m_blur.modes[0] = SUM_CLAMPED;
    m_fov.orders.resize(kFovOrders);
    m_fov.modes[0] = AVERAGE;
    m_fov_add.orders.resize(kFovAdditiveOrders);
    m_fov_add.modes[0] = SUM;
    ScriptBinding<EffectManager>::PublishGlobalProtected(EffectScriptState(), this);
}

EffectManager::~EffectManager() { ScriptBinding<EffectManager>::ClearGlobalProtected(EffectScriptState(), this); }

EffectManager* EffectManager::GetInstance()
{
    if (!s_instance) s_instance = new EffectManager();
    return s_instance;
}

void EffectManager::DeleteInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

// ---- Orders --------------------------------------------------------------------------------------

int EffectManager::AddOrder(Pool& pool, uint16_t priority, float start, float end, float from, float to, bool one_frame)
{
    // An order whose times or values are not numbers would neither start nor end (or blend into
    // a value that is no number): it would hold its slot and the camera for good.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(from) || !std::isfinite(to)) return -1;
    auto free = std::find_if(pool.orders.begin(), pool.orders.end(), [](const EffectOrder& o) { return !o.active; });
    if (free == pool.orders.end()) return -1;
    EffectOrder& order = *free;
    order.priority = priority;
    // A one-frame order keeps the times the reused order had: only its start value counts.
    if (!one_frame) {
        order.start_time = start;
        order.end_time = end;
        order.end_values[0] = to;
    }
    order.start_values[0] = from;
    order.active = true;
    order.one_frame = one_frame;
    order.id = pool.next_id++;
    return order.id;
}

int EffectManager::AddMotionBlur(uint16_t priority, float start, float end, float from, float to)
{
    return AddOrder(m_blur, priority, start, end, from, to, false);
}

int EffectManager::AddFOV(uint16_t priority, float start, float end, float from, float to)
{
    return AddOrder(m_fov, priority, start, end, from, to, false);
}

int EffectManager::AddFOVAdditive(uint16_t priority, float start, float end, float from, float to)
{
    return AddOrder(m_fov_add, priority, start, end, from, to, false);
}

int EffectManager::AddMotionBlurOneFrame(uint16_t priority, float value) { return AddOrder(m_blur, priority, 0, 0, value, 0, true); }
int EffectManager::AddFOVOneFrame(uint16_t priority, float value) { return AddOrder(m_fov, priority, 0, 0, value, 0, true); }
int EffectManager::AddFOVAdditiveOneFrame(uint16_t priority, float value)
{
    return AddOrder(m_fov_add, priority, 0, 0, value, 0, true);
}

EffectManager::EffectOrder* EffectManager::GetEffectOrderById(Pool& pool, int id)
{
    for (EffectOrder& order : pool.orders)
        if (order.active && order.id == id) return &order;
    return nullptr;
}

void EffectManager::AdvanceTimeOrders(Pool& pool, float step)
{
    for (EffectOrder& order : pool.orders) {
        if (!order.active) continue;
        order.start_time -= step;
        order.end_time -= step;
    }
}

void EffectManager::ResetOrders(Pool& pool)
{
    for (EffectOrder& order : pool.orders) order.active = false;
}

void EffectManager::BlendOrders(Pool& pool, EffectOrder& result)
{
    auto contributes = [](const EffectOrder& o) { return o.active && (o.start_time <= 0.0f || o.one_frame); };
    int top = -1;
    for (const EffectOrder& order : pool.orders)
        if (contributes(order)) top = std::max(top, int(order.priority));
    for (float& value : result.start_values) value = 0.0f;
    int counted = 0;
    for (EffectOrder& order : pool.orders) {
        if (!contributes(order)) continue;
        if (int(order.priority) < top) {
            // A lower one-frame order had its frame; a timed one waits for the higher ones to end.
            if (order.one_frame) order.active = false;
            continue;
        }
        ++counted;
        float f = 1.0f;
        if (!order.one_frame) {
            f = -order.start_time / (order.end_time - order.start_time);
            if (std::isnan(f) || f > 1.0f) f = 1.0f;
        }
        for (int c = 0; c < 4; ++c) {
            if (pool.modes[c] == IGNORED) continue;
            result.start_values[c] +=
                order.one_frame ? order.start_values[c] : (1.0f - f) * order.start_values[c] + f * order.end_values[c];
        }
        if (order.one_frame || order.end_time <= 0.0f) order.active = false;
    }
    result.active = counted > 0;
    if (!result.active) return;
    for (int c = 0; c < 4; ++c) {
        if (pool.modes[c] == SUM_CLAMPED) result.start_values[c] = std::min(result.start_values[c], 1.0f);
        else if (pool.modes[c] == AVERAGE) result.start_values[c] /= float(counted);
    }
}

// ---- Requests ------------------------------------------------------------------------------------

void EffectManager::SetBlurParams(uint32_t priority, float a, float b, float c, float d)
{
    if (priority <= m_blur_priority) return;
    m_blur_priority = priority;
    m_blur_params[0] = a;
    m_blur_params[1] = b;
    m_blur_params[2] = c;
    m_blur_params[3] = d;
    if (g_renderer) g_renderer->SetBlurFilterParam(a, b, c, d);
}

void EffectManager::TimeSetTimeScale(float scale, float length)
{
    // A scale or length that is not a number would leave the clock (and every step after it)
    // without a usable value, or an interpolation that never ends.
    if (!std::isfinite(scale) || !std::isfinite(length)) return;
    World* world = World::GetWorld();
    if (length > 0.0f) {
        const float current = world ? world->GetClock().GetTimeScale() : 1.0f;
        m_time_target = scale;
        m_time_left = length;
        m_time_rate = (scale - current) / length;
        m_interpolating = true;
        return;
    }
    m_interpolating = false;
    if (world) world->SetTimeScale(scale);
}

void EffectManager::SetScriptFov(float fov, float fade_in)
{
    float origin = kDefaultFov;
    if (EffectOrder* held = GetEffectOrderById(m_fov, m_script_fov)) {
        held->active = false;
        origin = held->start_values[0];
    }
    AddFOV(1, 0.0f, fade_in, origin, fov);
    m_script_fov = AddFOV(1, fade_in, kHoldTime, fov, fov);
}

void EffectManager::ClearScriptFov(float fade_out)
{
    if (m_script_fov < 0) return;
    // A holding order that already ended leaves nothing to fade from: the FOV is back already.
    if (EffectOrder* held = GetEffectOrderById(m_fov, m_script_fov)) {
        held->active = false;
        AddFOV(1, 0.0f, fade_out, held->end_values[0], kDefaultFov);
    }
    m_script_fov = -1;
}

void EffectManager::SetScriptMotionBlur(float intensity, float fade_in)
{
    if (m_script_blur < 0) {
        AddMotionBlur(0, 0.0f, fade_in, 0.0f, intensity);
        m_script_blur = AddMotionBlur(0, fade_in, kHoldTime, intensity, intensity);
        return;
    }
    if (EffectOrder* held = GetEffectOrderById(m_blur, m_script_blur)) {
        held->active = false;
        AddMotionBlur(1, 0.0f, fade_in, held->start_values[0], intensity);
    } else if (intensity > kScriptBlurFloor) {
        AddMotionBlur(1, 0.0f, fade_in, 0.0f, intensity);
    }
    m_script_blur = intensity > kScriptBlurFloor ? AddMotionBlur(1, fade_in, kHoldTime, intensity, intensity) : -1;
}

void EffectManager::Reset()
{
    m_script_fov = -1;
    m_script_blur = -1;
    ResetOrders(m_blur);
    ResetOrders(m_fov);
    ResetOrders(m_fov_add);
    m_interpolating = false;
}

// ---- The frame -----------------------------------------------------------------------------------

void EffectManager::AdvanceTime(float step)
{
    EffectOrder blended;
    AdvanceTimeOrders(m_blur, step);
    BlendOrders(m_blur, blended);
    m_motion_blur = blended.active ? blended.start_values[0] : 0.0f;
    if (g_renderer) g_renderer->SetMotionFilterParam(m_motion_blur);

    Camera* camera = g_renderer ? g_renderer->GetCamera() : nullptr;
    float fov = camera ? camera->GetOrginalFov() : kDefaultFov;
    AdvanceTimeOrders(m_fov, step);
    BlendOrders(m_fov, blended);
    if (blended.active) fov = blended.start_values[0];
    AdvanceTimeOrders(m_fov_add, step);
    BlendOrders(m_fov_add, blended);
    if (blended.active) fov += blended.start_values[0];
    fov = std::max(fov, kMinFov);
    if (camera) camera->SetFov(fov);
    m_last_fov = fov;
    tvk::EffectFovSeam::Get().OnFovApplied();
    m_blur_priority = 0;

    World* world = World::GetWorld();
    if (!m_interpolating || !world) return;
    const TimeObject& clock = world->GetClock();
    // A stopped clock's step tells no real time; the last real step measured stands in for it,
    // so an interpolation that starts from a scale of 0 still runs out.
    if (clock.GetTimeSpeed() != 0.0f) m_real_step = 1.0f / clock.GetTimeSpeed();
    else if (clock.GetTimeScale() != 0.0f) m_real_step = clock.GetTimeDelta() / clock.GetTimeScale();
    const float real_step = m_real_step;
    m_time_left -= real_step;
    if (m_time_left <= 0.0f) {
        world->SetTimeScale(m_time_target);
        m_interpolating = false;
        return;
    }
    world->SetTimeScale(clock.GetTimeScale() + real_step * m_time_rate);
}

// ---- Script class --------------------------------------------------------------------------------

namespace {

// The order pools are the main thread's (its frames blend them, the GUI's camera adds to them): a
// level's configuration script, on the map-loading task, has its orders wait for the GUI's next
// frame. The time scale is the world's clock, which the task owns while it builds the world.
// A manager deleted meanwhile takes no call.
template <class Call>
void OnMainThread(EffectManager& self, Call call)
{
    const auto run = [effects = &self, call] {
        if (EffectManager::GetExisting() == effects) call(*effects);
    };
    if (g_gui) g_gui->CallOnMainThread(run);
    else run();
}

struct EffectManagerScript {
    static bool Numbers(luaParams& params, int32_t count)
    {
        if (params.GetArgCount() != count) return false;
        for (int32_t i = 1; i <= count; ++i)
            if (!params.IsNumber(i)) return false;
        return true;
    }
    static void TimeSetTimeScale(EffectManager& self, luaParams& params)
    {
        if (!Numbers(params, 2))
            params.Error("EffectManager: Wrong parameters, expected 2 parameters (float time_scale, float interpolation_length)!");
        self.TimeSetTimeScale(params.GetFloat(1), params.GetFloat(2));
    }
    static void SetScriptFov(EffectManager& self, luaParams& params)
    {
        if (!params.IsNumber(1) || !params.IsNumber(2))
            params.Error("EffectManager:SetScriptFov: Wrong param! Expected number fov, number fade_in!");
        OnMainThread(self, [a = params.GetFloat(1), b = params.GetFloat(2)](EffectManager& e) { e.SetScriptFov(a, b); });
    }
    static void ClearScriptFov(EffectManager& self, luaParams& params)
    {
        if (!params.IsNumber(1)) params.Error("EffectManager:ClearScriptFov: Wrong param! Expected number fade_out!");
        OnMainThread(self, [a = params.GetFloat(1)](EffectManager& e) { e.ClearScriptFov(a); });
    }
    static void SetScriptMotionBlur(EffectManager& self, luaParams& params)
    {
        if (!params.IsNumber(1) || !params.IsNumber(2))
            params.Error("EffectManager:SetScriptMotionBlur: Wrong param! Expected number intensity, number fade_in!");
        OnMainThread(self, [a = params.GetFloat(1), b = params.GetFloat(2)](EffectManager& e) { e.SetScriptMotionBlur(a, b); });
    }
};

}  // namespace

void EffectManager::DeclareScriptClass()
{
    using S = EffectManagerScript;
    ScriptBinding<EffectManager>::Register("EffectManager")
        .DeclareGlobal("EffectManager")
        .DeclareMethod("TimeSetTimeScale", &S::TimeSetTimeScale)
        .DeclareMethod("SetScriptFov", &S::SetScriptFov)
        .DeclareMethod("ClearScriptFov", &S::ClearScriptFov)
        .DeclareMethod("SetScriptMotionBlur", &S::SetScriptMotionBlur);
}
