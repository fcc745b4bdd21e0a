// RenderableObject: construction, block addressing, matrices, level of detail, bounds, lights,
// queries and appearance. The block list, materials and morph targets are in
// RenderableObjectBlocks.cpp, the intersection tests in RenderableObjectIntersect.cpp.
#include "materials/RenderableObject.h"

#include <cstdint>
#include <iterator>

#include "anim/GeometrySet.h"
#include "anim/MorphBindings.h"
#include "anim/RenderBlock.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "foundation/math/TriangleTests.h"
#include "materials/RenderableLinks.h"
#include "objects/GeometricObject.h"
#include "world/World.h"

// While true, AssignLights ignores the countdown and serves a dirty object on its next call.
bool RenderableObject::s_immediate_light_update = false;

namespace {

// Null until a scene installs its links, so each use here tests it first.
tvk::RenderableLinks* Links() { return tvk::RenderableLinks::Installed(); }

// The id a light field holds before Initialize turns it into the light.
uint32_t StoredId(const BaseLight* light) { return uint32_t(reinterpret_cast<uintptr_t>(light)); }

// The block types of trees.
constexpr int32_t kFirstTreeType = 4;
// Both ends belong to the range: types 4, 5, 6 and 7 count as trees.
constexpr int32_t kLastTreeType = 7;

// Wii lighting types and their bits.
constexpr uint32_t kWiiTypeBits[] = {0x20, 0x40, 0x80, 0x60, 0xA0};

}  // namespace

// MorphBindings counts a change here, in the destructor, in SetGeometrySet and in
// SetRemappedBlockIndex.
RenderableObject::RenderableObject() : m_average_lights(std::make_unique<AVERAGE_LIGHT_BLOCK>())
{
    MorphBindings::CountChange();
}

RenderableObject::~RenderableObject()
{
    tvk::RenderableLinks* links = Links();
    // Editor only: this reaches lights that the object's own fields may no longer name, while
    // DetachFromLights below handles just the lights it still holds.
    if (links && g_is_editor_version) links->RemoveFromEveryLight(this);
    RemoveDecals();
    if (m_decals.geometry) m_decals.geometry->Release();
    m_decals.geometry = nullptr;
    DetachFromLights();
    ReleaseAllRecordState();
    m_remap.reset();
    m_morph_targets.reset();
    // SetGeometrySet stores the pointer without adding a reference, so the reference released here
    // is the one its caller handed over.
    if (m_geometry) m_geometry->Release();
    MorphBindings::CountChange();
}

// Changes only the lights' side; the fields here keep their pointers. RemoveLights therefore
// clears them right after. A second call without clearing could take away another entry, because a
// light's list may hold the same object twice.
void RenderableObject::DetachFromLights()
{
    tvk::RenderableLinks* links = Links();
    if (!links) return;
    if (m_ambient_light) links->RemoveObject(m_ambient_light, this);
    if (m_directional_light) links->RemoveObject(m_directional_light, this);
    for (BaseLight* light : m_static_lights)
        if (light) links->RemoveObject(light, this);
    for (BaseLight* light : m_dynamic_lights)
        if (light) links->RemoveObject(light, this);
}

// ---- Owner and geometry ---------------------------------------------------------------------------

void RenderableObject::SetGeometrySet(GeometrySet* set)
{
    // The reset runs while the old set is still in place, the morph set-up only once the new one
    // is stored.
    ResetRenderBlocks();
    m_geometry = set;
    InitializeMorph();
    MorphBindings::CountChange();
}

MeshFile* RenderableObject::GetMeshFile() const { return m_geometry ? m_geometry->GetMeshFile() : nullptr; }

// A count of 0 or less leaves that array as it was instead of emptying it: (12, 0) gives twelve
// identity mesh matrices and keeps the bone matrices. The blocks are reset in either case.
void RenderableObject::InitializeMatrixArrays(int32_t mesh_count, int32_t bone_count)
{
    if (mesh_count > 0) m_mesh_matrices.assign(size_t(mesh_count), MATRIX4::IdentityMatrix);
    if (bone_count > 0) m_bone_matrices.assign(size_t(bone_count), MATRIX4::IdentityMatrix);
    ResetRenderBlocks();
}

// ---- Block addressing -----------------------------------------------------------------------------

int32_t RenderableObject::GetRenderBlockCount(int32_t lod) const
{
    // Remapped blocks can come from different sets, so the table's size is the count at every
    // level of detail.
    if (m_remap) return int32_t(m_remap->blocks.size());
    const GeometrySet* level = m_geometry ? m_geometry->GetLOD(lod) : nullptr;
    // Level 0 falls back to the set itself; any other missing level counts as no blocks.
    if (!level && lod == 0) level = m_geometry;
    return level ? level->GetRenderBlockCount() : 0;
}

