/*
 * Gives a target mark its whole scoring life: it is built from XML, placed on its handler, looks
 * up the zone behind each hit and reports the result to the rules. LoadPart must run after the
 * handler is set, and it settles which zone table is filled: by grey value with a usable hit map,
 * by mesh object name without one. PointHit and VolumetricHit then go through FindZone to that
 * table, and through ScoringState to the handler's current state, which decides whether and how
 * the hit pays. A paid hit sets the destroyed flag, which blocks further scoring until ResetMark.
 * Hit map images are shared between marks, which keep bare pointers into the cache.
 */
#include "gameplay/objects/TargetPartMark.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

#include "anim/GeometrySet.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/MeshFileManager.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetRules.h"
#include "gameplay/objects/TargetState.h"
#include "gameplay/objects/TargetXml.h"
#include "gameplay/objects/asTargetAnimableObject.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace tgx = tvk::targets;

namespace {
// The name a lookup hands back until it finds a zone.
const baseString kNoZoneName;
}  // namespace

// The order of the words is part of the file format, since it ties each word to its bit. New words
// go before the closing null, which ends the list, and after the existing words, so that those
// keep their bits.
const char* const TargetPartMark::kFlagWords[] = {"bad",   "good",  "bomber",  "wood", "paper",
                                                  "metal", "fruit", "pumpkin", "junk", nullptr};

// Keyed by the file name exactly as written, so two spellings of one path load two images. A file
// that gives no usable map gets no entry and is tried again at the next load.
std::map<std::string, std::unique_ptr<TGAClass>> TargetPartMark::s_hitmaps;

TargetPartMark::TargetPartMark()
{
    // Marks are made again from the target's files: saved games leave them out.
    SetFlag(FLAG_RUNTIME);
}

TargetPartMark::~TargetPartMark()
{
    // The handler's mark list does not own its entries, so a mark that left without this would
    // stay there as a dangling pointer.
    if (m_handler) m_handler->ForgetMark(this);
    // A negative id means the mark has no hole texture, so there is nothing to give back.
    if (m_holes.id >= 0) tvk::HoleTextureStore::Get().Delete(m_holes.id);
}

// Frees the pixels that m_hit_map and m_hit_map_info.data of loaded marks point to, so no mark may
// look up a hit map zone after this call unless it has loaded its map again.
void TargetPartMark::ReleaseHitmaps() { s_hitmaps.clear(); }

const char* TargetPartMark::GetTargetName() const
{
    const Target* target = m_handler ? m_handler->GetOwner() : nullptr;
    const char* name = target ? target->GetName() : nullptr;
    return name ? name : "";
}

// ---- Loading

