/*
 * Reads named surface definitions into sound, particle, decal and texture requests, then answers
 * hit and step look-ups from the data kept. `load` opens the definition file and `LoadFromDef`
 * hands each section to a reader that fills the members. An asynchronous load runs the same
 * reading on a separate copy, which `doFinalizeLoad` moves into the shared set. Hit look-ups go
 * through `ResolveRow`, which follows redirects and applies the gore switch before an element is
 * picked. `ExtractMaterialProperties` goes the other way, from an object or a hit to the set of
 * its material, with `s_default` as the usual fallback.
 */
#include "materials/MaterialProperties.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "files/DefFileObject.h"
#include "files/FileObject.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "files/StreamManager.h"
#include "files/TextureManager.h"
#include "files/rmAsyncJob.h"
#include "foundation/AtomicOperations.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "materials/Material.h"
#include "materials/ParameterTable.h"
#include "materials/RenderableObject.h"
#include "objects/BaseObject.h"
#include "objects/DamageInfo.h"
#include "objects/GeometricObject.h"
#include "objects/HitSeam.h"
#include "sound/SoundController.h"

SPtrReference<MaterialProperties> MaterialProperties::s_default;
bool MaterialProperties::s_gore_enabled = true;
SimpleListDynamic<RenderableObject*, 4, 0> MaterialProperties::s_ro_list;
std::vector<std::string> MaterialProperties::s_value_list;
// Points into the strings of `s_value_list`, so both lists have to be filled and cleared together.
std::vector<const char*> MaterialProperties::s_value_pointers;

