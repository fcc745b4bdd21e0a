/*
 * Loads each bullet file once and hands out reusable bullets copied from its prototype.
 * CreateTemplate normalises the path, looks it up in the class-wide list and, when it is new,
 * parses the file, fills the pool and only then lists the template. CreateBullet takes a free slot
 * and puts its bullet into the world; ReleaseBullet or ForgetBullet gives the slot back. m_pool,
 * m_busy and m_free describe the same slots: the first two grow together, and an index stands in
 * m_free exactly once while its slot is not busy.
 */
#include "weapons/wsBulletTemplate.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "files/StreamManager.h"
#include "files/XMLElement.h"
#include "files/XMLClass.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "base/Log.h"
#include "objects/NoiseDescriptorXML.h"
#include "sound/SoundController.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBullet.h"
#include "world/World.h"
#include "world/WorldResourceLoader.h"

std::vector<std::unique_ptr<wsBulletTemplate>> wsBulletTemplate::s_bullet_template_list;

namespace {

// Null stays null, so an absent name remains distinct from an empty one. The copied length
// includes the terminator.
std::unique_ptr<char[]> CopyBulletText(const char* text)
{
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

}  // namespace

// The noise descriptor exists from construction on, which lets GetExplosionNoise dereference it
// even when the file has no noise element.
wsBulletTemplate::wsBulletTemplate() : m_explosion_noise(std::make_unique<NoiseDescriptor>()) {}

// The pool holds raw pointers, so its bullets must be deleted here. This runs in the body, while
// the prototype and the other members still exist.
wsBulletTemplate::~wsBulletTemplate()
{
    for (SoundList& list : m_sounds) list.DestroySound();
    DestroyBulletsFnc();
}

// ---- The class-wide list ------------------------------------------------------------------------

wsBulletTemplate* wsBulletTemplate::CreateTemplate(const char* path)
{
    if (!path) return nullptr;
    // The longest accepted path, 255 characters, fills the 256-byte buffer exactly with its
    // terminator.
    const size_t length = std::strlen(path);
    // A longer path would be cut to fit the normalising buffer and load another file's name.
    if (length < kMinPathLength || length > kMaxPathLength) {
        _LOG(0, 0, 0, "Bullet template path refused (%zu characters): \"%.64s\"", length, path);
        return nullptr;
    }
    char name[kMaxPathLength + 1];
    std::memcpy(name, path, length + 1);
    // Normalising comes before the lookup, so that different spellings of one path share a
    // template instead of loading it twice.
    NormalizePath(name);
    const int32_t index = GetIdx(name);
    if (index >= 0) return s_bullet_template_list[size_t(index)].get();

    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path);
    auto created = std::make_unique<wsBulletTemplate>();
    // A failed load is not remembered: the new template is dropped here and the next call with the
    // same path tries the file again.
    if (!created->LoadXMLTemplate(name)) {
        _LOG(0, 0, 0, "Bullet template load failed: \"%s\"", name);
        return nullptr;
    }
    created->PrepareBulletsFnc();
    s_bullet_template_list.push_back(std::move(created));
    // The list holds pointers to templates, so the returned address stays valid when the list
    // grows, until DestroyAll.
    return s_bullet_template_list.back().get();
}

// The text is compared as it is, without normalising. A path spelled differently from the stored
// name is not found here, although CreateTemplate would find it.
wsBulletTemplate* wsBulletTemplate::Get(const char* name)
{
    if (!name) return nullptr;
    for (const auto& entry : s_bullet_template_list)
        if (entry->GetName() && std::strcmp(entry->GetName(), name) == 0) return entry.get();
    return nullptr;
}

wsBulletTemplate* wsBulletTemplate::Get(int32_t index)
{
    if (index < 0 || size_t(index) >= s_bullet_template_list.size()) return nullptr;
    return s_bullet_template_list[size_t(index)].get();
}

int32_t wsBulletTemplate::GetIdx(const char* name)
{
    if (!name) return -1;
    // The CRC rejects most entries cheaply, and the string comparison then settles two names that
    // share a CRC.
    const uint32_t crc = CalcStringCRC32(name);
    for (size_t i = 0; i < s_bullet_template_list.size(); ++i) {
        const wsBulletTemplate& entry = *s_bullet_template_list[i];
        if (entry.m_name_crc == crc && entry.GetName() && std::strcmp(entry.GetName(), name) == 0) return int32_t(i);
    }
    return -1;
}

int32_t wsBulletTemplate::GetCount() { return int32_t(s_bullet_template_list.size()); }

// Templates whose pool still has entries are left alone, so a repeated call makes no extra
// bullets.
void wsBulletTemplate::PrepareBullets()
{
    for (const auto& entry : s_bullet_template_list) entry->PrepareBulletsFnc();
}

void wsBulletTemplate::DestroyBullets()
{
    for (const auto& entry : s_bullet_template_list) entry->DestroyBulletsFnc();
}

