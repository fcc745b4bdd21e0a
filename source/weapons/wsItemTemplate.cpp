// wsItemTemplate: the registry of item templates and the loading of one template.
#include "weapons/wsItemTemplate.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Log.h"
#include "files/StreamManager.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "scene/Camera.h"
#include "actors/Actor.h"
#include "weapons/wsItem.h"

// Keeps loaded item templates in one global list and a separate table that maps an XML root name
// to the function making the matching template class. CreateTemplate normalises the path, looks in
// the list, and only on a miss parses the file, picks a creator by its root and lets the new
// template load itself. The list owns what it holds, so pointers handed out last until Remove or
// DestroyAll. Creators must be registered before a file with their root is loaded.
SimpleListDynamic<wsItemTemplate*, 4, 0> wsItemTemplate::s_item_template_list;

namespace {

struct CreatorEntry {
    std::string root;
    wsItemTemplate::Creator create;
};

std::vector<CreatorEntry>& Creators()
{
    // Built on the first call, so the table exists whenever RegisterCreator first asks for it,
    // whatever the order of static initialisation.
    static std::vector<CreatorEntry> creators = [] {
        std::vector<CreatorEntry> table;
        for (const tvk::ItemTemplateCreator& row : tvk::GetDefaultItemTemplateCreators())
            table.push_back({row.root, row.create});
        return table;
    }();
    return creators;
}

// A copy of the path in its normal form, or an empty string when the path is refused. Paths are
// never cut: a cut name would load (or find) another file than the one asked for.
std::string NormalizedItemPath(const char* path)
{
    if (!path) return {};
    const size_t length = strlen(path);
    if (length < wsItemTemplate::kMinPathLength || length > wsItemTemplate::kMaxPathLength) {
        LOG("Item template path refused (%zu characters, %zu to %zu allowed): \"%.64s\"", length,
            wsItemTemplate::kMinPathLength, wsItemTemplate::kMaxPathLength, path);
        return {};
    }
    std::string normal(path);
    NormalizePath(normal.data());
    // Normalising can shorten the text in place; without the resize the string would keep its old
    // size. A 20-character path with one doubled backslash ends at 19.
    normal.resize(strlen(normal.c_str()));
    return normal;
}

int FindIndex(const char* name)
{
    if (!name) return -1;
    const uint32_t crc = CalcStringCRC32(name);
    const auto& list = wsItemTemplate::s_item_template_list;
    for (int i = 0; i < list.GetCount(); ++i) {
        wsItemTemplate* t = list[i];
        // The CRC weeds out nearly all entries cheaply, and strcmp settles collisions. The name is
        // not normalised here, so a caller of Get or Remove must pass the normal form.
        if (t->GetNameCRC() == crc && t->GetName() && strcmp(t->GetName(), name) == 0) return i;
    }
    return -1;
}

int FindIndex(uint32_t crc)
{
    const auto& list = wsItemTemplate::s_item_template_list;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i]->GetNameCRC() == crc) return i;
    return -1;
}

bool RemoveAt(int index)
{
    if (index < 0) return false;
    auto& list = wsItemTemplate::s_item_template_list;
    wsItemTemplate* gone = list[index];
    // Unlinked before it is deleted, so the list holds no dangling pointer while the destructor
    // runs.
    list.RemoveAt(index);
    delete gone;
    return true;
}

}  // namespace

wsItemTemplate::wsItemTemplate() = default;
// Defined here because the unique_ptr members need the full XMLFileObject and wsItem types, which
// the header only declares.
wsItemTemplate::~wsItemTemplate() = default;

wsItemTemplate* wsItemTemplate::CreateInstance() { return new wsItemTemplate(); }

wsItem* wsItemTemplate::CreateItemInternal() { return new wsItem(); }

XMLElement* wsItemTemplate::GetXML() const
{
    // The document is its root element.
    return m_file ? m_file->GetXML() : nullptr;
}

