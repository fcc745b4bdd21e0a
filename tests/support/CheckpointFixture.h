// CheckpointFixture: worlds saved as checkpoints and read back, for tests, the checkpoint fuzz
// target and its seeds.
//
// `PaddedObject` is a test object whose save state carries a chosen number of bytes after the
// object's own block, so records of every length can be made; it is registered with the object
// factory under a type id the engine's table leaves free, so run-time objects of it come back. The
// checkpoint level is a world of test objects that take part in the per-frame pass. A checkpoint
// image can be split into its chunks (in the world's order) and joined again, so tests and seeds
// can damage exactly one chunk.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/ChunkFileBuilder.h"
#include "support/LevelFixture.h"

class World;

namespace tvk::test {

inline constexpr uint32_t kPaddedObjectType = 203;
inline constexpr const char* kPaddedObjectClass = "PaddedObject";
// The bytes of a test object's own save-state block (its index and its flag word).
inline constexpr uint32_t kTestObjectStateSize = 6;
// The save stream's buffer, as large as the checkpoint loader's.
inline constexpr uint32_t kCheckpointStreamSize = 262144;

class PaddedObject : public TestObject {
public:
    PaddedObject() { SetType(kPaddedObjectType); }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    // Saved also when made at run time (as bullets and pickups are).
    bool ShouldSave() const override { return true; }
    using BaseObject::SaveState;
    using BaseObject::LoadState;
    static BaseObject* createNew() { return new PaddedObject(); }

    // The bytes written after the object's block (and expected back).
    uint32_t padding = 0;
};

void RegisterPaddedObjectClass();

// Objects with the ids 1..count in the world and the per-frame pass, every third a padded object
// of 10 bytes of padding.
void BuildCheckpointLevel(World& world, int count);

// The world's checkpoint chunks as a saved-game image; empty when the save fails.
std::vector<uint8_t> SaveCheckpoint(World& world);
// Restores the image over the world; false when the image or any chunk is refused.
bool LoadCheckpoint(World& world, const std::vector<uint8_t>& image);

using CheckpointChunks = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
// The chunks of a checkpoint image, by name, in the world's order (absent ones left out).
CheckpointChunks SplitCheckpoint(const std::vector<uint8_t>& image);
std::vector<uint8_t> JoinCheckpoint(const CheckpointChunks& chunks);
std::vector<uint8_t>& ChunkData(CheckpointChunks& chunks, const std::string& name);

// One record of an "Objects" chunk: the object's id and type code, and its save block.
struct ObjectRecordView {
    uint32_t id = 0;
    uint16_t code = 0;
    std::vector<uint8_t> block;
};
// The records of an "Objects" chunk in order (a record cut short ends the list), and the chunk
// of records joined again.
std::vector<ObjectRecordView> ObjectRecords(const std::vector<uint8_t>& chunk);
std::vector<uint8_t> JoinObjectRecords(const std::vector<ObjectRecordView>& records);
// The checkpoint of the chunks with the block of the "Objects" record at `index` (of `records`,
// that chunk's records) cut to `length` bytes.
std::vector<uint8_t> CheckpointWithBlockCut(const CheckpointChunks& chunks, const std::vector<ObjectRecordView>& records,
                                            size_t index, size_t length);

// The seed corpus of the checkpoint fuzz target (fuzz/corpus/checkpoint/).
std::vector<NamedFile> CheckpointFuzzSeeds();

}  // namespace tvk::test
