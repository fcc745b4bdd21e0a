// BindStruct.h: one bind of a level object to a node of another object's animated skeleton, as
// the binds are listed and saved.
#pragma once

#include "base/Types.h"

struct BindStruct {
    uint32_t object_id = tvk::kNone32;  // the bound object
    uint32_t node_crc = 0;               // CRC-32 of the node's name
};
