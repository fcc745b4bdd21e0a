/*
 * Builds and keeps the sets of aim tuning values. Create looks for a set by normalised file name
 * and section, and only when there is none does it construct one, run Read on it and add it to the
 * list. Read walks the commands of the section and passes each to ReadCommand, which overwrites
 * the built-in values from the member initialisers, so whatever the file leaves out or spells
 * badly keeps its earlier value.
 */
#include "controllers/AimAssistParams.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/DefFileObject.h"
#include "foundation/StringUtils.h"

namespace {

// The list, in creation order; it owns the sets.
std::vector<std::unique_ptr<csAimAssistParams>>& AimAssistList()
{
    static std::vector<std::unique_ptr<csAimAssistParams>> list;
    return list;
}

std::string NormalizedFileName(const char* file)
{
    // Normalised in place in the string's own buffer; the resize then drops anything behind a
    // terminator that moved forward, which would make equal names compare unequal.
    std::string name = file;
    NormalizePath(name.data());
    name.resize(std::strlen(name.c_str()));
    return name;
}

// A parameter's text as a float: the whole text must be one finite number (blanks around it
// allowed).
bool ParseAimAssistValue(const char* text, float& value)
{
    if (!text) return false;
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text, &end);
    // errno was cleared above because strtof sets it only on failure. "1e99" is caught as out of
    // range, while "nan" parses and is caught as not finite; "1.5x" fails further down on the
    // leftover x.
    if (end == text || errno == ERANGE || !std::isfinite(parsed)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    value = parsed;
    return true;
}

}  // namespace

csAimAssistParams* csAimAssistParams::Create(const char* file, const char* section)
{
    if (!file || !section) return nullptr;
    const std::string name = NormalizedFileName(file);
    for (const auto& set : AimAssistList())
        if (set->m_file == name && set->m_section == section) return set.get();
    auto set = std::make_unique<csAimAssistParams>(name, section);
    set->m_read_result = set->Read();
    AimAssistList().push_back(std::move(set));
    // The vector holds owning pointers, so its growth moves those and not the sets: a pointer
    // returned here stays good until DestroyAll.
    return AimAssistList().back().get();
}

csAimAssistParams* csAimAssistParams::CreateDefault() { return Create(kDefaultName, kDefaultName); }

void csAimAssistParams::DestroyAll() { AimAssistList().clear(); }

int32_t csAimAssistParams::GetCount() { return int32_t(AimAssistList().size()); }

csAimAssistParams* csAimAssistParams::Get(int32_t index)
{
    return index >= 0 && index < GetCount() ? AimAssistList()[size_t(index)].get() : nullptr;
}

const char* csAimAssistParams::ReadResultText(ReadResult result)
{
    switch (result) {
    case READ_OK: return "read";
    case READ_DEFAULT: return "built-in values";
    case READ_NO_FILE: return "file missing or empty, built-in values";
    case READ_NO_SECTION: return "section missing, built-in values";
    case READ_MALFORMED: return "malformed values passed over";
    }
    return "unknown";
}

csAimAssistParams::csAimAssistParams(std::string file, std::string section)
    : m_file(std::move(file)), m_section(std::move(section))
{
}

csAimAssistParams::ReadResult csAimAssistParams::Read()
{
    if (strcasecmp(m_file.c_str(), kDefaultName) == 0) return READ_DEFAULT;
    DefFileObject file(m_file.c_str(), false);
    if (!file.IsValid()) return READ_NO_FILE;
    if (!file.OpenSection(m_section.c_str())) return READ_NO_SECTION;
    bool malformed = false;
    while (file.OpenNextCommand())
        if (!ReadCommand(file)) malformed = true;
    return malformed ? READ_MALFORMED : READ_OK;
}

bool csAimAssistParams::ReadCommand(DefFileObject& file)
{
    struct Parameter {
        const char* name;
        float* values;
        int32_t count;
    };
    // Built on each call because the entries point at this set's own members.
    const Parameter parameters[] = {
        {"ClosestAngle", &m_closest_angle, 1},
        {"DepthScale", &m_depth_scale, 1},
        {"StickyZoneBoxScale", m_sticky_zone_box_scale, kTripleCount},
        {"StickyNearDistance", &m_sticky_near_distance, 1},
        {"StickyFarDistance", &m_sticky_far_distance, 1},
        {"StickyExtraDistanceSlowerValue", &m_sticky_extra_distance_slower, 1},
        {"ClosestDistance", &m_closest_distance, 1},
        {"StickyExtraStrafeSlowerValue", &m_sticky_extra_strafe_slower, 1},
        {"BaseSlowFactor", m_base_slow_factor, kTripleCount},
        {"AimLockMaxDistance", m_aim_lock_max_distance, kTripleCount},
        {"AimLockFactor", m_aim_lock_factor, kTripleCount},
        {"YTopBound", m_y_top_bound, kYTopBoundCount},
        {"YBottomBound", &m_y_bottom_bound, 1},
        {"XZBound", &m_xz_bound, 1},
    };
    const char* command = file.GetCommandName();
    if (!command) return true;
    for (const Parameter& parameter : parameters) {
        if (strcasecmp(command, parameter.name) != 0) continue;
        const int32_t given = std::min(parameter.count, int32_t(file.GetCommandParamCount()));
        bool numbers = true;
        // A bad value does not stop the rest. With the built-in values in place,
        // "AimLockMaxDistance = 30, x, 12" leaves 30, 26, 12 and returns false. Values beyond the
        // parameter's count are not looked at.
        for (int32_t i = 0; i < given; ++i)
            if (!ParseAimAssistValue(file.GetCommandParamText(i), parameter.values[i])) numbers = false;
        return numbers;
    }
    // An unknown command does not count as malformed.
    return true;
}
