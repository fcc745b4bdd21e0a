// AIBotFixture: characters for bots (a small actor that records what its bot asks of it), a world
// with a manager on the lattice that owns the bots made for them, a bot record written field by
// field as the bot lays it out (`BotRecord`), and the seeds of the bot record's fuzz target
// (fuzz/corpus/ai_bot_state/, each an encoded SavedPart; two carry a mood's record: the script's
// and the pack's). The corpus's "woods_*" seeds are the demo woods' bots, written by the in-process
// woods checkpoint test (tests/game/woods_ai_checkpoint_mt_test.cpp).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "foundation/math/Matrix4.h"
#include "foundation/scStream.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "world/World.h"

namespace tvk::test {

class BotCharacter : public BaseActor {
public:
    const char* getObjTypeName() override { return "BaseActor"; }
    const char* GetTemplateRootPath() override { return "models\\actors\\"; }
    void Hide() override
    {
        ++hides;
        hidden_while_destroyed = GetDestroyed();
        SetHidden(true);
    }
    void HideAndDrop() override
    {
        ++drops;
        SetHidden(true);
    }
    void Show(bool) override
    {
        ++shows;
        SetHidden(false);
    }
    void Unfreeze() override
    {
        ++unfreezes;
        SetHidden(false);
    }
    void Respawn(VECTOR3*, float*) override { ++respawns; }
    // Dies at the `blows_to_die`th blow.
    void DoDamage(DamageInfo&) override
    {
        if (++blows >= blows_to_die) SetDestroyed(true);
    }
    bool OnEvent(const char* event, scClass*) override
    {
        events.emplace_back(event);
        return true;
    }

    void Place(const VECTOR3& at)
    {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        SetCurrentMatrix(place);
    }

    int hides = 0, drops = 0, shows = 0, unfreezes = 0, respawns = 0, blows = 0;
    int blows_to_die = 1;
    bool hidden_while_destroyed = false;
    std::vector<std::string> events;
};

// A world, its characters, and a manager that owns a bot for each character given to `AddBot`.
struct BotWorld {
    // A shown character of the world at the position (input type 2 drives it by the AI).
    BotCharacter* AddCharacter(uint32_t id, int32_t input, const VECTOR3& at)
    {
        auto* character = new BotCharacter();
        character->SetType(OT_ACTOR);
        character->SetHidden(false);
        character->SetID(id);
        character->setInputType(input);
        world.AddObjectToWorld(character, true);
        character->Place(at);
        return character;
    }
    // The world's local player.
    BotCharacter* AddPlayer(uint32_t id, const VECTOR3& at)
    {
        BotCharacter* player = AddCharacter(id, ControllableObject::kFirstLocalPlayer, at);
        world.AddPlayer(player);
        return player;
    }
    AIBot& AddBot(BotCharacter* character)
    {
        auto* bot = new AIBot(&rig.ai, rig.ai.GetBotCount());
        bot->SetActorPtr(character);
        rig.ai.GetBots()->Add(bot);
        return *bot;
    }
    AIBot& AddBot(uint32_t id, const VECTOR3& at) { return AddBot(AddCharacter(id, INPUT_AI, at)); }

    ObjectStatics statics;
    World world{true};
    // The manager goes before the world's characters.
    AIManagerRig rig;
};

inline SavedPart SaveBot(AIBot& bot, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return bot.SaveState(stream); }, ok);
}

inline bool LoadBot(AIBot& bot, const SavedPart& part)
{
    return LoadPart(part, [&](scStream& stream) { return bot.LoadState(stream); });
}

// A bot record as the bot writes it, every entry settable; object references are ids (0: none).
// The counts of the lists are written as given when set to anything but -1, else as the lists' sizes.
struct BotRecord {
    struct Target {
        uint8_t presence = 1;
        float distance = 0.0f, presence_time = 0.0f;
        int32_t key = -1;
        float score = 0.0f;
        uint32_t actor = 0;
    };
    struct Attacker {
        float time = 0.0f;
        uint32_t actor = 0;
    };