namespace {

// Sound lifetime and categories of the sounds a set loads.
constexpr uint32_t kSoundLifetime = Sound::LIFETIME_LEVEL;
constexpr uint32_t kHitSoundCategory = 8;
constexpr uint32_t kStepSoundCategory = 2;
// Status words of the load job.
constexpr uint32_t kPropertiesJobDone = 0;
// A failed load leaves this status in the job, and `doFinalizeLoad` treats anything other than
// done as an error.
constexpr uint32_t kPropertiesJobWorking = 2;

tvk::PropertySetParticleLoader g_particle_loader = nullptr;

// The weapon types an alpha decal may name, in `wsItemType` order.
const char* const kWeaponTypes[] = {"assault",  "shotgun", "SMG",   "machinegun", "sniper", "rifle",
                                    "explosive", "pistol",  "military", "light",   "medium", "heavy",
                                    "crossbow",  "melee",   "grenade",  "scope",   "HG_GL",  "suppressor"};

struct SectionRow {
    const char* name;
    int row;
};
// Several names share a row, so sections written under different aliases add to the same effect
// data: "blood" and "spray" both fill row 2. Rows 0 to 6 are named here; the close-combat rows
// follow from `kFirstCloseCombatRow`.
const SectionRow kEffectSections[] = {
    {"bulleteffectprojectile", 0}, {"bullet", 0},        {"impact", 1},     {"spray", 2},
    {"blood", 2},                  {"bloodspray", 2},    {"bulleteffectexplosive", 3},
    {"explosive", 3},              {"explosion", 3},     {"electricshock", 4},
    {"knife", 5},                  {"sabre", 6},
};
const char* const kCloseCombatPrefixes[] = {"bulleteffectclosecombat", "closecombat"};
constexpr int kFirstCloseCombatRow = 7;

bool Is(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

const char* Param(DefFileObject& file, int index) { return file.GetCommandParamText(index); }

// Leaves `out` untouched when the parameter is absent, so callers put the default in first and can
// ignore the result.
bool ParamFloat(DefFileObject& file, int index, float& out)
{
    return Param(file, index) && file.GetCommandParam(DFO_FLOAT, index, out);
}

// A boolean parameter; true when absent.
bool ParamBoolOrTrue(DefFileObject& file, int index)
{
    if (!Param(file, index)) return true;
    uint8_t value = 0;
    file.GetCommandParam(DFO_BOOL, index, value);
    return value != 0;
}

// Converts only the ASCII letters A to Z, independent of the locale, and turns a null name into an
// empty string.
std::string Lower(const char* name)
{
    std::string lower = name ? name : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

}  // namespace

namespace tvk {

// The loader is consulted only while a set is being read, so it has to be installed before the
// sets load; names read earlier are not requested again from here.
void SetPropertySetParticleLoader(PropertySetParticleLoader loader) { g_particle_loader = loader; }

}  // namespace tvk

// Tries the exact names first, then the close-combat prefixes, where the final character selects
// the row. "closecombat3" gives 7 + 3 = 10 and "closecombat9" gives 16, the last of the
// `kEffectRows` rows. Without a final digit the row is 7. Only one digit counts, so
// "closecombat12" gives 7 + 2 = 9.
int MaterialProperties::EffectRowOfSection(const char* name)
{
    if (!name) return -1;
    for (const SectionRow& section : kEffectSections)
        if (Is(name, section.name)) return section.row;
    for (const char* prefix : kCloseCombatPrefixes) {
        if (strncasecmp(name, prefix, std::strlen(prefix)) != 0) continue;
        const size_t length = std::strlen(name);
        // The prefix matched, so the name is at least as long as the prefix and this index cannot
        // fall below zero.
        const char last = name[length - 1];
        return kFirstCloseCombatRow + (last >= '0' && last <= '9' ? last - '0' : 0);
    }
    return -1;
}

MaterialProperties::MaterialProperties(const char* name, uint32_t loadGroup)
    : Resource(false, 0), m_name(Lower(name)), m_load_group(loadGroup)
{
    // Hashes the lower-cased name, so spellings that differ only in the case of ASCII letters get
    // the same value.
    m_crc = CalcStringCRC32(m_name.c_str());
}

MaterialProperties::~MaterialProperties()
{
    // Both settings are cleared here, while the object is still whole, because the `Resource`
    // destructor runs after this body.
    setDestroyer(nullptr);
    setDestroyOnRelease(false);
}

// ---- Loading ---------------------------------------------------------------------------------------

bool MaterialProperties::load()
{
    const std::string path = "propsets/" + m_name + ".def";
    // A missing file ends the load before anything is requested from the stream manager.
    if (!FileObject::FileExists(path.c_str(), tvk::kNone32, tvk::kNone32)) return false;
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path.c_str());
    DefFileObject file(path.c_str(), false);
    if (!file.IsValid()) return false;
    LoadFromDef(file);
    setSize(file.getFileSize());
    return true;
}

// Reads the sections in file order, and those with unknown names are skipped. Repeated sections
// mostly accumulate: lists grow and single values take the last one read, but each "steps" section
// adds its own entry and each "noisesystem" section starts afresh.
void MaterialProperties::LoadFromDef(DefFileObject& file)
{
    // Allocated before any section is seen, so a set that was read has all its effect rows,
    // possibly empty, even when the file holds no bullet-effect section. An existing array is
    // kept, which lets a further read add to it.
    if (!m_bullet_effects) m_bullet_effects = std::make_unique<std::array<BulletEffectData, kEffectRows>>();
    file.CloseCurrentSection();
    while (file.OpenNextSection()) {
        const char* section = file.GetSectionName();
        const int row = EffectRowOfSection(section);
        if (row >= 0) LoadBulletEffectData(file, row);
        else if (Is(section, "movement")) LoadMovementData(file);
        else if (Is(section, "steps")) LoadStepType(file);
        else if (Is(section, "misc")) LoadMiscData(file);
        else if (Is(section, "noisesystem")) LoadNoiseSystemData(file);
        else if (Is(section, "targetpaper")) LoadTargetPaperData(file);
        else if (Is(section, "detailmap")) LoadDetailMap(file);
    }
}

// Returns null for a missing or empty file name and when there is no sound controller; otherwise
// the sound is requested asynchronously in this set's load group.
Sound* MaterialProperties::LoadSound(const char* file, uint32_t category)
{
    SoundController* sounds = SoundController::GetInstance();
    if (!file || !*file || !sounds) return nullptr;
    return sounds->LoadSoundAsync(file, kSoundLifetime, category, m_load_group);
}

void MaterialProperties::LoadParticle(const char* name)
{
    if (name && *name && g_particle_loader) g_particle_loader(name, m_load_group);
}

// Adds the commands of one section to a row that an earlier section may already have filled. The
// limits on particles and decals therefore apply to the row as a whole, not to a single section.
void MaterialProperties::LoadBulletEffectData(DefFileObject& file, int row)
{
    BulletEffectData& effect = (*m_bullet_effects)[size_t(row)];
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = Param(file, 0);
        if (Is(command, "redirect")) {
            if (!value) continue;
            // A later redirect replaces an earlier one, so a row defers to at most one set. The
            // target is only requested here; the chain is followed at look-up time by
            // `ResolveRow`.
            if (MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance())
                effect.redirect = sets->loadAsync(value, m_load_group);
        } else if (Is(command, "hitsound")) {
            effect.hit_sounds.AddSound(LoadSound(value, kHitSoundCategory));
        } else if (Is(command, "bullet_time_hitsound")) {
            effect.bullet_time_hit_sounds.AddSound(LoadSound(value, kHitSoundCategory));
        } else if (Is(command, "HitParticle")) {
            // With eight names already in the row, a ninth is ignored and its particle is not
            // requested either.
            if (!value || effect.hit_particles.size() >= size_t(BulletEffectData::kMaxParticles)) continue;
            effect.hit_particles.emplace_back(value);
            LoadParticle(value);
        } else if (Is(command, "HitDecal")) {
            if (effect.decals.size() >= size_t(BulletEffectData::kMaxDecals)) continue;
            auto decal = std::make_unique<DecalData>();
            // A decal without a material is dropped and takes up none of the row's eight places,
            // so each stored decal had a material reference when it was read.
            if (ReadDecalData(*decal, file)) effect.decals.push_back(std::move(decal));
        }
    }
}

