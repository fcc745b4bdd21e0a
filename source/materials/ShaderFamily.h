// ShaderFamily.h: the registry front that the PC and the Wii shader-parameter bases share
// (`tvk::ShaderFamily`): registration, creation by id and by copy, look-up by name.
#pragma once

#include "materials/ParameterObject.h"
#include "materials/ParameterRegistry.h"

namespace tvk {

template <class Base, int kTypes>
class ShaderFamily : public ParameterObject {
public:
    using ShaderType = uint8_t;
    using Registry = ParameterRegistry<Base, SPtrReference<Material>, kTypes>;
    using Creator = typename Registry::Creator;
    using CopyCreator = typename Registry::CopyCreator;
    static constexpr ShaderType kNoType = Registry::kNoType;

    using ParameterObject::ParameterObject;

    virtual ShaderType GetType() const = 0;
    // The registered name of this object's type.
    const char* GetName() const { return GetShaderName(GetType()); }

    static void RegisterFactoryMethod(Creator creator, CopyCreator copy, const char* name, const ShaderType& id)
    {
        Registry::Register(creator, copy, name, id);
    }
    // A new object of the registered type; null for an id nothing is registered at.
    static Base* Create(ShaderType id, const SPtrReference<Material>& material)
    {
        Creator creator = Registry::GetCreator(id);
        return creator ? creator(material) : nullptr;
    }
    // A copy of the source bound to the material; null for a null source or an unregistered type.
    static Base* CreateCopy(const Base* source, const SPtrReference<Material>& material)
    {
        CopyCreator copy = source ? Registry::GetCopyCreator(source->GetType()) : nullptr;
        return copy ? copy(source, material) : nullptr;
    }
    // The first id (ascending) whose name equals the text, letter case included; 255 when none.
    static ShaderType GetTypeByName(const char* name) { return Registry::FindExact(name); }
    // Null for an unregistered id.
    static const char* GetShaderName(ShaderType id) { return Registry::GetName(id); }
    static int GetShadersCount() { return kTypes; }
    static void FillCallback(const char* const*& names, int& count) { Registry::Fill(names, count); }
    static void DeleteShaderList() { Registry::Delete(); }
};

}  // namespace tvk
