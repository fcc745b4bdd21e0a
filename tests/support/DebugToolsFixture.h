// DebugToolsFixture: the setting of the developer tools' tests: the demo data's debug key
// bindings in the cache, keyboard and mouse input, a full world that makes real cameras, and a
// local player actor with a controller of its own.
#pragma once

#include <memory>
#include <string>

#include "actors/BaseActor.h"
#include "input/BaseController.h"
#include "input/GuiHost.h"
#include "support/InputRig.h"
#include "support/LevelFixture.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk::test {

// The file "data/config/<name>" of the source tree.
std::string DemoConfigFile(const std::string& name);

class DebugToolsFixture {
public:
    // A small concrete actor.
    class PlayerActor : public BaseActor {
    public:
        const char* getObjTypeName() override { return "BaseActor"; }
        const char* GetTemplateRootPath() override { return "models\\actors\\"; }
        void Hide() override { hidden = true; }
        void Show(bool) override { hidden = false; }
        bool hidden = false;
    };

    DebugToolsFixture();
    ~DebugToolsFixture();

    // A new actor of the input type with its own controller, in the world (a player joins the
    // world's players).
    PlayerActor* AddActor(uint32_t id, InputType type);
    csBaseController& ControllerOf(PlayerActor* actor) { return *static_cast<csBaseController*>(actor->GetController()); }

    ObjectStatics statics;
    InputRig rig;

private:
    class Host : public GuiHost {
    public:
        InputInterface* GetInputInterface() override { return input; }
        InputInterface* input = nullptr;
    } m_host;
    class Cameras : public WorldSeam {
    public:
        ClipObject* CreateCamera(World&) override;
    } m_cameras;

public:
    std::unique_ptr<World> world;

private:
    std::vector<std::unique_ptr<csBaseController>> m_controllers;
};

}  // namespace tvk::test
