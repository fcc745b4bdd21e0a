// Actor: the template's elements (sections by who the actor is, the mixer, controller and
// properties, capsule, sounds, resources, ragdoll filters, steps, dead-body budget and the
// third-person-combat sets).
#include "actors/Actor.h"

#include <strings.h>

#include <cstring>

#include "actors/AIParametersHook.h"
#include "actors/ActorController.h"
#include "actors/ActorProperties.h"
#include "actors/ActorWeaponLink.h"
#include "actors/TemplateSections.h"
#include "actors/baTemplateManager.h"
#include "anim/asActorAnimationMixer.h"
#include "base/Log.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "foundation/SessionManager.h"

namespace {

// Gives null for a missing attribute, so each caller here tests the result before using it as a
// string.
const char* AttributeText(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

// The "path" of the element's first "resource" child; null without one.
const char* FirstResourcePath(const XMLElement& element)
{
    // Only the first "resource" child counts. If that one has no "path", the answer is null even
    // when a later sibling has one.
    const XMLElement* resource = element.GetElement("resource");
    return resource ? AttributeText(*resource, "path") : nullptr;
}

// The order of the kinds fixes the index in the array: 0 crouch, 1 walk, 2 run, 3 sprint. Step
// volumes and step times are both read through here, so the same index means the same gait in both
// members.
void ReadFour(const XMLElement& element, float (&values)[4])
{
    constexpr const char* kKinds[] = {"crouch", "walk", "run", "sprint"};
    for (size_t i = 0; i < 4; ++i) element.GetAttributeValue(kKinds[i], values[i]);
}

}  // namespace

// Hands the sections' elements to the actor.
class ActorTemplateReader final : public tvk::TemplateElementReader {
public:
    // Keeps a reference, so the reader must not outlive the actor; ParseXMLTemplateElement makes
    // it on the stack for a single parse.
    explicit ActorTemplateReader(Actor& actor) : m_actor(actor) {}
    int32_t TemplateControlKind() const override { return m_actor.getInputType(); }
    void ReadMixerElement(XMLElement& element) override
    {
        // Without a mixer the element is dropped and not kept for later, so the actor needs its
        // mixer before the template is parsed. The controller's elements follow the same rule.
        if (asActorAnimationMixer* mixer = m_actor.GetAnimationMixer()) mixer->ParseXMLElement(&element);
    }
    void ReadControllerElement(XMLElement& element) override
    {
        if (ActorController* controller = m_actor.GetControllerActor()) controller->ParseXMLElement(&element);
    }
    void ReadClassElement(XMLElement& element) override { m_actor.ReadTemplateClassElement(element); }

private:
    Actor& m_actor;
};

// Worked out anew at each call from the control kind and the session, so the answer can change
// when either does. ParseXMLTemplate does not use it: it passes kTemplateMaskAll.
uint32_t Actor::GetTemplateMask() const
{
    return tvk::TemplateConditionBits(getInputType(), SessionManager::IsMultiplayer());
}

void Actor::ParseXMLTemplate()
{
    const char* path = GetTemplateName();
    // A null and an empty name both mean that the actor has no template; it then keeps the values
    // it already holds.
    if (!path || !*path) {
        LOG("Actor: no template to parse");
        return;
    }
    XMLElement* root = baTemplateManager::getXMLClass(path);
    if (root) ParseXMLTemplateElement(root, tvk::kTemplateMaskAll);
}

// Entry point for a caller that already has the element and wants its own mask. A null element is
// ignored. The parser calls back into this actor through the reader, and class elements come back
// to ReadTemplateClassElement.
void Actor::ParseXMLTemplateElement(XMLElement* element, uint32_t mask)
{
    if (!element) return;
    ActorTemplateReader reader(*this);
    tvk::ParseTemplateElement(*element, mask, reader);
}

// Picks the action by the element's name; a name that matches no branch is ignored. The names are
// matched with case, except "TPC_script_mode_xml", which is accepted in any case.
void Actor::ReadTemplateClassElement(XMLElement& element)
{
    const char* name = element.GetName();
    if (std::strcmp(name, "properties") == 0) {
        if (ActorProperties* properties = GetActorProperties()) properties->ParseXMLElement(&element);
        element.GetAttributeValue("capsule_stand_height", m_capsule_stand_height);
        element.GetAttributeValue("capsule_crouch_height", m_capsule_crouch_height);
        // The attribute is looked up by this exact text, with two underscores; templates must
        // spell it the same way.
        element.GetAttributeValue("capsule__radius", m_capsule_radius);
        // Runs after all three reads so that the physical character gets one consistent set of
        // sizes. It happens for every "properties" element, even when the actor has no
        // ActorProperties object.
        GetPhyCharacter().SetDimensions(m_capsule_radius, m_capsule_stand_height, m_capsule_crouch_height);
    } else if (std::strcmp(name, "hit_sounds") == 0) {
        // Walks all "resource" children, each search going on from the previous one, so an element
        // can add several sounds. The animation descriptor and the mesh below take just the first
        // resource.
        for (XMLElement* resource = element.GetElement("resource"); resource;
             resource = element.GetElement("resource", resource))
            if (const char* path = AttributeText(*resource, "path")) LoadSoundHit(path);
    } else if (std::strcmp(name, "animation_descriptor") == 0) {
        if (const char* path = FirstResourcePath(element)) SetAnimDesc(path);
    } else if (std::strcmp(name, "mesh_file") == 0) {
        if (const char* path = FirstResourcePath(element)) SetMeshFile(path);
    } else if (std::strcmp(name, "ragdoll_bone_filter_pairs") == 0) {
        ReadRagdollFilters(element);
    } else if (std::strcmp(name, "steps_volume") == 0) {
        ReadFour(element, m_step_volumes);
    } else if (std::strcmp(name, "time_between_steps") == 0) {
        ReadFour(element, m_step_times);
    } else if (std::strcmp(name, "dead_body") == 0) {
        // The local starts from the current count, so writing it back changes nothing if the read
        // leaves it alone.
        int max_count = m_dead_body_max_count;
        element.GetAttributeValue("dead_body_max_count", max_count);
        m_dead_body_max_count = int32_t(max_count);
        element.GetAttributeValue("dead_body_min_visible_time", m_dead_body_min_visible_time);
        element.GetAttributeValue("dead_body_hide_distance", m_dead_body_hide_distance);
    } else if (strcasecmp(name, "TPC_script_mode_xml") == 0) {
        // The set is read into the actor's script data together with the CRC of the template's
        // name.
        ReadTPCSet(element, ScriptTPCData(), GetTemplateNameCRC());
    } else if (std::strcmp(name, "inventory") == 0) {
        // Goes through the weapon link; while none is installed, the neutral link ignores the
        // element.
        tvk::ActorWeaponLink::Get().ParseInventoryElement(m_inventory, &element);
    } else if (std::strcmp(name, "ai_parameters") == 0) {
        tvk::ReadAIParametersElement(element, *this);
    }
}

// Pairs and single bones may be mixed in any order under the element. Both are stored as name
// CRCs, not text, so a later lookup has to hash the bone's name with the same function.
void Actor::ReadRagdollFilters(XMLElement& element)
{
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "ragdoll_bone_filter_pair") == 0) {
            const char* a = AttributeText(*child, "bone_a_name");
            const char* b = AttributeText(*child, "bone_b_name");
            // A pair needs both names; with one of them missing the child is skipped, because half
            // a pair could match nothing.
            if (a && b) m_ragdoll_pairs.Add({CalcStringCRC32(a), CalcStringCRC32(b)});
        } else if (std::strcmp(name, "ragdoll_bone_ignore") == 0) {
            if (const char* bone = AttributeText(*child, "bone_name")) m_ragdoll_bones.Add(CalcStringCRC32(bone));
        }
    }
}

