// ActionRecorder: the world around a striking, throwing or defending weapon, as a log of what the
// modes asked of it. Rays answer from a queue (a miss once it is empty); objects live by id in a
// map; bots are a map of id to frozen; paired defence clips play on the test's ClipClock under the
// category's name when the weapon is listed as having them.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClipClock.h"
#include "objects/BaseObject.h"
#include "objects/DamageInfo.h"
#include "weapons/WeaponActionHost.h"

namespace tvk::test {

// Answers for the game world behind WeaponActionHost, and is installed as the host for as long as
// it lives. Queries are answered from public fields a test sets beforehand, while requests change
// such a field, add to a list or append a line to the log, which the test reads back with Logged
// and Count. Camera, pitch and health are single values, whichever object is passed in. Paired
// clips go to the ClipClock given to the constructor, which is held by reference and must outlive
// the recorder.
class ActionRecorder : public WeaponActionHost {
public:
    explicit ActionRecorder(ClipClock& clips) : clock(clips) { Install(this); }
    // Installs null, not the host that was there before, so two recorders should not be alive at
    // once: the first to go would take the host away from the other.
    ~ActionRecorder() override { Install(nullptr); }
    // A copy would not install itself, yet its destructor would still clear the host.
    ActionRecorder(const ActionRecorder&) = delete;
    ActionRecorder& operator=(const ActionRecorder&) = delete;

    struct Ray {
        VECTOR3 from;
        VECTOR3 to;
    };
    // What a strike's damage record carried.
    struct Hit {
        // The values are copied out because the damage record is only lent for the call. The
        // target is a plain pointer that the recorder does not own.
        BaseObject* target;
        float damage;
        float impulse;
        uint32_t kind;
        int32_t id1, id2, part;
        VECTOR3 position, normal, direction;
    };

    // Does not look at the destroyed set: an object listed in both is still found, and IsDestroyed
    // tells the rest.
    BaseObject* FindObject(uint32_t id) override
    {
        auto found = objects.find(id);
        return found == objects.end() ? nullptr : found->second;
    }
    bool IsDestroyed(BaseObject* object) override { return destroyed.count(object) != 0; }
    bool DoCloseCombatShort(ControllableObject*) override { return Log("strike body"); }
    bool ThrowGrenade(ControllableObject*) override { return Log("throw body"); }
    bool GetCamera(ControllableObject*, VECTOR3& position, VECTOR3& direction) override
    {
        position = camera;
        direction = camera_direction;
        return true;
    }
    void GetCenterAndDirection(ControllableObject*, VECTOR3& c, VECTOR3& d) override
    {
        c = centre;
        d = facing;
    }
    // An object without an entry faces -Z. With the default fields the attacker stands at z = 2
    // and the owner at the origin faces +Z, so the two face each other.
    VECTOR3 GetDirection(BaseObject* object) override
    {
        auto found = directions.find(object);
        return found == directions.end() ? VECTOR3(0.0f, 0.0f, -1.0f) : found->second;
    }
    VECTOR3 GetPosition(BaseObject*) override { return attacker_position; }
    // Answers are handed out in the order of the casts, whatever the ray's geometry: for only the
    // third ray to hit, queue two misses before the hit. With an empty queue the ray is still
    // recorded and out stays as the caller set it up.
    void CastRay(ControllableObject*, const VECTOR3& from, const VECTOR3& to, RayHit& out) override
    {
        rays.push_back({from, to});
        if (answers.empty()) return;
        out = answers.front();
        answers.pop_front();
    }
    void CloseFightHit(BaseObject* target, DamageInfo& info) override
    {
        hits.push_back({target, info.GetDamage(), info.GetImpulse(), info.GetHitKind(), info.GetHitId1(),
                        info.GetHitId2(), info.GetHitPartIndex(), info.GetHitPosition(), info.GetHitNormal(),
                        info.GetDirection()});
    }

