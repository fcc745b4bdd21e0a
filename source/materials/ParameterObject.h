// ParameterObject.h: what every material parameter object shares (`tvk::ParameterObject`): the
// reference to the material that owns it.
//
// The reference counts on the material like any other, but the material counts it in its base
// count, so parameter objects never keep their material alive. Moving an object to another
// material (`SetMaterial`) releases the old reference and takes the new one.
#pragma once

#include "files/SPtrReference.h"
#include "materials/ParameterTable.h"

class Material;

namespace tvk {

class ParameterObject {
public:
    explicit ParameterObject(const SPtrReference<Material>& material);
    virtual ~ParameterObject();
    ParameterObject(const ParameterObject&) = delete;
    ParameterObject& operator=(const ParameterObject&) = delete;

    // Writes the value of the named parameter (any case) into `out` (kParameterTextSize
    // characters); false for a name the class does not offer (or a text that does not fit).
    virtual bool GetParameter(const char* name, char* out) = 0;
    // Stores the value of the named parameter with the class's side effects; false for a name the
    // class does not offer.
    virtual bool SetParameter(const char* name, const char* value) = 0;

    void SetMaterial(const SPtrReference<Material>& material);
    Material* GetMaterial() const { return m_material.get(); }

    // The load group and flag of the owning material's texture requests; `passFlag` says whether
    // the class passes the material's asynchronous-load flag (else false).
    TextureRequest MaterialTextureRequest(bool passFlag) const;

private:
    SPtrReference<Material> m_material;
};

}  // namespace tvk
