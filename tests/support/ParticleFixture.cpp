/*
 * Builds particle definitions and emitter objects in code and turns them into file images and
 * saved states for tests and fuzz seeds. Text rows become holders and emitters, which are attached
 * to a Particle; SaveAll then writes every definition in the static particle list, and SavedBytes
 * reads one back by name. Emitter records are laid out array by array and read through a chunk
 * file. Emitter states are flattened from a stream by SaveEmitterState into the layout that
 * LoadEmitterState takes apart. Particles and emitters are reached through static functions, so
 * the seed builders set up their statics first and reset emitters between unrelated seeds.
 */
#include "support/ParticleFixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/ByteOrder.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Emitters.h"
#include "particles/Holder.h"
#include "particles/Particle.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {

namespace {

bool SetCells(Holder& holder, const Cells& rows)
{
    // The holder decides the grid's width, so short rows are padded with "0" and surplus cells are
    // dropped. With three columns, the row {"0", "5"} becomes "0", "5", "0".
    const int columns = holder.ColumnCnt();
    std::vector<const char*> grid;
    for (const auto& row : rows)
        for (int c = 0; c < columns; ++c) grid.push_back(size_t(c) < row.size() ? row[size_t(c)].c_str() : "0");
    // A full row of null pointers ends the grid, since the array is passed without a row count.
    // The other pointers borrow the strings in `rows`, which outlive the call.
    for (int c = 0; c < columns; ++c) grid.push_back(nullptr);
    return holder.SetArrayParameter(grid.data());
}

// Particle names use backslashes, which std::filesystem treats as ordinary characters on POSIX
// systems; without this, a whole name would count as one path component.
std::string SlashPath(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

ParticleStatics::ParticleStatics() { Particle::Armageddon(); }
ParticleStatics::~ParticleStatics() { Particle::Armageddon(); }

Holder* SetHolder(Particle& particle, int slot, int code, const Cells& rows)
{
    Holder* holder = CreateSlotHolder(slot, code);
    // A slot and code that yield no holder leave the particle unchanged.
    if (!holder) return nullptr;
    holder->Init();
    SetCells(*holder, rows);
    particle.SetHolder(slot, holder);
    // This is the holder now attached to the particle, so callers can go on adjusting it, as
    // MakeFlameSet does with the lock status.
    return holder;
}

void AddEmitter(Particle& particle, int code, Particle* child, const Cells& rows)
{
    BaseEmiter* emitter = BaseEmiter::CreateFromType(code);
    emitter->Init();
    SetCells(*emitter, rows);
    // The child may be null, which leaves the emitter without an emitted definition; the
    // equal-keys seed relies on this.
    emitter->SetEmitted(child);
    particle.AddEmitter(emitter);
}

FlameSet MakeFlameSet()
{
    // The ember and the puff are built before the flame because the flame's two emitters take
    // pointers to them. The holder codes vary on purpose of coverage between slots, so the three
    // saved files differ in their holder layouts.
    FlameSet set;
    set.ember = new Particle;
    set.ember->SetName("particles\\demo\\ember");
    SetHolder(*set.ember, Particle::LIFETIME, 1, {{"0.5", "1.5"}});
    SetHolder(*set.ember, Particle::GRAVITY, 0, {{"0", "0", "-9.8", "0"}});
    SetHolder(*set.ember, Particle::SIZE_X, 4, {{"0", "0.05"}, {"100", "0.01"}});
    SetHolder(*set.ember, Particle::COLOR_SLOT, 1, {{"0", "( 1 0.8 0.2 1 )", "( 1 0.5 0 1 )"}});
    set.ember->SetSetting(Particle::BOUNCING, 1);

    set.puff = new Particle;
    set.puff->SetName("particles\\smoke\\puff");
    SetHolder(*set.puff, Particle::LIFETIME, 0, {{"4"}});
    Holder* size = SetHolder(*set.puff, Particle::SIZE_X, 2, {{"0", "0.5", "0.8"}, {"100", "2", "3"}});
    size->SetLockStatus(1);
    SetHolder(*set.puff, Particle::OPACITY, 1, {{"0", "0.6"}, {"70", "0.3"}, {"100", "0"}});
    SetHolder(*set.puff, Particle::UVS, 0, {{"0", "textures\\particles\\soft_disc.dds", "0", "0", "63", "63"}});
    set.puff->SetSetting(Particle::LIT_BY_LIGHTS, 0);

    set.flame = new Particle;
    set.flame->SetName("particles\\demo\\flame");
    Holder* life = SetHolder(*set.flame, Particle::LIFETIME, 1, {{"0.6", "0.9"}});
    life->SetLockStatus(1);
    SetHolder(*set.flame, Particle::POSITION, 2, {{"0", "0", "0", "0", "0.2", "0.05", "0.2"}});
    SetHolder(*set.flame, Particle::SPEED, 6, {{"0", "0.8", "1.2"}, {"100", "0.2", "0.4"}});
    SetHolder(*set.flame, Particle::BLEND_MODE, 0, {{"0", "one - one"}});
    SetHolder(*set.flame, Particle::COLOR_SLOT, 0, {{"0", "( 1 0.9 0.5 1 )"}, {"60", "( 1 0.4 0.1 1 )"}});
    SetHolder(*set.flame, Particle::UVS, 0, {{"0", "textures\\particles\\flame.dds", "0", "0", "255", "127"}});
    SetHolder(*set.flame, Particle::LIGHT_INTENSITY, 4, {{"0", "2"}});
    SetHolder(*set.flame, Particle::LIGHT_COLOR, 0, {{"0", "( 1 0.6 0.2 1 )"}});
    SetHolder(*set.flame, Particle::CENTER_OFFSET, 0, {{"0", "0", "0.25"}});
    SetHolder(*set.flame, Particle::PICTURE_FRAMES, 0, {{"4", "2", "0", "8", "8", "Lifetime", "Random", "UpperLeft->Down"}});
    set.flame->SetSetting(Particle::ORIENTATION, 1);
    set.flame->SetSetting(Particle::TEAM, 3);
    AddEmitter(*set.flame, 4, set.ember, {{"0", "3", "1", "0.3", "0.5"}, {"50", "2", "1.5", "0.2", "0.1"}});
    AddEmitter(*set.flame, 7, set.puff, {{"0", "0", "2", "0.5", "0.1", "0.2"}});
    return set;
}

bool SaveAll()
{
    bool ok = true;
    for (int id = 0; id < Particle::GetAllParticleCnt(); ++id) {
        Particle* particle = Particle::GetParticleFromID(id);
        const std::string path = std::string(particle->GetName()) + ".ptd";
        // The folder must exist before the save. The extension is added only to this path;
        // ParticleSave gets the bare name.
        FileObject::CreatePathRecursive(path.c_str(), true);
        // The save stands left of the &&, so it runs even after an earlier failure: one bad
        // definition makes the result false but does not keep the rest from being written.
        ok = particle->ParticleSave(particle->GetName()) == 0 && ok;
    }
    return ok;
}

std::vector<uint8_t> SavedBytes(const std::string& name)
{
    return ReadWholeFile(std::filesystem::path(platform::UserRoot()) / (SlashPath(name) + ".ptd"));
}

std::vector<uint8_t> PtdImage(const std::vector<std::vector<uint8_t>>& arrays)
{
    return BuildChunkFile({{"Particle", 0xFFFFFFFF, arrays}}).bytes;
}

std::vector<std::vector<uint8_t>> EmptySlots(int count) { return std::vector<std::vector<uint8_t>>(size_t(count), U32Array(0xFFFFFFFF)); }

std::vector<NamedFile> ParticleFuzzSeeds()
{
    ParticleStatics statics;
    FileRoots roots;
    // The returned set is not needed: SaveAll finds the definitions through the static list, and
    // the loop below fetches their files by name.
    MakeFlameSet();
    // A fixed-count emitter with three rows at one key and no emitted definition (the fuzz target
    // has it emit the definition itself).
    Particle* equalKeys = new Particle;
    equalKeys->SetName("particles\\demo\\equal_keys");
    SetHolder(*equalKeys, Particle::LIFETIME, 0, {{"1"}});
    AddEmitter(*equalKeys, 9, nullptr, {{"45", "1"}, {"45", "2"}, {"45", "1"}});
    // Comes after the last holder and emitter are attached and before anything is written, so the
    // flags are computed on finished definitions.
    Particle::ComputeFlags(false);
    SaveAll();
    std::vector<NamedFile> seeds;
    for (const char* name :
         {"particles\\demo\\flame", "particles\\demo\\ember", "particles\\smoke\\puff", "particles\\demo\\equal_keys"}) {
        std::vector<uint8_t> bytes = SavedBytes(name);
        // Only the last path component names the seed: "particles\\demo\\flame" gives "flame.ptd".
        std::string file = std::filesystem::path(SlashPath(name)).filename().string() + ".ptd";
        seeds.push_back({file, bytes});
    }
    // A file that stops after its emitter list, and one with a stop mark in its settings.
    std::vector<std::vector<uint8_t>> cut = EmptySlots(5);
    cut.push_back(U32Array(0));
    seeds.push_back({"cut_after_emitters.ptd", PtdImage(cut)});
    // Continues from the same arrays, so this second file starts with the whole of the cut one:
    // five empty slots and the zero.
    cut.push_back(U32Array(0));
    cut.push_back(U32Array(uint32_t(-2)));
    cut.push_back(U32Array(3));
    cut.push_back({'a', 'b', 'c'});
    seeds.push_back({"stop_mark.ptd", PtdImage(cut)});
    return seeds;
}

// ---- Emitter objects

std::vector<uint8_t> EmitterRecordImage(int32_t length, const std::vector<uint8_t>& name)
{
    ObjectRecord record;
    record.id = 30;
    std::vector<std::vector<uint8_t>> arrays{U32Array(25)};
    for (auto& array : ObjectRecordArrays(record)) arrays.push_back(array);
    std::vector<uint8_t> matrix(64, 0);
    // Floats 0, 5, 10 and 15, at byte offsets 0, 20, 40 and 60, form the diagonal of a 4x4 matrix,
    // which makes this an identity placement.
    for (int i = 0; i < 4; ++i) StoreLEFloat(matrix.data() + 4 * (5 * i), 1.0f);
    arrays.push_back(matrix);
    // The length is written as given and never compared with the name, so callers can make records
    // whose two disagree. A length of -1 is stored as 0xFFFFFFFF.
    arrays.push_back(U32Array(uint32_t(length)));
    // An empty name leaves its array out altogether instead of adding one of zero bytes.
    if (!name.empty()) arrays.push_back(name);
    return LevelFile({ChunkContent{"Object", 0, arrays}});
}

int LoadEmitterRecord(Emitter& emitter, const uint8_t* data, size_t size)
{
    // UChunkFile takes a 32-bit size; a larger one would be cut down by the cast below.
    if (size > UINT32_MAX) return -100;
    UChunkFile file("emitter.qew", data, uint32_t(size));
    if (!file.IsValid() || !file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME)) return -100;
    uint8_t type[4];
    // The type array comes before the object's own record and has to be consumed here, so that
    // LoadPhase1 starts at the base record.
    if (!file.GetNextArray(type, sizeof type)) return -100;
    // The level version is fixed at 43, whatever id the chunk carries.
    return emitter.LoadPhase1(&file, 43);
}

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first, as TakeU16 reads it: 260 (0x0104) becomes 04 01. Bits above the sixteenth
    // are dropped.
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

bool TakeU16(const uint8_t*& data, size_t& size, uint32_t& value)
{
    // On failure neither the cursor nor the value is touched; on success the pointer and the
    // remaining size move together.
    if (size < 2) return false;
    value = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    data += 2;
    size -= 2;
    return true;
}

}  // namespace

