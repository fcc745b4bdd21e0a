// Reading an obstacle's template XML and the "Template XML" path that names it.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "actors/baTemplateManager.h"
#include "ai/navigation/LocalObstacle.h"
#include "files/XMLClass.h"
#include "foundation/StringUtils.h"

namespace {

// The value is a plain integer so that one look-up serves three enums; callers cast the result
// back to their own.
struct ObstacleNamedValue {
    const char* name;
    int32_t value;
};

constexpr ObstacleNamedValue kObstacleAnimationTypes[] = {
    {"pass", AILocalObstacle::ANIM_PASS},       {"pass_x", AILocalObstacle::ANIM_PASS_X},
    {"pass_z", AILocalObstacle::ANIM_PASS_Z},   {"destroy", AILocalObstacle::ANIM_DESTROY},
    {"destroy_x", AILocalObstacle::ANIM_DESTROY_X}, {"destroy_z", AILocalObstacle::ANIM_DESTROY_Z},
};

constexpr ObstacleNamedValue kObstacleShapeNames[] = {
    {"Cylinder", AILocalObstacle::TYPE_CYLINDER},
    {"Box", AILocalObstacle::TYPE_BOX},
};

constexpr ObstacleNamedValue kObstaclePassNames[] = {
    {"All", AILocalObstacle::PASS_ALL},
    {"Center", AILocalObstacle::PASS_CENTER},
};

// `N` is deduced from the array, so a row added to a table is searched without a count to update.
// Null text and an unlisted name both give `fallback`, and case is ignored.
template <size_t N>
int32_t ObstacleValueOf(const char* text, const ObstacleNamedValue (&table)[N], int32_t fallback)
{
    if (!text) return fallback;
    for (const ObstacleNamedValue& entry : table)
        if (strcasecmp(text, entry.name) == 0) return entry.value;
    return fallback;
}

const char* ObstacleAttributeText(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

bool IsNamed(const XMLElement& element, const char* name)
{
    return element.GetName() && strcasecmp(element.GetName(), name) == 0;
}

// Zero, negative sizes, NaN and infinity all fail; infinity is the one that needs the finite test,
// since it is greater than zero.
bool IsUsableSize(float size) { return std::isfinite(size) && size > 0.0f; }

}  // namespace

void AILocalObstacle::setTemplate(const char* path)
{
    m_template_path = path ? path : "";
    if (!m_template_path.empty()) {
        NormalizePath(m_template_path.data());
        // `NormalizePath` edits the buffer through a raw pointer, so the string does not notice if
        // the terminator moved forward. Without the resize, its length would still count the
        // characters behind it.
        m_template_path.resize(std::strlen(m_template_path.c_str()));
    }
    ParseXMLTemplate();
}

// Works in two passes over the root's children: the first counts the animation elements so the
// array is allocated once, the second fills it and reads the shape. A reader that returns false
// ends the second pass early.
void AILocalObstacle::ParseXMLTemplate()
{
    // An empty path puts the shape, the sizes and the template's destroy permission back to the
    // values the members start with.
    if (m_template_path.empty()) {
        m_shape = TYPE_NONE;
        m_radius = 1.0f;
        m_size = VECTOR3(1.0f, 1.0f, 1.0f);
        m_template_destroyable = false;
        return;
    }
    const XMLClass* root = baTemplateManager::getXMLClass(m_template_path.c_str());
    if (!root) return;

    int32_t count = 0;
    for (const XMLElement* child = root->GetFirstElement(); child; child = child->GetNextElement())
        if (IsNamed(*child, "animation")) ++count;
    m_animations = count > 0 ? std::make_unique<TemplateEntry[]>(size_t(count)) : nullptr;
    m_animation_count = count;

    int32_t entry = 0;
    for (const XMLElement* child = root->GetFirstElement(); child; child = child->GetNextElement()) {
        if (IsNamed(*child, "animation")) {
            // The index stays inside the array because both passes apply the same name test to the
            // same children. The count is not lowered on an early stop: with three animations and
            // no category on the second, entry 0 is complete, entry 1 has only its type and entry
            // 2 keeps its defaults.
            if (!ReadAnimationElement(*child, m_animations[entry++])) break;
        } else if (IsNamed(*child, "properties")) {
            if (!ReadPropertiesElement(*child)) break;
        }
    }
    // Reached after an early stop too, so a shape read before the stop is still checked.
    DropShapeWithoutValidSize();
}

bool AILocalObstacle::ReadAnimationElement(const XMLElement& element, TemplateEntry& entry)
{
    const char* type = ObstacleAttributeText(element, "type");
    // A missing type costs the obstacle its shape as well: one read earlier is cleared, and a
    // later properties element is not reached.
    if (!type) {
        m_shape = TYPE_NONE;
        return false;
    }
    // A type that is present but unknown is milder than a missing one: the entry becomes
    // `ANIM_NONE` and reading goes on.
    entry.type = EAnimationType(ObstacleValueOf(type, kObstacleAnimationTypes, ANIM_NONE));
    const char* category = ObstacleAttributeText(element, "category");
    // Ends the reading but leaves the shape as it stands; `has_category` stays false for this
    // entry.
    if (!category) return false;
    entry.category = category;
    entry.has_category = true;
    element.GetAttributeValue("physics", entry.physics);
    return true;
}

bool AILocalObstacle::ReadPropertiesElement(const XMLElement& element)
{
    const char* type = ObstacleAttributeText(element, "type");
    m_shape = EType(ObstacleValueOf(type, kObstacleShapeNames, TYPE_NONE));
    // A missing or unknown shape name stops the file here, so animation elements after this one
    // keep their default entries.
    if (m_shape == TYPE_NONE) return false;
    // A cylinder is described by its radius and height alone; the other two sizes and the pass
    // modes are not touched.
    if (m_shape == TYPE_CYLINDER) {
        element.GetAttributeValue("radius", m_radius);
        element.GetAttributeValue("size_y", m_size.y);
        element.GetAttributeValue("destroyable", m_template_destroyable);
        return true;
    }
    element.GetAttributeValue("size_x", m_size.x);
    element.GetAttributeValue("size_y", m_size.y);
    element.GetAttributeValue("size_z", m_size.z);
    element.GetAttributeValue("destroyable", m_template_destroyable);
    // Each axis is read separately, and a missing or unknown pass name means `PASS_NONE` for that
    // axis.
    m_pass_x = EPass(ObstacleValueOf(ObstacleAttributeText(element, "pass_x"), kObstaclePassNames, PASS_NONE));
    m_pass_z = EPass(ObstacleValueOf(ObstacleAttributeText(element, "pass_z"), kObstaclePassNames, PASS_NONE));
    return true;
}

// The readers store sizes unchecked, so this has to run after them. Only the sizes the shape uses
// count: a 2 by 0 by 1 box loses its shape, while a cylinder is not judged by `m_size.x`.
void AILocalObstacle::DropShapeWithoutValidSize()
{
    // A size that is not finite and positive gives no crossing lines at all rather than lines of
    // NaN or of an absurd length.
    if (m_shape == TYPE_CYLINDER && !(IsUsableSize(m_radius) && IsUsableSize(m_size.y))) m_shape = TYPE_NONE;
    if (m_shape == TYPE_BOX && !(IsUsableSize(m_size.x) && IsUsableSize(m_size.y) && IsUsableSize(m_size.z)))
        m_shape = TYPE_NONE;
}