// The set is found first, then its level, then the block within it, so with a remap each block
// follows the levels of its own set. Null when the set or the level is missing.
RENDER_BLOCK* RenderableObject::GetRenderBlock(int32_t i, int32_t lod) const
{
    GeometrySet* set = GetGeometrySet(i);
    if (!set) return nullptr;
    GeometrySet* level = set->GetLOD(lod);
    if (!level && lod == 0) level = set;
    return level ? level->GetRenderBlock(GetRemappedBlockIndex(i)) : nullptr;
}

// With a remap, i must be from 0 to the block count minus 1, since the index is not checked; the
// same holds for the other remap accessors. Without one, every i answers the object's own set.
GeometrySet* RenderableObject::GetGeometrySet(int32_t i) const
{
    return m_remap ? m_remap->blocks[size_t(i)].geometry : m_geometry;
}

// If record 2 holds block_index 5, the object's block 2 is block 5 of its set; without a remap 2
// stays 2.
int32_t RenderableObject::GetRemappedBlockIndex(int32_t i) const
{
    return m_remap ? m_remap->blocks[size_t(i)].block_index : i;
}

void RenderableObject::SetRemappedBlockIndex(int32_t i, int32_t block)
{
    if (m_remap) m_remap->blocks[size_t(i)].block_index = block;
    MorphBindings::CountChange();
}

int32_t RenderableObject::GetMatrixIndex(int32_t i) const { return m_remap ? m_remap->blocks[size_t(i)].matrix_index : i; }

int32_t RenderableObject::GetOriginalIndex(int32_t i) const
{
    return m_remap ? m_remap->blocks[size_t(i)].original_index : i;
}

int32_t RenderableObject::GetMetaIndex(int32_t i) const { return m_remap ? m_remap->blocks[size_t(i)].meta_index : -1; }

void RenderableObject::SetMetaIndex(int32_t i, int32_t index)
{
    if (m_remap) m_remap->blocks[size_t(i)].meta_index = index;
}

// The record keeps ownership; the pointer is good until SetMetaData replaces the array or the
// record goes.
int32_t* RenderableObject::GetMetaData(int32_t i) const
{
    return m_remap ? m_remap->blocks[size_t(i)].meta_data.get() : nullptr;
}

// Takes ownership. Without a remap there is no record to hold the array, and it is freed on
// return.
void RenderableObject::SetMetaData(int32_t i, std::unique_ptr<int32_t[]> data)
{
    if (m_remap) m_remap->blocks[size_t(i)].meta_data = std::move(data);
}

// A remapped block carries its own material reference, which may differ from the material its set
// has for that block.
Material* RenderableObject::GetRenderMaterial(int32_t i) const
{
    if (m_remap) return m_remap->blocks[size_t(i)].material.get();
    return m_geometry ? m_geometry->GetRenderMaterial(i) : nullptr;
}

// ---- Matrices -------------------------------------------------------------------------------------

void RenderableObject::SetMeshMatrix(int32_t i, const MATRIX4& m)
{
    if (i >= 0 && i < GetMeshCount()) m_mesh_matrices[size_t(i)] = m;
}

void RenderableObject::SetBoneMatrix(int32_t i, const MATRIX4& m)
{
    if (i >= 0 && i < GetBoneCount()) m_bone_matrices[size_t(i)] = m;
}

void RenderableObject::GetRootMatrix(MATRIX4& out) const { mtMatrixFromAffineParts(out, m_root_position, m_root_rotation); }

void RenderableObject::SetRootMatrix(const MATRIX4& m, bool update_bounds)
{
    mtAffinePartsFromMatrix(m, m_root_position, m_root_rotation);
    // The box is computed from the mesh matrices, not from the root, so they must be up to date
    // before this is asked for.
    if (update_bounds) UpdateBoundingVolume();
}

// ---- Level of detail ------------------------------------------------------------------------------

GeometrySet* RenderableObject::GetGeometryLOD(const VECTOR3& point) const
{
    return m_geometry ? m_geometry->GetLODFromDistance(GetDistance(point)) : nullptr;
}

GeometrySet* RenderableObject::GetGeometryLOD(Camera* camera, float& distance) const
{
    tvk::RenderableLinks* links = Links();
    const VECTOR3 eye = links && camera ? links->GetCameraPosition(camera) : VECTOR3(0.0f);
    // Without the scene a camera counts as a quarter-turn view: the plain distance.
    const float fov = links && camera ? links->GetCameraFov(camera) : 1.0f / LOD_FOV_SCALE;
    // The caller gets the plain distance; only the level choice uses the scaled one. At 90 degrees
    // the scale is 1, while a 45-degree view halves it, so an object 100 away is treated as if it
    // were at 50.
    distance = GetDistance(eye);
    return m_geometry ? m_geometry->GetLODFromDistance(distance * fov * LOD_FOV_SCALE) : nullptr;
}

