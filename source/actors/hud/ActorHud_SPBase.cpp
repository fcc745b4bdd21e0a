/*
 * Picks the starting modules once the base constructor has run.
 */
#include "actors/hud/ActorHud_SPBase.h"

ActorHud_SPBase::ActorHud_SPBase(ActorProperties* properties) : ActorHud(properties)
{
    for (const char* shown : {"targets", "damage_bars", "crosshair", "objectives", "pda", "status_bar", "compass_bar",
                              "night_vision", "use_info", "game_log", "subtitles"})
        ShowModule(shown);
    // These three are hidden by name here, whatever the base left them as.
    for (const char* hidden : {"mp_timer", "mp_score", "mp_tables"}) HideModule(hidden);
    ShowModule("timer_area");
}
