// WorldClipper: the "WorldClipper" chunk and the checkpoint state.
#include <memory>

#include "foundation/scStream.h"
#include "objects/ClipObject.h"
#include "world/Cell.h"
#include "world/ClipperRecord.h"
#include "world/Portal.h"
#include "world/WorldClipper.h"

namespace {

// The third word of the chunk's header.
constexpr uint32_t kReserved = 0;

std::vector<uint32_t> IdsOf(const WorldClipper::ClipList& objects)
{
    std::vector<uint32_t> ids;
    ids.reserve(size_t(objects.GetCount()));
    for (ClipObject* object : objects) ids.push_back(object->GetID());
    return ids;
}

}  // namespace

int WorldClipper::Save(UChunkFile* file, uint32_t)
{
    tvk::ClipperRecordWriter out(file);
    out.U32(uint32_t(m_cells.GetCount()));
    out.U32(uint32_t(m_portals.GetCount()));
    out.U32(kReserved);
    out.U32(uint32_t(m_objects.GetCount()));
    out.U32(uint32_t(m_always_visible.GetCount()));
    for (Cell* cell : m_cells) cell->Save(out);
    for (Portal* portal : m_portals) portal->Save(out);
    out.Ids(IdsOf(m_objects));
    out.Ids(IdsOf(m_always_visible));
    out.Flag(m_active);
    out.Vector(m_shadow_direction);
    return 0;
}

int WorldClipper::Load(UChunkFile* file, uint32_t)
{
    // Whatever the clipper held goes first; a chunk that does not read whole leaves it inactive
    // and empty.
    ForgetEverything();
    m_active = false;

    tvk::ClipperRecordReader in(file);
    int32_t cells = 0, portals = 0, objects = 0, always_visible = 0;
    uint32_t reserved = 0;
    bool ok = in.I32(cells) && in.I32(portals) && in.U32(reserved) && in.I32(objects) && in.I32(always_visible) &&
              cells >= 0 && portals >= 0;
    // Each record is read whole before the next one is made, so a count beyond the data ends with
    // the data.
    for (int32_t i = 0; ok && i < cells; ++i) {
        auto cell = std::make_unique<Cell>();
        ok = cell->Load(in, this);
        if (ok) m_cells.Add(cell.release());
    }
    for (int32_t i = 0; ok && i < portals; ++i) {
        auto portal = std::make_unique<Portal>();
        ok = portal->Load(in, this);
        if (ok) m_portals.Add(portal.release());
    }
    std::vector<uint32_t> registered, visible;
    bool active = false;
    VECTOR3 direction(0.0f, 0.0f, 0.0f);
    ok = ok && in.Ids(objects, registered) && in.Ids(always_visible, visible) && in.Flag(active) && in.Vector(direction);
    // Cells exist only while the clipper is active.
    if (!ok || !active) {
        DeleteCellsAndPortals();
        if (!ok) return -1;
    }

    for (uint32_t id : registered) {
        BaseObject* found = BaseObject::GetObjectFromID(id, OT_CLIP_OBJECT);
        auto* object = static_cast<ClipObject*>(found);
        if (object && !object->IsInClipper()) {
            m_objects.Add(object);
            object->SetInClipper(true);
            m_light_boxes.Forget();
        }
    }
    for (uint32_t id : visible)
        if (BaseObject* found = BaseObject::GetObjectFromID(id, OT_CLIP_OBJECT))
            m_always_visible.Add(static_cast<ClipObject*>(found));
    m_active = active;
    m_shadow_direction = direction;
    CreateMultiBBoxStruct();
    AssignLightsToObjects();
    return 0;
}

bool WorldClipper::SaveState(scStream& stream)
{
    // The count is a packed word, which holds at most 65,535.
    if (!stream.WritePackedWord(uint32_t(m_portals.GetCount()))) return false;
    for (Portal* portal : m_portals)
        if (!portal->SaveState(stream)) return false;
    return true;
}

bool WorldClipper::LoadState(scStream& stream)
{
    uint16_t count = 0;
    if (!stream.ReadPackedWord(count) || count != m_portals.GetCount()) return false;
    for (Portal* portal : m_portals)
        if (!portal->LoadState(stream)) return false;
    CreateMultiBBoxStruct();
    AssignLightsToObjects();
    return true;
}
