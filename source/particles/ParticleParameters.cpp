// Editing a particle definition by numbered parameters: the descriptor tables and the operations.
#include "particles/ParticleParameters.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/ObjectParameter.h"
#include "particles/Emitters.h"
#include "particles/Holder.h"
#include "particles/Particle.h"

using tvk::particles::kFirstEmitterParameter;
using tvk::particles::kFirstSettingParameter;
using tvk::particles::kMeshParameter;
using tvk::particles::kNameParameter;
using tvk::particles::kParameterTextSize;

namespace {

// Holder type lists (first entry "disabled") and the type codes of the other entries.
struct TypeList {
    // Lists shorter than four leave null pointers at the end, so loops must stop at count and not
    // run over the whole array.
    std::array<const char*, 4> names;
    int count;
    // Entry i of names pairs with codes[i - 1], because "disabled" has no code. In kSpread,
    // "homogenous, linear" is entry 3 and so gives codes[2], which is 6.
    std::array<int32_t, 3> codes;
};
constexpr TypeList kStaticLifetime{{"disabled", "uniform value", "uniform spread"}, 3, {0, 1}};
constexpr TypeList kVector3{{"disabled", "uniform value", "spread circle", "spread cube"}, 4, {0, 1, 2}};
constexpr TypeList kSpread{{"disabled", "uniform value", "homogenous spread", "homogenous, linear"}, 4, {0, 2, 6}};
constexpr TypeList kPositive{{"disabled", "uniform value > 0", "homogenous spread > 0"}, 3, {4, 5}};
constexpr TypeList kSetting{{"disabled", "uniform setting"}, 2, {0}};
constexpr TypeList kUnit{{"disabled", "uniform value 0-1", "homogenous spread 0-1"}, 3, {1, 3}};
constexpr TypeList kColor{{"disabled", "uniform value", "RGBA spread"}, 3, {0, 1}};
constexpr TypeList kSections{{"disabled", "uniform values"}, 2, {0}};
constexpr TypeList kSingle{{"disabled", "uniform value"}, 2, {0}};
constexpr TypeList kFrames{{"disabled", "frames"}, 2, {0}};

struct SlotEntry {
    const char* name;
    const char* category;
    // Dereferenced without a check, so each slot needs a list.
    const TypeList* types;
};
// Indexed directly by holder slot: the order of rows is the order of the slot constants, and a row
// put in the middle would shift the names and types of the slots after it. FindParameter compares
// these names exactly, so the spelling is part of the lookup key.
const SlotEntry kSlots[Particle::kHolderCount] = {
    {"lifetime type", "special params", &kStaticLifetime},
    {"position type", "movement", &kVector3},
    {"speed type", "movement", &kSpread},
    {"dampening type", "movement", &kPositive},
    {"gravity type", "movement", &kVector3},
    {"blend mode type", "Rendering", &kSetting},
    {"size X type", "movement", &kPositive},
    {"size Y type", "movement", &kPositive},
    {"rotation type", "movement", &kSpread},
    {"opacity type", "Rendering", &kUnit},
    {"color type", "Rendering", &kColor},
    {"texture_uvs type", "Rendering", &kSections},
    {"light intenzity type", "Lights and effectors", &kPositive},
    {"light outer range type", "Lights and effectors", &kPositive},
    {"light inner range type", "Lights and effectors", &kPositive},
    {"light color type", "Rendering", &kColor},
    {"effector effect type", "Lights and effectors", &kSpread},
    {"effector range type", "Lights and effectors", &kPositive},
    {"effector s-force type", "Lights and effectors", &kVector3},
    {"effector d-force type", "Lights and effectors", &kVector3},
    {"refraction_uvs type", "Rendering", &kSections},
    {"refraction intenzity type", "Rendering", &kUnit},
    {"master zoom type", "special params", &kPositive},
    {"damage type", "Lights and effectors", &kSpread},
    {"close transparency range type", "Rendering", &kPositive},
    {"rotation velocity", "movement", &kSpread},
    {"wind effect strenght", "Lights and effectors", &kPositive},
    {"particle center offset", "movement", &kSingle},
    {"inclination", "movement", &kSpread},
    {"child_zoom", "movement", &kPositive},
    {"hit_dampening", "movement", &kUnit},
    {"damage_threshold", "Lights and effectors", &kPositive},
    {"Picture frames", "Rendering", &kFrames},
    {"light response", "Lights and effectors", &kUnit},
    {"emissive light", "Lights and effectors", &kUnit},
};

const char* const kCoordinates[] = {"carthesian", "cylindric", "spherical"};
// Sixteen names, as many as kOrientationBits has entries for ComputeNonrecursiveFlags to pick
// from. A new mode needs a row in both tables, and the range test there must grow with them.
const char* const kOrientations[] = {"player", "player xy only", "speed", "speed xy only", "emiter", "emiter xy only",
                                     "player & spd-X", "player & spd-Y", "emiter inherit axes", "player & emiter - X",
                                     "player & emiter - Y", "player & spd-XEND", "player & spd-YEND", "emiter dir LeftUp",
                                     "emiter dir UpLeft", "3D rotation"};
const char* const kLocalAxes[] = {"global", "local", "local + pos", "global + pos"};
const char* const kEnable[] = {"disable", "enable"};
const char* const kInherit[] = {"Don't inherit", "Inherit"};
const char* const kSizes[] = {"sizeX/side ratio", "sizeX/sizeY"};
const char* const kLit[] = {"static only", "dynamic", "no lights"};
const char* const kYesNo[] = {"No", "Yes"};
const char* const kBouncing[] = {"No", "Bounce", "Pass", "Dye"};
const char* const kTeams[] = {"None", "PlayerForce1", "PlayerForce2", "PlayerForce3", "PlayerForce4", "EnemyForce1",
                              "EnemyForce2", "EnemyForce3", "EnemyForce4", "FreeForAll", "Neutral", "AntiPlayer"};
const char* const kCutoff[] = {"Inactive", "Active"};
const char* const kImpacts[] = {"Bullet", "Impact", "Blood", "Explosion"};

struct SettingEntry {
    const char* name;
    const char* category;
    const char* const* constants;
    // Written by hand in each row and passed on with the bare constants pointer, so it has to
    // change together with the list it measures.
    int count;
};
// Indexed by parameter number minus kFirstSettingParameter, which is also the index into
// m_settings.
const SettingEntry kSettings[Particle::kSettingCount] = {
    {"coordinate system", "movement", kCoordinates, 3},
    {"orientation", "movement", kOrientations, 16},
    {"effector coordinate system", "Lights and effectors", kCoordinates, 3},
    {"local axes", "movement", kLocalAxes, 4},
    {"enable master zoom use", "special params", kEnable, 2},
    {"inherit speed", "movement", kInherit, 2},
    {"size or side ratio", "movement", kSizes, 2},
    {"lit by lights", "Rendering", kLit, 3},
    {"frame persistent", "movement", kYesNo, 2},
    {"bouncing", "movement", kBouncing, 4},
    {"Team", "Lights and effectors", kTeams, 12},
    {"Cutoff  for falling particles", "Lights and effectors", kCutoff, 2},
    {"ImpactType", "Lights and effectors", kImpacts, 4},
};

// Array-parameter templates: name, description, group.
struct Template {
    const char* name;
    const char* description;
    const char* group;
};
constexpr const char* kHidden = "should not be visible";
// Indexed by holder slot, like kSlots. The names of the two size slots are replaced in
// EnumArrayParameter. Slots 26 to 34 share one name, so FindArrayParameter can return only the
// first of them, 26; the others are reached by number.
const Template kTemplates[Particle::kHolderCount] = {
    {"lifetime", "for how long will the particle exist", "life cycle"},
    {"position", "position offset of particle", "movement params"},
    {"speed", "size of velocity of particle", "movement params"},
    {"dampening", "exponencial decrease of particle velocity over time", "movement params"},
    {"gravity", "gravitational force acting on particle", "movement params"},
    {"blend mode", "blend mode", "render params"},
    {"size", "particle dimensions", "visual params"},
    {"side ratio", "particle dimensions", "visual params"},
    {"rotation", "rotation angle around particle's axis", "visual params"},
    {"opacity", "opacity of particle", "visual params"},
    {"color", "color of particle", "visual params"},
    {"uvs", "texture and section of it used for particle", "visual params"},
    {"light intenzity", "intenzity od light emitted by particle (you will need to define outer range of it's light to make it work)", "light"},
    {"light outer range", "outer range of light emitted by particle (this property has to be defined if particle is going to be a light source)", "light"},
    {"light inner range", "inner range of light emitted by particle (you will need to define outer range of it's light to make it work)", "light"},
    {"light color", "color of light emitted by particle (you will need to define outer range of it's light to make it work)", "light"},
    {"effector effect", "particle's responsibility to effector effects ( this property has to be defined if you want this particle to be influenced by effectors )", "effectors IN"},
    {"effector range", "effector effect range (this property has to be defined if particle is going to be an effector )", "effectors OUT"},
    {"effector static force", "effector force - speed independent component", "effectors OUT"},
    {"effector dynamic force", "effector force - speed dependent component", "effectors OUT"},
    {"refraction uvs", "refraction texture and section of it used for particle", "render params"},
    {"refraction intenzity", "intrenzity of refraction (you will need to define refraction texture if you want to see some refraction)", "render params"},
    {"master zoom", "master scaling of particle and a;; its subparticles ", "visual params"},
    {"damage", "damage the particle deals upon contact", "effectors OUT"},
    {"close transparency", "range at the particle turns transparent", "visual params"},
    {"rotation velocity", "velocity the particle rotates", "visual params"},
    {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden},
    {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden},
    {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden}, {kHidden, kHidden, kHidden},
};

// The rotation holder stores turns; the editor shows degrees.
constexpr float kEditorDegreesPerTurn = 360.0f;

// The shared descriptors and scratch state of this interface.
struct ParameterTables {
    // Covers the parameters whose number is fixed: holder types, settings, mesh and name. Emitter
    // parameters come after them and vary with the definition, so they use the two descriptors
    // below.
    std::array<ObjectParameter, kFirstEmitterParameter> definition;
    // One descriptor serves the type parameter of every emitter and is renamed on each request. A
    // pointer kept from an earlier request therefore shows the latest name.
    ObjectParameter emitterType;
    ObjectParameter emittedDefinition;
    ObjectArrayParameter arrayResult;
    // Grows to the widest holder seen and does not shrink. Growing may move the elements, which
    // ends the life of a columns pointer handed out before.
    std::vector<ObjectParameter> columnCopies;
    // The array descriptor holds bare name pointers, so names put together at run time need
    // storage that outlives the call.
    char sizeName[2][32] = {};
    char emitterName[32] = "emit xx";

