/*
 * Implements a light that carries a full-occlusion value and two texture references beside what
 * BaseLight holds. The constructor requests the default maps and declares three properties, whose
 * callbacks go through the same setters and getters as other code. Maps are set, declared and
 * reported by file name but held as texture pointers. Reaching objects is left to the ambient
 * slot, filled by AssignLightToObjects and cleared by RemoveLightFromObjects and the destructor.
 * Saving and loading must keep the same field order.
 */
#include "scene/AmbientLight.h"

#include <new>

#include "foundation/scStream.h"
#include "objects/OrrimProperty.h"
#include "scene/SceneTextures.h"
#include "script/ScriptBinding.h"

namespace {

// Declared ahead because the registry is built with this function's address while the body needs
// the registry.
void ReleaseAmbientLightProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_ambient_light_registry{&ReleaseAmbientLightProperty};
void ReleaseAmbientLightProperty(OrrimBaseProperty* property) { s_ambient_light_registry.Remove(property); }

// A void pointer carries no type, so the callbacks must be handed the address of the AmbientLight
// itself.
AmbientLight& AsAmbientLight(void* object) { return *static_cast<AmbientLight*>(object); }

}  // namespace

AmbientLight::AmbientLight()
{
    SetType(OT_AMBIENT_LIGHT);
    m_reflection_map = tvk::RequestSceneTexture(DEFAULT_REFLECTION_MAP);
    m_environment_map = tvk::RequestSceneTexture(DEFAULT_ENVIRONMENT_MAP);
    OrrimPropertyTable& table = GetPropertyTable();
    s_ambient_light_registry.Declare<float>(
        table, "Full Occlusion", ORRIM_PROPERTY_FLOAT, [](void* o, const float* v) { AsAmbientLight(o).SetFullOcclusion(*v); },
        [](void* o) { return AsAmbientLight(o).GetFullOcclusion(); });
    s_ambient_light_registry.Declare<baseString>(
        table, "Reflection Map", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { AsAmbientLight(o).SetReflectionMapFileName(*v); },
        [](void* o) { return AsAmbientLight(o).GetReflectionMapFileName(); });
    s_ambient_light_registry.Declare<baseString>(
        table, "Environment Map", ORRIM_PROPERTY_STRING,
        [](void* o, const baseString* v) { AsAmbientLight(o).SetEnvironmentMapFileName(*v); },
        [](void* o) { return AsAmbientLight(o).GetEnvironmentMapFileName(); });
}

AmbientLight::~AmbientLight() { AmbientLight::RemoveLightFromObjects(); }

// Gives null, not an exception, when the memory cannot be had.
BaseObject* AmbientLight::createNew() { return new (std::nothrow) AmbientLight(); }

void AmbientLight::AssignLightToObjects(bool) { AssignToSlot(Slot::Ambient); }

void AmbientLight::RemoveLightFromObjects() { ClearSlot(Slot::Ambient); }

void AmbientLight::SetReflectionMapFileName(const baseString& name)
{
    if (TEXTURE_STRUCT* map = tvk::RequestSceneTexture(name.c_str())) m_reflection_map = map;
}

void AmbientLight::SetEnvironmentMapFileName(const baseString& name)
{
    if (TEXTURE_STRUCT* map = tvk::RequestSceneTexture(name.c_str())) m_environment_map = map;
}

baseString AmbientLight::GetReflectionMapFileName() const { return baseString(tvk::SceneTextureName(m_reflection_map)); }

baseString AmbientLight::GetEnvironmentMapFileName() const { return baseString(tvk::SceneTextureName(m_environment_map)); }

bool AmbientLight::SaveState(scStream& stream)
{
    return BaseLight::SaveState(stream) && stream.WriteFloat(m_full_occlusion) &&
           tvk::SaveTextureReference(stream, m_reflection_map) && tvk::SaveTextureReference(stream, m_environment_map);
}

bool AmbientLight::LoadState(scStream& stream)
{
    // Reads in SaveState's order and stops at the first failure; fields read before it keep their
    // loaded values.
    return BaseLight::LoadState(stream) && stream.ReadFloat(m_full_occlusion) &&
           tvk::LoadTextureReference(stream, m_reflection_map) && tvk::LoadTextureReference(stream, m_environment_map);
}

void AmbientLight::DeclareScriptClass() { ScriptBinding<AmbientLight>::Register<BaseLight>("AmbientLight"); }
