#include "objects/ClipObject.h"

#include "objects/ClipperSeam.h"

ClipObject::ClipObject() = default;

ClipObject::~ClipObject()
{
    // Deleted without the world's Destructor step: the clipper must not keep this object.
    if (!m_cell_list.IsEmpty() || !m_shadow_cell_list.IsEmpty()) {
        if (tvk::ClipperSeam* clipper = tvk::ClipperSeam::Installed()) clipper->RemoveObjectFromCells(this, false, false);
    }
}

BaseObject* ClipObject::DynamicCast(uint32_t type)
{
    return type == OT_CLIP_OBJECT ? this : TransformObject::DynamicCast(type);
}

void ClipObject::Resort()
{
    tvk::ClipperSeam* clipper = tvk::ClipperSeam::Installed();
    if (!clipper) return;
    clipper->RemoveObjectFromCells(this, false, true);
    clipper->AssignObjectToCells(this, false, true);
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
    tvk::ClipperSeam* clipper = tvk::ClipperSeam::Installed();
    if (!IsInWorld() || !clipper) return;
    clipper->RemoveObjectFromCells(this, dynamic, true);
    clipper->AssignObjectToCells(this, dynamic, true);
}

void ClipObject::RemoveObjectFromCells(bool dynamic)
{
    tvk::ClipperSeam* clipper = tvk::ClipperSeam::Installed();
    if (IsInWorld() && clipper) clipper->RemoveObjectFromCells(this, dynamic, false);
}

void ClipObject::Destructor()
{
    tvk::ClipperSeam* clipper = tvk::ClipperSeam::Installed();
    if (IsInWorld() && clipper) clipper->RemoveObjectFromCells(this, false, false);
}

void ClipObject::LoadStatePhase2()
{
    TransformObject::LoadStatePhase2();
    m_processed = false;
    m_shadow_processed = false;
}

void ClipObject::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>*, bool) {}

void ClipObject::Visible(bool) {}
