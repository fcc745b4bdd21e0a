// Walking an action point's animation tree while a bot uses the point, what scripts ask of the
// tree, and the hits the user's character takes.
#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/DamageZones.h"
#include "ai/behaviour/AIActionPoint.h"
#include "files/ResourceNames.h"
#include "objects/ObjectTypes.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// Drives the tree while the point is in use: each step decides whether to stay with the playing
// animation or move to another node. Hits add up in the point between moves, and together with the
// animal's health and the player's hit count they decide which reactions can be chosen. Moving to
// a node clears what was counted, so the same hits do not set off a second reaction. Script calls
// change the enabled flags that the next choice reads.
constexpr int32_t kTreePlayOnce = 1;
constexpr float kTreeNodeBlend = 0.1f;
constexpr const char* kNoAnimationName = "---";
// A health fraction above this is pending (-1 stands for "no health").
constexpr float kNoHealthAbove = -0.1f;

Actor* TreePlayerActor()
{
    World* world = World::GetWorld();
    // Null without a world, and also when the player object is not an Actor; callers test for it.
    return world ? dynamic_cast<Actor*>(world->GetPlayerActor(0)) : nullptr;
}

bool TreeNameEquals(const std::string& text, const char* name) { return name && tvk::EqualsNoCase(text.c_str(), name); }

}  // namespace

void AIActionPoint::ClearHitBookkeeping()
{
    // All three inputs that build up between nodes are reset together. The player's count is kept
    // by the actor, not by the point.
    m_zone_hits.clear();
    m_received_damage = 0.0f;
    if (Actor* player = TreePlayerActor()) player->ClearHitCount();
}

bool AIActionPoint::StartNode(AITreeNode& node, Animal* animal)
{
    AITreeAnimation* animation = node.GetAnimation();
    const int32_t index = animation ? animation->GetAnimationIndex() : 0;
    // True for the root, which has no animation, and for a dynamic animation that is not loaded.
    // AdvanceTree then goes on from this node in its next pass.
    if (index == 0) return false;
    m_controller->PlaySpecialAnimEx(kTreePlayOnce, index, false, node.GetAnimationSpeed(), kTreeNodeBlend,
                                    node.GetAnimationOffset());
    m_action_state = kActionPlaying;
    // Zones exist only on animals; for another actor the lists are ignored and the animation still
    // plays.
    if (animal) {
        for (const AITreeZoneShow& zone : animation->GetZonesToShow()) {
            if (zone.adrenalin)
                animal->ShowAdrenalinDamageZone(uint32_t(zone.type));
            else
                animal->ShowInnerDamageZones(uint32_t(zone.type), false);
        }
        if (!animation->GetZonesToShow().empty()) animal->SetInnerZonesIntensity(GameParams::INNER_ZONES_INTENSITY);
        for (const AITreeZoneShow& zone : animation->GetZonesToHide()) {
            if (zone.adrenalin)
                animal->HideAdrenalinDamageZone(uint32_t(zone.type));
            else
                animal->HideInnerDamageZones(uint32_t(zone.type), false);
        }
    }
    // Raised last, when the animation has been started and the zones are set.
    OnEvent("OnTreeAnimationStart", m_controller->GetActor());
    return true;
}

