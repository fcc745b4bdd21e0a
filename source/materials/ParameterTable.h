// ParameterTable.h: the table that describes the named parameters of one class of material
// parameter object, and the operations every such class shares through it.
//
// Each row names a parameter, its value form (ParameterText.h), its platform group, the field of
// the class's value record it reads and writes, its default and the side effect of a store. The
// class's `GetParameter`, `SetParameter`, plain construction and copy construction are all
// driven by its table, so the table is the one statement of what a class offers (and what its
// tests check).
//
// Texture parameters: a store keeps a copy of the name, then asks the texture manager for the
// texture (at once in the editor build, else queued in the owning material's load group, with
// the class's request flag); a texture that is returned replaces the held one and runs the row's
// side effect, one that is not leaves the held one in place.
//
// An owner class O provides: a nested `Values` record holding the fields; `Values& values()`;
// `TextureRequest GetTextureRequest() const`.
#pragma once

#include <strings.h>

#include <span>
#include <string>

#include "files/TextureManager.h"
#include "files/TextureStruct.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "foundation/math/Color.h"
#include "materials/ParameterText.h"

namespace tvk {

enum class ParamForm : uint8_t { Float, Int, Bool, Color, Mode, Texture };

// A texture parameter: the stored name and the texture the manager handed out (owned by it).
struct TextureParam {
    std::string name;
    TEXTURE_STRUCT* texture = nullptr;
};

// What a texture request of the owner carries: the material's load group and the request flag.
struct TextureRequest {
    uint32_t group = 0;
    bool flag = false;
};

// The texture level of materials' textures: they go with the level.
constexpr uint32_t kMaterialTextureLevel = 1;

template <class O>
struct ParamRow {
    using V = typename O::Values;

    const char* name = nullptr;
    ParamForm form = ParamForm::Float;
    ParamGroup group = ParamGroup::Any;
    // The field of the form (one of these is set).
    float V::*number = nullptr;
    int32_t V::*integer = nullptr;
    bool V::*flag = nullptr;
    COLOR V::*color = nullptr;
    TextureParam V::*texture = nullptr;
    // Defaults: `value` for float, int, bool (non-zero) and mode; `rgba` for colours; the file
    // name for textures.
    float value = 0.0f;
    COLOR rgba{1.0f, 1.0f, 1.0f, 1.0f};
    const char* file = nullptr;
    // Mode names.
    const char* const* modes = nullptr;
    int mode_count = 0;
    // Run after every store; for textures only when the manager returned a texture.
    void (*effect)(O&) = nullptr;
};

template <class O>
using ParamRows = std::span<const ParamRow<O>>;

// The row of that name (any case) whose group the saving platform allows; null otherwise.
template <class O>
const ParamRow<O>* FindParamRow(ParamRows<O> rows, const char* name)
{
    if (!name) return nullptr;
    for (const ParamRow<O>& row : rows)
        if (strcasecmp(row.name, name) == 0) return IsParamGroupAllowed(row.group) ? &row : nullptr;
    return nullptr;
}

// The texture of that name from the texture manager, as a material's parameter asks for it.
inline TEXTURE_STRUCT* RequestMaterialTexture(const char* name, const TextureRequest& request)
{
    TextureManager* textures = TextureManager::getInstance();
    if (!textures) return nullptr;
    if (g_is_editor_version) return textures->load(name, kMaterialTextureLevel, request.flag);
    return textures->loadAsync(name, kMaterialTextureLevel, request.group, request.flag);
}

template <class O>
bool GetParamRow(O& owner, const ParamRow<O>& row, char* out)
{
    auto& v = owner.values();
    switch (row.form) {
    case ParamForm::Float: return WriteParameterFloat(out, v.*row.number);
    case ParamForm::Int:
    case ParamForm::Mode: return WriteParameterInt(out, v.*row.integer);
    case ParamForm::Bool: return WriteParameterBool(out, v.*row.flag);
    case ParamForm::Color: return WriteParameterColor(out, v.*row.color);
    case ParamForm::Texture: return WriteParameterText(out, (v.*row.texture).name.c_str());
    }
    return false;
}

template <class O>
void SetParamRow(O& owner, const ParamRow<O>& row, const char* text)
{
    if (!text) text = "";
    auto& v = owner.values();
    switch (row.form) {
    case ParamForm::Float: v.*row.number = ParameterToFloat(text); break;
    case ParamForm::Int: v.*row.integer = ParameterToInt(text); break;
    case ParamForm::Mode: v.*row.integer = ParameterToMode(text, row.modes, row.mode_count); break;
    case ParamForm::Bool: v.*row.flag = ParameterToBool(text); break;
    case ParamForm::Color: ParameterToColorField(text, v.*row.color); break;
    case ParamForm::Texture: {
        TextureParam& texture = v.*row.texture;
        texture.name = text;
        TEXTURE_STRUCT* loaded = RequestMaterialTexture(text, owner.GetTextureRequest());
        if (!loaded) {
            if (*text && TextureManager::getInstance()) LOG("material: texture \"%s\" cannot be loaded", text);
            return;
        }
        texture.texture = loaded;
        break;
    }
    }
    if (row.effect) row.effect(owner);
}

template <class O>
bool GetParameterByTable(O& owner, ParamRows<O> rows, const char* name, char* out)
{
    const ParamRow<O>* row = FindParamRow(rows, name);
    return row && GetParamRow(owner, *row, out);
}

template <class O>
bool SetParameterByTable(O& owner, ParamRows<O> rows, const char* name, const char* value)
{
    const ParamRow<O>* row = FindParamRow(rows, name);
    if (!row) return false;
    SetParamRow(owner, *row, value);
    return true;
}

// The defaults of a plain construction: numbers stored directly, textures through the parameter
// (so that their side effects run), each only when the saving platform allows its group.
template <class O>
void ApplyParamDefaults(O& owner, ParamRows<O> rows)
{
    auto& v = owner.values();
    for (const ParamRow<O>& row : rows) {
        switch (row.form) {
        case ParamForm::Float: v.*row.number = row.value; break;
        case ParamForm::Int:
        case ParamForm::Mode: v.*row.integer = int32_t(row.value); break;
        case ParamForm::Bool: v.*row.flag = row.value != 0.0f; break;
        case ParamForm::Color: v.*row.color = row.rgba; break;
        case ParamForm::Texture: break;
        }
    }
    for (const ParamRow<O>& row : rows)
        if (row.form == ParamForm::Texture && IsParamGroupAllowed(row.group)) SetParamRow(owner, row, row.file);
}

// After the owner's values were copied from a source: every texture parameter starts with an
// empty name, then takes the default and the source's name through the parameter (requested
// again for the new material); one the saving platform filters keeps the copied texture with an
// empty name.
template <class O>
void CopyParamTextures(O& owner, const O& source, ParamRows<O> rows)
{
    auto& v = owner.values();
    const auto& s = const_cast<O&>(source).values();
    for (const ParamRow<O>& row : rows) {
        if (row.form != ParamForm::Texture) continue;
        (v.*row.texture).name.clear();
        if (!IsParamGroupAllowed(row.group)) continue;
        SetParamRow(owner, row, row.file);
        SetParamRow(owner, row, (s.*row.texture).name.c_str());
    }
}

// The current colour rule: intensity × r, g, b with alpha 1.
inline COLOR CurrentColor(float intensity, const COLOR& color)
{
    return COLOR(intensity * color.r, intensity * color.g, intensity * color.b, 1.0f);
}

}  // namespace tvk