void TargetPartMark::LoadPart(const XMLElement* element)
{
    // The handler is needed for its mesh, whose pin gives one half of the mounting matrix below.
    if (!m_handler || !element) return;
    // The mesh comes first because the mark's own pin is read from it further down.
    if (const char* mesh = tgx::Attribute(*element, "mesh")) CreateMesh(mesh, baseString(tgx::Attribute(*element, "color_scheme")));
    // The broken mesh is only fetched and kept here; the mark goes on showing its whole mesh.
    if (const char* broken = tgx::Attribute(*element, "broken_mesh")) {
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) m_broken_mesh = meshes->createAndLoad(broken, kMeshLevel);
    }
    m_sniper_effect = tgx::IsTrueText(tgx::Attribute(*element, "sniper_effect"));
    if (const char* part00 = tgx::Attribute(*element, "part_00")) m_part00_substitute = part00;
    element->GetAttributeValue("part_speed_modifier", m_part_speed_modifier);
    element->GetAttributeValue("part_spin_modifier", m_part_spin_modifier);
    // The mounting matrix lays the mark's pin on the handler's pin. A point is first taken
    // relative to the mark's pin, then placed at the handler's. With unrotated pins at x = 1 on
    // the mark and x = 5 on the handler, the mounting is a shift of 4, and the mark's pin at 1
    // lands on 5. Swapping the factors would go wrong as soon as a pin is turned.
    const MATRIX4 handler_pin = PinMatrix(m_handler->GetMeshFile(), tgx::Attribute(*element, "handler_pin"));
    const MATRIX4 mark_pin = PinMatrix(GetMeshFile(), tgx::Attribute(*element, "target_pin"));
    MATRIX4 mark_pin_inverse = MATRIX4::IdentityMatrix;
    mtInverse(mark_pin, mark_pin_inverse);
    SetMountingMatrix(mark_pin_inverse * handler_pin);
    m_destroyable = tgx::IsTrueText(tgx::Attribute(*element, "destroyable"));
    m_time_bonus = false;
    m_distance_bonus = false;
    // Must come before the zones are read: ReadZones chooses its table by whether a map was
    // loaded.
    if (const char* hitmap = tgx::Attribute(*element, "hitmap")) LoadHitMap(hitmap);
    m_auto_aimed = tgx::IsTrueText(tgx::Attribute(*element, "autoaimed"));
    m_bullet_cam = tgx::IsTrueText(tgx::Attribute(*element, "bullet_cam"));
    if (tgx::IsTrueText(tgx::Attribute(*element, "force_simple_collision"))) SetFlag(FLAG_FORCE_SIMPLIFIED_RAYCAST);
    element->GetAttributeFlags("flags", m_mark_flags, const_cast<const char**>(kFlagWords));
    if (XMLElement* zones = element->GetElement("hit_zones")) ReadZones(*zones);
    // The names listed here are compared with the zones' "name" attribute, not with mesh names. An
    // entry without text is kept as an empty name, so it still takes up a step of the sequence.
    if (XMLElement* order = element->GetElement("hit_order")) {
        m_hit_order.clear();
        for (XMLElement* z = tgx::NextChild(*order, "hit_zone"); z; z = tgx::NextChild(*order, "hit_zone", z))
            m_hit_order.emplace_back(z->GetValue() ? z->GetValue() : "");
    }
}

// Fills one of the two zone tables and leaves the other empty. An entry is skipped when it has no
// score, or when it has neither a mesh name nor a value that a loaded map could use. On a
// duplicate key emplace keeps the first zone, so the order in the file matters.
void TargetPartMark::ReadZones(const XMLElement& zones)
{
    m_zones_by_name.clear();
    m_zones_by_value.clear();
    for (XMLElement* z = tgx::NextChild(zones, "hit_zone"); z; z = tgx::NextChild(zones, "hit_zone", z)) {
        int score = 0;
        if (!z->GetAttributeValue("score", score)) continue;
        const char* mesh_name = tgx::Attribute(*z, "mesh_name");
        const bool has_value = z->GetAttribute("hitmap_value") != nullptr;
        if (!mesh_name && (!has_value || !m_has_hit_map)) continue;
        TargetHitZone zone;
        zone.score = score;
        if (const char* name = tgx::Attribute(*z, "name")) zone.name = name;
        int accuracy = 100;
        z->GetAttributeValue("accuracy", accuracy);
        zone.accuracy = accuracy;
        const char* part = tgx::Attribute(*z, "body_part");
        static const char* const kParts[] = {"head", "chest", "legs", "arms"};
        // The table follows the enum from HEAD on, hence the i + 1: "chest" is found at i = 1 and
        // gives CHEST, 2. Case is ignored, and an unknown word leaves the part at NONE.
        for (int i = 0; part && i < 4; ++i)
            if (strcasecmp(part, kParts[i]) == 0) zone.part = TargetHitZone::HitZonePart(i + 1);
        if (m_has_hit_map) {
            int value = 0;
            z->GetAttributeValue("hitmap_value", value);
            // Only the low eight bits count, to match a grey pixel: 300 is stored as 44.
            m_zones_by_value.emplace(uint8_t(value & 0xFF), zone);
        } else {
            m_zones_by_name.emplace(mesh_name ? mesh_name : "", zone);
        }
    }
    // The table points into m_zones_by_value, whose nodes stay in place while the map is
    // unchanged. Any code that clears or refills that map must rebuild the table as well, or
    // lookups follow dead pointers.
    m_zone_of_value.fill(nullptr);
    for (const auto& [value, zone] : m_zones_by_value) m_zone_of_value[value] = &zone;
}