// Parameters are positional, so a later one can only be given together with those before it.
// Absent sizes keep the defaults of `DecalData`, while absent booleans become true. The result
// depends on the main material alone; the secondary one may be missing.
bool MaterialProperties::ReadDecalData(DecalData& decal, DefFileObject& file)
{
    const char* name = Param(file, 0);
    if (!name) return !decal.material.isNull();
    MaterialManager* materials = MaterialManager::getInstance();
    // The editor loads the material at once, whereas the game requests it asynchronously. Without
    // a material manager the reference stays empty, and the decal counts as having no material.
    auto request = [&](const char* material, uint32_t group) -> SPtrReference<Material> {
        if (!materials) return {};
        return g_is_editor_version ? materials->load(material, 0) : materials->loadAsync(material, 0, group);
    };
    decal.material = request(name, m_load_group);
    ParamFloat(file, 1, decal.min_size);
    ParamFloat(file, 2, decal.max_size);
    decal.random_rotation = ParamBoolOrTrue(file, 3);
    decal.unused = ParamBoolOrTrue(file, 4);
    decal.decal_flag = ParamBoolOrTrue(file, 5);
    if (const char* secondary = Param(file, 6)) {
        // The secondary material is requested in group 0, unlike the main one, which uses the
        // set's load group.
        decal.secondary_material = request(secondary, 0);
        // Set before the parameter is read, because `ParamFloat` keeps this value when no scale is
        // given.
        decal.secondary_scale = 0.5f;
        ParamFloat(file, 7, decal.secondary_scale);
    }
    return !decal.material.isNull();
}

void MaterialProperties::LoadMovementData(DefFileObject& file)
{
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = Param(file, 0);
        if (Is(command, "fall")) {
            m_fall_sounds.AddSound(LoadSound(value, kStepSoundCategory));
        } else if (Is(command, "walk")) {
            m_walk_sounds.AddSound(LoadSound(value, kStepSoundCategory));
        } else if (Is(command, "stepparticles")) {
            // The limit is shared by all "movement" sections of the set; names beyond the eighth
            // are ignored and not requested.
            if (!value || m_step_particles.size() >= size_t(kMaxStepParticles)) continue;
            m_step_particles.emplace_back(value);
            LoadParticle(value);
        } else if (Is(command, "fallparticle")) {
            if (!value) continue;
            m_fall_particle = value;
            LoadParticle(value);
        } else if (Is(command, "step_decal_left") || Is(command, "step_decal_right")) {
            // A second footprint definition replaces the first.
            auto decal = std::make_unique<DecalData>();
            // The result is not checked, so a footprint definition is stored even without a
            // material; users of the left and right step decals need to test `material`
            // themselves.
            ReadDecalData(*decal, file);
            (Is(command, "step_decal_left") ? m_step_decal_left : m_step_decal_right) = std::move(decal);
        }
    }
}

