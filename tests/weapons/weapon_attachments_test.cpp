// Attachments from the catalogue: a weapon's equipment indices attach their items in order,
// collect back to the same indices, reproduce the set on another weapon, and leave everything
// as it was without a catalogue entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

constexpr const char* kAttachmentsCatalogue = R"(#weapons
{
    file = "w\rifle.xml";
    file = "w\grip.xml";
    file = "w\lamp.xml";
}
)";

class AttachmentsTest : public ::testing::Test {
protected:
    AttachmentsTest()
    {
        roots.data().write("w/rifle.xml", CatalogueItemXml("weapon", "rifle", "", 5));
        roots.data().write("w/grip.xml", CatalogueItemXml("item", "grip", "", 0));
        roots.data().write("w/lamp.xml", CatalogueItemXml("item", "grip", "", 0));
        roots.data().write("w/test.def", kAttachmentsCatalogue);
        list = std::make_unique<wsItemsList>();
        EXPECT_TRUE(list->LoadList("w\\test.def"));
        wsItemInfo* rifle = list->FindItemInfo("w\\rifle.xml");
        EXPECT_NE(rifle, nullptr);
        // Equipment 0 the grip under the barrel, 1 the lamp on the side with the grip coming
        // with it (2), flattened in that order.
        rifle->GetEquipment().Add(Entry("w\\grip.xml", "pin_under", 0.1f));
        wsEquipmentInfo* lamp = Entry("w\\lamp.xml", "pin_side", 0.2f);
        lamp->further.Add(Entry("w\\grip.xml", "pin_side_grip", 0.3f));
        rifle->GetEquipment().Add(lamp);
        g_items_list = list.get();
    }
    ~AttachmentsTest() override
    {
        g_items_list = nullptr;
        wsItemTemplate::DestroyAll();
    }
    wsEquipmentInfo* Entry(const char* file, const char* pin, float z)
    {
        auto* entry = new wsEquipmentInfo();
        entry->item = list->FindItemInfo(file);
        EXPECT_NE(entry->item, nullptr) << file;
        const std::string name = pin;
        entry->name.reset(new char[name.size() + 1]);
        std::copy(name.c_str(), name.c_str() + name.size() + 1, entry->name.get());
        entry->offset = VECTOR3(0.0f, 0.0f, z);
        return entry;
    }
    std::unique_ptr<wsWeapon> Rifle()
    {
        wsItemTemplate* rifle = wsItemTemplate::CreateTemplate("w\\rifle.xml");
        EXPECT_NE(rifle, nullptr);
        auto* weapon = rifle ? dynamic_cast<wsWeapon*>(rifle->CreateItem(nullptr, false)) : nullptr;
        EXPECT_NE(weapon, nullptr);
        return std::unique_ptr<wsWeapon>(weapon);
    }

    FileRoots roots;
    std::unique_ptr<wsItemsList> list;
};

TEST_F(AttachmentsTest, EquipmentIndicesAttachInOrderAndCollectBack)
{
    auto rifle = Rifle();
    ASSERT_NE(rifle, nullptr);
    ASSERT_TRUE(rifle->AddBindedItems({2, 1, 7, -1}));
    ASSERT_EQ(rifle->GetBindedItems().size(), 2u) << "indices outside the equipment are skipped";
    EXPECT_EQ(rifle->GetBindedItems()[0].pin, "pin_side_grip");
    EXPECT_FLOAT_EQ(rifle->GetBindedItems()[0].offset.z, 0.3f);
    EXPECT_EQ(rifle->GetBindedItems()[1].pin, "pin_side");
    EXPECT_EQ(rifle->GetAttachmentIndices(), (std::vector<int32_t>{2, 1})) << "what a save writes";

    std::vector<int32_t> collected{9};
    ASSERT_TRUE(rifle->CollectBindedItems(collected));
    EXPECT_EQ(collected, (std::vector<int32_t>{9, 2, 1})) << "appended, in the attachments' order";

    auto other = Rifle();
    ASSERT_TRUE(other->AddBindedItems({2, 1}));
    ASSERT_EQ(other->GetBindedItems().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(other->GetBindedItems()[i].pin, rifle->GetBindedItems()[i].pin);
        EXPECT_EQ(other->GetBindedItems()[i].path_crc, rifle->GetBindedItems()[i].path_crc);
    }
    ASSERT_TRUE(other->AddBindedItems({0}));
    ASSERT_EQ(other->GetBindedItems().size(), 1u) << "a new set replaces the old";
    EXPECT_EQ(other->GetBindedItems()[0].pin, "pin_under");
}

TEST_F(AttachmentsTest, ThePathSpelledAnotherWayOnTheSamePinGivesTheSameItem)
{
    auto rifle = Rifle();
    wsItem* first = rifle->AddItemFnc("w\\grip.xml", "pin_under", VECTOR3(0, 0, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rifle->AddItemFnc("W/GRIP.xml", "pin_under", VECTOR3(0, 0, 0)), first);
    EXPECT_NE(rifle->AddItemFnc("w/grip.xml", "pin_other", VECTOR3(0, 0, 0)), first) << "another pin";
    EXPECT_EQ(rifle->AddItemFnc("w/missing.xml", "pin", VECTOR3(0, 0, 0)), nullptr);
    EXPECT_EQ(rifle->AddItem("w/grip.xml", "pin_x", VECTOR3(0, 0, 0)), nullptr) << "the public entry attaches nothing";
    EXPECT_EQ(rifle->GetBindedItems().size(), 2u);
}

TEST_F(AttachmentsTest, WithoutTheCatalogueOrTheWeaponsEntryNothingChanges)
{
    auto rifle = Rifle();
    ASSERT_TRUE(rifle->AddBindedItems({0}));
    std::vector<int32_t> collected;
    g_items_list = nullptr;
    EXPECT_FALSE(rifle->AddBindedItems({1}));
    EXPECT_FALSE(rifle->CollectBindedItems(collected));
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(rifle->GetBindedItems().size(), 1u);

    g_items_list = list.get();
    wsWeapon stray;  // no template: no catalogue entry
    EXPECT_FALSE(stray.AddBindedItems({0}));
    EXPECT_TRUE(stray.GetBindedItems().empty());
}

}  // namespace
}  // namespace tvk::test
