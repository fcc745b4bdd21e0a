// wsItem.h: the level object for everything an actor can pick up, carry or drop (weapons derive
// from it; so do health packs, skulls, audio items, flashlights and recharge stations).
//
// An item is made from an item template (wsItemTemplate.h) and has two lives: lying in the world
// as a pickup, and held by an owner actor in its inventory. This class holds what every item
// has: its resources (world and first-person mesh, animation and sound descriptors, twelve owned
// sound slots, particle emitters on named pins), its owner binding, the common keys of its XML
// file, its flag word and its save block. Spawning, falling, pulling and picking up build on it
// with their own operations.
//
// The save block (after the ControllableObject state) is read whole before anything is applied:
// a block that ends early changes nothing and fails the load.
//
// Main thread.
#pragma once

#include <memory>

#include "base/Types.h"
#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "objects/ControllableObject.h"
#include "weapons/FPResourceSet.h"
#include "weapons/wsItemInputController.h"
#include "weapons/wsItemType.h"

class Actor;
class DamageInfo;
class Emitter;
class MeshFile;
class RenderableObject;
class Sound;
class XMLElement;
class asAnimationDescriptor;
class asAnimationMixer;
class wsInventory;
class wsItemTemplate;

class wsItem : public ControllableObject {
public:
    // Particle emitters of one pin: the first-person and third-person one (either may be null).
    struct EmitterInfo {
        Emitter* fp_emitter = nullptr;  // owned
        Emitter* tp_emitter = nullptr;  // owned
        uint32_t pin_crc = 0;           // CRC-32 of the pin name; 0 for none
    };
    // A sound slot: the loaded sound (owned) and its play handle.
    struct SoundSlot {
        Sound* sound = nullptr;
        uint32_t handle = 0;  // kSoundLoaded once a sound is loaded, then the last play's handle
    };

    static constexpr int kSoundSlots = 6;
    static constexpr uint32_t kSoundLoaded = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTextId = 0xFFFFFFFFu;
    static constexpr float kDefaultFov = 1.0471976f;  // pi / 3
    // A "model_fov" at or above this is taken as degrees.
    static constexpr float kFovDegreesFrom = 2.0f;
    static constexpr float kDegreesToRadians = 0.017453293f;
    static constexpr float kReleaseCountdown = 3.0f;
    static constexpr float kAutorotatePitch = -1.0995574f;
    static constexpr int32_t kDefaultPickupScore = 10;
    // The longest text name kept (the original's buffer held 250 characters).
    static constexpr size_t kMaxTextNameLength = 250;
    static constexpr uint16_t kCollisionType = 1;
    static constexpr uint16_t kCollisionFilter = 0x3A6;
    // The hunter-sense glow type of items drawn only while hunter sense is on.
    static constexpr uint32_t kGlowOnlyInHunterSense = 2;

    // The flag word.
    static constexpr uint32_t FLAG_FALLING = 0x1;
    static constexpr uint32_t FLAG_AUTOROTATE = 0x2;
    static constexpr uint32_t FLAG_PHYSICAL = 0x4;
    static constexpr uint32_t FLAG_FALL_ENABLED = 0x8;
    static constexpr uint32_t FLAG_IS_ITEM = 0x10;
    static constexpr uint32_t FLAG_ANIMATED = 0x20;
    static constexpr uint32_t FLAG_FP_ITEM = 0x40;
    static constexpr uint32_t FLAG_BOT_DROP = 0x80;
    static constexpr uint32_t FLAG_GROUND_SOUND_PLAYED = 0x100;
    static constexpr uint32_t FLAG_CUTSCENE = 0x200;
    static constexpr uint32_t FLAG_FP_DROP = 0x400;
    static constexpr uint32_t FLAG_PICKUP_KEY_HELD = 0x800;
    static constexpr uint32_t FLAG_RELEASE_FP_PENDING = 0x1000;
    static constexpr uint32_t FLAG_FIRST_UPDATE = 0x2000;
    static constexpr uint32_t FLAG_FALL_AFTER_HIT = 0x8000;
    static constexpr uint32_t FLAG_FORCE_PICKUP = 0x10000;
    static constexpr uint32_t FLAG_SHOW_PICKUP_MESSAGE = 0x20000;
    static constexpr uint32_t DEFAULT_FLAGS =
        FLAG_FALL_ENABLED | FLAG_BOT_DROP | FLAG_FP_DROP | FLAG_FIRST_UPDATE | FLAG_SHOW_PICKUP_MESSAGE;

