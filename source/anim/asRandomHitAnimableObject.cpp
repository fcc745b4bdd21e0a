// asRandomHitAnimableObject.cpp: the flinch of a hit animal.
#include "anim/asRandomHitAnimableObject.h"

#include <cmath>
#include <cstring>

#include "anim/MeshContainer.h"
#include "anim/asBaseAnimableObject.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/math/QuatFunctions.h"
#include "world/World.h"

namespace {

// The relative pass twists every node by this share of the angle; the absolute pass by all of it.
constexpr float kRelativeShare = 0.15f;

// Twists a whole pose briefly about a random axis, swelling and fading over two set times.
// RandomHitRotation draws the axis and restarts the clock; each update lets the source pose the
// base layer, advances the clock and, until time runs out, applies a small twist to the relative
// rotations and then a full one to the absolute rotations. Nodes on the ignore list are spared the
// second twist and set back onto their parents.
float SignedDraw() { return g_global_rnd.UnitRand() * 2.0f - 1.0f; }

}  // namespace

asAbstractAnimableObject* asRandomHitAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "RandomHit")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

// The caller owns the returned list, which is empty rather than null when the element is null or
// names no bones. Names are kept as CRCs, the form Ignored compares.
asRandomHitAnimableObject::IgnoreList* asRandomHitAnimableObject::ParseIgnoreBones(const XMLElement* element)
{
    auto* list = new IgnoreList;
    for (const XMLElement* child = element ? element->GetFirstElement() : nullptr; child;
         child = child->GetNextElement()) {
        if (!child->GetName() || std::strcmp(child->GetName(), "ignore_bone") != 0) continue;
        const XMLAttribute* name = child->GetAttribute("name");
        if (name && name->GetValue()) list->Add(CalcStringCRC32(name->GetValue()));
    }
    return list;
}

void asRandomHitAnimableObject::RandomHitRotation(float amplitude, float timeIn, float timeOut)
{
    m_amplitude = amplitude;
    m_time_in = timeIn;
    m_time_out = timeOut;
    m_time = 0.0f;
    // Drawn in separate statements because the evaluation order of constructor arguments is not
    // fixed, and the sequence of random draws should be.
    const float z = SignedDraw();
    const float y = SignedDraw();
    const float x = SignedDraw();
    m_axis = Normalize(VECTOR3(x, y, z));
}

// With 0.1 in and 0.4 out, time 0.05 gives 0.5, time 0.1 gives 1 and time 0.3 gives (0.4 - 0.2) /
// 0.4 = 0.5. A zero ramp-in never reaches its division.
float asRandomHitAnimableObject::Ramp() const
{
    if (!(m_time <= m_time_in + m_time_out)) return 0.0f;
    if (m_time < m_time_in) return m_time / m_time_in;
    // A zero ramp-out has its one moment at the ramp-in's end, at full amplitude.
    if (m_time_out <= 0.0f) return 1.0f;
    return (m_time_out - (m_time - m_time_in)) / m_time_out;
}

bool asRandomHitAnimableObject::Ignored(const char* name) const
{
    if (!m_ignore || !name) return false;
    const uint32_t key = CalcStringCRC32(name);
    const uint32_t* keys = m_ignore->GetData();
    for (int32_t i = 0; i < m_ignore->GetCount(); ++i)
        if (keys[i] == key) return true;
    return false;
}

void asRandomHitAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations,
                                       VECTOR3** relPositions, QUAT** relRotations, uint8_t** computed, bool* valid)
{
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    asBaseAnimableObject* base = GetBaseAnimableObject();
    MeshContainer* container = base ? base->GetMeshContainer() : nullptr;
    if (!container) return;
    // Done even when no flinch is running, so the relative poses match the source's absolute ones
    // on the early return too.
    base->ComputeRelFromAbs(true);
    const float scale = g_world ? g_world->GetTimeScale() : 0.0f;
    // Dividing by the scale takes slow motion out of the flinch: a delta of 0.008 at scale 0.5
    // counts as 0.016. With no world or a stopped one, dt is used.
    m_time += scale > 0.0f ? g_world->GetTimeDelta() / scale : dt;
    if (m_time > m_time_in + m_time_out) return;
    const float e = m_amplitude * Ramp();

    const int32_t nodes = base->GetNodeCountOfPose();
    VECTOR3 *absolute = nullptr, *relative = nullptr;
    QUAT *absoluteRotations = nullptr, *relativeRotations = nullptr;
    base->GetArrays(&absolute, &absoluteRotations, &relative, &relativeRotations, nullptr);
    const float half = 0.5f * kRelativeShare * e;
    const QUAT q1(m_axis.x * std::sin(half), m_axis.y * std::sin(half), m_axis.z * std::sin(half), std::cos(half));
    // These small twists add up from parent to child, so nodes deep in the hierarchy swing farther
    // than those near the root.
    for (int32_t i = 0; i < nodes; ++i) relativeRotations[i] *= q1;
    base->ComputeAbsFromRel(true);

    const QUAT q2(m_axis, e);
    const int32_t* parents = container->GetParentMap();
    m_ignored_nodes.resize(size_t(nodes));
    // Looked up once per node here, because the nested loops below would otherwise hash names for
    // every pair.
    for (int32_t i = 0; i < nodes; ++i) m_ignored_nodes[size_t(i)] = Ignored(container->GetObjectName(i));
    for (int32_t i = 0; i < nodes; ++i) {
        // This twist turns the node in place and leaves its position alone.
        if (!m_ignored_nodes[size_t(i)]) absoluteRotations[i] *= q2;
        for (int32_t j = 0; j < nodes; ++j) {
            if (parents[j] != i || !m_ignored_nodes[size_t(j)]) continue;
            // An ignored child is placed again from its relative pose on the twisted parent, so it
            // stays attached without a twist of its own. A run of ignored nodes needs parents to
            // come before their children in the index order.
            absolute[j] = absolute[i] + absoluteRotations[i] * relative[j];
            mtQuatMultiply(absoluteRotations[j], relativeRotations[j], absoluteRotations[i]);
        }
    }
    // The second pass changed absolute poses only, so the relative ones are derived again for
    // whatever reads them next.
    base->ComputeRelFromAbs(true);
}
