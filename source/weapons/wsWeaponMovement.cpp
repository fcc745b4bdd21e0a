// The first-person weapon's movement: clip deltas per movement state, the look lag, the aim pose
// and the offset blend (wsWeaponMovement.h).
#include "weapons/wsWeaponMovement.h"

#include <algorithm>
#include <cmath>

#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

VECTOR3 wsWeaponMovement::s_run_pos{0.0f, 0.0f, 0.0f};
VECTOR3 wsWeaponMovement::s_run_rot{0.0f, 0.0f, 0.0f};
// The lag and the centring timer are shared by all instances and `Init` leaves them alone, so the
// sway carries on across a weapon change until `ResetStatics`.
float wsWeaponMovement::s_lag_x = 0.0f;
float wsWeaponMovement::s_lag_y = 0.0f;
float wsWeaponMovement::s_lag_vx = 0.0f;
float wsWeaponMovement::s_lag_vy = 0.0f;
float wsWeaponMovement::s_centred_timer = 0.0f;

namespace {

constexpr const char* kReferenceClip = "movement_default";
constexpr const char* kPinPoint = "pin_point";
constexpr const char* kPinCam = "pin_cam";
// Below this the camera did not turn.
constexpr float kMovementTurnEpsilon = 0.001f;
// Moving less than this in a frame is standing still.
constexpr float kStandStillDistance = 0.01f;
// Seconds in the air after which a landing plays.
constexpr float kLandingAirTime = 0.2f;
// Run clips advance by distance walked, at this many clip seconds per unit.
constexpr float kRunClipPerUnit = 0.25f;

float MovementSmooth(float u) { return (3.0f - 2.0f * u) * u * u; }

VECTOR3 ScaleEach(const VECTOR3& v, const VECTOR3& weights) { return VECTOR3(v.x * weights.x, v.y * weights.y, v.z * weights.z); }

// While aiming the deltas shrink per state: pin position, pin rotation, camera position, camera
// rotation.
struct AimWeights {
    VECTOR3 pin_pos, pin_rot, cam_pos, cam_rot;
};

// A weight of 0 removes an axis and 1 would keep it whole. While running, a pin shift of 1 along x
// shrinks to 0.05; while breathing, the camera does not move at all.
const AimWeights& WeightsWhileAiming(int32_t state)
{
    static const AimWeights breath{{0, 0, 0.05f}, {0, 0, 0.05f}, {0, 0, 0}, {0, 0, 0}};
    static const AimWeights moving{{0.05f, 0.05f, 0.25f}, {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}};
    static const AimWeights airborne{{0.05f, 0.05f, 0.025f}, {0.025f, 0.025f, 0.025f}, {0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.2f}};
    switch (state) {
    case wsWeaponMovement::kBreath: return breath;
    case wsWeaponMovement::kJumpUp:
    case wsWeaponMovement::kJumpDown:
    case wsWeaponMovement::kJumpFly: return airborne;
    default: return moving;
    }
}

}  // namespace

// The table is indexed by state, so its order has to follow the state constants. A state out of
// range falls back to the breathing clip.
const char* wsWeaponMovement::StateClip(int32_t state)
{
    static const char* const clips[kStateCount] = {"movement_breath",    "movement_run",      "movement_sprint",
                                                   "movement_jump_up",   "movement_jump_down", "movement_jump_fly",
                                                   "movement_stand_2_crouch", "movement_crouch_2_stand"};
    return state >= 0 && state < kStateCount ? clips[state] : clips[0];
}

wsWeaponMovement::wsWeaponMovement()
{
    mtIdentity(m_start_pose);
    mtIdentity(m_camera);
}

wsWeaponMovement::~wsWeaponMovement() = default;

void wsWeaponMovement::ResetStatics()
{
    s_run_pos = VECTOR3(0.0f, 0.0f, 0.0f);
    s_run_rot = VECTOR3(0.0f, 0.0f, 0.0f);
    s_lag_x = s_lag_y = s_lag_vx = s_lag_vy = 0.0f;
    s_centred_timer = 0.0f;
}

