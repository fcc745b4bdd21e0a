// Animal: the template's elements (mixer, controller, dropped item, resources, ragdoll filters,
// AI parameters, properties with their zones, spheres, sounds and scores, dead bodies, sticky aim).
//
// Element names at the top level are compared exactly, those inside "properties" without case.
#include "actors/Animal.h"

#include <strings.h>

#include <cstring>

#include "actors/AIParametersHook.h"
#include "actors/ActorController.h"
#include "actors/AnimalHost.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "anim/asActorAnimationMixer.h"
#include "files/XMLElement.h"
#include "foundation/CRC32.h"

namespace {

// The difficulty steps a range of the template spans.
constexpr float kDifficultySteps = 8.0f;

// Null means that the attribute is missing, which lets callers tell "not given" from a given text.
const char* AnimalAttributeText(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

// 0xFFFFFFFF marks "no name", the same mark that StepTypeParams uses for an entry without a name.
uint32_t CrcOrNone(const XMLElement& element, const char* name)
{
    const char* text = AnimalAttributeText(element, name);
    return text ? CalcStringCRC32(text) : 0xFFFFFFFFu;
}

// The copy comes from new[] and belongs to the caller, who must release it with delete[]. The text
// may not be null, as strlen reads it.
char* CopyAnimalText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Pairs a word of the template with the number stored for it; LookUp searches tables of these.
struct NamedValue {
    const char* name;
    int32_t value;
};

constexpr NamedValue kAnimalTypes[] = {
    {"big_game", ANIMAL_BIG_GAME}, {"small_game", ANIMAL_SMALL_GAME}, {"predator", ANIMAL_PREDATOR},
    {"snake", ANIMAL_SNAKE},       {"raptor", ANIMAL_RAPTOR},         {"dinosaur", ANIMAL_DINOSAUR},
    {"trillobite", ANIMAL_TRILOBITE}, {"scorpion", ANIMAL_SCORPION},
};

// Some names share a number: "skull" and "experience_item" both give 7, "story_item" and
// "back_story_item" both give 6. A stored type therefore can't be turned back into one name.
constexpr NamedValue kItemTypes[] = {
    {"weapon", 0},          {"ammunition_box", 3}, {"health", 5},           {"skull", 7},
    {"experience_item", 7}, {"story_item", 6},     {"back_story_item", 6},
};

// The position in this table is the action number that SoundActionOf returns, so the order
// matters: "MOVING" gives 1, "PLAYER_CLOSE" gives 3.
constexpr const char* kSoundActions[] = {"STANDING", "MOVING", "BEFORE_ATTACK", "PLAYER_CLOSE"};

// The value of a name of the table (ignoring case); false when the name is not there.
template <size_t N>
bool LookUp(const NamedValue (&table)[N], const char* name, int32_t& value)
{
    // On failure `value` is left as it was. Callers still test the result before they store
    // anything.
    if (!name) return false;
    for (const NamedValue& entry : table)
        if (strcasecmp(entry.name, name) == 0) {
            value = entry.value;
            return true;
        }
    return false;
}

// A missing or unknown action falls back to STANDING, so a sound is kept even when its action
// can't be read.
int32_t SoundActionOf(const char* name)
{
    if (!name) return AnimalSound::STANDING;
    for (size_t i = 0; i < std::size(kSoundActions); ++i)
        if (strcasecmp(kSoundActions[i], name) == 0) return int32_t(i);
    return AnimalSound::STANDING;
}

}  // namespace

// Hands the sections' elements to the animal.
class AnimalTemplateReader final : public tvk::TemplateElementReader {
public:
    // Holds a reference, so the animal must outlive the reader; ParseXMLTemplate keeps the reader
    // on its stack for one parse.
    explicit AnimalTemplateReader(Animal& animal) : m_animal(animal) {}
    int32_t TemplateControlKind() const override { return m_animal.getInputType(); }
    void ReadMixerElement(XMLElement& element) override
    {
        // The mixer parses its own settings. Without a mixer the element is passed over.
        if (asActorAnimationMixer* mixer = m_animal.GetAnimationMixer()) mixer->ParseXMLElement(&element);
    }
    void ReadControllerElement(XMLElement& element) override
    {
        if (ActorController* controller = m_animal.GetControllerActor()) controller->ParseXMLElement(&element);
    }
    // Elements that belong to the class itself go back to the animal, whose
    // ParseXMLTemplateElement picks them apart by name.
    void ReadClassElement(XMLElement& element) override { m_animal.ParseXMLTemplateElement(&element); }

private:
    Animal& m_animal;
};

void Animal::ParseXMLTemplate()
{
    const char* path = GetTemplateName();
    // Without a template path nothing is parsed, and the members keep the values they have.
    if (!path || !*path) return;
    AnimalTemplateReader reader(*this);
    tvk::ParseTemplateFile(path, reader);
}

void Animal::ParseXMLTemplateElement(XMLElement* element)
{
    // An unnamed element can't be matched, and strcmp may not be given null. A name that no branch
    // below knows is ignored.
    if (!element || !element->GetName()) return;
    XMLElement& e = *element;
    const char* name = e.GetName();
    if (std::strcmp(name, "mixer") == 0) {
        if (asActorAnimationMixer* mixer = GetAnimationMixer()) mixer->ParseXMLElement(element);
    } else if (std::strcmp(name, "controller") == 0) {
        if (ActorController* controller = GetControllerActor()) controller->ParseXMLElement(element);
    } else if (std::strcmp(name, "item_spawner") == 0) {
        ReadItemSpawner(e);
    } else if (std::strcmp(name, "animation_descriptor") == 0) {
        // Both the "resource" child and its path must be there; otherwise the present descriptor
        // stays. The mesh file below follows the same rule.
        if (const XMLElement* resource = e.GetElement("resource"))
            if (const char* path = AnimalAttributeText(*resource, "path")) SetAnimDesc(path);
    } else if (std::strcmp(name, "mesh_file") == 0) {
        if (const XMLElement* resource = e.GetElement("resource"))
            if (const char* path = AnimalAttributeText(*resource, "path")) SetMeshFile(path);
    } else if (std::strcmp(name, "ragdoll_bone_filter_pairs") == 0) {
        ReadRagdollFilters(e);
    } else if (std::strcmp(name, "misc") == 0) {
        const char* alert = AnimalAttributeText(e, "gui_alert");
        // The template can just switch the alert off: "false" in any case clears the flag, while
        // "true", another word or no attribute leaves it alone.
        if (alert && strcasecmp(alert, "false") == 0) m_gui_alert = false;
    } else if (std::strcmp(name, "properties") == 0) {
        ReadProperties(e);
    } else if (std::strcmp(name, "dead_body") == 0) {
        // The local starts from the present count, so the count stays if the read writes nothing.
        // It also gives GetAttributeValue an int to fill before the conversion to the member's
        // type.
        int max_count = m_dead_body_max_count;
        e.GetAttributeValue("dead_body_max_count", max_count);
        m_dead_body_max_count = int32_t(max_count);
        e.GetAttributeValue("dead_body_min_visible_time", m_dead_body_min_visible_time);
        e.GetAttributeValue("dead_body_hide_distance", m_dead_body_hide_distance);
    } else if (std::strcmp(name, "sticky_aim") == 0) {
        // The two bones are independent: a template may name one and leave the other CRC as it
        // was.
        if (const char* bone = AnimalAttributeText(e, "sticky_1_bone")) m_sticky_bone_1 = CalcStringCRC32(bone);
        if (const char* bone = AnimalAttributeText(e, "sticky_2_bone")) m_sticky_bone_2 = CalcStringCRC32(bone);
    } else if (std::strcmp(name, "ai_parameters") == 0) {
        tvk::ReadAIParametersElement(e, *this);
    }
}

void Animal::ReadItemSpawner(XMLElement& element)
{
    // The first spawner that yields an item template wins. Later ones are ignored as a whole, so
    // type and score can't get mixed with another spawner's item.
    if (m_item_template) return;
    const char* source = AnimalAttributeText(element, "Source");
    void* made = source ? tvk::AnimalHost::Get().CreateItemTemplate(source) : nullptr;
    // Without a source, or when the host makes nothing, no member has changed yet, and a later
    // spawner element can still be used.
    if (!made) return;
    m_item_template = made;
    // An unknown or missing "ItemType" keeps the present type; "Health" gives 5, as the lookup
    // ignores case.
    int32_t type = m_item_type;
    if (LookUp(kItemTypes, AnimalAttributeText(element, "ItemType"), type)) m_item_type = type;
    int score = m_item_score;
    element.GetAttributeValue("Score", score);
    m_item_score = int32_t(score);
    element.GetAttributeValue("Autorotate", m_item_autorotate);
    element.GetAttributeValue("ForcePickup", m_item_force_pickup);
}

void Animal::ReadRagdollFilters(XMLElement& element)
{
    // Children are taken in document order, and those with other names are skipped.
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "ragdoll_bone_filter_pair") == 0) {
            const char* a = AnimalAttributeText(*child, "bone_a_name");
            const char* b = AnimalAttributeText(*child, "bone_b_name");
            // A pair needs both bones; half a pair is dropped. Repeated pairs are not filtered
            // out, so each one adds an entry.
            if (a && b) m_ragdoll_pairs.Add(RagdollPair{CalcStringCRC32(a), CalcStringCRC32(b)});
        } else if (std::strcmp(name, "ragdoll_bone_ignore") == 0) {
            if (const char* bone = AnimalAttributeText(*child, "bone_name")) m_ragdoll_ignored.Add(CalcStringCRC32(bone));
        }
    }
}

