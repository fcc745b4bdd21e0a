// ItemSpawner.h: the placed object that puts pickup items into a level (`ItemSpawner`, object type
// 50, script class "ItemSpawner").
//
// The spawner copies the prototype item of its template ("Source") at its own place, hands the copy
// its presentation settings and learns from it when the player takes it; it rewards the pickup and
// spawns the next item once it has spent "Respawn time" seconds without one. A respawn time of 0
// or less gives one item only; below 0 the spawner spawns nothing by itself.
//
// The spawned item belongs to the world, which deletes it from its reset bin (a discarded item, an
// item fallen out of the level). The spawner holds it with its liveness handle and treats a
// deleted item as none, so nothing here reaches an item the world has deleted.
//
// Files: ItemSpawner.cpp (life cycle, spawning, pickups), ItemSpawnerState.cpp (the save block),
// ItemSpawnerScript.cpp (editor properties, the script class and the items' link). Main thread.
#pragma once

#include <cstdint>

#include "foundation/baseString.h"
#include "objects/ClipObject.h"
#include "script/ScriptHandle.h"

class scStream;
class wsItem;
class wsItemTemplate;

class ItemSpawner : public ClipObject {
public:
    // The flag byte.
    static constexpr uint8_t FLAG_SPAWNING = 0x01;
    static constexpr uint8_t FLAG_RESTORE_PENDING = 0x02;
    static constexpr uint8_t FLAG_DYNAMIC = 0x04;
    static constexpr uint8_t FLAG_AUTOROTATE = 0x08;
    static constexpr uint8_t FLAG_LOCKED = 0x10;
    static constexpr uint8_t FLAG_PICKUPED = 0x20;
    static constexpr uint8_t FLAG_FORCE_PICKUP = 0x40;
    static constexpr uint8_t DEFAULT_FLAGS = FLAG_SPAWNING | FLAG_DYNAMIC;

    static constexpr int32_t kDefaultExperience = 10;
    // Items of this pick type are taken by a shot: they are physical and aim targets.
    static constexpr uint32_t kPickTypeShot = 3;
    // The glow type of a fake item, which cannot be picked up.
    static constexpr uint32_t kFakeGlowType = 2;

    ItemSpawner();
    ~ItemSpawner() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    // The transform object's block, then the spawner's (ItemSpawnerState.cpp).
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    const char* getObjTypeName() override { return "ItemSpawner"; }
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    void BindedObjectMatrixChangedCb(MATRIX4& matrix) override;

    // ---- Spawning
    // Spawns an item now; without `force` it refuses while an item exists. A former item stays.
    bool Respawn(bool force);
    // The item reports that the player took it (`item_gone`: the spawner forgets it).
    void PickUpItemCb(bool item_gone);
    // An item restored from a saved game names this spawner.
    void SetSpawnedItem(wsItem* item);
    void SetRespawnTime(float seconds) { m_respawn_time = seconds; }
    // The script's "RespawnTime": also revives a spawner whose last item was taken for good.
    void ScriptSetRespawnTime(float seconds);
    void DisableSpawning() { m_flags &= ~FLAG_SPAWNING; }
    // Discards the item, forgets it and starts spawning again from a full respawn time.
    void ResetSpawner();
    // Discards the item (back to the world's reset bin) and forgets it; nothing without one.
    void DiscardSpawnedItem();
    bool isLockedOrFake() const { return getLocked() || m_hs_glow_type == kFakeGlowType; }
    void SetPickuped() { m_flags |= FLAG_PICKUPED; }
    wsItemTemplate* GetItemTemplate() const { return m_template; }
    // The item while the world keeps it; null once it is deleted or forgotten.
    wsItem* GetSpawnedItem() const;
    bool IsSpawningEnabled() const { return HasFlag(FLAG_SPAWNING); }
    bool IsRestorePending() const { return HasFlag(FLAG_RESTORE_PENDING); }
    bool IsPickuped() const { return HasFlag(FLAG_PICKUPED); }
    float GetRespawnTimer() const { return m_respawn_timer; }

    // ---- Properties
    const baseString& getSource() const { return m_source; }
    void setSource(const baseString& source) { m_source = source; }
    float getRespawnTime() const { return m_respawn_time; }
    void setRespawnTime(const float& seconds) { m_respawn_time = seconds; }
    int32_t getItemType() const { return m_item_type; }
    int32_t GetItemType() const { return m_item_type; }
    void setItemType(const int32_t& type) { m_item_type = type; }
    uint32_t getItemPickType() const { return m_pickup; }
    void setItemPickType(const uint32_t& type) { m_pickup = type; }
    int32_t getScore() const { return m_experience; }
    void setScore(const int32_t& score) { m_experience = score; }
    bool getDynamic() const { return HasFlag(FLAG_DYNAMIC); }
    void setDynamic(const bool& on) { SetFlagBit(FLAG_DYNAMIC, on); }
    bool getAutorotate() const { return HasFlag(FLAG_AUTOROTATE); }
    void setAutorotate(const bool& on) { SetFlagBit(FLAG_AUTOROTATE, on); }
    bool getLocked() const { return HasFlag(FLAG_LOCKED); }
    void setLocked(const bool& on) { SetFlagBit(FLAG_LOCKED, on); }
    bool getForcePickup() const { return HasFlag(FLAG_FORCE_PICKUP); }
    void setForcePickup(const bool& on) { SetFlagBit(FLAG_FORCE_PICKUP, on); }
    uint32_t getHSGlowType() const { return m_hs_glow_type; }
    void setHSGlowType(const uint32_t& type) { m_hs_glow_type = type; }
    float getScale() const { return m_size_scale; }
    void setScale(const float& scale) { m_size_scale = scale; }

    // Declares the script class "ItemSpawner" (the engine's registration table runs it).
    static void DeclareScriptClass();
    // Installs the spawners' answers to the items (weapons/ItemSpawnerLink.h), or removes them.
    static void InstallItemLink(bool install);

protected:
    // Creates the template from Source; whether a template exists.
    void InitTemplate();
    bool IsTemplate() const { return m_template != nullptr; }

private:
    void DeclareSpawnerProperties();
    // The spawn step: a copy of the prototype at the spawner, with the spawner's settings.
    bool SpawnItem();
    void HoldItem(wsItem* item);
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    void SetFlagBit(uint8_t flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }
    // Calls SItemSpawner.OnPickupItem(spawner) in the spawner's own script.
    void CallScriptPickup();
    // The log's line of a spawn or a pickup, with the world's frame and time (TVK_LOG).
    void Trace(const char* what) const;

    wsItemTemplate* m_template = nullptr;  // not owned
    baseString m_source;
    float m_respawn_time = 0.0f;
    float m_respawn_timer = 0.0f;
    float m_size_scale = 1.0f;
    uint8_t m_flags = DEFAULT_FLAGS;
    uint32_t m_hs_glow_type = 0;
    wsItem* m_spawned_item = nullptr;  // the world's; read only while its handle lives
    tvk::ScriptHandle m_spawned_item_handle;
    int32_t m_item_type = 0;
    uint32_t m_pickup = 0;
    int32_t m_experience = kDefaultExperience;
};
