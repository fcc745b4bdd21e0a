// InputInterfaceBase.h: what every platform's input front has in common.
//
// The engine reads keys, mouse buttons and mouse axes through one index space (the key-name
// table of the platform's input front) and lets other parts of the engine listen to key changes:
// a listener is a plain function called with the key's index and whether it went down. The PC
// front is InputInterface (platform/InputInterface.h).
#pragma once

#include "base/Array.h"
#include "base/Types.h"

// Called for every key or button that changed in a poll: its index, true when it went down.
using InputCallback = void (*)(int32_t key, bool down);

class InputInterfaceBase {
public:
    InputInterfaceBase() = default;
    virtual ~InputInterfaceBase() = default;
    InputInterfaceBase(const InputInterfaceBase&) = delete;
    InputInterfaceBase& operator=(const InputInterfaceBase&) = delete;

protected:
    // The registered listeners, in registration order (grows 4 at a time).
    Array<InputCallback, 0, 4> m_callbacks;
};
