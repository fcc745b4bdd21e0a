/*
 * Shows the three multiplayer modules by name after the base constructor.
 */
#include "actors/hud/ActorHud_MPBase.h"

ActorHud_MPBase::ActorHud_MPBase(ActorProperties* properties) : ActorHud(properties)
{
    for (const char* shown : {"mp_timer", "mp_score", "mp_tables"}) ShowModule(shown);
}
