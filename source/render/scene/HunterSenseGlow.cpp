// HunterSenseGlow.cpp: how strongly hunter sense shows, for the glow that only it reveals.
#include "render/Renderer.h"

// The hunter filter's layers (1 and 3 gate this glow) are kept with the post-filter parameters;
// until those are kept here, hunter sense never shows and such glow stays out of the lists.
float Renderer::GetHunterSenseGlowWeight() const { return 0.0f; }
