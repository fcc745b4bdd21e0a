// HunterSenseGlow.cpp: how strongly hunter sense shows, for the glow that only it reveals.
#include "render/Renderer.h"

// Layers 1 and 3 of the hunter filter are the ones that reveal such glow.
float Renderer::GetHunterSenseGlowWeight() const { return m_post.hunterWeight[1] + m_post.hunterWeight[3]; }
