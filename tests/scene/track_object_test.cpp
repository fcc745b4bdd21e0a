// Track objects: their runs and activated key points, the camera switches, script key points,
// the level record, the save state and skipping a cut-scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/UChunkFile.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/CutsceneSeam.h"
#include "scene/EvalFunction.h"
#include "scene/TrackLine.h"
#include "scene/TrackObject.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "sound/SoundController.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"
#include "support/SoundFixtures.h"
#include "support/ScriptFixture.h"
#include "world/WorldSeam.h"

namespace {

using tvk::CutsceneSeam;
using tvk::test::SceneWorld;

std::vector<std::string>* g_order = nullptr;

// A player stand-in: it keeps the input mask and logs what the track asks of it.
class PlayerSeam : public CutsceneSeam {
public:
    PlayerSeam() { Install(this); }
    ~PlayerSeam() override { Uninstall(this); }

    BaseObject* GetPlayer() override { return player; }
    bool HasPlayerController() override { return player != nullptr; }
    uint32_t GetMaskInput() override { return mask; }
    void SetMaskInput(uint32_t m) override { mask |= m; }
    void ClearMaskInput(uint32_t m) override { mask &= ~m; }
    void EnterCutsceneView() override
    {
        if (g_order) g_order->push_back("switch");
    }
    void LeaveCutsceneView(const MATRIX4&) override
    {
        if (g_order) g_order->push_back("hand back");
    }

    BaseObject* player = nullptr;
    uint32_t mask = 0;
};

// An object whose moves are logged.
class MovedProbe : public TransformObject {
public:
    void SetCurrentMatrix(const MATRIX4& matrix) override
    {
        TransformObject::SetCurrentMatrix(matrix);
        if (g_order) g_order->push_back("move");
    }
};

MATRIX4 TrackPlacement(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

class TrackObjectTest : public ::testing::Test {
protected:
    TrackObjectTest()
    {
        BaseObject::SetHasValidID(true);
        TrackObject::ResetStatics();
        g_order = &order;
    }
    ~TrackObjectTest() override
    {
        g_order = nullptr;
        TrackObject::ResetStatics();
    }

    template <class T>
    T* Add(T* object)
    {
        object->GenerateID();
        scene.world.AddObjectToWorld(object, false);
        return object;
    }
    TrackObject* NewTrack()
    {
        auto* track = Add(new TrackObject());
        track->SetAutoActivate(false);
        return track;
    }
    static TrackLine* NewLine(TrackObject& track, uint8_t type, uint32_t object_id)
    {
        auto* line = new TrackLine();
        line->SetType(type);
        line->SetTrackObjID(object_id);
        track.AddTrackLine(line);
        return line;
    }
    template <class K>
    static K* NewKey(TrackObject& track, TrackLine& line, float time, uint32_t object_id = KeyPointBase::NO_OBJECT)
    {
        auto* key = static_cast<K*>(TrackLine::CreateKeyPoint(line.GetType()));
        key->SetTime(time);
        key->SetObjID(object_id);
        key->SetOwner(&track);
        line.AddKeyPoint(key);
        return key;
    }
    static void AddPath(TrackObject& track, TrackLine& line, float time, const VECTOR3& position, uint8_t function)
    {
        auto* key = NewKey<KeyPointPath>(track, line, time, line.GetTrackObjID());
        key->SetTransMatrix(TrackPlacement(position));
        key->SetType(function);
    }

    SceneWorld scene;
    std::vector<std::string> order;
};

TEST_F(TrackObjectTest, LengthComesFromCameraSwitchesOnly)
{
    TrackObject* track = NewTrack();
    auto* probe = Add(new MovedProbe());
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    AddPath(*track, *path, 0.0f, VECTOR3(0, 0, 0), EvalFunction::FUNCTION_LINEAR);
    AddPath(*track, *path, 6.0f, VECTOR3(6, 0, 0), EvalFunction::FUNCTION_LINEAR);
    EXPECT_EQ(track->GetLength(), 0.0f);
    EXPECT_EQ(track->GetEndTime(), 6.0f);
    TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 1.0f);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 2.5f);
    EXPECT_EQ(track->GetLength(), 2.5f);
}

