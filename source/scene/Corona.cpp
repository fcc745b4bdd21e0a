/*
 * Keeps a corona's settings and the colours derived from them. Properties reach the object by name
 * through its setters, and a colour or intensity setter recomputes the matching current colour at
 * once, so readers never compute it. Script writes that go straight into a colour field are caught
 * by a watch set in the constructor and removed in the destructor. Saving and loading share one
 * fixed field order, and a successful load clears the renderer's results.
 */
#include "scene/Corona.h"

#include <new>

#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "scene/SceneTextures.h"
#include "script/ScriptColor.h"

namespace {

// Declared ahead because the registry takes this function's address while the function's body uses
// the registry.
void ReleaseCoronaProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_corona_registry{&ReleaseCoronaProperty};
void ReleaseCoronaProperty(OrrimBaseProperty* property) { s_corona_registry.Remove(property); }

// A cast from void* adjusts nothing, so the pointer must have been stored as a Corona*. With two
// base classes, the address of one of them may differ from the object's own.
Corona& AsCorona(void* object) { return *static_cast<Corona*>(object); }

// An environment corona's volume: the whole level.
constexpr float kEnvironmentExtent = 1e7f;

}  // namespace

Corona::Corona()
    : m_texture(tvk::RequestSceneTexture(DEFAULT_TEXTURE)), m_wii_texture(tvk::RequestSceneTexture(DEFAULT_WII_TEXTURE))
{
    SetType(OT_CORONA);
    // Both current colours are derived before use. The defaults give 0.666 per channel here and 1
    // for the Wii colour.
    UpdateCurrentColor();
    UpdateCurrentWiiColor();
    // A script's write through the colour view bypasses SetColor, so the watch does the
    // recomputing. It is keyed by the field's address.
    ScriptColor::Watch(&m_color, [](void* corona) { AsCorona(corona).UpdateCurrentColor(); }, this);
    ScriptColor::Watch(&m_wii_color, [](void* corona) { AsCorona(corona).UpdateCurrentWiiColor(); }, this);
    OrrimPropertyTable& table = GetPropertyTable();
    // Values go through the setters, not into the fields, so that setting "Intensity" or "Color"
    // also refreshes the current colour.
    s_corona_registry.Declare<float>(
        table, "Intensity", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCorona(o).SetIntensity(*v); },
        [](void* o) { return AsCorona(o).GetIntensity(); });
    s_corona_registry.Declare<COLOR>(
        table, "Color", ORRIM_PROPERTY_COLOR, [](void* o, const COLOR* v) { AsCorona(o).SetColor(*v); },
        [](void* o) { return AsCorona(o).GetColor(); });
    s_corona_registry.Declare<float>(
        table, "Size", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCorona(o).SetSize(*v); },
        [](void* o) { return AsCorona(o).GetSize(); });
    s_corona_registry.Declare<float>(
        table, "Offset", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCorona(o).SetOffset(*v); },
        [](void* o) { return AsCorona(o).GetOffset(); });
    s_corona_registry.Declare<bool>(
        table, "Environment", ORRIM_PROPERTY_BOOL, [](void* o, const bool* v) { AsCorona(o).SetEnvironment(*v); },
        [](void* o) { return AsCorona(o).GetEnvironment(); });
    s_corona_registry.Declare<baseString>(
        table, "Texture", ORRIM_PROPERTY_STRING, [](void* o, const baseString* v) { AsCorona(o).SetTextureFileName(*v); },
        [](void* o) { return AsCorona(o).GetTextureFileName(); });
    s_corona_registry.Declare<float>(
        table, "Wii Intensity", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsCorona(o).SetWiiIntensity(*v); },
        [](void* o) { return AsCorona(o).GetWiiIntensity(); });
    s_corona_registry.Declare<COLOR>(
        table, "Wii Color", ORRIM_PROPERTY_COLOR, [](void* o, const COLOR* v) { AsCorona(o).SetWiiColor(*v); },
        [](void* o) { return AsCorona(o).GetWiiColor(); });
    s_corona_registry.Declare<baseString>(
        table, "Wii Texture", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { AsCorona(o).SetWiiTextureFileName(*v); },
        [](void* o) { return AsCorona(o).GetWiiTextureFileName(); });
}