    // The first entry of each list doubles as the default, which makes "disabled" the default of
    // every holder slot.
    ParameterTables()
    {
        for (int slot = 0; slot < Particle::kHolderCount; ++slot) {
            const SlotEntry& e = kSlots[slot];
            definition[size_t(slot)] = ObjectParameter(e.name, "", e.types->names.data(), e.types->count, e.types->names[0],
                                                       OPT_CONSTANT, e.category, CInfo());
        }
        for (int s = 0; s < Particle::kSettingCount; ++s) {
            const SettingEntry& e = kSettings[s];
            definition[size_t(kFirstSettingParameter + s)] =
                ObjectParameter(e.name, "", e.constants, e.count, e.constants[0], OPT_CONSTANT, e.category, CInfo());
        }
        definition[kMeshParameter] = ObjectParameter("mesh", "", nullptr, 0, "", OPT_FILE, "Rendering", CInfo());
        definition[kNameParameter] = ObjectParameter("name", "", nullptr, 0, "", OPT_NAME, "names", CInfo());
        emitterType = ObjectParameter("emit type xxx", "", BaseEmiter::EditorTypeNames(), BaseEmiter::kEditorTypeCount,
                                      BaseEmiter::EditorTypeNames()[0], OPT_CONSTANT, "emitting", CInfo());
        emittedDefinition = ObjectParameter("emit type xxx", "", nullptr, 0, "", OPT_FILE, nullptr, CInfo());
    }
};

// Built on the first call and then shared by all definitions, so anything that depends on one
// definition must be written again at each request.
ParameterTables& Tables()
{
    static ParameterTables tables;
    return tables;
}

// Maps a parameter number to its emitter. Each emitter takes two numbers, first its type and then
// the definition it emits: offsets 0 and 1 give k = 0, offset 5 gives k = 2. A number past the
// last emitter returns false, though k has been written by then.
bool EmitterIndex(const Particle& particle, int index, int& k)
{
    if (index < kFirstEmitterParameter) return false;
    k = (index - kFirstEmitterParameter) / 2;
    return k < particle.GetEmitterCount();
}

// The buffer behind text must hold kParameterTextSize bytes; longer values are cut to fit and
// still terminated. A null value writes an empty string.
void WriteText(char* text, const char* value) { std::snprintf(text, size_t(kParameterTextSize), "%s", value ? value : ""); }

}  // namespace

