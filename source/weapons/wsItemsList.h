// wsItemsList.h: the weapon catalogue — every weapon, grenade and attachment the player can own,
// with its XML file, display texts, HUD icons, type, weapon slot, rank and the numbers the
// selection screens show, and which items each map allows.
//
// One instance, `g_items_list`, made by `Initialize` from "Models\Weapons\weapons.def" (sections
// "params", "weapons" and consecutive "slot" sections) and the map lists of
// "Models\Weapons\weapons_maps.def" and "Models\Weapons\weapons_mp.def". Items are found by the
// CRC-32 of their normalised XML path. An item is available when it is neither rank locked, nor
// locked (its file's "gui" says so), nor unavailable on the current map.
//
// Definition and item files are outside input: item paths of fewer than 4 or more than 255
// characters and text names of more than 250 are refused with a log line (never cut), a broken
// item file leaves its entry out, and a "rank" line after a refused "file" is ignored.
//
// Main thread; `Initialize` runs on the post-initialisation task while nothing else uses it.
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "weapons/wsItemType.h"

class DefFileObject;
class wsActorWeapons;
class wsItemInfo;
struct VECTOR2;

// One parameter the selection screens show: "params" command name, its text, the name's CRC-32.
struct wsItemParamInfo {
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> value;
    uint32_t crc = 0;
};

// An item's value of one parameter.
struct wsItemParamValue {
    wsItemParamInfo* param = nullptr;  // the catalogue's
    float value = 0.0f;
};

// The HUD and selection-screen pictures of an item (the "gui" element of its file).
struct wsItemGuiInfo {
    std::unique_ptr<char[]> icon_texture_name;
    std::unique_ptr<char[]> hud_icon_name;
    std::unique_ptr<char[]> crosshair_texture;
    std::unique_ptr<char[]> crosshair_blur_texture;
    uint32_t crosshair_color = 0;
    float icon_u0 = 0.0f;
    float icon_v0 = 0.0f;
    float icon_u1 = 1.0f;
    float icon_v1 = 1.0f;
    std::unique_ptr<char[]> weapon_texture;
    std::unique_ptr<char[]> bullet_texture;
    std::unique_ptr<char[]> magazine_texture;
};

// One entry of an item's equipment: an attachment (or what comes with it) and where it goes.
struct wsEquipmentInfo {
    wsItemInfo* item = nullptr;  // the catalogue's
    std::unique_ptr<char[]> name;  // the attachment point
    VECTOR3 offset{0.0f, 0.0f, 0.0f};
    bool is_default = false;  // attached automatically
    bool used = false;        // not counted among the item's attachment kinds
    SimpleListDynamic<wsEquipmentInfo*, 4, 0> further;  // owned; come with this one

    wsEquipmentInfo() = default;
    ~wsEquipmentInfo() { further.DeleteAll(); }
    wsEquipmentInfo(const wsEquipmentInfo&) = delete;
    wsEquipmentInfo& operator=(const wsEquipmentInfo&) = delete;
};

// One catalogue entry.
class wsItemInfo {
public:
    static constexpr uint32_t kNoTextId = 0xFFFFFFFFu;

    wsItemInfo() = default;
    ~wsItemInfo() { m_equipment.DeleteAll(); }
    wsItemInfo(const wsItemInfo&) = delete;
    wsItemInfo& operator=(const wsItemInfo&) = delete;

    const char* GetFileName() const { return m_file_name.get(); }
    uint32_t GetCRC() const { return m_crc; }
    uint32_t GetTextId() const { return m_text_id; }
    uint32_t GetDescTextId() const { return m_desc_text_id; }
    bool IsRankLocked() const { return m_rank_locked; }
    bool IsMapUnavailable() const { return m_map_unavailable; }
    bool IsMapUnavailable2() const { return m_map_unavailable2; }
    bool IsLocked() const { return m_locked; }
    int32_t GetRank() const { return m_rank; }
    wsItemType GetType() const { return m_type; }
    bool IsAvailable() const { return !m_rank_locked && !m_locked && !m_map_unavailable; }
    const SimpleListDynamic<wsItemParamValue, 4, 0>& GetParams() const { return m_params; }
    // The value of a parameter by name; false when the item has none.
    bool GetParamValue(const char* name, float& value) const;
    const wsItemGuiInfo& GetGui() const { return m_gui; }
    const wsItemGuiInfo& GetGui2() const { return m_gui2; }
    SimpleListDynamic<wsEquipmentInfo*, 4, 0>& GetEquipment() { return m_equipment; }
    bool HasAttachmentKind(int32_t type) const
    {
        return type >= 0 && type < WS_ITEM_TYPE_COUNT && m_attachment_kinds[type];
    }
    // Every equipment entry, each followed directly by the entries that come with it.
    void GetFlattenedEquipment(SimpleListDynamic<wsEquipmentInfo*, 4, 0>& out) const;

    void SetRankLocked(bool locked) { m_rank_locked = locked; }
    void SetMapUnavailable(bool unavailable) { m_map_unavailable = m_map_unavailable2 = unavailable; }
    void SetLocked(bool locked) { m_locked = locked; }
    void SetRank(int32_t rank) { m_rank = rank; }
    void SetAttachmentKind(int32_t type) { if (type >= 0 && type < WS_ITEM_TYPE_COUNT) m_attachment_kinds[type] = true; }

private:
    friend class wsItemsList;