// Builds one entry per section and appends it even when the section is empty. The look-ups stop at
// the first entry of a matching type, so a second section for the same type never answers them.
void MaterialProperties::LoadStepType(DefFileObject& file)
{
    StepEffectData step;
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = Param(file, 0);
        if (Is(command, "type")) {
            // The name is stored only as its hash, and callers of the step look-ups pass that
            // hash. Without a "type" command the entry keeps 0xFFFFFFFF.
            if (value) step.step_type = CalcStringCRC32(value);
        } else if (Is(command, "sound")) {
            step.sounds.AddSound(LoadSound(value, kStepSoundCategory));
        } else if (Is(command, "particles")) {
            if (!value) continue;
            step.particle = value;
            LoadParticle(value);
        } else if (Is(command, "camera_shake")) {
            // The flag is set by the command itself, so a shake without parameters still counts as
            // present, with its five values left at -1.
            step.camera_shake = true;
            ParamFloat(file, 0, step.attack);
            ParamFloat(file, 1, step.sustain);
            ParamFloat(file, 2, step.decay);
            ParamFloat(file, 3, step.frequency);
            ParamFloat(file, 4, step.amplitude);
        }
    }
    m_step_effects.push_back(std::move(step));
}

void MaterialProperties::LoadMiscData(DefFileObject& file)
{
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = Param(file, 0);
        if (Is(command, "priority")) {
            if (value) file.GetCommandParam(DFO_INT, 0, m_priority);
        } else if (Is(command, "collisionsound")) {
            m_collision_sounds.AddSound(LoadSound(value, kHitSoundCategory));
        } else if (Is(command, "collisionparticle")) {
            if (!value) continue;
            CollisionParticleData particle;
            particle.particle = value;
            // The second parameter is optional; without it the value stays at -1.
            ParamFloat(file, 1, particle.value);
            m_collision_particles.push_back(particle);
            LoadParticle(value);
        } else if (Is(command, "collisionimpulsemultiplier")) {
            ParamFloat(file, 0, m_collision_impulse_multiplier);
        } else if (Is(command, "gorecontrol")) {
            uint8_t on = 0;
            if (value) file.GetCommandParam(DFO_BOOL, 0, on);
            // The flag changes only when a parameter is present, so a bare "gorecontrol" leaves
            // the earlier setting alone.
            if (value) m_gore_control = on != 0;
        } else if (Is(command, "perforate")) {
            float factor = 0.0f;
            ParamFloat(file, 0, factor);
            // `std::clamp` passes NaN through, because comparisons with NaN are false, so NaN is
            // turned into 0 first. A factor of 1.7 becomes 1, -0.2 becomes 0, and a command
            // without a value gives 0.
            m_perforate_factor = std::clamp(std::isnan(factor) ? 0.0f : factor, 0.0f, 1.0f);
        }
    }
}

void MaterialProperties::LoadNoiseSystemData(DefFileObject& file)
{
    // A new descriptor replaces the one from an earlier section, so values that the later section
    // omits return to the defaults of `NoiseDescriptor`. Sets without this section keep a null
    // pointer.
    m_noise = std::make_unique<NoiseDescriptor>();
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        if (Is(command, "duration")) ParamFloat(file, 0, m_noise->duration);
        else if (Is(command, "volume")) ParamFloat(file, 0, m_noise->volume);
        else if (Is(command, "min_range")) ParamFloat(file, 0, m_noise->min_range);
        else if (Is(command, "max_range")) ParamFloat(file, 0, m_noise->max_range);
    }
}

void MaterialProperties::LoadTargetPaperData(DefFileObject& file)
{
    constexpr uint8_t kGreyscale = 3;
    while (file.OpenNextCommand()) {
        if (!Is(file.GetCommandName(), "alphadecal")) continue;
        TargetPaperDecal decal;
        decal.image = std::make_unique<TGAClass>();
        const char* image = Param(file, 0);
        // The checks run in order and stop at the first failure: the image header is asked for
        // only after the image has loaded, and its type is compared only after the header was
        // obtained.
        const bool loaded = image && decal.image->LoadImageA(image) == TGAClass::TGA_OK &&
                            decal.image->GetImageInfo(&decal.info) == TGAClass::TGA_OK &&
                            decal.info.imageType == kGreyscale;
        if (const char* type = Param(file, 1)) {
            // A type that is given but not in the table ends up as index 0, "assault". An omitted
            // type keeps the default of 7, "pistol". Giving "sniper" yields 4.
            decal.weapon_type = 0;
            for (uint32_t i = 0; i < std::size(kWeaponTypes); ++i)
                if (Is(type, kWeaponTypes[i])) decal.weapon_type = i;
        }
        ParamFloat(file, 2, decal.min_size);
        ParamFloat(file, 3, decal.max_size);
        // The entry is moved because it owns its image through a `unique_ptr`. An image that
        // failed the checks is dropped with its parameters.
        if (loaded) m_alpha_decals.push_back(std::move(decal));
    }
}