void TargetPartMark::LoadHitMap(const char* file)
{
    // The old map is dropped first, so that each failure below leaves the mark with no map, and
    // its zones are then found by name.
    m_hit_map = nullptr;
    m_has_hit_map = false;
    m_hit_map_info = TGAInfoStruct();
    auto found = s_hitmaps.find(file);
    TGAClass* image = found != s_hitmaps.end() ? found->second.get() : nullptr;
    std::unique_ptr<TGAClass> loaded;
    if (!image) {
        loaded = std::make_unique<TGAClass>();
        if (loaded->LoadImageA(file) != TGAClass::TGA_OK) loaded.reset();
        image = loaded.get();
    }
    TGAInfoStruct info;
    // A map is usable only when its pixels are all there: a header that promises more than the
    // file holds (or no pixels at all) gives no map, so a lookup never reads past the pixels.
    const bool usable = image && image->GetImageInfo(&info) == TGAClass::TGA_OK && info.imageType == kGreyscaleImage &&
                        info.data && info.width > 0 && info.height > 0 &&
                        TGAClass::ImageBytes(image->GetHeader()) >= uint64_t(info.width) * info.height;
    if (!usable) return;  // a new image that fails goes with `loaded`
    // Moving the unique_ptr hands over ownership but not the image itself, so `image` and the
    // pixel pointer in `info` remain valid once the cache owns them.
    if (loaded) s_hitmaps.emplace(file, std::move(loaded));
    m_hit_map = image;
    m_hit_map_info = info;
    m_has_hit_map = true;
}

// ---- Frame

void TargetPartMark::AdvanceTime(float dt)
{
    TargetPart::AdvanceTime(dt);
    // Health is worked out anew each frame from the pieces still attached, so nothing has to
    // update it when a piece breaks off or is put back.
    MeshFile* mesh = GetMeshFile();
    if (!mesh) {
        m_health = HealthOf(0, 0);
        return;
    }
    int32_t parts = 0;
    MeshContainer* container = GetMeshContainer();
    asTargetAnimableObject* pieces = GetTargetAnimable();
    // Only a mark with broken-off pieces needs its objects' nodes.
    const bool broken_off = container && pieces && pieces->HasPieceTable();
    // The divisor is the count of all mesh objects, while part_00 and objects without "part" in
    // their names add nothing above it. A mesh of part_00 and four other parts therefore stands at
    // 100 * 4 / 5 = 80 when whole, and at 40 with two of them detached.
    for (int32_t i = 0; i < mesh->GetMeshCount(); ++i) {
        const char* name = mesh->GetObjectName(i);
        if (!std::strstr(name, "part") || strcasecmp(name, "part_00") == 0) continue;
        if (!broken_off || !pieces->IsPieceDetached(container->GetObjectIndex(0, i))) ++parts;
    }
    m_health = HealthOf(parts, mesh->GetMeshCount());
}

MATRIX4 TargetPartMark::ComputeWorldMatrix()
{
    if (!m_handler) return TargetPart::ComputeWorldMatrix();
    // The mounting is applied first, in the handler's space, and then the handler's pose, so the
    // mark follows each move of its handler.
    return GetMountingMatrix() * m_handler->GetWorldMatrix();
}

// kNoScore is what tells PointHit that a slot has no first hit yet; the other records mean nothing
// while it stands.
void TargetPartMark::ResetFirstHit()
{
    for (int i = 0; i < kPlayerSlots; ++i) {
        m_first_scores[i] = kNoScore;
        m_bonus_a[i] = m_bonus_b[i] = m_first_parts[i] = 0;
    }
}

// Makes the mark ready to be scored on again: pieces are no longer dynamic, the destroyed flag is
// down, and the hit order and first hits start over. Best accuracy and a swapped-in broken mesh
// are left as they are.
void TargetPartMark::ResetMark()
{
    if (auto* physical = dynamic_cast<asPhysicalAnimableObject*>(GetAnimableObject())) physical->SetAllDynamic(false);
    SetDestroyed(false);
    m_hit_order_progress = 0;
    ResetFirstHit();
}

