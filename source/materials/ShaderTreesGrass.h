// ShaderTreesGrass.h: the PC shader-parameter classes of vegetation: trees (`ShaderTrees`, type
// 1, "Trees") and grass blades (`ShaderGrass`, type 2, "Grass"): a diffuse map and ambient and
// diffuse colours each. A tree also names the material its PS2 version draws with ("PS2
// Material"), which it requests from the material manager and holds.
#pragma once

#include <string>

#include "materials/ShaderBase.h"
#include "materials/TableParameterObject.h"

// Shared by ShaderTrees and ShaderGrass, whose rows come from one template. A field added here
// appears in both classes, and a row added there is offered by both.
struct VegetationValues {
    tvk::TextureParam diffuse_map;
    COLOR ambient_color;
    COLOR diffuse_color;
};

class ShaderTrees final : public tvk::TableParameterObject<ShaderTrees, ShaderBase, VegetationValues, false> {
public:
    static constexpr ShaderType TYPE = 1;
    // This name has no row in the table, so GetParameter and SetParameter compare against it
    // themselves.
    static constexpr const char* kPs2MaterialParameter = "PS2 Material";
    // Requested by every new tree, so a tree whose parameter is never set still names a material.
    static constexpr const char* kDefaultPs2Material = "Materials\\common\\missing_material.mtl";

    explicit ShaderTrees(const SPtrReference<Material>& material);
    ShaderTrees(const ShaderTrees& source, const SPtrReference<Material>& material);
    ~ShaderTrees() override;

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderTrees(material); }
    // The source must be a non-null ShaderTrees, since the cast is unchecked. The copy also
    // requests the source's PS2 material by name, so copying a tree does more than copy values.
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderTrees(static_cast<const ShaderTrees&>(*source), material);
    }
    static tvk::ParamRows<ShaderTrees> Rows();
    ShaderType GetType() const override { return TYPE; }
    bool GetParameter(const char* name, char* out) override;
    // Returns true for the PS2 material whatever the request yields; other names get the base's
    // answer.
    bool SetParameter(const char* name, const char* value) override;

    TEXTURE_STRUCT* GetDiffuseMap() const { return values().diffuse_map.texture; }
    const COLOR& GetAmbientColor() const { return values().ambient_color; }
    const COLOR& GetDiffuseColor() const { return values().diffuse_color; }
    // Returns a reference object of its own, so the caller's hold is separate from the tree's.
    SPtrReference<Material> GetPS2Material() const;

private:
    // The one place that should change the two members below after construction, because it keeps
    // them in step.
    void SetPs2Material(const char* name);

    // The name as it was last set. It is kept beside the reference so that the parameter can be
    // read back even when no material is held.
    std::string m_ps2_material_name;
    SPtrReference<Material> m_ps2_material;
};

class ShaderGrass final : public tvk::TableParameterObject<ShaderGrass, ShaderBase, VegetationValues, false> {
public:
    static constexpr ShaderType TYPE = 2;

    explicit ShaderGrass(const SPtrReference<Material>& material);
    ShaderGrass(const ShaderGrass& source, const SPtrReference<Material>& material);

    static ShaderBase* CreateNew(const SPtrReference<Material>& material) { return new ShaderGrass(material); }
    // Accepts only a non-null ShaderGrass, type 2; a ShaderTrees does not fit, although both store
    // VegetationValues.
    static ShaderBase* CreateNewCopy(const ShaderBase* source, const SPtrReference<Material>& material)
    {
        return new ShaderGrass(static_cast<const ShaderGrass&>(*source), material);
    }
    static tvk::ParamRows<ShaderGrass> Rows();
    ShaderType GetType() const override { return TYPE; }

    TEXTURE_STRUCT* GetDiffuseMap() const { return values().diffuse_map.texture; }
    const COLOR& GetAmbientColor() const { return values().ambient_color; }
    const COLOR& GetDiffuseColor() const { return values().diffuse_color; }
};