// Puts the instance back to rest for `weapon`, which may be null, and replaces the shared run
// offsets, so the last weapon initialised decides them.
void wsWeaponMovement::Init(wsWeapon* weapon)
{
    std::unique_ptr<wsWeaponMovementSource> source = MakeWeaponMovementSource(weapon);
    const VECTOR3 zero(0.0f, 0.0f, 0.0f);
    m_last_cam_pos = m_last_cam_rot = m_target_pos = m_target_rot = zero;
    m_blend_remaining = m_blend_duration = 0.0f;
    mtIdentity(m_start_pose);
    mtIdentity(m_camera);
    m_pin_pos_delta = m_pin_rot_delta = m_cam_pos_delta = m_cam_rot_delta = zero;
    m_state = m_previous_state = kBreath;
    m_anim_time = m_run_factor = m_run_velocity = 0.0f;
    m_weapon = weapon;
    m_base_pos = weapon ? weapon->GetPosOffset() : zero;
    m_base_rot = weapon ? weapon->GetRotOffset() : zero;
    m_offset_mode = nullptr;
    m_view_changed = false;
    m_air_time = m_transition = 0.0f;
    for (VECTOR3& saved : m_saved) saved = zero;
    m_last_character_state = 0;
    m_step = 0.0f;
    for (int32_t i = 0; i < kPoseCount; ++i) m_pose_pos[i] = m_pose_rot[i] = zero;
    m_source = std::move(source);
    wsModeBase* run = weapon ? weapon->GetMode(WS_WM_RUN) : nullptr;
    // Without a run mode both ends of the stand-to-run blend are the weapon's own offset, and
    // running does not shift it.
    s_run_pos = run ? run->GetPosOffset() : m_base_pos;
    s_run_rot = run ? run->GetRotOffset() : m_base_rot;
}

void wsWeaponMovement::SetAimPose(int32_t pose, const VECTOR3& position, const VECTOR3& rotation)
{
    if (pose < 0 || pose >= kPoseCount) return;
    m_pose_pos[pose] = position;
    m_pose_rot[pose] = rotation;
}

// Fills the four corner poses that `BlendAimPose` mixes, each from the first frame of its clip.
void wsWeaponMovement::MeasureAimPoses(uint32_t pin, const VECTOR3* pinDefault)
{
    static constexpr struct {
        const char* clip;
        int32_t pose;
    } kPoseClips[] = {{"move_left", kPoseLeft}, {"move_right", kPoseRight}, {"move_up", kPoseUp}, {"move_down", kPoseDown}};
    const VECTOR3 zero(0.0f, 0.0f, 0.0f);
    for (const auto& entry : kPoseClips) {
        VECTOR3 position, rotation;
        if (!m_source || !m_source->SampleClip(entry.clip, pin, 0.0f, position, rotation)) {
            // Without the clip there is nothing to lean toward: the pin's default place itself
            // would pull the weapon to the eye whenever the look lags.
            SetAimPose(entry.pose, zero, zero);
            continue;
        }
        // The lean is the default place minus the sampled one: a default of (0, 0, 10) and a
        // sample of (2, 0, 10) give (-2, 0, 0). Without a default the sample is used as it is. The
        // rotation is not made relative.
        SetAimPose(entry.pose, pinDefault ? *pinDefault - position : position, rotation);
    }
}

// Chooses the jump, fall or landing state from the character's state, then hands over to
// `UpdateOffsets`, which settles the rest. Character state 0 is handled as standing on the ground,
// 1 and 2 as being in the air.
void wsWeaponMovement::AdvanceTime(float dt)
{
    if (!m_source || !m_source->IsLocalPlayer()) return;
    const float distance = m_source->GetInputSpeed() * dt;
    int32_t state = m_state;
    if (m_source->IsPlayingJump()) state = kJumpUp;
    const int32_t character = m_source->GetCharacterState();
    if (character == 0) {
        // `m_last_character_state` still holds the previous frame's value here, because
        // `UpdateOffsets` renews it only later.
        const bool wasInAir = m_last_character_state == 1 || m_last_character_state == 2;
        // A fall of 0.3 s plays the landing; one of 0.1 s, such as a small step, goes straight
        // back to breathing.
        if (wasInAir && state != kJumpDown && m_air_time > kLandingAirTime) {
            state = kJumpDown;
            m_anim_time = 0.0f;
        } else if (state == kJumpFly) {
            state = kBreath;
        }
        m_air_time = 0.0f;
    } else if ((character == 1 || character == 2) && state != kJumpUp && state != kJumpDown) {
        // Air time grows only in this state, so the part of a jump spent in `kJumpUp` does not
        // count toward a landing.
        state = kJumpFly;
        m_air_time += dt;
    }
    UpdateOffsets(dt, distance, state, m_source->IsSprinting());
}

