// The engine's kinds table: the creator of each resource kind's manager. A kind whose resource
// class is not part of the engine yet has no line (its manager does not exist).
#include "files/ResourceManager.h"
#include "files/TextureManager.h"
#include "script/LuaScriptFileManager.h"

namespace {

template <class Manager>
std::unique_ptr<tvk::ResourceKindManager> Create(ResourceLoader& loader)
{
    return std::make_unique<Manager>(loader);
}

}  // namespace

const ResourceManager::KindTable& ResourceManager::EngineKinds()
{
    static const KindTable kinds = [] {
        KindTable table{};
        table[size_t(Kind::LuaScriptFile)] = &Create<LuaScriptFileManager>;
        table[size_t(Kind::Texture)] = &Create<TextureManager>;
        return table;
    }();
    return kinds;
}