// Returns a shared descriptor, adjusted to this definition, that stays valid as storage but is
// rewritten by later calls. Copy what must be kept before asking for another parameter. Numbers
// below zero or past the last emitter give null.
ObjectParameter* Particle::EnumParameter(int index) const
{
    ParameterTables& tables = Tables();
    if (index < 0) return nullptr;
    if (index < kFirstEmitterParameter) {
        ObjectParameter* entry = &tables.definition[size_t(index)];
        // The second size slot means either a size or a ratio, depending on this setting. The
        // names are set on every request because the last caller may have been a definition with
        // the other choice.
        const bool sizes = m_settings[SIZE_OR_SIDE_RATIO] == 1;
        if (index == SIZE_X) entry->SetName(sizes ? "size X type" : "size type");
        if (index == SIZE_Y) entry->SetName(sizes ? "size y type" : "side ratio");
        return entry;
    }
    int k = 0;
    if (!EmitterIndex(*this, index, k)) return nullptr;
    char name[32];
    // Even offsets are the type parameter. Names count from 1, so the first emitter shows as "emit
    // type 1".
    if ((index - kFirstEmitterParameter) % 2 == 0) {
        std::snprintf(name, sizeof name, "emit type %d", k + 1);
        tables.emitterType.SetName(name);
        return &tables.emitterType;
    }
    // The lock keeps the registry from growing while the names are collected. Only published
    // definitions are listed; one still waiting in s_unpublished appears after PublishLoaded has
    // moved it.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    std::vector<const char*> names;
    for (Particle* particle : all_particles) names.push_back(particle->GetName());
    const int count = int(names.size());
    tables.emittedDefinition.setValues(names.data(), count);
    // An empty registry has no names[0] to offer.
    tables.emittedDefinition.SetDefault(count ? names[0] : "");
    std::snprintf(name, sizeof name, "emit particle %d", k + 1);
    tables.emittedDefinition.SetName(name);
    return &tables.emittedDefinition;
}