void Animal::ReadProperties(XMLElement& element)
{
    element.GetAttributeValue("stop_ragdolls_on_death", m_stop_ragdolls_on_death);
    element.GetAttributeValue("mass", m_mass);
    element.GetAttributeValue("capsule_height", m_capsule_height);
    element.GetAttributeValue("capsule_radius", m_capsule_radius);
    element.GetAttributeValue("close_fight_is_low", m_close_fight_is_low);
    element.GetAttributeValue("rail_snap_radius", m_snap_radius);
    element.GetAttributeValue("random_hit_time_in", m_random_hit_time_in);
    element.GetAttributeValue("random_hit_time_out", m_random_hit_time_out);
    element.GetAttributeValue("random_hit_angle", m_random_hit_angle);
    // Must follow the reads of radius and height above, as it hands the capsule the values just
    // read. The same height is given for both height arguments.
    GetPhyCharacter().SetDimensions(m_capsule_radius, m_capsule_height, m_capsule_height);

    // Walking the attributes handles just those the template gives. Without "base_health", for
    // example, neither the base nor the current health is touched.
    for (XMLAttribute* attribute = element.GetFirstAttribute(); attribute; attribute = attribute->GetNextAttribute()) {
        const char* name = attribute->GetName();
        if (!name) continue;
        if (std::strcmp(name, "base_health") == 0) {
            float low = 0.0f;
            float high = 0.0f;
            // A value that can't be read as a range leaves both healths unchanged, and the walk
            // goes on with the next attribute.
            if (!element.GetAttributeRange(name, low, high)) continue;
            // Picks a point in the range by difficulty. A range of 100 to 180 gives 100 at
            // difficulty 0, 100 + 80 * 4 / 8 = 140 at 4, and 180 at 8. The difficulty must be set
            // before the template is read, since setting it later doesn't recompute the health.
            m_base_health = low + (high - low) * float(GetDifficulty()) / kDifficultySteps;
            m_health = m_base_health;
        } else if (std::strcmp(name, "shooting_gallery_base_health") == 0) {
            // Here the range is kept as its two ends and is not scaled by difficulty.
            element.GetAttributeRange(name, m_sg_health_min, m_sg_health_max);
        } else if (std::strcmp(name, "name_id") == 0) {
            int id = m_name_id;
            if (element.GetAttributeValue(name, id)) m_name_id = int32_t(id);
        } else if (std::strcmp(name, "type") == 0) {
            int32_t type = m_animal_type;
            // A type that isn't in the table keeps the animal's present type.
            if (LookUp(kAnimalTypes, attribute->GetValue(), type)) m_animal_type = type;
        }
    }
    // Children are read after the attributes, once the animal's own values and its capsule are
    // set.
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) ReadPropertiesChild(*child);
}

