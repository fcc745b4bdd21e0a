// ActorSkin: the process-wide cache of skins by file path and the level's skin replacements.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "actors/ActorSkin.h"
#include "base/Log.h"
#include "files/DefFileObject.h"

std::vector<ActorSkin*> ActorSkin::s_actor_skin_list;
std::vector<ActorSkin::Replacement> ActorSkin::s_skin_replacement_list;

namespace {

constexpr const char kSkinFolder[] = "models\\actors\\skins\\";
// The level file's extension (".qew") that the table's name drops.
constexpr size_t kLevelExtensionLength = 4;

std::string SkinFileOfName(const char* name) { return std::string(kSkinFolder) + name + ".def"; }

}  // namespace

ActorSkin* ActorSkin::GetSkin(const char* path)
{
    if (!path) return nullptr;
    const std::string wanted = GetAlternativeSkin(path);
    for (ActorSkin* skin : s_actor_skin_list)
        if (strcasecmp(skin->m_file_path.c_str(), wanted.c_str()) == 0) return skin;
    auto* skin = new ActorSkin;
    if (!skin->LoadSkin(wanted.c_str())) {
        delete skin;
        return nullptr;
    }
    s_actor_skin_list.push_back(skin);
    LOG("ActorSkin \"%s\" read%s%s%s: %zu heads, %zu body parts", wanted.c_str(), wanted == path ? "" : " for \"",
        wanted == path ? "" : path, wanted == path ? "" : "\"", skin->m_head_mesh_paths.size(), skin->m_body_parts.size());
    return skin;
}

ActorSkin* ActorSkin::GetSkinOf(const char* root, const char* name)
{
    if (!name || !*name) return nullptr;
    char path[kMaxPath];
    const int length = snprintf(path, sizeof path, "%sskins\\%s.def", root ? root : "", name);
    // A cut path would name another file.
    if (length < 0 || size_t(length) >= sizeof path) return nullptr;
    return GetSkin(path);
}

std::string ActorSkin::GetAlternativeSkin(const char* path)
{
    for (const Replacement& replacement : s_skin_replacement_list)
        if (strcasecmp(replacement.skin.c_str(), path) == 0) return replacement.alternative;
    return path;
}

void ActorSkin::LoadReplacementTable(const char* level_path)
{
    if (!level_path) return;
    const char* name = level_path;
    for (const char* at = level_path; *at; ++at)
        if (*at == '\\' || *at == '/') name = at + 1;
    // Nothing is left of a name that is no longer than its extension.
    const size_t length = strlen(name);
    if (length <= kLevelExtensionLength) return;
    const std::string level(name, length - kLevelExtensionLength);
    DefFileObject file(SkinFileOfName(level.c_str()).c_str(), false);
    if (!file.IsValid() || !file.OpenSection("AlternativeSkins")) return;
    while (file.OpenNextCommand()) {
        // A command without a parameter names no alternative.
        const char* alternative = file.GetCommandParamText(0);
        if (!alternative) continue;
        s_skin_replacement_list.push_back({SkinFileOfName(file.GetCommandName()), SkinFileOfName(alternative)});
    }
}

void ActorSkin::DestroyAll()
{
    for (ActorSkin* skin : s_actor_skin_list) delete skin;
    s_actor_skin_list.clear();
    s_skin_replacement_list.clear();
}
