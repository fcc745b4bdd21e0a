// TargetPartMark.h: a scoring zone of a shooting target (`TargetPartMark`), carried by a handler.
//
// Bullets hit marks through the point hit, explosions through the volume hit. A mark finds the
// zone that was struck (by the struck mesh object's name, or by the value of a greyscale hit map
// at the hit) and, while its handler's state has TargetActive, reports accuracy and score to the
// game rules (TargetRules.h) and may switch its handler to the state's on-hit state. How a hit
// counts depends on the state's animation type: a linear state scores a hit (or a sequence of
// zones in the hit order), a spring state scores when the hits knock it over, a throw state scores
// every hit. A scored hit makes the mark destroyed until its handler restores it.
//
// Player slots: a hit by an actor whose input type is a local player's (3 to 6) counts for slot
// input type - 3; every other hit (bots, remote players, no shooter) counts for slot 0, so the four
// first-hit records are never indexed outside.
//
// Hit maps are shared by all marks through `s_hitmaps`, which owns the images; the world's
// destruction releases them (`ReleaseHitmaps`).
//
// Looks (TargetMarkLooks.cpp): a paper mark (its first block's material has the property set
// "target_paper") takes a black hole in its hole texture at every point hit (TargetHoles.h); a
// colour scheme swaps every material for its "_x<scheme>" variant; a tint multiplies private
// copies of the materials' colours (dynamic handler states flash struck marks red).
//
// Breaking (TargetBreak.cpp): a mark with a "broken_mesh" swaps it in on its first breaking hit;
// bullets then break the struck "part" (all parts at once for a sniper effect hit by a sniper
// weapon), explosions every part within reach. The pieces fly in the mark's target animable
// object (asTargetAnimableObject.h) and trail the target's broken trail particle from their
// "pin_emit" pins. A mark that has its hole texture (paper that took a bullet) never breaks.
//
// Main thread.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/TGAClass.h"
#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "gameplay/objects/TargetHoles.h"
#include "gameplay/objects/TargetPart.h"

class TargetPartHandler;
class asTargetAnimableObject;
class XMLElement;

struct TargetHitZone {
    enum HitZonePart : int32_t { NONE = 0, HEAD = 1, CHEST = 2, LEGS = 3, ARMS = 4 };

    baseString name;
    int32_t score = 0;
    int32_t accuracy = 100;
    HitZonePart part = NONE;
};

class TargetPartMark : public TargetPart {
public:
    static constexpr int kPlayerSlots = 4;
    static constexpr int32_t kNoScore = -1;
    // A hit map is an uncompressed greyscale image.
    static constexpr uint8_t kGreyscaleImage = 3;
    // Spring hits closer together than this push the spring by kQuickHitPush.
    static constexpr float kQuickHitInterval = 0.9f;
    static constexpr float kQuickHitPush = 1000.0f;

    // Bits of the flags word, by the words of the "flags" attribute.
    static const char* const kFlagWords[];

    TargetPartMark();
    ~TargetPartMark() override;

    // ---- TargetPart and its chain
    void AdvanceTime(float dt) override;
    void PointHit(DamageInfo& info, float* out) override;
    void VolumetricHit(DamageInfo& info) override;
    bool IsAutoaimed() override { return m_auto_aimed; }
    bool IsBulletCam() override { return m_bullet_cam; }
    bool IsMark() override { return true; }
    int32_t GetAlphaTextureID() override { return m_holes.id; }

    // Reads the mark element of a mark file; nothing without a handler.
    void LoadPart(const XMLElement* element);
    // LoadMesh, BuildMeshObjects, then the colour scheme's materials.
    void CreateMesh(const char* mesh, const baseString& colourScheme);
    void SetColorProfile(const baseString& scheme) { ReplaceMaterials(scheme); }
    // Multiplies the base diffuse and emissive colours by `colour` in the mark's "color_set" copies.
    void SetColor(const COLOR& colour);
    const tvk::HoleTexture& GetHoleTexture() const { return m_holes; }
    const COLOR& GetBaseDiffuse() const { return m_base_diffuse; }
    const COLOR& GetBaseEmissive() const { return m_base_emissive; }

    // ---- Breaking (object indices are the mesh container's)
    void BreakPointHit(DamageInfo& info);
    void BreakVolumetricHit(DamageInfo& info);
    // The first child of the object that is a dummy named with "pin_emit"; -1 for none.
    int32_t GetEmitterPin(int32_t object);
    void BindEmitter(int32_t object);
    void StopEmitter(int32_t object);
    // Puts every broken-off piece back (the broken mesh stays).
    void ResetBreak();
    bool IsBroken() const { return m_broken; }
    MeshFile* GetBrokenMesh() const { return m_broken_mesh; }
    asTargetAnimableObject* GetTargetAnimable();

