/*
 * Sets the stage for the tool tests in a fixed order: key bindings are read into the cache, then
 * the input host and the camera seam are installed, and only then is the world made. The
 * destructor undoes this from the world backwards, and AddActor fills the world in between.
 */
#include "support/DebugToolsFixture.h"

#include <fstream>
#include <sstream>

#include "input/KeyBindings.h"
#include "scene/Camera.h"

namespace tvk::test {

std::string DemoConfigFile(const std::string& name)
{
    std::ifstream in(std::string(TVK_SOURCE_DIR) + "/data/config/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ClipObject* DebugToolsFixture::Cameras::CreateCamera(World&) { return new Camera(); }

DebugToolsFixture::DebugToolsFixture() : rig(DemoConfigFile("key_binding.txt"))
{
    rig.roots.data().write("config/key_binding_debug.txt", DemoConfigFile("key_binding_debug.txt"));
    for (const char* section : {"debug", "worldtweak", "flycamera", "weapontweak"})
        csKeyBindings::Create("config\\key_binding_debug.txt", section);
    m_host.input = rig.input.get();
    GuiHost::Install(&m_host);
    WorldSeam::Install(&m_cameras);
    world = std::make_unique<World>(true);
}

DebugToolsFixture::~DebugToolsFixture()
{
    // The world goes first, while the seam and the host it was created under are still installed.
    world.reset();
    WorldSeam::Uninstall(&m_cameras);
    GuiHost::Install(nullptr);
}

DebugToolsFixture::PlayerActor* DebugToolsFixture::AddActor(uint32_t id, InputType type)
{
    auto* actor = new PlayerActor();
    actor->SetID(id);
    actor->SetInputType(type);
    m_controllers.push_back(std::make_unique<csBaseController>());
    m_controllers.back()->Initialize(actor);
    // m_controllers owns the controller. The destructor's body resets the world before the members
    // go, so the controller outlives it.
    actor->SetController(m_controllers.back().get());
    world->AddObjectToWorld(actor, false);
    if (type != INPUT_AI) world->AddPlayer(actor);
    return actor;
}

}  // namespace tvk::test
