// Local obstacles: the template XML, the crossing lines of each shape, the properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphBuilder.h"
#include "ai/navigation/NavFindFixtures.h"
#include "platform/PathResolver.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

using Lines = AILocalObstacle::ConnectionList;

// Each test writes a small template XML into a temporary data root, points a new obstacle at it
// and checks what comes out: the shape, the animation entries and the crossing lines across the
// shape. UseTemplate does the writing and loading, LinesOf collects the lines, and the fixture's
// members hold the file root and caches both depend on. An obstacle takes its shape when its
// template is set, so the file has to exist by then. The last test carries a line on into a
// rebuilt path graph, where its two ends become linked points.
class LocalObstacleTest : public ::testing::Test {
protected:
    // Writes the template and points a new obstacle at it.
    void UseTemplate(AILocalObstacle& obstacle, const std::string& body, const char* name = "ai/obstacles/t.xml")
    {
        roots.data().write(name, "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
        // The file has just appeared under the root, so whatever the resolver remembers of that
        // root is dropped before setTemplate looks the name up. The order write, invalidate, set
        // matters.
        platform::PathResolver::Invalidate();
        obstacle.setTemplate(name);
    }
    Lines LinesOf(const AILocalObstacle& obstacle) const
    {
        // A fresh list per call, so a count taken from it belongs to this obstacle alone.
        Lines lines;
        obstacle.FillConnectionDesc(lines);
        return lines;
    }

    // Members are built in this order and destroyed in reverse, so the statics outlive the roots
    // and caches. Obstacles are locals of the test bodies and are gone before any of the three.
    ObjectStatics statics;
    FileRoots roots;
    ActorCachesScope caches;
};

TEST_F(LocalObstacleTest, ACylinderGetsAFanOfDiameters)
{
    // The fan has four lines at radius 0.5 as well as at 1, so a small cylinder does not fall
    // below four; radius 4 raises it to six.
    struct Case {
        const char* radius;
        int lines;
    } const cases[] = {{"1", 4}, {"4", 6}, {"0.5", 4}};
    int n = 0;
    for (const Case& c : cases) {
        AILocalObstacle obstacle;
        // Off the origin, so that lines left in local space would fail the checks below.
        obstacle.SetPosition(VECTOR3(10.0f, 1.0f, 20.0f));
        // Each round has its own file name, so no round can be answered by a template read in an
        // earlier one.
        UseTemplate(obstacle,
                    std::string("<animation type=\"pass\" category=\"jump\"/>\n<properties type=\"cylinder\" radius=\"") +
                        c.radius + "\" size_y=\"2\"/>\n",
                    ("ai/obstacles/c" + std::to_string(n++) + ".xml").c_str());
        ASSERT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_CYLINDER);
        const Lines lines = LinesOf(obstacle);
        ASSERT_EQ(lines.GetCount(), c.lines) << c.radius;
        // The first diameter lies along x: with radius 4 it runs from x = 14 to x = 6.
        const float r = obstacle.GetRadius();
        EXPECT_NEAR(lines[0].from.x, 10.0f + r, 1e-5f);
        EXPECT_NEAR(lines[0].to.x, 10.0f - r, 1e-5f);
        EXPECT_EQ(lines[0].animation, 0);
        // The second line is turned away from x, so its ends depend on the angle step. Its
        // midpoint does not: a diameter is halved by the centre, whatever its direction.
        const VECTOR3 middle = 0.5f * (lines[1].from + lines[1].to);
        EXPECT_NEAR(middle.x, 10.0f, 1e-5f);
        EXPECT_NEAR(middle.z, 20.0f, 1e-5f);
    }
}

