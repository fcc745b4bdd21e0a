// WorldClipper.h: the visibility structure of a loaded world.
//
// The world embeds one clipper. While active it owns the cells (Cell.h) and portals (Portal.h)
// built from the level's cell and portal meshes; at all times it registers every clip object of
// the world (except cell, portal and unclipped meshes), places objects into cells as they are
// added and move, keeps the world's shadow direction, answers which objects, lights, triggers or
// coronas lie near an object or a box, and runs the visibility walks for the camera, mirrors and
// lights (VisibilityWalks.cpp). Without cells everything falls back to the registered objects.
//
// Cells are found by a search over their boxes quantised to 16 bits in units of 8 world units,
// four cells to a group (foundation/math/BoxSearch.h); inner cells come before outer cells. Box
// coordinates beyond the 16-bit range (about +-262,136 units) are clamped to its ends, with one
// log line, so a far cell never wraps into the wrong place.
//
// Walks and queries mark the objects they take (ClipObject's processed marks) instead of searching
// their output lists, and clear every mark they set before they return. A walk runs on an explicit
// stack and enters at most MAX_WALK_CELL_ENTRIES cells (one log line when that cuts a walk short),
// so a level with many portals can neither overflow the stack nor stall a frame.
//
// The "WorldClipper" chunk (`Save`/`Load`) and the checkpoint state (`SaveState`/`LoadState`, the
// portals' open flags) are outside input: a record that does not read whole fails `Load`, which
// leaves the clipper inactive and empty (a level load rebuilds it from the objects anyway).
//
// Built on the map-loading task while the main thread leaves the world alone; walked and changed
// on the main thread. No locks; one walk or query at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/BoxSearch.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "objects/WorldCells.h"
#include "world/CellBoxes.h"
#include "world/CellTree.h"
#include "world/PackedLightBoxes.h"

class BaseObject;
class BaseTrigger;
class Cell;
class ClipObject;
class Portal;
class RenderableObject;
class UChunkFile;
class scStream;

namespace tvk {
struct CellFiling;
struct VisibilityWalk;
}

class WorldClipper final : public tvk::WorldCells {
public:
    using ObjectList = SimpleListDynamic<BaseObject*, 4, 0>;
    using ClipList = SimpleListDynamic<ClipObject*, 4, 0>;
    using RenderList = SimpleListDynamic<RenderableObject*, 4, 0>;

    // A walk enters at most this many cells.
    static constexpr int32_t MAX_WALK_CELL_ENTRIES = 16384;
    // The quantised range of the box groups: one unit is 8 world units, 16 bits a bound.
    static constexpr float QUANTUM = 0.125f;

    WorldClipper();
    ~WorldClipper();
    WorldClipper(const WorldClipper&) = delete;
    WorldClipper& operator=(const WorldClipper&) = delete;

    // The world's object list, which building a cell searches; none by default.
    void SetWorldObjects(const ObjectList* objects) { m_world_objects = objects; }
    const ObjectList& GetWorldObjects() const;
    // The world's lights (objects of class 102 only), which a query outside every cell offers when
    // they are filed; without them the query looks through every filed object.
    void SetWorldLights(const ClipList* lights)
    {
        m_world_lights = lights;
        m_light_boxes.Forget();
    }
    // The world says so whenever its light list changes.
    void WorldLightsChanged() { m_light_boxes.Forget(); }

    // ---- Set-up and upkeep
    // Rebuilds everything from the objects: registration, the shadow direction of the last dynamic,
    // active, lit directional light, and (while active) the cells and portals of the cell and portal
    // meshes; then the light fix-ups and a full light reassignment. Logs one line of counts.
    void DynamicInitialization(const ObjectList& objects);
    // Turning off deletes every cell and portal; the registered objects stay.
    void SetActive(bool active);
    void AddCell(ClipObject* mesh, bool refresh);
    void RemoveCell(ClipObject* mesh, bool refresh);
    void AddPortal(ClipObject* mesh, bool);
    void RemovePortal(ClipObject* mesh, bool);
    // A cell says so whenever its box or planes change (or it goes): filing no longer trusts the
    // copy of the cells' boxes until the box groups are made again.
    void CellChanged() { m_cell_boxes.Forget(); }
    // Opens or closes the first portal of that mesh.
    void ActivatePortal(uint32_t owner_id, bool open);
    void AssignObjectToCells(BaseObject* object, bool register_object, bool is_clip_object) override;
    void RemoveObjectFromCells(BaseObject* object, bool unregister, bool is_clip_object) override;
    // Re-places every shadow for a new direction (nothing for the same one).
    void SetShadowDirection(const VECTOR3& direction);
    // Rebuilds the portals whose box overlaps the given one (a cell being built); portals whose
    // mesh is gone are dropped.
    void RebuildPortalsOverlapping(const VECTOR3& min, const VECTOR3& max);
    // Deletes every cell and portal and forgets every registered object (the world's teardown).
    void Clear();

