// Marks' edge cases: hit maps that are usable or not (a header promising more pixels than the file
// holds, no pixels, not greyscale), the zones a hit map keys by value, the hit map's cell at the
// edges of the mesh bounds and with flat bounds, zones read again over a hit map, the health of
// marks with and without mesh objects, and the order of zones a linear state asks for.
#include <gtest/gtest.h>

#include <stdexcept>

#include "files/XMLFileObject.h"
#include "gameplay/objects/TargetFixture.h"
#include "gameplay/objects/TargetXml.h"

namespace tvk::test {
namespace {

class TargetMarkTest : public ::testing::Test, public TargetWorld {
protected:
    // A target whose one mark uses the hit map; its zones name both a value and a mesh object.
    TargetPartMark& MarkWithHitMap(const std::string& name)
    {
        const std::string marks = "targets\\marks_" + name.substr(0, name.find('.')) + ".xml";
        Target* t = Add(true, "targets\\plate_handlers.xml", marks.c_str());
        if (t->GetHandlers().empty() || t->GetHandlers()[0]->GetMarks().empty()) throw std::runtime_error("no mark");
        return *t->GetHandlers()[0]->GetMarks()[0];
    }
};

TEST_F(TargetMarkTest, OnlyWholeGreyscaleImagesAreHitMaps)
{
    const struct {
        const char* file;
        bool usable;
    } cases[] = {{"whole.tga", true}, {"short.tga", false}, {"empty.tga", false}, {"colour.tga", false}, {"none.tga", false}};
    for (const auto& c : cases) {
        TargetPartMark& mark = MarkWithHitMap(c.file);
        EXPECT_EQ(mark.HasHitMap(), c.usable) << c.file;
        if (c.usable) {
            // Keyed by the value's low byte: 296 is 40 again, and the first zone of a key stays.
            ASSERT_EQ(mark.GetZonesByValue().size(), 1u);
            EXPECT_EQ(mark.GetZonesByValue().at(40).score, 5);
            EXPECT_TRUE(mark.GetZonesByName().empty());
        } else {
            EXPECT_TRUE(mark.GetZonesByValue().empty()) << c.file;
            EXPECT_EQ(mark.GetZonesByName().size(), 1u) << "keyed by mesh name instead: " << c.file;
        }
        int32_t column = -1, row = -1;
        mark.SetMeshBounds(0.0f, 0.0f, 2.0f, 1.0f);
        EXPECT_EQ(mark.HitMapCell(1.0f, 0.5f, column, row), c.usable) << c.file;
    }
    EXPECT_EQ(TargetPartMark::GetHitmapCount(), 1u) << "only the usable image is kept, once";
}

TEST_F(TargetMarkTest, HitMapCellsAtTheEdgesAndOfFlatBounds)
{
    TargetPartMark& mark = MarkWithHitMap("whole.tga");
    ASSERT_TRUE(mark.HasHitMap());
    int32_t column = -1, row = -1;
    EXPECT_FALSE(mark.HitMapCell(0.5f, 0.5f, column, row)) << "no bounds yet";
    const struct {
        float min_x, min_y, max_x, max_y, x, y;
        bool found;
        int32_t column, row;
    } cases[] = {
        {0, 0, 2, 1, 2.0f, 0.0f, true, 1, 1},   // u = 1, v = 0: the last column and row
        {0, 0, 2, 1, 0.0f, 1.0f, true, 0, 0},   // u = 0, v = 1
        {0, 0, 2, 1, 9.0f, -9.0f, true, 1, 1},  // outside: clamped
        {0, 0, 2, 1, 0.9f, 0.6f, true, 0, 0},
        {1, 0, 1, 1, 1.0f, 0.5f, false, 0, 0},  // no width
        {0, 2, 2, 2, 1.0f, 2.0f, false, 0, 0},  // no height
        {1000000, 1000000, -1000000, -1000000, 0, 0, false, 0, 0},  // a mesh without vertices
    };
    for (const auto& c : cases) {
        mark.SetMeshBounds(c.min_x, c.min_y, c.max_x, c.max_y);
        column = row = -1;
        ASSERT_EQ(mark.HitMapCell(c.x, c.y, column, row), c.found) << c.x << ", " << c.y;
        if (!c.found) continue;
        EXPECT_EQ(column, c.column) << c.x << ", " << c.y;
        EXPECT_EQ(row, c.row) << c.x << ", " << c.y;
    }
}

TEST_F(TargetMarkTest, HealthOfMarksWithAndWithoutMeshObjects)
{
    EXPECT_EQ(TargetPartMark::HealthOf(0, 0), 100) << "no objects to divide by";
    EXPECT_EQ(TargetPartMark::HealthOf(1, 2), 50);
    EXPECT_EQ(TargetPartMark::HealthOf(2, 3), 66);
    RecordedTarget* t = Add();
    TargetPartMark& mark = *t->GetHandlers()[0]->GetMarks()[0];
    mark.AdvanceTime(0.1f);
    EXPECT_EQ(mark.GetHealth(), 100) << "a mark without mesh";
}

TEST_F(TargetMarkTest, ALinearStateScoresTheHitOrderOnceItIsComplete)
{
    RecordedTarget* t = Add(true, "targets\\plate_handlers.xml", "targets\\order.xml");
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = *arm->GetMarks()[0];
    ASSERT_EQ(mark.GetHitOrder(), (std::vector<std::string>{"A", "B"}));
    arm->SetState(State(*t, "wait"), nullptr);
    // Hits that name no block count as zone "a" (name A): the order stops at B.
    Shoot(mark, nullptr);
    EXPECT_EQ(mark.GetHitOrderProgress(), 1);
    Shoot(mark, nullptr);
    EXPECT_EQ(mark.GetHitOrderProgress(), 0) << "A again where B was due";
    EXPECT_TRUE(rules.scores.empty());
    EXPECT_EQ(rules.accuracies.size(), 2u) << "each hit that found a zone reports its accuracy";
}

TEST_F(TargetMarkTest, ZonesByTheStruckBlockOrTheNearestTriangleOfTheMarksMesh)
{
    RecordedTarget* t = Add(true, "targets\\plate_handlers.xml", "targets\\mesh_marks.xml");
    MATRIX4 placement = MATRIX4::IdentityMatrix;
    placement.SetTranslation(VECTOR3(0.0f, 0.0f, 10.0f));
    t->SetCurrentMatrix(placement);
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = *arm->GetMarks()[0];
    ASSERT_NE(mark.GetMeshFile(), nullptr);
    ASSERT_NE(mark.GetPartRenderableObject(), nullptr);
    EXPECT_FALSE(mark.IsPart00Only()) << "two blocks";
    const struct {
        int32_t block;  // -1: none, the hit position decides
        VECTOR3 position;
        int32_t score;
    } cases[] = {
        {0, VECTOR3(5.0f, 0.1f, 10.0f), 5},   // the struck block wins over the position
        {1, VECTOR3(0.0f, 0.1f, 10.0f), 10},
        {-1, VECTOR3(5.0f, 0.1f, 10.0f), 10}, // nearest: the centre, moved with the target
        {-1, VECTOR3(0.2f, 0.1f, 10.0f), 5},
    };
    for (const auto& c : cases) {
        arm->SetState(State(*t, "wait"), nullptr);
        DamageInfo info;
        if (c.block >= 0) info.SetHitId1(c.block);
        info.SetHitPosition(c.position);
        info.SetDamage(1.0f);
        mark.PointHit(info, nullptr);
        ASSERT_FALSE(rules.scores.empty());
        EXPECT_EQ(rules.scores.back().score, c.score) << c.block << " at " << c.position.x;
        rules.scores.clear();
    }
    mark.AdvanceTime(0.1f);
    EXPECT_EQ(mark.GetHealth(), 0) << "no object named as a part";
}

// The hit map finds its zones through a table of the grey values: reading the zones again must
// replace the table, or a hit would still score by a zone that is gone.
TEST_F(TargetMarkTest, ZonesReadAgainReplaceTheHitMapsZones)
{
    files.write("targets/map_zones_changed.xml",
                "<?xml version=\"1.0\"?><m><target><hit_zones><hit_zone hitmap_value=\"0\" score=\"8\"/>"
                "</hit_zones></target></m>");
    files.write("targets/map_zones_other.xml",
                "<?xml version=\"1.0\"?><m><target><hit_zones><hit_zone hitmap_value=\"40\" score=\"6\"/>"
                "</hit_zones></target></m>");
    RecordedTarget* t = Add(true, "targets\\plate_handlers.xml", "targets\\flat_map.xml");
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = *arm->GetMarks()[0];
    ASSERT_TRUE(mark.HasHitMap());
    // Bounds so wide that every hit near the plate falls in the map's first cell (value 0).
    mark.SetMeshBounds(-10.0f, -1000.0f, 1000.0f, 10.0f);
    const struct {
        const char* zones;  // read again before the hit; null: as loaded
        bool scores;
        int32_t score;
    } cases[] = {
        {nullptr, true, 3},
        {"targets\\map_zones_changed.xml", true, 8},
        {"targets\\map_zones_other.xml", false, 0},
    };
    for (const auto& c : cases) {
        if (c.zones) {
            XMLFileObject file(c.zones, false);
            ASSERT_NE(file.GetXML(), nullptr) << c.zones;
            XMLElement* element = targets::NextChild(*file.GetXML(), "target");
            ASSERT_NE(element, nullptr);
            mark.LoadPart(element);
        }
        arm->SetState(State(*t, "wait"), nullptr);
        rules.scores.clear();
        Shoot(mark, nullptr);
        ASSERT_EQ(rules.scores.size(), c.scores ? 1u : 0u) << (c.zones ? c.zones : "as loaded");
        if (c.scores) {
            EXPECT_EQ(rules.scores.back().score, c.score) << (c.zones ? c.zones : "as loaded");
        }
    }
}

// The plate's quads lie flat (no extent in y): its bounds give the hit map no rows to look in.
TEST_F(TargetMarkTest, AHitMapOverFlatMeshBoundsFindsNoZone)
{
    RecordedTarget* t = Add(true, "targets\\plate_handlers.xml", "targets\\flat_map.xml");
    TargetPartHandler* arm = t->GetHandlers()[0];
    TargetPartMark& mark = *arm->GetMarks()[0];
    ASSERT_TRUE(mark.HasHitMap());
    arm->SetState(State(*t, "wait"), nullptr);
    Shoot(mark, nullptr);
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    ASSERT_TRUE(mark.GetMeshBounds(min_x, min_y, max_x, max_y)) << "computed on the first hit";
    EXPECT_FLOAT_EQ(min_x, -1.0f);
    EXPECT_FLOAT_EQ(max_x, 5.5f);
    EXPECT_EQ(min_y, max_y);
    EXPECT_TRUE(rules.accuracies.empty());
    EXPECT_TRUE(rules.scores.empty());
}

}  // namespace
}  // namespace tvk::test
