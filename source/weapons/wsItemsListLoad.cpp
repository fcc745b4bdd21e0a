// wsItemsList: reading the definition files and the item files.
#include <strings.h>

#include <cstring>
#include <string>

#include "base/Log.h"
#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/TextDatabase.h"
#include "files/XMLElement.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "foundation/math/Vector.h"
#include "weapons/OwnedText.h"
#include "weapons/wsItemsList.h"

namespace {

// LoadItemXML fills the parameter of this name from the root's "magazine_capacity"; the other
// parameters are read from the "gui" element under their own names.
constexpr const char* kMagazineParam = "magazine";
constexpr const char* kDescSuffix = "_desc";
constexpr uint32_t kAnyStream = 0xFFFFFFFFu;

bool IsCommand(DefFileObject& file, const char* name)
{
    const char* command = file.GetCommandName();
    return command && strcasecmp(command, name) == 0;
}

// The roots an item file of the catalogue may have.
bool IsCatalogueRoot(const char* name)
{
    return name && (strcmp(name, "item") == 0 || strcmp(name, "weapon") == 0 || strcmp(name, "bullet") == 0);
}

// A text attribute as an owned copy; untouched when missing.
void ReadText(XMLElement* element, const char* key, std::unique_ptr<char[]>& out)
{
    if (XMLAttribute* attribute = element->GetAttribute(key))
        if (attribute->GetValue()) out = tvk::weapons::CopyOwnedText(attribute->GetValue());
}

// The probe object is gone before the caller opens the same path for parsing, and its result is
// what lets the path overloads return false.
bool FileCanBeOpened(const char* path)
{
    FileObject file(path, FOM_READ);
    return file.IsValid();
}

}  // namespace

// Only the copy is normalised, so the command's own text stays as read. Callers must test for
// null, which stands for both a missing and an empty parameter.
std::unique_ptr<char[]> wsItemsList::ParseString(DefFileObject& file, bool normalise)
{
    const char* text = file.GetCommandParamText(0);
    if (!text || !*text) return nullptr;
    std::unique_ptr<char[]> copy = tvk::weapons::CopyOwnedText(text);
    if (normalise) NormalizePath(copy.get());
    return copy;
}

// The parameters come in the order u0, v0, u1, v1, so the first pair is one corner and the second
// pair the other.
void wsItemsList::ParseUV(DefFileObject& file, VECTOR2& uv0, VECTOR2& uv1)
{
    file.GetCommandParam(DFO_FLOAT, 0, uv0.x);
    file.GetCommandParam(DFO_FLOAT, 1, uv0.y);
    file.GetCommandParam(DFO_FLOAT, 2, uv1.x);
    file.GetCommandParam(DFO_FLOAT, 3, uv1.y);
}

// ---- weapons.def ----------------------------------------------------------------------------------

bool wsItemsList::LoadList(const char* path)
{
    if (!path || !FileCanBeOpened(path)) return false;
    DefFileObject file(path, false);
    LoadList(file);
    return true;
}

// The order matters: LoadItemXML looks up item attributes by the names in m_params, so "params"
// must be read before "weapons". The attachment kinds come last because they depend on the loaded
// items.
void wsItemsList::LoadList(DefFileObject& file)
{
    ReadParams(file);
    ReadItems(file);
    ReadSlots(file);
    ComputeAttachmentKinds();
}

void wsItemsList::ReadParams(DefFileObject& file)
{
    if (!file.OpenSection("params")) return;
    while (file.OpenNextCommand()) {
        const char* name = file.GetCommandName();
        const char* text = file.GetCommandParamText(0);
        if (!name || !text) continue;
        auto* param = new wsItemParamInfo();
        param->name = tvk::weapons::CopyOwnedText(name);
        param->value = tvk::weapons::CopyOwnedText(text);
        // The CRC is taken over the name exactly as the file spells it, without any change of
        // case.
        param->crc = CalcStringCRC32(name);
        m_params.Add(param);
    }
    file.CloseCurrentSection();
}

