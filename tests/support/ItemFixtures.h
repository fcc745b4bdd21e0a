// ItemFixtures: item files, catalogue definition files and item save blocks for the tests of the
// weapons folder and the seeds of its fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

class wsItem;

namespace tvk::test {

// An item file: `<?xml?>` and a root element with the attributes and children given as text.
std::string ItemXml(const std::string& root, const std::string& attributes = "", const std::string& children = "");

// The roots an item file may have, in the creator table's order of the design.
extern const char* const kItemRoots[8];

// A catalogue item file: root, "type", "text_name", "magazine_capacity" and a "gui" element with
// the extra attributes given.
std::string CatalogueItemXml(const std::string& root, const std::string& type, const std::string& text_name,
                             int magazine, const std::string& gui_attributes = "");

// The demo catalogue's three definition files, read from the source tree (data/models/weapons).
std::string DemoWeaponsDefText(const std::string& file_name);

// Writes the demo catalogue's definition files and small item files at the demo weapons' paths
// below `root` (a data root): the rifle and the pistol of the demo data, as the catalogue reads
// them.
void WriteDemoCatalogue(const TempDir& root);

// Seeds of the fuzz targets: "item_xml" (one file of each root, a full item and the demo weapons'
// files), "catalogue_def" (the three demo definition files), "item_state" (an item's save state:
// the number of stream flags, the flag bytes, then the data).
std::vector<NamedInput> ItemXmlFuzzSeeds();
std::vector<NamedInput> CatalogueDefFuzzSeeds();
std::vector<NamedInput> ItemStateFuzzSeeds();
// Loads an item's state from the seed form; false when the form is short or the item refuses it.
bool LoadItemStateSeed(wsItem& item, const uint8_t* bytes, size_t size);

}  // namespace tvk::test