void AIActionPoint::AdvanceTree(float dt)
{
    // A node that cannot start is passed through in the same step. When a looping tree ends, one
    // pass goes back to the root and the next chooses among its children. The limit keeps a tree
    // with nothing playable from looping forever.
    for (int32_t pass = 0; pass < kTreePasses; ++pass) {
        if (!m_current_node || !m_controller) return;
        // Clamped to exactly 0, which the comparison below relies on: 0.05 left with a dt of 0.1
        // gives 0, not -0.05.
        m_node_time = m_node_time > dt ? m_node_time - dt : 0.0f;
        const bool finished =
            !m_controller->IsPlayingSpecial() && !m_controller->IsPlayingTransition() && m_node_time == 0.0f;
        BaseActor* object = m_controller->GetActor();
        Animal* animal = object && object->GetType() == OT_ANIMAL ? dynamic_cast<Animal*>(object) : nullptr;
        float health = -1.0f;
        // The base health is tested first to avoid dividing by 0; without it the fraction stays
        // -1.
        if (animal && animal->GetBaseHealth() > 0.0f) health = animal->GetHealth() / animal->GetBaseHealth();
        const Actor* player = TreePlayerActor();
        const int32_t player_hits = player ? player->GetHitCount() : 0;

        AITreeNode* next = m_requested_node;
        // Taken out at once, so a request is considered in one pass only.
        m_requested_node = nullptr;
        // An animal with base health counts as pending even when unhurt, since its fraction is 0
        // or more. Its health conditions are thus tested again in each step.
        const bool pending =
            m_received_damage > 0.0f || !m_zone_hits.empty() || health > kNoHealthAbove || player_hits != 0;
        // A reaction that does not start at once waits for the playing animation.
        auto react = [&]() {
            // The choice is not stored while it waits. The hits stay counted and the next step
            // draws again.
            next = m_current_node->ChooseReactionChild(m_received_damage, m_zone_hits, health, player_hits);
            return next && !next->GetStartImmediately() && !finished;
        };
        // A requested node skips this test, so it comes before any reaction and does not wait for
        // the playing animation.
        if (!next && pending && react()) return;
        if (!finished && !next) return;
        OnEvent("OnTreeAnimationFinish", object);
        // Replaces a requested node that is disabled by now with a reaction. If there is none,
        // next is null and the plain choice follows.
        if (next && !next->IsEnabled() && react()) return;
        if (!next) {
            next = m_current_node->ChooseChild();
            if (!next) {
                if (!m_loop) {
                    // Ends the tree for good: later calls return at the top of the loop.
                    m_current_node = nullptr;
                    return;
                }
                next = m_root_node;
            }
        }
        m_current_node = next;
        // Done before the start and whether or not it succeeds, so a following pass no longer sees
        // these hits.
        ClearHitBookkeeping();
        if (StartNode(*next, animal)) return;
    }
}

void AIActionPoint::PlayEnterAnimation()
{
    if (m_current_node && m_controller) {
        AITreeNode* next = m_current_node->ChooseChild();
        AITreeAnimation* animation = next ? next->GetAnimation() : nullptr;
        const int32_t index = animation ? animation->GetAnimationIndex() : 0;
        // The current node moves only if its animation can play; otherwise the tree stays where it
        // was and the base class plays its own enter animation.
        if (index > 0) {
            m_current_node = next;
            m_controller->PlaySpecialAnimEx(kTreePlayOnce, index, false, next->GetAnimationSpeed(), 0.0f,
                                            next->GetAnimationOffset());
            m_action_state = kActionPlaying;
            return;
        }
    }
    AIActionPointBase::PlayEnterAnimation();
}

void AIActionPoint::PointHitActor(BaseActor* hit, float damage, const VECTOR3&, BaseActor*, uint32_t zone)
{
    // Added before the tests below, so damage counts even without a hit object or outside an inner
    // zone.
    m_received_damage += damage;
    if (!hit) return;
    const DamageZonesParams* params = hit->GetDamageZoneParams(zone);
    if (!params || !params->inner) return;
    // Keeps one entry per zone type, so MeetsReaction can compare a count without adding entries
    // up. Three hits on one type give a single entry with count 3.
    for (AITreeZoneCount& entry : m_zone_hits)
        if (entry.type == params->inner_zone_type) {
            ++entry.count;
            return;
        }
    m_zone_hits.push_back({params->inner_zone_type, 1});
}

// ---- What scripts ask of the tree

const char* AIActionPoint::GetActiveTreeAnimationName() const
{
    const AITreeAnimation* animation = m_current_node ? m_current_node->GetAnimation() : nullptr;
    // The text belongs to the animation, so the pointer is valid only until the tree is freed.
    return animation && !animation->GetName().empty() ? animation->GetName().c_str() : kNoAnimationName;
}

void AIActionPoint::EnableAnimation(const char* name, bool on)
{
    for (const auto& node : m_tree_nodes)
        if (node->GetAnimation() && TreeNameEquals(node->GetAnimation()->GetName(), name)) {
            node->SetEnabled(on);
            // Stops at the first match, in creation order, which puts a parent before its
            // children.
            return;
        }
}

AITreeNode* AIActionPoint::FindTreeNode(const char* name) const
{
    for (const auto& node : m_tree_nodes)
        if (TreeNameEquals(node->GetName(), name)) return node.get();
    return nullptr;
}

void AIActionPoint::EnableNode(const char* name, bool on)
{
    if (AITreeNode* node = FindTreeNode(name)) node->SetEnabled(on);
}

void AIActionPoint::EnableAllNodes(bool on)
{
    // With every node disabled no choice finds a candidate: AdvanceTree then ends the tree or,
    // when looping, returns to the root, whose own flag ChooseChild does not read.
    for (const auto& node : m_tree_nodes) node->SetEnabled(on);
}
