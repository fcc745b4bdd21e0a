// The "ActorHud" script methods and the HUD's own steps, called with argument lists decoded from
// the input, on a HUD page that is either one of the test pages or the input's own page text.
// Wrong types, counts, huge or non-finite numbers, unknown element names, foreign userdata and a
// boss deleted while shown must end in Lua errors or nothing, never in a crash, an out-of-bounds
// access or an undefined conversion.
//
// Input: an optional page ("<page ..." up to the first NUL byte; else the first byte picks one of
// the test pages), then operations: a byte picks a script method or a HUD step, and what it
// needs follows (argument count and typed arguments for a method).
#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>

#include "actors/BaseActor.h"
#include "actors/hud/HudAimFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptTestClasses.h"

namespace {

// The methods scripts reach; a method added to the class belongs here too.
const char* const kMethods[] = {
    "ShowModule",          "HideModule",          "ShowArea",
    "HideArea",            "RunEvent",            "SetText",
    "SetAreaHighlite",     "IsModuleVisible",     "CompassBar_SetRotation",
    "Notification_SetText", "UseInfo_SetInteractionIcon", "UseInfo_SetTextASCII",
    "UseInfo_SetTextUNICODE", "UseInfo_SetTextID", "UseInfo_SetTextID2",
    "UseInfo_SetProgress", "UseInfo_IsVisible",   "ShowBossHealth",
    "HideBossHealth",      "MinigameCounterShow", "BatteryProgressStart",
    "BatteryProgressStop", "GameLog2_SetText",    "GameLog2_SetTextID",
};
constexpr int kMethodCount = int(sizeof kMethods / sizeof kMethods[0]);

// Names of elements and modules that the test pages have, so that calls reach real elements.
const char* const kNames[] = {"health",         "HEALTH",           "crosshair",  "panel",
                              "caption",        "compass_bar_text", "boss_icon",  "targets_text1",
                              "battery",        "on_show_panel",    "x",          "status_bar",
                              "damage_bars",    "player_shot_1",    "hud_area",   ""};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);

