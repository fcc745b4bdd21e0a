// Reading a weapon definition: the root element of a "weapon" file, after the item keys.
//
// Steps: barrel 0's six recoil ratios take their weapon defaults, the item keys are read, the
// root's attributes in table order (each barrel-1 twin, "<key>_2", right after its key), the child
// elements, the derived values, and "special_hidden" last. A missing key keeps its value; nothing
// in the parse stops it.
//
// Keys the definition leaves to us, documented here: "noise_system"'s "shoot" and "reload"
// children are noise descriptors (objects/NoiseDescriptorXML.h). The "controller" element belongs to the weapon input controller: its
// "bindings" children ("def" file, "section") name the key-binding sets. A "mud" element's material
// paths are loaded once, ahead of play, and let go at once: the load job holds the material until
// it is in, after which a material nothing else holds goes again.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/Log.h"
#include "files/MaterialManager.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "materials/Material.h"
#include "objects/NoiseDescriptorXML.h"
#include "sound/SoundController.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"

namespace {

// Barrel 0's recoil ratios before the definition is read.
constexpr float kAimShakeRatio = 0.225f;
constexpr float kHandgripShakeRatio = 0.35f;
constexpr float kAimUpRatio = 0.15f;
constexpr float kHandgripUpRatio = 0.35f;
constexpr float kAimMoveRatio = 0.2f;
constexpr float kHandgripMoveRatio = 0.5f;
// Vectors closer than this per axis count as zero.
constexpr float kZeroTolerance = 0.001f;
// The shake range of a shotgun or a sniper rifle without "shoot_shake_min": 0.9 to 1.0 of the max.
constexpr float kNarrowShakeFloor = 0.9f;
// The sound category of the bullet-time sounds when "Effect NoSlow" does not exist.
constexpr uint32_t kDefaultSoundCategory = 8;
constexpr uint32_t kNotPermanent = 2;

bool IsZero(const VECTOR3& v)
{
    // Each axis is tested on its own: (0.0005, 0, 0) counts as zero, (0, 0.002, 0) does not.
    // Derive uses this to tell an unset vector from a set one, so a vector written as zero in a
    // definition is treated as unset.
    return std::fabs(v.x) < kZeroTolerance && std::fabs(v.y) < kZeroTolerance && std::fabs(v.z) < kZeroTolerance;
}

// Only the word "true" counts, in upper or lower case; a missing attribute, "1" and "yes" are all
// false.
bool IsTrueText(const char* text) { return text && strcasecmp(text, "true") == 0; }

const char* Attribute(const XMLElement* element, const char* name)
{
    // A null element gives null just as a missing attribute does, so callers can pass on the
    // result of a failed lookup without testing it first.
    const XMLAttribute* attribute = element ? element->GetAttribute(name) : nullptr;
    return attribute ? attribute->GetValue() : nullptr;
}

// A path handed on to a loader: refused (with a log line) outside the lengths the file layer
// keeps, never cut.
bool IsAcceptedPath(const char* path)
{
    // Null is measured as length 0, since strlen must not be given a null pointer.
    const size_t length = path ? std::strlen(path) : 0;
    if (length >= wsItemTemplate::kMinPathLength && length <= wsItemTemplate::kMaxPathLength) return true;
    LOG("weapon: path of %zu characters refused (%zu..%zu)", length, wsItemTemplate::kMinPathLength,
        wsItemTemplate::kMaxPathLength);
    return false;
}

}  // namespace

// Reads the keys into a weapon; a friend of wsWeapon.
class wsWeaponDefinitionParser {
public:
    // The parser borrows both the weapon and the root and owns neither. The root may be null here:
    // SetRatioDefaults is the one public step that does not use it, and ParseXMLElement checks it
    // before calling the others.
    wsWeaponDefinitionParser(wsWeapon& weapon, XMLElement* root) : w(weapon), r(root) {}

