// wsItemTemplate.h: item templates, made once from an item XML file and kept in a global registry.
//
// The root element of the XML chooses the template class and so the class of its items: a table
// of creators keyed by root name (compared exactly, case-sensitive) holds one creator per known
// root. "item" (a plain `wsItem`) is built in; each further template class registers its roots
// (the weapon template "weapon", the collectables and stations theirs) in the default table of
// ItemTemplateCreators.cpp or with `RegisterCreator`. A root with no creator yields no template.
//
// A template keeps its parsed file for its whole life and one prototype item, initialised and
// parsed from the file; item spawners copy the prototype (`wsItem::CreateCopyItem`).
//
// Templates are named by their file's normalised path (`NormalizePath`: lower case, '\'
// separators, doubled backslashes collapsed) and found by that name or its CRC-32. The registry
// (`s_item_template_list`) owns its templates in creation order; `DestroyAll` empties it (the
// world's reset). Paths shorter than kMinPathLength or longer than kMaxPathLength characters are
// refused with a log line, never cut.
//
// Main thread (or the map-loading task while the main thread leaves templates alone).
#pragma once

#include <memory>
#include <span>

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "weapons/wsItemType.h"

class BaseObject;
class XMLElement;
class XMLFileObject;
class wsItem;

class wsItemTemplate {
public:
    // A new template of one class, empty (the registry loads it).
    using Creator = wsItemTemplate* (*)();

    // The shortest and longest item path accepted (the original kept 259 characters of a path).
    static constexpr size_t kMinPathLength = 4;
    static constexpr size_t kMaxPathLength = 259;

    wsItemTemplate();
    virtual ~wsItemTemplate();
    wsItemTemplate(const wsItemTemplate&) = delete;
    wsItemTemplate& operator=(const wsItemTemplate&) = delete;

    // ---- Virtual operations, in slot order
    // A new item of the template's class, bound to `owner` and parsed from the file; null when
    // the file or its root is gone. The network flag registers the item for replication in the
    // classes that replicate their items.
    virtual wsItem* CreateItem(BaseObject* owner, bool network);
    virtual ItemType GetItemType() { return ITEM_TYPE_ITEM; }
    // Template-level keys of the root element (none in any class so far).
    virtual void ParseXMLElement(XMLElement* /*root*/) {}
    // A new, unparsed item of the template's class.
    virtual wsItem* CreateItemInternal();

    // ---- The template
    // The root element of the kept file; null without one.
    XMLElement* GetXML() const;
    const char* GetName() const { return m_name.get(); }
    uint32_t GetNameCRC() const { return m_name_crc; }
    wsItem* GetPrototype() const { return m_prototype.get(); }

    // ---- The registry
    // The registered template of the path, or a new one loaded from the file and registered;
    // null when the path is refused, the file does not parse, or its root has no creator.
    static wsItemTemplate* CreateTemplate(const char* path);
    // By name the name CRC is compared first, then the name exactly; by CRC the first template
    // with that name CRC. Null when none matches.
    static wsItemTemplate* Get(const char* name);
    static wsItemTemplate* Get(uint32_t crc);
    // Unlinks the first match (the others keep their order) and deletes it; false when none.
    static bool Remove(const char* name);
    static bool Remove(uint32_t crc);
    static void DestroyAll();
    static int GetTemplateCount() { return s_item_template_list.GetCount(); }
    static wsItemTemplate* GetTemplate(int index);

    // ---- The creator table
    // Sets the creator of a root name (replacing one already set); false for a null name or
    // creator.
    static bool RegisterCreator(const char* root, Creator creator);
    // The creator of a root name (exact, case-sensitive); null when none.
    static Creator FindCreator(const char* root);
    // Back to the default table (tests).
    static void ResetCreators();

    // The creator of the base class: a template that makes plain `wsItem`s.
    static wsItemTemplate* CreateInstance();

protected:
    // Parses the template and its prototype from the file and takes the file; false when it
    // cannot (the file is then still the caller's).
    virtual bool LoadXMLTemplate(XMLFileObject* file);

private:
    std::unique_ptr<XMLFileObject> m_file;
    std::unique_ptr<wsItem> m_prototype;
    std::unique_ptr<char[]> m_name;
    uint32_t m_name_crc = 0;

public:
    // The registry: owned templates in creation order.
    static SimpleListDynamic<wsItemTemplate*, 4, 0> s_item_template_list;
};

namespace tvk {

// One row of the default creator table.
struct ItemTemplateCreator {
    const char* root;
    wsItemTemplate::Creator create;
};

// The default table (ItemTemplateCreators.cpp): the template classes and the roots they load.
std::span<const ItemTemplateCreator> GetDefaultItemTemplateCreators();

}  // namespace tvk
