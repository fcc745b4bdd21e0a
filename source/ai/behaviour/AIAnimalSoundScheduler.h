// AIAnimalSoundScheduler.h: the animals' calls (`AIAnimalSoundScheduler`), a member object of the AI
// manager advanced once per AI step with the unclamped step.
//
// Ambient calls come 2 to 5 s apart (the first 5 s after construction), each delay drawn from
// `g_global_rnd` when the last one runs out. On request it plays a call of one animal: one of the
// animal's sounds of the call key (`Animal::GetSounds`), chosen uniformly, as a 3D sound at the
// animal (near 10, far 50, volume 100) through the sound controller. An animal without a sound of
// that key, or whose chosen sound is not loaded, stays silent; so does every animal while there is
// no sound controller.
//
// The call key of an animal's current action (`CallKeyForAction`): 1 (moving) for the actions of
// roaming and approaching, 0 (standing) for resting ones, 5 for every action that makes no call.
//
// One instance at a time: the constructor makes it the instance (`GetInstance`), the destructor
// clears that. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/Vector.h"

class AIBot;
class Animal;
class BaseObject;
struct AnimalSound;

class AIAnimalSoundScheduler {
public:
    static constexpr float kFirstCallDelay = 5.0f;
    static constexpr float kCallDelayMin = 2.0f;
    static constexpr float kCallDelaySpread = 3.0f;
    static constexpr int32_t kKeyStanding = 0;
    static constexpr int32_t kKeyMoving = 1;
    static constexpr int32_t kNoCall = 5;
    static constexpr float kCallNear = 10.0f;
    static constexpr float kCallFar = 50.0f;
    static constexpr float kCallVolume = 100.0f;
    static constexpr float kCallRangeSq = 20.0f * 20.0f;

    AIAnimalSoundScheduler();
    ~AIAnimalSoundScheduler();
    AIAnimalSoundScheduler(const AIAnimalSoundScheduler&) = delete;
    AIAnimalSoundScheduler& operator=(const AIAnimalSoundScheduler&) = delete;

    static AIAnimalSoundScheduler* GetInstance() { return s_instance; }

    // Counts the delay down; when it runs out, draws the next one and plays an ambient call.
    void AdvanceTime(float dt);
    // An ambient call: a random animal bot within 20 m of the local player, neither dead, hidden nor
    // frozen, whose action makes a call, calls with one of its sounds of that call's key. Answers the
    // caller's bot index, -1 when no animal was near enough (or no manager or player exists).
    int32_t PlayRandomCall();
    float GetCallDelay() const { return m_call_delay; }

    // A call of the key by the animal (object type 18) at its position; anything else is silent.
    void PlayActorSound(BaseObject* animal, int32_t key);
    // Plays one of the animal's sounds of the key at the position; false when none played.
    static bool PlayCall(const Animal& animal, int32_t key, const VECTOR3& position);
    // One of the animal's sound records of the key, chosen uniformly; null when it has none.
    static const AnimalSound* ChooseSound(const Animal& animal, int32_t key);

    static int32_t CallKeyForAction(uint8_t action);

private:
    static AIAnimalSoundScheduler* s_instance;

    float m_call_delay = kFirstCallDelay;
    std::vector<AIBot*> m_candidates;  // kept between calls: no allocation once grown
};