// ---- Bounds ---------------------------------------------------------------------------------------

BOUNDING_VOLUME* RenderableObject::GetBoundingVolume() const
{
    // An owner's box takes the place of the object's own. Without an owner only the editor has a
    // box, so callers must expect null otherwise.
    if (m_owner) return m_owner->GetBoundingVolume();
    return g_is_editor_version ? const_cast<BOUNDING_VOLUME*>(&m_bounding_volume) : nullptr;
}

void RenderableObject::StoreBoundingVolume(const BOUNDING_VOLUME& box)
{
    if (m_owner) m_owner->SetBoundingVolume(box);
    else if (g_is_editor_version) m_bounding_volume = box;
}

void RenderableObject::UpdateBoundingVolume()
{
    if (!m_geometry) return;
    // The box starts inside out, so the first point added sets both corners. When there are too
    // few matrices it is stored in that empty state.
    BOUNDING_VOLUME box(VECTOR3(EMPTY_BOX_EXTENT), VECTOR3(-EMPTY_BOX_EXTENT));
    // The set reads one matrix per block: an array shorter than that is treated as none.
    if (GetMeshCount() > 0 && GetMeshCount() >= m_geometry->GetRenderBlockCount())
        m_geometry->ComputeBoundingVolume(m_mesh_matrices.data(), box);
    StoreBoundingVolume(box);
}

void RenderableObject::UpdatePreciseBoundingVolume()
{
    if (!m_geometry) return;
    BOUNDING_VOLUME box(VECTOR3(EMPTY_BOX_EXTENT), VECTOR3(-EMPTY_BOX_EXTENT));
    // The same matrix rule as in UpdateBoundingVolume: the set reads one per block.
    if (GetMeshCount() > 0 && GetMeshCount() >= m_geometry->GetRenderBlockCount())
        m_geometry->ComputePreciseBoundingVolume(m_mesh_matrices.data(), box);
    StoreBoundingVolume(box);
}

// ---- Lights ---------------------------------------------------------------------------------------

bool RenderableObject::KeepsStoredLights() const
{
    // Either platform's setting is enough. AssignLights passes the opposite as dynamic_only, so
    // these objects also get static lights.
    return (m_flags & PS2_LIGHTING_STORED_LIGHTS) != 0 || GetWiiLightingType() == WII_TYPE_STORED_LIGHTS;
}

// Must run once, before anything follows the light fields: a second run would take real light
// pointers for ids.
void RenderableObject::Initialize()
{
    tvk::RenderableLinks* links = Links();
    const auto resolve = [&](BaseLight* stored) -> BaseLight* {
        if (!stored || !links) return nullptr;
        BaseLight* light = links->AsLight(BaseObject::GetObjectFromID(StoredId(stored)));
        // Adds the entry that DetachFromLights later removes, which keeps both sides in step.
        if (light) links->AddObject(light, this);
        return light;
    };
    m_ambient_light = resolve(m_ambient_light);
    m_directional_light = resolve(m_directional_light);
    for (LightList* list : {&m_static_lights, &m_dynamic_lights}) {
        // The index moves on only when an entry is kept, because RemoveAt brings another entry to
        // position i.
        for (int32_t i = 0; i < list->GetCount();) {
            BaseLight* light = resolve((*list)[i]);
            if (light) (*list)[i++] = light;
            else list->RemoveAt(i);
        }
    }
    if (KeepsStoredLights()) SetLightDirtyFlag();
}

void RenderableObject::AssignLights()
{
    const World* world = World::GetWorld();
    const float delta = world ? world->GetTimeDelta() : 0.0f;
    const int32_t hundredths = delta > 0.0f ? int32_t(delta * 100.0f) : 0;
    // The countdown is in hundredths of a second: from 30, a frame of 0.25 s leaves 5 and the next
    // one gives 0. Comparing first keeps the unsigned byte from wrapping below 0.
    m_light_countdown = hundredths >= m_light_countdown ? 0 : uint8_t(m_light_countdown - hundredths);
    // The countdown has already run for clean objects as well, so one that turns dirty after a
    // long quiet time is served at once.
    if (!GetLightDirtyFlag()) return;
    tvk::RenderableLinks* links = Links();
    if (m_light_countdown == 0 || s_immediate_light_update) {
        RemoveLights();
        if (links) links->GetClosestLights(this, !KeepsStoredLights(), false);
        // RemoveLights has just set the dirty flag and zeroed the countdown, so both must be
        // settled after it, not before.
        ClearLightDirtyFlag();
        m_light_countdown = LIGHT_UPDATE_HOLD_OFF;
    } else if (KeepsStoredLights()) {
        // During the hold-off, objects with stored lights are refreshed through the reuse path
        // without dropping their lights. Others stay dirty until the countdown ends.
        if (links) links->GetClosestLights(this, false, true);
        ClearLightDirtyFlag();
    }
}