Corona::~Corona()
{
    // The watches hold this object's address and must go before the object does.
    ScriptColor::Unwatch(&m_color);
    ScriptColor::Unwatch(&m_wii_color);
}

// Answers null when memory runs out, instead of throwing.
BaseObject* Corona::createNew() { return new (std::nothrow) Corona(); }

BOUNDING_VOLUME* Corona::GetBoundingVolume()
{
    if (!m_environment) return nullptr;
    // The base's box serves as storage and is overwritten on each call, so the corona's own
    // position plays no part in the result.
    BOUNDING_VOLUME* box = ClipObject::GetBoundingVolume();
    *box = BOUNDING_VOLUME(VECTOR3(-kEnvironmentExtent), VECTOR3(kEnvironmentExtent));
    return box;
}

void Corona::SetIntensity(float intensity)
{
    m_intensity = intensity;
    UpdateCurrentColor();
}

void Corona::SetColor(const COLOR& color)
{
    m_color = color;
    UpdateCurrentColor();
}

void Corona::UpdateCurrentColor()
{
    // Red 0.5 at intensity 2 gives 0.5 x 2 x 0.666 = 0.666. Nothing is clamped, so a strong
    // intensity can pass 1, and the alpha of the set colour is ignored.
    const float scale = m_intensity * CURRENT_COLOR_FACTOR;
    m_current_color = COLOR(m_color.r * scale, m_color.g * scale, m_color.b * scale, 1.0f);
}

void Corona::SetWiiIntensity(float intensity)
{
    m_wii_intensity = intensity;
    UpdateCurrentWiiColor();
}

void Corona::SetWiiColor(const COLOR& color)
{
    m_wii_color = color;
    UpdateCurrentWiiColor();
}

void Corona::UpdateCurrentWiiColor()
{
    // No factor here: red 0.5 at intensity 2 gives 1.
    m_current_wii_color = COLOR(m_wii_color.r * m_wii_intensity, m_wii_color.g * m_wii_intensity,
                                m_wii_color.b * m_wii_intensity, 1.0f);
}

void Corona::SetTextureFileName(const baseString& name)
{
    // On null the old texture stays, so the name read back can differ from the one just set.
    if (TEXTURE_STRUCT* texture = tvk::RequestSceneTexture(name.c_str())) m_texture = texture;
}

baseString Corona::GetTextureFileName() const { return baseString(tvk::SceneTextureName(m_texture)); }

void Corona::SetWiiTextureFileName(const baseString& name)
{
    if (TEXTURE_STRUCT* texture = tvk::RequestSceneTexture(name.c_str())) m_wii_texture = texture;
}

baseString Corona::GetWiiTextureFileName() const { return baseString(tvk::SceneTextureName(m_wii_texture)); }

void Corona::ResetRenderRecords()
{
    m_render_position = VECTOR3(0.0f);
    m_render_size = VECTOR2(0.0f, 0.0f);
    ResetOcclusionRecords();
}

bool Corona::SaveState(scStream& stream)
{
    if (!ClipObject::SaveState(stream)) return false;
    // This order is the stored format, and LoadState must list the same fields in the same order.
    // The Wii settings are not among them.
    for (float value : {m_intensity, m_color.r, m_color.g, m_color.b, m_color.a, m_current_color.r, m_current_color.g,
                        m_current_color.b, m_current_color.a, m_size, m_offset})
        if (!stream.WriteFloat(value)) return false;
    stream.WriteFlag(m_environment);
    return tvk::SaveTextureReference(stream, m_texture);
}

bool Corona::LoadState(scStream& stream)
{
    if (!ClipObject::LoadState(stream)) return false;
    // Read straight into the fields: a failure part way leaves the earlier ones already replaced.
    // The current colour comes from the stream and is not recomputed.
    for (float* value : {&m_intensity, &m_color.r, &m_color.g, &m_color.b, &m_color.a, &m_current_color.r,
                         &m_current_color.g, &m_current_color.b, &m_current_color.a, &m_size, &m_offset})
        if (!stream.ReadFloat(*value)) return false;
    if (!stream.ReadFlag(m_environment) || !tvk::LoadTextureReference(stream, m_texture)) return false;
    // Positions and occlusion results measured before the load do not describe the loaded corona.
    ResetRenderRecords();
    return true;
}
