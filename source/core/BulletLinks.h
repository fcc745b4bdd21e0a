// BulletLinks.h: the game core's links to the bullets.
//
// - A level's bullets: `World::Initialize` makes every bullet template's pooled bullets in
//   advance (`wsBulletTemplate::PrepareBullets`); `World::Reset` destroys the pooled bullets on an
//   internal reset and every template otherwise. Both log one line per template. The pause
//   between two whiz sounds counts down with the world's frame.
// - What actors ask of the bullets that hit them (actors/ActorWeaponLink.h, unless a link is
//   installed already): the shooter, the firing weapon, the bullet type, whether it is
//   ballistic, its damage to bots and its template's category name; and what they ask of their
//   inventories and weapons (the same link): the inventory's life, the held item, the active
//   weapon's modes, shots, aim, hit marks and offsets, animated camera and first bullet, the
//   first-person view, and the accuracy of a listed weapon's template.
// - When the game core goes, every template goes with it.
//
// The game core installs the links when it is constructed and removes them when it goes.
#pragma once

namespace tvk {

void InstallBulletLinks();
void RemoveBulletLinks();

}  // namespace tvk
