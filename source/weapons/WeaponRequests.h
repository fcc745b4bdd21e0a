// WeaponRequests.h: the weapon's request word and the weapon mode types.
//
// Every frame the weapon's input controller clears and refills the request word from the bound
// actions and the weapon adds bits of its own; the modes read it in `ProcessRequests` and the
// firing reads the two fire bits. The values are shared by the input controller, the modes and the
// weapon, so they are fixed here and nowhere else. Bits 2, 5, 6, 15 and 28 to 31 are never set.
//
// The mode types name the weapon modes; the weapon's current mode type (0 when no mode governs the
// weapon) takes one of them. There is no type 14; 15 and 16 have no script constant.
#pragma once

#include <cstdint>

inline constexpr uint32_t WS_RQ_RELOAD = 0x00000001;
inline constexpr uint32_t WS_RQ_FIRE = 0x00000002;
inline constexpr uint32_t WS_RQ_CHANGE_NEXT = 0x00000008;
inline constexpr uint32_t WS_RQ_CHANGE_PREV = 0x00000010;
inline constexpr uint32_t WS_RQ_AIM = 0x00000080;
inline constexpr uint32_t WS_RQ_SWITCH_AUTO = 0x00000100;
inline constexpr uint32_t WS_RQ_CLOSE_COMBAT = 0x00000200;
inline constexpr uint32_t WS_RQ_HANDGRIP = 0x00000400;
inline constexpr uint32_t WS_RQ_GRENADE = 0x00000800;
inline constexpr uint32_t WS_RQ_FIRE2 = 0x00001000;
inline constexpr uint32_t WS_RQ_GRENADE_PREV = 0x00002000;
inline constexpr uint32_t WS_RQ_GRENADE_NEXT = 0x00004000;
inline constexpr uint32_t WS_RQ_PRIMARY_WEAPON = 0x00010000;
inline constexpr uint32_t WS_RQ_SECONDARY_WEAPON = 0x00020000;
inline constexpr uint32_t WS_RQ_TERTIARY_WEAPON = 0x00040000;
inline constexpr uint32_t WS_RQ_KNIFE = 0x00080000;
inline constexpr uint32_t WS_RQ_SWITCH_AUTO2 = 0x00100000;
inline constexpr uint32_t WS_RQ_AIM_HOLD = 0x00200000;
inline constexpr uint32_t WS_RQ_ADRENALIN = 0x00400000;
inline constexpr uint32_t WS_RQ_AIM_BREATH = 0x00800000;
inline constexpr uint32_t WS_RQ_LOCK_UP = 0x01000000;
inline constexpr uint32_t WS_RQ_LOCK_DOWN = 0x02000000;
inline constexpr uint32_t WS_RQ_LOCK_LEFT = 0x04000000;
inline constexpr uint32_t WS_RQ_LOCK_RIGHT = 0x08000000;

// The fire bit of a barrel: barrel 0 fires on WS_RQ_FIRE, barrel 1 on WS_RQ_FIRE2.
inline constexpr uint32_t FireRequestOf(bool barrel1) { return barrel1 ? WS_RQ_FIRE2 : WS_RQ_FIRE; }

inline constexpr uint32_t WS_WM_NORMAL = 0;
inline constexpr uint32_t WS_WM_CLOSE_COMBAT = 1;
inline constexpr uint32_t WS_WM_AIM = 2;
inline constexpr uint32_t WS_WM_OBSTACLE = 3;
inline constexpr uint32_t WS_WM_CHANGE = 4;
inline constexpr uint32_t WS_WM_RELOAD = 5;
inline constexpr uint32_t WS_WM_SWITCH_SEMI = 6;
inline constexpr uint32_t WS_WM_GRENADE = 7;
inline constexpr uint32_t WS_WM_SPRINT = 8;
inline constexpr uint32_t WS_WM_PICKUP = 9;
inline constexpr uint32_t WS_WM_LOCK = 10;
inline constexpr uint32_t WS_WM_HANDGRIP = 11;
inline constexpr uint32_t WS_WM_KILL_SHOT = 12;
inline constexpr uint32_t WS_WM_DEFENSE = 13;
inline constexpr uint32_t WS_WM_RUN = 15;
inline constexpr uint32_t WS_WM_REST = 16;