TEST_F(TrackObjectTest, APathRunsItsObjectAndTheTrackEndsAfterIt)
{
    TrackObject* track = NewTrack();
    auto* probe = Add(new MovedProbe());
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    AddPath(*track, *path, 0.0f, VECTOR3(0, 0, 0), EvalFunction::FUNCTION_LINEAR);
    AddPath(*track, *path, 2.0f, VECTOR3(4, 0, 0), EvalFunction::FUNCTION_LINEAR);
    track->Initialize();
    track->Activate();
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), track);
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().x, 1.0f);
    track->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().x, 3.0f);
    track->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().x, 4.0f);
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), nullptr) << "run over, no lines left: deactivated";
    EXPECT_FALSE(TrackObject::IsCutscene()) << "no player";
}

// A track played again finds what its runs derived the last time, kept by the lines, and moves
// its objects bit for bit as evaluations that derive everything afresh at every frame do.
TEST_F(TrackObjectTest, APlayedAgainTrackKeepsItsDerivationsAndMovesAsAFreshOne)
{
    TrackObject* track = NewTrack();
    auto* probe = Add(new MovedProbe());
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    for (int i = 0; i < 8; ++i)
        AddPath(*track, *path, float(i), VECTOR3(float(i) * 2.0f, float(i % 3), std::cos(float(i))),
                EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED);
    track->Initialize();
    const auto play = [&](bool afresh) {
        std::vector<MATRIX4> moves;
        track->Activate();
        while (TrackObject::GetActiveTrackObject() == track) {
            if (afresh) KeyPointBase::CountEdit();  // nothing derived holds
            track->AdvanceTime(0.1f);
            moves.push_back(probe->GetCurrentMatrix());
        }
        return moves;
    };
    play(false);  // the automatic speeds are written
    KeyPointBase* const* keys = path->GetKeyPoints().GetData();
    EXPECT_TRUE(path->RunCache(0).Holds(keys, 8, true)) << "the line keeps the run's derivation";
    const std::vector<MATRIX4> again = play(false);
    const std::vector<MATRIX4> fresh = play(true);
    ASSERT_EQ(again.size(), fresh.size());
    ASSERT_GT(again.size(), 70u);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(std::memcmp(&again[i], &fresh[i], sizeof(MATRIX4)), 0) << "frame " << i;
    TrackLine copy(*path);
    EXPECT_FALSE(copy.RunCache(0).Holds(keys, 8, true)) << "a copy of the line derives for itself";
}

TEST_F(TrackObjectTest, AParameterLineSetsItsFloatPropertyAndSkipsAMissingOne)
{
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    camera->SetFov(0.5f);
    TrackLine* object = NewLine(*track, TrackLine::TYPE_OBJECT, camera->GetID());
    (void)object;
    TrackLine* fov = NewLine(*track, TrackLine::TYPE_PARAMETER, camera->GetID());
    fov->SetName("Fov");
    TrackLine* missing = NewLine(*track, TrackLine::TYPE_PARAMETER, camera->GetID());
    missing->SetName("No Such Property");
    for (TrackLine* line : {fov, missing}) {
        NewKey<KeyPointParam>(*track, *line, 0.0f, camera->GetID())->SetValueFloat(1.0f);
        NewKey<KeyPointParam>(*track, *line, 2.0f, camera->GetID())->SetValueFloat(2.0f);
    }
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.25f);
    track->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.75f);
    track->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 2.0f);
}

// What a property declared by the test receives, and the registry that declares it.
float g_stand_in_fov = -1.0f;
void ReleaseStandInProperty(OrrimBaseProperty* property);
tvk::OrrimPropertyRegistry s_stand_in_registry{&ReleaseStandInProperty};
void ReleaseStandInProperty(OrrimBaseProperty* property) { s_stand_in_registry.Remove(property); }

// A camera whose "Fov" can be declared again, to the stand-in.
class RedeclaredCamera : public Camera {
public:
    void DeclareStandInFov()
    {
        s_stand_in_registry.Declare<float>(
            GetPropertyTable(), "Fov", ORRIM_PROPERTY_FLOAT, [](void*, const float* v) { g_stand_in_fov = *v; },
            [](void*) { return g_stand_in_fov; });
    }
};

