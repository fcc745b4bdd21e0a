// BaseObject: links between level objects, their resolution and re-numbering, activation along
// links, and the change list that restores the links scripts edited.
#include <vector>

#include "base/Log.h"
#include "objects/BaseObject.h"
#include "world/World.h"

namespace {

// The key does not depend on argument order: PairKey(7, 3) and PairKey(3, 7) both give
// 0x0000000300000007. ResetLinks splits it again, with the smaller id in the upper half.
uint64_t PairKey(uint32_t a, uint32_t b)
{
    const uint32_t low = a < b ? a : b;
    const uint32_t high = a < b ? b : a;
    return (uint64_t(low) << 32) | high;
}

}  // namespace

int32_t BaseObject::GetLinkedObjectID(int32_t index) const
{
    if (index < 0 || index >= m_links.GetCount()) return -1;
    return int32_t(m_links[index].linked_id);
}

int32_t BaseObject::GetLinkHelperID(int32_t index) const
{
    if (index < 0 || index >= m_links.GetCount()) return -1;
    return m_links[index].helper_id;
}

int8_t BaseObject::GetLinkDirection(int32_t index) const
{
    if (index < 0 || index >= m_links.GetCount()) return CONST_LINK_DIR_NONE;
    return m_links[index].direction;
}

// Looks the partner up by id on each call and ignores the stored pointer, so it also works on
// links that ResolveLinkPointers has not visited yet.
BaseObject* BaseObject::GetLinkedObject(int32_t index)
{
    if (index < 0 || index >= m_links.GetCount()) return nullptr;
    return GetObjectFromID(m_links[index].linked_id);
}

BaseObject* BaseObject::GetLinkHelper(int32_t index)
{
    if (index < 0 || index >= m_links.GetCount()) return nullptr;
    return GetObjectFromID(uint32_t(m_links[index].helper_id));
}

int32_t BaseObject::FindLinkedObject(uint32_t id) const
{
    for (int32_t i = 0; i < m_links.GetCount(); ++i)
        if (m_links[i].linked_id == id) return i;
    return -1;
}

// A helper_id of -1 means no helper. The comparison is unsigned, so asking for 0xFFFFFFFF finds
// the first link without one.
int32_t BaseObject::FindLinkedHelperObject(uint32_t id) const
{
    for (int32_t i = 0; i < m_links.GetCount(); ++i)
        if (uint32_t(m_links[i].helper_id) == id) return i;
    return -1;
}

void BaseObject::SetLinkHelperID(int32_t index, uint32_t id)
{
    if (index < 0 || index >= m_links.GetCount()) return;
    m_links[index].helper_id = int32_t(id);
    // The stored pointer belonged to the previous helper. It stays null until ResolveLinkPointers
    // runs again; GetLinkHelper goes by id and sees the new helper at once.
    m_links[index].helper_object = nullptr;
}

BaseObject* BaseObject::GetLinkedWithName(const char* name, int32_t index)
{
    if (!name) return nullptr;
    int32_t count = 0;
    for (int32_t i = 0; i < m_links.GetCount(); ++i) {
        BaseObject* object = GetObjectFromID(m_links[i].linked_id);
        // The index counts matches, not links: with partners named "door", "lamp", "door", index 1
        // returns the third link's object. The count only moves on a name match because the tests
        // before it short-circuit.
        if (object && tvk::NamesEqual(object->GetName(), name) && count++ == index) return object;
    }
    return nullptr;
}

// Applies the same test as GetLinkedWithName, so the indices that find something there run from 0
// to this count minus 1.
int32_t BaseObject::GetLinkedWithNameCount(const char* name)
{
    if (!name) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < m_links.GetCount(); ++i) {
        BaseObject* object = GetObjectFromID(m_links[i].linked_id);
        if (object && tvk::NamesEqual(object->GetName(), name)) ++count;
    }
    return count;
}

void BaseObject::UnlinkObject(uint32_t id) { m_links.RemoveAt(FindLinkedObject(id)); }

// Changes this object's side only; CreateLink calls it on both objects. An id that is already
// linked gets the new direction and keeps its helper and stored pointer, so no second entry
// appears.
void BaseObject::LinkObject(uint32_t id, int8_t direction)
{
    const int32_t index = FindLinkedObject(id);
    if (index >= 0) {
        m_links[index].direction = direction;
        return;
    }
    LinkData link;
    link.linked_id = id;
    link.direction = direction;
    // Null when no object has this id at the moment. ResolvedPartner then skips the link until
    // ResolveLinkPointers fills the pointer in or drops the link.
    link.linked_object = GetObjectFromID(id);
    m_links.Add(link);
}

void BaseObject::ResetLinkList() { m_links.Free(); }

