/*
 * Item XML is built by pasting strings together, with CatalogueItemXml adding its attributes and
 * gui element on top of ItemXml, and the results serve both as files in a data root and as
 * in-memory fuzz seeds. The demo files are read from the source tree when the functions run, so
 * that tree must be present. ItemStateFuzzSeeds and LoadItemStateSeed are the writing and the
 * reading end of one byte layout, so a change to either must be made in both.
 */
#include "support/ItemFixtures.h"

#include <cstring>
#include <memory>

#include "foundation/scStream.h"
#include "weapons/wsItem.h"

namespace tvk::test {

const char* const kItemRoots[8] = {"item",   "weapon", "ammunition_box", "health",
                                   "flashlight", "skull", "experience_item", "back_story_item"};

// Both texts go in verbatim, with no escaping and no check, so a caller can make broken XML and
// must escape quotes or angle brackets itself. Children should end in a line break, since the
// closing tag follows them directly.
std::string ItemXml(const std::string& root, const std::string& attributes, const std::string& children)
{
    std::string text = "<?xml version=\"1.0\"?>\n<" + root;
    if (!attributes.empty()) text += " " + attributes;
    if (children.empty()) return text + "/>\n";
    return text + ">\n" + children + "</" + root + ">\n";
}

std::string CatalogueItemXml(const std::string& root, const std::string& type, const std::string& text_name,
                             int magazine, const std::string& gui_attributes)
{
    std::string attributes = "type=\"" + type + "\" magazine_capacity=\"" + std::to_string(magazine) + "\"";
    // An empty name leaves the attribute out altogether, so a reader meets a missing attribute and
    // not an empty one.
    if (!text_name.empty()) attributes += " text_name=\"" + text_name + "\"";
    // The gui element is written even when it has no attributes, so the root is never self-closing
    // here.
    return ItemXml(root, attributes, "  <gui " + gui_attributes + "/>\n");
}

std::string DemoWeaponsDefText(const std::string& file_name)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data" / "models" / "weapons" / file_name);
    return std::string(bytes.begin(), bytes.end());
}

void WriteDemoCatalogue(const TempDir& root)
{
    // Each name is both the source file and the target, and the text is copied unchanged, so the
    // paths inside the definitions must agree with the item files written below.
    for (const char* name : {"weapons.def", "weapons_maps.def", "weapons_mp.def"})
        root.write(std::string("Models/Weapons/") + name, DemoWeaponsDefText(name));
    root.write("Models/Weapons/rifle_bolt/rifle_bolt.xml",
               CatalogueItemXml("weapon", "rifle", "rifle_bolt", 5,
                                "icon_texture_name=\"rifle_icon\" damage=\"60\" accuracy=\"95\""));
    root.write("Models/Weapons/pistol/pistol.xml",
               CatalogueItemXml("weapon", "pistol", "pistol", 8, "icon_texture_name=\"pistol_icon\" damage=\"25\""));
}

