// DefenceWeapon.h: a held weapon whose only answer is the mode type it is in, which is how the
// player's controller learns that the defence plays; every other question gets nothing.
#pragma once

#include <cstdint>

#include "controllers/ControllerWeapon.h"

namespace tvk::test {

class DefenceWeapon : public ControllerWeapon {
public:
    int32_t Shoot(float, bool, bool, CollidableObject*, int32_t, VECTOR3*, VECTOR3*) override { return 0; }
    bool Reload(bool) override { return false; }
    void FillMagazine() override {}
    int32_t GetRemainingBullets(int32_t) override { return 0; }
    uint32_t GetItemType() override { return 0; }
    const char* GetTextName() override { return nullptr; }
    bool GetSpecialAttachment(int32_t) override { return false; }
    BaseObject* GetObject() override { return nullptr; }
    bool IsInModeType(int32_t mode) override { return mode == mode_type; }
    int32_t mode_type = -1;  // none
};

}  // namespace tvk::test