// Works out one frame: settles the state, reads and scales the clip deltas, blends them with the
// previous state's, then updates the aim pose. Returns whether the view counts as changed.
bool wsWeaponMovement::UpdateOffsets(float dt, float distance, int32_t state, bool sprinting)
{
    m_view_changed = false;
    if (!m_source || !m_source->IsLocalPlayer()) return false;
    m_last_character_state = m_source->GetCharacterState();
    m_step = dt;
    m_state = state;
    // The jump and crouch states are kept as given; any other value is chosen anew from the
    // movement. Sprinting wins even when no distance was covered.
    if (state < kJumpUp || state > kCrouchToStand) m_state = sprinting ? kSprint : (distance > kStandStillDistance ? kRun : kBreath);
    if (m_state != m_previous_state) {
        m_previous_state = m_state;
        // Last frame's final deltas are saved before `ReadClipDeltas` overwrites them. They are
        // already scaled and blended, so a transition that is interrupted goes on from where the
        // weapon is.
        m_saved[0] = m_pin_pos_delta;
        m_saved[1] = m_pin_rot_delta;
        m_saved[2] = m_cam_pos_delta;
        m_saved[3] = m_cam_rot_delta;
        // A landing cuts in at once, without a blend, so its impact is not softened.
        m_transition = m_state == kJumpDown ? 0.0f : kTransitionTime;
        m_anim_time = 0.0f;
    }
    ReadClipDeltas();
    // Scaling needs the state whose clip was just read, so it has to precede
    // `AdvanceAnimationTime`, which may switch the state to breathing.
    if (m_source->IsAiming()) ScaleDeltasWhileAiming();
    AdvanceAnimationTime(dt, distance);
    BlendTransition(dt);

    VECTOR3 cameraRotation;
    m_camera.GetRotation(cameraRotation);
    UpdateAimPose(dt, cameraRotation);
    // Stored only after `UpdateAimPose`, which measures this frame's turn against the old angles.
    m_last_cam_rot = cameraRotation;
    m_last_cam_pos = m_camera.GetTranslation();
    return m_view_changed;
}

// Turns the clip into offsets from a reference pose. Running and sprinting are measured against
// their own first frame, other states against the first frame of the default clip. If either clip
// is missing, the deltas stay zero.
void wsWeaponMovement::ReadClipDeltas()
{
    const VECTOR3 zero(0.0f, 0.0f, 0.0f);
    m_pin_pos_delta = m_pin_rot_delta = m_cam_pos_delta = m_cam_rot_delta = zero;
    const char* clip = StateClip(m_state);
    const char* reference = (m_state == kRun || m_state == kSprint) ? clip : kReferenceClip;
    float length = 0.0f, referenceLength = 0.0f;
    if (!m_source->GetClipLength(clip, length) || !m_source->GetClipLength(reference, referenceLength)) return;
    if (m_anim_time >= length) m_anim_time = 0.0f;
    static const uint32_t pinPoint = CalcStringCRC32(kPinPoint);
    static const uint32_t pinCam = CalcStringCRC32(kPinCam);
    const uint32_t nodes[2] = {pinPoint, pinCam};
    VECTOR3* positions[2] = {&m_pin_pos_delta, &m_cam_pos_delta};
    VECTOR3* rotations[2] = {&m_pin_rot_delta, &m_cam_rot_delta};
    for (int i = 0; i < 2; ++i) {
        VECTOR3 pos, rot, refPos, refRot;
        // A node that cannot be sampled keeps its zero deltas, and the other node is still read.
        if (!m_source->SampleClip(clip, nodes[i], m_anim_time, pos, rot)) continue;
        if (!m_source->SampleClip(reference, nodes[i], 0.0f, refPos, refRot)) continue;
        *positions[i] = pos - refPos;
        *rotations[i] = rot - refRot;
    }
}

