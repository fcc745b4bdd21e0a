// BaseObject: its three editable properties and their shared descriptors.
//
// The descriptors live in BaseObject's registry while at least one object holds them: the first
// object constructed creates them, every later one takes a reference, and the last table to let
// go removes the registry entry (the release hook) and deletes the descriptor.
#include "objects/BaseObject.h"
#include "objects/OrrimProperty.h"

namespace {

void ReleaseBaseObjectProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_base_object_registry{&ReleaseBaseObjectProperty};

void ReleaseBaseObjectProperty(OrrimBaseProperty* property) { s_base_object_registry.Remove(property); }

}  // namespace

void BaseObject::DeclareProperties()
{
    s_base_object_registry.Declare<uint32_t>(m_properties, "0 ExportPlatform", ORRIM_PROPERTY_U32, &SetExportPlatform,
                                 &GetExportPlatform);
    s_base_object_registry.Declare<baseString>(m_properties, "Authority Script", ORRIM_PROPERTY_STRING, &SetAuthorityScriptProperty,
                                   &GetAuthorityScriptProperty);
    s_base_object_registry.Declare<baseString>(m_properties, "Client Script", ORRIM_PROPERTY_STRING, &SetClientScriptProperty,
                                   &GetClientScriptProperty);
}

void BaseObject::SetExportPlatform(void* object, const uint32_t* value)
{
    static_cast<BaseObject*>(object)->SetExportFlags(*value & 0xFF);
}

uint32_t BaseObject::GetExportPlatform(void* object) { return static_cast<BaseObject*>(object)->GetExportFlags(); }

void BaseObject::SetAuthorityScriptProperty(void* object, const baseString* value)
{
    static_cast<BaseObject*>(object)->setAuthorityScriptFile(*value);
}

baseString BaseObject::GetAuthorityScriptProperty(void* object)
{
    return static_cast<BaseObject*>(object)->m_authority_script_file;
}

void BaseObject::SetClientScriptProperty(void* object, const baseString* value)
{
    static_cast<BaseObject*>(object)->setClientScriptFile(*value);
}

baseString BaseObject::GetClientScriptProperty(void* object)
{
    return static_cast<BaseObject*>(object)->m_client_script_file;
}