void MaterialProperties::LoadDetailMap(DefFileObject& file)
{
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        const char* value = Param(file, 0);
        if (Is(command, "texture")) {
            if (!value) continue;
            // The name is kept before the texture is requested, so it is available even when no
            // texture manager exists or the request yields nothing.
            m_detail_texture_name = value;
            TextureManager* textures = TextureManager::getInstance();
            if (!textures) continue;
            TEXTURE_STRUCT* texture =
                m_load_group != 0 ? textures->loadAsync(value, tvk::kMaterialTextureLevel, m_load_group, false)
                                  : textures->load(value, tvk::kMaterialTextureLevel, false);
            // A request that returns null leaves the texture of an earlier command in place.
            if (texture) m_detail_texture = texture;
        } else if (Is(command, "scale")) {
            ParamFloat(file, 0, m_detail_scale);
        }
    }
}

// Transfers the loaded data but leaves the identity of this set alone: name, hash, load group and
// reference count stay as they are, so existing references remain valid. A new member filled by
// `load` has to be added here too, or it is lost in every asynchronous load.
void MaterialProperties::MoveMaterialPropData(MaterialProperties& loaded)
{
    m_detail_texture_name = std::move(loaded.m_detail_texture_name);
    m_fall_particle = std::move(loaded.m_fall_particle);
    m_walk_sounds = loaded.m_walk_sounds;
    m_fall_sounds = loaded.m_fall_sounds;
    m_collision_sounds = loaded.m_collision_sounds;
    m_collision_impulse_multiplier = loaded.m_collision_impulse_multiplier;
    m_perforate_factor = loaded.m_perforate_factor;
    m_detail_scale = loaded.m_detail_scale;
    m_detail_texture = loaded.m_detail_texture;
    m_step_decal_left = std::move(loaded.m_step_decal_left);
    m_step_decal_right = std::move(loaded.m_step_decal_right);
    m_bullet_effects = std::move(loaded.m_bullet_effects);
    m_noise = std::move(loaded.m_noise);
    m_priority = loaded.m_priority;
    m_gore_control = loaded.m_gore_control;
    m_step_particles = std::move(loaded.m_step_particles);
    m_collision_particles = std::move(loaded.m_collision_particles);
    m_step_effects = std::move(loaded.m_step_effects);
    m_alpha_decals = std::move(loaded.m_alpha_decals);
    setSize(loaded.getSize());
}

// ---- The jobs ------------------------------------------------------------------------------------

void MaterialProperties::doPrepareAsyncLoad(rmAsyncJob*) {}

// Fills a private copy, so nothing is written to the shared set while other threads may be using
// it. On failure the copy is deleted, `param1` stays 0 and the status stays at working. On success
// ownership of the copy passes through `param1` to `doFinalizeLoad`.
void MaterialProperties::doAsyncLoad(rmAsyncJob* job)
{
    job->status = kPropertiesJobWorking;
    job->param1 = 0;
    auto* set = static_cast<MaterialProperties*>(job->getOwner());
    // The copy takes the group of the job, so the sounds, particles and textures it names are
    // requested in that group, not necessarily in the group of the shared set.
    auto* loaded = new MaterialProperties(set->GetName(), job->groupId);
    loaded->SetCloneFlag(true);
    if (!loaded->load()) {
        delete loaded;
        return;
    }
    job->param1 = reinterpret_cast<uintptr_t>(loaded);
    job->status = kPropertiesJobDone;
}

void MaterialProperties::doFinalizeLoad(rmAsyncJob* job)
{
    auto* set = static_cast<MaterialProperties*>(job->getOwner());
    auto* loaded = reinterpret_cast<MaterialProperties*>(job->param1);
    // The job gives up the pointer here, and the copy is deleted below on both paths.
    job->param1 = 0;
    if (job->status != kPropertiesJobDone || !loaded) {
        set->onError();
    } else {
        set->MoveMaterialPropData(*loaded);
        set->onFinishedLoading();
    }
    delete loaded;
    // Released last, because this can start the destruction of the set; nothing may touch `set`
    // afterwards.
    set->RemoveReference();
}

void MaterialProperties::doPrepareAsyncDestroy(rmAsyncJob*) {}

void MaterialProperties::doAsyncDestroy(rmAsyncJob* job) { tvk::DoDestroyResourceAsync(job); }

void MaterialProperties::doFinalizeDestroy(rmAsyncJob*) {}

// ---- References ----------------------------------------------------------------------------------

void MaterialProperties::AddReference() { AtomicOperations::IncrementAtomic(&m_reference_count); }

