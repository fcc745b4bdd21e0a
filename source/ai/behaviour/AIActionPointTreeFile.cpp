// Reading an action point's animation-tree file: the shared cache of parsed files, the animations
// and the nodes.
#include <cstring>

#include "actors/DamageZoneType.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIActionPointTree.h"
#include "base/Log.h"
#include "controllers/ControllerActor.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"

// Turns an animation-tree file into the animations and nodes an action point owns. The parsed file
// comes from a cache shared by all points, and the tree copies out the texts and numbers it needs,
// so it outlives that cache. Animations are read first because nodes refer to them by name. Any
// earlier tree is freed before reading starts, so a failure leaves the point without nodes rather
// than with a mix of two trees.
std::vector<std::unique_ptr<XMLFileObject>> AIActionPoint::s_xml_anims_list;

namespace {

constexpr const char* kTreeRootName = "animation_tree";
// Longest file name the cache compares.
constexpr size_t kMaxXmlName = 255;
constexpr float kHealthPercent = 100.0f;

// Null means the attribute is absent, which callers keep apart from an empty text.
const char* TreeText(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

bool TreeHasText(const char* text) { return text && text[0] != '\0'; }

// The first element named `name` below `parent`, then every element after it (comments skipped).
template <class Visit>
void ForEachFrom(const XMLElement& parent, const char* name, Visit visit)
{
    // Only the first element is matched by name. Later siblings are visited whatever they are
    // called, so the visitor has to reject those it cannot use. A visitor returning false ends the
    // walk.
    for (const XMLElement* element = parent.GetElement(name); element; element = element->GetNextElement())
        if (element->GetName() && !visit(*element)) return;
}

// Every child named `name` that has a "name" attribute, with the zone type of that name.
template <class Visit>
void ForEachNamedZone(const XMLElement& anim, const char* name, Visit visit)
{
    for (const XMLElement* child = anim.GetFirstElement(); child; child = child->GetNextElement()) {
        // Unlike ForEachFrom, this compares the name of every child, so zone elements of different
        // kinds can be mixed in any order.
        if (!child->GetName() || std::strcmp(child->GetName(), name) != 0) continue;
        if (const char* zone = TreeText(*child, "name")) visit(*child, GetInnerZoneTypeByName(zone));
    }
}

void ReadZoneList(const XMLElement& anim, const char* name, std::vector<AITreeZoneShow>& zones)
{
    ForEachNamedZone(anim, name, [&](const XMLElement& child, int32_t type) {
        AITreeZoneShow entry;
        entry.type = type;
        child.GetAttributeValue("adrenalin", entry.adrenalin);
        zones.push_back(entry);
    });
}

}  // namespace

// ---- Animations and nodes

bool AITreeAnimation::ParseXML(const XMLElement& anim, csControllerActor* controller, bool dynamic)
{
    const XMLElement* resource = anim.GetElement("resource");
    const char* path = resource ? TreeText(*resource, "path") : nullptr;
    const char* name = TreeText(anim, "anim_name");
    // An empty "anim_name" is accepted, a missing one is not. This test also drops other elements
    // that ForEachFrom passes along after the first "anim", such as a "nodes" element without
    // these entries.
    if (!TreeHasText(path) || !name) return false;
    if (dynamic) {
        m_path = path;
        // 0 marks the animation as not yet resolved; GetAnimationIndex looks it up by path later.
        m_index = 0;
        m_dynamic = true;
    } else {
        // Only the index is kept here. m_path stays empty for an animation that is not dynamic.
        m_index = controller ? controller->LoadSpecialAnim(path) : -1;
        if (m_index == -1) return false;
    }
    m_name = name;
    // The same names are used twice in the file: as attributes of "anim" they set a single zone,
    // as child elements further down they fill the lists.
    if (const char* zone = TreeText(anim, "show_inner_zone")) m_show_zone = GetInnerZoneTypeByName(zone);
    if (const char* zone = TreeText(anim, "hide_inner_zone")) m_hide_zone = GetInnerZoneTypeByName(zone);
    ForEachNamedZone(anim, "hit_inner_zone", [&](const XMLElement& child, int32_t type) {
        // A zone without a "count" needs one hit.
        AITreeZoneCount entry{type, 1};
        child.GetAttributeValue("count", entry.count);
        m_hit_zones.push_back(entry);
    });
    ReadZoneList(anim, "show_inner_zone", m_zones_to_show);
    ReadZoneList(anim, "hide_inner_zone", m_zones_to_hide);
    return true;
}

void AITreeNode::ParseXML(const XMLElement& node)
{
    node.GetAttributeValue("enabled", m_enabled);
    node.GetAttributeValue("probability", m_probability);
    node.GetAttributeValue("received_damage", m_received_damage);
    node.GetAttributeValue("start_immediately", m_start_immediately);
    node.GetAttributeValue("player_hit_count", m_player_hit_count);
    node.GetAttributeValue("animation_offset", m_animation_offset);
    node.GetAttributeValue("animation_speed", m_animation_speed);
    float percent = 0.0f;
    // The file gives percent while the choice compares fractions: 25 becomes 0.25.
    if (node.GetAttributeValue("health_percent", percent)) m_health_fraction = percent / kHealthPercent;
    if (const char* name = TreeText(node, "name")) m_name = name;
}

bool AITreeNode::ParseChildNodes(const XMLElement& parent, AIActionPoint& point, int32_t depth)
{
    // Stops the recursion before a deeply nested file can exhaust the stack. Nodes at depth 32 are
    // still accepted, but one of them with a "node" below it fails the tree.
    if (depth >= kMaxDepth && parent.GetElement("node")) return false;
    bool ok = true;
    ForEachFrom(parent, "node", [&](const XMLElement& element) {
        // The point owns the node from here on, even when the next lines leave it out. It then
        // stays in the point's list without an animation and is no one's child.
        AITreeNode* node = point.CreateTreeNode();
        node->m_animation = point.GetTreeAnimation(TreeText(element, "anim_name"));
        // Returning true goes on with the next sibling. The children of the node left out are not
        // read either.
        if (!node->m_animation) return true;
        node->ParseXML(element);
        m_children.push_back(node);
        // A failure further down ends the walk at each level and reaches ParseXMLAnims, which
        // discards the whole tree.
        ok = node->ParseChildNodes(element, point, depth + 1);
        return ok;
    });
    return ok;
}

// ---- The point's tree

AITreeNode* AIActionPoint::CreateTreeNode()
{
    // Each node is allocated on its own, so the raw pointers held by parents stay valid while the
    // list grows.
    m_tree_nodes.push_back(std::make_unique<AITreeNode>());
    return m_tree_nodes.back().get();
}

AITreeAnimation* AIActionPoint::GetTreeAnimation(const char* name) const
{
    if (!name) return nullptr;
    // The comparison is exact, case included, and the first of several animations with one name
    // wins.
    for (const auto& animation : m_tree_animations)
        if (animation->GetName() == name) return animation.get();
    return nullptr;
}

void AIActionPoint::FreeTree()
{
    // The raw pointers are cleared along with the objects they refer to; none may be left pointing
    // at a freed node.
    m_root_node = nullptr;
    m_current_node = nullptr;
    m_requested_node = nullptr;
    m_restore_node = nullptr;
    m_tree_nodes.clear();
    m_tree_animations.clear();
}

void AIActionPoint::ParseXMLAnims(csControllerActor* controller)
{
    FreeTree();
    if (m_anim_xml.empty() || !controller) return;
    const XMLElement* xml = GetXMLClass(m_anim_xml.c_str());
    if (!xml) return;
    ForEachFrom(*xml, "anim", [&](const XMLElement& element) {
        auto animation = std::make_unique<AITreeAnimation>();
        // An animation that cannot be read is skipped and the rest are still tried. Nodes naming
        // it are left out later, when GetTreeAnimation finds nothing.
        if (animation->ParseXML(element, controller, m_dynamic_load)) m_tree_animations.push_back(std::move(animation));
        return true;
    });
    const XMLElement* nodes = xml->GetElement("nodes");
    // The animations stay, but without a root and a current node AdvanceTree has nothing to walk.
    if (!nodes) return;
    m_root_node = CreateTreeNode();
    if (!m_root_node->ParseChildNodes(*nodes, *this)) {
        _LOG(0, 0, 0, "AIActionPoint xml tree nested deeper than %d levels: \"%s\"", AITreeNode::kMaxDepth,
             m_anim_xml.c_str());
        FreeTree();
        return;
    }
    // The walk starts at the root, which has no animation of its own; the first choice is made
    // among its children.
    m_current_node = m_root_node;
}

// ---- The cache of parsed files

XMLClass* AIActionPoint::GetXMLClass(const char* name)
{
    // The result belongs to the cache and is valid until ReleaseXmlAll.
    if (!name) return nullptr;
    // The cache tells files apart by their names' first 255 characters only: a longer name could
    // be handed another file's tree.
    if (std::strlen(name) > kMaxXmlName) {
        _LOG(0, 0, 0, "AIActionPoint xml name longer than %d characters refused", int(kMaxXmlName));
        return nullptr;
    }
    char normalised[kMaxXmlName + 1];
    std::strncpy(normalised, name, kMaxXmlName);
    // strncpy writes no terminator when the name is exactly 255 characters long.
    normalised[kMaxXmlName] = '\0';
    NormalizePath(normalised);
    // The name is normalised first so that different spellings of one path find the same entry.
    // The checksum alone decides the match.
    const uint32_t crc = CalcStringCRC32(normalised);
    for (const auto& file : s_xml_anims_list)
        if (file->GetFileNameCRC() == crc) return file->GetXML();
    return CreateNewXml(name);
}

XMLClass* AIActionPoint::CreateNewXml(const char* name)
{
    auto file = std::make_unique<XMLFileObject>(name, false);
    XMLClass* xml = file->GetXML();
    if (!xml || !xml->GetName() || std::strcmp(xml->GetName(), kTreeRootName) != 0) {
        _LOG(0, 0, 0, "AIActionPoint xml load failed: \"%s\"", name);
        // The file object is destroyed on return and nothing is cached, so the next request reads
        // the file again.
        return nullptr;
    }
    // Moving the owner into the list does not move the file object, so xml can still be returned.
    s_xml_anims_list.push_back(std::move(file));
    return xml;
}

// Ends the life of every pointer GetXMLClass has returned. Trees already built hold copies and are
// not affected.
void AIActionPoint::ReleaseXmlAll() { s_xml_anims_list.clear(); }
