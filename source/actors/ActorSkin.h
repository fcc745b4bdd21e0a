// ActorSkin: the look of one kind of person or animal, read from definition files (a skin file
// naming body files and accessory groups), loaded as one resource and applied at random to an
// actor's mixer or a dead body.
//
// Skin file: "General"/"Body" names body files; "CustomParams" and "<Name>_CustomParams" sections
// fill the custom parameters; every other section is a body part whose commands (those whose name
// contains the section name, case-sensitively) name accessory files or "Empty". Body and accessory
// files: "General" holds "Mesh", "Original<Slot>Material" slots, "Head" (bodies), "Pin" and
// "HiddenBodySections" (accessories); "<Slot>Materials" sections list the variants of a slot.
// The custom parameters "Rack" and "Age" link accessories and variant materials to an animal's
// rack and age names.
//
// Skins are cached process-wide by file path (`GetSkin`); a level may map skin files to others
// (`LoadReplacementTable`). Random choices use the process-wide `rand` sequence. Main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"

class BaseActor;
class DeadBody;
class DefFileObject;
class Material;
class MeshFile;
class RenderableObject;

namespace tvk {
class SkinTarget;
}

class ActorSkin : public ResourceOwner {
public:
    // One material slot of a mesh and the variants that may replace its material.
    struct MaterialVariation {
        std::string name;      // the slot: "Original<name>Material"
        std::string replaced;  // the material of the mesh that the variants replace
        std::vector<SPtrReference<Material>> loaded;
        std::deque<std::string> paths;  // the variants in file order (entries never move)
    };
    using MaterialVariations = std::vector<std::unique_ptr<MaterialVariation>>;

    struct Accessory {
        MeshFile* mesh = nullptr;
        std::string mesh_path;
        bool empty = false;  // shows nothing
        uint32_t pin = 0;    // CRC-32 of the bone to bind to; 0 merges into the body
        MaterialVariations variations;
        uint32_t hidden_body_sections = 0;  // read and kept; nothing applies it
    };

    struct BodyPart {
        std::string name;
        std::vector<std::unique_ptr<Accessory>> accessories;
    };

    struct CustomParamEntry {
        std::string name;
        std::unique_ptr<std::string> first;
        std::unique_ptr<std::string> second;
        // Not owned: the accessory a "Rack" entry names, or the material path an "Age" entry names.
        const void* target = nullptr;
    };

    struct CustomParam {
        std::string name;
        std::unique_ptr<std::string> value;
        uint32_t name_hash = 0;
        std::vector<std::unique_ptr<CustomParamEntry>> entries;
    };

    struct Replacement {
        std::string skin;
        std::string alternative;
    };

    ActorSkin();
    ActorSkin(const ActorSkin&) = delete;
    ActorSkin& operator=(const ActorSkin&) = delete;
    ~ActorSkin() override;

    // ---- The cache
    // The shared skin of the file (after its level replacement), read when first asked for; null
    // when the skin file or one of its body files cannot be read.
    static ActorSkin* GetSkin(const char* path);
    static std::string GetAlternativeSkin(const char* path);
    // The skin named `name` under a template root ("<root>skins\<name>.def"); null for no name and
    // for a path that does not fit a file path of 260 characters.
    static ActorSkin* GetSkinOf(const char* root, const char* name);
    static constexpr size_t kMaxPath = 260;
    // Appends the replacements of the level: "models\actors\skins\<level name>.def", section
    // "AlternativeSkins". A level name of four characters or fewer names no table.
    static void LoadReplacementTable(const char* level_path);
    // Deletes every cached skin and empties the replacement table.
    static void DestroyAll();
    static int32_t GetSkinCount() { return int32_t(s_actor_skin_list.size()); }
    static const std::vector<Replacement>& GetReplacements() { return s_skin_replacement_list; }

    // ---- Reading
    bool LoadSkin(const char* path);
    bool LoadBody(const char* path);
    bool LoadAccessory(const char* path, std::vector<std::unique_ptr<Accessory>>& list);
    void LoadCustomParams(DefFileObject& file);

