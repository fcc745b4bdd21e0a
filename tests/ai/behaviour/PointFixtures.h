// PointFixtures.h: AI points for tests: a point whose user can be set without the bots' way in,
// the bots that the actors find through the AI host, the save record of a point in use written
// item by item as the record lays it out (the builder of the seeds in fuzz/corpus/ai_point_state/).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorAiHost.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace tvk::test {

class TestPoint : public AIPointBase {
public:
    void SetUser(AIBot* bot, csControllerActor* controller = nullptr)
    {
        m_user_bot = bot;
        m_controller = controller;
    }
    void SetTransitionPoint(AIPointBase* point) { m_transition_point = point; }
    void SetUseStage(int32_t stage) { m_use_stage = stage; }
    bool OnEvent(const char* event, scClass* sender) override
    {
        if (std::strcmp(event, "OnActivate") == 0 && sender == this) ++activations;
        return AIPointBase::OnEvent(event, sender);
    }
    int activations = 0;
};

// The AI's bots as the actors find them by index; installed for the fixture's life.
class BotHost : public ActorAiHost {
public:
    BotHost() { Install(this); }
    ~BotHost() override { Install(nullptr); }
    AIBot* GetBot(int32_t index) override
    {
        return index >= 0 && size_t(index) < bots.size() ? bots[size_t(index)].get() : nullptr;
    }
    AIBot& Add()
    {
        bots.push_back(std::make_unique<AIBot>(nullptr, int32_t(bots.size())));
        return *bots.back();
    }
    std::vector<std::unique_ptr<AIBot>> bots;
};

// The per-use items of a point's record, in record order.
struct PointUse {
    int32_t pending = 2;
    int32_t running = 4;
    float timer = 0.75f;
    uint8_t use_stage = 1;
    uint8_t action_state = 3;
    bool flags[3] = {true, false, true};
    float floats[13] = {0.5f, 2.25f, 1.5f, 3.0f, 0.0f, -4.0f, 1.25f, 0.8f, 0.1f, 0.9f, 0.6f, 0.95f, -0.5f};
    uint8_t move_direction = 5;
    uint16_t transition_slot = 0;
    int32_t index = 7;
};

// A point's whole record as the save lays it out: the transform object's record of `point`, the
// user id, enabled, the lock count byte (as given, so it may lie) and keys, the leave request and,
// for a user other than -1, the per-use items. `before` runs first on the fresh stream (to put
// other objects into its table).
inline SavedPart PointRecord(AIPointBase& point, int32_t user, bool enabled, uint8_t lock_count,
                             const std::vector<int32_t>& keys, bool leave, const PointUse& use = PointUse(),
                             const std::function<void(scStream&)>& before = nullptr)
{
    return SavePart([&](scStream& s) {
        if (before) before(s);
        bool ok = point.TransformObject::SaveState(s) && s.WriteDWord(uint32_t(user));
        s.WriteFlag(enabled);
        ok = ok && s.WriteByte(lock_count);
        for (int32_t key : keys) ok = ok && s.WriteDWord(uint32_t(key));
        s.WriteFlag(leave);
        if (user == -1) return ok;
        ok = ok && s.WriteDWord(uint32_t(use.pending)) && s.WriteDWord(uint32_t(use.running)) &&
             s.WriteFloat(use.timer) && s.WriteByte(use.use_stage) && s.WriteByte(use.action_state);
        for (bool flag : use.flags) s.WriteFlag(flag);
        for (float value : use.floats) ok = ok && s.WriteFloat(value);
        return ok && s.WriteByte(use.move_direction) && s.WriteWord(use.transition_slot) &&
               s.WriteDWord(uint32_t(use.index));
    });
}

}  // namespace tvk::test
