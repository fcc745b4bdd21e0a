// The ".ptd" file: reading and writing a definition, and the render thread's end of loading.
#include <cstring>

#include "base/Log.h"
#include "files/StreamManager.h"
#include "files/UChunkFile.h"
#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "particles/ValueColumns.h"

using tvk::particles::ReadInt;
using tvk::particles::WriteInt;

namespace {

constexpr char kChunkName[] = "Particle";
constexpr char kPtdExtension[] = ".ptd";
// Length of the extension without its terminating zero, as `compare` and `resize` count
// characters.
constexpr size_t kPtdExtensionLength = 4;
constexpr uint32_t kWrittenChunkId = 0xFFFFFFFF;
// The stored code of an empty holder or emitter slot.
constexpr int32_t kEmptySlot = -1;

// Chooses which reader and writer handles a field. The index of a `FileItem` is a slot for Holder
// and a setting for Setting; Emitters and Mesh ignore it.
enum class Item { Holder, Emitters, Setting, Mesh };
struct FileItem {
    Item kind;
    int index;
};

constexpr FileItem H(int slot) { return {Item::Holder, slot}; }
constexpr FileItem S(int setting) { return {Item::Setting, setting}; }

// The order of the fields of a ".ptd" chunk.
constexpr FileItem kLayout[] = {
    H(0),  H(1),  H(2),  H(3),  H(4),  {Item::Emitters, 0}, S(0),  S(1),  H(5),  H(6),  H(7),  H(8),  H(9),
    H(10), H(11), H(12), H(13), H(14), H(15), H(16), H(17), H(18), H(19), S(2),  H(20), H(21), S(3),
    H(22), S(4),  S(5),  S(6),  S(7),  S(8),  S(9),  H(23), S(10), H(24), H(25), H(26), H(27), H(28),
    S(11), H(29), S(12), H(30), H(31), {Item::Mesh, 0}, H(32), H(33), H(34),
};

// A stored type code has meaning only within its slot's family: `CreateSlotHolder` looks the
// family up and lets that holder class interpret the code.
enum class Family { StaticFloat, Frames, Discrete, TextureSection, Float, Vector2, Vector3, Vector4 };

// The holder family of each slot.
constexpr Family kSlotFamilies[Particle::kHolderCount] = {
    Family::StaticFloat, Family::Vector3, Family::Float,   Family::Float,   Family::Vector3,        Family::Discrete,
    Family::Float,       Family::Float,   Family::Float,   Family::Float,   Family::Vector4,        Family::TextureSection,
    Family::Float,       Family::Float,   Family::Float,   Family::Vector4, Family::Float,          Family::Float,
    Family::Vector3,     Family::Vector3, Family::TextureSection,           Family::Float,          Family::Float,
    Family::Float,       Family::Float,   Family::Float,   Family::Float,   Family::Vector2,        Family::Float,
    Family::Float,       Family::Float,   Family::Float,   Family::Frames,  Family::Float,          Family::Float,
};

// What the reader keeps across fields: the last code read; below -1 it is a stop mark that skips
// everything up to the mesh name.
struct ReadState {
    // Starts as the empty code, so a chunk without arrays does not begin with a stop mark.
    int32_t running = kEmptySlot;
    bool failed = false;
    bool Stopped() const { return running < kEmptySlot; }
};

// Reads one int32 array into `value`. Missing arrays (an older, shorter file) leave it as it was;
// an array of another size is a malformed file.
bool ReadOptionalInt(UChunkFile& file, int32_t& value, ReadState& state)
{
    // False here does not set `failed`: the caller goes on with the value it put in beforehand,
    // which is how a short file is accepted.
    if (file.IsArraysFinished()) return false;
    // The length is tested before the read, so an array that is not exactly 4 bytes never reaches
    // the int32.
    if (file.GetCurrentArrayLength() != 4 || !ReadInt(file, value)) {
        state.failed = true;
        return false;
    }
    return true;
}

}  // namespace

Holder* CreateSlotHolder(int slot, int code)
{
    // The range test comes first because the slot indexes `kSlotFamilies`.
    if (slot < 0 || slot >= Particle::kHolderCount) return nullptr;
    switch (kSlotFamilies[slot]) {
    case Family::StaticFloat: return StaticFloatValueHolder::CreateFromType(code);
    case Family::Frames: return StaticFramesValueHolder::CreateFromType(code);
    case Family::Discrete: return DynamicDiscreteValueHolder::CreateFromType(code);
    case Family::TextureSection: return DynamicDiscreteTUVValueHolder::CreateFromType(code);
    case Family::Float: return DynamicFloatValueHolder::CreateFromType(code);
    case Family::Vector2: return DynamicVECTOR2ValueHolder::CreateFromType(code);
    case Family::Vector3: return DynamicVECTOR3ValueHolder::CreateFromType(code);
    case Family::Vector4: return DynamicVECTOR4ValueHolder::CreateFromType(code);
    }
    return nullptr;
}

