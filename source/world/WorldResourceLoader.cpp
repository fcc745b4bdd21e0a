/*
 * Keeps a list of maps read from a definition file and turns requests to load resources early into
 * calls on the installed loader seam or, for textures, on the texture manager. A script call
 * enters through a handler in loader_script, which checks and reads the arguments and then calls
 * the member of the same name; that member may filter or rewrite the resource name before
 * forwarding it. The single instance publishes itself as a script global when constructed and
 * withdraws it when destroyed. Requests leave no state here: only the map entries, whose strings
 * the instance owns, and the instance pointer persist.
 */
#include "world/WorldResourceLoader.h"

#include <cstring>
#include <strings.h>

#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/TextureManager.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/baseString.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"
#include "world/WorldSeam.h"

WorldResourceLoader* WorldResourceLoader::s_instance = nullptr;

namespace {

constexpr const char* kTalkExtension = ".qts";
constexpr const char* kTalkFolder = "sounds\\voices";
// Passed for every global sound a script loads, as that script method reads no category argument.
// It has the same value as DEFAULT_SOUND_CATEGORY but is a separate constant, so changing one
// leaves the other alone.
constexpr uint32_t kGlobalSoundCategory = 8;
// The level of a texture loaded for the level.
constexpr uint32_t kLevelTextureLevel = 2;
// The longest title and file a map-list command gives.
constexpr int kMapTextSize = 260;

// Looked up again at each request, so a seam installed or replaced later takes effect at once.
// Null means none is installed, which callers have to check.
tvk::ResourceLoaderSeam* Loaders() { return tvk::ResourceLoaderSeam::Installed(); }

// The copy comes from new[], so its owner must release it with delete[], as the loader's
// destructor does. The text must not be null.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    // One extra char holds the terminator, which the memcpy of length + 1 brings along.
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The size test comes first because a text shorter than the suffix would put the start pointer
    // before the buffer. For "a.QTS" and ".qts" the sizes are 5 and 4, so the comparison starts at
    // offset 1 and matches.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

void PrintLines(std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) tvk::GameFlowSeam::Get().ConsolePrint(line.c_str());
}

// Builds a hint that ends in a line ready to paste into a map script: the name "a.wav" with the
// call "LoadSound" gives loader.LoadSound("a.wav"); after the prefix. The word "loader" is spelled
// out here, so it has to follow SCRIPT_GLOBAL if that changes, and the call must be a method name
// registered in DeclareScriptClass.
void PrintHint(const char* name, const char* what, const char* call)
{
    const std::string text = GetSafeString(name);
    PrintLines({">>><<<", "#050" + text + ":", what, "If you want to preload this file, insert this line into map script:",
                std::string("#050loader.") + call + "(\"" + text + "\");", ">>><<<"});
}

}  // namespace

// ---- Life ---------------------------------------------------------------------------------------

WorldResourceLoader::WorldResourceLoader() { PublishScriptGlobal(true); }

WorldResourceLoader::~WorldResourceLoader()
{
    // The global goes first, so that scripts can no longer reach the loader through it while its
    // strings are being freed.
    PublishScriptGlobal(false);
    for (MapListEntry& entry : m_maps) {
        // Entries are plain structs without a destructor, so freeing the list alone would leak
        // both strings.
        delete[] entry.title;
        delete[] entry.file;
    }
    m_maps.Free();
}

void WorldResourceLoader::InitResourceLoader()
{
    // A second call keeps the existing instance and its map list. The constructor publishes the
    // script global, so the script manager has to exist by now for that to happen.
    if (!s_instance) s_instance = new WorldResourceLoader();
}

void WorldResourceLoader::DestroyResourceLoader()
{
    delete s_instance;
    // Clearing the pointer lets InitResourceLoader create a new instance later and makes a
    // repeated destroy harmless, since deleting null does nothing.
    s_instance = nullptr;
}

void WorldResourceLoader::PublishScriptGlobal(bool publish)
{
    // A null object sets the global to nil.
    luaScriptManager* scripts = luaScriptManager::getInstance();
    if (scripts) ScriptBinding<WorldResourceLoader>::PublishGlobalProtected(scripts->getLuaState(), publish ? this : nullptr);
}