enum Step : int {
    STEP_ADVANCE,
    STEP_AIM,
    STEP_SHOT,
    STEP_RELOAD,
    STEP_TYPE,
    STEP_AIMED,
    STEP_DAMAGE,
    STEP_VIEW,
    STEP_TARGET,
    STEP_BOSS,
    STEP_DELETE_BOSS,
    STEP_RESET,
    STEP_COUNT
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    float Float()
    {
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k) bits |= uint32_t(Byte()) << (8 * k);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double Double()
    {
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= uint64_t(Byte()) << (8 * k);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string Text()
    {
        const size_t length = Byte() % 48;
        std::string text;
        for (size_t k = 0; k < length && !Empty(); ++k) text += char(Byte());
        return text;
    }
    VECTOR3 Vector() { return VECTOR3(Float(), Float(), Float()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Run {
    explicit Run(const std::string& page) : hud(page)
    {
        camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
        hud.hud->SetOwnerView(VECTOR3(0.0f, 0.0f, 1.0f), &camera);
        // The boss stays out of the world, so that an operation may delete it.
        boss_owned = std::make_unique<tvk::test::HudActor>();
        boss = boss_owned.get();
        target = Add(71);
        host.primary = target;
        host.targets = {target, target};
        ScriptBinding<ActorHud>::Push(state.L(), hud.hud.get(), false);
        lua_setglobal(state.L(), "hud");
        ScriptBinding<BaseActor>::Push(state.L(), boss, false);
        lua_setglobal(state.L(), "boss");
    }
    tvk::test::HudActor* Add(uint32_t id)
    {
        auto* actor = new tvk::test::HudActor();
        actor->SetID(id);
        hud.actors.world.AddObjectToWorld(actor, true);
        return actor;
    }

    void PushArg(Reader& in)
    {
        lua_State* L = state.L();
        switch (in.Byte() % 8) {
        case 0: lua_pushnil(L); break;
        case 1: lua_pushboolean(L, in.Byte() & 1); break;
        case 2: lua_pushnumber(L, double(int8_t(in.Byte()))); break;
        case 3: lua_pushnumber(L, in.Double()); break;
        case 4: {
            const std::string text = in.Text();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case 5: lua_pushstring(L, kNames[in.Byte() % kNameCount]); break;
        case 6: lua_getglobal(L, "hud"); break;
        default: lua_getglobal(L, "boss"); break;
        }
    }

    void CallMethod(Reader& in)
    {
        lua_State* L = state.L();
        const char* name = kMethods[in.Byte() % kMethodCount];
        const int args = in.Byte() % 5;
        lua_getglobal(L, "hud");
        lua_getfield(L, -1, name);
        lua_pushvalue(L, -2);
        for (int k = 0; k < args; ++k) PushArg(in);
        lua_pcall(L, args + 1, LUA_MULTRET, 0);
        lua_settop(L, 0);
    }

    void DoStep(Reader& in)
    {
        ActorHud& h = *hud.hud;
        const int32_t player = int32_t(in.Byte() % 6) - 1;  // -1 and 4 are out of range on purpose
        switch (in.Byte() % STEP_COUNT) {
        case STEP_ADVANCE: h.AdvanceTime(float(in.Byte()) / 64.0f); break;
        case STEP_AIM: h.Crosshair_SetPosition(player, VECTOR2(in.Float(), in.Float())); break;
        case STEP_SHOT: h.StatusBar_OnShot(player); break;
        case STEP_RELOAD:
            if (in.Byte() & 1) h.Crosshair_OnReloadStart(player, in.Float());
            else h.Crosshair_OnReloadEnd(player);
            break;
        case STEP_TYPE: h.Crosshair_SetTypeState(player, ActorHud::ECrosshairTypeState(in.Byte())); break;
        case STEP_AIMED: h.Crosshair_SetAimedState(player, ActorHud::ECrosshairAimedState(in.Byte())); break;
        case STEP_DAMAGE:
            if (boss) boss->SetPosition(in.Vector());
            h.DamageBars_SetDamage(boss, in.Float());
            break;
        case STEP_VIEW: h.SetOwnerView(in.Vector(), &camera); break;
        case STEP_TARGET: target->SetPosition(in.Vector()); break;
        case STEP_BOSS:
            if (boss) boss->health = in.Float();
            h.BossHealth_Pulse();
            hud.actors.world.SetTimeScale(float(in.Byte()) / 128.0f);
            break;
        case STEP_DELETE_BOSS:
            // The script's value and the bar both hold the boss by its liveness handle.
            boss_owned.reset();
            boss = nullptr;
            break;
        default: h.Reset(); break;
        }
    }

    tvk::test::HudFixture hud;
    tvk::test::HudHostDouble host;
    tvk::test::ScriptTestState state;
    Camera camera;
    std::unique_ptr<tvk::test::HudActor> boss_owned;
    tvk::test::HudActor* boss = nullptr;
    tvk::test::HudActor* target = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::DeclareScriptTestClasses();
    std::string page;
    size_t start = 0;
    if (size > 0 && data[0] == '<') {
        const void* end = std::memchr(data, 0, size);
        start = end ? size_t(static_cast<const uint8_t*>(end) - data) + 1 : size;
        page.assign(reinterpret_cast<const char*>(data), end ? start - 1 : size);
    } else {
        page = size > 0 && (data[0] & 1) ? tvk::test::HudTestPage() : tvk::test::HudAimPage();
        start = size > 0 ? 1 : 0;
    }
    auto run = std::make_unique<Run>(page);
    Reader in(data + start, size - start);
    for (int op = 0; op < 256 && !in.Empty(); ++op) {
        if (in.Byte() & 1) run->CallMethod(in);
        else run->DoStep(in);
    }
    run.reset();
    return 0;
}