    // ---- Queries (each object once)
    // The objects of the type (0: any) whose box meets `box`, from the cells the box meets; without
    // cells (or without a box) from every registered object.
    void GetObjectsFromCells(uint32_t type, const BOUNDING_VOLUME* box, ClipList& out);
    // The same from the cells of the object (every registered object when it is in none).
    void GetObjectsFromCells(uint32_t type, const BOUNDING_VOLUME* box, ClipObject* object, ClipList& out);
    void GetLightsFromCells(ClipObject* object, const BOUNDING_VOLUME* box, ClipList& out);
    void GetTriggersFromCells(ClipObject* object, const BOUNDING_VOLUME* box, ClipList& out) override;
    // Without cells every registered corona; otherwise the coronas of the cells the last walk saw.
    void GetCoronasFromCells(ClipObject* object, const BOUNDING_VOLUME* box, ClipList& out);
    // The cell that holds the point (an inner cell before the outer cell around it); null for none.
    Cell* GetCellOfPoint(const VECTOR3& point);

    // ---- Walks (VisibilityWalks.cpp)
    // What the camera sees goes to the render list, what casts into its view to the shadow list;
    // the visible actor, bird and mark lists are filled.
    void ClipObjectsToCamera(ClipObject* camera, RenderList& render, RenderList& shadows);
    // What the mirror (matrix, plane and box) shows of the camera's view.
    void ClipObjectsToMirror(ClipObject* camera, const MATRIX4& mirror, const PLANE& plane, const BOUNDING_VOLUME& box,
                             RenderList& render);
    // The objects the light reaches.
    void ClipObjectsToLight(ClipObject* light, ClipList& out);
    // Whether the light can reach a cell whose visible flag is set.
    bool ClipCellsToLight(ClipObject* light);

    // ---- Files and state
    // The "WorldClipper" chunk into the open chunk; 0.
    int Save(UChunkFile* file, uint32_t version);
    // 0; -1 when the chunk does not read whole (the clipper is then inactive and empty).
    int Load(UChunkFile* file, uint32_t version);
    // The portals' open flags.
    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

    // ---- Accessors
    SimpleListDynamic<Cell*, 4, 0>& GetCellList() { return m_cells; }
    SimpleListDynamic<Portal*, 4, 0>& GetPortalList() { return m_portals; }
    ClipList& GetObjectList() { return m_objects; }
    ClipList& GetAlwaysVisibleObjectList() { return m_always_visible; }
    ClipList& GetVisibleActorList() { return m_visible_actors; }
    ClipList& GetVisibleBaseActorList() { return m_visible_base_actors; }
    ClipList& GetVisibleBirdList() { return m_visible_birds; }
    ClipList& GetVisibleTargetPartMarkList() { return m_visible_marks; }
    bool IsActive() const { return m_active; }
    const VECTOR3& GetShadowDirection() const { return m_shadow_direction; }
    void AddAlwaysVisibleObject(ClipObject* object) { m_always_visible.Add(object); }
    void RemoveAlwaysVisibleObject(ClipObject* object) { m_always_visible.Remove(object); }
    Cell* GetCellByOwnerID(uint32_t id) const;
    Portal* GetPortalByOwnerID(uint32_t id) const;
    // The scratch lists of the last walk (read by the renderer's passes and by tests).
    ClipList& GetWalkObjects() { return m_walk_objects; }
    ClipList& GetWalkLights() { return m_walk_lights; }
    SimpleListDynamic<Portal*, 4, 0>& GetWalkPortals() { return m_walk_portals; }

private:
    friend struct tvk::VisibilityWalk;

