// The statements of splines, their points and track objects in level descriptions: a level
// written from them loads back with the same points, handles, lines and key points, and each
// malformed statement is refused with its line.
#include <gtest/gtest.h>

#include <string>

#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "scene/EvalFunction.h"
#include "scene/SceneDescription.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/ScriptFixture.h"
#include "world/LevelDescription.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Turns level text into a level file and loads that file into a world, then compares the objects
// found by id with what the text said; malformed text must fail at the writing step with an exact
// message. The scene's statements live in a table shared by the whole program, so the fixture
// installs them before each test and empties the table afterwards. Classes must be registered
// before a level is loaded.
class SceneDescriptionTest : public ::testing::Test {
protected:
    SceneDescriptionTest()
    {
        ObjectFactory::getInstance().registerObjects();
        InstallSceneDescriptionStatements();
    }
    ~SceneDescriptionTest() override { SetObjectStatements({}, nullptr); }

    FileRoots roots;
    ObjectStatics statics;
    ScriptRuntime runtime;
};

// Objects refer to each other by the number after their class: the spline lists points 3, 4 and 5,
// and the track's lines name camera 1. The script's text sits between its key and endscript, and
// its own "end" closes neither the line nor the object.
const char* const kPathLevel = R"(version 43
object Camera 1 "cam"
end
object Spline 2 "tour"
  property "Active" false
  link 1 out
  points 3 4 5
end
object spControlPoint 3
  handles -1 0 0 1 0 0
  position 0 0 0
end
object spControlPoint 4
  position 10 0 0
end
object spSpeedPoint 5
  property "Speed" 2
  segment 0 0.25
end
object TrackObject 6 "intro"
  property "AutoActivate" true
  line object object 1
  endline
  line path object 1
    key 0 object 1 type Smooth speed 2 3 matrix 1 0 0 0 0 1 0 0 0 0 1 0 0 3 -8 1
    key 3 object 1 type SmoothEqSpd flags 8 matrix 1 0 0 0 0 1 0 0 0 0 1 0 4 3 -8 1
  endline
  line parameter object 1 name "Fov"
    key 1.5 value 0.75
  endline
  line script
    key 3 script "intro_end"
Script = {}
function Script:Main() print("done") end
    endscript
  endline
end
)";

