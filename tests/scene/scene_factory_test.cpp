// The scene classes' factory functions: each makes an object of its own class, which names its
// script class, and a named one becomes a script global of that class; the object factory makes
// the same class from the type id and the class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/SpotLight.h"
#include "scene/Spline.h"
#include "scene/TrackObject.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"

namespace {

struct FactoryCase {
    BaseObject* (*create)();
    void (*declare)();
    uint32_t type;  // 0: the object factory does not make this class
    const char* name;
};

const FactoryCase kCases[] = {
    {&BaseLight::createNew, &BaseLight::DeclareScriptClass, 0, "BaseLight"},
    {&AmbientLight::createNew, &AmbientLight::DeclareScriptClass, OT_AMBIENT_LIGHT, "AmbientLight"},
    {&DirectionalLight::createNew, &DirectionalLight::DeclareScriptClass, OT_DIRECTIONAL_LIGHT, "DirectionalLight"},
    {&PointLight::createNew, &PointLight::DeclareScriptClass, OT_POINT_LIGHT, "PointLight"},
    {&SpotLight::createNew, &SpotLight::DeclareScriptClass, OT_SPOT_LIGHT, "SpotLight"},
    {&Camera::createNew, &Camera::DeclareScriptClass, OT_CAMERA, "Camera"},
    {&Corona::createNew, &Corona::DeclareScriptClass, OT_CORONA, "Corona"},
    {&Spline::createNew, &Spline::DeclareScriptClass, OT_SPLINE, "Spline"},
    {&RenderParam::createNew, &RenderParam::DeclareScriptClass, OT_RENDER_PARAM, "RenderParam"},
    {&TrackObject::createNew, &TrackObject::DeclareScriptClass, OT_TRACKOBJECT, "TrackObject"},
};

class SceneFactoryTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(SceneFactoryTest, EachFactoryMakesItsClassWhichNamesItsScriptClass)
{
    for (const FactoryCase& c : kCases) c.declare();
    uint32_t id = 1;
    for (const FactoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> object(c.create());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getObjTypeName(), c.name);
        if (c.type != 0) {
            EXPECT_EQ(object->GetType(), c.type);
        }

        const std::string global = std::string("made_") + c.name;
        object->SetID(id++);
        object->SetName(global.c_str());
        EXPECT_EQ(runtime.Eval("return type(" + global + ")"), "userdata") << "no script class under its name";
    }
}

TEST_F(SceneFactoryTest, TheObjectFactoryMakesTheSameClassesByIdAndByName)
{
    ObjectFactory::getInstance().registerObjects();
    for (const FactoryCase& c : kCases) {
        if (c.type == 0) continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> by_type(ObjectFactory::getInstance().createObject(c.type));
        std::unique_ptr<BaseObject> by_name(ObjectFactory::getInstance().createObject(baseString(c.name)));
        ASSERT_NE(by_type, nullptr);
        ASSERT_NE(by_name, nullptr);
        EXPECT_STREQ(by_type->getObjTypeName(), c.name);
        EXPECT_STREQ(by_name->getObjTypeName(), c.name);
    }
}

TEST_F(SceneFactoryTest, TheScriptFaceAnswersWhatTheMembersHold)
{
    for (const FactoryCase& c : kCases) c.declare();
    PointLight point;
    point.SetRange(25.0f);
    point.SetIntensity(0.5f);
    SpotLight spot;
    Camera camera;
    camera.SetFov(0.75f);
    RenderParam volume;
    volume.SetRange(75.0f);
    TrackObject track;
    track.SetAutoActivate(false);
    struct Row {
        BaseObject* object;
        const char* name;
        const char* read;
        const char* expected;
    };
    uint32_t id = 100;
    for (const Row& row : {Row{&point, "point", "point.Range", "25"}, Row{&point, "point", "point.Intensity", "0.5"},
                           Row{&spot, "spot", "spot.Angle", "60"}, Row{&camera, "camera", "camera.Fov", "0.75"},
                           Row{&volume, "volume", "volume.Range", "75"},
                           Row{&track, "track", "track.AutoActivate", "false"}}) {
        SCOPED_TRACE(row.read);
        if (row.object->GetID() == BaseObject::NO_ID) row.object->SetID(id++);
        row.object->SetName(row.name);
        EXPECT_EQ(runtime.Eval(std::string("return ") + row.read), row.expected);
    }
    EXPECT_EQ(runtime.Eval("track.AutoActivate = true"), "");
    EXPECT_TRUE(track.GetAutoActivate());
}

}  // namespace
