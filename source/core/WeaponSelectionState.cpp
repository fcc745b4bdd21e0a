/*
 * Runs the screen on which a player picks a weapon before a single-player level. GUI commands
 * arrive as name and value pairs in SetParameter: one prepares the weapon list and tells the rules
 * to fill the page, another puts the chosen catalogue item into the first slot and starts the
 * level. The catalogue is loaded in Initialize and released by the destructor, so item pointers
 * are looked up between the two.
 */
#include "core/WeaponSelectionState.h"

#include <cerrno>
#include <cstdlib>

#include "base/Log.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/GuiCalls.h"
#include "core/StateShorthands.h"
#include "foundation/SessionManager.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemsList.h"

using tvk::IsNamed;

namespace {

// A whole decimal number of 32 bits, nothing before or after it.
bool ParseNameId(const char* text, uint32_t& id)
{
    // strtoull itself would skip leading blanks and accept a sign, so the first character must
    // already be a digit: " 5" and "-1" fail here.
    if (!text || *text < '0' || *text > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // "4294967295" passes and "4294967296" does not; "12a" fails because parsing stops at the
    // letter.
    if (errno != 0 || *end != '\0' || value > 0xFFFFFFFFull) return false;
    id = uint32_t(value);
    return true;
}

}  // namespace

gsWeaponSelection::~gsWeaponSelection() { wsItemsList::Release(); }

void gsWeaponSelection::Initialize() { wsItemsList::Initialize(); }

void gsWeaponSelection::Enter(gsBaseGameState* previous)
{
    gsBaseGameState::Enter(previous);
    tvk::ui::SetCurrentPage(kFirstPage);
}

void gsWeaponSelection::Exit(gsBaseGameState* next) { gsBaseGameState::Exit(next); }

void gsWeaponSelection::AdvanceTime(float dt) { AdvanceSound(dt); }

bool gsWeaponSelection::SetParameter(const char* name, const char* value)
{
    // These commands need no work here, but true marks them as known.
    if (IsNamed(name, "PrepareWeaponPage") || IsNamed(name, "SlotPressed") || IsNamed(name, "WeaponPressed") ||
        IsNamed(name, "AcceptWeaponsChange"))
        return true;
    if (IsNamed(name, "WeaponsLoaded")) {
        tvk::ui::HidePage("loading2");
        return true;
    }
    if (IsNamed(name, "PrepareWeaponPageReload")) {
        PrepareWeapons();
        return true;
    }
    if (IsNamed(name, "WeaponChosen")) {
        uint32_t id = 0;
        if (!ParseNameId(value, id)) return true;
        wsItemInfo* item = g_items_list ? g_items_list->FindItemInfoByNameID(id) : nullptr;
        wsActorItemInfo* slot = g_sp_actor_weapons ? g_sp_actor_weapons->GetSelectedWeapon(0) : nullptr;
        // Both the item and the slot must exist, otherwise the slot keeps its weapon. The level
        // starts in either case.
        if (item && slot) slot->item = item;
        LOG("weapon selection: item %u chosen (%s)", id, item && slot ? "taken" : "unknown, weapons unchanged");
        StartLevel();
        return true;
    }
    return false;
}

void gsWeaponSelection::PrepareWeapons()
{
    // Set while StartLevel switches states, so a page command arriving during the switch cannot
    // rebuild the list.
    if (m_busy) return;
    // A multiplayer player's own weapon list joins here with the multiplayer players.
    m_weapons = SessionManager::IsMultiplayer() ? nullptr : g_sp_actor_weapons;
    wsInventory::GetTransferState().Clear();
    wsInventory::GetMapState().Clear();
    if (m_weapons) {
        if (m_weapons->IsInitialized()) m_weapons->CheckWeapons(false);
        else m_weapons->Initialize();
    }
    // Sent last, so the rules find the inventory states cleared and the list ready.
    if (GameDependentIface* rules = GameCore::gdiface) rules->OnEvent("PrepareWeaponPage", nullptr);
}

void gsWeaponSelection::StartLevel()
{
    if (SessionManager::IsMultiplayer()) return;
    GameStateManager* gsm = GameStateManager::GetInstance();
    if (!gsm) return;
    m_busy = true;
    tvk::ui::SetCurrentPage("loading");
    // The state to follow is named before the change to "LoadMap", which leads on to it.
    gsm->PrepareNextState("GameSPBase");
    gsm->ChangeState("LoadMap", true);
    m_busy = false;
}