// The stored pointer is only compared, never dereferenced, so it may dangle. If another object at
// a different address has taken over the id, the link counts as having no partner.
BaseObject* BaseObject::ResolvedPartner(int32_t index) const
{
    if (index < 0 || index >= m_links.GetCount()) return nullptr;
    const LinkData& link = m_links[index];
    if (!link.linked_object) return nullptr;
    // The pointer was stored when the link was resolved; the partner may have gone since.
    BaseObject* registered = GetObjectFromID(link.linked_id);
    return registered == link.linked_object ? registered : nullptr;
}

// Keeps a link only when the partner is registered and links back to this object. The partners
// must therefore have their own links loaded before this runs, or valid links are dropped.
void BaseObject::ResolveLinkPointers()
{
    for (int32_t i = 0; i < m_links.GetCount();) {
        LinkData& link = m_links[i];
        BaseObject* partner = GetObjectFromID(link.linked_id);
        if (!partner || partner->FindLinkedObject(m_id) < 0) {
            // The index stays put because removal brings an unchecked entry into this slot.
            m_links.RemoveAt(i);
            continue;
        }
        link.linked_object = partner;
        if (link.helper_id != -1) link.helper_object = GetObjectFromID(uint32_t(link.helper_id));
        ++i;
    }
}

// Drops links to ids outside `ids`, then shifts the rest and the object's own id by the offset.
// `ids` holds the ids before the shift: with {5, 9} and offset 1000, a link to 5 becomes 1005 and
// a link to 12 goes.
void BaseObject::Reindex(const SimpleListDynamic<int32_t, 4, 0>& ids, int32_t offset)
{
    for (int32_t i = 0; i < m_links.GetCount();) {
        const uint32_t linked = m_links[i].linked_id;
        if (ids.Find(int32_t(linked)) >= 0) {
            ++i;
            continue;
        }
        _LOG(0, 0, 0, "Removing dead link. Object: %d -> %d", int32_t(m_id), int32_t(linked));
        const int32_t before = m_links.GetCount();
        UnlinkObject(linked);
        if (m_links.GetCount() == before) ++i;  // an override that keeps the link must not stall us
    }

    struct Kept {
        uint32_t linked_id;
        int8_t direction;
        int32_t helper_id;
    };
    // The links are copied out and the list emptied because LinkObject matches by id. With offset
    // 10 and links to 5 and 15, adding the moved 15 to the old list would hit the entry still
    // waiting to become 25.
    std::vector<Kept> kept;
    kept.reserve(size_t(m_links.GetCount()));
    for (int32_t i = 0; i < m_links.GetCount(); ++i)
        kept.push_back({m_links[i].linked_id, m_links[i].direction, m_links[i].helper_id});
    ResetLinkList();

    // Ids are 32-bit values: an id from the file plus the offset wraps around instead of leaving
    // the range of a signed sum (an id beyond the valid range is logged and kept, as every id).
    const auto moved = [offset](uint32_t id) { return id + uint32_t(offset); };
    for (const Kept& link : kept) {
        if (int32_t(link.linked_id) < 0) continue;
        LinkObject(moved(link.linked_id), link.direction);
        if (link.helper_id < 0) continue;
        // LinkObject returns no index, so the entry is looked up under its new id before the
        // helper is set.
        const int32_t index = FindLinkedObject(moved(link.linked_id));
        if (index < 0) continue;
        m_links[index].helper_id = int32_t(moved(uint32_t(link.helper_id)));
        m_links[index].helper_object = nullptr;
    }

    if (m_id != NO_ID) SetID(moved(m_id));
}

// Linked objects are activated before this object's own OnActivate event runs; Deactivate keeps
// the same order.
void BaseObject::Activate()
{
    if (IsSet(FLAG_APPLY_TO_LINKED)) ActivateLinked();
    OnEvent("OnActivate", this);
}

void BaseObject::Deactivate()
{
    if (IsSet(FLAG_APPLY_TO_LINKED)) DeactivateLinked();
    OnEvent("OnDeactivate", this);
}

void BaseObject::ActivateLinked() { PassAlongLinks(&BaseObject::Activate); }
void BaseObject::DeactivateLinked() { PassAlongLinks(&BaseObject::Deactivate); }

void BaseObject::PassAlongLinks(void (BaseObject::*step)())
{
    // Links that handlers add during the pass lie beyond this count and are not visited; the
    // second loop bound covers links they remove.
    const int32_t count = m_links.GetCount();
    // A linked object's handlers may edit this object's links: every step looks again.
    for (int32_t i = 0; i < count && i < m_links.GetCount(); ++i) {
        BaseObject* object = ResolvedPartner(i);
        if (!object) continue;
        // One step only: the linked object does not pass it on to its own links.
        const bool apply = object->IsSet(FLAG_APPLY_TO_LINKED);
        // Links exist on both sides, so without clearing the flag two objects that both pass
        // activation on would call each other endlessly. The earlier value is put back after the
        // step.
        object->ClearFlag(FLAG_APPLY_TO_LINKED);
        (object->*step)();
        object->Assign(FLAG_APPLY_TO_LINKED, apply);
    }
}

