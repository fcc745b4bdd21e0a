/*
 * Blends the relative poses of owned child pose owners into one pose and passes clip calls on to
 * the first child. Children and weights sit in two parallel lists, entry i of one belonging to
 * entry i of the other, so adding and removing touch both. Update runs the children, mixes their
 * relative arrays into this object's own, applies the root transform and derives the absolute
 * arrays last. With the forward flag on, renderable-object calls go to the first child too, and
 * MakeMatrices writes the blended pose into that child's container.
 */
#include "anim/asBlenderAnimableObject.h"

#include <utility>

#include "anim/MorphBindings.h"
#include "anim/asKeyframedAnimableObject.h"
#include "materials/RenderableObjectContainer.h"
#include "foundation/math/QuatFunctions.h"

asBlenderAnimableObject::~asBlenderAnimableObject() { DeleteAllAnimables(); }

// Later children are not searched: a component that only the second child has is not found here.
asAbstractAnimableObject* asBlenderAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "Blender")) return this;
    if (asAbstractAnimableObject* own = asBaseAnimableObject::GetComponent(name)) return own;
    asBaseAnimableObject* first = FirstChild();
    return first ? first->GetComponent(name) : nullptr;
}

void asBlenderAnimableObject::SetMeshContainer(MeshContainer* container)
{
    asBaseAnimableObject::SetMeshContainer(container);
    // The children follow the container so that they keep matching the blender's, the condition
    // AddAnimable checks on entry.
    for (asBaseAnimableObject* child : m_children) child->SetMeshContainer(container);
}

void asBlenderAnimableObject::SetForwardToFirstChild(bool on)
{
    m_forward = on;
    MorphBindings::CountChange();
}

// ---- Children ----------------------------------------------------------------------------------

void asBlenderAnimableObject::AddAnimable(asBaseAnimableObject* child)
{
    // A refused child is neither stored nor deleted and no result is returned; it stays the
    // caller's.
    if (!child || child->GetMeshContainer() != m_container) return;
    m_children.Add(child);
    m_weights.Add(1.0f);
    MorphBindings::CountChange();
}

// The entry leaves both lists before the child is deleted, so no dangling pointer is left in them.
// Removing index 0 makes the next child the first one, which then receives the clip calls and,
// with the flag on, the forwarded ones.
void asBlenderAnimableObject::RemoveAnimable(int32_t index)
{
    if (index < 0 || index >= m_children.GetCount()) return;
    asBaseAnimableObject* child = m_children[index];
    m_children.RemoveAt(index);
    m_weights.RemoveAt(index);
    delete child;
    MorphBindings::CountChange();
}

void asBlenderAnimableObject::SetAnimableWeight(int32_t index, float weight)
{
    // The weight is stored unclamped; Update skips values below the minimum, negative ones
    // included.
    if (index >= 0 && index < m_weights.GetCount()) m_weights[index] = weight;
}

asBaseAnimableObject* asBlenderAnimableObject::GetAnimable(int32_t index) const
{
    return index >= 0 && index < m_children.GetCount() ? m_children[index] : nullptr;
}

float asBlenderAnimableObject::GetAnimableWeight(int32_t index) const
{
    return index >= 0 && index < m_weights.GetCount() ? m_weights[index] : 0.0f;
}

// Empties the lists without deleting anything: ownership of the children passes back to the
// caller, who must fetch the pointers with GetAnimable beforehand.
void asBlenderAnimableObject::DetachAllAnimables()
{
    m_children.Free();
    m_weights.Free();
    MorphBindings::CountChange();
}

void asBlenderAnimableObject::DeleteAllAnimables()
{
    // The list is moved to a local first, so the child destructors run while the loop walks the
    // local and not the member.
    SimpleListDynamic<asBaseAnimableObject*, 4, 0> children = std::move(m_children);
    m_weights.Free();
    for (asBaseAnimableObject* child : children) delete child;
}

// ---- Clips go to the first child ---------------------------------------------------------------

void asBlenderAnimableObject::InsertNewAnimation(asAnimationInstance* instance)
{
    // Without a child nothing takes the instance, and it stays with the caller.
    if (asBaseAnimableObject* first = FirstChild()) first->InsertNewAnimation(instance);
}

void asBlenderAnimableObject::RemoveAnimation(int32_t index)
{
    if (asBaseAnimableObject* first = FirstChild()) first->RemoveAnimation(index);
}

void asBlenderAnimableObject::RemoveAllAnimations()
{
    if (asBaseAnimableObject* first = FirstChild()) first->RemoveAllAnimations();
}

int32_t asBlenderAnimableObject::GetAnimationCount()
{
    asBaseAnimableObject* first = FirstChild();
    return first ? first->GetAnimationCount() : 0;
}

