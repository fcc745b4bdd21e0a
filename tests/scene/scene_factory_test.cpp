// The scene classes' factory functions: each makes an object of its own class, which names its
// script class, and a named one becomes a script global of that class; the object factory makes
// the same class from the type id and the class name. When memory runs out each answers null, so
// that a level load skips the object instead of ending the program (the scene tests' program has
// the counting allocator: another file installs it).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "actors/DeadBody.h"
#include "objects/BaseTrigger.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/Mesh.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/ShotTrigger.h"
#include "scene/SpotLight.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"
#include "scene/TrackObject.h"
#include "scene/VLCHPoint.h"
#include "scene/ViewTrigger.h"
#include "support/FactoryWalk.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"

namespace {

struct FactoryCase {
    BaseObject* (*create)();
    size_t size;        // the object's own block
    void (*declare)();  // null: no script class of its own
    uint32_t type;      // 0: the object factory does not make this class
    const char* name;   // what getObjTypeName answers
    const char* factory_name = nullptr;  // the class name the factory knows it by, when not `name`
};

template <class T>
FactoryCase Case(void (*declare)(), uint32_t type, const char* name, const char* factory_name = nullptr)
{
    return {&T::createNew, sizeof(T), declare, type, name, factory_name};
}

// A view trigger reaches scripts as the base trigger it names.
void DeclareViewTriggerClasses()
{
    BaseTrigger::DeclareScriptClass();
    ViewTrigger::DeclareScriptClass();
}

const FactoryCase kCases[] = {
    Case<BaseLight>(&BaseLight::DeclareScriptClass, 0, "BaseLight"),
    Case<AmbientLight>(&AmbientLight::DeclareScriptClass, OT_AMBIENT_LIGHT, "AmbientLight"),
    Case<DirectionalLight>(&DirectionalLight::DeclareScriptClass, OT_DIRECTIONAL_LIGHT, "DirectionalLight"),
    Case<PointLight>(&PointLight::DeclareScriptClass, OT_POINT_LIGHT, "PointLight"),
    Case<SpotLight>(&SpotLight::DeclareScriptClass, OT_SPOT_LIGHT, "SpotLight"),
    Case<Camera>(&Camera::DeclareScriptClass, OT_CAMERA, "Camera"),
    Case<Corona>(&Corona::DeclareScriptClass, OT_CORONA, "Corona"),
    Case<Spline>(&Spline::DeclareScriptClass, OT_SPLINE, "Spline"),
    Case<RenderParam>(&RenderParam::DeclareScriptClass, OT_RENDER_PARAM, "RenderParam"),
    Case<TrackObject>(&TrackObject::DeclareScriptClass, OT_TRACKOBJECT, "TrackObject"),
    Case<Mesh>(&Mesh::DeclareScriptClass, OT_MESH, "Mesh"),
    Case<Fog>(&Fog::DeclareScriptClass, OT_FOG, "Fog"),
    Case<DeadBody>(&DeadBody::DeclareScriptClass, OT_DEAD_BODY, "DeadBody"),
    Case<ShotTrigger>(&ShotTrigger::DeclareScriptClass, OT_SHOT_TRIGGER, "ShotTrigger"),
    Case<ViewTrigger>(&DeclareViewTriggerClasses, OT_VIEW_TRIGGER, "BaseTrigger", "ViewTrigger"),
    Case<VLCHPoint>(&VLCHPoint::DeclareScriptClass, OT_VLCH_POINT, "VLCHPoint"),
    Case<spControlPoint>(nullptr, OT_SPLINE_CONTROL_POINT, "spControlPoint"),
    Case<spSpeedPoint>(nullptr, OT_SPLINE_SPEED_POINT, "spSpeedPoint"),
    Case<spSyncPoint>(nullptr, OT_SPLINE_SYNC_POINT, "spSyncPoint"),
    Case<spTriggerPoint>(nullptr, OT_SPLINE_TRIGGER_POINT, "spTriggerPoint"),
    Case<spRotationPoint>(nullptr, OT_SPLINE_ROTATION_POINT, "spRotationPoint"),
};

void DeclareAll()
{
    for (const FactoryCase& c : kCases)
        if (c.declare) c.declare();
}

// The table as the shared walk takes it: a class is scripted when its case declares a class.
std::vector<tvk::test::FactoryWalkCase> WalkCases()
{
    std::vector<tvk::test::FactoryWalkCase> cases;
    for (const FactoryCase& c : kCases)
        cases.push_back({c.create, c.size, c.type, c.name, c.factory_name, c.declare != nullptr});
    return cases;
}

class SceneFactoryTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(SceneFactoryTest, EachFactoryMakesItsClassWhichNamesItsScriptClass)
{
    DeclareAll();
    tvk::test::ExpectEachFactoryMakesItsClass(runtime, WalkCases());
}

TEST_F(SceneFactoryTest, TheObjectFactoryMakesTheSameClassesByIdAndByName)
{
    tvk::test::ExpectTheObjectFactoryMakesThemByIdAndByName(WalkCases());
}

// One property of a script face: the member set from C++ is what the script reads, and what the
// script writes is what the member answers.
template <class T>
struct ScriptFaceRow {
    const char* property;
    void (*set)(T&);      // stores a value through the member
    const char* read;     // what the script then reads
    const char* write;    // a value the script stores
    bool (*holds)(T&);    // whether the member answers it
};

template <class T>
void CheckScriptFace(tvk::test::ScriptRuntime& runtime, const char* global, uint32_t id,
                     const std::vector<ScriptFaceRow<T>>& rows)
{
    for (const ScriptFaceRow<T>& row : rows) {
        SCOPED_TRACE(std::string(global) + "." + row.property);
        T object;
        object.SetID(id);
        object.SetName(global);
        const std::string member = std::string(global) + "." + row.property;
        row.set(object);
        EXPECT_EQ(runtime.Eval("return " + member), row.read);
        EXPECT_EQ(runtime.Eval(member + " = " + row.write), "");
        EXPECT_TRUE(row.holds(object));
    }
}

TEST_F(SceneFactoryTest, TheScriptFaceAnswersWhatTheMembersHold)
{
    DeclareAll();
    CheckScriptFace<PointLight>(
        runtime, "point", 100,
        {
            {"Intensity", [](PointLight& l) { l.SetIntensity(0.5f); }, "0.5", "2",
             [](PointLight& l) { return l.GetIntensity() == 2.0f && l.GetCurrentColor().r == 2.0f; }},
            {"Range", [](PointLight& l) { l.SetRange(25.0f); }, "25", "40",
             [](PointLight& l) { return l.GetRange() == 40.0f; }},
            {"DistanceAttenuation", [](PointLight& l) { l.SetDistanceAttenuation(false); }, "false", "true",
             [](PointLight& l) { return l.GetDistanceAttenuation(); }},
            {"TextureProjection", [](PointLight& l) { l.SetTextureProjection(true); }, "true", "false",
             [](PointLight& l) { return !l.GetTextureProjection(); }},
        });
    CheckScriptFace<SpotLight>(runtime, "spot", 101,
                               {{"Angle", [](SpotLight& l) { l.SetAngle(30.0f); }, "30", "45",
                                 [](SpotLight& l) { return l.GetAngle() == 45.0f; }}});
    CheckScriptFace<Camera>(runtime, "camera", 102,
                            {{"Fov", [](Camera& c) { c.SetFov(0.75f); }, "0.75", "1.5",
                              [](Camera& c) { return c.GetFov() == 1.5f; }}});
    CheckScriptFace<Corona>(
        runtime, "corona", 103,
        {
            {"Environment", [](Corona& c) { c.SetEnvironment(true); }, "true", "false",
             [](Corona& c) { return !c.GetEnvironment(); }},
            {"Size", [](Corona& c) { c.SetSize(3.0f); }, "3", "5", [](Corona& c) { return c.GetSize() == 5.0f; }},
            {"Offset", [](Corona& c) { c.SetOffset(0.25f); }, "0.25", "0.5",
             [](Corona& c) { return c.GetOffset() == 0.5f; }},
            {"WiiIntensity", [](Corona& c) { c.SetWiiIntensity(0.5f); }, "0.5", "2",
             [](Corona& c) { return c.GetWiiIntensity() == 2.0f; }},
        });
    CheckScriptFace<Fog>(runtime, "fog", 104,
                         {
                             {"Intensity", [](Fog& f) { f.SetIntensity(0.5f); }, "0.5", "0.25",
                              [](Fog& f) { return f.GetIntensity() == 0.25f; }},
                             {"Range", [](Fog& f) { f.SetRange(80.0f); }, "80", "120",
                              [](Fog& f) { return f.GetRange() == 120.0f; }},
                         });
    CheckScriptFace<RenderParam>(
        runtime, "volume", 105,
        {
            {"Range", [](RenderParam& r) { r.SetRange(75.0f); }, "75", "10",
             [](RenderParam& r) { return r.GetRange() == 10.0f; }},
            {"HDRAvgIntensity", [](RenderParam& r) { r.SetHDRAvgIntensity(0.25f); }, "0.25", "0.5",
             [](RenderParam& r) { return r.GetHDRAvgIntensity() == 0.5f; }},
            {"HDRBlurPower", [](RenderParam& r) { r.SetHDRBlurPower(3.0f); }, "3", "4",
             [](RenderParam& r) { return r.GetHDRBlurPower() == 4.0f; }},
            {"HDRMaxBrightening", [](RenderParam& r) { r.SetHDRMaxBrightening(1.5f); }, "1.5", "2.5",
             [](RenderParam& r) { return r.GetHDRMaxBrightening() == 2.5f; }},
            {"TintIntensity", [](RenderParam& r) { r.SetTintIntensity(0.75f); }, "0.75", "0.125",
             [](RenderParam& r) { return r.GetTintIntensity() == 0.125f; }},
            {"ContrastIntensity", [](RenderParam& r) { r.SetContrastIntensity(1.25f); }, "1.25", "0.5",
             [](RenderParam& r) { return r.GetContrastIntensity() == 0.5f; }},
            {"DOFMaxDepth", [](RenderParam& r) { r.SetDOFMaxDepth(60.0f); }, "60", "90",
             [](RenderParam& r) { return r.GetDOFMaxDepth() == 90.0f; }},
            {"SoftIntensity", [](RenderParam& r) { r.SetSoftIntensity(0.5f); }, "0.5", "1",
             [](RenderParam& r) { return r.GetSoftIntensity() == 1.0f; }},
        });
    CheckScriptFace<ShotTrigger>(
        runtime, "shot", 106,
        {
            {"Range", [](ShotTrigger& t) { t.SetRange(2.0f); }, "2", "6",
             [](ShotTrigger& t) { return t.GetRange() == 6.0f; }},
            {"AutoActivate", [](ShotTrigger& t) { t.SetAutoActivate(false); }, "false", "true",
             [](ShotTrigger& t) { return t.GetAutoActivate(); }},
        });
    CheckScriptFace<TrackObject>(runtime, "track", 107,
                                 {{"AutoActivate", [](TrackObject& t) { t.SetAutoActivate(false); }, "false", "true",
                                   [](TrackObject& t) { return t.GetAutoActivate(); }}});
}

TEST_F(SceneFactoryTest, EachFactoryAnswersNullWhenItsObjectCannotBeAllocated)
{
    tvk::test::ExpectEachFactoryAnswersNullWithoutMemory(WalkCases());
}

}  // namespace