    // The save block after the ControllableObject state: matrix, CRC, two floats, two vectors,
    // three words (the six flags go to the stream's flag table).
    static constexpr uint32_t kSaveBlockBytes = 64 + 4 + 4 + 4 + 12 + 12 + 4 + 4 + 4;
    static constexpr int kSaveBlockFlags = 6;

    wsItem();
    ~wsItem() override;

    // ---- BaseObject and the ControllableObject chain
    const char* getObjTypeName() override { return "wsItem"; }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ControllableObject::SaveState;
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    void Initialize() override;
    void Reset() override;
    void RemoveFromWorld() override;
    void AddToWorld() override;
    // Also keeps what the placement filed the item in the world's cells by (see m_filing).
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;

    // ---- Virtual operations of items, in slot order
    virtual asAnimationMixer* GetAnimationMixer() { return m_mixer.get(); }
    // Applies the common item keys of the root element (the table of the item file format).
    virtual void ParseXMLElement(XMLElement* root);
    // The first-person mesh when loaded, else the world mesh.
    virtual MeshFile* GetFPMesh();
    // The first-person view needs its model and clips whole: the loads of them under way are
    // waited for (`JoinFPResourceLoads`), and a model never requested is loaded at once; then as
    // `GetFPMesh`.
    MeshFile* RequestFPMesh();
    // Created on the first call from the descriptor name; an empty reference without a name.
    virtual SPtrReference<asAnimationDescriptor> GetAnimationDescriptor();
    // Binds the item to its owner: the owner actor, its inventory and its input type.
    virtual void SetOwner(BaseObject* owner);
    virtual wsInventory* GetItemInventory() { return m_inventory; }
    // A first-person (third-person) emitter on the pin; its index in the emitter list, or -1.
    virtual int CreateEmitter(const char* path, const char* pin);
    virtual int CreateEmitter3(const char* path, const char* pin);
    virtual void Play2DSound(int slot);
    virtual uint32_t Play3DSound(int slot, VECTOR3& position);
    virtual void MakeNoise(int) {}
    virtual void DropBindedItemCb(Actor*) {}
    virtual void PlayGroundCollideSound(VECTOR3) {}
    // First-person resources: the base item has none to load.
    virtual void PickUpLoad();
    virtual void LoadFPResources(uint32_t /*group*/) {}
    virtual void ReleaseFPResources() {}
    virtual uint32_t GetLoadGroup() { return 0; }
    virtual int GetNeededResourcesToLoadCount() { return 0; }
    virtual bool CanPickup(Actor*) { return true; }
    virtual bool IsPickupItemBlocked(Actor*) { return false; }
    // The hold rule of the interaction keys for one actor; true when the actor takes the item now.
    virtual bool ShowPickUpMessage(Actor* actor);
    // The actor takes the item: `DoPickUpItem`(actor, true) and the pick-up emitters; true. Item
    // classes that heal, count or refuse override it.
    virtual bool PickUpItem(Actor* actor);
    // Reports the score of an item taken by a local player's shot.
    virtual void ShowPickUpScore(Actor* actor);

