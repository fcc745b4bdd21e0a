/*
 * Keeps the counted link from a parameter object to its material and answers texture requests with
 * that material's load group and flag.
 */
#include "materials/ParameterObject.h"

#include "materials/Material.h"

namespace tvk {

ParameterObject::ParameterObject(const SPtrReference<Material>& material) : m_material(material) {}

ParameterObject::~ParameterObject() = default;

void ParameterObject::SetMaterial(const SPtrReference<Material>& material) { m_material = material; }

TextureRequest ParameterObject::MaterialTextureRequest(bool passFlag) const
{
    TextureRequest request;
    // With no material the defaults stand: group 0, flag false.
    if (Material* material = m_material.get()) {
        request.group = material->getLoadGroupId();
        request.flag = passFlag && material->GetAsyncLoadFlag();
    }
    return request;
}

}  // namespace tvk