void wsWeaponMovement::ScaleDeltasWhileAiming()
{
    const AimWeights& weights = WeightsWhileAiming(m_state);
    m_pin_pos_delta = ScaleEach(m_pin_pos_delta, weights.pin_pos);
    m_pin_rot_delta = ScaleEach(m_pin_rot_delta, weights.pin_rot);
    m_cam_pos_delta = ScaleEach(m_cam_pos_delta, weights.cam_pos);
    m_cam_rot_delta = ScaleEach(m_cam_rot_delta, weights.cam_rot);
}

// Runs after the clip was sampled, so the new time shows in the next frame. Walking 0.4 units
// moves a run clip on by 0.1 s, which ties the steps to the ground covered.
void wsWeaponMovement::AdvanceAnimationTime(float dt, float distance)
{
    const bool moving = m_state == kRun || m_state == kSprint;
    m_anim_time += moving ? distance * kRunClipPerUnit : dt;
    // A state whose clip is missing has no length: a one-shot state (a jump, a crouch) ends at
    // once instead of holding the weapon in it for good.
    float length = 0.0f;
    if (!m_source->GetClipLength(StateClip(m_state), length)) length = 0.0f;
    if (m_anim_time >= length) {
        // A run that continues is chosen again next frame. `m_previous_state` still says run, so
        // no transition starts and the clip loops. After a jump or crouch the state does differ,
        // and the blend back begins.
        m_state = kBreath;
        // The overshoot is kept so that a loop does not stutter: 2.1 s in a clip of 2 s goes on at
        // 0.1 s.
        m_anim_time = length > 0.0f ? m_anim_time - length : 0.0f;
    }
}

void wsWeaponMovement::BlendTransition(float dt)
{
    if (m_transition <= 0.0f) return;
    // The first frame of a transition has s = 0 and shows the saved deltas unchanged; halfway
    // through, both sides count equally.
    const float s = MovementSmooth(1.0f - m_transition / kTransitionTime);
    VECTOR3* deltas[4] = {&m_pin_pos_delta, &m_pin_rot_delta, &m_cam_pos_delta, &m_cam_rot_delta};
    for (int i = 0; i < 4; ++i) *deltas[i] = (1.0f - s) * m_saved[i] + s * *deltas[i];
    m_transition = std::max(m_transition - dt, 0.0f);
}

// `centre` is the weight of the unleaned pose, 1 when the weapon does not lean. Below the
// threshold the view counts as changed and the settling time starts over. This method only raises
// `m_view_changed`; it does not clear it.
void wsWeaponMovement::KeepCentredTimer(float centre, float threshold, float dt)
{
    if (centre < threshold) {
        m_view_changed = true;
        s_centred_timer = 0.0f;
    } else if (s_centred_timer <= 0.1f) {
        // The view settles for a moment after the weapon came back to the centre.
        m_view_changed = true;
        s_centred_timer += dt;
    }
}