// Writes the current value as text, the counterpart of SetParameterUnsafe. An empty holder slot,
// an empty emitter and an emitter without a child all read as "disabled". Returns false, with text
// untouched, for a null buffer or a number out of range.
bool Particle::GetParameter(int index, char* text) const
{
    if (index < 0 || !text) return false;
    if (index < kHolderCount) {
        WriteText(text, m_holders[index] ? m_holders[index]->GetName() : kSlots[index].types->names[0]);
        return true;
    }
    // The ranges are tested in rising order, so each test needs only its upper bound: holders,
    // settings, mesh, name, then emitter pairs.
    if (index < kMeshParameter) {
        const SettingEntry& e = kSettings[index - kFirstSettingParameter];
        ObjectParameter::ConvertConstantToString(m_settings[index - kFirstSettingParameter], text, e.constants, e.count, nullptr);
        return true;
    }
    if (index == kMeshParameter) {
        WriteText(text, m_meshName.c_str());
        return true;
    }
    if (index == kNameParameter) {
        WriteText(text, m_name.c_str());
        return true;
    }
    int k = 0;
    if (!EmitterIndex(*this, index, k)) return false;
    const BaseEmiter* emitter = m_emitters[size_t(k)].get();
    if ((index - kFirstEmitterParameter) % 2 == 0) WriteText(text, emitter ? const_cast<BaseEmiter*>(emitter)->GetName() : "disabled");
    else WriteText(text, emitter && emitter->GetEmitted() ? emitter->GetEmitted()->GetName() : "disabled");
    return true;
}

