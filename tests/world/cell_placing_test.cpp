// Placing an object found by the box search in a cell: the cell takes it, or its shadow, exactly
// when the box (swept along the shadow direction for the shadow) passes the cell's planes. A cell
// whose planes hold the faces of its box turns the boxes that miss that box away without the plane
// test, and one whose planes are just those faces takes the boxes that meet it without it: neither
// may change anything. The plane tests are kept here as the reference, over a seeded crowd around
// four cells: planes just on the box's faces, planes inside them (with a corner cut, or six planes
// with one face inside), and planes that reach beyond the box on one side; boxes with infinite or
// NaN corners included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "foundation/math/Clip.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/Cell.h"
#include "world/WorldClipper.h"

namespace {

using tvk::test::BoxMesh;
using tvk::test::MakePlane;

// A cell mesh whose hull is its box with one face moved by `shift` along its outward normal, and
// perhaps a slanted corner cut: outward, the planes keep more than the box on that side.
class ShiftedHullMesh : public BoxMesh {
public:
    ShiftedHullMesh(uint32_t id, const VECTOR3& min, const VECTOR3& max, float face_shift, bool corner_cut)
        : BoxMesh(id, min, max, ClipObject::MESH_FLAG_CELL), shift(face_shift), cut(corner_cut)
    {
    }
    void ComputeConvexHull(std::vector<PLANE>& planes) override
    {
        BoxMesh::ComputeConvexHull(planes);
        planes[1].d += shift;  // the face at max x: n = (-1, 0, 0)
        if (!cut) return;
        const BOUNDING_VOLUME& box = *GetBoundingVolume();
        const VECTOR3 n = Normalize(VECTOR3(-1.0f, 0.0f, -1.0f));
        planes.push_back(MakePlane(n, -mtDot(n, VECTOR3(box.max.x - 2.0f, 0.0f, box.max.z))));
    }
    float shift;
    bool cut;
};

}  // namespace

TEST(CellPlacing, ACellTakesWhatPassesItsPlanesWhateverItsBoxSays)
{
    tvk::test::ObjectStatics statics;
    WorldClipper clipper;
    const VECTOR3 direction = Normalize(VECTOR3(0.3f, -1.0f, 0.2f));
    clipper.SetShadowDirection(direction);
    const VECTOR3 low(0, 0, 0), high(20, 10, 20);
    BoxMesh faces(1, low, high, ClipObject::MESH_FLAG_CELL);
    ShiftedHullMesh inside(2, low, high, -1.5f, true);
    ShiftedHullMesh beyond(3, low, high, 4.0f, true);
    ShiftedHullMesh face_inside(4, low, high, -0.5f, false);
    std::vector<std::unique_ptr<BoxMesh>> crowd;
    // After the crowd, so that the cells go first.
    std::vector<std::unique_ptr<Cell>> cells;
    for (ClipObject* mesh : std::vector<ClipObject*>{&faces, &inside, &beyond, &face_inside}) cells.push_back(std::make_unique<Cell>(mesh, &clipper));

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-12.0f, 32.0f), size(0.01f, 4.0f), unit(0.0f, 1.0f);
    int taken = 0, turned_away = 0;
    for (uint32_t id = 100; id < 2100; ++id) {
        const VECTOR3 min(across(random), across(random) * 0.4f, across(random));
        BOUNDING_VOLUME box(min, min + VECTOR3(size(random), size(random), size(random)));
        // A few boxes with a corner out of range, on the axis that misses the cell or another one.
        const float odd = unit(random);
        if (odd < 0.02f) box.max.y = inf;
        else if (odd < 0.04f) box.min.z = -inf;
        else if (odd < 0.06f) box.max.x = nan;
        else if (odd < 0.08f) box.min.y = nan;
        crowd.push_back(std::make_unique<BoxMesh>(id, box.min, box.min + VECTOR3(1)));
        BoxMesh& object = *crowd.back();
        object.SetBoundingVolume(box);
        const VECTOR3 extrusion = direction * ((box.max.y - box.min.y + 3.0f) * 3.0f);
        for (const std::unique_ptr<Cell>& cell : cells) {
            SCOPED_TRACE(testing::Message() << "object " << id << " cell " << cell->GetOwnerID());
            const bool passes = !mtClipBoundingVolume(box, cell->GetPlanes(), cell->GetPlaneCount());
            const bool shadow_passes = !mtClipExtrudedBoundingVolume(box, extrusion, cell->GetPlanes(), cell->GetPlaneCount());
            cell->AssignObject(&object);
            cell->AssignShadowObject(&object);
            EXPECT_EQ(object.GetCellList().Find(cell.get()) >= 0, passes);
            EXPECT_EQ(object.GetShadowCellList().Find(cell.get()) >= 0, shadow_passes);
            (passes ? taken : turned_away) += 1;
        }
    }
    // The crowd reaches every side of the cells, and beyond the shifted face.
    EXPECT_GT(taken, 600);
    EXPECT_GT(turned_away, 1500);
    int beyond_box = 0;
    for (const ClipObjectData& entry : cells[2]->GetObjectList()) beyond_box += entry.volume->min.x > high.x ? 1 : 0;
    EXPECT_GT(beyond_box, 5) << "the planes reaching beyond the box took boxes that miss it";
}