bool TargetPartMark::IsPart00Only()
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    MeshFile* mesh = GetMeshFile();
    // Exactly one render block is required, so a mark with further blocks fails even if part_00 is
    // among them. The block is then turned into a mesh object index to get at its name.
    if (!renderable || !mesh || renderable->GetRenderBlockCount() != 1) return false;
    return strcasecmp(mesh->GetObjectName(renderable->GetOriginalIndex(0)), "part_00") == 0;
}

// ---- Zones

bool TargetPartMark::GetMeshBounds(float& min_x, float& min_y, float& max_x, float& max_y) const
{
    if (!m_mesh_bounds) return false;
    min_x = m_mesh_bounds->min_x;
    min_y = m_mesh_bounds->min_y;
    max_x = m_mesh_bounds->max_x;
    max_y = m_mesh_bounds->max_y;
    return true;
}

void TargetPartMark::SetMeshBounds(float min_x, float min_y, float max_x, float max_y)
{
    // Replaces whatever bounds are there, and ComputeTargetMinMax will not overwrite them
    // afterwards.
    m_mesh_bounds = std::make_unique<MeshBounds>(MeshBounds{min_x, min_y, max_x, max_y});
}

void TargetPartMark::ComputeTargetMinMax()
{
    MeshFile* mesh = GetMeshFile();
    // Runs on each hit of a mark with a hit map, so bounds that are already known end it at once
    // and the vertices are walked a single time.
    if (m_mesh_bounds || !mesh || !mesh->GetGeometrySet()) return;
    // The extremes start inside out so that the first vertex replaces them all. If no vertex is
    // found, the width stays at -2000000, which UsableBounds refuses, and the hit map then gives
    // no cell.
    MeshBounds b{1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
    for (int32_t i = 0; i < mesh->GetMeshCount(); ++i) {
        const OBJECT_HEADER* header = mesh->GetObjectHeader(i);
        if (!header) continue;
        // Vertices are stored in their own object's space; the bind pose brings them into the one
        // model space that MeshSpaceHitPosition also uses.
        MATRIX4 bind = MATRIX4::IdentityMatrix;
        mtMatrixFromAffineParts(bind, header->position, header->rotation);
        VECTOR3* positions = nullptr;
        VECTOR3* normals = nullptr;
        int32_t count = 0;
        mesh->GetGeometrySet()->GetPositionNormalArray(i, &positions, &normals, &count);
        for (int32_t v = 0; positions && v < count; ++v) {
            VECTOR3 p;
            mtTransform(bind, positions[v], p);
            b.min_x = std::min(b.min_x, p.x);
            b.min_y = std::min(b.min_y, p.y);
            b.max_x = std::max(b.max_x, p.x);
            b.max_y = std::max(b.max_y, p.y);
        }
        // The arrays are allocated for the caller, so they are released for each object; deleting
        // a null one does nothing.
        delete[] positions;
        delete[] normals;
    }
    m_mesh_bounds = std::make_unique<MeshBounds>(b);
}

// Goes from the world back through the present pose of object 0, then forward through its bind
// pose. If that object is bound at x = 2 and now stands at x = 12, unrotated, a hit at x = 13 is 1
// away from it and comes out at x = 3. Objects other than the first play no part in this.
bool TargetPartMark::MeshSpaceHitPosition(const VECTOR3& world, VECTOR3& out)
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    MeshFile* mesh = GetMeshFile();
    const OBJECT_HEADER* header = mesh ? mesh->GetObjectHeader(0) : nullptr;
    if (!renderable || !header || !renderable->GetMeshMatrices()) return false;
    // A target stands still between most hits (a burst on paper): the inverse is made again only
    // when the pose or the bind pose has changed.
    const MATRIX4& pose = renderable->GetNoRemapMeshMatrix(0);
    MeshSpace& cache = m_mesh_space;
    // A comparison of raw bytes can at worst take equal values for different ones, such as 0 and
    // -0, which costs one more inverse but never leaves an outdated matrix in use.
    if (!cache.known || std::memcmp(&cache.pose, &pose, sizeof(pose)) != 0 ||
        std::memcmp(&cache.bind_position, &header->position, sizeof(header->position)) != 0 ||
        std::memcmp(&cache.bind_rotation, &header->rotation, sizeof(header->rotation)) != 0) {
        MATRIX4 pose_inverse = MATRIX4::IdentityMatrix;
        mtInverse(pose, pose_inverse);
        MATRIX4 bind = MATRIX4::IdentityMatrix;
        mtMatrixFromAffineParts(bind, header->position, header->rotation);
        cache.pose = pose;
        cache.bind_position = header->position;
        cache.bind_rotation = header->rotation;
        cache.world_to_mesh = pose_inverse * bind;
        cache.known = true;
    }
    mtTransform(cache.world_to_mesh, world, out);
    return true;
}

