// NetObjectRef.h: a reference to a world object inside a network record.
//
// An object is named either by its replica (objects the server replicates; a 16-bit replica id)
// or by its level-object id (objects every peer loaded from the same map). Wire form: a Bool "by
// replica", then the id as a UInt16 (by replica) or a UInt32 (by object id): 17 or 33 bits
// without type checking. The empty reference is {by object id, -1}; id 0 names an object without
// a stable id (created at run time, or without id).
//
// Replicas join with the multiplayer sessions: until then no object has one, so `Set` always
// names the object by id and a reference by replica resolves to none (there is no session).
#pragma once

#include "base/Types.h"
#include "net/NetQuantize.h"

class BaseObject;

class NetObjectRef {
public:
    NetObjectRef() = default;

    void Clear();
    bool IsNone() const { return !m_by_replica && m_id == -1; }
    bool Equals(const NetObjectRef& other) const { return m_by_replica == other.m_by_replica && m_id == other.m_id; }
    bool IsByReplica() const { return m_by_replica != 0; }
    int32_t GetID() const { return m_id; }
    void SetRaw(bool by_replica, int32_t id)
    {
        m_by_replica = by_replica ? 1 : 0;
        m_id = id;
    }

    void Set(BaseObject* object, bool force_object_id);
    void Write(bdBitBuffer& buffer) const;
    // Reads the Bool and then the id of the width it announces (the reference's current kind
    // when the Bool cannot be read). Errors show in the buffer's error state.
    void Read(bdBitBuffer& buffer);
    // The object, or none (logging why).
    BaseObject* Resolve() const;
    bool IsResolvable() const;

private:
    BaseObject* Lookup(bool log) const;

    uint8_t m_by_replica = 0;
    int32_t m_id = -1;
};
