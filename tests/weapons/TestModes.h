// TestModes.h: weapon modes for the mode-stack tests: a mode that enters and leaves over one
// advance each (as every concrete mode does), records its calls, and can push itself when offered
// a request bit.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "weapons/wsModeBase.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

class RecordingMode : public wsModeBase {
public:
    explicit RecordingMode(uint32_t type = 2, const char* name = "wsModeAim", uint32_t pushOn = 0)
        : wsModeBase(type), m_name(name), m_push_on(pushOn)
    {
    }

    bool Enter() override
    {
        ++enters;
        SetState(WS_MS_ENTERING);
        return true;
    }
    bool Leave() override
    {
        ++leaves;
        SetState(WS_MS_LEAVING);
        return true;
    }
    void AdvanceTime(float) override
    {
        ++advances;
        if (m_state == WS_MS_ENTERING) SetState(WS_MS_ACTIVE);
        else if (m_state == WS_MS_LEAVING) SetState(WS_MS_INACTIVE);
    }
    bool ProcessRequests(uint32_t requests) override
    {
        offered.push_back(requests);
        if (pushInto && (requests & m_push_on)) pushInto(this);
        return false;
    }
    void ParseXMLElement(XMLElement* element) override
    {
        ++parses;
        wsModeBase::ParseXMLElement(element);
    }
    const char* GetModeName() override { return m_name.c_str(); }
    void PrepareForcedLeave(wsModeLeaveReason reason) override { forced.push_back(reason); }
    bool CanForceLeave() override { return can_force_leave; }

    int enters = 0;
    int leaves = 0;
    int advances = 0;
    int parses = 0;
    std::vector<uint32_t> offered;
    std::vector<wsModeLeaveReason> forced;
    bool can_force_leave = true;
    // Called with the mode when it sees its request bit.
    std::function<void(wsModeBase*)> pushInto;

private:
    std::string m_name;
    uint32_t m_push_on;
};

// Concrete classes for the creator list: the pickup mode keeps its capital U.
struct TestPickupMode : RecordingMode {
    TestPickupMode() : RecordingMode(9, "wsModePickUp") {}
};
struct TestReloadMode : RecordingMode {
    TestReloadMode() : RecordingMode(5, "wsModeReload") {}
};
// A class the weapon is not made with: a definition's element of its name makes one.
struct TestLockMode : RecordingMode {
    TestLockMode() : RecordingMode(WS_WM_LOCK, "wsModeLock") {}
};

// Registers the test creators for one test and empties the list afterwards.
class TestModeCreators {
public:
    TestModeCreators()
    {
        wsModeCreator::ResetList();
        wsModeCreator::Register(&m_pickup);
        wsModeCreator::Register(&m_reload);
        wsModeCreator::Register(&m_lock);
    }
    ~TestModeCreators() { wsModeCreator::ResetList(); }

private:
    wsModeCreatorOf<TestPickupMode> m_pickup;
    wsModeCreatorOf<TestReloadMode> m_reload;
    wsModeCreatorOf<TestLockMode> m_lock;
};

// Puts a plain mode (one that answers no request and never enters) in the place of each of the
// weapon's modes whose type is not kept, so a test watches the kept modes alone.
inline void KeepOnlyModes(wsWeapon& weapon, std::initializer_list<uint32_t> kept)
{
    std::vector<uint32_t> others;
    for (const auto& mode : weapon.GetModeStack().GetModes()) {
        const uint32_t type = mode->GetModeType();
        if (std::find(kept.begin(), kept.end(), type) == kept.end()) others.push_back(type);
    }
    for (const uint32_t type : others) weapon.AddMode(std::make_unique<wsModeBase>(type));
}

// The change mode as the weapon's mode stack runs it: one advance to put the weapon away, then
// the weapon's change (which clears the stack).
class PutAwayMode final : public RecordingMode {
public:
    PutAwayMode() : RecordingMode(WS_WM_CHANGE, "wsModeChangeWeapon") {}
    void AdvanceTime(float dt) override
    {
        RecordingMode::AdvanceTime(dt);
        if (m_state == WS_MS_ACTIVE) GetWeapon()->ChangeWeapon(true, -1, false);
    }
};

}  // namespace tvk::test