std::vector<NamedInput> ItemXmlFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    // Takes the characters only, without a terminating zero, so a seed ends where its text ends.
    auto add = [&seeds](const std::string& name, const std::string& text) {
        seeds.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    };
    // The type attribute is the same for all eight roots, so these seeds differ only in the root
    // element.
    for (const char* root : kItemRoots) add(std::string(root) + ".xml", ItemXml(root, "type=\"pistol\""));
    add("full_item.xml",
        ItemXml("item",
                "model_fov=\"60\" text_name=\"pistol\" type=\"SMG\" animated_item=\"true\" can_bot_item_drop=\"false\" "
                "can_fp_item_drop=\"FALSE\" fall_after_hit=\"true\" pos_offset=\"0.1,0.2,0.3\" rot_offset=\"1,2,3\"",
                "  <mesh><resource path=\"models\\items\\box.tvm\"/></mesh>\n"
                "  <fp_mesh><resource path=\"models\\items\\box_fp.tvm\"/></fp_mesh>\n"
                "  <animation_descriptor><resource path=\"anim\\items\\box.xml\"/></animation_descriptor>\n"
                "  <sound_descriptor><resource path=\"sounds\\items\\box.xml\"/></sound_descriptor>\n"
                "  <spawn_particle path=\"particles\\spawn\"/>\n"
                "  <pickup_particle path=\"particles\\pickup\"/>\n"
                "  <pull_particle path=\"particles\\pull\"/>\n"
                "  <particles><p path=\"particles\\flash\" pin=\"pin_shot\"/><p path=\"x\"/></particles>\n"
                "  <particles_3><p path=\"particles\\flash3\" pin=\"pin_shot\"/></particles_3>\n"));
    add("catalogue_item.xml", CatalogueItemXml("weapon", "rifle", "rifle_bolt", 5, "locked=\"true\" damage=\"60\""));
    // The demo weapons' own files.
    for (const char* weapon : {"rifle_bolt", "pistol"}) {
        // The prefix below keeps seed names apart: the roots loop has already made "skull.xml" and
        // "flashlight.xml", and the demo files of those names become "demo_skull.xml" and
        // "demo_flashlight.xml".
        const std::string name = std::string(weapon) + ".xml";
        seeds.push_back({"demo_" + name, ReadWholeFile(SourceDir() / "data" / "models" / "weapons" / weapon / name)});
    }
    // The demo collectables' and utility items' own files.
    for (const char* item : {"health_pack", "skull", "flashlight"}) {
        const std::string name = std::string(item) + ".xml";
        seeds.push_back({"demo_" + name, ReadWholeFile(SourceDir() / "data" / "models" / "items" / name)});
    }
    return seeds;
}

std::vector<NamedInput> CatalogueDefFuzzSeeds()
{
    std::vector<NamedInput> seeds;
    for (const char* name : {"weapons.def", "weapons_maps.def", "weapons_mp.def"}) {
        const std::string text = DemoWeaponsDefText(name);
        seeds.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    }
    return seeds;
}

std::vector<NamedInput> ItemStateFuzzSeeds()
{
    wsItem item;
    item.SetItemCRC(0x12345678u);
    item.SetVelocity(VECTOR3(1.0f, 2.0f, 3.0f));
    item.setAutorotate(true);
    item.setHSGlowType(2);
    std::vector<uint8_t> buffer(4096);
    scStream stream;
    // The last argument is 0 for a stream about to be written; the loader passes the data's size
    // instead. The saved bytes land in the buffer, which is read back below.
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    if (!item.SaveState(stream)) return {};
    // The seed's form: the number of stream flags, the flag bytes, then the data.
    std::vector<uint8_t> seed;
    // The count takes one byte, so the form can describe at most 255 flags.
    seed.push_back(uint8_t(stream.GetFlagCursor()));
    seed.insert(seed.end(), stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    seed.insert(seed.end(), buffer.begin(), buffer.begin() + stream.GetDataSize());
    return {{"item.state", seed}};
}

bool LoadItemStateSeed(wsItem& item, const uint8_t* bytes, size_t size)
{
    if (size < 1) return false;
    const uint32_t flags = bytes[0];
    // Rounds up to whole bytes: 8 flags take 1 byte, 9 take 2, and none take 0. With a one-byte
    // count the result is at most 32.
    const size_t flag_bytes = (flags + 7) / 8;
    if (size < 1 + flag_bytes) return false;
    // Whatever follows the flags is data, possibly nothing. With 9 flags and 12 bytes in all, the
    // data are the 9 bytes from offset 3.
    std::vector<uint8_t> data(bytes + 1 + flag_bytes, bytes + size);
    scStream stream;
    stream.Initialize(data.data(), int(data.size()), int(data.size()));
    stream.SetNumFlags(flags);
    stream.SetNumObjects(1);  // the item's own slot
    if (flag_bytes) std::memcpy(stream.GetFlagsPtr(), bytes + 1, flag_bytes);
    return item.LoadState(stream);
}

}  // namespace tvk::test
