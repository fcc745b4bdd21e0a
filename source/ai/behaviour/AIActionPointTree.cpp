// The tree's animations, its two choices and its save record.
#include "ai/behaviour/AIActionPointTree.h"

#include <algorithm>

#include "controllers/ControllerActor.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"

namespace {

// Resolves tree animations to controller indices, picks the next node among a node's children and
// writes or reads the state of a whole tree. Both choices run through one weighted draw and differ
// only in the test that admits a child. They also share the memory of the last child drawn, so a
// plain choice and a reaction avoid repeating each other. Saving and loading walk the nodes in the
// same order, which is all that ties a flag to its node.
constexpr uint32_t kTreeDrawBits = 0x7FFFFFFFu;

}  // namespace

// ---- Animations

int32_t AITreeAnimation::GetAnimationIndex()
{
    // An index above 0 is kept, so a dynamic animation is looked up by path only until it is first
    // found.
    if (!m_dynamic || m_index > 0) return m_index;
    // The lookup gives -1 for an animation that is not loaded. It becomes 0, which StartNode takes
    // as nothing to play.
    m_index = std::max(0, csControllerActor::GetSpecialAnimIndexStatic(m_path.c_str()));
    return m_index;
}

bool AITreeAnimation::LoadAnimation()
{
    return m_dynamic && csControllerActor::LoadTemporarySpecialAnimStatic(m_path.c_str());
}

bool AITreeAnimation::DestroyAnimation() { return csControllerActor::DestroyTemporarySpecialAnimStatic(m_path.c_str()); }

bool AITreeAnimation::IsAnimationLoaded()
{
    return !m_dynamic || csControllerActor::GetSpecialAnimIndexStatic(m_path.c_str()) != -1;
}

// ---- Choices

bool AITreeNode::IsReaction() const
{
    // Any value other than 0 makes the node a reaction, a negative one too, and so keeps it out of
    // the plain choice.
    return m_received_damage != 0.0f || m_health_fraction != 0.0f || m_player_hit_count != 0 ||
           (m_animation && !m_animation->GetHitZones().empty());
}

bool AITreeNode::MeetsReaction(float damage, const AITreeZoneHits& hits, float health, int32_t playerHits) const
{
    // One zone is enough, the others need not be hit. With a zone of count 2, two counted hits of
    // its type meet it and one does not.
    if (m_animation)
        for (const AITreeZoneCount& zone : m_animation->GetHitZones())
            for (const AITreeZoneCount& hit : hits)
                if (hit.type == zone.type && hit.count >= zone.count) return true;
    // Damage has to exceed its limit, while health meets its limit when equal: at a fraction of
    // 0.5, 40 of 80 health is a match.
    if (m_received_damage > 0.0f && damage > m_received_damage) return true;
    // -1 stands for a character without health (not an animal): it meets no health condition.
    if (m_health_fraction > 0.0f && health >= 0.0f && health <= m_health_fraction) return true;
    return m_player_hit_count != 0 && playerHits >= m_player_hit_count;
}

template <class Test>
AITreeNode* AITreeNode::ChooseWeighted(Test candidate)
{
    const int32_t count = int32_t(m_children.size());
    int64_t sum = 0;
    int32_t candidates = 0;
    for (const AITreeNode* child : m_children) {
        if (!candidate(*child)) continue;
        sum += std::max(0, child->m_probability);
        ++candidates;
    }
    // The draw is made even when nothing can be chosen, so the generator's sequence does not
    // depend on the weights.
    const uint32_t draw = g_global_rnd.Rand() & kTreeDrawBits;
    // With weights 100 and 50 the sum is 150, and a draw of 370 gives r = 70, which falls to the
    // first child.
    const int64_t r = sum > 0 ? int64_t(draw) % sum : 0;

    int64_t running = 0;
    int32_t previous = -1;
    AITreeNode* last_seen = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        AITreeNode* child = m_children[size_t(i)];
        if (!candidate(*child)) continue;
        last_seen = child;
        running += std::max(0, child->m_probability);
        if (r < running) {
            // Not the same child twice in a row: the one before it, or else the next one that
            // the draw reaches.
            if (candidates >= 2 && i == m_last_child) {
                if (previous >= 0) {
                    m_last_child = previous;
                    return m_children[size_t(previous)];
                }
                // The first candidate was also the last one drawn. As r is already below the
                // running sum, the next candidate is taken whatever its weight, and two or more
                // candidates mean there is one.
                previous = i;
                continue;
            }
            m_last_child = i;
            return child;
        }
        previous = i;
    }
    // Reached when all admitted weights are 0: the last candidate is returned and m_last_child
    // stays as it was. Without a candidate this is null.
    return last_seen;
}

AITreeNode* AITreeNode::ChooseChild()
{
    return ChooseWeighted([](const AITreeNode& child) { return child.m_enabled && !child.IsReaction(); });
}

AITreeNode* AITreeNode::ChooseReactionChild(float damage, const AITreeZoneHits& hits, float health,
                                            int32_t playerHits)
{
    return ChooseWeighted([&](const AITreeNode& child) {
        return child.m_enabled && child.MeetsReaction(damage, hits, health, playerHits);
    });
}

// ---- Save record

bool AITreeNode::SaveState(scStream& stream, const AITreeNode* current) const
{
    stream.WriteFlag(m_enabled);
    stream.WriteFlag(this == current);
    for (const AITreeNode* child : m_children)
        if (!child->SaveState(stream, current)) return false;
    return true;
}

bool AITreeNode::LoadState(scStream& stream, AITreeNode** current)
{
    bool enabled = false;
    bool is_current = false;
    if (!stream.ReadFlag(enabled) || !stream.ReadFlag(is_current)) return false;
    // Applied as it is read, so a record that ends early leaves the nodes before that point
    // already changed.
    m_enabled = enabled;
    // Written only when the flag is set; the caller has to pass in a null pointer to recognise a
    // record without a current node.
    if (is_current) *current = this;
    for (AITreeNode* child : m_children)
        if (!child->LoadState(stream, current)) return false;
    return true;
}