    // ---- Accessors
    // The item's own input controller, also the object's controller; never null.
    wsItemInputController* GetInputController() const { return m_input_controller.get(); }
    MeshFile* GetMesh() const { return m_mesh; }
    const char* GetFPMeshFilePath() const { return m_fp_mesh_path.get(); }
    Actor* GetOwnerActor() const { return m_owner_actor; }
    wsItemTemplate* GetItemTemplate() const { return m_template; }
    // The template's name; null without a template.
    const char* GetItemName() const;
    uint32_t GetItemCRC() const { return m_item_crc; }
    wsItemType GetItemType() const { return m_item_type; }
    void SetItemType(wsItemType type) { m_item_type = type; }
    uint32_t GetAttachmentType() const { return m_attachment_type; }
    void SetAttachmentType(uint32_t type) { m_attachment_type = type; }
    uint32_t GetTextID() const { return m_text_id; }
    void SetTextID(uint32_t id) { m_text_id = id; }
    const char* GetTextName() const { return m_text_name.get(); }
    // Keeps the name and takes its text id from the text database; a name longer than
    // kMaxTextNameLength is refused with a log line (nothing changes).
    bool SetTextName(const char* name);
    int32_t GetPickupScore() const { return m_pickup_score; }
    void SetPickupScore(int32_t score) { m_pickup_score = score; }
    float GetItemLifeTime() const { return m_life_time; }
    // The spawners while they live; null once deleted.
    BaseObject* GetItemSpawner() const;
    // A spawner's item is left out of checkpoints: no object of a freshly loaded level could take
    // its record, and its spawner's own state brings it back.
    bool ShouldSave() const override { return !GetItemSpawner() && ControllableObject::ShouldSave(); }
    BaseObject* GetCustomSpawner() const;
    float GetFov() const { return m_fov; }
    float GetModelFov() const { return m_model_fov; }
    // Values of kFovDegreesFrom or more are degrees, smaller ones radians.
    void SetModelFov(float fov);
    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }
    uint32_t getHSGlowType() const { return m_hs_glow_type; }
    void setHSGlowType(uint32_t type) { m_hs_glow_type = type; }
    const VECTOR3& GetPosOffset() const { return m_pos_offset; }
    void SetPosOffset(float x, float y, float z) { m_pos_offset = VECTOR3(x, y, z); }
    const VECTOR3& GetRotOffset() const { return m_rot_offset; }
    void SetRotOffset(float x, float y, float z) { m_rot_offset = VECTOR3(x, y, z); }
    const VECTOR3& GetVelocity() const { return m_velocity; }
    void SetVelocity(const VECTOR3& velocity) { m_velocity = velocity; }
    const VECTOR3& GetGroundNormal() const { return m_ground_normal; }
    float GetReleaseCountdown() const { return m_release_countdown; }
    void ResetItemInventory() { m_inventory = nullptr; }
    const char* GetAnimationDescriptorName() const { return m_anim_desc_name.get(); }
    const char* GetSoundDescriptorName() const { return m_sound_desc_name.get(); }
    const char* GetSpawnParticlePath() const { return m_spawn_particle_path.get(); }
    const char* GetPickupParticlePath() const { return m_pickup_particle_path.get(); }
    const char* GetPullParticlePath() const { return m_pull_particle_path.get(); }

    // Each keeps a copy of the string (null clears it). The world mesh loads at once in the
    // editor and asynchronously in the game; the first-person mesh is only named (weapons load it).
    void SetMesh(const char* path);
    void SetFPMesh(const char* path);
    void SetAnimationDescriptor(const char* name);
    void SetSoundDescriptor(const char* name);
    // Also sets the item CRC to the template's name CRC (0 for null).
    void SetItemTemplate(wsItemTemplate* item_template);
    void SetItemCRC(uint32_t crc) { m_item_crc = crc; }
    void SetPickUpItemCustomSpawner(BaseObject* spawner);
    // Binds the item spawner; a spawner whose items are taken by shots makes the item physical.
    void SetPickUpItemCb(BaseObject* spawner);

    // ---- The flag word
    uint32_t GetItemFlags() const { return m_item_flags; }
    bool getFall() const { return HasItemFlag(FLAG_FALLING); }
    bool getAutorotate() const { return HasItemFlag(FLAG_AUTOROTATE); }
    void setAutorotate(bool on) { SetItemFlag(FLAG_AUTOROTATE, on); }
    void EnableFalling(bool on) { SetItemFlag(FLAG_FALL_ENABLED, on); }
    void setFall(bool on) { SetItemFlag(FLAG_FALL_ENABLED, on); }
    bool IsItem() const { return HasItemFlag(FLAG_IS_ITEM); }
    void SetIsItem(bool on) { SetItemFlag(FLAG_IS_ITEM, on); }
    bool IsAnimatedItem() const { return HasItemFlag(FLAG_ANIMATED); }
    void SetAnimatedItem(bool on) { SetItemFlag(FLAG_ANIMATED, on); }
    bool GetIsFPItem() const { return HasItemFlag(FLAG_FP_ITEM); }
    void SetIsFPItem(bool on) { SetItemFlag(FLAG_FP_ITEM, on); }
    bool GetCanBotItemDrop() const { return HasItemFlag(FLAG_BOT_DROP); }
    void SetCanBotItemDrop(bool on) { SetItemFlag(FLAG_BOT_DROP, on); }
    bool GetCutsceneItem() const { return HasItemFlag(FLAG_CUTSCENE); }
    void SetCutsceneItem(bool on) { SetItemFlag(FLAG_CUTSCENE, on); }
    bool GetCanFPItemDrop() const { return HasItemFlag(FLAG_FP_DROP); }
    void SetCanFPItemDrop(bool on) { SetItemFlag(FLAG_FP_DROP, on); }
    bool getForcePickup() const { return HasItemFlag(FLAG_FORCE_PICKUP); }
    void setForcePickup(bool on) { SetItemFlag(FLAG_FORCE_PICKUP, on); }
    bool getShowPickupMessage() const { return HasItemFlag(FLAG_SHOW_PICKUP_MESSAGE); }
    void setShowPickupMessage(bool on) { SetItemFlag(FLAG_SHOW_PICKUP_MESSAGE, on); }
    bool GetFallAfterHit() const { return HasItemFlag(FLAG_FALL_AFTER_HIT); }
    void StartReleaseFPResources();
    void StopReleaseFPResources() { SetItemFlag(FLAG_RELEASE_FP_PENDING, false); }
    bool IsReleaseFPResourcesPending() const { return HasItemFlag(FLAG_RELEASE_FP_PENDING); }

    // ---- Particle emitters (one record per pin)
    int CreateEmitterFnc(const char* path, const char* pin, bool first_person);
    // Releases the third-person, then the first-person emitter of the pin; the two results or-ed.
    bool ReleaseEmitter(const char* pin);
    // False when no record has the pin; else true when both emitters of the record are now gone.
    bool ReleaseEmitterFnc(const char* pin, bool first_person);
    int GetEmitterInfoIx(const char* pin) const;
    EmitterInfo* GetEmitterInfo(int index);
    Emitter* GetEmitter(int index, bool first_person);
    int GetEmitterCount() const { return m_emitters.GetCount(); }
    void EmitParticles(int index);
    void StopParticles(int index, bool kill);
    void UpdateEmitters(bool only_active);
    void PickUpItemEmitters();

    // ---- Sounds (slots 0..5; slots outside are ignored)
    // Loads asynchronously, replacing the slot's sound; answers false (the load is not waited for).
    bool Load2DSound(int slot, const char* name);
    bool Load3DSound(int slot, const char* name);
    Sound* Get2DSound(int slot) const;
    Sound* Get3DSound(int slot) const;
    uint32_t Get2DSoundHandle(int slot) const;
    uint32_t Get3DSoundHandle(int slot) const;

    // ---- Pick-up (wsItemPickUp.cpp)
    static constexpr float kPickUpDistance = 2.0f;
    static constexpr uint32_t kGuiHoldOffMs = 200;
    static constexpr int32_t kSpawnHoldOff = 50;
    static constexpr uint32_t kPickTypeHold = 0;
    static constexpr uint32_t kPickTypeTouch = 1;
    static constexpr uint32_t kPickTypePull = 2;
    static constexpr uint32_t kPickTypeShot = 3;
    // The per-frame test of an item lying in the world.
    void CheckPickUp();
    // The common effect of a pick-up: into the actor's inventory, out of the world, and every
    // party told.
    void DoPickUpItem(Actor* actor, bool log);
    uint32_t GetItemPickType();
    void ShowPickUpLogMessage();
    void CustomSpawnerPickupItem();
    // Takes the item out of the world; `destroy` also gives it to the world's reset bin.
    void discard(bool destroy);
    // Picking by shooting.
    void PointHit(DamageInfo& hit, float* stop) override;
    // A spawned item cannot be taken for kSpawnHoldOff advances.
    void StartSpawnHoldOff() { m_spawn_hold_off = kSpawnHoldOff; }
    int32_t GetSpawnHoldOff() const { return m_spawn_hold_off; }
    float GetPickUpHoldStart() const { return m_pickup_hold_start; }
    float GetPullTimer() const { return m_pull_timer; }
    void SetPullTimer(float seconds) { m_pull_timer = seconds; }
    bool IsInWorldAsPickup() const { return IsItem(); }

    // ---- Pick-up gates between items
    static bool s_can_picking;
    static bool s_is_pickuping;
    static void ResetStatics();

    // Declares the script class "wsItem" (the engine's registration table runs it).
    static void DeclareScriptClass();

    // ---- Life in the world (wsItemWorld.cpp)
    static constexpr float kGroundProbe = 3.0f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kFallRayLift = 0.1f;
    // A hit stops the fall on ground flatter than this (the up component of its normal).
    static constexpr float kFlatGround = 0.55f;
    // A hit within this part of the ray stops the fall whatever the ground is.
    static constexpr float kNearHit = 0.01f;
    static constexpr float kBounceKeep = 0.25f;
    static constexpr float kRestSpeed = 2.0f;
    static constexpr float kTurnSpeedX = 4.0f;
    static constexpr float kTurnSpeedZ = 8.0f;
    static constexpr float kLowestY = -1000.0f;
    static constexpr float kPullSpeed = 40.0f;
    static constexpr float kPullDelay = 0.1f;
    static constexpr float kFullTurn = 6.2831855f;
    static constexpr float kHealthPackRoll = 0.7853982f;
    static constexpr float kBoxHalfSize = 3.0f;
    static constexpr float kMultiplayerLifeTime = 60.0f;
    static constexpr uint32_t kFallRayFilter = 0xC600C2;
    // Dropped items vanish at once on this scene.
    static constexpr const char* kDropVanishScene = "Maps\\Survival01\\Survival01.scn";

    // Makes the item a pickup lying in the world with its "pin_point" node at `position`, turned
    // by `rotation`, moving at `velocity`; `actor` (may be null) is the one who let go.
    virtual void SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor);
    // An item leaves the actor's hands: a mixer of its own, then as `SwitchToItem`, falling.
    virtual void DropFPItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor);
    // A new item of the same template lying in the world there; null without a template.
    virtual wsItem* CreateCopyItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor,
                                   bool network);
    // Puts an item read from a saved game back into the world.
    virtual void SpawnAfterLoadState();
    // Applies the position and rotation to the matrix, the emitters and the mixer.
    virtual void UpdateMatrix(bool moved, float dt);
    // The box of the item's pick-up test: kBoxHalfSize around its position.
    void CountBoundingVolume();
    float GetAutorotateYaw() const { return m_autorotate.y; }

