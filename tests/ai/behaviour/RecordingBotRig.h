// RecordingBotRig: an actor driven by an AI controller (of the given class) over the AI controller
// fixture's descriptor that keeps the script events it is sent, bound to a bot of a manager on a
// 10 x 10 lattice round the origin; and placing a plain actor of the actor tests' world. The
// default parameter set is fresh for each rig.
#pragma once

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/AIControllerFixture.h"
#include "foundation/math/Matrix4.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {

class RecordingActor : public Actor {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return Actor::OnEvent(event, sender);
    }
    std::vector<std::string> events;
};

inline void PlaceActor(BaseActor& actor, const VECTOR3& at)
{
    MATRIX4 place = MATRIX4::IdentityMatrix;
    place.SetTranslation(at);
    actor.SetCurrentMatrix(place);
}

template <class ControllerClass>
struct RecordingBotRig {
    RecordingBotRig()
    {
        AIXMLParameters::ResetGlobal();
        MakeLatticeGraph(graph, 10, 10, 2.0f, 1.0f, VECTOR3(-9.0f, 0.0f, -9.0f));
        actor->SetHidden(false);
        bot.SetActorPtr(actor);
        ai.GetBots()->Add(&bot);
    }
    ~RecordingBotRig()
    {
        bot.SetBehaviour(nullptr, 0);
        ai.GetBots()->Free();
        AIXMLParameters::ResetGlobal();
    }
    RecordingBotRig(const RecordingBotRig&) = delete;
    RecordingBotRig& operator=(const RecordingBotRig&) = delete;

    // Bot steps of dt, each with one controller frame; the actor stays where it was.
    void Step(int steps, float dt)
    {
        csControllerActorAI& controller = AIControllerFixture::Controller(*actor);
        for (int i = 0; i < steps; ++i) {
            const VECTOR3 at = actor->GetPosition();
            bot.AdvanceTime(dt);
            fixture.Advance(*actor, 1, dt);
            controller.SetPosition(at, false);
        }
    }
    // A descriptor of the text for the actor in place of the fixture's.
    void UseDescriptor(const char* path, const std::string& text)
    {
        fixture.anim.WriteText(path, text);
        fixture.descriptor = fixture.anim.managers.descriptors->create(path);
        fixture.descriptor->LoadAllAnimations();
        fixture.anim.settle();
        fixture.GiveDescriptor(*actor);
    }

    AIControllerFixture fixture;
    RecordingActor* actor = fixture.AddActor<ControllerClass, RecordingActor>(2);
    AIPathGraph graph;
    AI ai{&graph};
    AIBot bot{&ai, 0};
};

}  // namespace tvk::test
