// Fuzz target: arbitrary bytes as an item file read through the template registry. Every root the
// system knows and no template class loads yet gets the plain item template's creator, so a file
// of any of them is parsed into a prototype; a template that loads makes an item, is found again
// under another spelling of its path, and is removed.
#include <memory>

#include "support/ItemFixtures.h"
#include "support/TestSupport.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::WriteFuzzInput("item_xml", "models/items/fuzz.xml", data, size);
    for (const char* root : tvk::test::kItemRoots)
        if (!wsItemTemplate::FindCreator(root)) wsItemTemplate::RegisterCreator(root, &wsItemTemplate::CreateInstance);
    if (wsItemTemplate* made = wsItemTemplate::CreateTemplate("models\\items\\fuzz.xml")) {
        Require(made->GetPrototype() != nullptr && made->GetXML() != nullptr);
        std::unique_ptr<wsItem> item(made->CreateItem(nullptr, false));
        Require(item != nullptr && item->GetItemCRC() == made->GetNameCRC());
        Require(item->GetItemType() >= 0 && item->GetItemType() < WS_ITEM_TYPE_COUNT);
        Require(wsItemTemplate::CreateTemplate("MODELS/Items/FUZZ.xml") == made);
        Require(wsItemTemplate::Remove(made->GetNameCRC()));
    }
    Require(wsItemTemplate::GetTemplateCount() == 0);
    wsItemTemplate::ResetCreators();
    return 0;
}
