// The GUI texture list ("gui\textures.xml") and the memory classes that decide, at fixed points of
// the game flow, which listed textures are loaded:
//
//   <texture_list>
//     <texture file_name="logo" memory_class="boot"/>          gui\textures\logo.dds
//   </texture_list>
//
// Every listed texture whose file exists is registered by name at start-up without being loaded;
// memory events then release and load textures by their classes (releases before loads).
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/FileObject.h"
#include "files/XMLFileObject.h"
#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiElement.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"

namespace {

constexpr const char* kTextureList = "gui\\textures.xml";
constexpr uint32_t kDdsHeaderSize = 128;
// Offsets count from the start of the file: the four-byte mark and two 32-bit words come first, 4
// + 4 + 4 = 12, so the height sits at 12 and the width at 16.
constexpr uint32_t kDdsHeightOffset = 12;
constexpr uint32_t kDdsWidthOffset = 16;
// Marks an entry whose memory_class attribute has not been seen.
constexpr uint32_t kUnsetClass = 0xFFFFFFFFu;
constexpr size_t kPathSize = 260;

constexpr uint32_t KEY_FILE_NAME = GuiKey("file_name");
constexpr uint32_t KEY_MEMORY_CLASS = GuiKey("memory_class");
constexpr uint32_t KEY_PLATFORM = GuiKey("platform");

// The texture's size from its DDS header; false for a file that is not a texture (too short, no
// "DDS " mark, a zero size).
bool ReadHeader(const char* name, float& inv_width, float& inv_height)
{
    char path[kPathSize];
    std::snprintf(path, sizeof path, "gui\\textures\\%s.dds", name);
    // The inner block destroys the FileObject before the lock is given back, so opening, reading
    // and closing all happen under it.
    FileObject::Lock(true);
    uint8_t header[kDdsHeaderSize] = {};
    int read = 0;
    {
        FileObject file(path, FOM_READ);
        if (file.IsValid()) read = file.Read(header, kDdsHeaderSize);
    }
    FileObject::Lock(false);
    // A file that did not open leaves `read` at 0 and fails here just as a short one does.
    if (read != int(kDdsHeaderSize) || std::memcmp(header, "DDS ", 4) != 0) return false;
    const uint32_t height = tvk::LoadLE32(header + kDdsHeightOffset);
    const uint32_t width = tvk::LoadLE32(header + kDdsWidthOffset);
    // Zero sizes must go before the divisions below; a 512 by 256 texture gives 0.001953125 and
    // 0.00390625.
    if (width == 0 || height == 0) return false;
    inv_width = 1.0f / float(width);
    inv_height = 1.0f / float(height);
    return true;
}

}  // namespace

// Fills `m_textures`, the list the other texture methods search. A bad entry is logged and skipped
// and the loop goes on; a document without the expected root name adds nothing.
void Gui::LoadTexturesXml()
{
    XMLFileObject file(kTextureList, false);
    XMLClass* xml = file.GetXML();
    if (!xml || !xml->GetName() || std::strcmp(xml->GetName(), "texture_list") != 0) return;
    for (XMLElement* e = xml->GetFirstElement(); e; e = e->GetNextElement()) {
        if (!e->GetName() || std::strcmp(e->GetName(), "texture") != 0 || !e->GetFirstAttribute()) continue;
        const char* file_name = nullptr;
        uint32_t memory_class = kUnsetClass;
        // Once a memory class fails to parse, `valid` stays false and the whole entry is refused.
        bool platform = true, valid = true;
        for (XMLAttribute* a = e->GetFirstAttribute(); a; a = a->GetNextAttribute()) {
            if (!a->GetName()) continue;
            const uint32_t key = CRC32NoCase(a->GetName());
            if (key == KEY_FILE_NAME) file_name = a->GetValue();
            else if (key == KEY_MEMORY_CLASS) valid = guiParseMemoryClass(a->GetValue(), memory_class) && valid;
            else if (key == KEY_PLATFORM) platform = guiParsePlatform(a->GetValue());
        }
        if (!valid || !file_name || memory_class == kUnsetClass) {
            LOG("textures.xml: Syntax error.");
            continue;
        }
        // Tested after the syntax, so a faulty entry for another platform is still logged, but
        // before the duplicate test, so a skipped entry does not claim its name.
        if (!platform) continue;
        char name[kPathSize] = {};
        tvk::CopyTruncated(name, sizeof name, file_name);
        NormalizePath(name);
        // The first entry keeps the name. Names are compared through a hash that ignores case, so
        // "Logo" after "logo" counts as a duplicate.
        if (GetTexture(name)) {
            LOG("textures.xml: Texture %s defined more than once.", name);
            continue;
        }
        float inv_width = 1.0f, inv_height = 1.0f;
        if (!ReadHeader(file_name, inv_width, inv_height)) {
            LOG("textures.xml: Texture %s is missing.", file_name);
            continue;
        }
        // The null pointer means "known but not loaded", the state that ReloadTexture and the
        // memory events look for.
        m_textures.push_back(
            std::make_unique<GUI_TEXTURE>(name, CRC32NoCase(name), nullptr, memory_class, inv_width, inv_height));
    }
}

