// PathCollision.h: a placed box that steers the editor's path-graph build (`AIPathCollision`,
// object type 76).
//
// Depending on its mode the ground under it is dropped from the graph, kept without the ground
// check, kept and checked like any other, or seeded at a density of its own. The game never reads
// it: only the rebuild gathers the volumes (`Init` then `ToBuildVolume`).
#pragma once

#include "ai/navigation/PathGraphBuilder.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

class AIPathCollision : public TransformObject {
public:
    enum EMode : uint32_t {
        AIPCM_KEEP = AIPathVolume::AIPCM_KEEP,
        AIPCM_EXCLUDE = AIPathVolume::AIPCM_EXCLUDE,
        AIPCM_DENSITY = AIPathVolume::AIPCM_DENSITY,
        AIPCM_INCLUDE = AIPathVolume::AIPCM_INCLUDE
    };
    static constexpr float kDefaultHalfExtent = 1.0f;

    AIPathCollision();
    AIPathCollision(const AIPathCollision&) = delete;
    AIPathCollision& operator=(const AIPathCollision&) = delete;
    ~AIPathCollision() override;

    static BaseObject* createNew();
    const char* getObjTypeName() override { return "AIPathCollision"; }

    // The derived fields from the base matrix: its inverse, the bounding radius (length of the
    // half-extent vector) and the world box of the eight corners.
    void Init();
    // The volume as the builder takes it (run `Init` first).
    AIPathVolume ToBuildVolume() const;

    void GetHalfExtent(VECTOR3& out) const { out = m_half_extents; }
    float GetHalfExtentX() const { return m_half_extents.x; }
    float GetHalfExtentY() const { return m_half_extents.y; }
    float GetHalfExtentZ() const { return m_half_extents.z; }
    void SetHalfExtentX(float value) { m_half_extents.x = value; }
    void SetHalfExtentY(float value) { m_half_extents.y = value; }
    void SetHalfExtentZ(float value) { m_half_extents.z = value; }
    EMode GetMode() const { return m_mode; }
    uint32_t getMode() const { return m_mode; }
    // Values past the last mode are kept as read: the builder treats them as no volume of its own.
    void SetMode(uint32_t mode) { m_mode = EMode(mode); }
    float GetDensity() const { return m_density; }
    void SetDensity(float density) { m_density = density; }
    float GetBoundRadius() const { return m_bound_radius; }
    void GetBBox(VECTOR3& min, VECTOR3& max) const
    {
        min = m_box_min;
        max = m_box_max;
    }
    const MATRIX4& GetInverseTransform() const { return m_inverse_transform; }

private:
    void DeclarePathCollisionProperties();

    VECTOR3 m_half_extents{kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent};
    EMode m_mode = AIPCM_EXCLUDE;
    MATRIX4 m_inverse_transform = MATRIX4::IdentityMatrix;
    float m_bound_radius = 0.0f;
    float m_density = 0.0f;
    VECTOR3 m_box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_box_max{0.0f, 0.0f, 0.0f};
};
