/*
 * Asks the owner for its filter info on each call, uncached.
 */
#include "physics/PhyObjectBase.h"

#include "objects/CollidableObject.h"

uint32_t PhyObjectBase::GetFilterInfo() const { return m_owner ? m_owner->GetCollisionInfo() : m_filter_info; }