void BaseObject::EnableLinked(bool enable)
{
    for (int32_t i = 0; i < m_links.GetCount(); ++i)
        if (BaseObject* object = ResolvedPartner(i)) object->Enable(enable);
}

// OnEvent calls this for objects with FLAG_EVENT_TO_LINKED and blocks its own re-entry while
// forwarding, which ends a ring of forwarding objects.
void BaseObject::SendEventToLinkedObjects(const char* event, scClass* sender)
{
    for (int32_t i = 0; i < m_links.GetCount(); ++i)
        if (BaseObject* object = ResolvedPartner(i)) object->OnEvent(event, sender);
}

// The direction is seen from this object, and the partner stores the negated value: 1 here is -1
// there, and 0 stays 0. `other` must not be null.
void BaseObject::CreateLink(BaseObject* other, int8_t direction)
{
    const int32_t index = FindLinkedObject(other->GetID());
    AddLinkToChangeList(m_id, other->GetID(), index >= 0 ? m_links[index].direction : LINK_STATE_NONE);
    LinkObject(other->GetID(), direction);
    other->LinkObject(m_id, int8_t(-direction));
}

void BaseObject::DestroyLink(BaseObject* other)
{
    const int32_t index = FindLinkedObject(other->GetID());
    // Must come before the unlinking, which loses the old direction. A pair that was not linked is
    // recorded as LINK_STATE_NONE.
    AddLinkToChangeList(m_id, other->GetID(), index >= 0 ? m_links[index].direction : LINK_STATE_NONE);
    UnlinkObject(other->GetID());
    other->UnlinkObject(m_id);
}

void BaseObject::AddLinkToChangeList(uint32_t a, uint32_t b, int8_t direction)
{
    const uint64_t key = PairKey(a, b);
    if (!s_changed_links.Find(key).IsEnd()) return;  // only the state before the first change
    // Directions are stored as the lower id sees them. A link from 9 to 4 with direction 1 is kept
    // as -1, and ResetLinks gives -1 to object 4 and 1 to object 9. LINK_STATE_NONE is a marker,
    // not a direction, and must not be negated.
    if (a > b && direction != LINK_STATE_NONE) direction = int8_t(-direction);
    s_changed_links.Insert(key, direction);
}

// Unlinks each recorded pair first, which removes links made since, then links it again if it was
// linked before its first change.
void BaseObject::ResetLinks()
{
    for (auto it = s_changed_links.Begin(); !it.IsEnd(); ++it) {
        const uint32_t low = uint32_t(it.GetKey() >> 32);
        const uint32_t high = uint32_t(it.GetKey());
        const int8_t direction = it.GetValue();
        // Either object may be gone since; a link needs both, so only the survivor lets go.
        BaseObject* a = s_world ? s_world->GetObjectByID(low) : GetObjectFromID(low);
        BaseObject* b = s_world ? s_world->GetObjectByID(high) : GetObjectFromID(high);
        if (a) a->UnlinkObject(high);
        if (b) b->UnlinkObject(low);
        if (a && b && direction != LINK_STATE_NONE) {
            a->LinkObject(high, direction);
            b->LinkObject(low, int8_t(-direction));
        }
    }
    // With the list empty, the next change to a pair records its state afresh.
    s_changed_links.Clear();
}

// Sets or clears the flag on this object and on those reachable through outgoing links, using an
// explicit stack instead of recursion.
void BaseObject::SetAvoidClipperRecursive(bool on)
{
    // Each object once: a cycle of outgoing links would otherwise never end.
    std::vector<BaseObject*> visited{this};
    std::vector<BaseObject*> pending{this};
    while (!pending.empty()) {
        BaseObject* object = pending.back();
        pending.pop_back();
        object->Assign(FLAG_AVOID_CLIPPER, on);
        for (int32_t i = 0; i < object->m_links.GetCount(); ++i) {
            if (object->m_links[i].direction != CONST_LINK_DIR_OUT) continue;
            BaseObject* next = object->ResolvedPartner(i);
            if (!next) continue;
            bool seen = false;
            for (BaseObject* v : visited) seen |= v == next;
            if (seen) continue;
            // Marked when queued, not when processed, so an object reached along two routes is
            // queued once.
            visited.push_back(next);
            pending.push_back(next);
        }
    }
}