// A parameter line finds its property once and keeps it only while the object under its id has
// the same properties: each frame writes the property of that name the object has then, through
// its properties re-declared, the line renamed, the object replaced by one without such a property
// and then by another camera, and the object gone.
TEST_F(TrackObjectTest, AParameterLineWritesThePropertyItsObjectHasAtEachFrame)
{
    g_stand_in_fov = -1.0f;
    TrackObject* track = NewTrack();
    auto* camera = Add(new RedeclaredCamera());
    const uint32_t id = camera->GetID();
    camera->SetFov(0.5f);
    TrackLine* fov = NewLine(*track, TrackLine::TYPE_PARAMETER, id);
    fov->SetName("Fov");
    NewKey<KeyPointParam>(*track, *fov, 0.0f, id)->SetValueFloat(1.0f);
    NewKey<KeyPointParam>(*track, *fov, 4.0f, id)->SetValueFloat(3.0f);
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.25f);

    // "Fov" declared again on this camera: the new setter takes the value, the camera's does not.
    camera->DeclareStandInFov();
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(g_stand_in_fov, 1.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.25f);

    // Renamed to a name the camera lacks: nothing is written.
    fov->SetName("No Such Property");
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(g_stand_in_fov, 1.5f);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.25f);

    // The camera goes; an object without a "Fov" takes its id, then a new camera does.
    fov->SetName("Fov");
    scene.world.RemoveObjectFromWorld(camera, true);
    delete camera;
    auto* probe = new TransformObject();
    probe->SetID(id);
    scene.world.AddObjectToWorld(probe, false);
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(g_stand_in_fov, 1.5f);
    scene.world.RemoveObjectFromWorld(probe, true);
    delete probe;
    auto* replacement = new Camera();
    replacement->SetFov(0.5f);
    replacement->SetID(id);
    scene.world.AddObjectToWorld(replacement, false);
    track->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(replacement->GetFov(), 2.25f);
    EXPECT_FLOAT_EQ(g_stand_in_fov, 1.5f);

    // With no object under the id the line's run ends.
    scene.world.RemoveObjectFromWorld(replacement, true);
    delete replacement;
    track->AdvanceTime(0.5f);
    EXPECT_EQ(BaseObject::GetObjectFromID(id), nullptr);
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), nullptr) << "no run left";
}

TEST_F(TrackObjectTest, APathOnTheCurrentCameraStartsAtOnce)
{
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    scene.world.SetCurrentCamera(camera);
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, camera->GetID());
    AddPath(*track, *path, 1.0f, VECTOR3(5, 0, 0), EvalFunction::FUNCTION_SMOOTH);
    AddPath(*track, *path, 2.0f, VECTOR3(9, 0, 0), EvalFunction::FUNCTION_SMOOTH);
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.1f);
    EXPECT_EQ(track->GetEvalFunctionCount(), 1);
    EXPECT_FLOAT_EQ(camera->GetCurrentMatrix().GetTranslation().x, 5.0f) << "held at the first key until its time";
}

// The single track is an index into the lines: one of them gives the view to its camera, any
// other value (a designer's stale index, a record's) gives it to nothing.
TEST_F(TrackObjectTest, TheSingleTrackNamesOneOfTheLinesOrNone)
{
    auto* start = Add(new Camera());
    auto* cut = Add(new Camera());
    struct Case {
        int32_t single;
        ClipObject* view;
    };
    for (const Case& c : {Case{0, start}, Case{1, cut}, Case{2, start}, Case{1000000, start}, Case{-1, start}}) {
        SCOPED_TRACE(c.single);
        scene.world.SetCurrentCamera(start);
        TrackObject* track = NewTrack();
        NewLine(*track, TrackLine::TYPE_SCRIPT, TrackLine::NO_ID);
        NewLine(*track, TrackLine::TYPE_OBJECT, cut->GetID());
        track->SetSingleTrack(c.single);
        track->Initialize();
        track->Activate();
        EXPECT_EQ(scene.world.GetCurrentCamera(), c.view);
        track->Deactivate();
        scene.world.RemoveObjectFromWorld(track, true);
        delete track;
    }
}

TEST_F(TrackObjectTest, ASwitchAtZeroRunsBeforeTheEvaluationLaterOnesAfterItInTimeOrder)
{
    PlayerSeam seam;
    auto* player = Add(new MovedProbe());
    seam.player = player;
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    auto* probe = Add(new MovedProbe());
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    AddPath(*track, *path, 0.0f, VECTOR3(0, 0, 0), EvalFunction::FUNCTION_LINEAR);
    AddPath(*track, *path, 2.0f, VECTOR3(2, 0, 0), EvalFunction::FUNCTION_LINEAR);
    TrackLine* late = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *late, 0.5f, camera->GetID());
    TrackLine* early = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *early, 0.0f, camera->GetID());
    NewKey<KeyPointCameraSwitch>(*track, *early, 0.4f, camera->GetID());
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"switch", "move"}));
    EXPECT_EQ(scene.world.GetCurrentCamera(), camera);
    EXPECT_TRUE(TrackObject::IsCutscene());
    order.clear();
    track->AdvanceTime(0.6f);
    EXPECT_EQ(order, (std::vector<std::string>{"move", "switch", "switch"}));
}