// Each template's destructor deletes its pooled bullets, so pointers to templates or to their
// bullets must not be used afterwards.
void wsBulletTemplate::DestroyAll() { s_bullet_template_list.clear(); }

// ---- Loading ------------------------------------------------------------------------------------

bool wsBulletTemplate::LoadXMLTemplate(const char* path)
{
    XMLFileObject file(path, false);
    const XMLElement* root = file.GetXML();
    // This check comes before any member is written, so a refused file leaves the template
    // untouched.
    if (!root || !root->GetName() || std::strcmp(root->GetName(), tvk::bullet_names::kRoot) != 0) return false;
    ParseXMLElement(root);
    // The prototype reads the same root as the template: each takes its own keys from it. Later
    // bullets are copied from this object and do not read the file again.
    m_prototype = std::make_unique<wsBullet>();
    m_prototype->ParseXMLElement(root);
    m_prototype->SetTemplate(this);
    m_name = CopyBulletText(path);
    m_name_crc = CalcStringCRC32(path);
    return true;
}

void wsBulletTemplate::ParseXMLElement(const XMLElement* root)
{
    namespace names = tvk::bullet_names;
    // The strings from GetAttributeValue are arrays that the receiver owns, so they go straight
    // into the members.
    char* text = nullptr;
    if (root->GetAttributeValue(names::kCategoryName, text)) m_category_name.reset(text);
    // The previous string now belongs to m_category_name, so the second read must not start from
    // that pointer.
    text = nullptr;
    if (root->GetAttributeValue(names::kBulletCameraCategoryName, text)) m_bullet_camera_category_name.reset(text);
    WorldResourceLoader* loader = WorldResourceLoader::GetInstance();
    if (const char* path = root->GetResourceFilename(names::kEffectFireParticle)) {
        // The name is kept even without a loader; only the loading ahead is skipped.
        m_effect_fire_particle = CopyBulletText(path);
        if (loader) loader->LoadParticle(path);
    }
    if (const char* path = root->GetResourceFilename(names::kTraceParticle)) {
        m_trace_particle = CopyBulletText(path);
        if (loader) loader->LoadParticle(path);
    }

    if (const XMLElement* sounds = root->GetElement(names::kSounds)) {
        for (const XMLElement* child = sounds->GetFirstElement(); child; child = child->GetNextElement()) {
            char* path = nullptr;
            uint32_t type = 0;
            const bool has_path = child->GetAttributeValue(names::kPath, path);
            // Ownership is taken before the checks, so a child skipped for a missing path or type
            // still frees its text.
            std::unique_ptr<char[]> owned(path);
            if (!has_path || !child->GetAttributeValue(names::kType, type, names::kSoundTypes)) continue;
            AddSound(path, BulletSoundType(type));
        }
    }
    if (const XMLElement* particles = root->GetElement(names::kParticles)) {
        for (const XMLElement* child = particles->GetFirstElement(); child; child = child->GetNextElement()) {
            char* path = nullptr;
            child->GetAttributeValue(names::kPath, path);
            ParticleRecord record;
            // The record owns the path from here on, so the skip below frees it as well.
            record.path.reset(path);
            uint32_t type = 0;
            if (!path || !*path || !child->GetAttributeValue(names::kType, type, names::kParticleTypes)) continue;
            record.type = BulletParticleType(type);
            char* pin = nullptr;
            // Without a pin the record keeps 0, which stands for no node.
            if (child->GetAttributeValue(names::kPin, pin) && pin && *pin) record.pin = CalcStringCRC32(pin);
            delete[] pin;
            m_particles.push_back(std::move(record));
        }
    }
    ParseNoiseDescriptor(root->GetElement(names::kNoiseExplosion), m_explosion_noise.get());
}

// ---- Sounds -------------------------------------------------------------------------------------

void wsBulletTemplate::AddSound(const char* path, BulletSoundType type)
{
    constexpr uint32_t kNotPermanent = 2;
    constexpr uint32_t kWeaponSounds = 8;
    // The type indexes m_sounds, so BULLET_SOUND_COUNT and anything above it must be turned away
    // first.
    if (type >= BULLET_SOUND_COUNT) return;
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds || !path) return;
    m_sounds[type].AddSound(sounds->LoadSoundAsync(path, kNotPermanent, kWeaponSounds, 0));
}

bool wsBulletTemplate::Play3DSound(BulletSoundType type, const VECTOR3& position)
{
    if (type >= BULLET_SOUND_COUNT) return true;
    SoundController* sounds = SoundController::GetInstance();
    Sound* sound = m_sounds[type].GetRandom();
    // An empty choice or a missing controller just plays nothing; the caller gets true all the
    // same.
    if (sounds && sound) sounds->Play3DSound(sound, position, wsBullet::kSoundNear, wsBullet::kSoundFar,
                                             tvk::bullet_names::kFullVolume, 0.0f);
    return true;
}

// ---- The pool -----------------------------------------------------------------------------------

