// LocalObstacle.h: a placed obstacle that bots cross by playing an animation of their own
// (`AILocalObstacle`, object type 3).
//
// Its shape (an upright cylinder or a box along the object's axes) and its crossing and
// destruction animations come from an obstacle template XML file, read through the template
// cache. `FillConnectionDesc` turns the shape into crossing lines; the editor's rebuild of the
// path graph makes each line a pair of object points joined both ways, and a bot that reaches one
// plays the entry whose index the point carries.
//
// Guarantees: a template whose sizes are not finite and positive gives no shape; an obstacle
// gives at most kMaxLinesPerPass crossing lines per diameter fan or box side; the entries are
// answered for any index (null category, physics true past the count). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

class BaseActor;
class XMLElement;

class AILocalObstacle : public TransformObject {
public:
    enum EType : int32_t { TYPE_NONE = 0, TYPE_CYLINDER = 1, TYPE_BOX = 2 };
    enum EPass : int32_t { PASS_NONE = 0, PASS_CENTER = 1, PASS_ALL = 2 };
    enum EAnimationType : int32_t {
        ANIM_NONE = 0,
        ANIM_PASS = 1,
        ANIM_PASS_X = 2,
        ANIM_PASS_Z = 3,
        ANIM_DESTROY = 4,
        ANIM_DESTROY_X = 5,
        ANIM_DESTROY_Z = 6,
    };

    // One crossing line and the template entry a bot plays on it (kNoAnimation: none).
    struct SObstacleConnectionDesc {
        VECTOR3 from{0.0f, 0.0f, 0.0f};
        VECTOR3 to{0.0f, 0.0f, 0.0f};
        uint8_t animation = kNoAnimation;
    };
    using ConnectionList = SimpleListDynamic<SObstacleConnectionDesc, 4, 0>;

    static constexpr uint8_t kNoAnimation = 255;
    static constexpr uint32_t kAllClasses = 0xFFFFFFFFu;
    // Each line becomes two graph points, and a graph holds at most 32,767: a template's size
    // may not turn one obstacle into thousands of them.
    static constexpr int32_t kMaxLinesPerPass = 64;

    AILocalObstacle();
    ~AILocalObstacle() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AILocalObstacle"; }
    void Initialize() override;

    void ParseXMLTemplate();
    void setTemplate(const char* path);
    const char* getTemplate() const { return m_template_path.empty() ? nullptr : m_template_path.c_str(); }

    // Appends the crossing lines of the current shape at the current placement.
    void FillConnectionDesc(ConnectionList& list) const;
    bool CanBeUsedBy(const BaseActor& actor) const;
    int32_t FindAnimationByType(EAnimationType type) const;
    int32_t GetAnimationsCount() const { return m_animation_count; }
    // Null past the count or for an entry without a category.
    const char* GetAnimationCategory(int32_t index) const;
    // True past the count (the default of an entry).
    bool GetAnimationPhysics(int32_t index) const;

    EType GetType() const { return m_shape; }
    float GetRadius() const { return m_radius; }
    float GetHSizeX() const { return 0.5f * m_size.x; }
    float GetHSizeY() const { return 0.5f * m_size.y; }
    float GetHSizeZ() const { return 0.5f * m_size.z; }
    EPass GetPassX() const { return m_pass_x; }
    EPass GetPassZ() const { return m_pass_z; }

    bool getEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    uint32_t getClassMask() const { return m_class_mask; }
    void setClassMask(uint32_t mask) { m_class_mask = mask; }
    // Destroyable only when both the template and the level say so.
    bool getDestroyable() const { return m_template_destroyable && m_destroyable; }
    void setDestroyable(bool destroyable) { m_destroyable = destroyable; }

    // Declares the script class "AILocalObstacle" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    struct TemplateEntry {
        EAnimationType type = ANIM_NONE;
        std::string category;
        bool has_category = false;
        // Kept from the template format; the AI does not read it.
        int32_t unused = -1;
        bool physics = true;
    };

    void DeclareObstacleProperties();
    // The template's element readers; false ends the reading of the file.
    bool ReadAnimationElement(const XMLElement& element, TemplateEntry& entry);
    bool ReadPropertiesElement(const XMLElement& element);
    void DropShapeWithoutValidSize();
    void AppendCylinderLines(ConnectionList& list) const;
    void AppendBoxLines(ConnectionList& list) const;

    std::string m_template_path;
    bool m_destroyable = false;
    uint32_t m_class_mask = kAllClasses;
    bool m_enabled = true;
    EType m_shape = TYPE_NONE;
    float m_radius = 1.0f;
    VECTOR3 m_size{1.0f, 1.0f, 1.0f};
    EPass m_pass_x = PASS_NONE;
    EPass m_pass_z = PASS_NONE;
    bool m_template_destroyable = false;
    std::unique_ptr<TemplateEntry[]> m_animations;
    int32_t m_animation_count = 0;
};
