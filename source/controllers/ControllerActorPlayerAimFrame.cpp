// csControllerActorPlayer: auto-framing, the smooth turn toward the largest group of hostile actors
// around the player.
#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerBotLink.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/math/Angles.h"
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

void csControllerActorPlayer::Autoframe(float rate, float max_distance, bool, bool bots, bool blocks_input)
{
    World* world = World::GetWorld();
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
        if (PickAutoframeYaw(angles.data(), distances.data(), int32_t(angles.size()), fov, yaw) > 0.0f)
            startInterpolateYaw(mtWrapAnglePI(yaw), rate, blocks_input, false, true);
    }
    m_camera_screen_aim->UpdateShootMatrix();
}
