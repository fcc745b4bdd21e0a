/*
 * Keeps a placed object's filing in the current world's cells in step with its matrices. Both
 * matrix setters let TransformObject store the placement first and then call Resort, which takes
 * the object out and files it again; AssignObjectToCells does the same with the caller's choice of
 * the dynamic list. Re-filing is skipped outside the world or when the world has no cells, while
 * the destructor goes by the filing marks and not by IsInWorld.
 */
#include "objects/ClipObject.h"

#include <atomic>

#include "objects/WorldCells.h"

namespace {

// Lights are loaded on the map-loading task too.
std::atomic<uint32_t> s_light_box_generation{0};

}  // namespace

uint32_t ClipObject::GetLightBoxGeneration() { return s_light_box_generation.load(std::memory_order_relaxed); }

// Relaxed order keeps the count itself exact across threads but orders no other memory.
void ClipObject::LightBoxChanged() { s_light_box_generation.fetch_add(1, std::memory_order_relaxed); }

ClipObject::ClipObject() = default;

ClipObject::~ClipObject()
{
    // Deleted without leaving the world first (a teardown, a failed restore): the clipper must not
    // keep this object in a cell, a cell's tree or its own lists.
    if (m_in_clipper || !m_cell_list.IsEmpty() || !m_shadow_cell_list.IsEmpty()) {
        // Inside this destructor virtual calls resolve to ClipObject's own versions, so whatever
        // is asked of the object here gets a plain clip object's answers, not a mesh's or a
        // light's.
        if (tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld()) cells->RemoveObjectFromCells(this, true, true);
    }
}

BaseObject* ClipObject::DynamicCast(uint32_t type)
{
    return type == OT_CLIP_OBJECT ? this : TransformObject::DynamicCast(type);
}

void ClipObject::Resort()
{
    tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld();
    if (!cells) return;
    // Out first, then in: filing adds entries, so without the removal those of the old placement
    // would remain.
    cells->RemoveObjectFromCells(this, false, true);
    cells->AssignObjectToCells(this, false, true);
}

void ClipObject::SetBaseMatrix(const MATRIX4& matrix)
{
    TransformObject::SetBaseMatrix(matrix);
    if (IsInWorld()) Resort();
}

void ClipObject::SetCurrentMatrix(const MATRIX4& matrix)
{
    TransformObject::SetCurrentMatrix(matrix);
    if (IsInWorld() && !GetAvoidClipper()) Resort();
}

void ClipObject::AssignObjectToCells(bool dynamic)
{
    tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld();
    if (!IsInWorld() || !cells) return;
    cells->RemoveObjectFromCells(this, dynamic, true);
    cells->AssignObjectToCells(this, dynamic, true);
}

void ClipObject::RemoveObjectFromCells(bool dynamic)
{
    tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld();
    if (IsInWorld() && cells) cells->RemoveObjectFromCells(this, dynamic, false);
}

void ClipObject::Destructor()
{
    tvk::WorldCells* cells = tvk::WorldCells::OfCurrentWorld();
    if (IsInWorld() && cells) cells->RemoveObjectFromCells(this, false, false);
}

void ClipObject::LoadStatePhase2()
{
    TransformObject::LoadStatePhase2();
    // A mark kept from before the load would make the object look already handled to the next
    // pass.
    m_processed = false;
    m_shadow_processed = false;
}

void ClipObject::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>*, bool) {}

void ClipObject::Visible(bool) {}