std::vector<uint8_t> SaveEmitterState()
{
    std::vector<uint8_t> block(64 * 1024);
    scStream stream;
    // The last argument is 0 because the block holds no data yet; LoadEmitterState passes the full
    // size there.
    stream.Initialize(block.data(), int(block.size()), 0);
    if (!Emitter::StaticSaveState(stream)) return {};
    std::vector<uint8_t> out;
    // The order is a contract with LoadEmitterState: object count, string count, zero-terminated
    // strings, flag count, flag bytes, then data. The data carries no length, so it must come
    // last.
    PutU16(out, stream.GetNumObjects());
    PutU16(out, stream.GetNumStrings());
    // The stream numbers its strings from 1 when reading them, hence the inclusive bound.
    for (uint32_t i = 1; i <= stream.GetNumStrings(); ++i) {
        const char* text = stream.GetString(i);
        // A null string is written as an empty one, so the number of terminators still matches the
        // count.
        for (const char* p = text ? text : ""; *p; ++p) out.push_back(uint8_t(*p));
        out.push_back(0);
    }
    PutU16(out, stream.GetFlagCursor());
    out.insert(out.end(), stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    out.insert(out.end(), block.begin(), block.begin() + stream.GetDataSize());
    return out;
}

bool LoadEmitterState(const uint8_t* data, size_t size)
{
    uint32_t objects = 0;
    uint32_t strings = 0;
    uint32_t flags = 0;
    if (!TakeU16(data, size, objects) || !TakeU16(data, size, strings)) return false;
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < strings; ++i) {
        // The search is bounded by the bytes left, so a string without a terminator rejects the
        // input. For "ab" and its zero, the length is 2 and the cursor moves by 3.
        const void* end = std::memchr(data, 0, size);
        if (!end) return false;
        const size_t length = size_t(static_cast<const uint8_t*>(end) - data);
        texts.emplace_back(reinterpret_cast<const char*>(data), length);
        data += length + 1;
        size -= length + 1;
    }
    // Flag bits are rounded up to whole bytes: 9 flags need (9 + 7) / 8 = 2 bytes. The size
    // compared is what remains after TakeU16 has removed the count.
    if (!TakeU16(data, size, flags) || size < (flags + 7) / 8) return false;
    scStream stream;
    stream.SetNumObjects(objects);
    stream.SetNumStrings(strings);
    for (uint32_t i = 0; i < strings; ++i) stream.InsertString(i, texts[i].c_str());
    stream.SetNumFlags(flags);
    std::copy(data, data + (flags + 7) / 8, stream.GetFlagsPtr());
    data += (flags + 7) / 8;
    size -= (flags + 7) / 8;
    // Everything left is the stream's data. The copy must stay alive until StaticLoadState
    // returns, because the stream is given a pointer to it.
    std::vector<uint8_t> block(data, data + size);
    stream.Initialize(block.empty() ? nullptr : block.data(), int(block.size()), int(block.size()));
    return Emitter::StaticLoadState(stream);
}

