// SceneFile.h: merges a scene file (files/SceneFileFormat.h) into the objects a level loaded.
//
// A level names its scene file in its "SceneFileName" chunk; when the level (or a prefab file) is
// loaded, `Load` merges the scene into the objects that load created: instances that exist by name
// are moved (and a mesh given its mesh file when it changed), missing ones are created through the
// prefab interface (PrefabTemplate.h), and meshes and prefab instances that the scene no longer
// lists are removed from the world. Loading the same scene twice changes nothing the second time.
//
// The merge works on the loaded-objects list it is given, and only there: meshes and prefab
// instances are looked for among its objects (prefab instances by the engine's name lookup, the
// first match that is in the list), so a prefab file's scene never reaches the level's own
// placements. A scene file that does not read whole is refused before anything changes.
//
// Mesh objects are reached through what geometric objects offer for meshes (GeometricObject.h).
// A class of static functions. Main thread (or the
// map-loading task while the main thread leaves level objects alone).
#pragma once

#include "foundation/SimpleList.h"

class BaseObject;
class PrefabPosition;

class SceneFile {
public:
    // Merges the scene at the path into the list (see above); with `skip_prefabs` prefab
    // instances are read and counted but neither created nor kept. False when the path is null,
    // the file cannot be opened, a chunk is missing or it does not read whole; true otherwise.
    static bool Load(const char* path, SimpleListDynamic<BaseObject*, 4, 0>* loaded_objects, bool skip_prefabs);

protected:
    // The first mesh of the list that is not a prefab's child and carries the name (ignoring case).
    static BaseObject* FindMeshInWorld(const char* name);
    // The first object of the name (engine's name lookup) that is in the list, a placed prefab and
    // not a custom one; null for a null or empty name.
    static PrefabPosition* FindPrefabInWorld(const char* name);
    // Removes from the list and from the world every mesh, and every prefab instance that is not
    // custom and names a prefab file, that `keep` does not hold.
    static void DeleteUnusedObjects(const SimpleListDynamic<BaseObject*, 4, 0>& keep);

    static SimpleListDynamic<BaseObject*, 4, 0>* s_loaded_objects;
};