// Leans the weapon in one of two ways: toward the aim point on the screen, or behind the camera's
// turn by a damped lag. Both end in `BlendAimPose`, which writes the base offsets.
void wsWeaponMovement::UpdateAimPose(float dt, const VECTOR3& cameraRotation)
{
    const bool turned = std::fabs(cameraRotation.x - m_last_cam_rot.x) > kMovementTurnEpsilon ||
                        std::fabs(cameraRotation.y - m_last_cam_rot.y) > kMovementTurnEpsilon;
    if (!m_source->UsesScreenAim()) {
        // The shared lag and the base offsets are frozen while a clip or a mode's offset places
        // the weapon.
        if (m_source->IsBusyAnimating() || m_offset_mode) {
            m_view_changed = turned;
            return;
        }
        // Wrapping keeps a turn across half a circle small: from 3.1 to -3.1 the raw difference is
        // -6.2, the wrapped one about 0.08.
        const float a = mtWrapAnglePI(-(cameraRotation.x - m_last_cam_rot.x));
        const float b = mtWrapAnglePI(cameraRotation.y - m_last_cam_rot.y);
        if (dt > 0.0f) {
            // The target follows the turn rate and is full at 5 radians per second: 0.05 radians
            // in 0.01 s gives 1. The other axis is full at half that rate.
            const float targetX = std::clamp(b * 0.2f / dt, -1.0f, 1.0f);
            // A damped spring: the speed grows with the distance to the target and keeps 80% on
            // each update. From rest, with a step of 0.1 s and a target of 1, speed and lag both
            // become 0.08.
            s_lag_vx = (s_lag_vx + dt * (targetX - s_lag_x)) * 0.8f;
            s_lag_x += s_lag_vx;
            const float targetY = std::clamp(a * 0.4f / dt, -1.0f, 1.0f);
            s_lag_vy = (s_lag_vy + dt * (targetY - s_lag_y)) * 0.8f;
            s_lag_y += s_lag_vy;
        }
        s_lag_x = std::clamp(s_lag_x, -1.0f, 1.0f);
        s_lag_y = std::clamp(s_lag_y, -1.0f, 1.0f);
        // At 0.9 the view counts as changed once the sideways lag passes 0.5 or the vertical lag
        // passes 0.25, since `BlendAimPose` scales them by 0.2 and 0.4.
        KeepCentredTimer(BlendAimPose(s_lag_x, s_lag_y, false), 0.9f, dt);
        return;
    }
    float n = 0.0f, m = 0.0f;
    m_source->GetScreenAim(n, m);
    m = -m;
    auto lean = [dt](float v) {
        // With v = 1 and a step of 0.1 s the inner part is 0.08 and the lean 0.54. A step of zero
        // leaves exactly half of v.
        const float inner = dt > 0.0f ? std::clamp(0.8f * dt * v, -1.0f, 1.0f) : 0.0f;
        return std::clamp(0.5f * v + 0.5f * inner, -1.0f, 1.0f);
    };
    const float centre = BlendAimPose(lean(n), lean(m), true);
    // Set before the timer call, which can then still raise the flag for a camera that stands
    // still.
    m_view_changed = turned;
    KeepCentredTimer(centre, 0.5f, dt);
}

// Overwrites the base offsets with the lean for the point (x, y), then adds the stand or run
// offset. Returns the centre's weight.
float wsWeaponMovement::BlendAimPose(float x, float y, bool screenAim)
{
    if (!screenAim) {
        x *= -0.2f;
        y *= -0.4f;
    }
    x = std::clamp(x, -1.0f, 1.0f);
    y = std::clamp(y, -1.0f, 1.0f);
    static const float cornerX[kPoseCount] = {1.0f, 1.0f, -1.0f, -1.0f};
    static const float cornerY[kPoseCount] = {1.0f, -1.0f, -1.0f, 1.0f};
    // The triangle of the centre and two neighbouring corners that holds the point.
    int32_t first, second;
    // The diagonals split the square into four triangles. The centre itself falls into the third
    // case, where both corner weights come out as 0.
    if (x > std::fabs(y)) {
        first = kPoseRight, second = kPoseDown;
    } else if (x > y) {
        first = kPoseDown, second = kPoseUp;
    } else if (y >= std::fabs(x)) {
        first = kPoseLeft, second = kPoseRight;
    } else {
        first = kPoseUp, second = kPoseLeft;
    }
    const float ax = cornerX[first], ay = cornerY[first], bx = cornerX[second], by = cornerY[second];
    const float det = ax * by - ay * bx;
    // Solves for the corner weights that give the point. For corners (1, 1) and (1, -1) and the
    // point (0.4, 0.2) they are 0.3 and 0.1, which leaves 0.6 for the centre.
    const float wa = (x * by - y * bx) / det;
    const float wb = (ax * y - ay * x) / det;
    const float centre = 1.0f - wa - wb;

    // The centre has no pose of its own, so its weight adds nothing here.
    m_base_pos = wa * m_pose_pos[first] + wb * m_pose_pos[second];
    m_base_rot = wa * m_pose_rot[first] + wb * m_pose_rot[second];
    if (screenAim) {
        float width = 0.0f, height = 0.0f;
        m_source->GetOutputSize(width, height);
        // A renderer without an output yet has no aspect to stretch the lean by.
        const float k = height > 0.0f ? 0.75f * width / height : 1.0f;
        // The factor is 1 on a 4:3 output and about 1.33 on a 16:9 one.
        m_base_rot.y *= k;
    }

    const float speed = m_source->GetOwnerSpeed();
    // The speed sets one of three goals: standing, a walk at 0.4 of the run offset, and a full run
    // from 1.75 up.
    const float target = speed <= 0.1f ? 0.0f : (speed < 1.75f ? 0.4f : 1.0f);
    if (m_step > 0.0f) {
        // Another damped approach, so the weapon glides between the offsets: from rest, a step of
        // 0.1 s toward 1 gives 0.16.
        m_run_velocity = (m_run_velocity + m_step * (target - m_run_factor) * 2.0f) * 0.8f;
        m_run_factor = std::clamp(m_run_factor + m_run_velocity, 0.0f, 1.0f);
    }
    const VECTOR3 standPos = m_weapon ? m_weapon->GetPosOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR3 standRot = m_weapon ? m_weapon->GetRotOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
    m_base_pos += (1.0f - m_run_factor) * standPos + m_run_factor * s_run_pos;
    m_base_rot += (1.0f - m_run_factor) * standRot + m_run_factor * s_run_rot;
    return centre;
}