// Hands on the count returned by the atomic decrement instead of reading the member again, since
// another thread could have changed it in between.
void MaterialProperties::RemoveReference() { OnReferenceReleased(AtomicOperations::DecrementAtomic(&m_reference_count)); }

void MaterialProperties::OnReferenceReleased(int32_t count)
{
    if (getDestroyOnRelease() && count == 1) DestroyAsync();
}

void MaterialProperties::SetDestroy(bool destroy)
{
    setDestroyOnRelease(destroy);
    // Covers a set whose other references are already gone: no further release would come to
    // trigger the destruction.
    if (destroy && m_reference_count == 1) DestroyAsync();
}

void MaterialProperties::DestroyAsync() { handBack(); }

void MaterialProperties::ReleaseRedirects()
{
    if (!m_bullet_effects) return;
    // Redirects hold references, so sets that defer to each other in a ring would keep one
    // another's counts up until the rows let go.
    for (BulletEffectData& effect : *m_bullet_effects) effect.redirect.reset();
}

// ---- Look-ups --------------------------------------------------------------------------------------

const BulletEffectData* MaterialProperties::GetBulletEffect(int row) const
{
    if (!m_bullet_effects || row < 0 || row >= kEffectRows) return nullptr;
    return &(*m_bullet_effects)[size_t(row)];
}

// A non-null result guarantees that the row is in range and that `m_bullet_effects` exists, which
// is why the look-ups below index it without checks. Up to eight redirects are followed: the set
// reached by the eighth still answers if it has no redirect of its own, and a ninth sends the
// look-up back to the start.
MaterialProperties* MaterialProperties::ResolveRow(uint32_t row)
{
    MaterialProperties* set = this;
    for (int redirects = 0;; ++redirects) {
        // Tested for each set along the chain, so a gore-controlled target hides the effect even
        // when the set that started the look-up is not gore-controlled.
        if (!s_gore_enabled && set->m_gore_control) return nullptr;
        if (row >= uint32_t(kEffectRows) || !set->m_bullet_effects) return nullptr;
        MaterialProperties* next = (*set->m_bullet_effects)[row].redirect.get();
        if (!next) return set;
        // A chain this long is a cycle: the row answers from the set it started at.
        if (redirects == kMaxRedirects) return this;
        set = next;
    }
}

namespace {

// An element of a row list: index < 0 picks at random (none in an empty list), index >= count none.
template <class List>
int PickIndex(const List& list, int index)
{
    const int count = int(list.size());
    if (index >= count) return -1;
    if (index >= 0) return index;
    if (count == 0) return -1;
    return int(g_global_rnd.Rand(0, uint32_t(count)));
}

}  // namespace

// The decal belongs to the resolved set, which may be another one than this; the pointer lasts
// only as long as that set keeps its rows.
const DecalData* MaterialProperties::GetDecal(uint32_t row, int index)
{
    MaterialProperties* set = ResolveRow(row);
    if (!set) return nullptr;
    const auto& decals = (*set->m_bullet_effects)[row].decals;
    const int pick = PickIndex(decals, index);
    return pick < 0 ? nullptr : decals[size_t(pick)].get();
}

const char* MaterialProperties::GetHitParticle(uint32_t row, int index)
{
    MaterialProperties* set = ResolveRow(row);
    if (!set) return nullptr;
    const auto& particles = (*set->m_bullet_effects)[row].hit_particles;
    const int pick = PickIndex(particles, index);
    return pick < 0 ? nullptr : particles[size_t(pick)].c_str();
}

Sound* MaterialProperties::GetBulletHitSnd(uint32_t row)
{
    MaterialProperties* set = ResolveRow(row);
    return set ? (*set->m_bullet_effects)[row].hit_sounds.GetRandom() : nullptr;
}

Sound* MaterialProperties::GetBulletTimeHitSnd(uint32_t row)
{
    MaterialProperties* set = ResolveRow(row);
    return set ? (*set->m_bullet_effects)[row].bullet_time_hit_sounds.GetRandom() : nullptr;
}

// Redirects are not followed, so a set whose rows merely defer to others reports false even if
// `GetDecal` would find a decal there.
bool MaterialProperties::HasDecals() const
{
    if (!m_bullet_effects) return false;
    for (const BulletEffectData& effect : *m_bullet_effects)
        if (!effect.decals.empty()) return true;
    return false;
}