    void SetRatioDefaults()
    {
        // These have to be in place before ReadRecoilKeys, which overwrites only the ratios the
        // definition names. Barrel 1 is given no defaults here; it takes its ratios from its "_2"
        // keys or, on a two-handed weapon, from CopyRecoil.
        wsWeapon::WeaponData& b = w.m_barrels[0];
        b.aim_shake_ratio = kAimShakeRatio;
        b.handgrip_shake_ratio = kHandgripShakeRatio;
        b.aim_up_ratio = kAimUpRatio;
        b.handgrip_up_ratio = kHandgripUpRatio;
        b.aim_move_ratio = kAimMoveRatio;
        b.handgrip_move_ratio = kHandgripMoveRatio;
    }

    void ReadAttributes()
    {
        ReadFireKeys();
        bool upgradable = true;
        // One key sets the flag on both barrels, and a definition without it leaves both flags as
        // they are. Derive may still take the flag away from barrel 0 afterwards.
        if (r->GetAttributeValue("magazine_can_be_upgraded", upgradable))
            for (wsWeapon::WeaponData& b : w.m_barrels)
                b.upgrade_flags = upgradable ? (b.upgrade_flags | wsWeapon::UPGRADE_MAGAZINE_POSSIBLE)
                                             : (b.upgrade_flags & ~wsWeapon::UPGRADE_MAGAZINE_POSSIBLE);
        r->GetAttributeValue("accuracy", w.m_accuracy);
        r->GetAttributeValue("aim_accuracy", w.m_aim_accuracy);
        r->GetAttributeValue("aim_enabled", w.m_aim_enabled);
        r->GetAttributeValue("auto_aim_dist", w.m_auto_aim_dist);
        r->GetAttributeValue("bot_accuracy", w.m_bot_accuracy);
        r->GetAttributeValue("bot_accuracy_decay", w.m_bot_accuracy_decay);
        r->GetAttributeValue("bot_accuracy_effective_distance", w.m_bot_accuracy_effective_distance);
        ReadRecoilKeys();
        ReadWeaponKeys();
    }

    void ReadChildren()
    {
        // Children are handled in file order, and names that match no branch are skipped. The
        // fixed names are compared exactly, while the mode prefix ignores case and is tested on
        // the start of the name alone.
        for (XMLElement* child = r->GetFirstElement(); child; child = child->GetNextElement()) {
            const char* name = child->GetName();
            if (!name) continue;
            if (std::strcmp(name, "particles") == 0) ReadParticles(child, true);
            else if (std::strcmp(name, "particles_3") == 0) ReadParticles(child, false);
            else if (std::strcmp(name, "shoot_bolt_nodes") == 0) ReadBoltNodes(child);
            else if (std::strcmp(name, "noise_system") == 0) ReadNoises(child);
            else if (std::strcmp(name, "mud") == 0) LoadMudMaterials(child);
            else if (std::strcmp(name, "controller") == 0) w.GetInputController()->ParseXMLElement(child);
            else if (strncasecmp(name, tvk::weapons::kModeElementPrefix, std::strlen(tvk::weapons::kModeElementPrefix)) == 0) ReadMode(child);
            else if (std::strcmp(name, "bullet_time_shoot_sound") == 0) ReadSounds(child, w.m_bullet_time_shoot_sounds);
            else if (std::strcmp(name, "bullet_time_reload_sound") == 0) ReadSounds(child, w.m_bullet_time_reload_sounds);
        }
    }

