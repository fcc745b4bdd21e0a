// Clips of csControllerActor chosen by category outside the state machine: what plays now, and
// sub, special-by-category and delta clips that fit the current state.
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/RndGen.h"

namespace {

// Answers what plays now and starts clips by category, without changing m_anim_state. Questions go
// through PlayingDescription, which maps the mixer's playing index to its description. Sub clips
// are searched with the current state's categories; special, delta and jump clips ignore the
// state. A search that finds nothing gives a negative index, and the play methods then return
// false before they touch the mixer.
constexpr int32_t kMaxSubAnimCategories = 16;

}  // namespace

// Null without a mixer, an animable object or a descriptor, so the category questions below answer
// false for an actor that is not set up.
const asAnimationDescription* csControllerActor::PlayingDescription() const
{
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer || !mixer->GetAnimableObject()) return nullptr;
    const asAnimationDescriptor* descriptor = mixer->GetAnimationDescriptor().get();
    return descriptor ? descriptor->GetAnimationDescription(mixer->GetPlayingAnimationIndex()) : nullptr;
}

bool csControllerActor::IsPlayingCategory(int32_t category)
{
    const asAnimationDescription* playing = PlayingDescription();
    // A clip can belong to several categories, so more than one of the questions below may be true
    // at the same time.
    return playing && playing->IsInCategory(category);
}

bool csControllerActor::IsSprinting() { return IsPlayingCategory(NamedCategory(csActorAnimStates::NC_SPRINT)); }
bool csControllerActor::IsReloading() { return IsPlayingCategory(NamedCategory(csActorAnimStates::NC_RELOAD)); }
bool csControllerActor::IsPlayingJump() { return IsPlayingCategory(NamedCategory(csActorAnimStates::NC_JUMP)); }
bool csControllerActor::IsPlayingTransition()
{
    return IsPlayingCategory(NamedCategory(csActorAnimStates::NC_TRANSITION));
}
bool csControllerActor::IsPlayingSpecialDeath() { return IsPlayingCategory(NamedCategory(csActorAnimStates::NC_DEATH)); }

bool csControllerActor::IsPlayingHit()
{
    // The playing clip is looked up once for the four categories.
    const asAnimationDescription* playing = PlayingDescription();
    if (!playing) return false;
    for (auto name : {csActorAnimStates::NC_HIT, csActorAnimStates::NC_RECOVER, csActorAnimStates::NC_HIT_RUN,
                      csActorAnimStates::NC_HIT_STAND})
        if (playing->IsInCategory(NamedCategory(name))) return true;
    return false;
}

int32_t csControllerActor::FindSubAnim(const char* category, int32_t movement, int32_t direction) const
{
    const int32_t index = CategoryIndex(category);
    if (index < 0 || !m_anim_states) return -1;
    uint8_t state[AAS_COUNT];
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot) state[slot] = m_anim_state[slot];
    // A negative argument keeps the slot of the current state: movement 2 with direction -1
    // replaces the movement type alone.
    if (movement >= 0) state[AAS_MOVEMENT_TYPE] = uint8_t(movement);
    if (direction >= 0) state[AAS_MOVE_DIRECTION] = uint8_t(direction);
    int32_t categories[kMaxSubAnimCategories];
    categories[0] = index;
    const int32_t count = 1 + BuildCategoryIndices(state, categories + 1);
    return RandomAnimation(count, categories);
}

// The clip found here is not kept. PlaySubAnim searches again and may pick another one at random.
bool csControllerActor::CanPlaySubAnim(const char* category) { return FindSubAnim(category) >= 0; }

bool csControllerActor::PlaySubAnim(int32_t type, const char* category)
{
    const int32_t index = FindSubAnim(category);
    return index >= 0 && Mixer()->PlayAnimationF(type, index);
}

bool csControllerActor::IsSpecialByCategory(const char* category)
{
    const int32_t categories[2] = {CategoryIndex("special"), CategoryIndex(category)};
    return RandomAnimation(2, categories) >= 0;
}

bool csControllerActor::PlaySpecialByCategory(int32_t type, const char* category, bool pinPosCollision,
                                              float* length)
{
    const int32_t categories[2] = {CategoryIndex("special"), CategoryIndex(category)};
    const int32_t index = RandomAnimation(2, categories);
    if (index < 0 || !Mixer()->PlayAnimationF(type, index)) return false;
    // Set only once the clip has started, so a failed call leaves the earlier setting and the
    // caller's length untouched.
    m_pin_pos_collision = pinPosCollision;
    if (length) {
        const asAnimationDescription* description = Descriptor()->GetAnimationDescription(index);
        *length = description && description->clip ? description->clip->GetAnimationLength() : 0.01f;
    }
    return true;
}

bool csControllerActor::PlayDeltaAnim(const char* category)
{
    const asAnimationDescriptor* descriptor = Descriptor();
    const int32_t index = CategoryIndex(category);
    if (!descriptor || index < 0) return false;
    int32_t found = 0;
    int32_t entries[64];
    // At most 64 clips of the category are considered, the size of the array.
    descriptor->GetAnimationIndices(64, found, entries, 1, &index);
    int32_t deltas = 0;
    for (int32_t i = 0; i < found; ++i) {
        const asAnimationDescription* description = descriptor->GetAnimationDescription(entries[i]);
        // Keeps the delta clips by moving them to the front in place: entries 5, 8, 9 with 8 not a
        // delta become 5, 9 and deltas is 2. The write position never passes the read position.
        if (description && description->GetDelta()) entries[deltas++] = entries[i];
    }
    // Must stand before the draw, which divides by the count.
    if (deltas == 0) return false;
    return Mixer()->PlayDeltaAnimation(entries[g_global_rnd.Rand() % uint32_t(deltas)]);
}

bool csControllerActor::PlayAnimation(int32_t type, int32_t index)
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer && mixer->PlayAnimationF(type, index);
}

int32_t csControllerActor::GetPlayingAnimationIndex() const
{
    asActorAnimationMixer* mixer = Mixer();
    // -1 stands for no mixer here, as it does for the type below.
    return mixer ? mixer->GetPlayingAnimationIndex() : -1;
}

int32_t csControllerActor::GetPlayingAnimationType() const
{
    asActorAnimationMixer* mixer = Mixer();
    return mixer ? mixer->GetPlayingAnimationType() : -1;
}

bool csControllerActor::PlayJump()
{
    // The category is the sole condition, so a jump clip is picked whatever the stage, movement or
    // direction.
    const int32_t categories[1] = {NamedCategory(csActorAnimStates::NC_JUMP)};
    if (categories[0] < 0) return false;
    const int32_t index = RandomAnimation(1, categories);
    return index >= 0 && Mixer()->PlayAnimationF(asAnimationMixer::AM_SLAVE, index);
}