wsItem* wsItemTemplate::CreateItem(BaseObject* owner, bool /*network*/)
{
    XMLElement* root = GetXML();
    if (!root) return nullptr;
    wsItem* item = CreateItemInternal();
    item->SetItemTemplate(this);
    item->Initialize();
    // The owner must be set before GetOwnerActor is asked for it below. Parsing comes last, so
    // values from the file are applied to an item already initialised and bound.
    item->SetOwner(owner);
    Actor* actor = item->GetOwnerActor();
    if (actor && actor->IsLocalPlayerInput() && actor->GetCamera()) item->SetModelFov(actor->GetCamera()->GetFov());
    item->ParseXMLElement(root);
    return item;
}

bool wsItemTemplate::LoadXMLTemplate(XMLFileObject* file)
{
    XMLElement* root = file ? file->GetXML() : nullptr;
    if (!root) return false;
    ParseXMLElement(root);
    // The virtual call gives the prototype the item class of the derived template. Unlike the
    // items of CreateItem, it gets no owner.
    m_prototype.reset(CreateItemInternal());
    m_prototype->SetItemTemplate(this);
    m_prototype->Initialize();
    m_prototype->ParseXMLElement(root);
    const char* name = file->GetFileName() ? file->GetFileName() : "";
    m_name.reset(new char[strlen(name) + 1]);
    strcpy(m_name.get(), name);
    m_name_crc = CalcStringCRC32(m_name.get());
    // Taken as the last step, once nothing can fail any more: on false the caller still owns the
    // file, on true it must let go of it.
    m_file.reset(file);
    return true;
}

wsItemTemplate* wsItemTemplate::CreateTemplate(const char* path)
{
    const std::string normal = NormalizedItemPath(path);
    if (normal.empty()) return nullptr;
    // A known path returns here without touching the file, so two spellings with the same normal
    // form share one template.
    if (wsItemTemplate* known = Get(normal.c_str())) return known;

    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path);
    auto file = std::make_unique<XMLFileObject>(normal.c_str(), false);
    XMLElement* root = file->GetXML();
    if (!root || !root->GetName()) return nullptr;
    Creator create = FindCreator(root->GetName());
    if (!create) return nullptr;

    std::unique_ptr<wsItemTemplate> made(create());
    // A failure here frees both the new template and the file through their unique_ptrs. The list
    // is reached only by a fully loaded template.
    if (!made || !made->LoadXMLTemplate(file.get())) return nullptr;
    file.release();  // the template keeps it
    wsItemTemplate* result = made.release();
    s_item_template_list.Add(result);
    return result;
}

wsItemTemplate* wsItemTemplate::Get(const char* name)
{
    const int index = FindIndex(name);
    return index < 0 ? nullptr : s_item_template_list[index];
}

wsItemTemplate* wsItemTemplate::Get(uint32_t crc)
{
    const int index = FindIndex(crc);
    return index < 0 ? nullptr : s_item_template_list[index];
}

wsItemTemplate* wsItemTemplate::GetTemplate(int index)
{
    return index >= 0 && index < s_item_template_list.GetCount() ? s_item_template_list[index] : nullptr;
}

bool wsItemTemplate::Remove(const char* name) { return RemoveAt(FindIndex(name)); }
bool wsItemTemplate::Remove(uint32_t crc) { return RemoveAt(FindIndex(crc)); }

void wsItemTemplate::DestroyAll() { s_item_template_list.DeleteAll(); }

bool wsItemTemplate::RegisterCreator(const char* root, Creator creator)
{
    if (!root || !creator) return false;
    for (CreatorEntry& entry : Creators()) {
        // Overwritten in place: FindCreator stops at the first match, so a second row for the root
        // would stay hidden behind the old one.
        if (entry.root == root) {
            entry.create = creator;
            return true;
        }
    }
    Creators().push_back({root, creator});
    return true;
}

wsItemTemplate::Creator wsItemTemplate::FindCreator(const char* root)
{
    if (!root) return nullptr;
    for (const CreatorEntry& entry : Creators())
        if (entry.root == root) return entry.create;
    return nullptr;
}

void wsItemTemplate::ResetCreators()
{
    std::vector<CreatorEntry>& table = Creators();
    // Drops added roots and undoes replaced ones; templates already loaded stay in the list.
    table.clear();
    for (const tvk::ItemTemplateCreator& row : tvk::GetDefaultItemTemplateCreators()) table.push_back({row.root, row.create});
}
