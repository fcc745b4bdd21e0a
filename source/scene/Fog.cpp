#include "scene/Fog.h"

#include <new>

Fog::Fog()
{
    SetType(OT_FOG);
    UpdateCurrentColor();
}

BaseObject* Fog::createNew() { return new (std::nothrow) Fog(); }

void Fog::SetColor(const COLOR& color)
{
    m_color = color;
    UpdateCurrentColor();
}

void Fog::SetIntensity(float intensity)
{
    m_intensity = intensity;
    UpdateCurrentColor();
}

void Fog::UpdateCurrentColor()
{
    const float scale = m_intensity * CURRENT_COLOR_FACTOR;
    m_current_color = COLOR(m_color.r * scale, m_color.g * scale, m_color.b * scale, 1.0f);
}