protected:
    // What a lying item does each frame (or a shot one with "fall_after_hit"): falls where the
    // session decides, follows its replicated matrix elsewhere; then its box.
    void AdvanceLying(float dt);
    // Falling, bouncing, ground alignment and pulling towards the local player.
    void Fall(float dt);
    // The pull towards the local player; true when the item moved.
    bool Pull(float dt, ControllableObject& player);
    // Bullets hit only a physical item: its mixer becomes physical, once.
    void MakeMixerPhysical();

    // Replaces the item's input controller (a weapon owns a weapon input controller) and makes it
    // the object's controller, with the item as its controlled object.
    void SetInputController(std::unique_ptr<wsItemInputController> controller);
    bool HasItemFlag(uint32_t flag) const { return (m_item_flags & flag) != 0; }
    void SetItemFlag(uint32_t flag, bool on) { m_item_flags = on ? (m_item_flags | flag) : (m_item_flags & ~flag); }
    // Whether the owner actor is a local player looking through its own eyes.
    bool IsFirstPersonOwner() const;
    // Whether a light-gun player's emitters go to the aim point: the console controls or a
    // shooting gallery, in first person or third-person combat, with the inventory's weapon hidden.
    bool IsScreenAimEmitterPlay(bool first_person) const;
    // Places the emitter 0.1 along the owner's shoot ray, turned like the owner, and gives the
    // view camera's field of view in `fov`; false without the owner's screen aim.
    bool PlaceEmitterAtScreenAim(Emitter& emitter, float& fov) const;
    // The pin CRC that light-gun play keeps its emitters to.
    static uint32_t ShotPinCRC();
    // The view field of view the item drives (a weapon blends it).
    void SetFov(float fov) { m_fov = fov; }
    // The item's own first-person model and descriptor, streamed in `group` (a weapon's resource
    // operations; other items stream nothing).
    void LoadItemFPResources(uint32_t group);
    void ReleaseItemFPResources() { m_fp_resources.Release(); }
    int MissingItemFPResources() const { return m_fp_resources.MissingCount(); }
    // Waits for every first-person load of the item under way (a weapon adds its light-gun set).
    virtual void JoinFPResourceLoads() { m_fp_resources.JoinLoads(); }