TEST_F(TrackObjectTest, WithoutAPlayerACameraSwitchOnlySetsOrClearsTheCutsceneFlag)
{
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    auto* probe = Add(new MovedProbe());
    ClipObject* before = scene.world.GetCurrentCamera();
    TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 0.5f, camera->GetID());
    NewKey<KeyPointCameraSwitch>(*track, *switches, 1.0f, probe->GetID());  // not a camera: hand back
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.6f);
    EXPECT_TRUE(g_cutscene_camera_view);
    EXPECT_EQ(scene.world.GetCurrentCamera(), before) << "no player controller: the view stays";
    EXPECT_FALSE(TrackObject::IsCutscene());
    track->AdvanceTime(0.5f);
    EXPECT_FALSE(g_cutscene_camera_view);
    EXPECT_EQ(scene.world.GetCurrentCamera(), before);
}

// The dialogue's side of expression lines: it builds a talk system when asked and logs its use.
class TalkSeam : public CutsceneSeam {
public:
    TalkSeam() { Install(this); }
    ~TalkSeam() override { Uninstall(this); }

    bool StartExpressionTalk(TrackLine&, BaseObject&) override { return ++started > 0; }
    bool AdvanceExpressionTalk(TrackLine&, float) override { return ++advanced > 0; }
    void ReleaseExpressionTalk(TrackLine&) override { ++released; }
    void SetTrackObjectExpression(bool playing) override { expression_playing = playing; }

    int started = 0;
    int advanced = 0;
    int released = 0;
    bool expression_playing = false;
};

TEST_F(TrackObjectTest, AnExpressionLineHasATalkSystemOnlyWhenTheDialogueBuildsOne)
{
    auto* face = Add(new Mesh());
    const auto expression_track = [&] {
        TrackObject* track = NewTrack();
        TrackLine* faces = NewLine(*track, TrackLine::TYPE_EXPRESSION, face->GetID());
        NewKey<KeyPointExpression>(*track, *faces, 0.5f, face->GetID())->SetValue(1.0f);
        track->Initialize();
        return std::make_pair(track, faces);
    };
    auto [silent, silent_line] = expression_track();
    EXPECT_FALSE(silent_line->HasTalkSystem()) << "nothing installed: no talk system";

    TalkSeam talk;
    auto [track, line] = expression_track();
    EXPECT_EQ(talk.started, 1);
    ASSERT_TRUE(line->HasTalkSystem());
    track->Activate();
    track->AdvanceTime(0.25f);
    EXPECT_EQ(talk.advanced, 1);
    EXPECT_FALSE(talk.expression_playing) << "before its first key point";
    track->AdvanceTime(0.5f);
    EXPECT_EQ(talk.advanced, 2);
    EXPECT_TRUE(talk.expression_playing);
    track->Reset();
    EXPECT_EQ(talk.released, 1);
    EXPECT_FALSE(line->HasTalkSystem());
}

TEST_F(TrackObjectTest, ALevelStartEndsTheRunningCutscene)
{
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 0.0f, camera->GetID());
    NewKey<KeyPointCameraSwitch>(*track, *switches, 9.0f, camera->GetID());
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.1f);
    ASSERT_EQ(TrackObject::GetActiveTrackObject(), track);
    ASSERT_TRUE(g_cutscene_camera_view);
    tvk::WorldSeam::ForEach([&](tvk::WorldSeam& seam) { seam.OnInitializeBegin(scene.world, false); });
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), nullptr);
    EXPECT_FALSE(g_cutscene_camera_view);
}

TEST_F(TrackObjectTest, TheScriptPropertyAutoActivateTakesOnlyABoolean)
{
    tvk::RunStaticRegistrations();
    tvk::test::ScriptRuntime runtime;
    TrackObject* track = NewTrack();
    ScriptBinding<TrackObject>::Push(runtime.state(), track, false);
    lua_setglobal(runtime.state(), "track");
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"return track.AutoActivate", "false"},
        {"track.AutoActivate = true return track.AutoActivate", "true"},
        {"track.AutoActivate = 1", "error: TrackObject.AutoActivate: Wrong param! Expected boolean!"},
        {"return track.AutoActivate", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.result) << c.code;
    EXPECT_TRUE(track->GetAutoActivate());
    lua_settop(runtime.state(), 0);
}