// Emitters come right after slot 4 (`GRAVITY`), the place they have in `kLayout`; the two must
// stay in step. Empty slots and dropped emitters are passed over, so the visitor always gets a
// real holder.
template <typename Visit>
void Particle::ForEachHolderInLoadOrder(Visit visit)
{
    for (int slot = 0; slot < kHolderCount; ++slot) {
        if (m_holders[slot]) visit(*m_holders[slot]);
        if (slot == GRAVITY)
            for (auto& emitter : m_emitters)
                if (emitter) visit(static_cast<Holder&>(*emitter));
    }
}

// Turns the file name into the definition's name, opens the chunk and hands over to
// `ParticleLoadFromChunk`. The name is set before the file is opened, so it stays changed even
// when the load returns -1.
int Particle::ParticleLoad(const char* fileName)
{
    if (!fileName) return -1;
    std::string name = fileName;
    // Only an exact lower-case ending is cut: "smoke.ptd" becomes "smoke", while "smoke.PTD" keeps
    // its ending and gets ".ptd" added below.
    if (name.size() >= kPtdExtensionLength && name.compare(name.size() - kPtdExtensionLength, kPtdExtensionLength, kPtdExtension) == 0)
        name.resize(name.size() - kPtdExtensionLength);
    // Leaves room for the extension: 259 - 4 allows names of up to 255 characters, so the path
    // stays within 259.
    if (name.size() > size_t(kMaxNameLength) - kPtdExtensionLength) return -1;
    m_name = name;
    RecomputeHashsum();
    m_modified = false;

    const std::string path = name + kPtdExtension;
    if (StreamManager* streams = StreamManager::getInstance()) streams->PrepareResource(path.c_str());
    UChunkFile file(path.c_str(), CFM_READ);
    if (!file.IsValid() || !file.OpenChunk(kChunkName, UChunkFile::kAnyId, COT_NAME)) return -1;
    return ParticleLoadFromChunk(file, path.c_str());
}

int Particle::ParticleLoadFromChunk(UChunkFile& file, const char* path)
{
    // The lock is recursive, so a load by name that already holds it on this thread can get here
    // without blocking itself.
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Clear();
    ReadState state;
    auto readHolder = [&](int slot) {
        // The code read goes into the running value; at the end of the chunk the last one stays.
        ReadOptionalInt(file, state.running, state);
        // The raw pointer belongs to this lambda until the slot takes it over, so a failed
        // `LoadPhase1` has to delete it.
        Holder* holder = CreateSlotHolder(slot, state.running);
        if (!holder) {
            state.running = kEmptySlot;
            return;
        }
        if (holder->LoadPhase1(&file, 0) != 0) {
            delete holder;
            state.running = kEmptySlot;
            return;
        }
        m_holders[slot].reset(holder);
    };
    auto readEmitters = [&]() {
        int32_t count = 0;
        ReadOptionalInt(file, count, state);
        // A count below -1 is no count but a stop mark; it moves to `running`, where the main loop
        // tests it. Counts of -1 and 0 just mean no emitters.
        if (count < kEmptySlot) {
            state.running = count;
            return;
        }
        if (count < 1) return;
        // Every emitter takes at least one array: a larger count cannot be in the file.
        if (count > file.GetArraysCountInChunk()) {
            state.failed = true;
            return;
        }
        // All slots are made first and a refused emitter leaves its slot null, so the emitters
        // after it keep their indices.
        m_emitters.resize(size_t(count));
        for (auto& slot : m_emitters) {
            ReadOptionalInt(file, state.running, state);
            BaseEmiter* emitter = BaseEmiter::CreateFromType(state.running);
            if (!emitter) continue;
            slot.reset(emitter);
            // An emitter that cannot be read is dropped like a holder.
            if (emitter->LoadPhase1X(&file, 0, path) != 0) slot.reset();
        }
    };
    auto readSetting = [&](int setting) {
        // A setting the file does not have stays -1 and is left to `NormaliseSettings` at the end
        // of the load.
        int32_t value = kEmptySlot;
        ReadOptionalInt(file, value, state);
        if (value < kEmptySlot) {
            state.running = value;
            value = SettingDefault(setting);
        }
        m_settings[setting] = value;
    };
    auto readMesh = [&]() {
        int32_t length = kEmptySlot;
        ReadOptionalInt(file, length, state);
        m_meshName.clear();
        // A length of -1, also the result when the chunk has ended, means no mesh name and is not
        // an error.
        if (length == kEmptySlot || state.failed) return;
        if (length < 0 || length > kMaxNameLength || file.IsArraysFinished() || file.GetCurrentArrayLength() != length) {
            state.failed = true;
            return;
        }
        std::vector<char> text(size_t(length) + 1, '\0');
        // A zero byte inside the text is refused: `GetMeshName` hands out a C string, which would
        // end there.
        if ((length > 0 && !file.GetNextArray(text.data(), length)) || std::memchr(text.data(), '\0', size_t(length))) {
            state.failed = true;
            return;
        }
        // An empty name still has its own zero-length array in the file; it must be stepped over
        // or the next holder would read it as its code.
        if (length == 0) file.SkipNextArray();
        m_meshName.assign(text.data(), size_t(length));
    };

    for (const FileItem& item : kLayout) {
        if (state.failed) break;
        // The mesh name is read even after a stop mark, hence its place before the `Stopped` test.
        // `readMesh` leaves the mark standing, so slots 32 to 34, which follow it, are skipped
        // too.
        if (item.kind == Item::Mesh) {
            readMesh();
            continue;
        }
        if (state.Stopped()) continue;
        switch (item.kind) {
        case Item::Holder: readHolder(item.index); break;
        case Item::Emitters: readEmitters(); break;
        case Item::Setting: readSetting(item.index); break;
        case Item::Mesh: break;
        }
    }
    if (state.failed) {
        // Drops the holders and emitters read before the error, so no half-read definition
        // remains.
        Clear();
        return -1;
    }
    // The second phase waits until every field has been read, so a malformed file never gets to
    // it.
    ForEachHolderInLoadOrder([](Holder& holder) { holder.LoadPhase2(); });
    NormaliseSettings();
    LoadMesh();
    return 0;
}

