/*
 * Collects names from three sections of a definition file and hands them to csActorAnimStates.
 * Both loaders, one taking a path and one taking text in memory, build a DefFileObject and share
 * Apply, which returns false before calling a setter when the file is invalid or has none of the
 * sections.
 */
#include "controllers/ActionPointNames.h"

#include <strings.h>

#include <string>
#include <vector>

#include "controllers/ActorAnimStates.h"
#include "files/DefFileObject.h"

namespace tvk {
namespace {

// The "name" commands of a section, at most `limit`; false when the section is missing.
bool ReadNames(DefFileObject& file, const char* section, size_t limit, std::vector<std::string>& names)
{
    if (!file.OpenSection(section)) return false;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = file.GetCommandParamText(0);
        if (!command || strcasecmp(command, "name") != 0 || !value) continue;
        // Names past the limit are dropped, yet the loop still reads the section to its end.
        if (names.size() < limit) names.emplace_back(value);
    }
    return true;
}

std::vector<const char*> Pointers(const std::vector<std::string>& names)
{
    std::vector<const char*> pointers;
    for (const std::string& name : names) pointers.push_back(name.c_str());
    return pointers;
}

bool Apply(DefFileObject& file)
{
    if (!file.IsValid()) return false;
    std::vector<std::string> stages, actions, attacks;
    bool any = ReadNames(file, "stages", ST_COUNT, stages);
    // ReadNames stands left of the || so that it runs even when an earlier section was found.
    any = ReadNames(file, "action_pos_names", csActorAnimStates::kActionNames, actions) || any;
    any = ReadNames(file, "attack_pos_names", csActorAnimStates::kActionPositions - csActorAnimStates::kActionNames,
                    attacks) ||
          any;
    if (!any) return false;
    // These pointers refer into the strings above, which must stay alive and unchanged until both
    // setters return.
    const std::vector<const char*> s = Pointers(stages), a = Pointers(actions), t = Pointers(attacks);
    // One section is enough to get here; a missing one is passed with count 0.
    csActorAnimStates::SetStageNames(s.data(), int32_t(s.size()));
    csActorAnimStates::SetActionPosNames(a.data(), int32_t(a.size()), t.data(), int32_t(t.size()));
    return true;
}

}  // namespace

bool LoadActionPointNames(const char* path)
{
    if (!path) return false;
    DefFileObject file(path, false);
    return Apply(file);
}

bool LoadActionPointNamesFromText(const char* name, const char* text, unsigned size)
{
    if (!text) return false;
    DefFileObject file(name ? name : "", text, size);
    return Apply(file);
}

}  // namespace tvk
