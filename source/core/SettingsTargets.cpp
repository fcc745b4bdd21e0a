/*
 * Holds one unowned pointer to the installed targets and falls back to a do-nothing instance while
 * it is null.
 */
#include "core/SettingsTargets.h"

namespace tvk {

namespace {

SettingsTargets g_no_targets;
SettingsTargets* g_targets = nullptr;

}  // namespace

void SetSettingsTargets(SettingsTargets* targets) { g_targets = targets; }
SettingsTargets& GetSettingsTargets() { return g_targets ? *g_targets : g_no_targets; }

}  // namespace tvk