TEST_F(LocalObstacleTest, ABoxCrossesAlongItsAxes)
{
    AILocalObstacle obstacle;
    obstacle.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    // The keywords are written in mixed case (BOX, all, Center) and must still be recognised.
    // Animation indices follow the order in the file: destroy is 0, pass_z is 1.
    UseTemplate(obstacle, "<animation type=\"destroy\" category=\"break\"/>\n"
                          "<animation type=\"pass_z\" category=\"climb\" physics=\"false\"/>\n"
                          "<properties type=\"BOX\" size_x=\"3\" size_y=\"1\" size_z=\"5\" pass_x=\"all\" "
                          "pass_z=\"Center\" destroyable=\"true\"/>\n");
    ASSERT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_BOX);
    EXPECT_EQ(obstacle.GetPassX(), AILocalObstacle::PASS_ALL);
    EXPECT_EQ(obstacle.GetPassZ(), AILocalObstacle::PASS_CENTER);
    EXPECT_FLOAT_EQ(obstacle.GetHSizeZ(), 2.5f);
    const Lines lines = LinesOf(obstacle);
    // Three lines for pass_x come first, then the single centre line for pass_z; the indices below
    // rely on that order.
    ASSERT_EQ(lines.GetCount(), 4);
    // The x lines are spread over the 5 m depth: 1 + trunc(5 / 2) = 3 lines, 5 / (3 + 1) = 1.25
    // apart, which leaves the same gap to each edge at -2.5 and 2.5.
    const float z[] = {-1.25f, 0.0f, 1.25f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lines[i].from.x, -1.5f);
        EXPECT_FLOAT_EQ(lines[i].to.x, 1.5f);
        EXPECT_FLOAT_EQ(lines[i].from.z, z[i]);
        EXPECT_FLOAT_EQ(lines[i].to.z, z[i]);
        EXPECT_EQ(lines[i].animation, AILocalObstacle::kNoAnimation) << "no pass_x animation";
    }
    EXPECT_FLOAT_EQ(lines[3].from.z, -2.5f);
    EXPECT_FLOAT_EQ(lines[3].to.z, 2.5f);
    EXPECT_EQ(lines[3].animation, 1);
    EXPECT_STREQ(obstacle.GetAnimationCategory(1), "climb");
    EXPECT_FALSE(obstacle.GetAnimationPhysics(1));
    // The destroy entry has no physics attribute, and physics is on unless the template turns it
    // off.
    EXPECT_TRUE(obstacle.GetAnimationPhysics(0));
    EXPECT_EQ(obstacle.FindAnimationByType(AILocalObstacle::ANIM_DESTROY), 0);
    EXPECT_EQ(obstacle.FindAnimationByType(AILocalObstacle::ANIM_PASS), -1);

    // The template's destroyable="true" is not enough by itself; the answer changes once the
    // object's own property is set too.
    EXPECT_FALSE(obstacle.getDestroyable()) << "the level has not said so";
    SetNavProperty(obstacle, "Destroyable", ORRIM_PROPERTY_BOOL, "true");
    EXPECT_TRUE(obstacle.getDestroyable());
}

TEST_F(LocalObstacleTest, SizesThatAreNotFiniteAndPositiveGiveNoShape)
{
    // Each body spoils one size and leaves the others at their defaults. NaN needs its own case
    // because it fails every ordered comparison, so a test for "zero or less" would let it
    // through. The boxes ask for pass_x lines, so an empty list comes from the refused shape and
    // not from a lack of passes.
    const char* const bodies[] = {
        "<properties type=\"Cylinder\" radius=\"nan\"/>",  "<properties type=\"Cylinder\" radius=\"-1\"/>",
        "<properties type=\"Cylinder\" radius=\"0\"/>",    "<properties type=\"Cylinder\" size_y=\"inf\"/>",
        "<properties type=\"Box\" size_x=\"0\" pass_x=\"All\"/>",
        "<properties type=\"Box\" size_z=\"-inf\" pass_x=\"All\"/>",
    };
    int n = 0;
    for (const char* body : bodies) {
        AILocalObstacle obstacle;
        UseTemplate(obstacle, body, ("ai/obstacles/bad" + std::to_string(n++) + ".xml").c_str());
        EXPECT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_NONE) << body;
        EXPECT_EQ(LinesOf(obstacle).GetCount(), 0) << body;
    }
}

