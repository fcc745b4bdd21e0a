// MountedWeaponFixture: mounted guns in an actor world, with weapon definitions on disk whose
// "mounted_weapon" element varies ("w/mg.xml": overheat time 3, recovery time 1.5, interaction
// range 2; `WriteGun` writes others), guns that record their own events, the gun's save block
// written field by field as the gun lays it out, and the seeds of its fuzz targets
// (fuzz/corpus/mounted_weapon_state/, encoded SavedParts; fuzz/corpus/mounted_weapon_xml/, weapon
// definitions).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "actors/ActorTestWorld.h"
#include "foundation/scStream.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/RecordsEvents.h"
#include "support/ItemFixtures.h"
#include "support/MeshFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {

inline constexpr const char* kGunWeapon = "w\\mg.xml";
inline constexpr const char* kGunMesh = "models\\mg.msh";

// A gun that records the events it sends itself.
using EventGun = RecordsEvents<MountedWeapon>;

// A weapon definition with the element's text (empty: no "mounted_weapon" element).
inline std::string GunDefinition(const std::string& mounted_element)
{
    const std::string mesh = "<mesh><resource path=\"models\\mg.msh\"/></mesh>";
    return ItemXml("weapon", "type=\"rifle\" magazine_capacity=\"50\" max_bullets_count=\"-1\"", mesh + mounted_element);
}

inline std::vector<std::pair<std::string, std::string>> MountedWeaponXmlTexts()
{
    return {
        {"range_mg.xml", GunDefinition("<mounted_weapon overheat_time=\"3\" overheat_recovery_time=\"1.5\" "
                                       "interaction_range=\"2\"><mesh><resource path=\"models\\mg.msh\"/></mesh>"
                                       "</mounted_weapon>")},
        {"no_recovery.xml", GunDefinition("<mounted_weapon overheat_time=\"3\" overheat_recovery_speed=\"2\"/>")},
        {"no_element.xml", GunDefinition("")},
    };
}

inline std::vector<NamedInput> MountedWeaponXmlSeeds()
{
    std::vector<NamedInput> seeds;
    for (const auto& [name, text] : MountedWeaponXmlTexts()) seeds.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
    return seeds;
}

class MountedWeaponFixture {
public:
    static constexpr float kStep = 1.0f / 30.0f;

    MountedWeaponFixture()
    {
        MeshFileDescription box;
        box.meshes = {QuadMesh("mg", 0.5f)};
        files.Write("models/mg.msh", box);
        WriteGun("w/mg.xml", MountedWeaponXmlTexts()[0].second);
    }
    ~MountedWeaponFixture()
    {
        wsBulletTemplate::DestroyAll();
        wsItemTemplate::DestroyAll();
        wsInventory::ResetStatics();
        wsWeapon::ResetStatics();
        wsModeCreator::ResetList();
    }
    MountedWeaponFixture(const MountedWeaponFixture&) = delete;
    MountedWeaponFixture& operator=(const MountedWeaponFixture&) = delete;

    void WriteGun(const std::string& path, const std::string& text) { files.write(path, text); }

    // A gun of the world at the position facing +z, with the first-person weapon script (none for
    // null), initialised.
    EventGun* Add(const char* script = nullptr, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        auto* gun = new EventGun();
        gun->SetID(next_id++);
        if (script) gun->SetFPScriptSource(script);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        gun->SetBaseMatrix(place);
        actors.world.AddObjectToWorld(gun, true);
        gun->Initialize();
        return gun;
    }
    // A gun that aims and fires by itself at the target, from the muzzle pin (no particle).
    EventGun* AddScripted(TransformObject* target)
    {
        EventGun* gun = Add();
        gun->CreateShootEmitter("", "pin_muzzle");
        gun->scSetAttackTarget(target);
        gun->scShootAlways();
        gun->scSetScriptedShooting(true);
        return gun;
    }
    static void Step(MountedWeapon& gun, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) gun.AdvanceTime(kStep);
    }

    MeshFixture files;
    ActorTestWorld actors;
    uint32_t next_id = 400;
};

inline SavedPart SaveGun(MountedWeapon& gun, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return gun.SaveState(stream); }, ok);
}

inline bool LoadGun(MountedWeapon& gun, const SavedPart& part)
{
    return LoadPart(part, [&](scStream& stream) { return gun.LoadState(stream); });
}

// The gun's block as it lays it out, after the controllable object's.
struct GunRecord {
    uint32_t marker = uint32_t(MountedWeapon::kStateMarker);
    bool interactive = true;
    bool active = true;
    bool destroyable = false;
    bool hidden = false;
    bool shooting = true;
    bool only_visible = true;
    bool scripted = false;
    float health = 100.0f;
    uint32_t target = kNone32;

    SavedPart Write(MountedWeapon& gun) const
    {
        return SavePart([&](scStream& s) {
            if (!gun.ControllableObject::SaveState(s) || !s.WriteDWord(marker)) return false;
            for (bool flag : {interactive, active, destroyable, hidden, shooting, only_visible, scripted})
                s.WriteFlag(flag);
            return s.WriteFloat(health) && s.WriteDWord(target);
        });
    }
};

inline std::vector<NamedInput> MountedWeaponStateSeeds()
{
    std::vector<NamedInput> seeds;
    {
        ObjectStatics statics;
        MountedWeapon gun;
        seeds.push_back({"fresh.bin", EncodeSavedPart(GunRecord().Write(gun))});
    }
    {
        ObjectStatics statics;
        MountedWeapon gun;
        GunRecord broken;
        broken.interactive = false;
        broken.destroyable = true;
        broken.hidden = true;
        broken.scripted = true;
        broken.health = -20.0f;
        broken.target = 400;
        seeds.push_back({"destroyed.bin", EncodeSavedPart(broken.Write(gun))});
    }
    {
        ObjectStatics statics;
        MountedWeapon gun;
        GunRecord foreign;
        foreign.marker = 0x43434343;
        seeds.push_back({"foreign_marker.bin", EncodeSavedPart(foreign.Write(gun))});
    }
    return seeds;
}

}  // namespace tvk::test