std::vector<NamedFile> EmitterRecordSeeds()
{
    const std::string name = "particles\\demo\\fire_pit";
    std::vector<uint8_t> with_name(name.begin(), name.end());
    // The length passed below leaves out this terminator: the name has 23 characters, while its
    // array holds 24 bytes.
    with_name.push_back(0);
    std::vector<uint8_t> cut = EmitterRecordImage(int32_t(name.size()), with_name);
    cut.resize(cut.size() / 2);
    return {{"named.qew", EmitterRecordImage(int32_t(name.size()), with_name)},
            {"no_name.qew", EmitterRecordImage(-1, {})},
            {"overlong.qew", EmitterRecordImage(300, std::vector<uint8_t>(301, 'a'))},
            {"cut.qew", cut}};
}

std::vector<NamedFile> EmitterStateSeeds()
{
    ObjectStatics objects;
    ParticleStatics particles;
    // The object types are registered before the first emitter is created.
    ObjectFactory::getInstance().registerObjects();
    std::vector<NamedFile> seeds;
    Emitter::CreateParticle("particles\\demo\\fire_pit", true);
    Emitter::CreateParticle("particles\\demo\\smoke_source", false);
    seeds.push_back({"two_script.bin", SaveEmitterState()});
    const VECTOR3 at(0, 0, 0);
    const VECTOR3 up(0, 1, 0);
    // Added on top of the two script emitters, so the second seed holds all three.
    Emitter::StartEmitter(&at, &up, "particles\\demo\\sparks");
    seeds.push_back({"with_dynamic.bin", SaveEmitterState()});
    // Without this reset the emitters of the first seeds would be saved into the last one as well.
    Emitter::ResetEmitters();
    // Every third emitter gets true: 87 of the 260, at i = 0, 3 and so on up to 258.
    for (int i = 0; i < 260; ++i) Emitter::CreateParticle("particles\\demo\\smoke", i % 3 == 0);
    seeds.push_back({"many_script.bin", SaveEmitterState()});
    Emitter::ResetEmitters();
    return seeds;
}

}  // namespace tvk::test