TEST_F(LocalObstacleTest, AHugeTemplateGivesABoundedNumberOfLines)
{
    // These sizes are finite and positive, so the shape stands and the line count has to be
    // capped. By the usual rule a side of 3e9 would give about 1.5e9 lines, and 1e30 does not fit
    // an int at all.
    const char* const bodies[] = {
        "<properties type=\"Cylinder\" radius=\"1e30\"/>",
        "<properties type=\"Box\" size_x=\"3e9\" size_z=\"3e9\" pass_x=\"All\" pass_z=\"All\"/>",
    };
    int n = 0;
    for (const char* body : bodies) {
        AILocalObstacle obstacle;
        UseTemplate(obstacle, body, ("ai/obstacles/huge" + std::to_string(n++) + ".xml").c_str());
        ASSERT_NE(obstacle.GetType(), AILocalObstacle::TYPE_NONE) << body;
        const int count = LinesOf(obstacle).GetCount();
        EXPECT_GT(count, 0) << body;
        // The cap holds for each pass, and a box may have two: along x and along z.
        EXPECT_LE(count, 2 * AILocalObstacle::kMaxLinesPerPass) << body;
    }
}

TEST_F(LocalObstacleTest, EntriesAreAnsweredForAnyIndex)
{
    AILocalObstacle obstacle;
    // The one entry turns physics off, so the true expected for a bad index can't have been read
    // from it.
    UseTemplate(obstacle, "<animation type=\"pass\" category=\"jump\" physics=\"false\"/>\n");
    ASSERT_EQ(obstacle.GetAnimationsCount(), 1);
    // The index reaches the obstacle from a graph point's usage byte.
    for (int index : {1, 2, 254, 255, -1}) {
        EXPECT_EQ(obstacle.GetAnimationCategory(index), nullptr) << index;
        EXPECT_TRUE(obstacle.GetAnimationPhysics(index)) << index;
    }
}

TEST_F(LocalObstacleTest, MalformedTemplatesEndTheReading)
{
    // Elements are read in document order: the box is already known when the animation without a
    // type is met, and is dropped again.
    AILocalObstacle without_type;
    UseTemplate(without_type, "<properties type=\"Box\" pass_x=\"Center\"/>\n<animation category=\"x\"/>\n"
                              "<animation type=\"pass\" category=\"y\"/>\n", "ai/obstacles/m1.xml");
    EXPECT_EQ(without_type.GetType(), AILocalObstacle::TYPE_NONE) << "an animation without a type drops the shape";
    // The count covers both animation elements, though the second was never filled in. An index
    // below the count can therefore still have a null category, which callers have to expect.
    EXPECT_EQ(without_type.GetAnimationsCount(), 2);
    EXPECT_EQ(without_type.GetAnimationCategory(1), nullptr) << "the reading ended before it";

    AILocalObstacle without_category;
    UseTemplate(without_category, "<properties type=\"Box\" pass_x=\"Center\"/>\n<animation type=\"pass_x\"/>\n"
                                  "<animation type=\"pass\" category=\"y\"/>\n", "ai/obstacles/m2.xml");
    EXPECT_EQ(without_category.GetType(), AILocalObstacle::TYPE_BOX) << "a missing category keeps what was read";
    // The type is stored before the missing category stops the reading, so the entry can be found
    // by type while its category is null.
    EXPECT_EQ(without_category.FindAnimationByType(AILocalObstacle::ANIM_PASS_X), 0);
    EXPECT_EQ(without_category.GetAnimationCategory(0), nullptr);
    EXPECT_EQ(without_category.FindAnimationByType(AILocalObstacle::ANIM_PASS), -1);

    AILocalObstacle unknown_shape;
    UseTemplate(unknown_shape, "<properties type=\"Sphere\"/>\n", "ai/obstacles/m3.xml");
    EXPECT_EQ(unknown_shape.GetType(), AILocalObstacle::TYPE_NONE);
}

