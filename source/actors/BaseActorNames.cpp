// BaseActor: the names of the template files and skin definition files of human actors and
// animals, for the editor's value choices, found in the packed file library and on disk.
#include "actors/BaseActor.h"

#include <cstring>
#include <string>

#include "files/FileFindObject.h"
#include "foundation/StringUtils.h"

SimpleListDynamic<const char*, 4, 0> BaseActor::s_skin_actor_list;
SimpleListDynamic<const char*, 4, 0> BaseActor::s_skin_animal_list;
SimpleListDynamic<const char*, 4, 0> BaseActor::s_xml_template_actor_list;
SimpleListDynamic<const char*, 4, 0> BaseActor::s_xml_template_animal_list;

namespace {

constexpr const char* kTemplatePattern = "*_template.xml";
constexpr const char* kSkinPattern = "*.def";
constexpr size_t kSkinSuffixLength = 4;

void FreeNames(SimpleListDynamic<const char*, 4, 0>& names)
{
    for (const char* name : names) delete[] name;
    names.Free();
}

// Adds every file name of the folder matching the pattern, less its suffix.
void AddFileNames(const std::string& folder, const char* pattern, size_t suffix,
                  SimpleListDynamic<const char*, 4, 0>& names)
{
    FileFindObject find(folder.c_str(), pattern, FFOST_FILES, true);
    while (const FFOInfo* info = find.FindNext()) {
        const size_t length = std::strlen(info->name);
        if (length <= suffix) continue;
        names.Add(CopyString(std::string(info->name, length - suffix).c_str()));
    }
}

// Adds the template names of every sub-folder of the root.
void AddTemplateNames(const char* root, SimpleListDynamic<const char*, 4, 0>& names)
{
    FileFindObject folders(root, "*", FFOST_DIRECTORIES, true);
    while (const FFOInfo* info = folders.FindNext())
        AddFileNames(std::string(root) + info->name + "\\", kTemplatePattern, BaseActor::kTemplateSuffixLength, names);
}

}  // namespace

void BaseActor::LoadBaseActorNames()
{
    DestroyBaseActorNames();
    AddTemplateNames("models\\actors\\", s_xml_template_actor_list);
    AddTemplateNames("models\\animals\\", s_xml_template_animal_list);
    AddFileNames("models\\actors\\skins", kSkinPattern, kSkinSuffixLength, s_skin_actor_list);
    AddFileNames("models\\animals\\skins", kSkinPattern, kSkinSuffixLength, s_skin_animal_list);
}

void BaseActor::DestroyBaseActorNames()
{
    FreeNames(s_skin_actor_list);
    FreeNames(s_skin_animal_list);
    FreeNames(s_xml_template_actor_list);
    FreeNames(s_xml_template_animal_list);
}
