/*
 * Maps names to organ kinds, either by exact match or by searching a section name.
 */
#include "actors/DamageZoneType.h"

#include <cstring>
#include <string>

namespace {

// The position is the value returned, so the order must match the enum.
constexpr const char* kInnerZoneNames[DZT_COUNT] = {"body",  "heart", "lungs",    "spine",     "brain",     "eye",
                                                    "mouth", "weak",  "genitals", "neck_left", "neck_right"};

}  // namespace

int GetInnerZoneTypeByName(const char* name)
{
    if (!name) return -1;
    for (int i = 0; i < DZT_COUNT; ++i)
        if (std::strcmp(name, kInnerZoneNames[i]) == 0) return i;
    return -1;
}

namespace tvk {

int32_t InnerZoneTypeOfSection(const char* section_name)
{
    if (!section_name) return DZT_BODY;
    std::string lower(section_name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // List order decides between several matches: "Heart_Weak" gives heart (1), not weak (7).
    for (int32_t i = 0; i < DZT_COUNT; ++i)
        if (lower.find(kInnerZoneNames[i]) != std::string::npos) return i;
    return DZT_BODY;
}

}  // namespace tvk
