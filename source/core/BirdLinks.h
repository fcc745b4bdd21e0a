// BirdLinks.h: the game core's link to the birds: the title's bird speed factor and its
// hunter-sense highlight list.
#pragma once

namespace tvk {

void InstallBirdLinks();
void RemoveBirdLinks();

}  // namespace tvk
