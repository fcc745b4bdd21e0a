// MaterialTable.cpp: the rows of the frame's material table and the registration that gives each
// material met in a frame its order number.
#include "render/scene/MaterialTable.h"

#include <cmath>

#include "materials/GrassCollection.h"
#include "materials/Material.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"

namespace tvk::material_row {

// Packs the lighting values of materials into rows of bytes and numbers the materials and grass
// collections met in a frame. Registration stores the row number on the object, writes the row
// that the order counter points at, and only then advances the counter. Materials are registered
// once per frame, while grass collections are numbered on every call but write their rows only on
// request. Floats become bytes by rounding and keeping the low eight bits, so scaled values have
// to stay within 0 to 255.
uint8_t Byte(float value) { return uint8_t(uint32_t(int64_t(std::lround(value)))); }

// Bytes are stored blue first and alpha is dropped: the colour (1, 0.5, 0) at a scale of 20
// becomes 0, 10, 20.
void StoreColor(uint8_t* row, uint32_t at, const COLOR& color, float scale)
{
    row[at] = Byte(color.b * scale);
    row[at + 1] = Byte(color.g * scale);
    row[at + 2] = Byte(color.r * scale);
}

}  // namespace tvk::material_row

namespace {

// Colours of the lighting terms are stored x 20 (so up to 12.75), reflection and emission x 255,
// powers x 5, the rim leaking and reflection Fresnel x 255.
constexpr float kLightScale = 20.0f, kUnitScale = 255.0f, kPowerScale = 5.0f;
// The specular power of surfaces without specular terms.
constexpr uint8_t kPlainPower = 5;

// Phong and Layer share their lighting fields.
template <class Values>
void WriteLitRow(uint8_t* row, const Values& v)
{
    using namespace tvk::material_row;
    StoreColor(row, kDiffuse, v.current_diffuse_color, kLightScale);
    StoreColor(row, kAmbient, v.current_ambient_color, kLightScale);
    row[kRimLeaking] = Byte(v.reen_specular_leaking * kUnitScale);
    StoreColor(row, kRimSpecular, v.current_reen_specular_color, kLightScale);
    // At this scale a power of 10 is stored as 50, and 51 is the largest that fits in the byte.
    row[kRimPower] = Byte(v.reen_specular_power * kPowerScale);
    StoreColor(row, kSpecular, v.current_specular_color, kLightScale);
    row[kSpecularPower] = Byte(v.specular_power * kPowerScale);
    StoreColor(row, kReflection, v.current_reflection_color, kUnitScale);
    row[kReflectionFresnel] = Byte(v.reflection_fresnel * kUnitScale);
    StoreColor(row, kEmissive, v.current_emissive_color, kUnitScale);
}

void WriteVegetationRow(uint8_t* row, const COLOR& diffuse, const COLOR& ambient)
{
    using namespace tvk::material_row;
    StoreColor(row, kDiffuse, diffuse, kLightScale);
    StoreColor(row, kAmbient, ambient, kLightScale);
    // Rows outlive the frame and may hold another material's values, so the terms vegetation lacks
    // are written explicitly.
    row[kRimLeaking] = 0;
    row[kRimSpecular] = row[kRimSpecular + 1] = row[kRimSpecular + 2] = 0;
    // The plain power byte of 5 stands for a power of 1 at the power scale.
    row[kRimPower] = kPlainPower;
    row[kSpecular] = row[kSpecular + 1] = row[kSpecular + 2] = 0;
    row[kSpecularPower] = kPlainPower;
    // Clears everything from the reflection colour to the end of the emissive colour, including
    // whatever the row layout puts between them.
    for (uint32_t b = kReflection; b < kEmissive + 3; ++b) row[b] = 0;
}

}  // namespace

void Renderer::SetNormalMaterial(ShaderPhong* shader)
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    // Writes at the current counter, so the call has to come before the counter advances. A null
    // shader leaves the row as it was.
    if (shader) WriteLitRow(table.Row(table.orderCounter), shader->values());
}

