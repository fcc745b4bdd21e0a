// SceneFixture: what the scene objects' tests stand on.
//
// `Lit<Base>` is a clip fixture (ClipFixtures.h: a mesh or any geometric object with a box) drawn
// by one real renderable object over a box geometry of the object's size, following the object as
// it moves, so lights attach to it and the closest-light queries read its box.
// `SceneWorld` is a full world with the scene's links installed (cameras, lights, the render
// pass), whose clipper the test builds once its objects are added.
#pragma once

#include <utility>

#include "materials/RenderableObject.h"
#include "support/ClipFixtures.h"
#include "support/LevelFixture.h"
#include "world/World.h"

class Camera;

namespace tvk::test {

// A new geometry set of one box block of that size centred on the origin (one reference).
GeometrySet* NewBoxGeometry(const VECTOR3& size);

template <class Base>
class Lit : public Base {
public:
    template <class... Args>
    explicit Lit(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        const BOUNDING_VOLUME& box = *this->GetBoundingVolume();
        drawn.SetGeometrySet(NewBoxGeometry(box.max - box.min));
        drawn.InitializeMatrixArrays(1, 0);
        drawn.SetOwner(this);
        Follow();
    }
    void SetCurrentMatrix(const MATRIX4& matrix) override
    {
        Base::SetCurrentMatrix(matrix);
        Follow();
    }
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override { out->Add(&drawn); }

    RenderableObject drawn;

private:
    void Follow()
    {
        MATRIX4 at = MATRIX4::IdentityMatrix;
        at.SetTranslation(this->GetBoundingVolume()->GetPivot());
        drawn.SetMeshMatrix(0, at);
        drawn.SetRootMatrix(at, false);
    }
};
using LitMesh = Lit<BoxMesh>;
using LitObject = Lit<BoxObject>;

// Installs the scene's links for as long as it lives.
class SceneLinksScope {
public:
    SceneLinksScope();
    ~SceneLinksScope();
    SceneLinksScope(const SceneLinksScope&) = delete;
    SceneLinksScope& operator=(const SceneLinksScope&) = delete;
};

// The object of that name and class in the object statics, or null.
template <class T>
T* SceneObject(const char* name)
{
    return dynamic_cast<T*>(BaseObject::FindObject(name, nullptr, 0));
}

class SceneWorld {
public:
    SceneWorld();
    // Adds the object to the world, placement deferred (as a level load does).
    template <class T>
    T* Add(T* object)
    {
        world.AddObjectToWorld(object, true);
        return object;
    }
    // Activates the clipper and rebuilds it from the world's objects; every light is assigned.
    void Build();
    // The world's current camera as a Camera.
    Camera* CurrentCamera();
    // Loads and initialises the level file (a path of the file roots) into the world; false when
    // the file does not open.
    bool LoadLevel(const char* path);

    ObjectStatics statics;
    SceneLinksScope links;
    World world;
};

}  // namespace tvk::test
