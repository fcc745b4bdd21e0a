// Where a shot starts and which way it flies: the aim of its shooter, then the spread of an
// inaccurate shot or the spiral of a shotgun's pellets.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorProperties.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationMixer.h"
#include "base/Log.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "scene/Camera.h"
#include "weapons/wsBullet.h"

namespace {

constexpr float kParallelTolerance = 0.001f;
const VECTOR3 kWorldUp(0.0f, 1.0f, 0.0f);

// The side and up axes that go with a forward axis.
void FrameAxes(const VECTOR3& forward, VECTOR3& right, VECTOR3& up)
{
    // A forward axis that points almost straight up has no usable cross product with kWorldUp, as
    // the result would be close to zero. The x axis takes its place.
    const VECTOR3 gap = forward - kWorldUp;
    if (std::fabs(gap.x) < kParallelTolerance && std::fabs(gap.y) < kParallelTolerance &&
        std::fabs(gap.z) < kParallelTolerance) {
        up = Normalize(CrossProduct(forward, VECTOR3(1.0f, 0.0f, 0.0f)));
        right = CrossProduct(up, forward);
        return;
    }
    // For a forward axis of (0, 0, 1) this gives right (1, 0, 0) and up (0, 1, 0). The order of
    // the factors sets the handedness and has to match the matrix built in GetEmitMatrix().
    right = Normalize(CrossProduct(kWorldUp, forward));
    up = CrossProduct(forward, right);
}

}  // namespace

// Works in three steps: choose a start and an aim point by who is shooting, shift the aim point
// for inaccuracy, then build the matrix from the resulting direction. On false `out` is left
// unwritten. `position` and `direction` are used only in multiplayer, and only when both are
// given.
bool wsBullet::GetEmitMatrix(MATRIX4& out, float accuracy, bool, const VECTOR3* position, const VECTOR3* direction,
                             int32_t pellet, int32_t pellets)
{
    Actor* actor = ActorOwner();
    if (!actor) return false;
    // Reset on each shot, because only the local player's branch below can set it.
    m_shot_from_auto_aim = false;

    VECTOR3 start;
    VECTOR3 target;
    bool disperses_itself = false;
    ActorController* controller = actor->GetControllerActor();
    if (!SessionManager::IsMultiplayer()) {
        if (actor->IsLocalPlayerInput()) {
            VECTOR3 aim;
            if (!controller || !controller->GetScreenAim(start, aim)) return false;
            VECTOR3 aimed;
            bool auto_aim = false;
            if (controller->GetAimedObjectPos(aimed, auto_aim)) {
                m_shot_from_auto_aim = auto_aim;
                // An aimed point at the shoot position itself gives no direction: keep the
                // screen aim's.
                if (mtLengthSq(aimed - start) > 0.0f) aim = Normalize(aimed - start);
            }
            // The aim point lies at a fixed distance, so the sideways shift made for spread below
            // means the same angle whatever is being aimed at.
            target = start + aim * kAimPointDistance;
        } else {
            asActorAnimationMixer* mixer = actor->GetAnimationMixer();
            if (!mixer || !mixer->GetAimVectors(start, target)) return false;
            // For these shooters the spread is left to their ActorProperties instead of the random
            // or spiral shift.
            disperses_itself = true;
        }
    } else if (position && direction) {
        start = *position;
        target = start + *direction * kAimPointDistance;
    } else {
        const Camera* camera = actor->GetCamera();
        if (!camera) return false;
        start = camera->GetPosition();
        target = start + camera->GetDirection() * kAimPointDistance;
    }
    // Aim vectors that meet give no direction to fly in.
    if (mtLengthSq(target - start) == 0.0f) return false;

    // An accuracy of 1 or more gives no spread, 0.8 gives 0.2, and 0 or less gives the full 1.
    const float spread = std::clamp(1.0f - accuracy, 0.0f, 1.0f);
    VECTOR3 forward = Normalize(target - start);
    const VECTOR3 aimed = forward;
    VECTOR3 right;
    VECTOR3 up;
    FrameAxes(forward, right, up);

    if (disperses_itself) {
        if (ActorProperties* properties = actor->GetActorProperties())
            properties->UpdateShootDispersion(spread, target, forward, right, up);
    } else if (spread != 0.0f) {
        const float radius = kSpreadRadius * spread;
        if (pellets < kSpiralPellets) {
            const float angle = g_global_rnd.FloatRand(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
            // The radius is drawn evenly, not the area, so shots gather towards the centre of the
            // circle.
            const float r = g_global_rnd.FloatRand(0.0f, radius);
            target = target + right * (std::cos(angle) * r) + up * (std::sin(angle) * r);
        } else {
            // Runs from 0 for pellet 0 to 1 for the last one and drives both angle and radius. Of
            // 9 pellets, number 4 gets 4 / 8 = 0.5: half the turns and half the radius.
            const float k = float(pellet) / float(pellets - 1);
            const float angle = k * 2.0f * std::numbers::pi_v<float> * kSpiralTurns;
            target = target + right * (std::cos(angle) * k * radius) + up * (std::sin(angle) * k * radius);
            // A small shift, in proportion to the radius, keeps the spiral from looking the same
            // on every shot.
            const float a = g_global_rnd.FloatRand(-kPelletJitter * radius, kPelletJitter * radius);
            const float b = g_global_rnd.FloatRand(-kPelletJitter * radius, kPelletJitter * radius);
            target = target + right * a + up * b;
        }
    }

    forward = Normalize(target - start);
    // Added after the spread and to the unit vector, so it tilts each pellet alike; the vector
    // must then be brought back to length 1.
    if (m_up_offset != 0.0f) {
        forward.y += m_up_offset;
        forward.MakeNormalized();
    }
    // The earlier axes belonged to the unspread direction and no longer fit.
    FrameAxes(forward, right, up);
    // The origin is set back along the final direction, so the bullet starts slightly behind the
    // aim's start point.
    out = MATRIX4(right, up, forward, start - forward * kEmitBackOffset);
    if (actor->IsLocalPlayerInput())
        LOG("bullet of '%s': from %.4f %.4f %.4f along %.5f %.5f %.5f, aimed %.5f %.5f %.5f, spread %.4f", actor->GetName(),
            start.x, start.y, start.z, forward.x, forward.y, forward.z, aimed.x, aimed.y, aimed.z, spread);
    return true;
}

void wsBullet::UpdateEmitMatrix(float accuracy, const VECTOR3* position, const VECTOR3* direction, int32_t pellet,
                                int32_t pellets)
{
    MATRIX4 matrix;
    // Without a valid aim the bullet keeps its former matrix and velocity, and no trace is
    // started.
    if (!GetEmitMatrix(matrix, accuracy, false, position, direction, pellet, pellets)) return;
    m_velocity = matrix.GetZVector() * m_speed;
    SetCurrentMatrix(matrix);
    if (m_mixer && m_mixer->GetAnimableObject()) {
        m_mixer->SetRootMatrix(matrix);
        // A step of zero applies the new root to the pose without advancing the animation.
        m_mixer->AdvanceTime(0.0f);
    }
    // CastSegments() measures the damage falloff from this point, and hits report it as their
    // source.
    m_emit_position = matrix.GetTranslation();
    // Comes last because the trace takes its place and direction from the matrix set above.
    StartTrace();
}
