/*
 * Sets up a trigger, a spline and a track with known key points, then captures their saved state
 * as fuzz seeds. The constructor fills only the track; Save and Load pass one stream through the
 * three objects, and PathStateSeeds encodes one save before anything runs and one part way
 * through.
 */
#include "support/PathStates.h"

#include "scene/EvalFunction.h"
#include "scene/TrackLine.h"
#include "support/SavedPart.h"

namespace tvk::test {

PathStateObjects::PathStateObjects()
{
    intro.SetAutoActivate(false);
    auto* path = new TrackLine();
    path->SetType(TrackLine::TYPE_PATH);
    intro.AddTrackLine(path);
    for (int i = 0; i < 3; ++i) {
        auto* key = static_cast<KeyPointPath*>(TrackLine::CreateKeyPoint(TrackLine::TYPE_PATH));
        // The keys sit at times 0, 1 and 2 with x equal to the time, so positions along the path
        // are easy to predict.
        key->SetTime(float(i));
        key->SetType(EvalFunction::FUNCTION_SMOOTH);
        MATRIX4 m = MATRIX4::IdentityMatrix;
        m.SetTranslation(VECTOR3(float(i), 1.0f, 0.0f));
        key->SetTransMatrix(m);
        key->SetOwner(&intro);
        path->AddKeyPoint(key);
    }
    auto* parameter = new TrackLine();
    parameter->SetType(TrackLine::TYPE_PARAMETER);
    parameter->SetName("Fov");
    intro.AddTrackLine(parameter);
    auto* value = static_cast<KeyPointParam*>(TrackLine::CreateKeyPoint(TrackLine::TYPE_PARAMETER));
    value->SetTime(1.0f);
    value->SetValueFloat(0.8f);
    value->SetOwner(&intro);
    parameter->AddKeyPoint(value);
}

bool PathStateObjects::Save(scStream& stream)
{
    return shot.SaveState(stream) && tour.SaveState(stream) && intro.SaveState(stream);
}

bool PathStateObjects::Load(scStream& stream)
{
    // This must keep the order of Save. If a later object fails, the earlier ones have already
    // been loaded.
    return shot.LoadState(stream) && tour.LoadState(stream) && intro.LoadState(stream);
}

std::vector<NamedInput> PathStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        PathStateObjects fresh;
        seeds.push_back({"fresh.bin", EncodeSavedPart(SavePart([&](scStream& s) { return fresh.Save(s); }))});
    }
    {
        PathStateObjects running;
        running.shot.SetTriggerOnce(true);
        running.shot.OnEvent("OnShot", &running.shot);
        running.intro.Activate();
        // Time 1.5 falls between the path keys at 1 and 2 and past the parameter's key at 1.
        running.intro.AdvanceTime(1.5f);
        seeds.push_back({"running.bin", EncodeSavedPart(SavePart([&](scStream& s) { return running.Save(s); }))});
        // Deactivating comes after the save, so the seed holds the track while active.
        running.intro.Deactivate();
    }
    return seeds;
}

}  // namespace tvk::test