// ---- The map list -------------------------------------------------------------------------------

bool WorldResourceLoader::LoadMapList()
{
    // The flag is shared by all file objects, so it is switched off just while the list file is
    // opened and then put back to its previous value, before the validity test can return.
    const bool damaged_disc = FileObject::s_damaged_disc_handling;
    FileObject::s_damaged_disc_handling = false;
    DefFileObject list(MAP_LIST_FILE, false);
    FileObject::s_damaged_disc_handling = damaged_disc;
    if (!list.IsValid()) return false;
    // The next section is opened in the loop's step, so the continue statements below still move
    // on instead of testing the same section again.
    for (bool section = list.OpenNextSection(); section; section = list.OpenNextSection()) {
        if (strcasecmp(GetSafeString(list.GetSectionName()), "map") != 0) continue;
        // These are declared inside the loop, so a section missing a command cannot inherit the
        // title, file or id of the one before.
        char title[kMapTextSize] = {};
        char file[kMapTextSize] = {};
        int32_t id = 0;
        bool has_title = false;
        bool has_file = false;
        while (list.OpenNextCommand()) {
            const char* command = GetSafeString(list.GetCommandName());
            // When a command is repeated in a section the last one counts, and an empty or
            // unreadable value clears the flag again, so the section is then skipped.
            if (strcasecmp(command, "title") == 0) has_title = list.GetCommandParam(DFO_STRING, 0, title) && title[0];
            else if (strcasecmp(command, "file") == 0) has_file = list.GetCommandParam(DFO_STRING, 0, file) && file[0];
            else if (strcasecmp(command, "id") == 0 && !list.GetCommandParam(DFO_INT, 0, id)) id = 0;
        }
        if (!has_title || !has_file) continue;
        // Storing one separator form means GetMapTitleFromFileName has to convert only the path it
        // is asked about.
        for (char* c = file; *c; ++c)
            if (*c == '/') *c = '\\';
        // The local buffers end with this iteration, so the entry gets heap copies, which the list
        // then owns.
        AddMapListEntry(MapListEntry{CopyText(title), CopyText(file), id});
    }
    return true;
}

void WorldResourceLoader::AddMapListEntry(const MapListEntry& entry) { m_maps.Add(entry); }

// The returned pointer belongs to the list: it stays valid until the loader is destroyed and must
// not be freed by the caller. With 3 entries, indexes 0 to 2 give a title and -1 or 3 gives null.
const char* WorldResourceLoader::GetMapTitle(int32_t index) const
{
    return index >= 0 && index < m_maps.GetCount() ? m_maps[index].title : nullptr;
}

const char* WorldResourceLoader::GetMapFileName(int32_t index) const
{
    return index >= 0 && index < m_maps.GetCount() ? m_maps[index].file : nullptr;
}

// Entries are compared without extension, so "maps/a" finds the stored "maps\a" but "maps/a.qew"
// does not. Two entries with the same file yield the earlier one's title.
const char* WorldResourceLoader::GetMapTitleFromFileName(const char* path) const
{
    if (!path) return nullptr;
    std::string wanted = path;
    for (char& c : wanted)
        if (c == '/') c = '\\';
    for (const MapListEntry& entry : m_maps)
        if (strcasecmp(entry.file, wanted.c_str()) == 0) return entry.title;
    return nullptr;
}

void WorldResourceLoader::CheckMapList() const
{
    for (const MapListEntry& entry : m_maps) {
        // Stored files carry no extension, so it is added for the disk check. Missing files are
        // only logged; their entries stay in the list.
        const std::string path = std::string(entry.file) + ".qew";
        if (!FileObject::FileExists(path.c_str(), 0, 0)) LOG("WorldResourceLoader::CheckMapList : file %s does not exist", path.c_str());
    }
}

// ---- Loading in advance -------------------------------------------------------------------------