// `name` is used as given: unlike `ParticleLoad`, nothing cuts off a final ".ptd", so pass it
// without one. A given name also renames the definition and forces the write.
int Particle::ParticleSave(const char* name)
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (name) {
        m_name = name;
        RecomputeHashsum();
    } else if (!m_modified) return 0;

    const std::string path = m_name + kPtdExtension;
    UChunkFile file(path.c_str(), CFM_WRITE);
    if (!file.IsValid()) return -1;
    if (!file.CreateChunk(kChunkName, kWrittenChunkId)) {
        file.HardCloseFile();
        return -2;
    }
    // Cleared before writing: definitions that emit each other save each other once.
    m_modified = false;
    for (const FileItem& item : kLayout) {
        switch (item.kind) {
        case Item::Holder:
            // Fields carry no tags and are known only by their position, so an empty slot must
            // still write its -1.
            if (m_holders[item.index]) m_holders[item.index]->Save(&file, 0);
            else WriteInt(file, kEmptySlot);
            break;
        case Item::Emitters:
            // The count includes empty slots, each written as -1: three slots with the middle one
            // empty give 3 and three entries, and load back at the same indices.
            WriteInt(file, int32_t(m_emitters.size()));
            for (auto& emitter : m_emitters) {
                if (emitter) emitter->SaveX(&file, 0, path.c_str());
                else WriteInt(file, kEmptySlot);
            }
            break;
        case Item::Setting: WriteInt(file, m_settings[item.index]); break;
        case Item::Mesh:
            WriteInt(file, int32_t(m_meshName.size()));
            file.WriteArray(m_meshName.data(), int(m_meshName.size()));
            break;
        }
    }
    if (!file.CloseChunk() || !file.CloseChunkFile()) {
        // Marked modified again, so that a later save without a name does not skip it.
        m_modified = true;
        return -1;
    }
    return 0;
}

void Particle::EndLoad()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    // Publishing comes before the walk, so definitions that were waiting are in `all_particles`
    // when it starts.
    PublishLoaded();
    for (Particle* particle : all_particles) {
        particle->ForEachHolderInLoadOrder([](Holder& holder) { holder.EndLoad(); });
        // `m_loadEnded` limits only the log line; the holders' `EndLoad` above runs on every call.
        if (particle->m_loadEnded) continue;
        particle->m_loadEnded = true;
        LOG("particles: EndLoad \"%s\"", particle->GetName());
    }
}
