// TableParameterObject.h: the base of every concrete material parameter class
// (`tvk::TableParameterObject`): `GetParameter` and `SetParameter` through the class's parameter
// table (ParameterTable.h), the value record, and the plain and copy construction rules.
//
// `Derived` provides `static ParamRows<Derived> Rows()`; `V` is its value record; `kPassFlag`
// says whether its texture requests carry the material's asynchronous-load flag.
#pragma once

#include "materials/ParameterTable.h"

namespace tvk {

template <class Derived, class Base, class V, bool kPassFlag>
class TableParameterObject : public Base {
public:
    using Values = V;

    using Base::Base;

    bool GetParameter(const char* name, char* out) override
    {
        return GetParameterByTable(self(), Derived::Rows(), name, out);
    }
    bool SetParameter(const char* name, const char* value) override
    {
        return SetParameterByTable(self(), Derived::Rows(), name, value);
    }

    Values& values() { return m_values; }
    const Values& values() const { return m_values; }
    TextureRequest GetTextureRequest() const { return this->MaterialTextureRequest(kPassFlag); }

protected:
    // Plain construction: the table's defaults (textures through their parameters).
    void ApplyDefaults() { ApplyParamDefaults(self(), Derived::Rows()); }
    // Copy construction: every value of the source, then its textures requested again.
    void CopyFrom(const Derived& source)
    {
        m_values = source.m_values;
        CopyParamTextures(self(), source, Derived::Rows());
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }

    Values m_values;
};

}  // namespace tvk