bool TargetPartMark::TakeZone(const TargetHitZone& zone, const baseString*& name, int32_t& score,
                              TargetHitZone::HitZonePart& part, int32_t& accuracy)
{
    TargetState* state = m_handler ? m_handler->GetCurrentState() : nullptr;
    // In a penalty state a zone worth 10 gives -10; accuracy and body part are not affected.
    const int32_t sign = state && state->Penalty ? -1 : 1;
    score = zone.score * sign;
    accuracy = zone.accuracy;
    // This points at the name inside the zone table, so it holds only until the zones are read
    // again.
    name = &zone.name;
    part = zone.part;
    return true;
}

bool TargetPartMark::GetHitZoneScore(DamageInfo& info, const baseString*& name, int32_t& score,
                                     TargetHitZone::HitZonePart& part, int32_t& accuracy)
{
    score = 0;
    accuracy = 100;
    name = &kNoZoneName;
    part = TargetHitZone::NONE;
    // A hit that names its render block is settled here for good: if the block is out of range or
    // its object has no zone, the hit misses, and neither the position nor the first zone is
    // tried.
    if (info.Has(DamageInfo::HIT_ID1) && info.GetHitId1() >= 0) {
        MeshFile* mesh = GetMeshFile();
        asAbstractAnimableObject* animable = GetAnimableObject();
        RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
        if (!mesh || !renderable || info.GetHitId1() >= renderable->GetRenderBlockCount()) return false;
        const char* object = mesh->GetObjectName(renderable->GetOriginalIndex(info.GetHitId1()));
        if (!object || !*object) return false;
        auto found = m_zones_by_name.find(object);
        if (found == m_zones_by_name.end()) return false;
        return TakeZone(found->second, name, score, part, accuracy);
    }
    if (info.Has(DamageInfo::HIT_POSITION)) {
        if (const TargetHitZone* zone = ZoneNearest(info.GetHitPosition()))
            return TakeZone(*zone, name, score, part, accuracy);
    }
    // A hit that finds no block counts as a hit on the zone of the smallest name.
    if (m_zones_by_name.empty()) return false;
    return TakeZone(m_zones_by_name.begin()->second, name, score, part, accuracy);
}

const TargetHitZone* TargetPartMark::ZoneNearest(const VECTOR3& position)
{
    MeshFile* mesh = GetMeshFile();
    asAbstractAnimableObject* animable = GetAnimableObject();
    RenderableObject* renderable = animable ? animable->GetRenderableObject() : nullptr;
    GeometrySet* geometry = mesh ? mesh->GetGeometrySet() : nullptr;
    // The query reads one placement per block of the set.
    if (!geometry || !renderable || !renderable->GetMeshMatrices() ||
        renderable->GetMeshCount() < geometry->GetRenderBlockCount())
        return nullptr;
    float distance = std::numeric_limits<float>::max();
    int32_t block = -1;
    if (!geometry->PointNearestTriangle(renderable->GetMeshMatrices(), position, distance, &block) || block < 0)
        return nullptr;
    auto found = m_zones_by_name.find(mesh->GetObjectName(block));
    return found == m_zones_by_name.end() ? nullptr : &found->second;
}

