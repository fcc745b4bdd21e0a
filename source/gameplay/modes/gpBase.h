// gpBase.h: gameplay modes (`gpBase`) and their manager (`gpManager`).
//
// A gameplay mode is a per-player behaviour that takes over the player's camera, input and HUD for
// a while (rail mode, rail mode for several players, third-person combat). Its state moves only
// through the derived modes: inactive -> entering -> active -> leaving -> inactive; the base only
// resets it. Every player controller owns one manager, which makes the modes once, keeps them in a
// fixed order and fans the controller's per-frame calls out to them in that order; it never
// decides which mode runs.
//
// The manager's constructor makes the modes whose classes exist (third-person combat, rail, rail
// for several players, in that order, each as its class lands); a manager can also be given its
// modes. The GUI holds the controls while a page or message box takes input and 200 ms after:
// meanwhile no mode processes input, but every mode still advances (`Gui::IsLockedControlsTime`).
// Scripts see a mode as the class "gpBase". Main thread.
#pragma once

#include <initializer_list>

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class Actor;
class scStream;

enum gpType : uint32_t {
    GP_TYPE_NONE = 0xFFFFFFFFu,
    GP_TYPE_THIRD_PERSON_COMBAT = 4,
    GP_TYPE_RAIL = 5,
    GP_TYPE_RAIL_MORE_PLAYERS = 6,
};

enum gpState : int32_t {
    GP_STATE_INACTIVE = 0,
    GP_STATE_ACTIVE = 1,
    GP_STATE_ENTERING = 2,
    GP_STATE_LEAVING = 3,
};


class gpBase : public scClass, public tvk::ScriptTracked {
public:
    // The script class "gpBase".
    static void DeclareScriptClass();

    gpBase() = default;
    ~gpBase() override = default;

    virtual void Initialize(Actor*) {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Reset() { m_state = GP_STATE_INACTIVE; }
    virtual void AdvanceTime(float) {}
    virtual bool ProcessInput() { return false; }
    virtual void OnSetMaskInput(bool) {}
    virtual bool IsActive() const { return m_state != GP_STATE_INACTIVE; }
    virtual bool IsChanging() const { return m_state == GP_STATE_ENTERING || m_state == GP_STATE_LEAVING; }
    virtual bool IsLeaving() const { return m_state == GP_STATE_LEAVING; }

    gpType GetType() const { return m_type; }
    int32_t GetState() const { return m_state; }

protected:
    void SetType(gpType type) { m_type = type; }
    void SetState(int32_t state) { m_state = state; }

private:
    gpType m_type = GP_TYPE_NONE;
    int32_t m_state = GP_STATE_INACTIVE;
};

class gpManager : public scClass {
public:
    // The modes whose classes exist, in the engine's order.
    gpManager();
    // The given modes, in this order (the manager owns them).
    explicit gpManager(std::initializer_list<gpBase*> modes);
    ~gpManager() override;
    gpManager(const gpManager&) = delete;
    gpManager& operator=(const gpManager&) = delete;

    // The first mode of the type; null when there is none.
    gpBase* Get(gpType type) const;
    // Some mode of the type is active (entering and leaving count); false for a type no mode has.
    bool IsActive(gpType type) const;
    void Initialize(Actor* actor);
    // Nothing while the GUI holds the controls; otherwise every mode's ProcessInput.
    void ProcessInput();
    // ProcessInput, then every mode's AdvanceTime.
    void AdvanceTime(float dt);
    void OnSetMaskInput(bool masked);
    void Reset();
    // Every mode's block in turn; the results are ignored and the answer is true.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetModeCount() const { return m_modes.GetCount(); }

private:
    SimpleListDynamic<gpBase*, 4, 0> m_modes;
};
