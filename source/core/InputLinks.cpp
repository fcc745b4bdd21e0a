/*
 * Ties the global controller's life to the full world: created and destroyed with it, reset and
 * advanced through the world's calls in between.
 */
#include "core/InputLinks.h"

#include "input/GlobalController.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class GlobalControllerLife final : public WorldSeam {
public:
    void OnWorldCreated(World&, bool full) override
    {
        if (full) csController::CreateInstance();
    }
    void OnResetBegin(World&, bool) override
    {
        // Resets and advances may come while no controller exists, so both test the instance. The
        // reset ignores its flag and runs for partial resets too.
        if (csController* controller = csController::GetInstance()) controller->Reset();
    }
    void AdvanceGlobalController(float dt) override
    {
        if (csController* controller = csController::GetInstance()) controller->AdvanceTime(dt);
    }
    void OnWorldDestroyed(bool full) override
    {
        if (full) csController::DestroyInstance();
    }
};

GlobalControllerLife s_global_controller;

}  // namespace

void InstallInputLinks() { WorldSeam::Install(&s_global_controller); }

void RemoveInputLinks() { WorldSeam::Uninstall(&s_global_controller); }

}  // namespace tvk
