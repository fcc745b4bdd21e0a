/*
 * Names a world object by number, sends that number and turns it back into an object at the
 * receiver.
 */
#include "net/NetObjectRef.h"

#include "base/Log.h"
#include "objects/BaseObject.h"

void NetObjectRef::Clear()
{
    m_by_replica = 0;
    m_id = -1;
}

void NetObjectRef::Set(BaseObject* object, bool)
{
    if (!object) {
        Clear();
        return;
    }
    m_by_replica = 0;
    const uint32_t id = object->GetID();
    // An id of 0xFFFFFFFF would become -1 and read as the empty reference, so it is stored as 0,
    // as are run-time objects.
    m_id = object->IsRuntime() || id == 0xFFFFFFFFu ? 0 : int32_t(id);
}

void NetObjectRef::Write(bdBitBuffer& buffer) const
{
    buffer.writeBool(m_by_replica != 0);
    if (m_by_replica) buffer.writeUInt16(uint16_t(m_id));
    else buffer.writeUInt32(uint32_t(m_id));
}

void NetObjectRef::Read(bdBitBuffer& buffer)
{
    bool by_replica = m_by_replica != 0;
    if (buffer.readBool(by_replica)) m_by_replica = by_replica ? 1 : 0;
    if (m_by_replica) {
        uint16_t id = 0;
        // A failed read keeps the earlier id; the buffer's error state tells the caller.
        if (buffer.readUInt16(id)) m_id = id;
    } else {
        uint32_t id = 0;
        if (buffer.readUInt32(id)) m_id = int32_t(id);
    }
}

BaseObject* NetObjectRef::Lookup(bool log) const
{
    // Replicas exist only within a session, and there is none yet.
    if (m_by_replica) return nullptr;
    if (m_id == -1) return nullptr;
    BaseObject* object = BaseObject::GetObjectFromID(uint32_t(m_id));
    if (!object && log) LOG("Object %d doesn't exist", m_id);
    return object;
}

BaseObject* NetObjectRef::Resolve() const { return Lookup(true); }

bool NetObjectRef::IsResolvable() const { return Lookup(false) != nullptr; }