const char* MaterialProperties::GetRandomStepParticle()
{
    if (m_step_particles.empty()) return nullptr;
    // The empty list was handled above, which also keeps the modulo from dividing by zero.
    return m_step_particles[g_global_rnd.Rand() % m_step_particles.size()].c_str();
}

const char* MaterialProperties::GetStepParticle(uint32_t stepType) const
{
    for (const StepEffectData& step : m_step_effects)
        if (step.step_type == stepType) return step.particle.c_str();
    return nullptr;
}

Sound* MaterialProperties::GetStepSnd(uint32_t stepType)
{
    for (StepEffectData& step : m_step_effects)
        if (step.step_type == stepType) return step.sounds.GetRandom();
    return nullptr;
}

// The first entry of the type decides. If it has no shake the search still ends, and a later entry
// of the same type is not consulted.
void MaterialProperties::GetStepCameraShake(uint32_t stepType, float& attack, float& sustain, float& decay,
                                            float& frequency, float& amplitude) const
{
    attack = sustain = decay = frequency = amplitude = -1.0f;
    for (const StepEffectData& step : m_step_effects) {
        if (step.step_type != stepType) continue;
        if (step.camera_shake) {
            attack = step.attack;
            sustain = step.sustain;
            decay = step.decay;
            frequency = step.frequency;
            amplitude = step.amplitude;
        }
        return;
    }
}

// Works in two passes: the first counts the entries of the weapon type, the second walks to the
// one picked. With three matches and a pick of 1, the first match lowers the pick to 0 and the
// second is returned. `size` and `info` are left unchanged when there is no match.
bool MaterialProperties::GetRandomAlphaDecal(uint32_t weaponType, float& size, TGAInfoStruct& info)
{
    uint32_t count = 0;
    for (const TargetPaperDecal& decal : m_alpha_decals)
        if (decal.weapon_type == weaponType) ++count;
    if (count == 0) return false;
    uint32_t pick = g_global_rnd.Rand() % count;
    for (const TargetPaperDecal& decal : m_alpha_decals) {
        if (decal.weapon_type != weaponType) continue;
        if (pick-- != 0) continue;
        // Interpolates between the limits: with 0.1 and 0.3, a random value of 0.5 gives 0.2.
        // Equal limits give a fixed size.
        size = decal.min_size + (decal.max_size - decal.min_size) * g_global_rnd.UnitRand();
        info = decal.info;
        return true;
    }
    return false;
}

// ---- Statics ---------------------------------------------------------------------------------------

void MaterialProperties::CreateDefault()
{
    MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance();
    if (!sets) return;
    // The editor loads both sets at once; the game only requests them, so `s_default` may refer to
    // a set whose data has not arrived yet.
    if (g_is_editor_version) {
        s_default = sets->load(kDefaultName);
        sets->load(kNoDecalName);
    } else {
        s_default = sets->loadAsync(kDefaultName, 0);
        sets->loadAsync(kNoDecalName, 0);
    }
}

// Meshes and bullets answer with the material of their first block, whereas actors, animals and
// birds have all their blocks searched. Objects of other types, and those that are no clip object,
// get `s_default`.
SPtrReference<MaterialProperties> MaterialProperties::ExtractMaterialProperties(BaseObject* object)
{
    auto* clip = object ? static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT)) : nullptr;
    if (!clip) return s_default;
    const uint32_t type = object->GetType();
    if (type == OT_MESH || type == OT_BULLET) {
        // The list is shared between calls, so leftovers from the previous object have to be
        // cleared first.
        s_ro_list.Clear();
        clip->GetRenderableObjects(&s_ro_list, false);
        RenderableObject* first = s_ro_list.IsEmpty() ? nullptr : s_ro_list[0];
        if (!first || first->GetRenderBlockCount() == 0) return s_default;
        const SPtrReference<Material> material = first->GetMaterial(0, false);
        if (material.isNull()) return s_default;
        SPtrReference<MaterialProperties> set = material->GetMaterialProperties();
        return set.isNull() ? s_default : set;
    }
    if (type != OT_ACTOR && type != OT_ANIMAL && type != OT_BIRD) return s_default;
    s_ro_list.Clear();
    clip->GetRenderableObjects(&s_ro_list, false);
    MaterialPropertiesManager* manager = MaterialPropertiesManager::getInstance();
    // Looked up by name as well, because `s_default` can still be empty; a block that uses the
    // default set must not count as a specific find.
    const SPtrReference<MaterialProperties> cached_default = manager ? manager->get(kDefaultName) : nullptr;
    const SPtrReference<MaterialProperties> body = manager ? manager->get(kBodyName) : nullptr;
    SPtrReference<MaterialProperties> found;
    for (RenderableObject* renderable : s_ro_list) {
        if (!renderable) continue;
        for (int32_t i = 0; i < renderable->GetRenderBlockCount(); ++i) {
            const SPtrReference<Material> material = renderable->GetMaterial(i, false);
            if (material.isNull()) continue;
            SPtrReference<MaterialProperties> set = material->GetMaterialProperties();
            if (set.isNull()) continue;
            // The body set ends the search at once, wherever it occurs. Otherwise the first set
            // that is not the default wins: blocks with default, cloth and body give body, and
            // without the last one they give cloth.
            if (!body.isNull() && set.get() == body.get()) return set;
            if (found.isNull() && set.get() != s_default.get() && set.get() != cached_default.get()) found = set;
        }
    }
    return found.isNull() ? s_default : found;
}

