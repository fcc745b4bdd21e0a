// ModuleBase.h: the render modules of materials (`ModuleBase`) and their registry: ids 0 to 4,
// "Transparency", "UV Transform", "Vertex Transform", "Glow", "Fur". A material holds at most one
// module of each type; a material file names a module by a section of its registered name.
#pragma once

#include "materials/ParameterObject.h"
#include "materials/ParameterRegistry.h"

class ModuleBase : public tvk::ParameterObject {
public:
    using Registry = tvk::ParameterRegistry<ModuleBase, SPtrReference<Material>, 5>;
    using Creator = Registry::Creator;
    using CopyCreator = Registry::CopyCreator;

    enum : uint8_t { TRANSPARENCY = 0, UV_TRANSFORM = 1, VERTEX_TRANSFORM = 2, GLOW = 3, FUR = 4 };

    using ParameterObject::ParameterObject;

    virtual uint8_t GetType() const = 0;
    const char* GetName() const { return GetModuleName(GetType()); }

    static void RegisterFactoryMethod(Creator creator, CopyCreator copy, const char* name, const uint8_t& id)
    {
        Registry::Register(creator, copy, name, id);
    }
    // A new module of the registered type; null for an id nothing is registered at.
    static ModuleBase* Create(uint8_t id, const SPtrReference<Material>& material)
    {
        Creator creator = Registry::GetCreator(id);
        return creator ? creator(material) : nullptr;
    }
    static ModuleBase* CreateCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        CopyCreator copy = source ? Registry::GetCopyCreator(source->GetType()) : nullptr;
        return copy ? copy(source, material) : nullptr;
    }
    static const char* GetModuleName(uint8_t id) { return Registry::GetName(id); }
    static int GetModulesCount() { return 5; }
    static void FillCallback(const char* const*& names, int& count) { Registry::Fill(names, count); }
    static void DeleteModuleList() { Registry::Delete(); }
};