std::string WorldResourceLoader::TalkFileName(const char* name)
{
    std::string text = GetSafeString(name);
    // A name that already has the extension is returned untouched, without the folder or any
    // normalising.
    if (EndsWithNoCase(text, kTalkExtension)) return text;
    // A leading separator in the name serves as the one after the folder, so "\intro" and "intro"
    // both become "sounds\voices\intro.qts".
    const bool rooted = !text.empty() && (text[0] == '\\' || text[0] == '/');
    std::string path = std::string(kTalkFolder) + (rooted ? "" : "\\") + text + kTalkExtension;
    NormalizePath(path.data());
    // NormalizePath edits the characters in place without the string knowing, so the size is cut
    // back to the new terminator in case the text became shorter.
    path.resize(std::strlen(path.c_str()));
    return path;
}

void WorldResourceLoader::LoadParticle(const char* name)
{
    if (auto* loaders = Loaders()) loaders->LoadParticle(name);
}

void WorldResourceLoader::LoadSound(const char* name, uint32_t category)
{
    // Null and empty names are dropped here, as in the other sound calls, so the seam never
    // receives them from this class.
    if (name && name[0] && Loaders()) Loaders()->LoadSound(name, category, false);
}

void WorldResourceLoader::LoadSoundAsync(const char* name, uint32_t category)
{
    if (name && name[0] && Loaders()) Loaders()->LoadSound(name, category, true);
}

void WorldResourceLoader::LoadGlobalSound(const char* name, uint32_t category)
{
    if (name && name[0] && Loaders()) Loaders()->LoadGlobalSound(name, category);
}

void WorldResourceLoader::DestroySound(const char* name)
{
    if (name && name[0] && Loaders()) Loaders()->DestroySound(name);
}

void WorldResourceLoader::LoadTalkSystem(const char* name, bool audio)
{
    // The file name is a temporary that lives only until this call returns, so a seam that loads
    // later has to copy the text.
    if (auto* loaders = Loaders()) loaders->LoadTalkSystem(TalkFileName(name).c_str(), audio, false);
}

// The asynchronous form offers no choice about audio: it always asks for it.
void WorldResourceLoader::LoadTalkSystemAsync(const char* name)
{
    if (auto* loaders = Loaders()) loaders->LoadTalkSystem(TalkFileName(name).c_str(), true, true);
}

bool WorldResourceLoader::IsTalkSystemLoaded(const char* name)
{
    // The name goes through the same conversion as in the load calls, so asking with the name used
    // for loading refers to the same file.
    return name && Loaders() && Loaders()->IsTalkSystemLoaded(TalkFileName(name).c_str());
}

void WorldResourceLoader::LoadAnimation(const char* name)
{
    // The editor flag is passed as the sync argument: the editor waits for the load, while the
    // game lets it run asynchronously. Materials and meshes do the same.
    if (auto* loaders = Loaders()) loaders->LoadAnimation(name, g_is_editor_version);
}

void WorldResourceLoader::LoadMaterial(const char* name)
{
    if (auto* loaders = Loaders()) loaders->LoadMaterial(name, g_is_editor_version);
}

void WorldResourceLoader::LoadMesh(const char* name)
{
    if (auto* loaders = Loaders()) loaders->LoadMesh(name, g_is_editor_version);
}

void WorldResourceLoader::LoadTexture(const char* name)
{
    // Textures bypass the loader seam, so they load even when none is installed, as long as the
    // texture manager exists.
    if (TextureManager* textures = TextureManager::getInstance()) textures->load(name, kLevelTextureLevel, false);
}

// ---- Console hints ------------------------------------------------------------------------------

void WorldResourceLoader::PrintLoadSoundConsoleMessage(const char* name)
{
    PrintHint(name, "Wave file is not preloaded, so it cannot be played.", "LoadSound");
}

void WorldResourceLoader::PrintLoadParticleConsoleMessage(const char* name)
{
    PrintHint(name, "Particle file is not preloaded, so it cannot be used.", "LoadParticle");
}

