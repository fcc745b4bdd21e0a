#include "core/SettingsTargets.h"

namespace tvk {

namespace {

SettingsTargets g_no_targets;
SettingsTargets* g_targets = nullptr;
const KeyNameTable* g_key_names = nullptr;

}  // namespace

void SetSettingsTargets(SettingsTargets* targets) { g_targets = targets; }
SettingsTargets& GetSettingsTargets() { return g_targets ? *g_targets : g_no_targets; }
void SetKeyNameTable(const KeyNameTable* table) { g_key_names = table; }
const KeyNameTable* GetKeyNameTable() { return g_key_names; }

}  // namespace tvk