void Renderer::SetNormalMaterial(ShaderLayer* shader)
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    if (shader) WriteLitRow(table.Row(table.orderCounter), shader->values());
}

void Renderer::SetNormalMaterial(ShaderGrass* shader)
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    if (shader) WriteVegetationRow(table.Row(table.orderCounter), shader->GetDiffuseColor(), shader->GetAmbientColor());
}

void Renderer::SetNormalMaterial(ShaderTrees* shader)
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    if (shader) WriteVegetationRow(table.Row(table.orderCounter), shader->GetDiffuseColor(), shader->GetAmbientColor());
}

void Renderer::SetNormalMaterial(GrassCollection* collection)
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    if (collection)
        WriteVegetationRow(table.Row(table.orderCounter), collection->GetNGDiffuseColor(), collection->GetNGAmbientColor());
}

void Renderer::RegisterGrassCollections()
{
    tvk::MaterialTable& table = GetSceneLists().materials;
    // The rows stay in the table from frame to frame: they are written again only on request.
    const bool write = GrassCollection::GetUpdateTexture();
    // The request is read before it is cleared, so one request rewrites the rows of all
    // collections once.
    GrassCollection::SetUpdateTexture(false);
    for (int32_t i = 0; i < GrassCollection::GetCollectionCount(); ++i) {
        GrassCollection* collection = GrassCollection::GetCollection(i);
        // Null entries take no number, so the collections after them move up.
        if (!collection) continue;
        if (table.orderCounter >= tvk::MaterialTable::kRows) ++table.sharedRows;
        // Numbers are given even when no row is written. The kept rows fit only while each
        // collection gets the same number as when they were written, so the starting counter and
        // the collection order must not change without an update request.
        collection->SetOrderNumber(tvk::MaterialTable::RowOf(table.orderCounter));
        if (write) SetNormalMaterial(collection);
        ++table.orderCounter;
    }
}

bool Renderer::RegisterNormalMaterial(Material* material)
{
    // Several blocks can share a material; the frame number makes the second and later calls in a
    // frame answer false without using another row.
    if (!material || material->GetFraneNumber() == m_frameCounter) return false;
    tvk::MaterialTable& table = GetSceneLists().materials;
    material->SetFrameNumber(m_frameCounter);
    // Past the last row the counter runs on, but materials share that row.
    if (table.orderCounter >= tvk::MaterialTable::kRows) ++table.sharedRows;
    material->SetOrderNumber(tvk::MaterialTable::RowOf(table.orderCounter));
    ShaderBase* shader = material->GetShader();
    // A material without a shader, or of a type not listed, still takes a number and advances the
    // counter, but its row keeps its old bytes.
    switch (shader ? material->GetShaderType() : 0xFF) {
    case tvk::ST_PHONG:
        SetNormalMaterial(static_cast<ShaderPhong*>(shader));
        break;
    case tvk::ST_TREES:
        SetNormalMaterial(static_cast<ShaderTrees*>(shader));
        break;
    case tvk::ST_GRASS:
        SetNormalMaterial(static_cast<ShaderGrass*>(shader));
        break;
    case tvk::ST_LAYER:
        SetNormalMaterial(static_cast<ShaderLayer*>(shader));
        break;
    default:
        break;
    }
    ++table.orderCounter;
    return true;
}

void Renderer::ResetMaterialOrder() { GetSceneLists().materials.ResetOrder(); }

// This and the getters below read m_sceneLists directly and answer 0 or null while there are no
// scene lists.
uint32_t Renderer::GetMaterialOrder() const { return m_sceneLists ? m_sceneLists->materials.orderCounter : 0; }

uint32_t Renderer::GetMaterialRowCount() const { return m_sceneLists ? m_sceneLists->materials.RowCount() : 0; }

// The pointer refers to the table's own storage, so it must not be kept beyond the life of the
// scene lists.
const uint8_t* Renderer::GetMaterialRows() const { return m_sceneLists ? m_sceneLists->materials.rows.data() : nullptr; }

uint32_t Renderer::GetStatsSharedMaterialRows() const { return m_sceneLists ? m_sceneLists->materials.sharedRows : 0; }
