// DamageZoneType.h: the fixed list of inner damage-zone kinds (organs).
//
// The same numbers are the special-hit codes hits carry (8 a groin hit, 9 and 10 neck hits), the
// values of the inner-zone visibility lists and of the AI's per-organ hit counts.
#pragma once

#include "base/Types.h"

enum DamageZoneType : int32_t {
    DZT_BODY = 0,
    DZT_HEART = 1,
    DZT_LUNGS = 2,
    DZT_SPINE = 3,
    DZT_BRAIN = 4,
    DZT_EYE = 5,
    DZT_MOUTH = 6,
    DZT_WEAK = 7,
    DZT_GENITALS = 8,
    DZT_NECK_LEFT = 9,
    DZT_NECK_RIGHT = 10,
    DZT_COUNT = 11
};

// The kind of an exact (case-sensitive) name of the list, -1 for null or an unlisted name.
int GetInnerZoneTypeByName(const char* name);

namespace tvk {

// The kind of a zone from its entry section's name: the first name of the list (in list order)
// found in the lower-cased section name, DZT_BODY when none is (or for null).
int32_t InnerZoneTypeOfSection(const char* section_name);

}  // namespace tvk
