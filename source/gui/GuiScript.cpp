// The script class "Gui" and its global "gui": scripts load and release textures of the GUI's
// texture list on their own schedule (textures of the memory class "manual" in particular).
//
//   gui.LoadTexture("briefing")     -- an asynchronous load of a listed texture not yet loaded
//   gui.ForgetTexture("briefing")   -- releases it
//
// Names that are not listed do nothing. A level's configuration script calls them on the
// map-loading task while the main thread draws the loading page: they run on the main thread
// (`Gui::CallOnMainThread`). Bound functions raise script errors with longjmp: they hold no object
// with a destructor while they can raise.
#include <string>

#include "files/ResourceLoader.h"
#include "gui/Gui.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

namespace {

constexpr const char* kGlobalName = "gui";
// Script loads go into a group of their own, made for the load.
constexpr uint32_t kAnyStream = 0xFFFFFFFFu;

lua_State* ScriptState()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    return manager ? manager->getLuaState() : nullptr;
}

}  // namespace

struct GuiScript {
    static void LoadTexture(Gui& self, luaParams& params)
    {
        if (!params.IsString(1)) params.Error("gui.LoadTexture: Wrong parameter 1, expected string!");
        self.CallOnMainThread([&self, name = std::string(params.GetString(1))] {
            GUI_TEXTURE* texture = self.GetTexture(name.c_str());
            if (!texture || texture->texture) return;
            ResourceLoader* loader = ResourceLoader::getInstance();
            const uint32_t group = loader ? loader->createLoadGroup(kAnyStream, kAnyStream, true) : 0;
            self.ReloadTexture(name.c_str(), true, group);
        });
    }

    static void ForgetTexture(Gui& self, luaParams& params)
    {
        if (!params.IsString(1)) params.Error("gui.ForgetTexture: Wrong parameter 1, expected string!");
        self.CallOnMainThread([&self, name = std::string(params.GetString(1))] { self.ForgetTexture(name.c_str()); });
    }
};

void Gui::DeclareScriptClass()
{
    ScriptBinding<Gui>::Register("Gui")
        .DeclareGlobal(kGlobalName)
        .DeclareMethod("LoadTexture", &GuiScript::LoadTexture)
        .DeclareMethod("ForgetTexture", &GuiScript::ForgetTexture);
}

void Gui::PublishScriptGlobal(bool publish)
{
    if (publish) ScriptBinding<Gui>::PublishGlobalProtected(ScriptState(), this);
    else ScriptBinding<Gui>::ClearGlobalProtected(ScriptState(), this);
}
