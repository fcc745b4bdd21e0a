// Attachments from the catalogue: a weapon's equipment indices attach their items in order,
// collect back to the same indices, reproduce the set on another weapon, come back with a saved
// weapon that lay in the world, and leave everything as it was without a catalogue entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SessionManager.h"
#include "foundation/scStream.h"
#include "support/FileRoots.h"
#include "support/ItemFixtures.h"
#include "support/SavedPart.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

// Runs weapon attachments from a small written catalogue through adding, collecting, saving,
// copying and failing. The fixture writes the item files, loads the list, fills the rifle's
// equipment and points the global g_items_list at the result. AddBindedItems and
// CollectBindedItems depend on that global, so it has to be set before a test binds by index. The
// tests then compare the bound items by pin, offset and path CRC between a weapon and its reloaded
// or copied counterpart.
constexpr const char* kAttachmentsCatalogue = R"(#weapons
{
    file = "w\rifle.xml";
    file = "w\grip.xml";
    file = "w\lamp.xml";
}
)";

class AttachmentsTest : public ::testing::Test {
protected:
    // The files have to be on disk before LoadList runs, and the list has to be loaded before
    // Entry can look items up in it. The checks are EXPECT_ ones because the ASSERT_ macros return
    // from the function, which a constructor does not allow.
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
        // A further entry is numbered right after its parent, so index 2 is this grip. Indices 0
        // and 2 name the same file, and only the pin and the offset (0.1 against 0.3) tell them
        // apart.
        lamp->further.Add(Entry("w\\grip.xml", "pin_side_grip", 0.3f));
        rifle->GetEquipment().Add(lamp);
        g_items_list = list.get();
    }
    // The destructor body runs before the members are destroyed, so the global stops pointing at
    // the list before the list is freed. The templates are not members of the fixture and have to
    // be dropped through their static calls.
    ~AttachmentsTest() override
    {
        g_items_list = nullptr;
        wsItemTemplate::DestroyAll();
        wsBulletTemplate::DestroyAll();
    }
    // Builds one equipment entry with its item, pin name and offset along z. The item comes from
    // the loaded list, so a file that the catalogue does not name fails the check here.
    wsEquipmentInfo* Entry(const char* file, const char* pin, float z)
    {
        auto* entry = new wsEquipmentInfo();
        entry->item = list->FindItemInfo(file);
        EXPECT_NE(entry->item, nullptr) << file;
        const std::string name = pin;
        // One character more than the length makes room for the closing zero: "pin_under" has 9
        // characters and takes 10.
        entry->name.reset(new char[name.size() + 1]);
        std::copy(name.c_str(), name.c_str() + name.size() + 1, entry->name.get());
        entry->offset = VECTOR3(0.0f, 0.0f, z);
        return entry;
    }
    // Makes a new rifle that the caller owns. The result is null when the template is missing or
    // the made item is no weapon. EXPECT_ is used since ASSERT_ cannot return from a function with
    // a result.
    std::unique_ptr<wsWeapon> Rifle()
    {
        wsItemTemplate* rifle = wsItemTemplate::CreateTemplate("w\\rifle.xml");
        EXPECT_NE(rifle, nullptr);
        auto* weapon = rifle ? dynamic_cast<wsWeapon*>(rifle->CreateItem(nullptr, false)) : nullptr;
        EXPECT_NE(weapon, nullptr);
        return std::unique_ptr<wsWeapon>(weapon);
    }

    FileRoots roots;
    // Owns the list that g_items_list only borrows. It is declared after roots and is therefore
    // destroyed before them.
    std::unique_ptr<wsItemsList> list;
};

TEST_F(AttachmentsTest, EquipmentIndicesAttachInOrderAndCollectBack)
{
    auto rifle = Rifle();
    ASSERT_NE(rifle, nullptr);
    // The equipment has indices 0 to 2, so 7 and -1 name nothing. They are dropped without failing
    // the call, and 2 stays ahead of 1 because the given order counts, not the catalogue's.
    ASSERT_TRUE(rifle->AddBindedItems({2, 1, 7, -1}));
    ASSERT_EQ(rifle->GetBindedItems().size(), 2u) << "indices outside the equipment are skipped";
    EXPECT_EQ(rifle->GetBindedItems()[0].pin, "pin_side_grip");
    EXPECT_FLOAT_EQ(rifle->GetBindedItems()[0].offset.z, 0.3f);
    EXPECT_EQ(rifle->GetBindedItems()[1].pin, "pin_side");
    EXPECT_EQ(rifle->GetAttachmentIndices(), (std::vector<int32_t>{2, 1})) << "what a save writes";

    // The vector starts with a 9 to show that collecting adds to what is there and does not clear
    // it first.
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
    // One index after two: a size of 1 shows that the earlier pair was dropped, where appending
    // would have given 3.
    ASSERT_TRUE(other->AddBindedItems({0}));
    ASSERT_EQ(other->GetBindedItems().size(), 1u) << "a new set replaces the old";
    EXPECT_EQ(other->GetBindedItems()[0].pin, "pin_under");
}

