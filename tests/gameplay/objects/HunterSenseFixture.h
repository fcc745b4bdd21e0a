// HunterSenseFixture: a world with a local player to walk up to hunter-sense points, points that
// record the events they send themselves, and the rules' reached reports.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/HSAnimalSign.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/HunterSenseRules.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace tvk::test {

// A point that records each event it sends itself (with the argument) before handling it, and can
// deactivate itself from its "OnInPoint" or run other code from its events as a script might.
template <class Point>
class Recorded : public Point {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        senders.push_back(sender);
        if (on_event) on_event(*this, events.back(), sender);
        if (deactivate_in_point && events.back() == "OnInPoint") this->Deactivate();
        return Point::OnEvent(event, sender);
    }
    // The events recorded since the last call, without activation's own.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e != "OnActivate" && e != "OnDeactivate") out.push_back(e);
        events.clear();
        senders.clear();
        return out;
    }

    std::vector<std::string> events;
    std::vector<scClass*> senders;
    bool deactivate_in_point = false;
    std::function<void(Recorded&, const std::string&, scClass*)> on_event;
};

class ReachedRecorder : public HunterSenseRules {
public:
    ReachedRecorder() { Install(this); }
    ~ReachedRecorder() override { Install(nullptr); }
    ReachedRecorder(const ReachedRecorder&) = delete;
    ReachedRecorder& operator=(const ReachedRecorder&) = delete;
    void OnHSReached(GeometricObject* point) override { reached.push_back(point); }

    std::vector<GeometricObject*> reached;
};

inline MATRIX4 StandingAt(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

struct HunterSenseWorld {
    HunterSenseWorld()
    {
        player = new ControllableObject();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        world.AddObjectToWorld(player, false);
        world.AddPlayer(player);
    }

    // A new point of the class at the position, in the world (which owns it), initialised.
    template <class Point>
    Recorded<Point>* Add(const VECTOR3& position, float range)
    {
        auto* point = new Recorded<Point>();
        point->SetID(next_id++);
        point->setRange(range);
        point->SetBaseMatrix(StandingAt(position));
        world.AddObjectToWorld(point, false);
        point->Initialize();
        return point;
    }
    void MovePlayer(const VECTOR3& position) { player->SetCurrentMatrix(StandingAt(position)); }

    ObjectStatics statics;
    World world{true};
    ControllableObject* player = nullptr;
    ReachedRecorder rules;
    uint32_t next_id = 10;
};

// The saved blocks of the four points, each reached by the player (its flag set), as the seeds of
// the fuzz target (fuzz/corpus/hunter_sense_state/): the first byte of a seed names the class
// (0 cover point, 1 check point, 2 animal sign, 3 pickup point), the rest is the encoded part.
inline std::vector<NamedInput> HunterSenseSaveSeeds()
{
    HunterSenseWorld w;
    w.MovePlayer(VECTOR3(0.0f, 0.0f, 0.0f));
    BaseObject* points[] = {w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f),
                            w.Add<HSCheckPoint>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f),
                            w.Add<HSAnimalSign>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f),
                            w.Add<HSPickup>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f)};
    const char* names[] = {"cover.bin", "check_point.bin", "animal_sign.bin", "pickup.bin"};
    std::vector<NamedInput> seeds;
    for (size_t i = 0; i < std::size(points); ++i) {
        points[i]->Activate();
        points[i]->AdvanceTime(0.1f);
        std::vector<uint8_t> bytes = {uint8_t(i)};
        const std::vector<uint8_t> part =
            EncodeSavedPart(SavePart([&](scStream& stream) { return points[i]->SaveState(stream); }));
        bytes.insert(bytes.end(), part.begin(), part.end());
        seeds.push_back({names[i], bytes});
    }
    CoverScoring::ResetStatics();
    HSCheckPoint::ResetStatics();
    return seeds;
}

// A new point of the class a seed's first byte names (null for another byte).
inline std::unique_ptr<BaseObject> MakeHunterSensePoint(uint8_t kind)
{
    switch (kind) {
    case 0: return std::make_unique<CoverScoring>();
    case 1: return std::make_unique<HSCheckPoint>();
    case 2: return std::make_unique<HSAnimalSign>();
    case 3: return std::make_unique<HSPickup>();
    default: return nullptr;
    }
}

}  // namespace tvk::test