void wsItemsList::ReadItems(DefFileObject& file)
{
    if (!file.OpenSection("weapons")) return;
    // The entry that a "rank" line applies to. A refused "file" sets it to null: with file A, rank
    // 3, refused file B, rank 5, item A keeps rank 3 and the 5 is dropped.
    wsItemInfo* current = nullptr;
    while (file.OpenNextCommand()) {
        if (file.GetCommandParamCount() < 1) continue;
        if (IsCommand(file, "file")) {
            current = LoadItemXML(file.GetCommandParamText(0));
        } else if (IsCommand(file, "rank") && current) {
            int32_t rank = -1;
            // A rank that cannot be read as an integer leaves the item's own rank alone.
            if (file.GetCommandParam(DFO_INT, 0, rank)) current->SetRank(rank);
        }
    }
    file.CloseCurrentSection();
}

void wsItemsList::ReadSlots(DefFileObject& file)
{
    if (!file.OpenSection("slot")) return;
    // Slots are the run of sections named exactly "slot" from the first one on.
    do {
        const char* section = file.GetSectionName();
        // Any other name ends the run, and the comparison minds case. Sections slot, slot, other,
        // slot give two slots; the last one is not read.
        if (!section || strcmp(section, "slot") != 0) break;
        auto* slot = new wsSlotInfo();
        while (file.OpenNextCommand()) {
            if (file.GetCommandParamCount() < 1 || !IsCommand(file, "type")) continue;
            wsItemType type = WS_ITEM_ASSAULT;
            if (ParseItemTypeName(file.GetCommandParamText(0), type)) slot->types.Add(type);
        }
        // A slot is added even when none of its types were recognised, so a slot's index stays
        // equal to its section's place in the run.
        m_slots.Add(slot);
    } while (file.OpenNextSection());
    file.CloseCurrentSection();
}

// Looks at the direct equipment entries only, not at those in `further`. Kinds are only switched
// on here, never off, and they reflect availability at the moment of the call.
void wsItemsList::ComputeAttachmentKinds()
{
    for (wsItemInfo* item : m_items) {
        for (wsEquipmentInfo* entry : item->GetEquipment()) {
            if (!entry->item || !entry->item->IsAvailable() || entry->used) continue;
            // Relies on the order of wsItemType: values below WS_ITEM_GRENADE are not recorded as
            // attachment kinds, so reordering the enum changes the result.
            if (entry->item->GetType() >= WS_ITEM_GRENADE) item->SetAttachmentKind(entry->item->GetType());
        }
    }
}

// ---- Item files -----------------------------------------------------------------------------------