void WorldResourceLoader::PrintLoadAnimationConsoleMessage(const char* name)
{
    PrintHint(name, "Animation file is not preloaded, so it cannot be used.", "LoadAnimation");
}

void WorldResourceLoader::PrintLoadMaterialConsoleMessage(const char* name)
{
    PrintHint(name, "Material file is not preloaded, so it cannot be used.", "LoadMaterial");
}

// Printed without the script line that PrintHint adds, since this reports a failed destroy, not a
// missing preload.
void WorldResourceLoader::PrintDestroySoundConsoleMessage(const char* name)
{
    PrintLines({">>><<<", "#050" + std::string(GetSafeString(name)) + ":", "Sound file is not preloaded, so it cannot be destroyed."});
}

void WorldResourceLoader::PrintDestroyGlobalSoundConsoleMessage(const char* name)
{
    PrintLines({">>><<<", "#050" + std::string(GetSafeString(name)) + ":", "Sound file is global sound, so it cannot be destroyed."});
}

// ---- The script class ---------------------------------------------------------------------------

namespace loader_script {
namespace {

// Reads the first script argument for the handlers that need a string there, reporting a wrong
// type with the handler's own message before the value is read.
const char* StringArgument(luaParams& params, const char* message)
{
    if (!params.IsString(1)) params.Error(message);
    return params.GetString(1);
}

// The category of a sound request: the sound controller's id of a second string argument (the
// category "Effect" when it has none), else "Effect" with a console hint.
uint32_t SoundCategory(luaParams& params, const char* method, const char* name)
{
    if (params.GetArgCount() >= 2 && params.IsString(2)) {
        tvk::ResourceLoaderSeam* loaders = Loaders();
        // Zero stands both for an unknown category and for no installed seam; either way the
        // default, 8, is returned without a hint. The hint below appears only when the argument is
        // absent or not a string.
        const uint32_t id = loaders ? loaders->GetCategoryId(params.GetString(2)) : 0;
        return id ? id : WorldResourceLoader::DEFAULT_SOUND_CATEGORY;
    }
    const std::string hint = std::string("WorldResourceLoader:") + method + "(" + name +
                             "): Second parameter (sound category name) missing, default 'Effect' was used!";
    tvk::GameFlowSeam::Get().ConsolePrint(hint.c_str());
    return WorldResourceLoader::DEFAULT_SOUND_CATEGORY;
}

void LoadParticle(WorldResourceLoader& self, luaParams& params)
{
    self.LoadParticle(StringArgument(params, "WorldResourceLoader::LoadParticle: Wrong parameter! Expected string!"));
}

void LoadSound(WorldResourceLoader& self, luaParams& params)
{
    // The name is read before the category because SoundCategory puts it into its hint.
    const char* name = StringArgument(params, "WorldResourceLoader::LoadSound: Wrong parameter! Expected string!");
    self.LoadSound(name, SoundCategory(params, "LoadSound", name));
}

void LoadSoundAsync(WorldResourceLoader& self, luaParams& params)
{
    const char* name = StringArgument(params, "WorldResourceLoader::LoadSoundAsync: Wrong parameter! Expected string!");
    self.LoadSoundAsync(name, SoundCategory(params, "LoadSoundAsync", name));
}

void DestroySound(WorldResourceLoader& self, luaParams& params)
{
    self.DestroySound(StringArgument(params, "WorldResourceLoader::DestroySound: Wrong parameter! Expected string!"));
}

void LoadAnimation(WorldResourceLoader& self, luaParams& params)
{
    self.LoadAnimation(StringArgument(params, "WorldResourceLoader::LoadAnimation: Wrong parameter! Expected string!"));
}

void LoadTalkSystem(WorldResourceLoader& self, luaParams& params)
{
    // This handler insists on exactly two arguments, so leaving out the audio flag is an error and
    // not a default.
    if (params.GetArgCount() != 2 || !params.IsString(1) || !params.IsBoolean(2))
        params.Error("WorldResourceLoader::LoadTalkSystem: Wrong parameter! Expected string and boolean!");
    self.LoadTalkSystem(params.GetString(1), params.GetBool(2));
}

void LoadTalkSystemAsync(WorldResourceLoader& self, luaParams& params)
{
    self.LoadTalkSystemAsync(
        StringArgument(params, "WorldResourceLoader::LoadTalkSystemAsync: Wrong parameter! Expected string!"));
}

void IsTalkSystemLoaded(WorldResourceLoader& self, luaParams& params)
{
    params.PushBool(self.IsTalkSystemLoaded(
        StringArgument(params, "WorldResourceLoader::IsTalkSystemLoaded: Wrong parameter! Expected string!")));
}

void LoadMaterial(WorldResourceLoader& self, luaParams& params)
{
    self.LoadMaterial(StringArgument(params, "WorldResourceLoader::LoadMaterial: Wrong parameter! Expected string!"));
}

void LoadMesh(WorldResourceLoader& self, luaParams& params)
{
    self.LoadMesh(StringArgument(params, "WorldResourceLoader::LoadMesh: Wrong parameter! Expected string!"));
}

void LoadTexture(WorldResourceLoader& self, luaParams& params)
{
    self.LoadTexture(StringArgument(params, "WorldResourceLoader::LoadTexture: Wrong parameter! Expected string!"));
}

void GetMapCount(WorldResourceLoader& self, luaParams& params) { params.PushInt(self.GetMapCount()); }

void GetMapTitle(WorldResourceLoader& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("WorldResourceLoader::GetMapTitle: Wrong parameter! Expected number!");
    int32_t index = 0;
    // A number that GetIndex rejects gives null, the same answer GetMapTitle has for an index
    // outside the list, so scripts need to test for just one result.
    params.PushString(params.GetIndex(1, index) ? self.GetMapTitle(index) : nullptr);
}

void GetMapFileName(WorldResourceLoader& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("WorldResourceLoader::GetMapFileName: Wrong parameter! Expected number!");
    int32_t index = 0;
    params.PushString(params.GetIndex(1, index) ? self.GetMapFileName(index) : nullptr);
}

void LoadGlobalSound(WorldResourceLoader& self, luaParams& params)
{
    self.LoadGlobalSound(
        StringArgument(params, "WorldResourceLoader::LoadGlobalSound: Wrong parameter! Expected string!"),
        kGlobalSoundCategory);
}

}  // namespace
}  // namespace loader_script