TEST_F(TrackObjectTest, ScriptKeyPointsRunTheirMainAndCopiesShareTheCode)
{
    tvk::test::ScriptRuntime runtime;
    TrackObject* track = NewTrack();
    TrackLine* scripts = NewLine(*track, TrackLine::TYPE_SCRIPT, TrackLine::NO_ID);
    auto* key = NewKey<KeyPointScript>(*track, *scripts, 0.5f);
    key->SetName("intro_script");
    ASSERT_TRUE(RegisterScriptSource(key->GetScriptName(), "function Script:Main() _G.track_ran = (_G.track_ran or 0) + 1 end"));
    EXPECT_FALSE(RegisterScriptSource("binary", std::string("\x1bLua", 4))) << "compiled chunks are refused";
    std::unique_ptr<KeyPointBase> copy(key->CreateNewCopy());
    auto* copied = static_cast<KeyPointScript*>(copy.get());
    EXPECT_EQ(copied->GetScriptName(), "[KeyPointScript - " + std::to_string(copied->GetUniqID()) + "]");
    EXPECT_EQ(RegisteredScriptSource(copied->GetScriptName()), RegisteredScriptSource("intro_script"));

    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.25f);
    EXPECT_EQ(runtime.Eval("return track_ran"), "nil");
    track->AdvanceTime(0.5f);
    EXPECT_EQ(runtime.Eval("return track_ran"), "1");
    track->Reset();
    EXPECT_EQ(key->GetScript(), nullptr);
}

TEST_F(TrackObjectTest, SaveMidTrackAndLoadResumesTheRuns)
{
    TrackObject* track = NewTrack();
    auto* probe = Add(new MovedProbe());
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    AddPath(*track, *path, 0.0f, VECTOR3(0, 0, 0), EvalFunction::FUNCTION_SMOOTH);
    AddPath(*track, *path, 1.0f, VECTOR3(1, 0, 0), EvalFunction::FUNCTION_SMOOTH);
    AddPath(*track, *path, 3.0f, VECTOR3(5, 2, 0), EvalFunction::FUNCTION_SMOOTH);
    track->Initialize();
    track->Activate();
    track->AdvanceTime(1.2f);
    bool ok = false;
    const tvk::test::SavedPart saved = tvk::test::SavePart([&](scStream& s) { return track->SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    track->AdvanceTime(0.7f);
    const VECTOR3 expected = probe->GetCurrentMatrix().GetTranslation();

    TrackObject::ResetStatics();
    track->DeleteFunctions();
    ASSERT_TRUE(tvk::test::LoadPart(saved, [&](scStream& s) { return track->LoadState(s); }));
    EXPECT_EQ(TrackObject::GetActiveTrackObject(), track);
    EXPECT_EQ(track->GetEvalFunctionCount(), 1) << "the run holding the saved time";
    track->AdvanceTime(0.7f);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().x, expected.x);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().y, expected.y);

    // A line with another key point count: the state is refused.
    NewKey<KeyPointPath>(*track, *path, 4.0f, probe->GetID());
    EXPECT_FALSE(tvk::test::LoadPart(saved, [&](scStream& s) { return track->LoadState(s); }));
}

// ---- The level record

class TrackRecordTest : public TrackObjectTest {
protected:
    tvk::test::FileRoots roots;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(TrackRecordTest, TheRecordReadsBackAndAnOldOneEndingAfterItsLinesTakesDefaults)
{
    TrackObject source;
    source.SetID(40);
    TrackLine* path = NewLine(source, TrackLine::TYPE_PATH, 7);
    path->SetName("fly");
    AddPath(source, *path, 0.5f, VECTOR3(1, 2, 3), EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED);
    static_cast<KeyPointPath*>(path->GetKeyPoints()[0])->SetSpeedIn(4.0f);
    path->GetKeyPoints()[0]->SetFlags(KeyPointBase::FLAG_EASE);
    TrackLine* scripts = NewLine(source, TrackLine::TYPE_SCRIPT, TrackLine::NO_ID);
    auto* key = NewKey<KeyPointScript>(source, *scripts, 3.0f);
    key->SetName("hand_over");
    ASSERT_TRUE(RegisterScriptSource("hand_over", "function Script:Main() end"));
    TrackLine* faces = NewLine(source, TrackLine::TYPE_EXPRESSION, 9);
    NewKey<KeyPointExpression>(source, *faces, 1.0f)->SetValue(0.75f);
    {
        UChunkFile file("track.qew", CFM_WRITE);
        ASSERT_TRUE(file.CreateChunk("Object", 40));
        source.Save(&file, 42, nullptr);
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.CloseChunkFile());
    }
    source.SetID(BaseObject::NO_ID);
    UChunkFile file("track.qew", CFM_READ);
    ASSERT_TRUE(file.OpenChunk("Object", 40, COT_NAME_AND_ID));
    const int arrays = file.GetArraysCountInChunk();
    TrackObject loaded;
    ASSERT_EQ(loaded.LoadPhase1(&file, 42), 0);
    ASSERT_EQ(loaded.GetTrackLines().GetCount(), 3);
    TrackLine* back = loaded.GetTrackLines()[0];
    EXPECT_STREQ(back->GetName(), "fly");
    EXPECT_EQ(back->GetTrackObjID(), 7u);
    auto* back_key = static_cast<KeyPointPath*>(back->GetKeyPoints()[0]);
    EXPECT_EQ(back_key->GetTransMatrix().GetTranslation().z, 3.0f);
    EXPECT_EQ(back_key->GetType(), EvalFunction::FUNCTION_SMOOTH_EQUAL_SPEED);
    EXPECT_EQ(back_key->GetEditSpeedIn(), 4.0f);
    EXPECT_EQ(back_key->GetFlags(), KeyPointBase::FLAG_EASE);
    auto* back_script = static_cast<KeyPointScript*>(loaded.GetTrackLines()[1]->GetKeyPoints()[0]);
    EXPECT_STREQ(back_script->GetName(), "hand_over");
    EXPECT_EQ(static_cast<KeyPointExpression*>(loaded.GetTrackLines()[2]->GetKeyPoints()[0])->GetValue(), 0.75f);

