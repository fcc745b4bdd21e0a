/*
 * Pairs each material parameter class with its creators, name and type id in three constant
 * tables, and copies those rows into the registries of the PC shader, Wii shader and module
 * families. A small seam object passes the renderer's register and delete calls on to the two
 * functions that do this, so it must be installed before a renderer is made. Registering only
 * stores pointers; objects are made later through the stored creators.
 */
#include "materials/ParameterRegistrations.h"

#include "materials/ModuleBase.h"
#include "materials/ModuleGlowFur.h"
#include "materials/ModuleTransforms.h"
#include "materials/ModuleTransparency.h"
#include "materials/ShaderBase.h"
#include "materials/ShaderBaseWii.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderRefractionMirror.h"
#include "materials/ShaderTreesGrass.h"
#include "materials/ShaderXRAY.h"
#include "materials/ShadersWii.h"
#include "render/RenderSeams.h"

namespace tvk {
namespace {

template <class Base>
struct Registration {
    typename Base::Creator create;
    typename Base::CopyCreator copy;
    // The registry keeps this pointer and not a copy of the text, so the text must outlive it, as
    // a string literal does.
    const char* name;
    uint8_t id;
};

// Creators and id all come from C, so a row cannot pair one class's creator with another's id.
template <class C>
constexpr Registration<ShaderBase> Pc(const char* name)
{
    return {&C::CreateNew, &C::CreateNewCopy, name, C::TYPE};
}
template <class C>
constexpr Registration<ShaderBaseWii> Wii(const char* name)
{
    return {&C::CreateNew, &C::CreateNewCopy, name, C::TYPE};
}
template <class C>
constexpr Registration<ModuleBase> Module(const char* name)
{
    return {&C::CreateNew, &C::CreateNewCopy, name, C::TYPE};
}

const Registration<ShaderBase> kPcShaders[] = {
    Pc<ShaderPhong>("Phong"),           Pc<ShaderTrees>("Trees"),   Pc<ShaderGrass>("Grass"), Pc<ShaderLayer>("Layer"),
    Pc<ShaderRefraction>("Refraction"), Pc<ShaderMirror>("Mirror"), Pc<ShaderXRAY>("XRAY"),
};
const Registration<ShaderBaseWii> kWiiShaders[] = {
    Wii<ShaderPhongWii>("PhongWii"),
    Wii<ShaderLayerWii>("LayerWii"),
    Wii<ShaderXRAYWii>("XRAYWii"),
};
// The id, not the row order, decides the slot: ModuleTransparency has type 0 and lands at index 0.
const Registration<ModuleBase> kModules[] = {
    Module<ModuleTransparency>("Transparency"), Module<ModuleUVTransform>("UV Transform"),
    Module<ModuleVertexTransform>("Vertex Transform"), Module<ModuleGlow>("Glow"), Module<ModuleFur>("Fur"),
};

class ParameterClassRegistry final : public RenderClassRegistrySeam {
public:
    void RegisterClasses() override { RegisterParameterObjectTypes(); }
    void DeleteClasses() override { DeleteParameterObjectTypes(); }
};

// The seam keeps this object's address, so it has static lifetime.
ParameterClassRegistry s_registry;

}  // namespace

void RegisterParameterObjectTypes()
{
    for (const auto& r : kPcShaders) ShaderBase::RegisterFactoryMethod(r.create, r.copy, r.name, r.id);
    for (const auto& r : kWiiShaders) ShaderBaseWii::RegisterFactoryMethod(r.create, r.copy, r.name, r.id);
    for (const auto& r : kModules) ModuleBase::RegisterFactoryMethod(r.create, r.copy, r.name, r.id);
}

void DeleteParameterObjectTypes()
{
    ShaderBase::DeleteShaderList();
    ShaderBaseWii::DeleteShaderList();
    ModuleBase::DeleteModuleList();
}

void InstallParameterRegistrations() { RenderClassRegistrySeam::Install(&s_registry); }

}  // namespace tvk