// A weapon that lay in the world at the save is put back as it was: its magazines, fire modes,
// capacities and upgrade (over the definition that is read again), and its attachments.
TEST_F(AttachmentsTest, ASavedWeaponLyingInTheWorldComesBackAsSavedWithItsAttachments)
{
    auto source = Rifle();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->AddBindedItems({2, 0}));
    // A result of 0 means that the upgrade was taken. It brings the capacity to 15, a value the
    // definition alone does not give, so the target can only get it from the save.
    EXPECT_EQ(source->upgradeMagazineCapacity(10), 0);
    source->SetRemainingBullets(0, 3);
    // The flag is turned to the opposite of what the definition gives. A load that forgot it would
    // leave the target with the definition's value and fail the comparison.
    source->SetAutoMode(!source->GetAutoMode());
    source->SetIsItem(true);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& stream) { return source->SaveState(stream); }, &saved);
    ASSERT_TRUE(saved);

    auto target = Rifle();
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return target->LoadState(stream); }));
    EXPECT_TRUE(target->GetBindedItems().empty()) << "attached when it is put back";
    // Restoring takes two steps: LoadState reads the saved state, and this call attaches the
    // items. Before it the target's list is still empty.
    target->SpawnAfterLoadState();
    EXPECT_TRUE(target->IsItem()) << "it lies in the world again";
    EXPECT_EQ(target->GetBarrel(false).remaining, 3);
    EXPECT_EQ(target->GetMagazineCapacity(), source->GetMagazineCapacity());
    // The literal is checked besides the source's value, since two weapons that were wrong in the
    // same way would still agree.
    EXPECT_EQ(target->GetMagazineCapacity(), 15);
    EXPECT_TRUE(target->isMagazineCapacityUpgraded());
    EXPECT_EQ(target->GetAutoMode(), source->GetAutoMode());
    ASSERT_EQ(target->GetBindedItems().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(target->GetBindedItems()[i].pin, source->GetBindedItems()[i].pin);
        EXPECT_EQ(target->GetBindedItems()[i].path_crc, source->GetBindedItems()[i].path_crc);
        EXPECT_FLOAT_EQ(target->GetBindedItems()[i].offset.z, source->GetBindedItems()[i].offset.z);
    }
}

// A launcher gives the second gun the launcher's recoil where its definition names none, and its
// grenades the weapon's carried count unless something gave them one already.
TEST_F(AttachmentsTest, ALauncherGivesTheSecondGunItsDefaultsAndItsGrenadesTheCarriedCount)
{
    roots.data().write("w/grenade.xml", "<?xml version=\"1.0\"?>\n<bullet speed=\"30\"/>\n");
    // Only aim_up_ratio_2 is given for the second gun, so it is the one ratio the launcher must
    // leave alone.
    roots.data().write("w/gl_rifle.xml",
                       ItemXml("weapon", "type=\"rifle\" bullet_2=\"w\\grenade.xml\" max_bullets_count_2=\"8\" "
                                         "aim_up_ratio_2=\"0.9\""));
    struct Case {
        int32_t counted;  // the grenades' carried count before the launcher comes
        int32_t after;
    };
    // With a count of 0 the grenades take the weapon's 8; with 3 already set they keep 3.
    for (const Case& c : {Case{0, 8}, Case{3, 3}}) {
        wsItemTemplate* item_template = wsItemTemplate::CreateTemplate("w\\gl_rifle.xml");
        ASSERT_NE(item_template, nullptr);
        std::unique_ptr<wsWeapon> weapon(dynamic_cast<wsWeapon*>(item_template->CreateItem(nullptr, false)));
        ASSERT_NE(weapon, nullptr);
        wsBulletTemplate* grenade = wsBulletTemplate::Get("w\\grenade.xml");
        ASSERT_NE(grenade, nullptr);
        // Set after the weapon is made and before the launcher is attached, so that neither the
        // making nor the previous case decides the starting count.
        grenade->SetMaxCount(c.counted);
        // A reference into the weapon, not a copy, so the checks below see what attaching the
        // launcher changes.
        const wsWeapon::WeaponData& gun = weapon->GetBarrel(true);
        EXPECT_FLOAT_EQ(gun.aim_shake_ratio, -1.0f) << "nothing before the launcher";
        auto launcher = std::make_unique<wsItem>();
        launcher->SetAttachmentType(2);
        // release() hands the launcher over as a raw pointer. Its attachment type is set
        // beforehand, so the weapon sees a launcher when it attaches it.
        ASSERT_NE(weapon->AttachItem(launcher.release(), "w/gl.xml", "pin_gl", VECTOR3(0, 0, 0)), nullptr);
        EXPECT_EQ(grenade->GetMaxCount(), c.after) << c.counted;
        EXPECT_FLOAT_EQ(gun.aim_shake_ratio, 0.5f);
        EXPECT_FLOAT_EQ(gun.handgrip_shake_ratio, 0.7f);
        EXPECT_FLOAT_EQ(gun.aim_up_ratio, 0.9f) << "the definition's own";
        EXPECT_FLOAT_EQ(gun.handgrip_up_ratio, 0.7f);
        EXPECT_FLOAT_EQ(gun.aim_move_ratio, 0.3f);
        EXPECT_FLOAT_EQ(gun.handgrip_move_ratio, 0.8f);
    }
}

