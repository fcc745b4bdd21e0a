/*
 * Implements the tree and grass parameter classes on one shared table of a diffuse map and two
 * colours. ShaderTrees adds a parameter outside that table, the PS2 material, and catches its name
 * before passing other names to the base. Its text and its material reference change together in
 * SetPs2Material, which both constructors and SetParameter use.
 */
#include "materials/ShaderTreesGrass.h"

#include <strings.h>

#include "files/MaterialManager.h"
#include "materials/ShaderLighting.h"

using tvk::ParamForm;
using V = VegetationValues;

namespace {

// The rows of both vegetation classes.
template <class O>
tvk::ParamRows<O> VegetationRows()
{
    // Each instantiation has its own static table, since the row type depends on the owner class.
    static const tvk::ParamRow<O> rows[] = {
        {.name = "DiffuseMap", .form = ParamForm::Texture, .texture = &V::diffuse_map, .file = tvk::kDefaultWhiteTexture},
        {.name = "AmbientColor", .form = ParamForm::Color, .color = &V::ambient_color},
        {.name = "DiffuseColor", .form = ParamForm::Color, .color = &V::diffuse_color},
    };
    return rows;
}

}  // namespace

tvk::ParamRows<ShaderTrees> ShaderTrees::Rows() { return VegetationRows<ShaderTrees>(); }

ShaderTrees::ShaderTrees(const SPtrReference<Material>& material) : TableParameterObject(material)
{
    ApplyDefaults();
    SetPs2Material(kDefaultPs2Material);
}

ShaderTrees::ShaderTrees(const ShaderTrees& source, const SPtrReference<Material>& material)
    : TableParameterObject(material), m_ps2_material(source.m_ps2_material)
{
    CopyFrom(source);
    // Each call replaces both name and reference, so the source's name has to come last for the
    // copy to end with it.
    SetPs2Material(kDefaultPs2Material);
    SetPs2Material(source.m_ps2_material_name.c_str());
}

ShaderTrees::~ShaderTrees() = default;

bool ShaderTrees::GetParameter(const char* name, char* out)
{
    // The name matches without regard to case, and a null name goes on to the base. The answer is
    // the stored text, whether or not a material is held.
    if (name && strcasecmp(name, kPs2MaterialParameter) == 0) return tvk::WriteParameterText(out, m_ps2_material_name.c_str());
    return TableParameterObject::GetParameter(name, out);
}

bool ShaderTrees::SetParameter(const char* name, const char* value)
{
    if (name && strcasecmp(name, kPs2MaterialParameter) == 0) {
        SetPs2Material(value);
        return true;
    }
    return TableParameterObject::SetParameter(name, value);
}

SPtrReference<Material> ShaderTrees::GetPS2Material() const { return m_ps2_material; }

void ShaderTrees::SetPs2Material(const char* name)
{
    // Assigning a null pointer to a std::string is undefined, so null becomes an empty name.
    m_ps2_material_name = name ? name : "";
    MaterialManager* materials = MaterialManager::getInstance();
    if (!materials) {
        // Without a manager the new name is kept, but the old material is dropped so the two
        // cannot disagree.
        m_ps2_material.reset();
        return;
    }
    // The editor uses load; otherwise loadAsync gets the request, with the group of this shader's
    // texture request.
    m_ps2_material = g_is_editor_version
                         ? materials->load(m_ps2_material_name.c_str(), 0)
                         : materials->loadAsync(m_ps2_material_name.c_str(), 0, GetTextureRequest().group);
}

tvk::ParamRows<ShaderGrass> ShaderGrass::Rows() { return VegetationRows<ShaderGrass>(); }

ShaderGrass::ShaderGrass(const SPtrReference<Material>& material) : TableParameterObject(material) { ApplyDefaults(); }

ShaderGrass::ShaderGrass(const ShaderGrass& source, const SPtrReference<Material>& material)
    : TableParameterObject(material)
{
    CopyFrom(source);
}
