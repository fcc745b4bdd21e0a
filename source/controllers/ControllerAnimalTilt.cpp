// csControllerAnimal: the tilt clips of the mixer's "AnimalTilt" member, kept in step with the
// animal's movement.
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimalTiltAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerAnimal.h"
#include "foundation/RndGen.h"

namespace {

// The tilt member's slots: walking left and right, then running left and right (left leans for a
// positive weight).
constexpr const char* kTiltCategories[4] = {"walk_left_tilt", "walk_right_tilt", "run_left_tilt", "run_right_tilt"};
constexpr int32_t kTiltModeRun = 2;

asAnimalTiltAnimableObject* TiltMember(asActorAnimationMixer* mixer) { return mixer ? mixer->TiltMember() : nullptr; }

}  // namespace

// Clears the member first, so a repeated call replaces the sets instead of adding to them. A false
// return comes before that and leaves them untouched.
bool csControllerAnimal::InitTiltAnimations()
{
    asAnimalTiltAnimableObject* tilt = TiltMember(Mixer());
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!tilt || !m_anim_states || !descriptor) return false;
    tilt->ClearTiltAnimations();
    for (int32_t stage = 0; stage < kTiltStages; ++stage) {
        auto* set = new AnimalTiltAnimations();
        set->key = stage;
        bool any = false;
        for (int32_t slot = 0; slot < 4; ++slot) {
            const int32_t categories[2] = {CategoryIndex(kTiltCategories[slot]),
                                           m_anim_states->GetCategoryIndices()[AAS_STAGE][stage]};
            // A missing category leaves just this slot empty; the stage keeps its other clips.
            if (categories[0] < 0 || categories[1] < 0) continue;
            // This choice draws from the shared generator, which is why BuildTiltAnimations
            // shields it for a restored animal.
            const asAnimationDescription* description =
                descriptor->GetAnimationDescription(RandomAnimation(2, categories));
            if (!description || !description->clip) continue;
            set->slots[slot] = new asAnimationInstance(description->clip, true);
            set->slots[slot]->SetOwner(m_actor);
            any = true;
        }
        // The member receives the set only if at least one slot was filled; an empty one is freed
        // here.
        if (any) tilt->AddTiltAnimations(set);
        else delete set;
    }
    // The sets have keys 0 to 7, so -1 matches none until ChangeState selects a stage.
    tilt->SelectTiltAnimations(-1);
    tilt->m_mode = 0;
    return true;
}

void csControllerAnimal::BuildTiltAnimations()
{
    if (!m_tilt_restored) {
        m_tilt_initialized = InitTiltAnimations();
        return;
    }
    {
        // Puts the generator back at the end of this scope, so the build must stay inside it.
        const RndGenScopedKeep keep;
        m_tilt_initialized = InitTiltAnimations();
    }
    // Cleared only on success, so a build that failed is repeated under the same protection.
    if (m_tilt_initialized) m_tilt_restored = false;
}

int32_t csControllerAnimal::ChangeState(const sChangeStateStruct& request, bool noTransition, float speed)
{
    // The base call goes first, because the movement type and stage read below must be the new
    // ones.
    const int32_t result = csControllerActorAI::ChangeState(request, noTransition, speed);
    asActorAnimationMixer* mixer = Mixer();
    asAnimalTiltAnimableObject* tilt = TiltMember(mixer);
    if (!tilt) return result;
    // While moving, the tilt clips take the playing clip's time so that they stay in step; at a
    // stop both mode and lean return to zero.
    if (IsMoving()) {
        // Sprints and the movement phases lean as a run.
        tilt->m_mode = GetMovementType() > kTiltModeRun ? kTiltModeRun : GetMovementType();
        tilt->SelectTiltAnimations(GetStage());
        const asAnimationInstance* playing = mixer->GetPlayingAnimation();
        tilt->SetTimePos(playing ? playing->GetTimePos() : 0.0f);
        tilt->SelectTiltAnimations(GetStage());
    } else {
        tilt->m_mode = 0;
        tilt->m_tilt = 0.0f;
    }
    return result;
}

void csControllerAnimal::SetRunLeftRightWeight(float weight)
{
    if (asAnimalTiltAnimableObject* tilt = TiltMember(Mixer())) tilt->m_tilt = weight;
}
