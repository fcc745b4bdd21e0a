// InventoryFixture: an actor's inventory over a small catalogue, with item files that all share
// one box mesh.
//
// The catalogue has two slots: slot 0 takes rifles and sniper rifles, slot 1 pistols. Item files
// (data root): "w/rifle.xml" (rifle, grip "assaultrifle"), "w/sniper.xml" (sniper, grip
// "handgrip_rifle"), "w/pistol.xml" (pistol, grip "pistol", its magazine not upgradable),
// "w/lamp.xml" (a plain item of a type no slot takes), "w/nomesh.xml" (a rifle without a mesh)
// and the cut-scene "models/weapons/no_weapon/no_weapon.xml". Weapons hold 5 rounds a magazine
// and have no limit on their supply. A local player gets the box as its hands mesh unless asked
// not to (it receives no item without one).
#pragma once

#include <memory>
#include <string>

#include "actors/Actor.h"
#include "support/ItemFixtures.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

inline constexpr const char* kHeldRifle = "w\\rifle.xml";
inline constexpr const char* kHeldSniper = "w\\sniper.xml";
inline constexpr const char* kHeldPistol = "w\\pistol.xml";
inline constexpr const char* kHeldLamp = "w\\lamp.xml";
inline constexpr const char* kHeldNoMesh = "w\\nomesh.xml";

class InventoryFixture {
public:
    explicit InventoryFixture(int32_t inputType = ControllableObject::kFirstLocalPlayer, bool hands = true)
    {
        MeshFileDescription box;
        box.meshes = {QuadMesh("box", 0.5f)};
        files.Write("models/box.msh", box);
        const std::string mesh = "<mesh><resource path=\"models\\box.msh\"/></mesh>";
        const std::string weapon = "magazine_capacity=\"5\" max_bullets_count=\"-1\" ";
        files.write("w/rifle.xml", ItemXml("weapon", weapon + "type=\"rifle\" grip_type=\"assaultrifle\"", mesh));
        files.write("w/sniper.xml", ItemXml("weapon", weapon + "type=\"sniper\" grip_type=\"handgrip_rifle\"", mesh));
        const std::string pistol = "type=\"pistol\" grip_type=\"pistol\" magazine_can_be_upgraded=\"false\"";
        files.write("w/pistol.xml", ItemXml("weapon", weapon + pistol, mesh));
        files.write("w/lamp.xml", ItemXml("item", "type=\"light\"", mesh));
        files.write("w/nomesh.xml", ItemXml("weapon", weapon + "type=\"rifle\""));
        files.write("models/weapons/no_weapon/no_weapon.xml",
                    ItemXml("weapon", weapon + "type=\"pistol\" grip_type=\"pistol\"", mesh));
        files.write("w/test.def", "#weapons\n{\n}\n#slot\n{\n    type = \"rifle\";\n    type = \"sniper\";\n}\n"
                                  "#slot\n{\n    type = \"pistol\";\n}\n");
        catalogue = std::make_unique<wsItemsList>();
        catalogue->LoadList("w\\test.def");
        g_items_list = catalogue.get();
        owner.setInputType(inputType);
        inventory = std::make_unique<wsInventory>();
        inventory->SetOwner(&owner);
        owner.AttachInventory(inventory.get());
        if (hands) inventory->SetHandsMesh("models\\box.msh");
    }
    ~InventoryFixture()
    {
        inventory.reset();
        owner.AttachInventory(nullptr);
        g_items_list = nullptr;
        wsBulletTemplate::DestroyAll();
        wsItemTemplate::DestroyAll();
        wsInventory::ResetStatics();
        wsWeapon::ResetStatics();
        wsModeCreator::ResetList();
    }
    InventoryFixture(const InventoryFixture&) = delete;
    InventoryFixture& operator=(const InventoryFixture&) = delete;

    wsInventory& inv() { return *inventory; }

    MeshFixture files;
    ObjectStatics statics;
    std::unique_ptr<wsItemsList> catalogue;
    Actor owner;
    std::unique_ptr<wsInventory> inventory;
};

}  // namespace tvk::test
