// AIActionPointStages: the attack-position table. Each transition of a pack stage's action
// position into an attack position is played once from its start to its end; where it leaves the
// pin bone, relative to where it began and in that starting frame, is where the attack position
// puts a character (cover points place and aim their users by it).
#include <string>

#include "ai/navigation/AIActionPointStages.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ActorAnimStates.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "scene/Mesh.h"

namespace {

QUAT Conjugate(const QUAT& q) { return QUAT(-q.x, -q.y, -q.z, q.w); }

// The transition from the stage's action position into the attack position; -1 when none.
int32_t TransitionIndex(asActorAnimationMixer& mixer, int32_t stage, int32_t action, int32_t attack)
{
    const char* stage_name = csActorAnimStates::GetStageName(stage);
    const std::string to_stage = std::string("t") + stage_name;
    const std::string to_attack = std::string("t") + csActorAnimStates::GetStateName(AAS_ACTION_POS, attack);
    return mixer.GetAnimationIndex(11, stage_name, csActorAnimStates::GetStateName(AAS_ACTION_POS, action),
                                   to_stage.c_str(), to_attack.c_str(), "transition", "stand", "noaim", "noinjury",
                                   "tstand", "ttforward", "taim");
}

// Binds the clip to the mesh, or plays it from its start on a fresh chain of the mixer; the chain
// that plays it, or null.
asAbstractAnimableObject* Bind(asActorAnimationMixer& mixer, Mesh* mesh, int32_t index,
                               const asAnimationDescription& description)
{
    if (mesh) {
        mesh->setAnimation_File(description.clip->GetFileName());
        return mesh->GetAnimableObject();
    }
    mixer.DestroyAnimableObject();
    mixer.CreateAnimableObject();
    mixer.SetRootMatrix(MATRIX4::IdentityMatrix);
    mixer.PlayAnimationExF(1.0f, 0.0f, 0.0f, true, 1, index, &description, 0.0f, false);
    return mixer.GetAnimableObject();
}

// Plays the bound clip through; false (nothing measured) when the skeleton lacks the pin bone or
// the head's pin, whose places the record is made of.
bool Measure(asAbstractAnimableObject& chain, float length, AIAttackPosInfo& info)
{
    VECTOR3 start, end, head;
    QUAT start_rotation, end_rotation;
    chain.AdvanceTime(0.0f);
    if (!chain.GetAffineParts(AIActionPointStages::kPinBone, &start, &start_rotation)) return false;
    chain.AdvanceTime(length);
    if (!chain.GetAffineParts(AIActionPointStages::kPinHeadBone, &head, nullptr) ||
        !chain.GetAffineParts(AIActionPointStages::kPinBone, &end, &end_rotation))
        return false;
    MATRIX4 to_start;
    mtQuatToMatrix(Conjugate(start_rotation), to_start);
    mtTransform3(to_start, end - start, info.placement_offset);
    mtTransform3(to_start, VECTOR3(end.x - start.x, head.y - start.y, end.z - start.z), info.line_of_fire_offset);
    info.rotation = end_rotation;
    info.rotation *= Conjugate(start_rotation);
    return true;
}

}  // namespace

void AIActionPointStages::CalcAttackPos(asActorAnimationMixer* mixer, Mesh* mesh)
{
    if (!mixer || !s_attack_pos_info_list.IsEmpty()) return;
    if (!mesh && (!mixer->GetMeshContainer() || !mixer->GetAnimableObject())) return;
    mixer->SetRootMatrix(MATRIX4::IdentityMatrix);
    const SPtrReference<asAnimationDescriptor> descriptor = mixer->GetAnimationDescriptor();
    if (descriptor.isNull() || s_actions_cnt <= kFirstPackStage) return;
    for (int32_t s = kFirstPackStage; s < s_actions_cnt; ++s) {
        for (int32_t j = 0; j < s_action_pos_names_cnt; ++j) {
            for (int32_t p = kFirstAttackPos; p < kFirstAttackPos + s_attack_pos_names_cnt; ++p) {
                if (GetAttackPosInfo(s, p)) continue;
                const int32_t index = TransitionIndex(*mixer, s, j, p);
                const asAnimationDescription* description = descriptor->GetAnimationDescription(index);
                if (index < 0 || !description || description->clip.isNull()) continue;
                asAbstractAnimableObject* chain = Bind(*mixer, mesh, index, *description);
                if (!chain) return;
                AIAttackPosInfo info{s, p, VECTOR3(0.0f), VECTOR3(0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f)};
                if (Measure(*chain, description->clip->GetAnimationLength(), info)) s_attack_pos_info_list.Add(info);
            }
        }
    }
}