wsItemInfo* wsItemsList::LoadItemXML(const char* path)
{
    // A null path counts as length 0 and is refused by the same test as a short one.
    const size_t length = path ? strlen(path) : 0;
    if (length < kMinItemPathLength || length > kMaxItemPathLength) {
        LOG("Item xml path refused (%zu characters, %zu to %zu allowed): \"%.64s\"", length, kMinItemPathLength,
            kMaxItemPathLength, path ? path : "");
        return nullptr;
    }
    // "x.def" and "x.xml" name the same item file.
    std::string xml(path);
    // The last three characters are replaced whatever they are, so the length stays the same.
    // "models\gun.def" has 14 characters; those at 11 to 13 become "xml".
    xml.replace(length - 3, 3, "xml");
    // The stored file name and the CRC both come from this normalised form, so a CRC made
    // elsewhere for a lookup must be taken over the same form.
    NormalizePath(xml.data());

    XMLFileObject file(xml.c_str(), false);
    XMLElement* root = file.GetXML();
    if (!root || !IsCatalogueRoot(root->GetName())) {
        LOG("Item xml load failed: \"%s\"", xml.c_str());
        return nullptr;
    }
    auto* item = new wsItemInfo();
    // From here on the catalogue owns the entry, and every later return keeps it. Nothing checks
    // for duplicates: a path loaded twice gives two entries with the same CRC.
    m_items.Add(item);
    item->m_file_name = tvk::weapons::CopyOwnedText(xml.c_str());
    item->m_crc = CalcStringCRC32(xml.c_str());

    if (XMLAttribute* text_name = root->GetAttribute("text_name"); text_name && text_name->GetValue()) {
        const char* name = text_name->GetValue();
        // A refused name costs only the texts: both ids stay at kNoTextId and the rest of the file
        // is still read.
        if (strlen(name) > kMaxTextNameLength) {
            LOG("Item text name refused (longer than %zu characters) in \"%s\"", kMaxTextNameLength, xml.c_str());
        } else {
            item->m_text_id = TextDatabase_GetIDFromLibrary(name);
            item->m_desc_text_id = TextDatabase_GetIDFromLibrary((std::string(name) + kDescSuffix).c_str());
        }
    }
    // Without this attribute the entry keeps WS_ITEM_ASSAULT. A "type" on the "gui" element is
    // parsed later into the same field.
    if (XMLAttribute* type = root->GetAttribute("type")) ParseItemTypeName(type->GetValue(), item->m_type);
    wsItemParamInfo* magazine = nullptr;
    for (wsItemParamInfo* param : m_params)
        if (strcmp(param->name.get(), kMagazineParam) == 0) magazine = param;
    int capacity = 0;
    // The capacity is recorded only if "params" declares "magazine". It is stored as a float like
    // the other values, so 30 becomes 30.0.
    if (magazine && root->GetAttributeValue("magazine_capacity", capacity)) item->m_params.Add({magazine, float(capacity)});

    XMLElement* gui = root->GetElement("gui");
    // An item without "gui" is still a valid entry: it is unlocked, has default picture data and
    // holds no parameter except perhaps the magazine.
    if (!gui) return item;
    wsItemGuiInfo& out = item->m_gui;
    ReadText(gui, "icon_texture_name", out.icon_texture_name);
    ReadText(gui, "hud_icon_name", out.hud_icon_name);
    ReadText(gui, "crosshair_texture", out.crosshair_texture);
    ReadText(gui, "crosshair_blur_texture", out.crosshair_blur_texture);
    gui->GetAttributeValue("crosshair_color", out.crosshair_color);
    ReadText(gui, "wpn_texture", out.weapon_texture);
    ReadText(gui, "bul_texture", out.bullet_texture);
    ReadText(gui, "mag_texture", out.magazine_texture);
    gui->GetAttributeValue("icon_u0", out.icon_u0);
    gui->GetAttributeValue("icon_v0", out.icon_v0);
    gui->GetAttributeValue("icon_u1", out.icon_u1);
    gui->GetAttributeValue("icon_v1", out.icon_v1);
    if (XMLAttribute* type = gui->GetAttribute("type")) ParseItemTypeName(type->GetValue(), item->m_type);
    bool locked = false;
    if (gui->GetAttributeValue("locked", locked)) item->m_locked = locked;
    // Only attributes declared in "params" are picked up. A missing one adds no entry, so it can
    // be told apart from a value of 0. The magazine is skipped because the root already supplied
    // it.
    for (wsItemParamInfo* param : m_params) {
        if (param == magazine) continue;
        float value = 0.0f;
        if (gui->GetAttributeValue(param->name.get(), value)) item->m_params.Add({param, value});
    }
    return item;
}

// ---- Map lists ------------------------------------------------------------------------------------

bool wsItemsList::LoadMapItemsDef(const char* path)
{
    if (!path || !FileCanBeOpened(path)) return false;
    DefFileObject file(path, false);
    LoadMapItemsDef(file);
    return true;
}

// Sections are taken whatever their name; the commands inside decide what is read. The catalogue
// must be loaded first, because "file" lines are resolved against it.
void wsItemsList::LoadMapItemsDef(DefFileObject& file)
{
    while (file.OpenNextSection()) {
        // Starting at null makes "file" lines before the section's first "map" ignored, so they
        // cannot fall into the previous section's list. A second "map" in one section starts a
        // list of its own.
        wsMapItemList* record = nullptr;  // started in this section
        while (file.OpenNextCommand()) {
            if (file.GetCommandParamCount() < 1) continue;
            if (IsCommand(file, "map")) {
                std::unique_ptr<char[]> name = ParseFileName(file);
                if (!name) continue;
                record = new wsMapItemList();
                record->map_name = std::move(name);
                m_map_lists.Add(record);
            } else if (IsCommand(file, "file") && record) {
                // A path that matches no catalogue entry is passed over silently, so the list
                // holds only CRCs of items that were loaded.
                if (wsItemInfo* item = FindItemInfo(file.GetCommandParamText(0))) record->items.Add(item->GetCRC());
            }
        }
    }
    file.CloseCurrentSection();
}