TEST_F(SceneDescriptionTest, SplinesPointsAndTrackLinesReadBack)
{
    std::string error;
    ASSERT_TRUE(WriteDescribed(kPathLevel, "path.qew", error)) << error;
    World world(true);
    UChunkFile file("path.qew", CFM_READ);
    // The version is read while the arguments are evaluated, so it has been taken from the file
    // before the load itself begins.
    world.Load(&file, ReadLevelVersion(&file), nullptr);

    // The cast gives null both when the id is missing and when the object has another class, so
    // one assertion covers the two.
    auto* spline = dynamic_cast<Spline*>(BaseObject::GetObjectFromID(2));
    ASSERT_NE(spline, nullptr);
    EXPECT_FALSE(spline->IsActive());
    ASSERT_EQ(spline->GetPointIds().GetCount(), 3);
    EXPECT_EQ(spline->GetPointIds()[2], 5u);
    auto* first = dynamic_cast<spControlPoint*>(BaseObject::GetObjectFromID(3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetInHandle().x, -1.0f);
    EXPECT_EQ(first->GetOutHandle().x, 1.0f);
    auto* speed = dynamic_cast<spSpeedPoint*>(BaseObject::GetObjectFromID(5));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetSegmentIndex(), 0);
    EXPECT_EQ(speed->GetSegmentParameter(), 0.25f);
    EXPECT_EQ(speed->getSpeed(), 2.0f);

    auto* track = dynamic_cast<TrackObject*>(BaseObject::GetObjectFromID(6));
    ASSERT_NE(track, nullptr);
    // Lines keep the order of the text: object 0, path 1, parameter 2, script 3. The count is
    // asserted first because the indexing below depends on it.
    ASSERT_EQ(track->GetTrackLines().GetCount(), 4);
    TrackLine* path = track->GetTrackLines()[1];
    EXPECT_EQ(path->GetType(), TrackLine::TYPE_PATH);
    EXPECT_EQ(path->GetTrackObjID(), 1u);
    ASSERT_EQ(path->GetKeyPoints().GetCount(), 2);
    // These casts are unchecked; they hold because a path line has just been confirmed and its key
    // points are of the path kind.
    auto* start = static_cast<KeyPointPath*>(path->GetKeyPoints()[0]);
    auto* end = static_cast<KeyPointPath*>(path->GetKeyPoints()[1]);
    EXPECT_EQ(start->GetType(), EvalFunction::FUNCTION_SMOOTH);
    EXPECT_EQ(start->GetEditSpeedIn(), 2.0f);
    EXPECT_EQ(start->GetEditSpeedOut(), 3.0f);
    EXPECT_EQ(end->GetType(), EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED);
    EXPECT_EQ(end->GetFlags(), KeyPointBase::FLAG_EASE);
    EXPECT_EQ(end->GetTime(), 3.0f);
    // The translation is the last row of the matrix, 4 3 -8 in the second key, so x is 4.
    EXPECT_EQ(end->GetTransMatrix().GetTranslation().x, 4.0f);
    TrackLine* fov = track->GetTrackLines()[2];
    EXPECT_STREQ(fov->GetName(), "Fov");
    // A parameter key given a single number is read back through the red channel of its colour.
    EXPECT_FLOAT_EQ(static_cast<KeyPointParam*>(fov->GetKeyPoints()[0])->GetValueColor().r, 0.75f);
    auto* script = static_cast<KeyPointScript*>(track->GetTrackLines()[3]->GetKeyPoints()[0]);
    EXPECT_STREQ(script->GetName(), "intro_end");
    // The source is kept word for word from the line after the key up to endscript, including the
    // final line break but not the endscript line.
    EXPECT_EQ(RegisteredScriptSource("intro_end"), "Script = {}\nfunction Script:Main() print(\"done\") end\n");
}

TEST_F(SceneDescriptionTest, MalformedStatementsAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"object Spline 1\n  handles 0 0 0 0 0 0\nend\n", "line 2: handles is not taken by class 'Spline'"},
        {"object spControlPoint 1\n  handles 0 0 0\nend\n", "line 2: handles takes six numbers"},
        {"object spSpeedPoint 1\n  segment -1 0.5\nend\n", "line 2: segment takes an index and a parameter"},
        {"object TrackObject 1\n  key 0\nend\n", "line 2: key outside a line"},
        {"object TrackObject 1\n  line path\nend\n", "line 2: line without endline"},
        {"object TrackObject 1\n  line 6\n  endline\nend\n", "line 2: line takes a line type"},
        {"object TrackObject 1\n  line path\n  key 0 type Bouncy\n  endline\nend\n",
         "line 3: unknown interpolation 'Bouncy'"},
        {"object TrackObject 1\n  line path\n  key 0 value 1\n  endline\nend\n",
         "line 3: unexpected 'value' in a key of a line of type 3"},
        {"object TrackObject 1\n  line script\n  key 1\n  endline\nend\n",
         "line 3: a script key point takes script \"NAME\""},
        {"object TrackObject 1\n  line script\n  key 1 script \"a\"\n", "line 3: script without endscript"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a message from one case cannot pass for that of the next.
        std::string error;
        EXPECT_FALSE(WriteDescribed(c.text, "bad.qew", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // With the table emptied, the same points statement that the path level uses is no longer
    // known, which shows that it comes from the installed statements and not from the level reader
    // itself.
    SetObjectStatements({}, nullptr);
    std::string error;
    EXPECT_FALSE(WriteDescribed("object Spline 1\n  points 2\nend\n", "bad.qew", error));
    EXPECT_EQ(error, "line 2: unknown statement 'points' inside an object") << "without the scene's statements";
}

}  // namespace
}  // namespace tvk::test