    // The material a colour scheme puts in place of `file` on an object named `object`: false (and
    // the whole replacement stops) for a file name without a "." after its first character.
    static bool SchemeMaterialName(const char* file, const char* scheme, const char* object, std::string& out);

    void ResetFirstHit();
    void ResetMark();
    bool IsPart00Only();

    TargetPartHandler* GetHandler() const { return m_handler; }
    // The name of the target that carries the mark ("" without one), for the trace.
    const char* GetTargetName() const;
    void SetHandler(TargetPartHandler* handler) { m_handler = handler; }
    uint32_t GetFlags() const { return m_mark_flags; }
    int32_t GetHealth() const { return m_health; }
    float GetBestAccuracy() const { return m_best_accuracy; }
    void ResetBestAccuracy() { m_best_accuracy = 0.0f; }
    bool GetTimeBonus() const { return m_time_bonus; }
    void SetTimeBonus(bool on) { m_time_bonus = on; }
    bool GetDistanceBonus() const { return m_distance_bonus; }
    void SetDistanceBonus(bool on) { m_distance_bonus = on; }
    void SetAutoAimed(bool on) { m_auto_aimed = on; }
    bool GetDestroyable() const { return m_destroyable; }
    const baseString& GetColorProfile() const { return m_color_profile; }
    float GetLastHitTime() const { return m_last_hit_time; }
    int32_t GetFirstScore(int slot) const { return m_first_scores[slot]; }
    int32_t GetFirstPart(int slot) const { return m_first_parts[slot]; }
    bool HasHitMap() const { return m_has_hit_map; }
    int32_t GetHitOrderProgress() const { return m_hit_order_progress; }
    const std::map<std::string, TargetHitZone>& GetZonesByName() const { return m_zones_by_name; }
    const std::map<uint8_t, TargetHitZone>& GetZonesByValue() const { return m_zones_by_value; }
    const std::vector<std::string>& GetHitOrder() const { return m_hit_order; }
    // Mesh bounds in the mesh's model space (x, y); false before they are known.
    bool GetMeshBounds(float& min_x, float& min_y, float& max_x, float& max_y) const;
    // Sets the bounds directly (the mesh's own computation replaces them only while unknown).
    void SetMeshBounds(float min_x, float min_y, float max_x, float max_y);

    // The player slot of the hit: local players 0..3, everyone and everything else 0.
    int SlotOf(DamageInfo& info);
    // Health of a mark with `parts` unbroken parts among `meshes` mesh objects (100 without any).
    static int32_t HealthOf(int32_t parts, int32_t meshes) { return meshes > 0 ? 100 * parts / meshes : 100; }
    // The hit map's (column, row) for a mesh-space point; false without usable bounds or map.
    bool HitMapCell(float x, float y, int32_t& column, int32_t& row) const;

    static void ReleaseHitmaps();
    static size_t GetHitmapCount() { return s_hitmaps.size(); }

protected:
    // The zone lookups hand back the struck zone's own name (an empty name for none): a hit only
    // compares it with the hit order, and a copy per hit cost more than the rest of the lookup.
    bool GetHitZoneScore(DamageInfo& info, const baseString*& name, int32_t& score, TargetHitZone::HitZonePart& part,
                         int32_t& accuracy);
    bool GetHitZoneMapScore(DamageInfo& info, const baseString*& name, int32_t& score, TargetHitZone::HitZonePart& part,
                            int32_t& accuracy);
    void GetBonuses(DamageInfo&, int32_t& a, int32_t& b) { a = b = 0; }
    void ComputeTargetMinMax();
    // The world hit position in the mesh's model space; false without a mesh.
    bool MeshSpaceHitPosition(const VECTOR3& world, VECTOR3& out);

    MATRIX4 ComputeWorldMatrix() override;

    // ---- Holes
    void InitializePaperTarget();
    void MakeAlphaDecal(DamageInfo& info);
    void WriteAlpha(int32_t x, int32_t y);
    void WriteDefaultAlpha(int32_t x, int32_t y);
    void WriteAlphaDecal(int32_t x, int32_t y, float size, TGAInfoStruct& decal);
    // Takes a hole texture of w x h (cleared white); false, and none kept, when none can be made.
    bool TakeHoleTexture(int32_t width, int32_t height);
    void ReplaceMaterials(const baseString& scheme);

private:
    struct MeshBounds {
        float min_x, min_y, max_x, max_y;
    };
    // The world-to-mesh matrix of the last hit and the poses it was made from.
    struct MeshSpace {
        bool known = false;
        MATRIX4 pose;
        VECTOR3 bind_position;
        QUAT bind_rotation;
        MATRIX4 world_to_mesh;
    };