    void Derive()
    {
        const VECTOR3 item_offset = w.GetPosOffset();
        // The modes come from the child elements, so this has to run after ReadChildren. A mode
        // with an offset of its own keeps it; one still at zero takes the item's.
        for (const auto& mode : w.m_modes.GetModes()) {
            if (!IsZero(mode->GetPosOffset())) continue;
            // An aim mode drops the sideways part: an item offset of (0.1, -0.2, 0.3) becomes (0,
            // -0.2, 0.3) for aiming and is taken whole by other modes.
            const float x = mode->GetModeType() == WS_WM_AIM ? 0.0f : item_offset.x;
            mode->SetPosOffset(x, item_offset.y, item_offset.z);
        }
        wsWeapon::WeaponData& b0 = w.m_barrels[0];
        wsWeapon::WeaponData& b1 = w.m_barrels[1];
        // With a shake_max of 2 on an axis, a shotgun or sniper rifle gets a minimum of 1.8, so
        // the shake stays on one side; other types get -2, a range centred on zero.
        if (IsZero(b0.shake_min)) {
            const wsItemType type = w.wsItem::GetItemType();
            b0.shake_min = (type == WS_ITEM_SHOTGUN || type == WS_ITEM_SNIPER) ? b0.shake_max * kNarrowShakeFloor
                                                                                 : b0.shake_max * -1.0f;
        }
        // Barrel 1 takes the mirrored range whatever the item type is.
        if (IsZero(b1.shake_min)) b1.shake_min = b1.shake_max * -1.0f;
        // This comes after the minimum is derived, so barrel 1 receives barrel 0's finished range.
        // On a two-handed weapon it also replaces whatever the "_2" recoil keys had set.
        if (w.m_two_hands) CopyRecoil(b0, b1);
        // A burst length of 0 means none was given: an automatic barrel gets 3, another gets 1.
        // The auto flag must have been read by now.
        for (wsWeapon::WeaponData& b : w.m_barrels)
            if (b.burst_length == 0) b.burst_length = b.IsAuto() ? 3 : 1;
        // The count is written to the template, not to the weapon, and only while the template's
        // own is 0; one that already has a maximum keeps it. Barrel 1's bullet is not treated this
        // way.
        if (!b0.bullet_name.empty())
            if (wsBulletTemplate* bullet = wsBulletTemplate::Get(b0.bullet_name.c_str()))
                if (bullet->GetMaxCount() == 0) bullet->SetMaxCount(b0.max_bullets_count);
        // A single-round magazine on barrel 0 loses the upgrade flag even if
        // "magazine_can_be_upgraded" was true, which is why this follows ReadAttributes.
        if (b0.magazine_capacity == 1) b0.upgrade_flags &= ~wsWeapon::UPGRADE_MAGAZINE_POSSIBLE;
    }

    void ReadSpecialHidden()
    {
        const XMLElement* hidden = r->GetElement("special_hidden");
        // Without the element the three special paths keep what they had.
        if (!hidden) return;
        ReadResourcePath(hidden, "fp_mesh", w.m_special_fp_mesh);
        ReadResourcePath(hidden, "animation_descriptor", w.m_special_anim_desc);
        ReadResourcePath(hidden, "sound_descriptor", w.m_special_sound_desc);
    }

private:
    // A key and its barrel-1 twin "<key>_2".
    template <class F>
    void Twin(const char* key, F&& apply)
    {
        // The callback runs at once, first with the plain key and false, then with the suffixed
        // key and true: "shoot_move" goes to barrel 0 and "shoot_move_2" to barrel 1. A plain key
        // therefore never sets barrel 1.
        apply(key, false);
        // The suffixed key lives only until this call returns, so a callback must not keep the
        // pointer it is given.
        const std::string second = std::string(key) + "_2";
        apply(second.c_str(), true);
    }

