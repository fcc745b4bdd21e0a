#include "support/ParticleFixture.h"

#include <algorithm>
#include <filesystem>

#include "files/FileObject.h"
#include "particles/Emitters.h"
#include "particles/Holder.h"
#include "particles/Particle.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"

namespace tvk::test {

namespace {

bool SetCells(Holder& holder, const Cells& rows)
{
    const int columns = holder.ColumnCnt();
    std::vector<const char*> grid;
    for (const auto& row : rows)
        for (int c = 0; c < columns; ++c) grid.push_back(size_t(c) < row.size() ? row[size_t(c)].c_str() : "0");
    for (int c = 0; c < columns; ++c) grid.push_back(nullptr);
    return holder.SetArrayParameter(grid.data());
}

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
    if (!holder) return nullptr;
    holder->Init();
    SetCells(*holder, rows);
    particle.SetHolder(slot, holder);
    return holder;
}

void AddEmitter(Particle& particle, int code, Particle* child, const Cells& rows)
{
    BaseEmiter* emitter = BaseEmiter::CreateFromType(code);
    emitter->Init();
    SetCells(*emitter, rows);
    emitter->SetEmitted(child);
    particle.AddEmitter(emitter);
}

FlameSet MakeFlameSet()
{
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
        FileObject::CreatePathRecursive(path.c_str(), true);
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
    MakeFlameSet();
    Particle::ComputeFlags(false);
    SaveAll();
    std::vector<NamedFile> seeds;
    for (const char* name : {"particles\\demo\\flame", "particles\\demo\\ember", "particles\\smoke\\puff"}) {
        std::vector<uint8_t> bytes = SavedBytes(name);
        std::string file = std::filesystem::path(SlashPath(name)).filename().string() + ".ptd";
        seeds.push_back({file, bytes});
    }
    // A file that stops after its emitter list, and one with a stop mark in its settings.
    std::vector<std::vector<uint8_t>> cut = EmptySlots(5);
    cut.push_back(U32Array(0));
    seeds.push_back({"cut_after_emitters.ptd", PtdImage(cut)});
    cut.push_back(U32Array(0));
    cut.push_back(U32Array(uint32_t(-2)));
    cut.push_back(U32Array(3));
    cut.push_back({'a', 'b', 'c'});
    seeds.push_back({"stop_mark.ptd", PtdImage(cut)});
    return seeds;
}

}  // namespace tvk::test
