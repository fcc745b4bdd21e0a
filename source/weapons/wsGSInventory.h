// wsGSInventory.h: an inventory as stored between levels and in saves: its items (catalogue id,
// object type, cut-scene flag and, for weapons, both barrels' rounds, fire modes, magazine upgrade
// and attached items), its ammunition by bullet name and count, and the selected entry.
//
// Two program-wide records live in `wsInventory` (the transfer state carried from one level part
// to the next, and the map state written with the save state).
//
// Stream layout (little-endian): int32 item count; per item int32 object type, int32 catalogue id,
// byte cut-scene, and for weapons (type 49) int32 rounds of barrel 0 and 1, bytes auto 0, auto 1,
// magazine upgraded, int32 bound-id count and the ids; int32 bullet count; per bullet the name as
// a packed string-table index and int32 count; int32 selected index.
//
// A stream being loaded is outside input: every count is bounded by the bytes the stream still
// holds, and the record is parsed into a scratch copy, so a load that fails changes nothing.
//
// Main thread (or the map-loading task while the main thread only draws the loading page).
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"

class scStream;

struct wsGSItem {
    uint32_t catalogue_id = 0;  // 0 when the catalogue has no entry of the item's file
    int32_t object_type = 17;   // OT_ITEM; OT_WEAPON for weapons
    int32_t remaining[2] = {};  // rounds in each barrel's magazine
    bool cutscene = false;
    uint8_t reserved = 0;  // always 0
    bool auto_mode[2] = {};
    bool magazine_upgraded = false;  // barrel 0's upgrade
    std::vector<int32_t> bound_ids;  // catalogue equipment indices of attached items

    bool operator==(const wsGSItem&) const = default;
};

struct wsGSBullet {
    std::string name;  // the bullet's normalised template file name
    int32_t count = 0;

    bool operator==(const wsGSBullet&) const = default;
};

class wsGSInventory {
public:
    static constexpr int32_t kNoSelection = -1;

    // Holds at least one item and a selection.
    bool IsValid() const { return !m_items.empty() && m_selected != kNoSelection; }
    void Clear();

    // False when the stream is full or a bullet name's string index cannot be written.
    bool Save(scStream* stream) const;
    // False on a short stream, a count the stream cannot hold, an unknown string index or a
    // selection that names no entry; the record is then unchanged.
    bool Load(scStream* stream);

    std::vector<wsGSItem>& Items() { return m_items; }
    const std::vector<wsGSItem>& Items() const { return m_items; }
    std::vector<wsGSBullet>& Bullets() { return m_bullets; }
    const std::vector<wsGSBullet>& Bullets() const { return m_bullets; }
    int32_t GetSelected() const { return m_selected; }
    void SetSelected(int32_t index) { m_selected = index; }

    bool operator==(const wsGSInventory&) const = default;

private:
    std::vector<wsGSItem> m_items;
    std::vector<wsGSBullet> m_bullets;
    int32_t m_selected = kNoSelection;
};