    uint8_t frozen = 0;
    bool ready = true, collisions = true;
    int32_t freeze_animation = -1;
    float freeze_time = 0.0f;
    VECTOR3 freeze_position{0.0f, 0.0f, 0.0f};
    bool full = true;
    int8_t current = -1;
    uint32_t primary = 0, zone = 0, animation_point = 0;
    uint8_t scripted = 0;
    uint32_t base_point = 0;
    int32_t near_count = -1;
    std::vector<int32_t> near_points;
    int32_t feedback = 0;
    uint8_t flags = 1, frames_without_behaviour = 0;
    uint32_t command = 0;
    uint8_t command_param = 0;
    uint32_t command_target = 0;
    int32_t shoot_count = 999;
    float shoot_wait = 0.0f;
    uint8_t action = 30;
    float action_time = 0.0f, alert = 0.0f;
    int8_t transition_angles = 0;
    int8_t target_count = -1;
    std::vector<Target> targets;
    int8_t next_raycast = 0, targeted_by = 0;
    float time_on_target = 999.0f;
    int8_t attacker_count = -1;
    std::vector<Attacker> attackers;
    int32_t bad_count = -1;
    std::vector<int32_t> bad_covers;
    int32_t last_used_cover = -1;
    uint8_t frozen_again = 0;
    VECTOR3 player_seen{0.0f, 0.0f, 0.0f};
    float player_seen_time = 1000.0f;
    bool close_sound = false;
    int32_t most_important_feedback = 0;
    uint8_t wait_frames = 0;
    bool tracking = false;
    VECTOR3 trail[AIBot::kTrackingPositions] = {};
    int32_t trail_index = 0;
    float trail_timer = 0.0f;
    int32_t behaviour = 0;
    uint8_t hl_state = 0, hl_type = 0;

    // The record, with the bot's own object entry first.
    SavedPart Write(AIBot& bot) const
    {
        return SavePart([&](scStream& s) {
            auto dword = [&](uint32_t v) { return s.WriteDWord(v); };
            auto real = [&](float v) { return s.WriteFloat(v); };
            auto vec = [&](const VECTOR3& v) { return real(v.x) && real(v.y) && real(v.z); };
            auto object = [&](uint32_t id) {
                s.WriteFlag(id != 0);
                return id == 0 || dword(id);
            };
            auto ids = [&](int32_t count, const std::vector<int32_t>& list) {
                if (!dword(uint32_t(count == -1 ? int32_t(list.size()) : count))) return false;
                for (int32_t id : list)
                    if (!dword(uint32_t(id))) return false;
                return true;
            };
            if (!bot.scClass::SaveState(s) || !s.WriteByte(frozen)) return false;
            s.WriteFlag(ready);
            s.WriteFlag(collisions);
            if (!dword(uint32_t(freeze_animation)) || !real(freeze_time) || !vec(freeze_position)) return false;
            s.WriteFlag(full);
            if (!full) return true;
            if (!s.WriteByte(uint8_t(current)) || !object(primary) || !object(zone) || !object(animation_point))
                return false;
            s.WriteFlag(false);  // no path
            if (!s.WriteByte(scripted) || !object(base_point) || !ids(near_count, near_points) ||
                !dword(uint32_t(feedback)) || !s.WriteByte(flags) || !s.WriteByte(frames_without_behaviour) ||
                !dword(command))
                return false;
            if (command != 0 && (!s.WriteByte(command_param) || !object(command_target))) return false;
            if (!dword(uint32_t(shoot_count)) || !real(shoot_wait) || !s.WriteByte(action) || !real(action_time) ||
                !real(alert) || !s.WriteByte(uint8_t(transition_angles)))
                return false;
            if (!s.WriteByte(uint8_t(target_count == -1 ? int8_t(targets.size()) : target_count))) return false;
            for (const Target& t : targets)
                if (!s.WriteByte(t.presence) || !real(t.distance) || !real(t.presence_time) ||
                    !dword(uint32_t(t.key)) || !real(t.score) || !object(t.actor))
                    return false;
            if (!s.WriteByte(uint8_t(next_raycast)) || !s.WriteByte(uint8_t(targeted_by)) || !real(time_on_target) ||
                !s.WriteByte(uint8_t(attacker_count == -1 ? int8_t(attackers.size()) : attacker_count)))
                return false;
            for (const Attacker& a : attackers)
                if (!real(a.time) || !object(a.actor)) return false;
            if (!ids(bad_count, bad_covers) || !dword(uint32_t(last_used_cover)) || !s.WriteByte(frozen_again) ||
                !vec(player_seen) || !real(player_seen_time))
                return false;
            s.WriteFlag(close_sound);
            if (!dword(uint32_t(most_important_feedback)) || !s.WriteByte(wait_frames)) return false;
            s.WriteFlag(tracking);
            if (tracking) {
                for (const VECTOR3& p : trail)
                    if (!vec(p)) return false;
                if (!dword(uint32_t(trail_index)) || !real(trail_timer)) return false;
            }
            return dword(uint32_t(behaviour)) && s.WriteByte(hl_state) && s.WriteByte(hl_type);
        });
    }
};

