// DeadBody: a lifeless actor or animal lying in a level (object type 83, script class
// "DeadBody"): an actor skin posed by one clip, with no physics, AI or damage.
//
// It loads its skin and clip through its resource-load module, at `Initialize` or under script
// control ("LoadResources", "UnloadResources"); the wish to have them ("+LoadResources") is saved
// with its state. A body restored from a saved game (not a start-up checkpoint) while resources
// stream leaves the choice to its saved state. The arrival of the resources is handled at the
// next advance, which builds the pose and fires "OnLoaded". It advances only while one of its
// cells is visible (or it is in none). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/ResourceLoadModule.h"
#include "files/SPtrReference.h"
#include "objects/GeometricObject.h"

class ActorSkin;
class MeshFile;
class asAbstractAnimableObject;
class asAnimation;

class DeadBody : public GeometricObject {
public:
    static constexpr uint32_t kObjectType = 83;

    DeadBody();
    DeadBody(const DeadBody&) = delete;
    DeadBody& operator=(const DeadBody&) = delete;
    ~DeadBody() override;

    static BaseObject* createNew();
    static void DeclareScriptClass();

    // ---- The object chain
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using GeometricObject::SaveState;
    using GeometricObject::LoadState;
    const char* getObjTypeName() override { return "DeadBody"; }
    void AdvanceTime(float dt) override;
    void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase2() override;
    void postLoadUpdate() override;
    asAbstractAnimableObject* GetAnimableObject() override { return m_animable.get(); }
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    RenderableObject* GetRenderableObject() override;
    void Show() override;
    void Hide() override;
    bool IsHidden() override { return m_hidden; }

    // ---- Resources
    bool executeLoadResources() override;
    bool executeUnloadResources() override;
    void ResourceLoaded(ResourceOwner* owner) override;
    // True while loading is still pending.
    bool LoadResources();
    // Only while resources stream: true when the module unloaded.
    bool UnloadResources();
    ResourceLoadModule& GetResourceModule() { return m_resource_module; }

    // ---- Skin and pose
    // "models\actors\" for a human body, "models\animals\" for an animal.
    const char* GetTemplateRootPath() const;
    // The shared skin of "<root>skins\<name>.def"; null without a name, for a name too long for a
    // path, or when the skin cannot be read.
    ActorSkin* GetActorSkin();
    void SetMeshFile(MeshFile* file);
    MeshFile* GetMeshFile() const { return m_mesh_file; }
    // Adds an accessory mesh to the body's container under `key` (replacing the key's meshes with
    // `replace`); false without an animable object, container or meshes.
    bool BindObject(MeshFile* file, uint32_t key, bool replace);
    void CreateAnimableObject();
    void ApplySkin();
    void playAnimation();
    void Update(float dt);
    void SetMatrix(const MATRIX4& matrix);

    // ---- Properties
    void setDeadBodyType(uint32_t type) { m_dead_body_type = type; }
    uint32_t getDeadBodyType() const { return m_dead_body_type; }
    void setActorSkinString(const baseString& name);
    baseString getActorSkinString() const;
    // Taken only on this platform and when not empty; replays the clip when posed.
    void setAnimationFile(const baseString& file);
    baseString getAnimationFile() const;
    void setLoadResources(bool on) { m_load_resources = on; }
    bool getLoadResources() const { return m_load_resources; }
    const SPtrReference<asAnimation>& GetClip() const { return m_clip; }
    bool HasResourcesArrived() const { return m_resources_arrived; }

private:
    void DeclareProperties();
    bool IsRegisteredToAdvance() const;
    void RegisterToAdvance(bool on);
    // The module waits for this skin (once, however often the body asks); null stops waiting.
    void ObserveSkin(ActorSkin* skin);

    std::unique_ptr<asAbstractAnimableObject> m_animable;
    MeshFile* m_mesh_file = nullptr;
    ActorSkin* m_observed_skin = nullptr;
    SPtrReference<asAnimation> m_clip;
    ResourceLoadModule m_resource_module;
    std::string m_animation_file;
    std::string m_skin_name;
    uint32_t m_dead_body_type = 0;
    bool m_hidden = false;
    bool m_load_resources = true;
    bool m_resources_arrived = false;
};
