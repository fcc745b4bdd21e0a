// ModuleTransforms.h: the render modules that animate a material: its texture coordinates
// (`ModuleUVTransform`, type 1, "UV Transform": rotate, shift or scale at a speed) and its
// vertices (`ModuleVertexTransform`, type 2, "Vertex Transform": a wave of a speed and an
// amplitude). The renderer evaluates them with the world's time and loads the results into
// vertex-shader constants.
#pragma once

#include "foundation/math/Vector.h"
#include "materials/ModuleBase.h"
#include "materials/TableParameterObject.h"

struct UVTransformValues {
    int32_t transform_mode = 0;
    float param_u = 0.0f;
    float param_v = 0.0f;
    float speed = 0.0f;
};

class ModuleUVTransform final
    : public tvk::TableParameterObject<ModuleUVTransform, ModuleBase, UVTransformValues, false> {
public:
    static constexpr uint8_t TYPE = UV_TRANSFORM;
    enum Mode : int32_t { MODE_NONE = 0, MODE_ROTATE = 1, MODE_SHIFT = 2, MODE_SCALE = 3 };
    // Texture coordinates arrive in units of 1/2048.
    static constexpr float kCoordinateScale = 0.00048828125f;

    explicit ModuleUVTransform(const SPtrReference<Material>& material);
    ModuleUVTransform(const ModuleUVTransform& source, const SPtrReference<Material>& material);

    static ModuleBase* CreateNew(const SPtrReference<Material>& material) { return new ModuleUVTransform(material); }
    static ModuleBase* CreateNewCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        return new ModuleUVTransform(static_cast<const ModuleUVTransform&>(*source), material);
    }
    static tvk::ParamRows<ModuleUVTransform> Rows();
    uint8_t GetType() const override { return TYPE; }

    // The two rows of the affine transform u' = row0.x u + row0.y v + row0.w, v' = row1.x u +
    // row1.y v + row1.w at time t (seconds), every step in single precision; a mode outside 0 to
    // 3 leaves both rows untouched.
    void GetUVTransform(float time, VECTOR4& row0, VECTOR4& row1) const;
};

struct VertexTransformValues {
    float speed = 0.0f;
    float amplitude = 0.0f;
};

class ModuleVertexTransform final
    : public tvk::TableParameterObject<ModuleVertexTransform, ModuleBase, VertexTransformValues, false> {
public:
    static constexpr uint8_t TYPE = VERTEX_TRANSFORM;

    explicit ModuleVertexTransform(const SPtrReference<Material>& material);
    ModuleVertexTransform(const ModuleVertexTransform& source, const SPtrReference<Material>& material);

    static ModuleBase* CreateNew(const SPtrReference<Material>& material) { return new ModuleVertexTransform(material); }
    static ModuleBase* CreateNewCopy(const ModuleBase* source, const SPtrReference<Material>& material)
    {
        return new ModuleVertexTransform(static_cast<const ModuleVertexTransform&>(*source), material);
    }
    static tvk::ParamRows<ModuleVertexTransform> Rows();
    uint8_t GetType() const override { return TYPE; }

    // (speed × t, amplitude × 0.00001, 2t, 0.02).
    void GetVertexTransform(float time, VECTOR4& result) const;
};
