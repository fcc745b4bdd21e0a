// The scene classes' factory functions: each makes an object of its own class, which names its
// script class, and a named one becomes a script global of that class; the object factory makes
// the same class from the type id and the class name. When memory runs out each answers null, so
// that a level load skips the object instead of ending the program (the scene tests' program has
// the counting allocator: another file installs it).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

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
#include "support/AllocationLimit.h"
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

class SceneFactoryTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(SceneFactoryTest, EachFactoryMakesItsClassWhichNamesItsScriptClass)
{
    DeclareAll();
    uint32_t id = 1;
    for (const FactoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> object(c.create());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getObjTypeName(), c.name);
        if (c.type != 0) {
            EXPECT_EQ(object->GetType(), c.type);
        }

        // A named object is a script global of the class its type name names.
        const std::string global = std::string("made_") + c.name;
        object->SetID(id++);
        object->SetName(global.c_str());
        if (c.declare) {
            EXPECT_EQ(runtime.Eval("return tostring(" + global + ")"), c.name);
        } else {
            EXPECT_EQ(runtime.Eval("return type(" + global + ")"), "nil") << "no script class, no global";
        }
    }
}

TEST_F(SceneFactoryTest, TheObjectFactoryMakesTheSameClassesByIdAndByName)
{
    ObjectFactory::getInstance().registerObjects();
    for (const FactoryCase& c : kCases) {
        if (c.type == 0) continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> by_type(ObjectFactory::getInstance().createObject(c.type));
        const char* class_name = c.factory_name ? c.factory_name : c.name;
        std::unique_ptr<BaseObject> by_name(ObjectFactory::getInstance().createObject(baseString(class_name)));
        ASSERT_NE(by_type, nullptr);
        ASSERT_NE(by_name, nullptr);
        EXPECT_STREQ(by_type->getObjTypeName(), c.name);
        EXPECT_STREQ(by_name->getObjTypeName(), c.name);
        EXPECT_EQ(by_type->GetType(), c.type);
        EXPECT_EQ(by_name->GetType(), c.type);
    }
}

TEST_F(SceneFactoryTest, TheScriptFaceAnswersWhatTheMembersHold)
{
    DeclareAll();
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

TEST_F(SceneFactoryTest, EachFactoryAnswersNullWhenItsObjectCannotBeAllocated)
{
    ASSERT_TRUE(tvk::test::CountingAllocatorInstalled()) << "nothing would refuse a block";
    ObjectFactory::getInstance().registerObjects();
    for (const FactoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            tvk::test::AllocationLimit limit(c.size - 1);
            EXPECT_EQ(c.create(), nullptr);
            if (c.type != 0) {
                EXPECT_EQ(ObjectFactory::getInstance().createObject(c.type), nullptr);
            }
        }
        std::unique_ptr<BaseObject> object(c.create());
        EXPECT_NE(object, nullptr) << "with the memory back the same function makes the object";
    }
}

}  // namespace