asAnimationInstance* asBlenderAnimableObject::GetAnimation(int32_t index)
{
    asBaseAnimableObject* first = FirstChild();
    return first ? first->GetAnimation(index) : nullptr;
}

bool asBlenderAnimableObject::SetRootMatrix(const MATRIX4& m)
{
    // Only stored here; the pose shows the new root after the next Update.
    m_root.Set(m);
    return true;
}

bool asBlenderAnimableObject::GetRootMatrix(MATRIX4& m) const
{
    m_root.Get(m);
    return true;
}

// ---- The pose ----------------------------------------------------------------------------------

void asBlenderAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                     QUAT** relRotations, uint8_t** computed, bool* valid)
{
    // Without a pose to write, the children are not updated either; the caller still gets the
    // arrays, marked as not valid.
    if (!SyncPose()) {
        GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
        if (valid) *valid = false;
        return;
    }
    float total = 0.0f;
    for (int32_t c = 0; c < m_children.GetCount(); ++c) {
        asBaseAnimableObject* child = m_children[c];
        // A child of weight 0 is updated too, so its clips keep their time while it is faded out.
        // The child may write its own pointers and flag into the caller's arguments; the lines
        // after the loop replace them with the blender's.
        child->Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
        const float weight = m_weights[c];
        asBaseAnimableObject* base = child->GetBaseAnimableObject();
        // Written as a negated comparison so that a NaN weight is skipped as well.
        if (!(weight >= tvk::kMinBlendWeight) || !base) continue;
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        base->GetArrays(nullptr, nullptr, &positions, &rotations, nullptr);
        // The loop below indexes the child's arrays with the blender's node count, so a child with
        // another count is left out.
        if (base->GetNodeCountOfPose() != m_node_count || !positions) continue;
        for (int32_t i = 0; i < m_node_count; ++i) {
            // Each node starts from the total before this child, because Add raises the total and
            // a shared blend would count the weight once per node. With weights 1, 1 and 2 the
            // steps are a copy, t = 1/2 and t = 2/4, which leaves shares of 0.25, 0.25 and 0.5.
            tvk::PoseBlend blend{total};
            blend.Add(weight, positions[i], rotations[i], m_rel_positions[i], m_rel_rotations[i]);
        }
        total += weight;
    }
    // The root moves only after the blend is complete, and the absolute transforms are made from
    // the relative ones after that, so they include it.
    ApplyRootTransform(m_root.Position(), m_root.Rotation());
    ComputeAbsFromRel(true);
    GetArrays(absPositions, absRotations, relPositions, relRotations, computed);
    if (valid) *valid = true;
}

// ---- Renderable objects ------------------------------------------------------------------------

RenderableObject* asBlenderAnimableObject::GetRenderableObject()
{
    asBaseAnimableObject* first = FirstChild();
    return m_forward && first ? first->GetRenderableObject() : asBaseAnimableObject::GetRenderableObject();
}

void asBlenderAnimableObject::GetRenderableObjects(RenderableList& list)
{
    asBaseAnimableObject* first = FirstChild();
    if (m_forward && first) first->GetRenderableObjects(list);
    else asBaseAnimableObject::GetRenderableObjects(list);
}

void asBlenderAnimableObject::MakeMatrices()
{
    asBaseAnimableObject* first = FirstChild() ? FirstChild()->GetBaseAnimableObject() : nullptr;
    // Without the flag, a child or a pose owner behind that child, the matrices go to the
    // blender's own renderable objects.
    if (!m_forward || !first) {
        asBaseAnimableObject::MakeMatrices();
        return;
    }
    // The blender's pose into the first child's renderable objects; their root stays as it is.
    if (RenderableObjectContainer* target = first->GetRenderableObjectContainer()) WriteMatrices(*target);
}

void asBlenderAnimableObject::HideRenderableObject(int32_t index)
{
    asBaseAnimableObject* first = FirstChild();
    // Hiding goes to the pose owner beneath any decorators of the first child, the same object
    // whose container MakeMatrices fills.
    if (m_forward && first) first->GetBaseAnimableObject()->HideRenderableObject(index);
    else asBaseAnimableObject::HideRenderableObject(index);
}

void asBlenderAnimableObject::UnhideRenderableObject(int32_t index)
{
    asBaseAnimableObject* first = FirstChild();
    if (m_forward && first) first->GetBaseAnimableObject()->UnhideRenderableObject(index);
    else asBaseAnimableObject::UnhideRenderableObject(index);
}

bool asBlenderAnimableObject::IsRenderableObjectHidden(int32_t index)
{
    asBaseAnimableObject* first = FirstChild();
    if (m_forward && first) return first->GetBaseAnimableObject()->IsRenderableObjectHidden(index);
    return asBaseAnimableObject::IsRenderableObjectHidden(index);
}
