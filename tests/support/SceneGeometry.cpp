// The box geometry of SceneFixture.h.
#include "anim/GeometrySet.h"
#include "support/MeshFixture.h"

namespace tvk::test {

GeometrySet* NewBoxGeometry(const VECTOR3& size)
{
    auto* set = new GeometrySet();
    AddMeshBlock(*set, BoxShape("box", size));
    return set;
}

}  // namespace tvk::test
