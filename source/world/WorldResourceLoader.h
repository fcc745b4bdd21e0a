// WorldResourceLoader.h: the single-player map list and the level scripts' loading in advance
// (`WorldResourceLoader`, script global "loader").
//
// The map list comes from "maps\maplist.def": every section named "map" (any case) with the
// commands "title" (string), "file" (string, the level's path without ".qew"; '/' is stored as
// '\') and "id" (int, 0 when absent) is one entry, in file order; a section without a title or a
// file adds nothing, other sections and commands are ignored. Titles and files are looked up by
// index; an index outside the list answers null (nil in scripts).
//
// Level scripts ask the loader to load resources before play (sounds, particles, animations,
// materials, meshes, textures, talk files), so that nothing is read from disk mid-level. Each
// request reaches its subsystem through `tvk::ResourceLoaderSeam`, which the game core installs
// (core/ResourceLoaderLinks.h: sounds, and the other kinds as their subsystems land); with none
// installed a request loads nothing. Textures load through the texture manager.
//
// One instance exists from the game core's construction to its destruction (`InitResourceLoader`,
// `DestroyResourceLoader`). Main thread (the map list is read on the post-initialisation task
// while the main thread leaves it alone).
#pragma once

#include <string>

#include "foundation/SimpleList.h"
#include "base/Types.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class luaParams;

struct MapListEntry {
    char* title = nullptr;  // owned copy
    char* file = nullptr;   // owned copy, '\' separators, no extension
    int32_t id = 0;
};

namespace tvk {

// The subsystems that load resources for the world resource loader.
class ResourceLoaderSeam {
public:
    virtual ~ResourceLoaderSeam() = default;

    // Particle definitions (none while the particle teardown runs).
    virtual void LoadParticle(const char*) {}
    // A sound of the level (temporary: released with the level) in a category; once per name.
    virtual void LoadSound(const char*, uint32_t /*category*/, bool /*async*/) {}
    // A sound kept for the whole game; once per name.
    virtual void LoadGlobalSound(const char*, uint32_t /*category*/) {}
    virtual void DestroySound(const char*) {}
    // The sound controller's id of a category name; 0 when it has none.
    virtual uint32_t GetCategoryId(const char*) { return 0; }
    // A talk file (already turned into its file name), with or without its audio.
    virtual void LoadTalkSystem(const char*, bool /*audio*/, bool /*async*/) {}
    virtual bool IsTalkSystemLoaded(const char*) { return false; }
    // Loaded into the manager's cache only (synchronously in the editor).
    virtual void LoadAnimation(const char*, bool /*sync*/) {}
    virtual void LoadMaterial(const char*, bool /*sync*/) {}
    virtual void LoadMesh(const char*, bool /*sync*/) {}

    static void Install(ResourceLoaderSeam* seam) { s_installed = seam; }
    static ResourceLoaderSeam* Installed() { return s_installed; }

private:
    inline static ResourceLoaderSeam* s_installed = nullptr;
};

}  // namespace tvk

class WorldResourceLoader : public scClass, public tvk::ScriptTracked {
public:
    static constexpr const char* MAP_LIST_FILE = "maps\\maplist.def";
    static constexpr const char* SCRIPT_GLOBAL = "loader";
    // The sound category "Effect", used when none is named.
    static constexpr uint32_t DEFAULT_SOUND_CATEGORY = 8;

    // The script class "WorldResourceLoader" with its global "loader".
    static void DeclareScriptClass();

    static void InitResourceLoader();
    static void DestroyResourceLoader();
    static WorldResourceLoader* GetInstance() { return s_instance; }

    ~WorldResourceLoader() override;

    // ---- The map list
    // Reads the map list file (appending to the list); false when it cannot be read.
    bool LoadMapList();
    // Takes ownership of the entry's strings.
    void AddMapListEntry(const MapListEntry& entry);
    int32_t GetMapCount() const { return m_maps.GetCount(); }
    // Null for an index outside the list.
    const char* GetMapTitle(int32_t index) const;
    const char* GetMapFileName(int32_t index) const;
    // The title of the first entry whose file equals the path (any separators, any case).
    const char* GetMapTitleFromFileName(const char* path) const;
    // Logs every entry whose level file does not exist.
    void CheckMapList() const;

    // ---- Loading in advance
    void LoadParticle(const char* name);
    void LoadSound(const char* name, uint32_t category);
    void LoadSoundAsync(const char* name, uint32_t category);
    void LoadGlobalSound(const char* name, uint32_t category);
    void DestroySound(const char* name);
    void LoadTalkSystem(const char* name, bool audio);
    void LoadTalkSystemAsync(const char* name);
    bool IsTalkSystemLoaded(const char* name);
    void LoadAnimation(const char* name);
    void LoadMaterial(const char* name);
    void LoadMesh(const char* name);
    void LoadTexture(const char* name);

    // The talk file of a name: a name ending in ".qts" as it is, else "sounds\voices\" + name
    // (without a leading separator of its own) + ".qts", normalised.
    static std::string TalkFileName(const char* name);

    // Console hints printed when a level uses what it did not load in advance.
    static void PrintLoadSoundConsoleMessage(const char* name);
    static void PrintLoadParticleConsoleMessage(const char* name);
    static void PrintLoadAnimationConsoleMessage(const char* name);
    static void PrintLoadMaterialConsoleMessage(const char* name);
    static void PrintDestroySoundConsoleMessage(const char* name);
    static void PrintDestroyGlobalSoundConsoleMessage(const char* name);

private:
    WorldResourceLoader();
    void PublishScriptGlobal(bool publish);

    SimpleListDynamic<MapListEntry, 4, 0> m_maps;

    static WorldResourceLoader* s_instance;
};
