// ActorSkin: applying a random combination of accessories, head and materials to an actor.
#include <cstdlib>
#include <strings.h>

#include "actors/ActorController.h"
#include "actors/ActorSkin.h"
#include "actors/ActorSkinTarget.h"
#include "actors/BaseActor.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/RenderBlock.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "base/Log.h"
#include "files/MaterialManager.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"

namespace {

constexpr const char kHeadBlock[] = "head";

size_t DrawIndex(size_t count) { return size_t(rand()) % count; }

// The file name of a path (after its last separator), for the log of the choices.
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The actor's mixer: pinned accessories bound at their bone.
class ActorSkinTarget final : public tvk::SkinTarget {
public:
    explicit ActorSkinTarget(asActorAnimationMixer& mixer) : m_mixer(mixer) {}
    asAbstractAnimableObject* GetAnimable() override { return m_mixer.GetAnimableObject(); }
    void Bind(MeshFile* mesh, uint32_t pin) override { m_mixer.BindObject(mesh, pin, false); }

private:
    asActorAnimationMixer& m_mixer;
};

}  // namespace

RenderableObject* tvk::SkinTarget::GetBody()
{
    asAbstractAnimableObject* animable = GetAnimable();
    if (!animable) return nullptr;
    asAbstractAnimableObject::RenderableList list;
    animable->GetRenderableObjects(list);
    return list.GetCount() > 0 ? list[0] : nullptr;
}

void ActorSkin::ApplyBodyParts(tvk::SkinTarget& target, const char* rack)
{
    const bool racks = GetCustomParam("Rack") != nullptr;
    RenderableObject* body = target.GetBody();
    for (auto& part : m_body_parts) {
        if (part->accessories.empty()) continue;
        const Accessory* accessory = part->accessories[DrawIndex(part->accessories.size())].get();
        if (racks && strcasecmp(part->name.c_str(), "Rack") == 0)
            if (const void* chosen = FindTargetByName("Rack", rack)) accessory = static_cast<const Accessory*>(chosen);
        target.NoteChoice(part->name, accessory->empty ? "Empty" : FileName(accessory->mesh_path));
        if (accessory->empty) continue;
        if (MeshFile* mesh = accessory->mesh) {
            if (accessory->pin != 0) {
                target.Bind(mesh, accessory->pin);
                body = target.GetBody();
            } else if (body) {
                MergeIntoBody(*body, *mesh);
            }
        }
        if (body) ApplyMaterialVariation(*body, accessory->variations, target);
    }
}

void ActorSkin::MergeIntoBody(RenderableObject& body, MeshFile& mesh)
{
    GeometrySet* from = mesh.GetGeometrySet();
    GeometrySet* to = m_body_mesh ? m_body_mesh->GetGeometrySet() : nullptr;
    if (!from || !to) return;
    const int32_t map_index = body.GetMeshCount() > 0 ? 0 : -1;
    for (int32_t i = 0; i < from->GetRenderBlockCount(); ++i) {
        to->AdaptBoneMap(from, from->GetRenderBlock(i));
        body.InsertNewRenderBlock(i, from, map_index);
    }
}

void ActorSkin::ApplyHead(RenderableObject* body, tvk::SkinTarget& target)
{
    if (m_head_meshes.empty()) return;
    MeshFile* head = m_head_meshes[DrawIndex(m_head_meshes.size())];
    GeometrySet* head_set = head ? head->GetGeometrySet() : nullptr;
    GeometrySet* body_set = m_body_mesh ? m_body_mesh->GetGeometrySet() : nullptr;
    if (!body || !head_set || !body_set) return;
    // A head or body without its "head" block has nothing to swap.
    const int32_t head_block = head->GetRenderBlockIndex(kHeadBlock);
    const int32_t body_block = m_body_mesh->GetRenderBlockIndex(kHeadBlock);
    if (head_block < 0 || body_block < 0) return;
    RENDER_BLOCK* block = head_set->GetRenderBlock(head_block);
    if (!block) return;
    body_set->AdaptBoneMap(head_set, block);
    block->SetMorphTargets(body_set->GetMorphTargets(body_block));
    const MeshFile* drawn = body->GetMeshFile();
    const int32_t drawn_block = drawn ? drawn->GetRenderBlockIndex(kHeadBlock) : -1;
    if (drawn_block < 0 || drawn_block >= body->GetRenderBlockCount()) return;
    body->ReplaceRenderBlock(drawn_block, head_block, head_set, -1, -1);
    target.NoteChoice("head", FileName(head->GetFileName()));
}

void ActorSkin::ApplyMaterialVariation(RenderableObject& renderable, const MaterialVariations& list,
                                       tvk::SkinTarget& target)
{
    if (list.empty()) return;
    const void* preferred = GetCustomParam("Age") ? FindTargetByName("Age", target.GetAge()) : nullptr;
    MaterialManager* materials = MaterialManager::getInstance();
    for (const auto& variation : list) {
        if (variation->loaded.empty()) continue;
        size_t index = DrawIndex(variation->loaded.size());
        for (size_t i = 0; preferred && i < variation->paths.size(); ++i)
            if (&variation->paths[i] == preferred) index = i;
        // A variant that did not load has no reference: its position may lie past the list.
        if (index >= variation->loaded.size() || !materials) continue;
        if (index < variation->paths.size()) target.NoteChoice(variation->name, FileName(variation->paths[index]));
        SPtrReference<Material> replaced = materials->get(variation->replaced.c_str(), false);
        if (replaced) renderable.ReplaceMaterial(replaced.get(), variation->loaded[index]);
    }
}

void ActorSkin::LogApplied(const char* target_name, const tvk::SkinTarget& target) const
{
    LOG("ActorSkin \"%s\" applied to '%s': %s", m_file_path.c_str(), target_name ? target_name : "",
        target.chosen.empty() ? "nothing chosen" : target.chosen.c_str());
}

void ActorSkin::Apply(tvk::SkinTarget& target, const char* rack)
{
    ApplyBodyParts(target, rack);
    RenderableObject* body = target.GetBody();
    ApplyHead(body, target);
    if (body) ApplyMaterialVariation(*body, m_body_variations, target);
}

bool ActorSkin::ApplySkin(BaseActor* actor, bool flag)
{
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    if (!mixer) return true;
    ActorController* controller = actor->GetControllerActor();
    VECTOR3 position{};
    const bool placed = controller && controller->GetPosition(position);
    const float yaw = controller ? controller->GetYaw() : 0.0f;

    mixer->SetMesh(m_body_mesh);
    ActorSkinTarget target(*mixer);
    target.age = actor->GetSkinAge();
    Apply(target, actor->GetSkinRack());
    LogApplied(actor->GetName(), target);

    if (controller) {
        if (!actor->IsDead()) controller->ResetState(false);
        if (placed) controller->SetPositionAndYaw(position, yaw, flag, true);
    }
    return true;
}
