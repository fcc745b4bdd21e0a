/*
 * Keeps one ordered list of creators and makes a mode by comparing the wanted name with the name
 * each creator's sample reports, so the earliest listed match wins.
 */
#include "weapons/wsModeCreator.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "weapons/wsModeBase.h"

namespace {

std::vector<wsModeCreator*>& CreatorList()
{
    // Built on first use, so a creator that registers during static start-up still finds the list
    // made, with the defaults ahead of it.
    static std::vector<wsModeCreator*> creators = [] {
        const std::span<wsModeCreator* const> defaults = tvk::GetDefaultModeCreators();
        return std::vector<wsModeCreator*>(defaults.begin(), defaults.end());
    }();
    return creators;
}

}  // namespace

void wsModeCreator::Register(wsModeCreator* creator)
{
    auto& creators = CreatorList();
    // A null or already listed creator is ignored, so RegisterDefaults on a full list adds
    // nothing.
    if (creator && std::find(creators.begin(), creators.end(), creator) == creators.end()) creators.push_back(creator);
}

void wsModeCreator::Unregister(wsModeCreator* creator)
{
    auto& creators = CreatorList();
    creators.erase(std::remove(creators.begin(), creators.end(), creator), creators.end());
}

void wsModeCreator::ResetList() { CreatorList().clear(); }

void wsModeCreator::RegisterDefaults()
{
    for (wsModeCreator* creator : tvk::GetDefaultModeCreators()) Register(creator);
}

std::unique_ptr<wsModeBase> wsModeCreator::CreateByName(const char* name)
{
    if (!name) return nullptr;
    for (wsModeCreator* creator : CreatorList()) {
        const char* own = creator->GetSample().GetModeName();
        if (own && strcasecmp(own, name) == 0) return creator->Create();
    }
    return nullptr;
}