bool TargetPartMark::GetHitZoneMapScore(DamageInfo& info, const baseString*& name, int32_t& score,
                                        TargetHitZone::HitZonePart& part, int32_t& accuracy)
{
    score = 0;
    accuracy = 100;
    name = &kNoZoneName;
    part = TargetHitZone::NONE;
    // The outputs already hold their "no zone" values, so a failure at any step below leaves them
    // well defined.
    if (!m_has_hit_map || !m_hit_map_info.data) return false;
    VECTOR3 local;
    if (!MeshSpaceHitPosition(info.GetHitPosition(), local)) return false;
    int32_t column = 0;
    int32_t row = 0;
    if (!HitMapCell(local.x, local.y, column, row)) return false;
    // With bounds from -1 to 1 on both axes and a 64 x 64 map, a hit at (0.5, 0.5) gives column
    // 48. Rows count down from the top, so it gives row 16 and pixel 16 * 64 + 48 = 1072.
    // HitMapCell clamps to the edges and LoadHitMap has checked the pixel count, so the index
    // stays inside the image.
    const uint8_t value = m_hit_map_info.data[size_t(row) * m_hit_map_info.width + size_t(column)];
    const TargetHitZone* zone = m_zone_of_value[value];
    return zone && TakeZone(*zone, name, score, part, accuracy);
}

bool TargetPartMark::FindZone(DamageInfo& info, const baseString*& name, int32_t& score,
                              TargetHitZone::HitZonePart& part, int32_t& accuracy)
{
    return m_has_hit_map ? GetHitZoneMapScore(info, name, score, part, accuracy)
                         : GetHitZoneScore(info, name, score, part, accuracy);
}

// ---- Hits

int TargetPartMark::SlotOf(DamageInfo& info)
{
    ControllableObject* shooter = GetActorSender(info);
    if (!shooter || !shooter->IsLocalPlayerInput()) return 0;
    return int(shooter->GetInputType()) - ControllableObject::kFirstLocalPlayer;
}

// A state that is not null also proves that there is a handler, which is why the hit code uses
// m_handler without a test after this.
TargetState* TargetPartMark::ScoringState()
{
    TargetState* state = m_handler ? m_handler->GetCurrentState() : nullptr;
    return state && state->TargetActive ? state : nullptr;
}

void TargetPartMark::Score(int slot, int32_t score, const VECTOR3& position, uint32_t part)
{
    // Both bonuses are zero here; a spring state calls the rules itself, to pass on the values
    // stored with the first hit.
    tvk::TargetRules::Get().AddTargetScore(slot, score, 0, 0, position, part, m_mark_flags);
}