wsBullet* wsBulletTemplate::MakePooledBullet(int32_t index)
{
    // The index stored in the bullet lets ReleaseBullet and ForgetBullet find its slot without
    // searching the pool.
    auto* bullet = new wsBullet(m_prototype.get());
    bullet->SetTemplate(this);
    bullet->SetPoolIndex(index);
    return bullet;
}

void wsBulletTemplate::PrepareBulletsFnc()
{
    // Filling a pool that has entries would push indices that already exist, so only an empty one
    // is filled. After a failed load there is no prototype to copy.
    if (!m_pool.empty() || !m_prototype) return;
    for (int32_t i = 0; i < kPreparedBullets; ++i) {
        m_pool.push_back(MakePooledBullet(i));
        m_busy.push_back(false);
        PushFreeSlot(i);
    }
}

// std::greater turns the standard max-heap into a min-heap. push_heap expects the new element at
// the back, so push_back has to come first.
void wsBulletTemplate::PushFreeSlot(int32_t index)
{
    m_free.push_back(index);
    std::push_heap(m_free.begin(), m_free.end(), std::greater<>());
}

int32_t wsBulletTemplate::TakeFreeSlot()
{
    // With no free slot the pool grows by one null entry, which CreateBullet fills. With 32
    // bullets all in flight the new index is 32 and the pool size 33.
    if (m_free.empty()) {
        m_pool.push_back(nullptr);
        m_busy.push_back(false);
        return int32_t(m_pool.size()) - 1;
    }
    // pop_heap moves the lowest index to the back, where it can be removed: free slots 3, 7 and 12
    // give 3.
    std::pop_heap(m_free.begin(), m_free.end(), std::greater<>());
    const int32_t index = m_free.back();
    m_free.pop_back();
    return index;
}

wsBullet* wsBulletTemplate::CreateBullet(BaseObject* shooter, const MATRIX4& matrix, float damage)
{
    if (!m_prototype) return nullptr;
    const int32_t index = TakeFreeSlot();
    // The reference is taken only after TakeFreeSlot, which may grow m_pool and move its entries.
    wsBullet*& slot = m_pool[size_t(index)];
    // The slot is null when it has just been added or when ForgetBullet emptied it.
    if (!slot) slot = MakePooledBullet(index);
    m_busy[size_t(index)] = true;
    wsBullet* bullet = slot;
    bullet->Init(shooter, matrix);
    // The damage is set after Init so that the caller's value is the one that stands. Zero is a
    // real value here; only a negative one keeps the template's.
    if (damage >= 0.0f) bullet->SetDamage(damage);
    if (World* world = World::GetWorld()) {
        world->AddObjectToWorld(bullet, false);
        world->RegisterObjectToAdvanceTime(bullet);
    }
    return bullet;
}

void wsBulletTemplate::ReleaseBullet(wsBullet* bullet)
{
    const int32_t index = bullet ? bullet->GetPoolIndex() : -1;
    // The pointer is compared with the entry as well as the index being checked, so a bullet that
    // is not the one in that slot cannot free it.
    if (index < 0 || size_t(index) >= m_pool.size() || m_pool[size_t(index)] != bullet) return;
    // A second release would put the index into the heap twice, and two shots would then share one
    // bullet.
    if (!m_busy[size_t(index)]) return;
    m_busy[size_t(index)] = false;
    PushFreeSlot(index);
}

void wsBulletTemplate::ForgetBullet(wsBullet* bullet)
{
    const int32_t index = bullet ? bullet->GetPoolIndex() : -1;
    if (index < 0 || size_t(index) >= m_pool.size() || m_pool[size_t(index)] != bullet) return;
    m_pool[size_t(index)] = nullptr;
    // The slot stays takeable: the next bullet made for it fills it again.
    if (m_busy[size_t(index)]) {
        m_busy[size_t(index)] = false;
        PushFreeSlot(index);
    }
}

void wsBulletTemplate::DestroyBulletsFnc()
{
    World* world = World::GetWorld();
    std::vector<wsBullet*> pool;
    // The pool is emptied before any bullet is deleted. If a deletion leads back to ReleaseBullet
    // or ForgetBullet, the index lies outside the empty pool and the call returns without touching
    // anything.
    pool.swap(m_pool);
    m_busy.clear();
    m_free.clear();
    for (wsBullet* bullet : pool) {
        if (!bullet) continue;
        if (world) world->RemoveObjectFromWorld(bullet, true);
        // With no valid index the dying bullet no longer refers to a slot, even if the pool is
        // filled again later.
        bullet->SetPoolIndex(-1);
        delete bullet;
    }
}

wsBullet* wsBulletTemplate::GetPoolBullet(int32_t index) const
{
    return index >= 0 && size_t(index) < m_pool.size() ? m_pool[size_t(index)] : nullptr;
}

bool wsBulletTemplate::IsBusy(int32_t index) const
{
    // An index outside the pool counts as not in flight.
    return index >= 0 && size_t(index) < m_busy.size() && m_busy[size_t(index)];
}

int32_t wsBulletTemplate::GetBusyCount() const { return int32_t(std::count(m_busy.begin(), m_busy.end(), true)); }
