// PhyObjectBase.h: the base of every physics object (a collidable object's physics system, an
// actor's character body, the path graph's shape phantoms).
//
// Every Bullet collision object of the engine carries its physics object as user pointer, and all
// filtering goes through it: a physics object answers its owner's collision info when it has an
// owner, otherwise a filter info of its own (PhyFilter.h).
#pragma once

#include "base/Types.h"

class CollidableObject;

enum ePhyObjectType : int32_t {
    PHY_OBJECT_SYSTEM = 1,
    PHY_OBJECT_CHARACTER = 2,
    PHY_OBJECT_SHAPE_PHANTOM = 3,
};

class PhyObjectBase {
public:
    PhyObjectBase() = default;
    PhyObjectBase(const PhyObjectBase&) = default;
    PhyObjectBase& operator=(const PhyObjectBase&) = default;
    virtual ~PhyObjectBase() = default;

    virtual ePhyObjectType GetPhyType() const = 0;

    CollidableObject* GetOwner() const { return m_owner; }
    void SetOwner(CollidableObject* owner) { m_owner = owner; }
    void SetFilterInfo(uint32_t filter) { m_filter_info = filter; }
    // The owner's collision info, or the own filter info without owner.
    uint32_t GetFilterInfo() const;

private:
    CollidableObject* m_owner = nullptr;
    uint32_t m_filter_info = 0;
};

// A physics object that is only a filter (the AI path graph's shapes).
class PhyShapePhantom : public PhyObjectBase {
public:
    PhyShapePhantom() = default;
    PhyShapePhantom(const PhyShapePhantom& other) : PhyObjectBase(other) {}
    PhyShapePhantom& operator=(const PhyShapePhantom& other)
    {
        PhyObjectBase::operator=(other);
        return *this;
    }

    ePhyObjectType GetPhyType() const override { return PHY_OBJECT_SHAPE_PHANTOM; }
    PhyShapePhantom* GetPhantom() { return m_self; }

private:
    PhyShapePhantom* m_self = this;
};
