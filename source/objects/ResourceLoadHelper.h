// ResourceLoadHelper.h: a level object through which scripts load and unload the resources of the
// meshes and prefab placements that a level designer linked to it (object type 113).
//
// `loadResources` makes one temporary load group on the stream "MapStreamDynamicR" (package: the
// CRC-32 of the helper's id written in decimal) and has every linked mesh, and every mesh child of
// every linked placement, load its resources in it; `unloadResources` and `forceUnloadResources`
// send them out again. The loaded flag follows the last call, is the editor property
// "+ Load Resources", and is saved with the game: restoring a save re-issues the load, or forces
// the unload when the saved helper was unloaded and this one is loaded. Nothing happens in the
// editor build.
//
// Meshes are reached through the operations geometric objects offer for them (GeometricObject.h). Main thread.
#pragma once

#include "objects/TransformObject.h"

class ResourceLoadHelper : public TransformObject {
public:
    static constexpr uint8_t FLAG_LOADED = 0x1;

    ResourceLoadHelper();
    ~ResourceLoadHelper() override;

    // ---- BaseObject
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseObject::SaveState;
    const char* getObjTypeName() override { return "ResourceLoadHelper"; }
    BaseObject* DynamicCast(uint32_t type) override;

    // True when any mesh started a load (false in the editor build and without linked objects;
    // the loaded flag is set either way outside the editor build).
    bool loadResources();
    bool unloadResources();
    bool forceUnloadResources();
    bool IsLoaded() const { return (m_flags & FLAG_LOADED) != 0; }

    static BaseObject* createNew();
    // Declares the script class "ResourceLoadHelper" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    // Runs the step on every linked mesh and every mesh child of every linked placement; true when
    // any step answered true.
    template <class Step>
    bool ForEachMesh(Step step);
    void SetLoaded(bool on) { m_flags = on ? uint8_t(m_flags | FLAG_LOADED) : uint8_t(m_flags & ~FLAG_LOADED); }
    static void SetLoadedProperty(void* object, const bool* value);
    static bool GetLoadedProperty(void* object);

    uint8_t m_flags = FLAG_LOADED;
};
