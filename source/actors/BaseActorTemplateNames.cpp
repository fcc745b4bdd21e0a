// BaseActor: the template path built from a template name, the skin name and the names the
// templates give (animation descriptor, mesh file).
//
// The path is "<root><name>\<name>_template.xml", normalised. A template name is one folder name:
// names with a separator or ".." would leave the root and are refused. The name is given back from
// the stored path itself (its file name less the suffix), so a path that does not fit the present
// root never yields a negative length.
#include "actors/BaseActor.h"

#include "actors/ActorSkin.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

namespace {

constexpr const char* kTemplateSuffix = "_template.xml";

bool IsSingleFolderName(const char* name)
{
    return !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

// Replaces an owned copy.
void ReplaceOwnedName(char*& owned, const char* text)
{
    delete[] owned;
    owned = text && *text ? CopyString(text) : nullptr;
}

}  // namespace

void BaseActor::setXMLTemplate(const baseString& name)
{
    if (name.empty()) return;
    if (!IsSingleFolderName(name.c_str())) {
        LOG("Actors: template name \"%s\" refused (not a folder name)", name.c_str());
        return;
    }
    char path[kTemplatePathBuffer];
    const int length =
        std::snprintf(path, sizeof(path), "%s%s\\%s%s", GetTemplateRootPath(), name.c_str(), name.c_str(), kTemplateSuffix);
    if (length < 0 || size_t(length) >= sizeof(path)) {
        LOG("Actors: template name \"%s\" refused (path too long)", name.c_str());
        return;
    }
    NormalizePath(path);
    if (m_template_path && strcasecmp(m_template_path, path) == 0) return;
    ReplaceOwnedName(m_template_path, path);
}

baseString BaseActor::getXMLTemplate() const
{
    baseString name;
    if (!m_template_path) return name;
    const char* file = std::strrchr(m_template_path, '\\');
    file = file ? file + 1 : m_template_path;
    const size_t length = std::strlen(file);
    const size_t suffix = std::strlen(kTemplateSuffix);
    if (length > suffix && strcasecmp(file + length - suffix, kTemplateSuffix) == 0) name.assign(file, uint32_t(length - suffix));
    return name;
}

uint32_t BaseActor::GetTemplateNameCRC() const { return CalcStringCRC32(m_template_path ? m_template_path : ""); }

void BaseActor::setActorSkin(const baseString& name) { ReplaceOwnedName(m_skin_name, name.c_str()); }

baseString BaseActor::getActorSkin() const { return baseString(m_skin_name ? m_skin_name : ""); }

ActorSkin* BaseActor::GetActorSkin() { return ActorSkin::GetSkinOf(GetTemplateRootPath(), m_skin_name); }

void BaseActor::SetAnimDesc(const char* name) { ReplaceOwnedName(m_anim_desc, name); }

void BaseActor::SetMeshFile(const char* name) { ReplaceOwnedName(m_mesh_file, name); }
