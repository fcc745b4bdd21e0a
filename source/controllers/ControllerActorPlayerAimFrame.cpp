// csControllerActorPlayer: auto-framing, the smooth turn toward the largest group of hostile actors
// around the player or along the hunter-sense check points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerBotLink.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

constexpr float kFramePi = 3.14159265f;
constexpr float kFrameTwoPi = 6.2831855f;
// Without a camera the group is judged within a quarter turn.
constexpr float kFrameDefaultFov = kFramePi / 2.0f;
// A bot nearer than 3 units weighs more than 1, up to 4 at the player.
constexpr float kFrameNearWeight = 4.0f;
constexpr float kMinFrameDistance = 0.001f;
// A later check point along the path is taken only when its way passes this much nearer.
constexpr float kFrameCheckPointGain = 3.0f;

// The distance from `p` to the nearest point of the segment from `a` to `b`.
float DistanceToSegment(const VECTOR3& p, const VECTOR3& a, const VECTOR3& b)
{
    const VECTOR3 ab = b - a;
    const float length = mtDot(ab, ab);
    const float t = length > 0.0f ? std::clamp(mtDot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    return mtLength(p - (a + ab * t));
}

}  // namespace

bool csControllerActorPlayer::AutoframeAngle(float dx, float dz, float d, float& angle)
{
    // A bot at the player has no direction, and a ratio rounded past +-1 has no arc sine.
    if (!(d >= kMinFrameDistance) || !std::isfinite(dx) || !std::isfinite(dz)) return false;
    const float a = std::asin(std::clamp(dx / d, -1.0f, 1.0f));
    angle = mtWrapAngle2PI(dz < 0.0f ? kFramePi - a : a);
    return true;
}

float csControllerActorPlayer::PickAutoframeYaw(const float* angles, const float* distances, int32_t count, float fov,
                                                float& yaw)
{
    float bestScore = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float g = angles[i];
        float score = 0.0f, last = g;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t j = (i + k) % count;
            // The angles before g come round again one turn later.
            const float angle = j < i ? angles[j] + kFrameTwoPi : angles[j];
            if (angle - g > fov) continue;
            score += std::fmax(kFrameNearWeight - distances[j], 1.0f);
            last = angle;
        }
        if (score > bestScore) {
            bestScore = score;
            yaw = (g + last) * 0.5f;
        }
    }
    return bestScore;
}

// Of the enabled hunter-sense check points the one nearest the player, or a later one along the
// chain of points that lead to it, taken when the way between two of them passes the player more
// than 3 nearer than the best so far.
TransformObject* csControllerActorPlayer::FindAutoframeCheckPoint() const
{
    World* world = World::GetWorld();
    if (!world) return nullptr;
    const auto& list = world->GetObjectList();
    TransformObject* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        BaseObject* object = list.GetData()[i];
        if (!object || object->GetType() != OT_HS_CHECK_POINT || !object->IsEnabled()) continue;
        auto* point = dynamic_cast<TransformObject*>(object);
        if (!point) continue;
        const float d = mtLength(point->GetPosition() - m_position);
        if (!nearest || d < best) {
            nearest = point;
            best = d;
        }
    }
    TransformObject* chosen = nearest;
    TransformObject* current = nearest;
    // A chain that comes round again ends there: no more steps than the world has objects.
    for (int32_t steps = 0; current && steps < list.GetCount(); ++steps) {
        TransformObject* next = nullptr;
        for (int32_t k = 0; k < current->GetLinkedObjectsCount() && !next; ++k) {
            BaseObject* linked = current->GetLinkedObject(k);
            if (linked && linked->GetType() == OT_HS_CHECK_POINT &&
                current->GetLinkDirection(k) == BaseObject::CONST_LINK_DIR_IN)
                next = dynamic_cast<TransformObject*>(linked);
        }
        if (!next || next == nearest) break;
        const float d = DistanceToSegment(m_position, current->GetPosition(), next->GetPosition());
        if (d < best - kFrameCheckPointGain) {
            chosen = next;
            best = d;
        }
        current = next;
    }
    return chosen;
}

void csControllerActorPlayer::Autoframe(float rate, float max_distance, bool check_points, bool bots,
                                        bool blocks_input)
{
    World* world = World::GetWorld();
    bool turned = false;
    if (bots && world && m_actor) {
        struct Seen {
            float angle, distance;
        };
        std::vector<Seen> seen;
        const auto& list = world->GetObjectList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            auto* actor = dynamic_cast<BaseActor*>(list.GetData()[i]);
            if (!actor || actor == m_actor || actor->IsDead() || actor->IsHidden()) continue;
            AIBot* bot = actor->GetBot();
            tvk::ControllerBotLink& link = tvk::ControllerBotLink::Get();
            if (!bot || !link.IsBotEnabled(*bot) || link.GetHostilityToPlayer(*bot) == 0) continue;
            if (!AreTeamsHostile(m_actor->GetTeamID(), actor->GetTeamID())) continue;
            const VECTOR3 way = actor->GetCenterPosition() - m_position;
            const float d = mtLength(way);
            float angle = 0.0f;
            if (d > max_distance || !AutoframeAngle(way.x, way.z, d, angle)) continue;
            seen.push_back({angle, d});
        }
        std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.angle < b.angle; });
        std::vector<float> angles, distances;
        for (const Seen& s : seen) {
            angles.push_back(s.angle);
            distances.push_back(s.distance);
        }
        Camera* camera = GetControlledCamera();
        const float fov = camera ? camera->GetFov() : kFrameDefaultFov;
        float yaw = 0.0f;
        if (PickAutoframeYaw(angles.data(), distances.data(), int32_t(angles.size()), fov, yaw) > 0.0f) {
            startInterpolateYaw(mtWrapAnglePI(yaw), rate, blocks_input, false, true);
            turned = true;
        }
    }
    // With no group of bots to frame, the view turns along the hunter-sense path.
    if (!turned && check_points && m_actor) {
        if (TransformObject* point = FindAutoframeCheckPoint()) {
            const VECTOR3 way = point->GetPosition() - m_position;
            float angle = 0.0f;
            if (AutoframeAngle(way.x, way.z, mtLength(way), angle))
                startInterpolateYaw(mtWrapAnglePI(angle), rate, blocks_input, true, true);
        }
    }
    m_camera_screen_aim->UpdateShootMatrix();
}