void TargetPartMark::PointHit(DamageInfo& info, float* out)
{
    // The hole comes before the break: a mark that has its hole texture cannot break, so paper is
    // already protected when its first bullet reaches the next line. Both run ahead of the checks
    // below, so hidden or destroyed marks take them too.
    MakeAlphaDecal(info);
    BreakPointHit(info);
    DestroyableObject::PointHit(info, out);
    // HitMapCell finds no cell without bounds, so they must exist before FindZone.
    if (m_has_hit_map) ComputeTargetMinMax();
    if (IsHidden() || GetDestroyed()) return;
    const int slot = SlotOf(info);
    const baseString* name = &kNoZoneName;
    int32_t score = 0;
    int32_t accuracy = 100;
    TargetHitZone::HitZonePart part = TargetHitZone::NONE;
    if (!FindZone(info, name, score, part, accuracy)) return;
    // Best accuracy is raised by any hit on a zone, even when the handler's state does not let the
    // mark score.
    m_best_accuracy = std::max(m_best_accuracy, float(accuracy));
    TargetState* state = ScoringState();
    if (!state) return;
    // Only the first hit of each slot is recorded; a spring state pays with it later, whichever
    // hit tips the target over.
    if (m_first_scores[slot] == kNoScore) {
        m_first_scores[slot] = score;
        m_bonus_a[slot] = m_bonus_b[slot] = 0;
        m_first_parts[slot] = part;
    }
    tvk::TargetRules& rules = tvk::TargetRules::Get();
    rules.AddTargetAccuracy(slot, float(accuracy) / 100.0f);
    ControllableObject* shooter = GetActorSender(info);
    switch (state->AnimType) {
    case TargetState::TARGET_HANDLER_ANIM_TYPE_LINEAR: {
        const int32_t length = int32_t(m_hit_order.size());
        // A hit on the expected zone moves one step on, and any other zone sends the sequence back
        // to 0, even if that zone is the first of the order. For the order head, chest, the hits
        // head, chest give 1, 2 and score, while head, head give 1, 0. With an empty order the
        // length is 0, so each hit scores at once.
        if (m_hit_order_progress < length) {
            const bool next = std::strcmp(name->c_str(), m_hit_order[size_t(m_hit_order_progress)].c_str()) == 0;
            m_hit_order_progress = next ? m_hit_order_progress + 1 : 0;
        }
        if (m_hit_order_progress < length) break;
        Score(slot, score, info.GetHitPosition(), uint32_t(part));
        m_hit_order_progress = 0;
        // The flag is set before the state change, so that whatever entering the new state does to
        // the mark is not overwritten.
        SetDestroyed(true);
        if (state->OnHitState) m_handler->SetState(state->OnHitState, shooter);
        break;
    }
    case TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC: {
        const float now = GetWorld() ? GetWorld()->GetTimeValue() : 0.0f;
        // A hit within 0.9 seconds of the last one pushes by the fixed amount in place of its own
        // impulse: after a hit at 10.0, one at 10.5 adds 1000, while one at 11.0 adds its impulse.
        const float push = now - m_last_hit_time < kQuickHitInterval ? kQuickHitPush : info.GetImpulse();
        m_handler->SetSpringVelocity(m_handler->GetSpringVelocity() + push);
        m_last_hit_time = now;
        // The check comes after the push is added, so the present hit can be the one that tips the
        // spring. The score paid is that of the slot's first hit, and the on-hit state is not used
        // in this branch.
        if (m_handler->IsKnockedOver(state->SpringStrength)) {
            rules.AddTargetScore(slot, m_first_scores[slot], m_bonus_b[slot], m_bonus_a[slot], info.GetHitPosition(),
                                 uint32_t(m_first_parts[slot]), m_mark_flags);
            SetDestroyed(true);
        }
        break;
    }
    case TargetState::TARGET_HANDLER_ANIM_TYPE_THROW:
        Score(slot, score, info.GetHitPosition(), uint32_t(part));
        // Stops later hits at the destroyed check above, so a thrown plate pays once until it is
        // restored.
        SetDestroyed(true);
        if (state->OnHitState) m_handler->SetState(state->OnHitState, shooter);
        break;
    default: break;
    }
}

// An explosion pays directly, whatever the animation type: it neither pushes a spring nor advances
// a hit order, and it leaves the first-hit records and the best accuracy alone.
void TargetPartMark::VolumetricHit(DamageInfo& info)
{
    DestroyableObject::VolumetricHit(info);
    BreakVolumetricHit(info);
    if (m_has_hit_map) ComputeTargetMinMax();
    if (GetDestroyed()) return;
    TargetState* state = ScoringState();
    if (!state) return;
    const baseString* name = &kNoZoneName;
    int32_t score = 0;
    int32_t accuracy = 100;
    TargetHitZone::HitZonePart part = TargetHitZone::NONE;
    if (!FindZone(info, name, score, part, accuracy)) return;
    // Explosions are credited to slot 0 whoever set them off, and for the same reason no shooter
    // goes along with the state change below.
    tvk::TargetRules::Get().AddTargetAccuracy(0, float(accuracy) / 100.0f);
    // The score is shown at the mark's own place, not at the position carried by the damage.
    Score(0, score, GetWorldMatrix().GetTranslation(), uint32_t(part));
    SetDestroyed(true);
    if (state->OnHitState) m_handler->SetState(state->OnHitState, nullptr);
}