    // The same record cut after its lines (sections 3 to 6 missing): defaults.
    const int later = 2 + 1 + 3 + 1;  // two speeds, three flags, one value... and three editor flags
    (void)later;
    std::vector<std::vector<uint8_t>> kept;
    ASSERT_TRUE(file.OpenChunk("Object", 40, COT_NAME_AND_ID));
    const int cut = arrays - (2 + 3 + 1 + 3);
    for (int i = 0; i < cut; ++i) {
        int length = 0;
        void* bytes = file.GetArrayAlloc(i, &length);
        kept.emplace_back(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + (bytes ? length : 0));
        std::free(bytes);
    }
    {
        UChunkFile old("old.qew", CFM_WRITE);
        ASSERT_TRUE(old.CreateChunk("Object", 40));
        for (const std::vector<uint8_t>& a : kept) old.WriteArray(a.data(), int(a.size()));
        ASSERT_TRUE(old.CloseChunk());
        ASSERT_TRUE(old.CloseChunkFile());
    }
    UChunkFile old("old.qew", CFM_READ);
    ASSERT_TRUE(old.OpenChunk("Object", 40, COT_NAME_AND_ID));
    TrackObject defaults;
    ASSERT_EQ(defaults.LoadPhase1(&old, 42), 0);
    auto* default_key = static_cast<KeyPointPath*>(defaults.GetTrackLines()[0]->GetKeyPoints()[0]);
    EXPECT_EQ(default_key->GetEditSpeedIn(), KeyPointPath::DEFAULT_SPEED);
    EXPECT_EQ(default_key->GetFlags(), KeyPointBase::DEFAULT_FLAGS);
    EXPECT_EQ(static_cast<KeyPointExpression*>(defaults.GetTrackLines()[2]->GetKeyPoints()[0])->GetValue(), 0.0f);
    EXPECT_TRUE(defaults.GetTrackLines()[1]->GetEditorFlag());
}

// The arrays of the first "Object" chunk of the file.
std::vector<std::vector<uint8_t>> ChunkArrays(const char* path, uint32_t id)
{
    std::vector<std::vector<uint8_t>> arrays;
    UChunkFile file(path, CFM_READ);
    if (!file.OpenChunk("Object", id, COT_NAME_AND_ID)) return arrays;
    for (int i = 0; i < file.GetArraysCountInChunk(); ++i) {
        int length = 0;
        void* bytes = file.GetArrayAlloc(i, &length);
        arrays.emplace_back(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + (bytes ? length : 0));
        std::free(bytes);
    }
    return arrays;
}

void WriteChunkArrays(const char* path, uint32_t id, const std::vector<std::vector<uint8_t>>& arrays)
{
    UChunkFile file(path, CFM_WRITE);
    file.CreateChunk("Object", id);
    for (const std::vector<uint8_t>& a : arrays) file.WriteArray(a.data(), int(a.size()));
    file.CloseChunk();
    file.CloseChunkFile();
}