void RenderableObject::RemoveLights()
{
    // Detaching reads the fields, so it has to come before they are cleared.
    DetachFromLights();
    m_ambient_light = nullptr;
    m_directional_light = nullptr;
    m_static_lights.Clear();
    m_dynamic_lights.Clear();
    SetLightDirtyFlag();
    // With the dirty flag set and no time left to wait, the next AssignLights chooses new lights
    // at once.
    m_light_countdown = 0;
}

// ---- Queries --------------------------------------------------------------------------------------

bool RenderableObject::IsSkinned() const
{
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        const RENDER_BLOCK* block = GetRenderBlock(i);
        // One skinned block is enough; missing blocks are skipped.
        if (block && block->type == RBT_SKINNED) return true;
    }
    return false;
}

bool RenderableObject::IsSpeedTree() const
{
    for (int32_t i = 0; i < GetRenderBlockCount(); ++i) {
        const RENDER_BLOCK* block = GetRenderBlock(i);
        if (block && block->type >= kFirstTreeType && block->type <= kLastTreeType) return true;
    }
    return false;
}

// Built from vertex 0 and the normal of triangle 0, so it describes the whole block only if that
// block is flat. The block needs a geometry set and a mesh matrix, as neither is checked.
PLANE RenderableObject::GetPlane(int32_t i) const
{
    const GeometrySet* set = GetGeometrySet(i);
    const int32_t block = GetRemappedBlockIndex(i);
    VECTOR3 p, n;
    set->GetVertexPosition(block, 0, p);
    set->GetTriangleNormal(block, 0, n);
    const MATRIX4& m = GetMeshMatrix(i);
    VECTOR3 world_point, world_normal;
    mtTransform(m, p, world_point);
    mtTransform3(m, n, world_normal);
    PLANE plane;
    plane.n = world_normal;
    // Makes n · p + d equal 0 on the plane: normal (0, 1, 0) through (3, 2, 5) gives d = -2.
    plane.d = -mtDot(world_normal, world_point);
    return plane;
}

const STATIC_LIGHTING_INFO* RenderableObject::GetStaticLightingInfo(int32_t platform) const
{
    // Only a mesh owner is asked; any other owner, or none, gives null.
    return m_owner && m_owner->GetType() == OT_MESH ? m_owner->GetStaticLightingInfo(platform) : nullptr;
}

const VERTEX_LIGHTING_DATA* RenderableObject::GetVertexLightingData() const
{
    return m_owner && m_owner->GetType() == OT_MESH ? m_owner->GetVertexLightingData() : nullptr;
}

// ---- Appearance and flags -------------------------------------------------------------------------

COLOR RenderableObject::GetColor() const { return DWORD2COLOR(m_color); }

// The colour is kept packed, so GetColor can answer slightly rounded components.
void RenderableObject::SetColor(const COLOR& color) { m_color = COLOR2DWORD(color); }

COLOR RenderableObject::GetAverageAmbientColor() const { return DWORD2COLOR(m_average_lights->ambient_color); }

void RenderableObject::SetAverageAmbientColor(const COLOR& color)
{
    m_average_lights->ambient_color = COLOR2DWORD(color);
}

void RenderableObject::SetWiiLightingType(int32_t type)
{
    if (type < 0 || type >= int32_t(std::size(kWiiTypeBits))) return;
    // The old bits go first because types 3 and 4 combine two of them: setting type 0 (0x20) over
    // type 3 (0x60) would otherwise still read as 3.
    m_flags = (m_flags & ~WII_LIGHTING_TYPE_BITS) | kWiiTypeBits[type];
}

int32_t RenderableObject::GetWiiLightingType() const
{
    // The two-bit types are tested before the single bits, since 0x60 contains 0x20 and would
    // otherwise be taken for type 0.
    if ((m_flags & 0x60) == 0x60) return 3;
    if ((m_flags & 0xA0) == 0xA0) return 4;
    if (m_flags & 0x20) return 0;
    if (m_flags & 0x40) return 1;
    if (m_flags & 0x80) return 2;
    // With none of the bits set the answer is 0, the same as for 0x20.
    return 0;
}