    void ReadFireKeys()
    {
        Twin("rate_of_fire", [&](const char* k, bool b1) {
            // The local is needed because the setter derives further fields. Calling it only when
            // the key was read keeps a missing key from clearing the rate, while a written 0 does
            // clear it.
            float rate = 0.0f;
            if (r->GetAttributeValue(k, rate)) wsWeapon::SetRateOfFireOf(w.GetBarrel(b1), rate);
        });
        // The mode is a flag set through SetModeFlag rather than a field of its own, so the value
        // is read into a bool first.
        Twin("auto_mode", [&](const char* k, bool b1) {
            bool on = false;
            if (r->GetAttributeValue(k, on)) wsWeapon::SetModeFlag(w.GetBarrel(b1), wsWeapon::MODE_AUTO, on);
        });
        Twin("burst_bullet_cnt", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).burst_length); });
        // The capacity is read before "max_bullets_count" so that a named maximum has the last
        // word: a capacity of 30 first fills in 300, then a maximum of 120 replaces it. A maximum
        // written as 0 also replaces the 300, and nothing fills it in again.
        Twin("magazine_capacity", [&](const char* k, bool b1) {
            int capacity = 0;
            if (r->GetAttributeValue(k, capacity)) wsWeapon::SetMagazineCapacityOf(w.GetBarrel(b1), capacity);
        });
        Twin("max_bullets_count", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).max_bullets_count); });
        Twin("bullet", [&](const char* k, bool b1) {
            // The barrel's bullet is touched only when the attribute exists; SetBulletOf would
            // clear it if given null.
            if (const char* name = Attribute(r, k)) wsWeapon::SetBulletOf(w.GetBarrel(b1), name);
        });
        Twin("bullet_damage", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).bullet_damage); });
        Twin("emit_bullet_count", [&](const char* k, bool b1) {
            int count = 0;
            // The setter's result is not used: a count it refuses is logged there, and reading
            // goes on with the barrel's earlier count.
            if (r->GetAttributeValue(k, count)) wsWeapon::SetEmitBulletCountOf(w.GetBarrel(b1), count);
        });
        // The visible round's block also becomes the emit node; a file's own "emit_node_name" is read
        // after it so that it wins, whatever order the file gives the two in (bullets would otherwise
        // start from the round's block, which is no node).
        Twin("bullet_object_name", [&](const char* k, bool b1) {
            if (const char* name = Attribute(r, k)) wsWeapon::SetBulletObjectNameOf(w.GetBarrel(b1), name);
        });
        Twin("emit_node_name", [&](const char* k, bool b1) {
            if (const char* name = Attribute(r, k)) w.GetBarrel(b1).emit_node_name = name;
        });
        Twin("shell_object_name", [&](const char* k, bool b1) {
            if (const char* name = Attribute(r, k)) w.GetBarrel(b1).shell_object_name = name;
        });
        Twin("bullet_always_visible", [&](const char* k, bool b1) {
            bool on = false;
            if (r->GetAttributeValue(k, on))
                wsWeapon::SetModeFlag(w.GetBarrel(b1), wsWeapon::MODE_BULLET_ALWAYS_VISIBLE, on);
        });
        Twin("switch_node_name", [&](const char* k, bool b1) {
            if (const char* name = Attribute(r, k)) wsWeapon::SetSwitchNodeNameOf(w.GetBarrel(b1), name);
        });
        Twin("auto_reload", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).auto_reload); });
    }

    void ReadRecoilKeys()
    {
        // The recoil keys are read straight into the barrel's fields, with no setter between,
        // because nothing is derived from them until Derive.
        Twin("shoot_move", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).shoot_move); });
        Twin("shoot_shake_max", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).shake_max); });
        // If this stays at zero, Derive works out a minimum from "shoot_shake_max", so both have
        // to be read before that step.
        Twin("shoot_shake_min", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).shake_min); });
        Twin("shoot_move_speed", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).move_speed); });
        Twin("shoot_up_start_time", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).up_start_time); });
        Twin("shoot_up_speed", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).up_speed); });
        // For barrel 0 the six ratio keys replace the values from SetRatioDefaults; for barrel 1
        // they replace whatever it held.
        Twin("aim_shake_ratio", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).aim_shake_ratio); });
        Twin("handgrip_shake_ratio",
             [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).handgrip_shake_ratio); });
        Twin("aim_up_ratio", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).aim_up_ratio); });
        Twin("handgrip_up_ratio", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).handgrip_up_ratio); });
        Twin("aim_move_ratio", [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).aim_move_ratio); });
        Twin("handgrip_move_ratio",
             [&](const char* k, bool b1) { r->GetAttributeValue(k, w.GetBarrel(b1).handgrip_move_ratio); });
    }

    void ReadWeaponKeys()
    {
        r->GetAttributeValue("hidden_cursor", w.m_hidden_cursor);
        // This flag decides in Derive whether barrel 1 keeps its own recoil, so the "_2" recoil
        // keys have an effect only when it is false.
        r->GetAttributeValue("two_hands_weapon", w.m_two_hands);
        r->GetAttributeValue("switch_if_zero_ammo", w.m_switch_if_zero_ammo);
        r->GetAttributeValue("mounted_weapon", w.m_mounted);
        r->GetAttributeValue("shoot_close_combat", w.m_shoot_close_combat);
        r->GetAttributeValue("has_bayonet", w.m_has_bayonet);
        r->GetAttributeValue("grenade_bind_time", w.m_grenade_bind_time);
        // Only the checksum of the pin's name is kept; the text cannot be had back from it.
        if (const char* pin = Attribute(r, "grenade_bind_pin")) w.m_grenade_bind_pin = CalcStringCRC32(pin);
        r->GetAttributeValue("rail_mode_kick_fov_duration", w.m_kick_fov_duration);
        r->GetAttributeValue("rail_mode_kick_fov_amplitude", w.m_kick_fov_amplitude);
        r->GetAttributeValue("skillshoot_time_between_shots", w.m_skillshoot_time_between_shots);
        r->GetAttributeValue("skillshoot_reload_duration", w.m_skillshoot_reload_duration);
        // The key must be written with this exact spelling: a definition that says "multiplier" is
        // not matched, and the field keeps its value.
        r->GetAttributeValue("skillshoot_damage_multiplyer", w.m_skillshoot_damage_multiplier);
        r->GetAttributeValue("mounted_offset", w.m_mounted_offset);
        r->GetAttributeValue("mounted_cam_offset", w.m_mounted_cam_offset);
        uint32_t grip = 0;
        // The cast only satisfies the parameter's type; the names are constant and must not be
        // written through it. The grip changes only when the read succeeds, so the 0 that grip
        // starts with is never stored for a missing key.
        if (r->GetAttributeValue("grip_type", grip, const_cast<const char**>(g_weapon_grip_names)))
            w.m_grip_type = eWeaponType(grip);
    }

    void ReadParticles(const XMLElement* list, bool firstPerson)
    {
        for (const XMLElement* child = list->GetFirstElement(); child; child = child->GetNextElement()) {
            const char* path = Attribute(child, "path");
            const char* pin = Attribute(child, "pin");
            // An entry needs both a path and a pin; one that lacks either is skipped and the rest
            // are still read.
            if (!path || !pin) continue;
            // "secondary" picks the barrel whose list gets the emitter, and firstPerson picks
            // which kind is made. The returned id is dropped, so an emitter that could not be made
            // does not end the loop.
            w.ListShootEmitterFnc(path, pin, IsTrueText(Attribute(child, "secondary")), firstPerson);
        }
    }

    // "mud": children named exactly "material", each with children carrying "path".
    static void LoadMudMaterials(const XMLElement* mud)
    {
        MaterialManager* materials = MaterialManager::getInstance();
        // Without a material manager there is nothing to load ahead, and the parse carries on.
        if (!materials) return;
        for (const XMLElement* material = mud->GetFirstElement(); material; material = material->GetNextElement()) {
            if (!material->GetName() || std::strcmp(material->GetName(), "material") != 0) continue;
            // The layer elements may have any name, as only their "path" counts; a missing or
            // empty one is passed over.
            for (const XMLElement* layer = material->GetFirstElement(); layer; layer = layer->GetNextElement())
                if (const char* path = Attribute(layer, "path"); path && *path) materials->loadAsync(path, 0, 0);
        }
    }

    void ReadBoltNodes(const XMLElement* list)
    {
        for (const XMLElement* child = list->GetFirstElement(); child; child = child->GetNextElement()) {
            const char* name = Attribute(child, "name");
            // Nodes go to barrel 1 when "secondary" is true and otherwise to barrel 0, in the
            // order the file lists them.
            if (name) wsWeapon::AddBoltNodeNameOf(w.GetBarrel(IsTrueText(Attribute(child, "secondary"))), name);
        }
    }

    void ReadNoises(const XMLElement* list)
    {
        for (const XMLElement* child = list->GetFirstElement(); child; child = child->GetNextElement()) {
            const char* name = child->GetName();
            if (!name) continue;
            // These names are compared without regard to case, unlike the fixed names in
            // ReadChildren. If a kind appears twice, both elements are parsed into the same
            // descriptor.
            if (strcasecmp(name, "shoot") == 0) ParseNoiseDescriptor(child, &w.m_shot_noise);
            else if (strcasecmp(name, "reload") == 0) ParseNoiseDescriptor(child, &w.m_reload_noise);
        }
    }

    void ReadMode(XMLElement* element)
    {
        // A mode the weapon already has is looked up first and read again in place, so two
        // elements with one name configure a single mode instead of adding a second.
        wsModeBase* mode = w.m_modes.FindByName(element->GetName());
        if (!mode) mode = w.AddMode(element->GetName());
        // If no mode could be added for the name, the element is skipped.
        if (mode) mode->ParseXMLElement(element);
    }

    void ReadSounds(const XMLElement* list, SoundList& sounds)
    {
        SoundController* controller = SoundController::GetInstance();
        // With no sound controller the list stays as it was, and the other children are still
        // read.
        if (!controller) return;
        const char* name = tvk::weapons::kBulletTimeSoundCategory;
        // The category is looked up by name before its id is asked for, so the id is used only
        // when the category exists.
        const uint32_t category = controller->GetCategoryByName(name) ? controller->GetCategoryId(name) : kDefaultSoundCategory;
        for (const XMLElement* child = list->GetFirstElement(); child; child = child->GetNextElement()) {
            const char* path = Attribute(child, "path");
            if (!path || !IsAcceptedPath(path)) continue;
            // Sounds are added to whatever the list holds; it is not cleared first. A refused path
            // leaves out that one sound alone.
            sounds.AddSound(controller->LoadSoundAsync(path, kNotPermanent, category, 0));
        }
    }

    static void ReadResourcePath(const XMLElement* hidden, const char* name, std::string& out)
    {
        const XMLElement* element = hidden->GetElement(name);
        // The path is not on the named element itself but on its first child: for "fp_mesh", the
        // "path" attribute of the first element inside it. Later children are not looked at.
        const XMLElement* holder = element ? element->GetFirstElement() : nullptr;
        const char* path = Attribute(holder, "path");
        // A missing or refused path leaves the string unchanged instead of emptying it.
        if (path && IsAcceptedPath(path)) out = path;
    }

    static void CopyRecoil(const wsWeapon::WeaponData& from, wsWeapon::WeaponData& to)
    {
        // The fields are the twelve that ReadRecoilKeys reads. A recoil key added there needs a
        // line here too, or barrel 1 of a two-handed weapon will not follow barrel 0 in it.
        to.shoot_move = from.shoot_move;
        to.shake_max = from.shake_max;
        to.shake_min = from.shake_min;
        to.move_speed = from.move_speed;
        to.up_start_time = from.up_start_time;
        to.up_speed = from.up_speed;
        to.aim_shake_ratio = from.aim_shake_ratio;
        to.handgrip_shake_ratio = from.handgrip_shake_ratio;
        to.aim_up_ratio = from.aim_up_ratio;
        to.handgrip_up_ratio = from.handgrip_up_ratio;
        to.aim_move_ratio = from.aim_move_ratio;
        to.handgrip_move_ratio = from.handgrip_move_ratio;
    }

    // A reference, so the weapon has to outlive the parser; ParseXMLElement ensures this by
    // keeping the parser as a local.
    wsWeapon& w;
    XMLElement* r;
};

void wsWeapon::ParseXMLElement(XMLElement* root)
{
    wsWeaponDefinitionParser parser(*this, root);
    // This runs ahead of the null check, so the ratios are reset to their defaults even when there
    // is no root to read.
    parser.SetRatioDefaults();
    // The item part is given the root even when it is null. It has to come before Derive, which
    // uses the item's offset and type.
    wsItem::ParseXMLElement(root);
    if (!root) return;
    parser.ReadAttributes();
    parser.ReadChildren();
    // Derive needs the attributes and the modes complete, since it fills in only what both earlier
    // steps left at zero.
    parser.Derive();
    parser.ReadSpecialHidden();
}
