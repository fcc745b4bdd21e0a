// ObjectivesHud.h: what the actor HUD reads of the objectives (through the actors' host and the
// HUD's host, which the game core answers from here) and the observer that passes every change on
// to the local players' HUDs.
//
// Main thread.
#pragma once

#include "actors/ActorGameHost.h"

class BaseObject;

namespace tvk {

// The active objectives in display order, then the last completed one; at most `max` written, the
// whole list's length answered.
int32_t ListHudObjectives(ActorGameHost::HudObjective* out, int32_t max);
// Lowers the manager's one-shot flags.
void ClearHudObjectiveFlags();
// The primary objective's target; null without one.
BaseObject* PrimaryObjectiveTarget();
// The active objectives' targets and live sub-targets in display order, at most `max`.
int32_t ActiveObjectiveTargets(BaseObject** out, int32_t max);

// Registers (removes) the manager's observer that tells the local players' HUDs of each change.
void InstallObjectivesHudObserver();
void RemoveObjectivesHudObserver();

}  // namespace tvk