// Prefers the exact block that was hit, found through the renderable index and the block index of
// the damage. Negative or out-of-range indices, or a block without a material, fall back to the
// search over the whole object.
SPtrReference<MaterialProperties> MaterialProperties::ExtractMaterialProperties(const DamageInfo& damage)
{
    BaseObject* object = damage.GetHitObject();
    const int32_t renderable_index = damage.GetHitId2();
    const int32_t block = damage.GetHitId1();
    auto* geometric = object ? static_cast<GeometricObject*>(object->DynamicCast(OT_GEOMETRIC_OBJECT)) : nullptr;
    if (renderable_index >= 0 && block >= 0 && geometric) {
        // A local list is used here, so this step does not disturb the shared `s_ro_list`.
        SimpleListDynamic<RenderableObject*, 4, 0> renderables;
        geometric->GetRenderableObjects(&renderables, true);
        RenderableObject* renderable = renderable_index < renderables.GetCount() ? renderables[renderable_index] : nullptr;
        if (renderable && block < renderable->GetRenderBlockCount()) {
            const SPtrReference<Material> material = renderable->GetMaterial(block, false);
            if (!material.isNull()) return material->GetMaterialProperties();
        }
    }
    return ExtractMaterialProperties(object);
}

bool MaterialProperties::IsInEffectRange(const tvk::HitCamera* camera, const VECTOR3& point, bool checkFacing)
{
    if (!camera) return false;
    const VECTOR3 offset(point.x - camera->position.x, point.y - camera->position.y, point.z - camera->position.z);
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    // The distance is scaled by the field of view, so a narrower view reaches further: a factor of
    // 1 allows 640 units, a factor of 0.5 allows 1280.
    if (distance * camera->fov > kEffectRange) return false;
    if (checkFacing) {
        const float facing = offset.x * camera->direction.x + offset.y * camera->direction.y + offset.z * camera->direction.z;
        // The dot product is positive only for points in front of the camera. Points exactly
        // beside it or at its position give 0 and are rejected, and the negated comparison rejects
        // NaN too.
        if (!(facing > 0.0f)) return false;
    }
    return true;
}

float MaterialProperties::BulletHitVolumeCorrection(const VECTOR3& a, const VECTOR3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Falls linearly with distance: 160 units give (640 - 160) / 640 = 0.75. The first branch
    // keeps the result from going negative beyond the range.
    return distance >= kEffectRange ? 0.0f : (kEffectRange - distance) / kEffectRange;
}

// Starts from empty lists, so repeated calls do not duplicate names; if the file or its section is
// missing, the lists stay empty.
void MaterialProperties::LoadNames()
{
    DestroyNames();
    DefFileObject file(kNamesFile, false);
    if (!file.IsValid() || !file.OpenSection("PropertySets")) return;
    while (file.OpenNextCommand()) s_value_list.emplace_back(file.GetCommandName());
    // The pointers are collected only after all names are in, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (const std::string& name : s_value_list) s_value_pointers.push_back(name.c_str());
}

void MaterialProperties::DestroyNames()
{
    // The pointers go first, so none is left referring to a destroyed string.
    s_value_pointers.clear();
    s_value_list.clear();
}

// Hands out the internal array without copying it, so `names` is valid only until the next
// `LoadNames` or `DestroyNames`. An empty list gives null and a count of 0.
void MaterialProperties::FillCallback(const char* const*& names, int& count)
{
    names = s_value_pointers.empty() ? nullptr : s_value_pointers.data();
    count = int(s_value_pointers.size());
}