    std::unique_ptr<char[]> m_file_name;
    uint32_t m_crc = 0;
    uint32_t m_text_id = kNoTextId;
    uint32_t m_desc_text_id = kNoTextId;
    bool m_rank_locked = false;
    bool m_map_unavailable = false;
    bool m_map_unavailable2 = false;
    bool m_locked = false;
    int32_t m_rank = -1;
    SimpleListDynamic<wsItemParamValue, 4, 0> m_params;
    wsItemGuiInfo m_gui;
    wsItemGuiInfo m_gui2;  // left at its defaults
    wsItemType m_type = WS_ITEM_ASSAULT;
    SimpleListDynamic<wsEquipmentInfo*, 4, 0> m_equipment;  // owned
    bool m_attachment_kinds[WS_ITEM_TYPE_COUNT] = {};
};

// One weapon slot: the item types it takes, in file order.
struct wsSlotInfo {
    SimpleListDynamic<wsItemType, 4, 0> types;
    const SimpleListDynamic<wsItemType, 4, 0>& GetSlotList() const { return types; }
};

// The items one map allows.
struct wsMapItemList {
    SimpleListDynamic<uint32_t, 4, 0> items;  // item CRCs
    std::unique_ptr<char[]> map_name;
};

class wsItemsList : public scClass {
public:
    // Item paths: the original's 256-byte buffers held 3 to 255 characters; shorter ones cannot
    // take the "xml" ending. Text names of an item file: at most 250 (the "_desc" suffix follows).
    static constexpr size_t kMinItemPathLength = 4;
    static constexpr size_t kMaxItemPathLength = 255;
    static constexpr size_t kMaxTextNameLength = 250;
    static constexpr size_t kMaxMapPathLength = 255;

    wsItemsList() = default;
    ~wsItemsList() override;
    wsItemsList(const wsItemsList&) = delete;
    wsItemsList& operator=(const wsItemsList&) = delete;

    // Makes the catalogue and the single-player selection once; without "weapons.def" there is no
    // catalogue (the selection stays). Logs what was read.
    static void Initialize();
    // Deletes the catalogue and the single-player selection.
    static void Release();

    // ---- Loading (public for tools and tests; Initialize runs them)
    // Reads "params", "weapons" and the "slot" sections; false when the file cannot be opened.
    bool LoadList(const char* path);
    void LoadList(DefFileObject& file);
    // Reads the map lists of one definition file; false when it cannot be opened.
    bool LoadMapItemsDef(const char* path);
    void LoadMapItemsDef(DefFileObject& file);
    // Loads one item file and appends its entry; null (nothing appended) when refused.
    wsItemInfo* LoadItemXML(const char* path);
    // Logs the items, slots and map lists.
    void LogContents() const;

    // ---- Queries
    const SimpleListDynamic<wsItemInfo*, 4, 0>& GetItemsList() const { return m_items; }
    wsItemInfo* GetItem(int index) const { return m_items[index]; }
    int GetItemsCount() const { return m_items.GetCount(); }
    const SimpleListDynamic<wsSlotInfo*, 4, 0>& GetSlots() const { return m_slots; }
    int GetSlotsCount() const { return m_slots.GetCount(); }
    wsSlotInfo* GetSlot(int index) const { return index >= 0 && index < m_slots.GetCount() ? m_slots[index] : nullptr; }
    const SimpleListDynamic<wsItemParamInfo*, 4, 0>& GetParamInfoList() const { return m_params; }
    const SimpleListDynamic<wsMapItemList*, 4, 0>& GetMapItemLists() const { return m_map_lists; }

    wsItemInfo* FindItemInfo(uint32_t crc) const;
    wsItemInfo* FindItemInfo(const char* path) const;
    wsItemInfo* FindItemInfoByNameID(uint32_t text_id) const;
    wsItemInfo* FindFirstItem(wsItemType type) const;
    void BuildItemCollection(wsItemType type, SimpleListDynamic<wsItemInfo*, 4, 0>& out) const;
    int GetSlotIndex(wsItemType type) const;
    bool SlotHasType(int slot, wsItemType type) const;
    void PrepareMapItems(const char* map_path);
    void PrepareRankItems(int32_t rank);

    // ---- Map weapon loading switches
    static void SetLoadMapWeapons(bool on) { s_load_map_weapons = on; }
    static bool GetLoadMapWeapons() { return true; }
    static void PreMapLoad() { s_load_map_weapons = false; }
    static void PostMapLoad() { s_load_map_weapons = true; }
    static bool IsDefLoading() { return s_def_loading; }
    static bool s_load_map_weapons;
    static bool s_def_loading;

    // ---- Loading weapons into actors (wsActorWeapons)
    static bool LoadAllMapItems(const char* map_name);
    static bool LoadSelectedItems(class Actor* actor);
    static bool LoadWeapons(bool keep_map_state);

protected:
    // The current command's first parameter as an owned copy (normalised when asked); null when
    // empty or missing.
    static std::unique_ptr<char[]> ParseString(DefFileObject& file, bool normalise);
    static std::unique_ptr<char[]> ParseFileName(DefFileObject& file) { return ParseString(file, true); }
    static void ParseUV(DefFileObject& file, VECTOR2& uv0, VECTOR2& uv1);

private:
    void ReadParams(DefFileObject& file);
    void ReadItems(DefFileObject& file);
    void ReadSlots(DefFileObject& file);
    void ComputeAttachmentKinds();

    SimpleListDynamic<wsItemInfo*, 4, 0> m_items;          // owned
    SimpleListDynamic<wsMapItemList*, 4, 0> m_map_lists;  // owned
    SimpleListDynamic<wsSlotInfo*, 4, 0> m_slots;          // owned
    SimpleListDynamic<wsItemParamInfo*, 4, 0> m_params;    // owned
};

extern wsItemsList* g_items_list;
extern wsActorWeapons* g_sp_actor_weapons;