// Applies one value but leaves the flags, the record size and the modified mark as they were. A
// caller that uses it directly has to call Edited afterwards, as SetParameter does; several
// changes can then share one recomputation.
bool Particle::SetParameterUnsafe(int index, const char* text)
{
    if (index < 0 || !text) return false;
    if (index < kHolderCount) {
        const TypeList& types = *kSlots[index].types;
        int found = -1;
        for (int i = 0; i < types.count; ++i)
            if (std::strcmp(text, types.names[size_t(i)]) == 0) found = i;
        // Covers both "disabled" (0) and text that matches no name (-1): either one empties the
        // slot and counts as success.
        if (found <= 0) {
            m_holders[index].reset();
            return true;
        }
        // Skips the "disabled" entry. For the speed slot, "homogenous spread" is found at 2 and
        // reads codes[1], which is 2.
        const int32_t code = types.codes[size_t(found - 1)];
        // Choosing the type already in place keeps the holder and its values.
        if (m_holders[index] && m_holders[index]->GetTypeID() == code) return true;
        // Created before the old holder is released, so a failure here leaves the slot unchanged.
        Holder* holder = CreateSlotHolder(index, code);
        if (!holder) return false;
        // Init has to come before Import, or it would run over the values just taken from the old
        // holder. The old holder is the source of Import and must live until the reset below.
        holder->Init();
        if (m_holders[index]) holder->Import(*m_holders[index]);
        m_holders[index].reset(holder);
        return true;
    }
    if (index < kMeshParameter) {
        const SettingEntry& e = kSettings[index - kFirstSettingParameter];
        const int value = ObjectParameter::ConvertStringToConstant(text, e.constants, e.count);
        // A negative value means the text is not among the constants; the old setting stays.
        if (value < 0) return false;
        m_settings[index - kFirstSettingParameter] = value;
        return true;
    }
    if (index == kMeshParameter || index == kNameParameter) {
        if (std::strlen(text) > size_t(kMaxNameLength)) return false;
        if (index == kMeshParameter) {
            // Stored before LoadMesh, which takes no argument. A mesh name that is not empty also
            // adds the orientation and mesh fields to the records at the next flag computation.
            m_meshName = text;
            LoadMesh();
        } else SetName(text);
        return true;
    }
    int k = 0;
    if (!EmitterIndex(*this, index, k)) return false;
    std::unique_ptr<BaseEmiter>& slot = m_emitters[size_t(k)];
    if ((index - kFirstEmitterParameter) % 2 == 0) {
        int found = -1;
        for (int i = 0; i < BaseEmiter::kEditorTypeCount; ++i)
            if (std::strcmp(text, BaseEmiter::EditorTypeNames()[i]) == 0) found = i;
        // Unlike the holder lists, entry 0 is a real type here, so only text without a match
        // clears the emitter. The empty entry stays in m_emitters, and the parameter numbers of
        // the emitters after it do not move.
        if (found < 0) {
            slot.reset();
            return true;
        }
        const int32_t code = BaseEmiter::EditorTypeCodes()[found];
        if (slot && slot->GetTypeID() == code) return true;
        BaseEmiter* emitter = BaseEmiter::CreateFromType(code);
        emitter->Init();
        // The replacement takes over from the old emitter while that one still exists; the reset
        // then deletes it.
        if (slot) emitter->Import(*slot);
        slot.reset(emitter);
        return true;
    }
    // The type must be set before the emitted definition: an empty emitter has nowhere to keep a
    // child.
    if (!slot) return false;
    // Finds a loaded definition or reads it from its file. Unlike Load, this leaves the current
    // loading group alone. If nothing is found, the emitter keeps its former child.
    Particle* child = LoadUnsafe(text, false);
    if (!child) return false;
    slot->SetEmitted(child);
    return true;
}

// Ends an edit. Fields are packed in record order, so one new bit moves the fields after it: the
// first F_LIFE puts 4 bytes before the position. Live records would then be read at wrong offsets,
// which is why they are destroyed, for every registered definition, before the sizes are computed
// again.
void Particle::Edited()
{
    ComputeFlags(true);
    m_modified = true;
}

// A refused value returns before Edited, so running particles survive it.
bool Particle::SetParameter(int index, const char* text)
{
    if (!SetParameterUnsafe(index, text)) return false;
    Edited();
    return true;
}

// Adds an emitter of the first editor type. newIndex may be null; otherwise it receives the result
// of AddEmitter as it is.
bool Particle::InsertEmitParam(int* newIndex)
{
    BaseEmiter* emitter = BaseEmiter::CreateFromType(BaseEmiter::EditorTypeCodes()[0]);
    emitter->Init();
    const int slot = AddEmitter(emitter);
    if (newIndex) *newIndex = slot;
    Edited();
    return true;
}