// Normalises the name as the list loader does and compares hashes only, not text. Null means an
// unknown name; a record that is found may still have no texture loaded. Records are held by
// unique_ptr, so the returned pointer survives growth of the list.
GUI_TEXTURE* Gui::GetTexture(const char* name) const
{
    if (!name) return nullptr;
    char normal[kPathSize] = {};
    tvk::CopyTruncated(normal, sizeof normal, name);
    NormalizePath(normal);
    const uint32_t key = CRC32NoCase(normal);
    for (const auto& texture : m_textures)
        if (texture->name_hash == key) return texture.get();
    return nullptr;
}

// Only the canvas texture goes; the record keeps its name, class and inverse size, so
// ReloadTexture can bring it back.
bool Gui::ForgetTexture(const char* name)
{
    GUI_TEXTURE* texture = GetTexture(name);
    if (!texture) return false;
    m_canvas->DestroyTexture(texture->texture);
    texture->texture = nullptr;
    return true;
}

bool Gui::ReloadTexture(const char* name, bool async, uint32_t load_group)
{
    GUI_TEXTURE* texture = GetTexture(name);
    if (!texture) return false;
    // An already loaded texture counts as success and is not loaded twice. After a failed load the
    // pointer stays null, so a later call tries again.
    if (texture->texture) return true;
    char path[kPathSize];
    std::snprintf(path, sizeof path, "gui\\textures\\%s.dds", name);
    texture->texture = m_canvas->LoadTexture(path, async, load_group);
    return texture->texture != nullptr;
}

// Gives the verdict for one class mask at one event: 1 loads, -1 releases, 0 leaves the resource
// as it is. ApplyMemoryEvent uses it for textures and skeletal animations alike.
int32_t Gui::DecideResourceForgetReload(uint32_t event, uint32_t c)
{
    // A class with the wanted bit is loaded, or released if it is also manual. Without that bit,
    // only the loading screen class is left alone. So a class of just GUI_MEM_INGAME_SG gives -1
    // at event 5 and 1 at event 6.
    const auto in_game = [c](uint32_t kind) { return (c & kind) ? ((c & GUI_MEM_MANUAL) ? -1 : 1) : ((c & GUI_MEM_LOADING_SCREEN) ? 0 : -1); };
    switch (event) {
    case 1: return (c & GUI_MEM_BOOT) ? 1 : 0;
    case 2: return (c & GUI_MEM_BOOT) ? -1 : 0;
    case 3: return (c & GUI_MEM_MAIN_MENU) ? 1 : 0;
    // Loads both in-game kinds and releases nothing; events 5 and 6 later drop the kind that is
    // not wanted.
    case 4: return ((c & (GUI_MEM_INGAME_ST | GUI_MEM_INGAME_SG)) && !(c & GUI_MEM_MANUAL)) ? 1 : 0;
    case 5: return in_game(GUI_MEM_INGAME_ST);
    case 6: return in_game(GUI_MEM_INGAME_SG);
    case 7: return (c & GUI_MEM_MAIN_MENU) ? 1 : -1;
    case 9: return (c & GUI_MEM_MANUAL) ? -1 : 0;
    default: return 0;
    }
}

void Gui::UpdateResources(uint32_t event)
{
    // A texture is released or loaded only where the frame draws from the list: events of other
    // threads (loading tasks, the world's destruction) wait for the next frame.
    CallOnMainThread([this, event] { ApplyMemoryEvent(event); });
}

// Runs the call at once on the main thread, or while no main thread id is set; otherwise it waits
// in the queue for RunQueuedCalls. Captured data must therefore stay valid until then.
void Gui::CallOnMainThread(std::function<void()> call)
{
    if (MTL::GetMainThreadId() != 0 && !MTL::IsMainThread()) {
        std::lock_guard<std::mutex> lock(m_event_lock);
        m_queued_calls.push_back(std::move(call));
        return;
    }
    call();
}

void Gui::RunQueuedCalls()
{
    // The queue is swapped out under the lock and run without it, in the order queued. Holding the
    // mutex while running would block other threads that queue calls and deadlock a call that
    // takes the same lock.
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(m_event_lock);
        calls.swap(m_queued_calls);
    }
    for (const auto& call : calls) call();
}

namespace {

// Every page animation that names a skeletal file, in page-list order.
template <class Visit>
void ForEachSkeletalAnimation(Gui& gui, Visit visit)
{
    for (int32_t i = 0; i < gui.GetPageCount(); ++i)
        for (const auto& animation : gui.GetPage(i)->GetAnimationArray())
            if (animation->IsASAnimation()) visit(*animation);
}

}  // namespace

void Gui::ApplyMemoryEvent(uint32_t event)
{
    for (const auto& texture : m_textures)
        if (texture->texture && DecideResourceForgetReload(event, texture->memory_class) < 0)
            ForgetTexture(texture->name.get());
    // Every release comes before any load, the skeletal files of GUI animations included.
    ForEachSkeletalAnimation(*this, [event](GuiAnimation& animation) {
        if (!animation.GetAnimation().isNull() && DecideResourceForgetReload(event, animation.GetMemoryClass()) < 0)
            animation.Forget();
    });
    // Only the textures of the two in-game events load asynchronously; animations reload through a
    // call without that choice.
    const bool async = event == 5 || event == 6;
    for (const auto& texture : m_textures)
        if (!texture->texture && DecideResourceForgetReload(event, texture->memory_class) > 0)
            ReloadTexture(texture->name.get(), async, 0);
    ForEachSkeletalAnimation(*this, [event](GuiAnimation& animation) {
        if (animation.GetAnimation().isNull() && DecideResourceForgetReload(event, animation.GetMemoryClass()) > 0)
            animation.Reload();
    });
    m_last_memory_event = event;
}