    // ---- Resources
    // Only for an empty skin: starts loading every mesh and material; true while one is pending.
    bool LoadResources(uint32_t group);
    // Only for a ready skin: unloads everything; true.
    bool UnloadResources();

    // ---- Applying (a random combination; always true)
    bool ApplySkin(BaseActor* actor, bool flag);
    bool ApplySkin(DeadBody* body);
    // What both do once the target has the body mesh: accessories (a "Rack" part takes the
    // accessory of `rack` when the skin lists it), head, then the body's materials.
    void Apply(tvk::SkinTarget& target, const char* rack);
    // One log line: the skin, the target's name and the choices noted in it.
    void LogApplied(const char* target_name, const tvk::SkinTarget& target) const;

    // ---- Contents
    const std::string& GetFilePath() const { return m_file_path; }
    MeshFile* GetBodyMesh() const { return m_body_mesh; }
    const std::string& GetBodyMeshPath() const { return m_body_mesh_path; }
    const std::vector<std::string>& GetHeadMeshPaths() const { return m_head_mesh_paths; }
    const std::vector<MeshFile*>& GetHeadMeshes() const { return m_head_meshes; }
    const MaterialVariations& GetBodyMaterialVariations() const { return m_body_variations; }
    const std::vector<std::unique_ptr<BodyPart>>& GetBodyParts() const { return m_body_parts; }

    // ---- Custom parameters
    CustomParam* GetCustomParam(const char* name) const;
    // The value, or null without value or parameter.
    const char* GetCustomParamString(const char* name) const;
    // The value as a number: 0 (float) or -1 (int) without value or parameter.
    float GetCustomParamFloat(const char* name) const;
    int32_t GetCustomParamInt(const char* name) const;
    // The parameter of that name, made when absent.
    CustomParam* CreateCustomParam(const char* name);

private:
    void CreateMaterialVariation(const char* command, const char* path, MaterialVariations& list);
    void LoadMaterialVariations(const char* section, DefFileObject& file, MaterialVariations& list);
    void LoadBodyPart(const char* section, DefFileObject& file);
    // The first entry of the parameter whose second value is `command` (any case); null when none.
    CustomParamEntry* FindEntryBySecond(const char* param, const char* command) const;
    // The target of the parameter's entry named `name`; null when none.
    const void* FindTargetByName(const char* param, const char* name) const;

    void resourceUpdated(UpdateType type, ResourceOwner* owner);
    // Hooks the update slot into a resource just asked for and counts it when it still loads.
    void Watch(ResourceOwner* resource);
    void StartLoadingMesh(const std::string& path, uint32_t group, MeshFile*& out);
    void StartLoadingMaterials(MaterialVariations& list, uint32_t group);
    void UnloadMesh(MeshFile*& mesh);
    void ReleaseMaterials(MaterialVariations& list);
    // Unhooks the update slot from every resource it was hooked into.
    void Unwatch();

    // A random (or rack-chosen) accessory of each body part, with its materials.
    void ApplyBodyParts(tvk::SkinTarget& target, const char* rack);
    // Every block of the accessory inserted into the body, on the body's bones.
    void MergeIntoBody(RenderableObject& body, MeshFile& mesh);
    // A random head in place of the body's "head" block; nothing when either lacks that block.
    void ApplyHead(RenderableObject* body, tvk::SkinTarget& target);
    // A random (or the target's age-chosen) variant of each slot in place of the slot's material.
    void ApplyMaterialVariation(RenderableObject& renderable, const MaterialVariations& list, tvk::SkinTarget& target);

    Slot<ActorSkin, UpdateType, ResourceOwner*> m_update_slot;
    std::string m_file_path;
    MeshFile* m_body_mesh = nullptr;
    std::vector<MeshFile*> m_head_meshes;
    std::string m_body_mesh_path;
    std::vector<std::string> m_head_mesh_paths;
    MaterialVariations m_body_variations;
    std::vector<std::unique_ptr<BodyPart>> m_body_parts;
    std::vector<std::unique_ptr<CustomParam>> m_custom_params;
    std::vector<ResourceOwner*> m_watched;

    static std::vector<ActorSkin*> s_actor_skin_list;
    static std::vector<Replacement> s_skin_replacement_list;
};