// Accepts either number of the emitter's pair and fills the gap with the last emitter, so the
// order is not kept. Deleting the second of A, B, C, D leaves A, D, C, and the parameters of D
// drop by four. Look numbers up again after a deletion.
bool Particle::DeleteEmitParam(int index)
{
    int k = 0;
    if (!EmitterIndex(*this, index, k)) return false;
    m_emitters[size_t(k)] = std::move(m_emitters.back());
    m_emitters.pop_back();
    Edited();
    return true;
}

// Lays the holders out by parameter number, so that one index serves both kinds of parameter.
// Settings, mesh, name and the odd emitter entries stay null. The pointers are borrowed and end
// when their slot is reset or its emitter deleted.
std::vector<Holder*> Particle::CollectHolders() const
{
    std::vector<Holder*> holders(size_t(EnumParameterCount()), nullptr);
    for (int slot = 0; slot < kHolderCount; ++slot) holders[size_t(slot)] = m_holders[slot].get();
    // An emitter is itself a Holder and sits at the even number of its pair: k = 2 lands at
    // kFirstEmitterParameter + 4.
    for (size_t k = 0; k < m_emitters.size(); ++k) holders[kFirstEmitterParameter + 2 * k] = m_emitters[k].get();
    return holders;
}

// Describes the value grid of a parameter in the shared arrayResult, which the next call
// overwrites. Numbers that cannot have a grid give null, while a slot that is merely empty gives a
// descriptor with no columns.
const ObjectArrayParameter* Particle::EnumArrayParameter(int index) const
{
    ParameterTables& tables = Tables();
    if (index < 0 || index >= EnumArrayParameterCount()) return nullptr;
    if (index >= kHolderCount && index < kFirstEmitterParameter) return nullptr;
    if (index >= kFirstEmitterParameter && (index - kFirstEmitterParameter) % 2 == 1) return nullptr;
    Holder* holder = CollectHolders()[size_t(index)];
    ObjectArrayParameter& result = tables.arrayResult;
    if (index < kHolderCount) {
        const bool sizes = m_settings[SIZE_OR_SIDE_RATIO] == 1;
        std::snprintf(tables.sizeName[0], sizeof tables.sizeName[0], "%s", sizes ? "size X" : "size");
        std::snprintf(tables.sizeName[1], sizeof tables.sizeName[1], "%s", sizes ? "size Z" : "side ratio");
        const Template& t = kTemplates[index];
        result.name = index == SIZE_X ? tables.sizeName[0] : index == SIZE_Y ? tables.sizeName[1] : t.name;
        result.description = t.description;
        result.group = t.group;
    } else {
        // Counts from 0, while the type and particle names in EnumParameter count from 1: "emit
        // params 0" belongs with "emit type 1".
        std::snprintf(tables.emitterName, sizeof tables.emitterName, "emit params %d", (index - kFirstEmitterParameter) / 2);
        result.name = tables.emitterName;
        result.description = "emiter parameters";
        result.group = "emit params";
    }
    // Cleared first, since the shared result still carries the columns of the previous request.
    result.columnCount = 0;
    result.columns = nullptr;
    if (holder) {
        result.columnCount = holder->ColumnCnt();
        // Resized before the copies are made and before data() is taken, because a resize can move
        // the storage.
        if (tables.columnCopies.size() < size_t(result.columnCount)) tables.columnCopies.resize(size_t(result.columnCount));
        for (int c = 0; c < result.columnCount; ++c) tables.columnCopies[size_t(c)] = *holder->ColumnType(c);
        result.columns = tables.columnCopies.data();
    }
    return &result;
}

// Searches by asking for each descriptor in turn, so it renames the shared ones and collects the
// registry names for every emitter it passes. The size names follow this definition's setting:
// "size X type" is found only when that setting is 1. Returns -1 for null or an unknown name.
int Particle::FindParameter(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < EnumParameterCount(); ++i) {
        const ObjectParameter* parameter = EnumParameter(i);
        if (parameter && std::strcmp(parameter->Name(), name) == 0) return i;
    }
    return -1;
}

// Array names differ from those of FindParameter: "lifetime" here, "lifetime type" there. Numbers
// without a grid come back null and are passed over.
int Particle::FindArrayParameter(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < EnumArrayParameterCount(); ++i) {
        const ObjectArrayParameter* parameter = EnumArrayParameter(i);
        if (parameter && std::strcmp(parameter->name, name) == 0) return i;
    }
    return -1;
}

