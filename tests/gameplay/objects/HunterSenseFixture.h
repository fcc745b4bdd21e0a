// HunterSenseFixture: a world with a local player to walk up to hunter-sense points, points that
// record the events they send themselves, and the rules' reached reports.
#pragma once

#include <string>
#include <vector>

#include "gameplay/objects/HunterSenseRules.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "world/World.h"

namespace tvk::test {

// A point that records each event it sends itself (with the argument) before handling it, and can
// deactivate itself from its "OnInPoint" as a script might.
template <class Point>
class Recorded : public Point {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        senders.push_back(sender);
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

inline MATRIX4 PlacedAt(const VECTOR3& position)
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
        point->SetBaseMatrix(PlacedAt(position));
        world.AddObjectToWorld(point, false);
        point->Initialize();
        return point;
    }
    void MovePlayer(const VECTOR3& position) { player->SetCurrentMatrix(PlacedAt(position)); }

    ObjectStatics statics;
    World world{true};
    ControllableObject* player = nullptr;
    ReachedRecorder rules;
    uint32_t next_id = 10;
};

}  // namespace tvk::test
