// OrbitCamera.h: the level object `OrbitCamera` (object type 70) and its controller
// (`csControllerOrbitCamera`): player actors parked on a camera object.
//
// Attaching a player actor (input type 1 or 3..6) ends its killer view, stops its controller,
// hides it, puts it on this camera (`SetDirPos`), takes its capsule out of physics, records this
// camera as its orbiter and drops the renderer's post filters; for a local player the held
// weapon's effects end, the orbit controller becomes active and its stamina full; the authority
// heals it to 100. While attached, every frame masks its input and that of the weapon it holds.
// `LeaveActor` undoes it; `Reset` releases every attached actor. Actors are held by id, so an
// actor deleted meanwhile is simply skipped. Main thread.
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "input/BaseController.h"
#include "objects/ControllableObject.h"

class BaseActor;

class csControllerOrbitCamera : public csBaseController {
public:
    ~csControllerOrbitCamera() override;

    // Masks the world's local player and becomes the active orbit controller.
    void Activate();
    void Deactivate();
    bool IsActive() const { return m_active; }

    static csControllerOrbitCamera* GetActiveController() { return s_active_controller; }
    static void ResetStatics() { s_active_controller = nullptr; }

private:
    bool m_active = false;
    inline static csControllerOrbitCamera* s_active_controller = nullptr;
};

class OrbitCamera : public ControllableObject {
public:
    static constexpr float kFullStamina = 100.0f;
    static constexpr float kOrbitHealth = 100.0f;

    OrbitCamera();
    ~OrbitCamera() override;
    static BaseObject* createNew();

    const char* getObjTypeName() override { return "OrbitCamera"; }
    void Initialize() override;
    void AdvanceTime(float seconds) override;
    void Reset() override;

    // False for an id that names no player actor.
    bool AttachActor(uint32_t actor_id);
    // False when the id is not attached.
    bool LeaveActor(uint32_t actor_id);
    // Puts a player actor's eye at this object with its view along this object's direction.
    void SetDirPos(BaseActor* actor);
    void scAttachActor(BaseActor* actor);
    void scLeaveActor(BaseActor* actor);
    void scLoadBindings(const char* file, const char* section);

    const SimpleListDynamic<uint32_t, 4, 0>& GetAttachedActors() const { return m_actors; }
    csControllerOrbitCamera* GetOrbitController() const { return m_controller.get(); }

private:
    SimpleListDynamic<uint32_t, 4, 0> m_actors;
    std::unique_ptr<csControllerOrbitCamera> m_controller;
};
