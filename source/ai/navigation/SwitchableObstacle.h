// SwitchableObstacle.h: a placed box that blocks or frees part of the path graph at run time
// (`AISwitchableObstacle`, object type 24).
//
// While active, every graph point inside the box is locked and two walls across it (the
// diagonals of its bottom face, dynamic edges of the graph) are enabled, so searches and line
// tests go around it; deactivating frees both. `Init` binds it to the graph when the path
// functions initialise; before that, switching it changes only its flag and fires its events.
// Main thread.
#pragma once

#include <vector>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

class AIPathGraph;
class scStream;

class AISwitchableObstacle : public TransformObject {
public:
    static constexpr float kDefaultHalfExtent = 1.0f;

    AISwitchableObstacle();
    ~AISwitchableObstacle() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AISwitchableObstacle"; }
    void Activate() override;
    void Deactivate() override;
    virtual bool IsActive() const { return m_active; }
    // A 32-bit 0, then the active flag in the stream's flag area; the transform is level data.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // Binds the obstacle to the graph: collects the points inside it, adds its two walls and, when
    // active, runs `Activate`. The AI manager's own binding comes with the AI manager.
    void Init(AIPathGraph* graph);
    bool IsPointIn(const VECTOR3& point) const;

    bool getObstacle() const { return m_active; }
    bool GetObstacle() const { return m_active; }
    void setObstacle(bool active) { m_active = active; }
    float GetHalfExtentX() const { return m_half_extents.x; }
    float GetHalfExtentY() const { return m_half_extents.y; }
    float GetHalfExtentZ() const { return m_half_extents.z; }
    void SetHalfExtentX(float value) { m_half_extents.x = value; }
    void SetHalfExtentY(float value) { m_half_extents.y = value; }
    void SetHalfExtentZ(float value) { m_half_extents.z = value; }
    void GetHalfExtent(VECTOR3& out) const { out = m_half_extents; }
    void GetBBox(VECTOR3& min, VECTOR3& max) const
    {
        min = m_box_min;
        max = m_box_max;
    }
    const MATRIX4& GetInverseTransform() const { return m_inverse_transform; }
    float GetBoundRadius() const { return m_bound_radius; }
    const std::vector<int>& GetLockedPoints() const { return m_locked_points; }
    int GetWall(int i) const { return m_walls[i & 1]; }

    // Declares the script class "AISwitchableObstacle" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareSwitchableProperties();
    // Locks or frees the points and switches the walls, on the bound graph only.
    void ApplyToGraph(bool active);

    AIPathGraph* m_graph = nullptr;
    VECTOR3 m_half_extents{kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent};
    bool m_active = true;
    MATRIX4 m_inverse_transform = MATRIX4::IdentityMatrix;
    float m_bound_radius = 0.0f;
    VECTOR3 m_box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 m_box_max{0.0f, 0.0f, 0.0f};
    std::vector<int> m_locked_points;
    int m_walls[2] = {-1, -1};
};