// Null means either a number out of range or a parameter without a holder. Callers that must tell
// the two apart test the range themselves first.
Holder* Particle::ArrayHolder(int index) const
{
    if (index < 0 || index >= EnumArrayParameterCount()) return nullptr;
    return CollectHolders()[size_t(index)];
}

bool Particle::GetArrayParameter(int index, char** grid)
{
    Holder* holder = ArrayHolder(index);
    return holder && holder->GetArrayParameter(grid);
}

// Once the number is in range, Edited runs even when the holder is missing or refuses the grid, so
// live particles are destroyed whatever the result. The other grid edits below follow the same
// rule.
bool Particle::SetArrayParameter(int index, const char** grid)
{
    if (index < 0 || index >= EnumArrayParameterCount()) return false;
    Holder* holder = ArrayHolder(index);
    const bool done = holder && holder->SetArrayParameter(grid);
    Edited();
    return done;
}

// In the rotation grid, columns other than 0 are turned into degrees in place: 0.25 of a turn
// reads "90.000". Column 0 is passed on as stored. SetArrayElement does the reverse, so the two
// conditions must stay alike.
bool Particle::GetArrayElement(int index, int row, int column, char* text)
{
    Holder* holder = ArrayHolder(index);
    if (!holder || !holder->GetArrayElement(row, column, text)) return false;
    if (index == ROTATION && column != 0) {
        const float turns = ObjectParameter::ConvertStringToFloat(text);
        std::snprintf(text, size_t(kParameterTextSize), "%.3f", double(turns * kEditorDegreesPerTurn));
    }
    return true;
}

bool Particle::SetArrayElement(int index, int row, int column, const char* text, int* newRow)
{
    if (index < 0 || index >= EnumArrayParameterCount()) return false;
    Holder* holder = ArrayHolder(index);
    bool done = false;
    // A null text changes nothing and returns false, yet still passes through Edited.
    if (holder && text) {
        if (index == ROTATION && column != 0) {
            char turns[kParameterTextSize];
            // Three decimals of a turn make a step of 0.36 degrees: 90 is stored as 0.250, while
            // 10 becomes 0.028, or 10.08 degrees. Text that does not start with a number becomes
            // 0.
            std::snprintf(turns, sizeof turns, "%.3f", double(std::strtof(text, nullptr) / kEditorDegreesPerTurn));
            done = holder->SetArrayElement(row, column, turns, newRow);
        } else done = holder->SetArrayElement(row, column, text, newRow);
    }
    Edited();
    return done;
}

// An empty slot and a number out of range both count as zero rows.
int Particle::GetRowCnt(int index)
{
    Holder* holder = ArrayHolder(index);
    return holder ? holder->RowCnt() : 0;
}

// The holder decides whether the row position is acceptable; only the parameter number is checked
// here.
bool Particle::InsertRow(int index, int row)
{
    if (index < 0 || index >= EnumArrayParameterCount()) return false;
    Holder* holder = ArrayHolder(index);
    const bool done = holder && holder->InsertRow(row);
    Edited();
    return done;
}

bool Particle::DeleteRow(int index, int row)
{
    if (index < 0 || index >= EnumArrayParameterCount()) return false;
    Holder* holder = ArrayHolder(index);
    const bool done = holder && holder->DeleteRow(row);
    Edited();
    return done;
}

// Zero stands for a number out of range and -1 for a parameter without a holder; other results
// come from the holder.
int Particle::GetLockStatus(int index)
{
    if (index < 0 || index >= EnumArrayParameterCount()) return 0;
    Holder* holder = ArrayHolder(index);
    return holder ? holder->GetLockStatus() : -1;
}

// Does not go through Edited: the flags are not computed again, particles keep running and the
// definition is not marked as modified.
void Particle::SetLockStatus(int index, int status)
{
    if (Holder* holder = ArrayHolder(index)) holder->SetLockStatus(status);
}

// Count is set here only for a number out of range and is otherwise left to the holder, so a null
// result must be tested before count is used.
const int* Particle::GetInterdependencies(int index, int& count)
{
    if (index < 0 || index >= EnumArrayParameterCount()) {
        count = 0;
        return nullptr;
    }
    Holder* holder = ArrayHolder(index);
    return holder ? holder->GetInterdependencies(count) : nullptr;
}
