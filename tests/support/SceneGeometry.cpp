// The box geometry of SceneFixture.h, kept apart from the clip fixtures (both name a BoxMesh).
#include "anim/GeometrySet.h"
#include "support/MeshFixture.h"

namespace tvk::test {

GeometrySet* NewBoxGeometry(const VECTOR3& size)
{
    auto* set = new GeometrySet();
    AddMeshBlock(*set, BoxMesh("box", size));
    return set;
}

}  // namespace tvk::test