// Handles one child by its name, ignoring case. The list branches append and clear nothing, so
// repeated children of a kind add up; the flag and score branches write over the present value
// instead.
void Animal::ReadPropertiesChild(XMLElement& child)
{
    const char* name = child.GetName();
    if (!name) return;
    if (strcasecmp(name, "step_type") == 0) {
        StepTypeParams step;
        // Defaults for a step that gives no distance or ray length. They replace the zeros of the
        // struct, with which a step would have neither reach nor sound range.
        step.audible_distance = 20.0f;
        step.ray_length = 0.2f;
        child.GetAttributeValue("max_distance", step.audible_distance);
        child.GetAttributeValue("raycast_length", step.ray_length);
        step.name_crc = CrcOrNone(child, "name");
        m_step_table.Add(step);
    } else if (strcasecmp(name, "scores") == 0) {
        // Written straight into the array that GetScore reads, one slot per attribute.
        child.GetAttributeValue("default", m_scores[ANIMAL_SCORE_DEFAULT]);
        child.GetAttributeValue("head", m_scores[ANIMAL_SCORE_HEAD]);
        child.GetAttributeValue("heart", m_scores[ANIMAL_SCORE_HEART]);
    } else if (strcasecmp(name, "ragdoll_vs_actor_collision") == 0) {
        child.GetAttributeValue("enabled", m_ragdoll_vs_actor);
    } else if (strcasecmp(name, "dead_ragdoll_vs_actor_collision") == 0) {
        child.GetAttributeValue("enabled", m_dead_ragdoll_vs_actor);
    } else if (strcasecmp(name, "this_vs_actor_collision") == 0) {
        child.GetAttributeValue("enabled", m_this_vs_actor);
    } else if (strcasecmp(name, "damage_zones") == 0) {
        const char* def = AnimalAttributeText(child, "def");
        const char* section = AnimalAttributeText(child, "section");
        // Zones are loaded when both the definition and its section are named; one alone does
        // nothing.
        if (def && section) LoadDamageZones(def, section);
    } else if (strcasecmp(name, "damage_sphere_type") == 0) {
        DamageSphereType type;
        tvk::ReadDamageSphereType(child, type);
        m_damage_sphere_types.Add(type);
    } else if (strcasecmp(name, "actor_push_sphere") == 0) {
        ActorPushSphere sphere;
        child.GetAttributeValue("radius", sphere.radius);
        // A sphere without a bone name is still added, with the "no name" mark as its CRC.
        sphere.bone_crc = CrcOrNone(child, "bone_name");
        m_push_spheres.Add(sphere);
    } else if (strcasecmp(name, "TPC_params") == 0) {
        child.GetAttributeValue("auto_tpc_probability", m_auto_tpc_probability);
    } else if (strcasecmp(name, "KillableDamageZone") == 0) {
        const char* zone = AnimalAttributeText(child, "name");
        // The zone's CRC is what identifies the entry, so a zone without a name is dropped.
        if (!zone) return;
        float health = 0.0f;
        child.GetAttributeValue("health", health);
        // The health fills the first two fields: "50" gives {50, 50, CRC}. A missing health leaves
        // both at 0.
        m_killable_zones.Add(KillableDamageZone{health, health, CalcStringCRC32(zone)});
    } else if (strcasecmp(name, "die_sounds") == 0) {
        // Passing the last match to GetElement continues the search after it. Paths meant for
        // another platform are skipped; the others are copied, so the list doesn't depend on the
        // element's text.
        for (XMLElement* resource = child.GetElement("resource"); resource; resource = child.GetElement("resource", resource))
            if (const char* path = AnimalAttributeText(*resource, "path"); path && resource->IsElementOfCorrectPlatform())
                m_die_sound_paths.Add(CopyAnimalText(path));
    } else if (strcasecmp(name, "random_sounds") == 0) {
        for (XMLElement* resource = child.GetElement("resource"); resource; resource = child.GetElement("resource", resource)) {
            const char* path = AnimalAttributeText(*resource, "path");
            if (!path || !resource->IsElementOfCorrectPlatform()) continue;
            // The entry takes over the copied path, and its second field starts null. An action of
            // "moving" is stored as 1, a missing one as STANDING.
            m_random_sounds.Add(AnimalSound{CopyAnimalText(path), nullptr, SoundActionOf(AnimalAttributeText(*resource, "action"))});
        }
    } else if (strcasecmp(name, "TPC_script_mode_xml") == 0) {
        // Script sets go into the list that BaseActor shares among the actors, base-mode sets into
        // the animals' own static list below. Both carry this template's CRC, which tells whose
        // sets they are.
        ReadTPCSet(child, ScriptTPCData(), GetTemplateNameCRC());
    } else if (strcasecmp(name, "TPC_base_mode_xml") == 0) {
        ReadTPCSet(child, s_third_person_combat_auto_data, GetTemplateNameCRC());
    }
}
