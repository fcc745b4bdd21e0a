/*
 * Keeps a derived fog colour in step with a base colour and an intensity, exposes the fog's
 * settings as named properties, and saves and loads them. The property setters, the methods behind
 * them and a watch on m_color lead to UpdateCurrentColor when the colour or the intensity changes.
 * LoadState goes another way: it writes the fields directly and takes the current colour from the
 * stream. The watch is keyed by the address of m_color, so the constructor sets it and the
 * destructor takes it off.
 */
#include "scene/Fog.h"

#include <new>

#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "scene/SceneTextures.h"
#include "script/ScriptColor.h"

namespace {

// Declared ahead because the registry is built with the hook's address and the hook in turn uses
// the registry.
void ReleaseFogProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_fog_registry{&ReleaseFogProperty};
void ReleaseFogProperty(OrrimBaseProperty* property) { s_fog_registry.Remove(property); }

Fog& AsFog(void* object) { return *static_cast<Fog*>(object); }

}  // namespace

Fog::Fog()
{
    SetType(OT_FOG);
    // m_current_color has no default of its own; from the default white and intensity 1 this gives
    // 0.666 in red, green and blue.
    UpdateCurrentColor();
    ScriptColor::Watch(&m_color, [](void* fog) { AsFog(fog).UpdateCurrentColor(); }, this);
    OrrimPropertyTable& table = GetPropertyTable();
    s_fog_registry.Declare<float>(
        table, "Intensity", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsFog(o).SetIntensity(*v); },
        [](void* o) { return AsFog(o).GetIntensity(); });
    s_fog_registry.Declare<COLOR>(
        table, "Color", ORRIM_PROPERTY_COLOR, [](void* o, const COLOR* v) { AsFog(o).SetColor(*v); },
        [](void* o) { return AsFog(o).GetColor(); });
    s_fog_registry.Declare<float>(
        table, "Max Fog", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsFog(o).SetMaxFog(*v); },
        [](void* o) { return AsFog(o).GetMaxFog(); });
    s_fog_registry.Declare<float>(
        table, "Range", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsFog(o).SetRange(*v); },
        [](void* o) { return AsFog(o).GetRange(); });
    s_fog_registry.Declare<float>(
        table, "PS2 Density", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsFog(o).SetPS2Density(*v); },
        [](void* o) { return AsFog(o).GetPS2Density(); });
    s_fog_registry.Declare<int32_t>(
        table, "Wii Fog Function", ORRIM_PROPERTY_INT, [](void* o, const int32_t* v) { AsFog(o).SetWiiFogFunction(*v); },
        [](void* o) { return AsFog(o).GetWiiFogFunction(); });
    s_fog_registry.Declare<bool>(
        table, "Clipping", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsFog(o).SetClipping(*v); },
        [](void* o) { return AsFog(o).GetClipping(); });
    s_fog_registry.Declare<bool>(
        table, "Use Fog Map", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsFog(o).SetUseFogMap(*v); },
        [](void* o) { return AsFog(o).GetUseFogMap(); });
    s_fog_registry.Declare<baseString>(
        table, "Fog Map", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { AsFog(o).SetFogMapFileName(*v); },
        [](void* o) { return AsFog(o).GetFogMapFileName(); });
}

// The watch holds a pointer to this fog, so it has to go before the fog does.
Fog::~Fog() { ScriptColor::Unwatch(&m_color); }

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
    // Intensity 2 with colour (0.5, 0.25, 1) gives scale 1.332 and current colour (0.666, 0.333,
    // 1.332); nothing is clamped here, and the base colour's alpha plays no part.
    const float scale = m_intensity * CURRENT_COLOR_FACTOR;
    m_current_color = COLOR(m_color.r * scale, m_color.g * scale, m_color.b * scale, 1.0f);
}

void Fog::SetFogMapFileName(const baseString& name)
{
    if (TEXTURE_STRUCT* map = tvk::RequestSceneTexture(name.c_str())) m_fog_map = map;
}

baseString Fog::GetFogMapFileName() const { return baseString(tvk::SceneTextureName(m_fog_map)); }

// LoadState reads in this same order: the base object, twelve floats, the Wii function, two flags,
// the texture reference. A field added to one must be added at the same place in the other.
bool Fog::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    for (float value : {m_intensity, m_color.r, m_color.g, m_color.b, m_color.a, m_current_color.r, m_current_color.g,
                        m_current_color.b, m_current_color.a, m_max_fog, m_range, m_ps2_density})
        if (!stream.WriteFloat(value)) return false;
    if (!stream.WriteDWord(uint32_t(m_wii_fog_function))) return false;
    stream.WriteFlag(m_clipping);
    stream.WriteFlag(m_use_fog_map);
    return tvk::SaveTextureReference(stream, m_fog_map);
}

bool Fog::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    for (float* value : {&m_intensity, &m_color.r, &m_color.g, &m_color.b, &m_color.a, &m_current_color.r,
                         &m_current_color.g, &m_current_color.b, &m_current_color.a, &m_max_fog, &m_range, &m_ps2_density})
        if (!stream.ReadFloat(*value)) return false;
    uint32_t function = 0;
    if (!stream.ReadDWord(function)) return false;
    // The signed value travels as its 32-bit pattern: -1 is written as 0xFFFFFFFF and comes back
    // as -1.
    m_wii_fog_function = int32_t(function);
    if (!stream.ReadFlag(m_clipping) || !stream.ReadFlag(m_use_fog_map)) return false;
    return tvk::LoadTextureReference(stream, m_fog_map);
}
