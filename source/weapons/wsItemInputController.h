// wsItemInputController.h: the input controller every item owns (`wsItemInputController`).
//
// An item is a controllable object whose controller is this one: it stores the item as its
// controlled object and reads nothing, so a plain item (a health pack, a skull) never acts on the
// player's keys. Weapons own the derived wsWeaponInputController instead. Main thread.
#pragma once

#include "input/BaseController.h"

class wsItemInputController : public csBaseController {
public:
    wsItemInputController() = default;
    ~wsItemInputController() override = default;
};
