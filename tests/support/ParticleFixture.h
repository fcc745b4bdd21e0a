// ParticleFixture: particle definitions for tests, fuzz seeds and benchmarks, built through the
// holders' and emitters' own text editing, as the particle writer tool builds them.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "support/ChunkFileBuilder.h"

class Emitter;
class Holder;
class Particle;

namespace tvk::test {

// Rows of text cells, keys in percent for keyed holders.
using Cells = std::vector<std::vector<std::string>>;

// Destroys every definition when it goes (and when it is made), so tests start from none.
class ParticleStatics {
public:
    ParticleStatics();
    ~ParticleStatics();
    ParticleStatics(const ParticleStatics&) = delete;
    ParticleStatics& operator=(const ParticleStatics&) = delete;
};

// A holder of the family of `slot` with type code `code`, its table set from `rows`; installed in
// the definition's slot.
Holder* SetHolder(Particle& particle, int slot, int code, const Cells& rows);
// An emitter of type `code` emitting `child` (may be null), its table set from `rows`.
void AddEmitter(Particle& particle, int code, Particle* child, const Cells& rows);

// Three definitions that use most holder families, settings, picture frames, texture sections,
// locked spreads and emitters to the same and a sibling folder: "particles\demo\flame" emits
// "particles\demo\ember" and "particles\smoke\puff". Made under those names (not saved).
struct FlameSet {
    Particle* flame = nullptr;
    Particle* ember = nullptr;
    Particle* puff = nullptr;
};
FlameSet MakeFlameSet();

// Saves every registered definition under its name (creating folders); false on a failure.
bool SaveAll();
// The bytes of a saved definition's file (saves go to the user root).
std::vector<uint8_t> SavedBytes(const std::string& name);

// One ".ptd" chunk of the given arrays, as a file image.
std::vector<uint8_t> PtdImage(const std::vector<std::vector<uint8_t>>& arrays);
// The arrays of an empty holder slot (-1), and of `count` of them.
std::vector<std::vector<uint8_t>> EmptySlots(int count);

// The seed corpus of the ".ptd" fuzz target: the flame set's files and damaged variants.
std::vector<NamedFile> ParticleFuzzSeeds();

// ---- Emitter objects
// A level file of one "Object" chunk: an object record (type 25), its matrix, then the emitter's
// name length and, unless it is -1 or `name` is empty, the name's array.
std::vector<uint8_t> EmitterRecordImage(int32_t length, const std::vector<uint8_t>& name);
// Reads such a file's record into the emitter (LoadPhase1's result; -100 when there is no chunk).
int LoadEmitterRecord(Emitter& emitter, const uint8_t* data, size_t size);
// The emitters' checkpoint block in a frame of its own: object count (u16), string count (u16)
// and the strings with their terminators, flag count (u16) and the flag bytes, then the block.
std::vector<uint8_t> SaveEmitterState();
bool LoadEmitterState(const uint8_t* data, size_t size);
// Seeds of the two emitter fuzz targets ("emitter_record", "emitter_state").
std::vector<NamedFile> EmitterRecordSeeds();
std::vector<NamedFile> EmitterStateSeeds();

}  // namespace tvk::test