TEST_F(TrackRecordTest, CountsBeyondTheArraysAndCompiledScriptsAreRefused)
{
    TrackObject source;
    source.SetID(41);
    TrackLine* scripts = NewLine(source, TrackLine::TYPE_SCRIPT, TrackLine::NO_ID);
    NewKey<KeyPointScript>(source, *scripts, 1.0f)->SetName("binary_one");
    ASSERT_TRUE(RegisterScriptSource("binary_one", "function Script:Main() end"));
    {
        UChunkFile file("script.qew", CFM_WRITE);
        ASSERT_TRUE(file.CreateChunk("Object", 41));
        source.Save(&file, 42, nullptr);
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.CloseChunkFile());
    }
    source.SetID(BaseObject::NO_ID);
    std::vector<std::vector<uint8_t>> arrays = ChunkArrays("script.qew", 41);
    // Find the script's source array and replace it by a compiled chunk under another name.
    size_t source_index = 0;
    for (size_t i = 0; i < arrays.size(); ++i)
        if (std::string(arrays[i].begin(), arrays[i].end()) == "function Script:Main() end") source_index = i;
    ASSERT_GT(source_index, 0u);
    arrays[source_index - 2] = {'c', 'o', 'm', 'p', 'i', 'l', 'e', 'd'};
    arrays[source_index] = {0x1B, 'L', 'u', 'a', 0x51};
    WriteChunkArrays("compiled.qew", 41, arrays);
    {
        UChunkFile file("compiled.qew", CFM_READ);
        ASSERT_TRUE(file.OpenChunk("Object", 41, COT_NAME_AND_ID));
        TrackObject loaded;
        ASSERT_EQ(loaded.LoadPhase1(&file, 42), 0);
        EXPECT_STREQ(static_cast<KeyPointScript*>(loaded.GetTrackLines()[0]->GetKeyPoints()[0])->GetName(), "compiled");
        EXPECT_EQ(RegisteredScriptSource("compiled"), "") << "a compiled chunk is not registered";
    }

    // A line count no record could hold fails the record instead of reading line after line.
    const size_t line_count_index = source_index - 6;
    std::vector<std::vector<uint8_t>> huge = arrays;
    huge[line_count_index] = {0x40, 0x42, 0x0F, 0x00};
    WriteChunkArrays("huge.qew", 41, huge);
    UChunkFile file("huge.qew", CFM_READ);
    ASSERT_TRUE(file.OpenChunk("Object", 41, COT_NAME_AND_ID));
    TrackObject refused;
    EXPECT_NE(refused.LoadPhase1(&file, 42), 0);
    EXPECT_EQ(refused.GetTrackLines().GetCount(), 0);
}

// ---- Skipping

// An active cut-scene for the seam's player: the view goes to a camera at 0 s and comes back at
// `end`.
class CutsceneTrackTest : public TrackObjectTest {
protected:
    void StartCutscene(PlayerSeam& seam, float end)
    {
        seam.player = Add(new MovedProbe());
        TrackObject* track = NewTrack();
        auto* camera = Add(new Camera());
        TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
        NewKey<KeyPointCameraSwitch>(*track, *switches, 0.0f, camera->GetID());
        NewKey<KeyPointCameraSwitch>(*track, *switches, end, KeyPointBase::NO_OBJECT);  // hands the view back
        track->Activate();
        track->AdvanceTime(0.0f);
        ASSERT_TRUE(TrackObject::IsCutscene());
    }
};

// Starts again whenever it ends: a track that never finishes.
class RestartingTrack : public TrackObject {
public:
    void Deactivate() override
    {
        TrackObject::Deactivate();
        Activate();
    }
};

TEST_F(CutsceneTrackTest, SkipCutsceneFastForwardsTheActiveTrack)
{
    PlayerSeam seam;
    ASSERT_NO_FATAL_FAILURE(StartCutscene(seam, 4.0f));
    scene.world.SetTimeSpeed(30.0f);
    const float start = scene.world.GetTimeValue();
    order.clear();
    TrackObject::SkipCutscene();
    EXPECT_EQ(order, (std::vector<std::string>{"hand back"})) << "the later key point ran";
    EXPECT_FALSE(TrackObject::IsCutscene());
    EXPECT_EQ(seam.mask, 0u);
    EXPECT_EQ(scene.world.GetTimeSpeed(), 30.0f) << "the divisor is put back";
    const float skipped = scene.world.GetTimeValue() - start;
    EXPECT_GE(skipped, 4.0f);
    EXPECT_LE(skipped, 4.5f) << "0.25 s steps";
}

