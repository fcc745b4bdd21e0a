// BaseActor: the death fade and the dead-body budget.
//
// In single player at most a dead-body maximum count of AI bodies stay on show: a new body hides
// the oldest one lying beyond the hide distance from the player, or else the oldest. The list
// holds the newest body first; an actor leaves it when it is hidden or deleted.
#include "actors/BaseActor.h"

#include <algorithm>

#include "actors/ActorGameHost.h"
#include "base/Log.h"
#include "foundation/SessionManager.h"
#include "render/Renderer.h"
#include "world/World.h"

namespace {

bool BudgetApplies(const BaseActor& actor) { return !SessionManager::IsMultiplayer() && actor.IsAI(); }

const char* NameOf(const BaseObject& object) { return object.GetName() ? object.GetName() : ""; }

// Hides a body to make room for `newcomer`'s and makes sure it is off the list, whatever its Hide does.
void HideBody(BaseActor& body, const BaseActor& newcomer)
{
    LOG("Actor '%s': dead body joins the budget of %d, hiding '%s'", NameOf(newcomer), newcomer.GetDeadBodyMaxCount(),
        NameOf(body));
    body.Hide();
    body.RemoveDeadBody();
}

}  // namespace

void BaseActor::UpdateDeathEffects(float seconds)
{
    if (!IsDead()) return;
    if (m_death_fade_timeout > 0.0f) {
        if (m_death_fade_timeout < kEndlessDeathFade) m_death_fade_timeout -= seconds;
        if (IsLocalPlayer() && tvk::ActorGameHost::Get().ShowDeathEffect(this) && g_renderer)
            g_renderer->SetFadeFilterParam(std::clamp(1.0f - m_death_fade_timeout / kDeathFadeSeconds, 0.0f, 1.0f));
        m_death_fade_timeout = std::max(m_death_fade_timeout, 0.0f);
    }
    if (m_second_death_countdown > 0.0f) m_second_death_countdown = std::max(m_second_death_countdown - seconds, 0.0f);
}

bool BaseActor::DistanceToPlayer(float& distance)
{
    World* world = GetWorld();
    ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player) return false;
    distance = mtDistance(GetPosition(), player->GetPosition());
    return true;
}

void BaseActor::AddDeadBody()
{
    if (!BudgetApplies(*this)) return;
    auto& bodies = s_visible_dead_bodies_list;
    // A body is on the list once.
    if (bodies.Find(this) >= 0) return;
    if (bodies.GetCount() < m_dead_body_max_count) {
        bodies.Insert(0, this);
        LOG("Actor '%s': dead body joins the budget of %d (%d on show)", NameOf(*this), m_dead_body_max_count,
            bodies.GetCount());
        return;
    }
    World* world = GetWorld();
    const bool has_player = world && world->GetLocalPlayer();
    for (int i = bodies.GetCount() - 1; i >= 0; --i) {
        BaseActor* body = bodies[i];
        if (body->IsHidden()) {
            bodies.RemoveAt(i);
            continue;
        }
        float distance = 0.0f;
        if (has_player && body->DistanceToPlayer(distance) && distance > m_dead_body_hide_distance) {
            HideBody(*body, *this);
            bodies.Insert(0, this);
            return;
        }
    }
    if (!bodies.IsEmpty()) HideBody(*bodies[bodies.GetCount() - 1], *this);
    bodies.Insert(0, this);
}

void BaseActor::RemoveDeadBody()
{
    if (SessionManager::IsMultiplayer()) return;
    const int index = s_visible_dead_bodies_list.Find(this);
    if (index >= 0) s_visible_dead_bodies_list.RemoveAt(index);
}

bool BaseActor::CanSafeHide()
{
    if (!IsDead()) return false;
    if (m_death_fade_timeout <= 0.0f) return true;
    float distance = 0.0f;
    return m_dead_body_min_visible_time - kDeathFadeSeconds > m_death_fade_timeout && DistanceToPlayer(distance) &&
           distance > m_dead_body_hide_distance;
}