// Ties the method names scripts use to the handlers above. The strings are the script interface:
// renaming one breaks level scripts that call it and the lines suggested by the console hints.
// This declares the global's name, while PublishScriptGlobal sets the object behind it.
void WorldResourceLoader::DeclareScriptClass()
{
    ScriptBinding<WorldResourceLoader>::Register("WorldResourceLoader")
        .DeclareGlobal(SCRIPT_GLOBAL)
        .DeclareMethod("LoadParticle", &loader_script::LoadParticle)
        .DeclareMethod("LoadSound", &loader_script::LoadSound)
        .DeclareMethod("LoadSoundAsync", &loader_script::LoadSoundAsync)
        .DeclareMethod("DestroySound", &loader_script::DestroySound)
        .DeclareMethod("LoadAnimation", &loader_script::LoadAnimation)
        .DeclareMethod("LoadTalkSystem", &loader_script::LoadTalkSystem)
        .DeclareMethod("LoadTalkSystemAsync", &loader_script::LoadTalkSystemAsync)
        .DeclareMethod("IsTalkSystemLoaded", &loader_script::IsTalkSystemLoaded)
        .DeclareMethod("LoadMaterial", &loader_script::LoadMaterial)
        .DeclareMethod("LoadMesh", &loader_script::LoadMesh)
        .DeclareMethod("LoadTexture", &loader_script::LoadTexture)
        .DeclareMethod("GetMapCount", &loader_script::GetMapCount)
        .DeclareMethod("GetMapTitle", &loader_script::GetMapTitle)
        .DeclareMethod("GetMapFileName", &loader_script::GetMapFileName)
        .DeclareMethod("LoadGlobalSound", &loader_script::LoadGlobalSound);
}