// A bot with two targets (the player and another bot), an attacker, covers, a command and a trail:
// every list and optional part of the record holds something.
struct BusyBot {
    explicit BusyBot(BotWorld& w)
        : player(w.AddPlayer(1, VECTOR3(10.0f, 0.0f, 0.0f))),
          other(w.AddBot(2, VECTOR3(0.0f, 0.0f, 5.0f))),
          bot(w.AddBot(3, VECTOR3(0.0f, 0.0f, 0.0f)))
    {
        bot.Initialize();
        const SAIBotTargetItem items[2] = {{player, 10.0f, 10.0f}, {other.GetActor(), 5.0f, 5.0f}};
        bot.MergeTargetArray(items, 2);
        bot.EvalTargetArray();
        bot.SetBestTargetAsCurrent();
        bot.UpdateTargetArray(0.1f);
        bot.GetNearPoints()->Add(7);
        bot.CoverAddBad(9);
        bot.CommandMove(player, true);
        bot.Tracking_Enable();
        bot.SetWaitFrames(2);
        bot.AdvanceTime(0.3f);
    }
    BotCharacter* player;
    AIBot& other;
    AIBot& bot;
};

inline std::vector<NamedInput> AIBotStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        BotWorld w;
        AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        bot.Initialize();
        seeds.push_back({"fresh.bin", EncodeSavedPart(SaveBot(bot))});
    }
    {
        BotWorld w;
        BusyBot busy(w);
        seeds.push_back({"busy.bin", EncodeSavedPart(SaveBot(busy.bot))});
    }
    {
        // With the script mood, whose record follows the bot's.
        BotWorld w;
        AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        bot.Initialize();
        w.rig.ai.SetHLBehaviour(&bot, 127);
        seeds.push_back({"script_mood.bin", EncodeSavedPart(SaveBot(bot))});
        bot.SetHLBehaviour(nullptr);
    }
    {
        // With the pack mood after an attack: its record with the circle round the player.
        BotWorld w;
        w.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
        AIBot& bot = w.AddBot(2, VECTOR3(3.0f, 0.0f, 0.5f));
        bot.Initialize();
        w.rig.ai.SetHLBehaviour(&bot, 8);
        bot.WasAttack();
        seeds.push_back({"pack_mood.bin", EncodeSavedPart(SaveBot(bot))});
        bot.SetHLBehaviour(nullptr);
    }
    {
        BotWorld w;
        AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        static_cast<BotCharacter*>(bot.GetActor())->SetDestroyed(true);
        seeds.push_back({"dead.bin", EncodeSavedPart(SaveBot(bot))});
    }
    // A bot holding each of the standing behaviours, so that their records are reached.
    const struct {
        AIBehaviourType type;
        const char* name;
    } standing[] = {{AIBT_IDLE, "idle.bin"},
                    {AIBT_PACK_STAY, "pack_stay.bin"},
                    {AIBT_SPECIAL_ANIMATION, "special_animation.bin"},
                    {AIBT_SPECIAL_TURN, "special_turn.bin"}};
    for (const auto& behaviour : standing) {
        BotWorld w;
        AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        bot.Initialize();
        w.rig.ai.SetBehaviour(&bot, behaviour.type, 0x40, AIBC_FACE_TARGET);
        bot.SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, "aggression_b");
        bot.AdvanceTime(0.1f);
        seeds.push_back({behaviour.name, EncodeSavedPart(SaveBot(bot))});
    }
    {
        // A record with a low-level behaviour: the animal's close combat.
        BotWorld w;
        AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        bot.Initialize();
        w.rig.ai.SetBehaviour(&bot, AIBT_CLOSE_COMBAT_ANIMAL, AIBC_TURN_FIRST);
        seeds.push_back({"close_combat.bin", EncodeSavedPart(SaveBot(bot))});
        bot.SetBehaviour(nullptr, 0);
    }
    return seeds;
}

}  // namespace tvk::test