// A spawner's copy of a weapon carries its attachments and its rounds; in a multiplayer game a
// copy of the "weapon_RPG7" launcher carries exactly one rocket.
TEST_F(AttachmentsTest, ACopyCarriesTheAttachmentsAndTheRoundsOfTheWeapon)
{
    // The name differs in case from the one quoted above, so the third case below holds only if
    // the comparison ignores case.
    roots.data().write("w/rpg.xml", CatalogueItemXml("weapon", "rifle", "WEAPON_rpg7", 1));
    struct Case {
        const char* file;
        int32_t session;
        int32_t remaining;
        int32_t copied;
    };
    // The empty launcher copies as 0 outside a session and as 1 on a server, while the empty rifle
    // stays at 0 on a server. Both the name and the session are needed for the extra rocket.
    const Case cases[] = {
        {"w\\rifle.xml", SessionManager::SESSION_NONE, 3, 3},
        {"w\\rpg.xml", SessionManager::SESSION_NONE, 0, 0},
        {"w\\rpg.xml", SessionManager::SESSION_SERVER, 0, 1},
        {"w\\rifle.xml", SessionManager::SESSION_SERVER, 0, 0},
    };
    for (const Case& c : cases) {
        SessionManager::SetSessionType(c.session);
        wsItemTemplate* item_template = wsItemTemplate::CreateTemplate(c.file);
        ASSERT_NE(item_template, nullptr) << c.file;
        std::unique_ptr<wsWeapon> weapon(dynamic_cast<wsWeapon*>(item_template->CreateItem(nullptr, false)));
        ASSERT_NE(weapon, nullptr) << c.file;
        // rpg.xml is written but not listed in the catalogue, so its indices have no equipment to
        // name. The result is left unchecked, and the copy is compared with what the weapon really
        // holds.
        weapon->AddBindedItems({2, 0});
        weapon->SetRemainingBullets(0, c.remaining);
        // The second barrel holds 2 in each case and must be copied as 2, so the rocket rule
        // touches barrel 0 alone.
        weapon->SetRemainingBullets(1, 2);
        std::unique_ptr<wsItem> item(
            weapon->CreateCopyItem(VECTOR3(1, 0, 2), QUAT(0, 0, 0, 1), VECTOR3(0, 0, 0), nullptr, false));
        auto* copy = dynamic_cast<wsWeapon*>(item.get());
        ASSERT_NE(copy, nullptr) << c.file;
        EXPECT_EQ(copy->GetBarrel(false).remaining, c.copied) << c.file << " " << c.session;
        EXPECT_EQ(copy->GetBarrel(true).remaining, 2) << c.file;
        ASSERT_EQ(copy->GetBindedItems().size(), weapon->GetBindedItems().size()) << c.file;
        for (size_t i = 0; i < copy->GetBindedItems().size(); ++i)
            EXPECT_EQ(copy->GetBindedItems()[i].pin, weapon->GetBindedItems()[i].pin) << c.file;
    }
    // The session type is static state, so it is put back for the tests that follow.
    SessionManager::ResetSessionType();
}

// An attached item is recognised by its path and pin together, with letter case and slash
// direction ignored. The final count of 2 is pin_under and pin_other: the repeated, the missing
// and the public call add nothing.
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
    // One item is attached while the catalogue is there, so the failed calls have something they
    // could wrongly remove.
    ASSERT_TRUE(rifle->AddBindedItems({0}));
    std::vector<int32_t> collected;
    g_items_list = nullptr;
    EXPECT_FALSE(rifle->AddBindedItems({1}));
    EXPECT_FALSE(rifle->CollectBindedItems(collected));
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(rifle->GetBindedItems().size(), 1u);

    // The catalogue is put back first, so the stray weapon's refusal comes from its own lack of an
    // entry.
    g_items_list = list.get();
    wsWeapon stray;  // no template: no catalogue entry
    EXPECT_FALSE(stray.AddBindedItems({0}));
    EXPECT_TRUE(stray.GetBindedItems().empty());
}

}  // namespace
}  // namespace tvk::test
