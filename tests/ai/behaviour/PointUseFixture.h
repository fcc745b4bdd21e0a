// PointUseFixture: a bot whose character stands in the actor tests' world on the AI controller's
// small real descriptor (AIControllerFixture: standing, walking, the cover stage "cover_low"), and
// AI points that record their script events, driven step by step as the action-point behaviour
// drives them: the point's update, then the character's controller and mixer.
#pragma once

#include <string>
#include <vector>

#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/PointFixtures.h"
#include "anim/asAnimationInstance.h"
#include "controllers/AIControllerFixture.h"
#include "foundation/math/Angles.h"

namespace tvk::test {

// A point of class Base whose events are recorded and whose use answers a test can switch.
template <class Base>
class UsePoint : public Base {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return Base::OnEvent(event, sender);
    }
    bool GetUseDirection() override { return use_direction; }
    bool IsPathPoint() override { return path_point; }
    // The state a started enter transition leaves: an animated move-in about to begin.
    void StartAnimatedMoveIn()
    {
        this->m_use_stage = AIPointBase::kUseMovingIn;
        this->m_animated_move_in = true;
        this->m_move_initialised = false;
        this->m_elapsed = 0.0f;
    }
    void SetTargetFacing(const VECTOR3& facing) { this->m_target_facing = facing; }
    void SetCommandTimer(float seconds) { this->m_command_timer = seconds; }

    std::vector<std::string> events;
    bool use_direction = true;
    bool path_point = false;
};

// Places a point at (x, 0, z) facing the yaw.
inline void PlacePoint(TransformObject& point, float x, float z, float yaw)
{
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetRotationY(yaw);
    place.SetTranslation(VECTOR3(x, 0.0f, z));
    point.SetCurrentMatrix(place);
}

class PointUseRig : public AIControllerFixture {
public:
    static constexpr float kStep = 1.0f / 30.0f;

    PointUseRig()
    {
        actor = AddActor(77);
        bot.SetActorPtr(actor);
        Place(0.0f, 0.0f, 0.0f);
    }

    csControllerActorAI& AI() const { return Controller(*actor); }
    void Place(float x, float z, float yaw) { AI().SetPositionAndYaw(VECTOR3(x, AI().GetPosition().y, z), yaw, true, false); }
    // One world step: the point, then the character.
    void Step(AIPointBase& point, float dt = kStep)
    {
        point.AdvanceTime(dt);
        Advance(*actor, 1, dt);
    }
    // Steps until the point reports the bot in position; the seconds it took, or -1 after `limit`.
    float StepUntilInPosition(AIPointBase& point, float limit, float dt = kStep)
    {
        for (float t = dt; t <= limit + dt; t += dt) {
            Step(point, dt);
            if (point.IsInPosition()) return t;
        }
        return -1.0f;
    }
    // The time position of the animation the character's mixer plays; -1 when none plays.
    float PlayingTime() const
    {
        asAnimationInstance* playing = actor->GetAnimationMixer()->GetPlayingAnimation();
        return playing ? playing->GetTimePos() : -1.0f;
    }
    float HorizontalDistanceTo(const TransformObject& point) const
    {
        const VECTOR3 d = AI().GetPosition() - point.GetPosition();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    BotHost host;
    AIBot& bot = host.Add();
    Actor* actor = nullptr;
};

}  // namespace tvk::test