const VECTOR3& wsWeaponMovement::ModePositionOffset() const
{
    // The mode is borrowed: it has to stay alive until `SetOffsetMode` or `Init` replaces it.
    return m_offset_mode ? m_offset_mode->GetPosOffset() : m_base_pos;
}

const VECTOR3& wsWeaponMovement::ModeRotationOffset() const
{
    return m_offset_mode ? m_offset_mode->GetRotOffset() : m_base_rot;
}

// Makes `mode` the source of the offsets, or the base offsets when it is null, and starts a blend
// from the weapon's present pose. A blend time of 0 switches at once.
void wsWeaponMovement::SetOffsetMode(float blendTime, wsModeBase* mode)
{
    m_offset_mode = mode;
    const VECTOR3 position = ModePositionOffset();
    const VECTOR3 rotation = ModeRotationOffset();
    auto near = [](const VECTOR3& a, const VECTOR3& b) {
        return std::fabs(a.x - b.x) <= kMovementTurnEpsilon && std::fabs(a.y - b.y) <= kMovementTurnEpsilon &&
               std::fabs(a.z - b.z) <= kMovementTurnEpsilon;
    };
    // A target that has barely moved does not restart the blend; one already running goes on.
    if (near(position, m_target_pos) && near(rotation, m_target_rot)) return;
    m_target_pos = position;
    m_target_rot = rotation;
    m_blend_remaining = m_blend_duration = blendTime;
    MATRIX4 root, inverseCamera;
    mtIdentity(root);
    if (m_source) m_source->GetWeaponRoot(root);
    // The start pose is stored relative to the camera, so that `ApplyOffsetBlend` can attach it to
    // the camera of a later frame and the blend turns with the view.
    mtInverseRT(m_camera, inverseCamera);
    mtMultiply(root, inverseCamera, m_start_pose);
}

// `root` comes in as the target pose and goes out as the blended one. With no blend running it is
// left alone.
void wsWeaponMovement::ApplyOffsetBlend(MATRIX4& root, float dt)
{
    if (m_blend_remaining == 0.0f || m_blend_duration == 0.0f) return;
    m_blend_remaining = std::max(m_blend_remaining - dt, 0.0f);
    // The remaining time was reduced first, so the last frame reaches s = 1 and lands exactly on
    // the target: 0.2 s left of 0.4 s gives 0.5.
    const float s = MovementSmooth(1.0f - m_blend_remaining / m_blend_duration);
    MATRIX4 start;
    mtMultiply(m_start_pose, m_camera, start);
    VECTOR3 startPos, rootPos;
    QUAT startRot, rootRot, rotation;
    mtAffinePartsFromMatrix(start, startPos, startRot);
    mtAffinePartsFromMatrix(root, rootPos, rootRot);
    mtSlerp(rotation, startRot, rootRot, s);
    mtMatrixFromAffineParts(root, startPos + s * (rootPos - startPos), rotation);
}

// The clip's pin delta applies on top of a mode's offset as well, so the weapon keeps moving with
// the steps while a mode places it.
void wsWeaponMovement::GetPositionOffset(VECTOR3& out) const { out = ModePositionOffset() - m_pin_pos_delta; }

void wsWeaponMovement::GetRotationOffset(VECTOR3& out) const { out = ModeRotationOffset() + m_pin_rot_delta; }