// Records whether the sound categories play each time the track moves it.
class SoundCheckingProbe : public TransformObject {
public:
    void SetCurrentMatrix(const MATRIX4& matrix) override
    {
        TransformObject::SetCurrentMatrix(matrix);
        if (SoundController* sound = SoundController::GetInstance()) heard.push_back(sound->IsCategoryEnabled(1));
    }
    std::vector<bool> heard;
};

TEST_F(TrackObjectTest, SkippingSilencesTheSoundCategoriesAndTurnsThemBackOn)
{
    tvk::test::SoundRig rig;
    PlayerSeam seam;
    seam.player = Add(new MovedProbe());
    TrackObject* track = NewTrack();
    auto* camera = Add(new Camera());
    auto* probe = Add(new SoundCheckingProbe());
    TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 0.0f, camera->GetID());
    NewKey<KeyPointCameraSwitch>(*track, *switches, 2.0f, KeyPointBase::NO_OBJECT);
    TrackLine* path = NewLine(*track, TrackLine::TYPE_PATH, probe->GetID());
    AddPath(*track, *path, 0.0f, VECTOR3(0, 0, 0), EvalFunction::FUNCTION_LINEAR);
    AddPath(*track, *path, 2.0f, VECTOR3(2, 0, 0), EvalFunction::FUNCTION_LINEAR);
    track->Initialize();
    track->Activate();
    track->AdvanceTime(0.0f);
    ASSERT_TRUE(TrackObject::IsCutscene());
    probe->heard.clear();
    TrackObject::SkipCutscene();
    ASSERT_FALSE(probe->heard.empty());
    EXPECT_EQ(std::count(probe->heard.begin(), probe->heard.end(), true), 0) << "silent while skipping";
    EXPECT_TRUE(rig.controller().IsCategoryEnabled(1));
    EXPECT_TRUE(rig.controller().IsCategoryEnabled(2048));
}

TEST_F(TrackObjectTest, SkippingATrackThatNeverEndsStopsAtTheBound)
{
    tvk::test::LogCapture log;
    PlayerSeam seam;
    seam.player = Add(new MovedProbe());
    auto* track = Add(new RestartingTrack());
    track->SetAutoActivate(false);
    track->SetName("loop");
    auto* camera = Add(new Camera());
    TrackLine* switches = NewLine(*track, TrackLine::TYPE_CAMERA_SWITCH, TrackLine::NO_ID);
    NewKey<KeyPointCameraSwitch>(*track, *switches, 0.0f, camera->GetID());
    NewKey<KeyPointCameraSwitch>(*track, *switches, 1.0f, camera->GetID());
    track->Activate();
    track->AdvanceTime(0.0f);
    const float start = scene.world.GetTimeValue();
    TrackObject::SkipCutscene();
    const float skipped = scene.world.GetTimeValue() - start;
    EXPECT_LE(skipped, 1.0f + TrackObject::SKIP_SLACK + 0.5f);
    EXPECT_EQ(seam.mask, 0u) << "input restored";
    EXPECT_TRUE(log.contains("still running")) << "the stop is logged";
}

TEST_F(CutsceneTrackTest, SkippingWithAClockThatDoesNotMoveStopsAfterItsSteps)
{
    // Every step of the skip is 0 s: the clock scaled to 0, or the world paused (the skip's frame
    // does not look at the pause). The skip ends after the steps the track's time would take.
    struct Case {
        const char* name;
        float scale;
        bool paused;
    };
    for (const Case& c : {Case{"time scale 0", 0.0f, false}, Case{"world paused", 1.0f, true}}) {
        SCOPED_TRACE(c.name);
        tvk::test::LogCapture log;
        PlayerSeam seam;
        ASSERT_NO_FATAL_FAILURE(StartCutscene(seam, 2.0f));
        scene.world.AdvanceTimeCutsceneSkip();  // past the clock's first frame, whose step is kept
        scene.world.SetTimeScale(c.scale);
        scene.world.Pause(c.paused);
        const float start = scene.world.GetTimeValue();
        TrackObject::SkipCutscene();
        EXPECT_EQ(scene.world.GetTimeValue(), start) << "no time passed";
        EXPECT_FALSE(TrackObject::IsCutscene()) << "the track is stopped";
        EXPECT_EQ(seam.mask, 0u) << "input restored";
        const uint32_t steps = uint32_t(std::ceil((2.0f + TrackObject::SKIP_SLACK) * TrackObject::SKIP_DIVISOR)) + 1;
        EXPECT_TRUE(log.contains("still running after " + std::to_string(steps) + " steps")) << "the stop is logged";
        scene.world.Pause(false);
        scene.world.SetTimeScale(1.0f);
    }
}

}  // namespace
