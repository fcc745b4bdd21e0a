// KeyCodes.h: the one table from SDL's key positions to the engine's key codes.
//
// The engine names a key in two ways: by its keyboard-state code (the index into the 256-byte
// keyboard state that the input devices fill, the codes the key-name table lists: 0x01 Escape,
// 0x39 Space, 0xC8 Up ...) and by the virtual-key code of key messages (VK_* in
// WindowMessages.h). SDL names a key by its scancode, the position of the key on a US layout.
// This table joins the three; every key of the engine's key-name table has exactly one scancode
// here (the ISO key beside Enter shares Backslash's code, as the original keyboard reported it).
#pragma once

#include <cstdint>

namespace tvk::platform {

struct KeyCodes {
    uint8_t state_code;   // index into the keyboard state; 0 = the key has none
    uint8_t virtual_key;  // VK_* of key messages; 0 = the key sends none
};

// The codes of an SDL scancode; {0, 0} for any value outside the table, including values outside
// SDL's own range, so no caller ever indexes with an unknown key.
KeyCodes KeyCodesForScancode(int32_t scancode);

// The SDL scancode of a keyboard-state code; 0 (SDL's "unknown") when no key has that code.
int32_t ScancodeForStateCode(uint8_t state_code);

}  // namespace tvk::platform
