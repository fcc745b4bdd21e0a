// The character's stance tests: a temporary capsule at the feet, tested for contacts against the
// dynamics world with the pair filter's rules.
#include <btBulletDynamicsCommon.h>

#include "physics/BulletConvert.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyFilter.h"

namespace {

// The test capsule floats this far above the feet, so the floor the body stands on never counts.
constexpr float kFloorClearance = 0.05f;
// Contacts shallower than this are touching, not overlapping (a wall the body leans on).
constexpr float kTouchDepth = 0.01f;

class OverlapCallback : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCallback(const PhyCharacter& character, const btCollisionObject* body) : m_character(character), m_body(body)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!object || object == m_body || !object->hasContactResponse()) return false;
        const auto* physics = static_cast<const PhyObjectBase*>(object->getUserPointer());
        if (!physics) return true;
        if (physics->GetOwner() && physics->GetOwner() == m_character.GetCarriedObject()) return false;
        return tvk::PhyFiltersMeet(m_character.GetFilterInfo(), physics->GetFilterInfo());
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        if (point.getDistance() < -kTouchDepth) overlaps = true;
        return 0.0f;
    }

    bool overlaps = false;

private:
    const PhyCharacter& m_character;
    const btCollisionObject* m_body;
};

}  // namespace

bool PhyCharacter::CapsuleFits(float height) const
{
    const BulletPhyWorld* physics = BulletPhyWorld::Get();
    btDiscreteDynamicsWorld* world = physics ? physics->GetDynamicsWorld() : nullptr;
    if (!m_in_world || !m_body || !world) return true;
    // A capsule needs room for both caps: a lower height is tested as a sphere.
    const float cylinder = height > 2.0f * m_radius ? height - 2.0f * m_radius : 0.0f;
    btCapsuleShape shape(m_radius, cylinder);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    const VECTOR3 centre = BodyFeet() + VECTOR3(0.0f, kFloorClearance + (cylinder + 2.0f * m_radius) * 0.5f, 0.0f);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), tvk::ToBullet(centre)));
    OverlapCallback callback(*this, m_body.get());
    world->contactTest(&probe, callback);
    return !callback.overlaps;
}

bool PhyCharacter::CrouchCapsuleFitsAtFeet() const { return CapsuleFits(m_crouch_height); }

bool PhyCharacter::StandCapsuleFits() const { return CapsuleFits(m_stand_height); }