    void ReadZones(const XMLElement& zones);
    void LoadHitMap(const char* file);
    // Fills the outputs from a zone, the score signed by the state's penalty.
    bool TakeZone(const TargetHitZone& zone, const baseString*& name, int32_t& score, TargetHitZone::HitZonePart& part,
                  int32_t& accuracy);
    // The zone of the hit by the mark's lookup (hit map or names).
    bool FindZone(DamageInfo& info, const baseString*& name, int32_t& score, TargetHitZone::HitZonePart& part,
                  int32_t& accuracy);
    // The zone of the mesh object whose triangle lies nearest to the world position; null for none.
    const TargetHitZone* ZoneNearest(const VECTOR3& position);
    // The bounds' width and height when both are positive numbers.
    bool UsableBounds(float& width, float& height) const;
    // The mesh object of a struck render block; -1 for none.
    int32_t StruckObject(int32_t block);
    // Swaps the broken mesh in; false when the mark cannot break (now).
    bool SwapInBrokenMesh();
    // The handler's state when it lets the marks score, else null.
    class TargetState* ScoringState();
    void Score(int slot, int32_t score, const VECTOR3& position, uint32_t part);

    TargetPartHandler* m_handler = nullptr;
    std::map<std::string, TargetHitZone> m_zones_by_name;
    std::map<uint8_t, TargetHitZone> m_zones_by_value;
    // The zones by value as a table of the 256 grey values (null: no zone), remade whenever the
    // zones are read: a hit map lookup is one index instead of a tree walk.
    std::array<const TargetHitZone*, 256> m_zone_of_value{};
    std::vector<std::string> m_hit_order;
    int32_t m_hit_order_progress = 0;
    float m_best_accuracy = 0.0f;
    int32_t m_first_scores[kPlayerSlots] = {kNoScore, kNoScore, kNoScore, kNoScore};
    int32_t m_bonus_a[kPlayerSlots] = {};
    int32_t m_bonus_b[kPlayerSlots] = {};
    int32_t m_first_parts[kPlayerSlots] = {};
    bool m_distance_bonus = false;
    bool m_time_bonus = false;
    bool m_destroyable = true;
    bool m_auto_aimed = false;
    bool m_bullet_cam = false;
    std::unique_ptr<MeshBounds> m_mesh_bounds;
    MeshSpace m_mesh_space;
    tvk::HoleTexture m_holes;
    MeshFile* m_broken_mesh = nullptr;
    bool m_broken = false;
    bool m_sniper_effect = false;
    baseString m_part00_substitute;
    float m_part_speed_modifier = 1.0f;
    float m_part_spin_modifier = 1.0f;
    int32_t m_health = 100;
    uint32_t m_mark_flags = 0;
    TGAClass* m_hit_map = nullptr;
    TGAInfoStruct m_hit_map_info;
    bool m_has_hit_map = false;
    baseString m_color_profile;
    COLOR m_base_diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    COLOR m_base_emissive{1.0f, 1.0f, 1.0f, 1.0f};
    float m_last_hit_time = 0.0f;

    static std::map<std::string, std::unique_ptr<TGAClass>> s_hitmaps;
};

// Inline: every hit on a hit map goes through them.

inline bool TargetPartMark::UsableBounds(float& width, float& height) const
{
    if (!m_mesh_bounds) return false;
    width = m_mesh_bounds->max_x - m_mesh_bounds->min_x;
    height = m_mesh_bounds->max_y - m_mesh_bounds->min_y;
    return width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height);
}

inline bool TargetPartMark::HitMapCell(float x, float y, int32_t& column, int32_t& row) const
{
    float width = 0.0f, height = 0.0f;
    // Flat or unknown bounds would make u and v no numbers at all: no cell.
    if (!m_has_hit_map || !UsableBounds(width, height)) return false;
    const float u = (x - m_mesh_bounds->min_x) / width;
    const float v = (y - m_mesh_bounds->min_y) / height;
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    const int32_t w = m_hit_map_info.width;
    const int32_t h = m_hit_map_info.height;
    const float c = std::trunc(u * float(w));
    const float r = std::trunc((1.0f - v) * float(h));
    column = c < 0.0f ? 0 : (c > float(w - 1) ? w - 1 : int32_t(c));
    row = r < 0.0f ? 0 : (r > float(h - 1) ? h - 1 : int32_t(r));
    return true;
}