private:
    // What Initialize and Reset share; `full` also clears what only Initialize clears.
    void ResetItemState(bool full);
    // One step of the fall from `position`; the new position.
    VECTOR3 FallStep(float dt, const VECTOR3& position);
    // Turns the item towards the ground's normal; true while it was still turning.
    bool AlignToGround(float dt);
    // Whether the matrix's turn rows and the ground normal are, bit for bit, those the last
    // check found turned to the ground.
    bool TurnedAsChecked() const;
    // Whether writing the matrix the item has would change nothing: its last placement in the
    // world filed it by the box it has now, at the matrix it has now, and backs nothing up.
    bool LiesAsFiled();
    // A world-independent copy of the matrix raised for display (autorotating items float).
    MATRIX4 RaisedMatrix() const;
    void ReleaseEmitterSlot(Emitter*& emitter);
    // Keeps a spawner with its liveness handle (null clears both).
    static void HoldSpawner(BaseObject*& slot, tvk::ScriptHandle& handle, BaseObject* spawner);
    // The held spawner while its handle lives.
    static BaseObject* LiveSpawner(BaseObject* slot, tvk::ScriptHandle handle);
    bool LoadSoundInto(SoundSlot* slots, int slot, const char* name);
    void DestroyEmitters();

    std::unique_ptr<wsItemInputController> m_input_controller;
    SimpleListDynamic<EmitterInfo, 4, 0> m_emitters;
    SoundSlot m_sounds_2d[kSoundSlots];
    SoundSlot m_sounds_3d[kSoundSlots];
    Actor* m_owner_actor = nullptr;
    MeshFile* m_mesh = nullptr;
    tvk::weapons::FPResourceSet m_fp_resources;
    std::unique_ptr<char[]> m_fp_mesh_path;
    wsInventory* m_inventory = nullptr;
    std::unique_ptr<char[]> m_anim_desc_name;
    std::unique_ptr<char[]> m_sound_desc_name;
    VECTOR3 m_pos_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_rot_offset{0.0f, 0.0f, 0.0f};
    float m_fov = kDefaultFov;
    float m_scale = 1.0f;
    float m_model_fov = kDefaultFov;
    uint32_t m_text_id = kNoTextId;
    std::unique_ptr<char[]> m_text_name;
    std::unique_ptr<asAnimationMixer> m_mixer;
    // What a lying item's frame reads, kept together.
    uint32_t m_item_flags = DEFAULT_FLAGS;
    int32_t m_spawn_hold_off = -1;
    float m_life_time = -1.0f;
    float m_release_countdown = kReleaseCountdown;
    float m_pickup_hold_start = 0.0f;
    float m_pull_timer = 0.0f;
    BaseObject* m_item_spawner = nullptr;    // an ItemSpawner (OT_ITEM_SPAWNER)
    BaseObject* m_custom_spawner = nullptr;  // receives "OnPickupItem"
    VECTOR3 m_ground_normal{0.0f, 1.0f, 0.0f};
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    // The inputs of the last ground check that found the item turned to its ground: the normal
    // and the matrix's three turn rows. The check's angles are the costly part of a resting
    // item's frame; the same inputs give the same answer, so they are not worked out again.
    struct GroundTurn {
        VECTOR3 normal;
        VECTOR3 rows[3];
        bool valid = false;
    } m_ground_turn;
    // The matrix and box of the last SetCurrentMatrix, which filed the item in the world's cells
    // by that box when `in_world`. A resting item's fall writes its position again only when
    // something changed them since (a write in place, a new box), so it is not re-filed each frame.
    struct Filing {
        MATRIX4 matrix;
        BOUNDING_VOLUME box;
        bool in_world = false;
    } m_filing;
    tvk::ScriptHandle m_item_spawner_handle;
    tvk::ScriptHandle m_custom_spawner_handle;
    uint32_t m_attachment_type = 0;
    wsItemType m_item_type = WS_ITEM_ASSAULT;
    wsItemTemplate* m_template = nullptr;
    VECTOR3 m_autorotate{kAutorotatePitch, 0.0f, 0.0f};
    int32_t m_mp_picker_id = -1;
    uint32_t m_item_crc = 0;
    Emitter* m_spawn_emitter = nullptr;   // owned
    Emitter* m_pickup_emitter = nullptr;  // owned
    Emitter* m_pull_emitter = nullptr;    // owned
    std::unique_ptr<char[]> m_spawn_particle_path;
    std::unique_ptr<char[]> m_pickup_particle_path;
    std::unique_ptr<char[]> m_pull_particle_path;
    int32_t m_pickup_score = kDefaultPickupScore;
    float m_reserved = 0.0f;
    uint32_t m_hs_glow_type = 0;
};