    float GetViewPitch(ControllableObject*) override { return pitch; }
    void SetViewPitch(ControllableObject*, float value) override { pitch = value; }
    void StartHitMove(ControllableObject*, const VECTOR3&, uint32_t flags) override
    {
        Log("hit move " + std::to_string(flags));
    }
    void SetMaskInput(ControllableObject*, bool masked) override { input_masked = masked; }
    void SetImpulsesEnabled(ControllableObject*, bool on) override { impulses = on; }
    bool IsFirstPersonView(ControllableObject*) override { return true; }
    bool IsDamageImmune(ControllableObject*) override { return immune; }
    // The immune flag is not consulted here; that question is the caller's, through
    // IsDamageImmune. Health is not clamped, so 130 damage at 100 returns -30.
    float DamageOwner(ControllableObject*, float damage) override
    {
        damage_taken.push_back(damage);
        health -= damage;
        return health;
    }
    std::string GetTemplateName(BaseObject*) override { return "wolf"; }
    bool IsAnimalOfType(BaseObject*, int32_t type) override { return type == animal_type; }
    void Hide(BaseObject*) override { Log("hide attacker"); }
    // The yaw of 1.5 is a marker: ReleaseAttacker copies it to released_yaw, so a test can tell
    // that the record filled here came back, as the field otherwise stays 0.
    void HoldAttacker(BaseObject*, const VECTOR3&, AttackerHold& saved) override
    {
        saved.yaw = 1.5f;
        attacker_held = true;
        Log("hold attacker");
    }
    void ReleaseAttacker(BaseObject*, const VECTOR3&, const AttackerHold& saved, int32_t special) override
    {
        attacker_held = false;
        released_yaw = saved.yaw;
        Log("release attacker " + std::to_string(special));
    }
    bool HasPairedClip(wsWeapon& weapon, const char*, const char*) override { return paired.count(&weapon) != 0; }
    // An unlisted weapon gets false with no log line and no call to the clock. For a listed one
    // the line is logged first, so it is there even if the clock then returns false.
    bool PlayPairedClip(wsWeapon& weapon, BaseObject*, const char* category, const char*, float) override
    {
        if (!paired.count(&weapon)) return false;
        Log(std::string("pair ") + category);
        return clock.PlayAnimation(weapon, 1, category, 0.0f, -1.0f);
    }
    void FollowHands(wsWeapon&, BaseObject*) override { ++follows; }
    void SetRenderableObjectsFov(wsWeapon&, float value) override { fov = value; }
    void EnableZBias(wsWeapon&, bool on) override { zbias = on; }
    void RefreshHands(wsWeapon&) override {}
    void ConstructAnimation(wsWeapon&, wsWeapon& item) override { constructed.push_back(&item); }
    void SetMasterBlendTime(wsWeapon&, float seconds) override { master_blend = seconds; }
    // A flag, not a counter: one StartAI undoes any number of StopAI calls.
    void StopAI() override { ai_running = false; }
    void StartAI() override { ai_running = true; }
    // Appends without clearing out, in rising id order as the map keeps it. Bots that are already
    // frozen are collected too.
    void CollectFreezableBots(uint32_t attacker, std::vector<uint32_t>& out) override
    {
        for (const auto& [id, frozen] : bots)
            if (id != attacker) out.push_back(id);
    }
    // Looks the id up with find, since indexing the map would add an unknown bot instead of
    // reporting false.
    bool FreezeBot(uint32_t id, bool frozen) override
    {
        auto bot = bots.find(id);
        if (bot == bots.end()) return false;
        bot->second = frozen;
        return true;
    }
    void AddGrenade(wsBullet*, float) override { Log("ai grenade"); }
    void AddStat(const char* name, int32_t) override { Log(std::string("stat ") + name); }
    void ShowDeathScreen() override { Log("death screen"); }
    void SendCloseCombat(ControllableObject*) override { Log("send close combat"); }
    void SendThrowGrenade(ControllableObject*) override { Log("send throw grenade"); }
    void SendGrenadeThrown(ControllableObject*) override { Log("send grenade thrown"); }
    void SendGrenadeState(wsBulletAmmoInfo*, const VECTOR3&) override { Log("send grenade state"); }
    bool GetGrenadePinPosition(wsWeapon&, VECTOR3& position) override
    {
        position = VECTOR3(0.0f, 1.0f, 0.0f);
        return true;
    }

    // Compares whole lines: after a paired clip "pair" alone is not found, only "pair " with its
    // category.
    bool Logged(const std::string& line) const
    {
        for (const std::string& entry : log)
            if (entry == line) return true;
        return false;
    }
    int Count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& entry : log) n += entry == line ? 1 : 0;
        return n;
    }

    ClipClock& clock;
    std::vector<std::string> log;
    // Plain pointers throughout: the test owns the objects and must keep them alive while the
    // recorder can hand them out.
    std::map<uint32_t, BaseObject*> objects;
    std::set<BaseObject*> destroyed;
    std::map<BaseObject*, VECTOR3> directions;
    std::deque<RayHit> answers;
    std::vector<Ray> rays;
    std::vector<Hit> hits;
    VECTOR3 camera{0.0f, 1.7f, 0.0f};
    VECTOR3 camera_direction{0.0f, 0.0f, 1.0f};
    VECTOR3 centre{0.0f, 1.0f, 0.0f};
    VECTOR3 facing{0.0f, 0.0f, 1.0f};
    VECTOR3 attacker_position{0.0f, 0.0f, 2.0f};
    float pitch = 0.0f;
    bool input_masked = false;
    // Starts as true, like zbias and ai_running below, so that a mode switching it off leaves a
    // visible change.
    bool impulses = true;
    bool immune = false;
    float health = 100.0f;
    std::vector<float> damage_taken;
    int32_t animal_type = 4;
    bool attacker_held = false;
    float released_yaw = 0.0f;
    std::set<wsWeapon*> paired;
    int follows = 0;
    float fov = 0.0f;
    bool zbias = true;
    std::vector<wsWeapon*> constructed;
    float master_blend = 0.0f;
    bool ai_running = true;
    std::map<uint32_t, bool> bots;

private:
    // Returns true in every case, so that a bool override can log and answer in one statement.
    bool Log(const std::string& line)
    {
        log.push_back(line);
        return true;
    }
};

}  // namespace tvk::test
