#include "world/PrefabDescription.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/UChunkFile.h"
#include "foundation/CRC32.h"
#include "foundation/UHashTable.h"
#include "objects/OrrimPropertyType.h"
#include "objects/PrefabParamList.h"
#include "objects/PrefabPosition.h"
#include "objects/PrefabTemplate.h"
#include "world/LevelDescription.h"

namespace tvk {

namespace {

std::string AtLine(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

bool Fits(const std::string& text, uint32_t limit) { return text.size() <= limit && text.find('\0') == std::string::npos; }

bool TooLong(const std::string& text, uint32_t limit, const char* what, std::string& error)
{
    if (Fits(text, limit)) return false;
    error = std::string(what) + " longer than " + std::to_string(limit) + " characters";
    return true;
}

bool ParseU32(const std::string& word, uint32_t& value)
{
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
    if (errno || *end || parsed > 0xFFFFFFFFull) return false;
    value = uint32_t(parsed);
    return true;
}

// A property type by its printed name (any case) or its code.
bool ParseType(const std::string& word, uint32_t& type)
{
    for (uint32_t code = 0; code < kOrrimPropertyTypeCount; ++code) {
        if (NamesEqualNoCase(word.c_str(), OrrimPropertyTypeName(code))) {
            type = code;
            return true;
        }
    }
    return ParseU32(word, type) && type < kOrrimPropertyTypeCount;
}

bool ParseCustomKind(const std::string& word, uint8_t& kind)
{
    static const struct {
        const char* name;
        uint8_t kind;
    } kKinds[] = {{"bool", PrefabCustomParam::KIND_BOOL},
                  {"float", PrefabCustomParam::KIND_FLOAT},
                  {"int", PrefabCustomParam::KIND_INT},
                  {"string", PrefabCustomParam::KIND_STRING},
                  {"text", PrefabCustomParam::KIND_TEXT}};
    for (const auto& entry : kKinds) {
        if (word == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    uint32_t number = 0;
    if (!ParseU32(word, number) || number > 0xFF) return false;
    kind = uint8_t(number);
    return true;
}

// `KEYWORD "OBJECT" "PROPERTY" TYPE "TEXT"`: one typed value of a parameter list.
bool ParseValue(const std::vector<std::string>& words, int line, PrefabValueSource& value, std::string& error)
{
    if (words.size() != 5) {
        error = words[0] + " takes an object name, a property name, a type and a text";
        return false;
    }
    value.line = line;
    value.object = words[1];
    value.property = words[2];
    value.text = words[4];
    if (!ParseType(words[3], value.type)) {
        error = "unknown property type '" + words[3] + "'";
        return false;
    }
    const uint32_t limit = PrefabParamList::MAX_TEXT;
    return !TooLong(value.object, limit, "an object name", error) && !TooLong(value.property, limit, "a property name", error) &&
           !TooLong(value.text, limit, "a value text", error);
}

const char* KindName(DescriptionKind kind)
{
    switch (kind) {
    case DescriptionKind::Prefab: return "prefab";
    case DescriptionKind::Scene: return "scene";
    default: return "level";
    }
}

bool RequireKind(const PrefabSource& prefab, DescriptionKind kind, const std::string& keyword, std::string& error)
{
    if (prefab.kind == kind) return true;
    error = "'" + keyword + "' belongs to a " + KindName(kind) + " description (\"kind " + KindName(kind) + "\")";
    return false;
}

bool ParsePresetStatement(const std::vector<std::string>& words, int line, PrefabPresetSource& preset, std::string& error)
{
    const std::string& keyword = words[0];
    if (keyword == "value" || keyword == "remove") {
        PrefabValueSource value;
        if (ParseValue(words, line, value, error)) (keyword == "value" ? preset.values : preset.removals).push_back(value);
        return true;
    }
    if (keyword == "material") {
        PrefabMaterialSource material;
        material.line = line;
        if (words.size() != 4 || !ParseU32(words[2], material.key)) {
            error = "material takes an object name, a key and a material name";
            return true;
        }
        material.object = words[1];
        material.material = words[3];
        if (!TooLong(material.object, PrefabTemplate::MAX_NAME, "an object name", error) &&
            !TooLong(material.material, PrefabTemplate::MAX_NAME, "a material name", error))
            preset.materials.push_back(material);
        return true;
    }
    error = "'" + keyword + "' inside a preset";
    return true;
}

bool ParseSceneStatement(const std::vector<std::string>& words, PrefabSource& prefab, std::string& error)
{
    const std::string& keyword = words[0];
    if (keyword == "prefab" || keyword == "mesh") {
        if (words.size() != 2) {
            error = keyword + " takes a file name";
            return true;
        }
        if (TooLong(words[1], kSceneNameMax, "a file name", error)) return true;
        prefab.open_group_is_mesh = keyword == "mesh";
        std::vector<SceneGroup>& groups = prefab.open_group_is_mesh ? prefab.scene.meshes : prefab.scene.prefabs;
        groups.push_back(SceneGroup{words[1], {}});
        prefab.open_group = int(groups.size()) - 1;
        return true;
    }
    // instance
    if (prefab.open_group < 0) {
        error = "instance before its prefab or mesh group";
        return true;
    }
    if (words.size() != 5 && words.size() != 14) {
        error = "instance takes a name and a position (3 numbers) or the axes and the position (12 numbers)";
        return true;
    }
    if (TooLong(words[1], kSceneNameMax, "an instance name", error)) return true;
    float values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    float* into = words.size() == 5 ? values + 9 : values;
    for (size_t i = 2; i < words.size(); ++i) {
        if (!ParseDescriptionNumber(words[i], into[i - 2])) {
            error = "bad number '" + words[i] + "'";
            return true;
        }
    }
    SceneInstance instance;
    instance.name = words[1];
    instance.matrix.Set(VECTOR3(values[0], values[1], values[2]), VECTOR3(values[3], values[4], values[5]),
                        VECTOR3(values[6], values[7], values[8]), VECTOR3(values[9], values[10], values[11]));
    std::vector<SceneGroup>& groups = prefab.open_group_is_mesh ? prefab.scene.meshes : prefab.scene.prefabs;
    groups[size_t(prefab.open_group)].instances.push_back(instance);
    return true;
}

}  // namespace

bool ParsePrefabStatement(const std::vector<std::string>& words, int line, LevelSource& out, std::string& error)
{
    PrefabSource& prefab = out.prefab;
    const std::string& keyword = words[0];
    if (prefab.open_preset >= 0) {
        PrefabPresetSource& preset = prefab.presets[size_t(prefab.open_preset)];
        if (keyword == "endpreset") {
            if (words.size() != 1) error = "endpreset takes nothing";
            preset.end_line = line;
            prefab.open_preset = -1;
        } else {
            ParsePresetStatement(words, line, preset, error);
        }
        ++prefab.statements;
        return true;
    }

    if (keyword == "kind") {
        if (prefab.statements > 0 || !out.objects.empty() || !out.scripts.empty() || out.has_version) {
            error = "kind must be the first statement";
        } else if (words.size() == 2 && words[1] == "level") {
            prefab.kind = DescriptionKind::Level;
        } else if (words.size() == 2 && words[1] == "prefab") {
            prefab.kind = DescriptionKind::Prefab;
        } else if (words.size() == 2 && words[1] == "scene") {
            prefab.kind = DescriptionKind::Scene;
        } else {
            error = "kind takes level, prefab or scene";
        }
    } else if (keyword == "scenefile") {
        if (prefab.kind == DescriptionKind::Scene) error = "a scene names no scene file";
        else if (words.size() != 2) error = "scenefile takes a file name";
        prefab.has_scene_file = true;
        prefab.scene_file = words.size() == 2 ? words[1] : std::string();
    } else if (keyword == "custom") {
        if (RequireKind(prefab, DescriptionKind::Prefab, keyword, error)) {
            PrefabCustomSource custom;
            custom.line = line;
            if (words.size() < 4 || !ParseCustomKind(words[2], custom.kind)) {
                error = "custom takes a name, a kind (bool, float, int, string, text or a number), an origin value, and "
                        "optionally a data text and value texts";
            } else {
                custom.name = words[1];
                custom.origin = words[3];
                custom.has_data = words.size() > 4;
                if (custom.has_data) custom.data = words[4];
                for (size_t i = 5; i < words.size(); ++i) custom.values.push_back(words[i]);
                prefab.custom_params.push_back(custom);
            }
        }
    } else if (keyword == "preset") {
        if (RequireKind(prefab, DescriptionKind::Prefab, keyword, error)) {
            if (words.size() != 2) {
                error = "preset takes a name";
            } else if (!TooLong(words[1], PrefabTemplate::MAX_NAME, "a preset name", error)) {
                PrefabPresetSource preset;
                preset.line = line;
                preset.name = words[1];
                prefab.presets.push_back(preset);
                prefab.open_preset = int(prefab.presets.size()) - 1;
            }
        }
    } else if (keyword == "prefab" || keyword == "mesh" || keyword == "instance") {
        if (RequireKind(prefab, DescriptionKind::Scene, keyword, error)) ParseSceneStatement(words, prefab, error);
    } else {
        return false;
    }
    ++prefab.statements;
    return true;
}

bool ParsePlacementStatement(const std::vector<std::string>& words, int line, LevelObjectSource& object,
                             std::string& error)
{
    PlacementSource& placement = object.placement;
    const std::string& keyword = words[0];
    if (keyword == "prefab") {
        if (words.size() != 2) error = "prefab takes a file name";
        else if (!TooLong(words[1], PrefabTemplate::MAX_NAME, "a prefab file name", error)) {
            placement.has_prefab = true;
            placement.prefab = words[1];
        }
    } else if (keyword == "preset") {
        if (words.size() != 2) error = "preset takes a name";
        placement.has_preset = true;
        placement.preset = words.size() == 2 ? words[1] : std::string();
    } else if (keyword == "value") {
        PrefabValueSource value;
        if (ParseValue(words, line, value, error)) placement.values.push_back(value);
    } else if (keyword == "custom") {
        if (words.size() != 1) error = "custom takes nothing inside an object";
        placement.custom = true;
    } else {
        return false;
    }
    if (!placement.line) placement.line = line;
    return true;
}

bool FinishPrefabSource(LevelSource& out, std::string& error)
{
    PrefabSource& prefab = out.prefab;
    const auto fail = [&](int line, const std::string& what) {
        error = AtLine(line, what);
        return false;
    };
    if (prefab.open_preset >= 0) return fail(prefab.presets[size_t(prefab.open_preset)].line, "preset without endpreset");
    prefab.open_group = -1;
    for (const LevelObjectSource& object : out.objects)
        for (const PrefabPresetSource& preset : prefab.presets)
            if (object.line > preset.line && object.line < preset.end_line) return fail(object.line, "object inside a preset");

    if (prefab.kind == DescriptionKind::Scene) {
        if (!out.objects.empty()) return fail(out.objects.front().line, "a scene holds prefab and mesh groups only");
        if (!out.scripts.empty()) return fail(out.scripts.front().line, "a scene holds prefab and mesh groups only");
        if (out.has_version) return fail(1, "a scene has no version");
        return true;
    }
    const bool old = out.version <= PrefabTemplate::LAST_REFUSED_VERSION;
    if (prefab.kind == DescriptionKind::Prefab && old)
        return fail(1, "the engine refuses prefab files of version " + std::to_string(PrefabTemplate::LAST_REFUSED_VERSION) +
                           " and below");
    for (const LevelObjectSource& object : out.objects)
        if (old && object.class_name == "PrefabPosition")
            return fail(object.line, "placed prefabs of levels of version " +
                                         std::to_string(PrefabTemplate::LAST_REFUSED_VERSION) +
                                         " and below are read in a format the engine no longer writes");
    return true;
}

bool ApplyPlacementSource(const LevelObjectSource& entry, BaseObject& object, std::string& error)
{
    const PlacementSource& source = entry.placement;
    auto* placement = dynamic_cast<PrefabPosition*>(&object);
    if (!placement) {
        if (!source.line) return true;
        error = AtLine(source.line, "class '" + entry.class_name + "' is not a placed prefab");
        return false;
    }
    // A placement without a prefab file names none (a prefab's root).
    placement->SetPrefabNameHash(source.has_prefab ? PrefabTemplate::AddPrefabName(source.prefab.c_str())
                                                   : PrefabPosition::NO_NAME_ID);
    if (source.has_preset) placement->setPresetHash(int(CRC32NoCase(source.preset.c_str())));
    for (const PrefabValueSource& value : source.values)
        placement->MakePrefabParams().addParamValue(value.object.c_str(), value.property.c_str(), value.text.c_str(),
                                                    OrrimPropertyType(value.type));
    if (source.custom) placement->SetCustomPrefab(true);
    return true;
}

std::unique_ptr<PrefabTemplate> BuildPrefabTemplate(const PrefabSource& source, const char* file_name)
{
    auto built = std::make_unique<PrefabTemplate>();
    built->SetFileNameHash(PrefabTemplate::AddPrefabName(file_name));
    if (source.has_scene_file) built->SetSceneFileName(source.scene_file.c_str());
    for (const PrefabCustomSource& custom : source.custom_params) {
        auto* param = new PrefabCustomParam();
        param->SetData(custom.name.c_str(), custom.has_data ? custom.data.c_str() : nullptr);
        param->SetOriginValue(custom.origin.c_str());
        param->SetKind(custom.kind);
        std::vector<const char*> values;
        for (const std::string& value : custom.values) values.push_back(value.c_str());
        param->SetValues(values.data(), int32_t(values.size()));
        built->GetCustomParams()->Add(param);
    }
    for (const PrefabPresetSource& preset_source : source.presets) {
        auto* preset = new PrefabPreset();
        preset->SetName(preset_source.name.c_str());
        for (const PrefabValueSource& value : preset_source.values)
            preset->getPrefabParamList().addParamValue(value.object.c_str(), value.property.c_str(), value.text.c_str(),
                                                       OrrimPropertyType(value.type));
        for (const PrefabValueSource& value : preset_source.removals)
            preset->getPrefabParamRemoveList().addParamValue(value.object.c_str(), value.property.c_str(),
                                                             value.text.c_str(), OrrimPropertyType(value.type));
        // The overrides of one object name form one record, in the order the names first appear.
        for (const PrefabMaterialSource& material : preset_source.materials) {
            ObjectMaterial* record = nullptr;
            for (ObjectMaterial* existing : preset->getMaterialList())
                if (material.object == existing->GetObjectName()) record = existing;
            if (!record) {
                record = new ObjectMaterial();
                record->SetObjectName(material.object.c_str());
                preset->getMaterialList().Add(record);
            }
            auto* sub = new SubObjectMaterial();
            sub->SetMaterialName(material.material.c_str());
            sub->SetMaterialKey(material.key);
            record->GetSubMaterials().Add(sub);
        }
        built->GetPresetList()->Add(preset);
    }
    return built;
}

bool WriteDescription(const LevelSource& source, UChunkFile& file, std::string& error)
{
    if (source.prefab.kind == DescriptionKind::Scene) return WriteSceneFile(file, source.prefab.scene, error);
    return WriteLevel(source, file, error);
}

}  // namespace tvk
