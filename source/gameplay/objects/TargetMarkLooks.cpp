// How a shooting mark looks: paper holes, colour schemes and the tint of its materials.
#include <cmath>
#include <cstring>
#include <functional>
#include <strings.h>

#include "anim/MeshFile.h"
#include "base/Log.h"
#include "files/MaterialManager.h"
#include "files/TextureStruct.h"
#include "gameplay/objects/TargetPartMark.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsBullet.h"
#include "weapons/wsItem.h"

namespace target_looks {

// The property set that makes a mark paper.
constexpr const char* kPaperPropertySet = "target_paper";
// The name of a mark's private, tinted material copies.
constexpr const char* kTintedMaterial = "color_set";
// Target materials load with the level of target meshes (category 1).
constexpr Resource::Category kMaterialCategory = 1;
// The shader type for which `GetShader()` is cast to `ShaderPhong` below. The type has to be
// checked before each cast, since the cast itself checks nothing.
constexpr uint8_t kStandardShader = 0;

// visit(renderable, block, material) for every block with a material of every renderable object
// of the part, as many blocks as its mesh file has mesh objects; a visit answering false ends the
// walk, and so does the function's answer.
bool ForEachBlockMaterial(TargetPart& part,
                          const std::function<bool(RenderableObject&, int32_t, SPtrReference<Material>&)>& visit)
{
    MeshFile* mesh = part.GetMeshFile();
    asAbstractAnimableObject* animable = part.GetAnimableObject();
    // A part without a mesh or animable object counts as a completed walk, so `ReplaceMaterials`
    // still records its scheme for it.
    if (!mesh || !animable) return true;
    asAbstractAnimableObject::RenderableList list;
    animable->GetRenderableObjects(list);
    for (RenderableObject* renderable : list) {
        // The smaller count keeps i valid for the mesh file as well as for the renderable object.
        const int32_t blocks = std::min(mesh->GetMeshCount(), renderable->GetRenderBlockCount());
        for (int32_t i = 0; i < blocks; ++i) {
            // This handle is local: a visitor that assigns to it does not change the block, and
            // has to call `ReplaceMaterial` for that.
            SPtrReference<Material> material = renderable->GetMaterial(i, true);
            if (!material.isNull() && !visit(*renderable, i, material)) return false;
        }
    }
    return true;
}

// A pixel column or row of a texture coordinate: non-numbers give none, and positions far outside
// the texture stay just outside it (a hole centred there reaches nothing).
bool PixelOf(float value, int32_t size, int32_t& out)
{
    if (!std::isfinite(value)) return false;
    const float t = std::trunc(value);
    // For a size of 64, 63.9 gives 63, 1000 gives 65 and -7 gives -2. The 3 x 3 default hole
    // around 65 or -2 ends one pixel short of the texture. The cut also comes before the
    // conversion, as a float outside the integer's range must not be converted.
    out = t < -2.0f ? -2 : (t > float(size + 1) ? size + 1 : int32_t(t));
    return true;
}

// The item type of the weapon that fired the damage's bullet; false for other sources.
bool FiringItemType(const DamageInfo& info, int32_t& type)
{
    BaseObject* source = info.GetSource();
    // Null is passed along the chain, so a missing source, a source that is no bullet and a weapon
    // that is no `wsItem` all end at the one test below, with `type` left untouched.
    auto* bullet = source && source->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(source) : nullptr;
    auto* weapon = bullet ? dynamic_cast<wsItem*>(bullet->GetFiringWeapon()) : nullptr;
    if (!weapon) return false;
    type = int32_t(weapon->GetItemType());
    return true;
}

COLOR Times(const COLOR& a, const COLOR& b) { return COLOR(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

}  // namespace target_looks

namespace looks = target_looks;

// ---- Holes

bool TargetPartMark::TakeHoleTexture(int32_t width, int32_t height)
{
    // DXT1 keeps whole 4 x 4 blocks: other sizes have no buffer to write holes into.
    if (tvk::holes::BufferBytes(width, height) == 0) return false;
    int32_t id = -1;
    uint8_t* pixels = tvk::HoleTextureStore::Get().Create(id, width, height);
    // `m_holes` is assigned after this test, so a failed attempt leaves the mark as it was and
    // `MakeAlphaDecal` can try again on the next hit.
    if (!pixels || id < 0) return false;
    m_holes = tvk::HoleTexture{pixels, id, width, height};
    tvk::holes::Clear(m_holes);
    return true;
}

// Gives the mark a hole texture as large as its diffuse map, judged by the material of block 0
// alone. Any missing piece on the way (mesh, block, paper property set, standard shader, diffuse
// map) ends the attempt quietly, and callers find out through `m_holes.Exists()`.
void TargetPartMark::InitializePaperTarget()
{
    MeshFile* mesh = GetMeshFile();
    asAbstractAnimableObject* animable = GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    if (!mesh || mesh->GetMeshCount() <= 0 || !renderable || renderable->GetRenderBlockCount() <= 0) return;
    SPtrReference<Material> material = renderable->GetMaterial(0, true);
    if (material.isNull()) return;
    SPtrReference<MaterialProperties> properties = material->GetMaterialProperties();
    if (properties.isNull() || strcasecmp(properties->GetName(), looks::kPaperPropertySet) != 0) return;
    ComputeTargetMinMax();
    if (material->GetShaderType() != looks::kStandardShader || !material->GetShader()) return;
    const TEXTURE_STRUCT* texture = static_cast<ShaderPhong*>(material->GetShader())->GetDiffuseMap();
    if (!texture) return;
    TakeHoleTexture(int32_t(texture->width), int32_t(texture->height));
}

// Turns a hit into a hole: the texture is made on the first hit that needs it, the hit position is
// mapped to a pixel through the mesh bounds, the hole is written into the buffer and the buffer is
// uploaded. A hit that cannot be mapped changes no pixel and skips the upload.
void TargetPartMark::MakeAlphaDecal(DamageInfo& info)
{
    if (!m_holes.Exists()) InitializePaperTarget();
    if (!m_holes.Exists()) return;
    VECTOR3 local;
    float width = 0.0f, height = 0.0f;
    if (!MeshSpaceHitPosition(info.GetHitPosition(), local) || !UsableBounds(width, height)) return;
    // Position as a fraction of the bounds: with min_x = -0.5 and width 1, a hit at x = 0.25 has u
    // = 0.75, which is column 96 of 128.
    const float u = (local.x - m_mesh_bounds->min_x) / width;
    const float v = (local.y - m_mesh_bounds->min_y) / height;
    int32_t column = 0, row = 0;
    // Rows count downwards while mesh y counts upwards, hence 1 - v: a hit on the top edge (v = 1)
    // falls in row 0.
    if (!looks::PixelOf(float(m_holes.width) * u, m_holes.width, column) ||
        !looks::PixelOf((1.0f - v) * float(m_holes.height), m_holes.height, row))
        return;
    int32_t type = 0;
    float size = 0.0f;
    TGAInfoStruct decal;
    asAbstractAnimableObject* animable = GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    SPtrReference<Material> material =
        renderable && renderable->GetRenderBlockCount() > 0 ? renderable->GetMaterial(0, true) : SPtrReference<Material>();
    SPtrReference<MaterialProperties> properties =
        material.isNull() ? SPtrReference<MaterialProperties>() : material->GetMaterialProperties();
    // The order matters: `FiringItemType` fills in `type`, which the decal lookup after it reads.
    // Damage from anything but a bullet fired by a `wsItem`, or a lookup that finds no decal, gets
    // the default hole.
    if (looks::FiringItemType(info, type) && !properties.isNull() &&
        properties->GetRandomAlphaDecal(uint32_t(type), size, decal)) {
        WriteAlphaDecal(column, row, size, decal);
        LOG("target mark of '%s': a hole of %.3f at texel %d %d, hit at %.3f %.3f %.3f", GetTargetName(), size, column,
            row, info.GetHitPosition().x, info.GetHitPosition().y, info.GetHitPosition().z);
    } else {
        WriteDefaultAlpha(column, row);
        LOG("target mark of '%s': the default hole at texel %d %d, hit at %.3f %.3f %.3f", GetTargetName(), column, row,
            info.GetHitPosition().x, info.GetHitPosition().y, info.GetHitPosition().z);
    }
    // Shared by both branches, since either one has changed the buffer in memory alone.
    tvk::HoleTextureStore::Get().Update(m_holes.id, 0, 0, m_holes.width, m_holes.height);
}

void TargetPartMark::WriteAlpha(int32_t x, int32_t y) { tvk::holes::WritePixel(m_holes, x, y); }

void TargetPartMark::WriteDefaultAlpha(int32_t x, int32_t y) { tvk::holes::WriteDefault(m_holes, x, y); }

void TargetPartMark::WriteAlphaDecal(int32_t x, int32_t y, float size, TGAInfoStruct& decal)
{
    float width = 0.0f, height = 0.0f;
    // `WriteDecal` divides by both bounds, so without usable ones nothing is written.
    if (!UsableBounds(width, height)) return;
    tvk::holes::WriteDecal(m_holes, x, y, size, width, height, decal);
}

// ---- Colour schemes

bool TargetPartMark::SchemeMaterialName(const char* file, const char* scheme, const char* object, std::string& out)
{
    if (!file || !scheme) return false;
    // What follows "_zone" in the object's name is appended to the scheme: "body_zone2" gives the
    // suffix "2", and a name without "_zone" gives none.
    const char* zone = object ? std::strstr(object, "_zone") : nullptr;
    const std::string suffix = zone ? zone + std::strlen("_zone") : "";
    const std::string name = file;
    const size_t variant = name.find("_x");
    if (variant != std::string::npos) {
        // The file already names a variant, so everything after the first "_x" is exchanged:
        // "paper_xred.mtl" with scheme "blue" and suffix "2" becomes "paper_xblue2.mtl".
        out = name.substr(0, variant + 2) + scheme + suffix + ".mtl";
        return true;
    }
    const size_t dot = name.find('.');
    // Without a variant the name is cut at its first dot, so "paper.mtl" becomes
    // "paper_xblue2.mtl". A name with no dot, or with nothing before it, cannot be built on.
    if (dot == std::string::npos || dot == 0) return false;
    out = name.substr(0, dot) + "_x" + scheme + suffix + ".mtl";
    return true;
}

void TargetPartMark::ReplaceMaterials(const baseString& scheme)
{
    // An empty scheme keeps the mesh's own materials and the recorded profile.
    if (scheme.empty()) return;
    MeshFile* mesh = GetMeshFile();
    MaterialManager* materials = MaterialManager::getInstance();
    // The visitor uses `mesh` without a test because the walk calls it only after finding the same
    // mesh file present.
    const bool whole = looks::ForEachBlockMaterial(*this, [&](RenderableObject& renderable, int32_t i,
                                                              SPtrReference<Material>& old) {
        std::string name;
        if (!SchemeMaterialName(old->GetFileName(), scheme.c_str(), mesh->GetObjectName(renderable.GetOriginalIndex(i)),
                                name))
            return false;
        SPtrReference<Material> replacement =
            materials ? materials->load(name.c_str(), looks::kMaterialCategory) : SPtrReference<Material>();
        // A scheme material that does not load leaves the old one on the block and the walk goes
        // on.
        if (!replacement.isNull()) renderable.ReplaceMaterial(old.get(), replacement);
        return true;
    });
    // Recorded only when a name could be formed for each visited block. If the walk stopped early,
    // the blocks before that point keep their new materials but the profile stays as it was.
    if (whole) m_color_profile = scheme;
}

void TargetPartMark::CreateMesh(const char* mesh, const baseString& colourScheme)
{
    if (!LoadMesh(mesh)) return;
    // The materials are exchanged on renderable objects, which exist only once this call has built
    // them.
    BuildMeshObjects(nullptr);
    ReplaceMaterials(colourScheme);
}

// ---- Tint

void TargetPartMark::SetColor(const COLOR& colour)
{
    MaterialManager* materials = MaterialManager::getInstance();
    looks::ForEachBlockMaterial(*this, [&](RenderableObject& renderable, int32_t, SPtrReference<Material>& material) {
        // The file name serves as the sign that a block already has its private copy. The first
        // tint makes that copy, so that colouring this mark does not colour other users of the
        // loaded material; later tints reuse it.
        if (std::strcmp(material->GetFileName(), looks::kTintedMaterial) != 0) {
            SPtrReference<Material> copy = materials ? materials->createCopy(material) : SPtrReference<Material>();
            // Without a copy the block is skipped rather than tinting the shared material.
            if (copy.isNull()) return true;
            copy->SetFileName(looks::kTintedMaterial);
            if (material->GetShaderType() == looks::kStandardShader && material->GetShader()) {
                const auto& phong = *static_cast<ShaderPhong*>(material->GetShader());
                // The untinted colours are saved once, on copying. Later tints multiply these and
                // not the current values, so tinting by 0.5 twice gives 0.5 and not 0.25, and
                // white brings the original colours back.
                m_base_diffuse = phong.GetDiffuseColor();
                m_base_emissive = phong.GetEmissiveColor();
            }
            // Has to come before the handle is pointed at the copy, because the block's old
            // material is looked up by that pointer.
            renderable.ReplaceMaterial(material.get(), copy);
            material = copy;
        }
        material->SetParameterColor("DiffuseColor", looks::Times(m_base_diffuse, colour));
        material->SetParameterColor("EmissiveColor", looks::Times(m_base_emissive, colour));
        return true;
    });
}