TEST_F(LocalObstacleTest, AMissingFileKeepsTheShapeAndNoPathClearsIt)
{
    AILocalObstacle obstacle;
    UseTemplate(obstacle, "<animation type=\"pass\" category=\"jump\"/>\n<properties type=\"Cylinder\" radius=\"3\"/>\n");
    ASSERT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_CYLINDER);
    // A failed load leaves the previous shape and radius in force, yet the new path is stored, so
    // the path and the shape no longer belong together.
    obstacle.setTemplate("ai/obstacles/missing.xml");
    EXPECT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_CYLINDER);
    EXPECT_EQ(obstacle.GetRadius(), 3.0f);
    EXPECT_STREQ(obstacle.getTemplate(), "ai\\obstacles\\missing.xml") << "kept as a normalised path";
    // An empty path resets the shape and puts the radius back to its default of 1.
    obstacle.setTemplate("");
    EXPECT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_NONE);
    EXPECT_EQ(obstacle.GetRadius(), 1.0f);
    EXPECT_EQ(obstacle.GetAnimationsCount(), 1) << "the animations stay";
}

TEST_F(LocalObstacleTest, TheTemplatePropertyParsesAndEnabledGatesUse)
{
    // Written directly and not through UseTemplate, because here the property has to do the
    // loading. The file name is lower case with forward slashes, while the property below uses
    // capitals and backslashes, so the lookup must bridge both.
    roots.data().write("ai/obstacles/log.xml",
                       "<?xml version=\"1.0\"?>\n<parameters><properties type=\"Box\" size_x=\"4\" pass_x=\"All\"/></parameters>");
    platform::PathResolver::Invalidate();
    AILocalObstacle obstacle;
    for (const char* name : {"Enabled", "Template XML", "Destroyable", "ClassMask"})
        EXPECT_TRUE(obstacle.hasProperty(baseString(name))) << name;
    SetNavProperty(obstacle, "Template XML", ORRIM_PROPERTY_STRING, "AI\\Obstacles\\Log.xml");
    EXPECT_EQ(obstacle.GetType(), AILocalObstacle::TYPE_BOX);
    // With no mask set by the level, all 32 class bits are on.
    EXPECT_EQ(obstacle.getClassMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(obstacle.getEnabled());
    SetNavProperty(obstacle, "Enabled", ORRIM_PROPERTY_BOOL, "false");
    EXPECT_FALSE(obstacle.getEnabled());
}

TEST_F(LocalObstacleTest, TheFuzzCorpusHoldsReadableTemplates)
{
    // Just the names are used from these; names, bodies and expected shapes are matched by index,
    // so the three arrays must keep the same order and length.
    const NamedInput seeds[] = {
        {"log.xml", {}}, {"cylinder.xml", {}}, {"no_category.xml", {}},
    };
    const std::string bodies[] = {
        "<animation type=\"pass_x\" category=\"vault\"/>\n<properties type=\"Box\" size_x=\"3\" size_y=\"0.6\" "
        "size_z=\"5\" pass_x=\"All\" pass_z=\"Center\" destroyable=\"true\"/>\n",
        "<animation type=\"pass\" category=\"jump\" physics=\"false\"/>\n<properties type=\"Cylinder\" radius=\"4\" "
        "size_y=\"1\"/>\n",
        "<properties type=\"Box\" pass_x=\"Center\"/>\n<animation type=\"pass_x\"/>\n",
    };
    const AILocalObstacle::EType shapes[] = {AILocalObstacle::TYPE_BOX, AILocalObstacle::TYPE_CYLINDER,
                                             AILocalObstacle::TYPE_BOX};
    for (size_t i = 0; i < 3; ++i) {
        // The same wrapping as in UseTemplate, so the seed's bytes equal the template the obstacle
        // loads below.
        const std::string text = "<?xml version=\"1.0\"?>\n<parameters>\n" + bodies[i] + "</parameters>\n";
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_EQ(SyncSeedFile("obstacle_template", seeds[i].name, bytes), bytes) << seeds[i].name;
        AILocalObstacle obstacle;
        UseTemplate(obstacle, bodies[i], ("ai/obstacles/seed" + std::to_string(i) + ".xml").c_str());
        EXPECT_EQ(obstacle.GetType(), shapes[i]) << seeds[i].name;
    }
}

TEST_F(LocalObstacleTest, TheWoodsLogCrossesAlongItsShortSide)
{
    // The file from the source tree is copied into the test's own root, so a change to the log's
    // size or passes there shows up here.
    roots.data().write("ai/obstacles/log.xml", ReadWholeFile(SourceDir() / "data/ai/obstacles/log.xml"));
    platform::PathResolver::Invalidate();
    AILocalObstacle log;
    log.setTemplate("ai\\obstacles\\log.xml");
    ASSERT_EQ(log.GetType(), AILocalObstacle::TYPE_BOX);
    EXPECT_EQ(log.GetPassX(), AILocalObstacle::PASS_ALL);
    const Lines lines = LinesOf(log);
    ASSERT_EQ(lines.GetCount(), 3) << "1 + trunc(5 / 2) lines across its length";
    EXPECT_EQ(lines[0].animation, 0);
    EXPECT_STREQ(log.GetAnimationCategory(0), "obstacle_step_over");
    EXPECT_FALSE(log.GetAnimationPhysics(0));
}

TEST_F(LocalObstacleTest, TheRebuildJoinsEachCrossingLineBothWays)
{
    AILocalObstacle obstacle;
    obstacle.SetPosition(VECTOR3(6.0f, 0.0f, 6.0f));
    UseTemplate(obstacle, "<animation type=\"pass_x\" category=\"vault\"/>\n"
                          "<properties type=\"Box\" size_x=\"2\" size_z=\"1\" pass_x=\"Center\"/>\n");
    // The id and the in-world flag are set before the rebuild, which is not handed the obstacle as
    // an argument. The id is also the key for finding its point in the graph afterwards.
    obstacle.SetID(500);
    obstacle.SetFlag(BaseObject::FLAG_IN_WORLD);

    // Declared after the obstacle and so destroyed before it: the graph's points keep a pointer to
    // the obstacle.
    AIPathGraph graph;
    AIPathFunctions functions;
    functions.SetPathGraph(&graph);
    // This is the spacing for the next build; it is read back as the current one after the
    // rebuild.
    functions.SetNewPathGraphSubdivision(0.25f);
    const AIPathBuildInput input = FlatBuildInput(12.0f);
    ASSERT_EQ(functions.RecreatePathgraph(input, true), 0);
    EXPECT_EQ(functions.GetPathGraphSubdivision(), 0.25f);
    int a = -1;
    ASSERT_TRUE(graph.FindObjectPoint(500, a));
    const AIGraphPoint& start = graph.GetPoint(a);
    // The box is 2 m wide around x = 6, so the line enters at 6 - 1 = 5 and leaves at 6 + 1 = 7.
    EXPECT_FLOAT_EQ(start.GetPosition().x, 5.0f);
    EXPECT_EQ(start.GetUsage(), 0) << "the pass_x entry";
    EXPECT_EQ(start.GetObjectA(), &obstacle);
    const int b = start.GetObjConnectedPoint();
    ASSERT_TRUE(graph.IsValidPoint(b));
    EXPECT_FLOAT_EQ(graph.GetPoint(b).GetPosition().x, 7.0f);
    // Each end names the other, so the crossing can be entered from both sides.
    EXPECT_EQ(graph.GetPoint(b).GetObjConnectedPoint(), a);

    // The setter returns nothing to check; a spacing this fine is refused by the rebuild itself,
    // with -1.
    functions.SetNewPathGraphSubdivision(0.09f);
    EXPECT_EQ(functions.RecreatePathgraph(input, true), -1);
}

}  // namespace
}  // namespace tvk::test