    void DeleteCellsAndPortals();
    // Deletes every cell and portal and forgets every registered object and the last walk's lists.
    void ForgetEverything();
    void ClearWalkLists();
    // Clears the marks the camera or mirror walk set; the lights it collected assign themselves.
    void ReleaseWalkMarks();
    void SortInnerOuterCells();
    void CreateMultiBBoxStruct();
    void RemoveLightsFromCells();
    void RemoveObjectsFromOuterCells();
    void AssignLightsToObjects();
    // Fills the search result for a point or a box; false when there are no cells.
    bool SearchPoint(const VECTOR3& point);
    bool SearchBox(const VECTOR3& min, const VECTOR3& max);
    Cell* SearchResult(int32_t index) const { return reinterpret_cast<Cell*>(m_search_result[size_t(index)]); }
    // Fills the search bits for a point or a box (filing visits only the cells that pass).
    void SearchBits(const VECTOR3& point);
    void SearchBits(const VECTOR3& min, const VECTOR3& max);
    // Filing's search for a box: true when the cells whose planes hold their faces were found by
    // their exact boxes (the others by the quantised search), false when only the quantised
    // search answered. Only an object without links `may_be_exact`: a linked cell takes the
    // object once whether the quantised search finds the cell or not.
    bool SearchCellsMeeting(const VECTOR3& min, const VECTOR3& max, bool may_be_exact);
    // Files the shadow side of a clip object (step 3 of AssignObjectToCells).
    void AssignShadow(const tvk::CellFiling& filing);
    // After a search: the passing cells take the object (or its shadow) if it passes their
    // planes, the others only when it links to their mesh.
    // `exact`: the search found the cells whose planes hold their faces by their exact boxes.
    void FileInCells(const tvk::CellFiling& filing, bool shadow, bool exact);
    void Register(ClipObject* object);
    void Unregister(ClipObject* object);
    void AddObjectsFromCell(uint32_t type, const BOUNDING_VOLUME* box, Cell* cell, ClipList& out);
    void AddObjectsFromAll(uint32_t type, const BOUNDING_VOLUME* box, ClipList& out);
    // Clears the processed marks of the objects a query collected in the walk objects.
    void ClearQueryMarks();
    // A quantised bound kept in 16 bits; logs once per clipper when it had to be clamped.
    int16_t Quantise(float value, float slack);

    SimpleListDynamic<Cell*, 4, 0> m_cells;
    SimpleListDynamic<Portal*, 4, 0> m_portals;
    ClipList m_objects;
    ClipList m_always_visible;
    // The results of the last camera walk: actors (type 7), actors and animals (7 and 18), birds
    // (94) and target part marks (107); the classes are told apart by type number.
    ClipList m_visible_actors;
    ClipList m_visible_base_actors;
    ClipList m_visible_birds;
    ClipList m_visible_marks;
    // Scratch lists of a walk or query.
    ClipList m_walk_objects;
    ClipList m_walk_shadow_objects;
    ClipList m_walk_lights;
    SimpleListDynamic<Portal*, 4, 0> m_walk_portals;
    SimpleListDynamic<ClipObjectData*, 4, 0> m_walk_object_data;
    SimpleListDynamic<ClipObjectData*, 4, 0> m_walk_shadow_data;
    bool m_active = false;
    VECTOR3 m_shadow_direction{0.0f, 0.0f, 0.0f};
    std::vector<MULTI_BBOX_STRUCT> m_box_groups;
    std::vector<uintptr_t> m_search_result;
    // The same search as bits, one a cell in list order (filing's form).
    std::vector<uint64_t> m_search_bits;
    // The cells' exact boxes, made with the box groups, which filing searches where it can.
    tvk::CellBoxes m_cell_boxes;
    const ObjectList* m_world_objects = nullptr;
    const ClipList* m_world_lights = nullptr;
    // The boxes of the registered world lights, for the light query outside the cells.
    PackedLightBoxes m_light_boxes;
    bool m_clamp_logged = false;
};
