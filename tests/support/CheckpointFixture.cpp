/*
 * Saves a world as an in-memory checkpoint image, restores one over a world, and takes images
 * apart so that a single chunk or object record can be altered. SaveCheckpoint and LoadCheckpoint
 * run the world through a SavedGame, with an scStream over a temporary buffer. Damage follows one
 * path: SplitCheckpoint gives named chunks, ChunkData picks one to edit, and JoinCheckpoint writes
 * a new image around it. ObjectRecords and JoinObjectRecords do the same one level down, inside
 * the "Objects" chunk.
 */
#include "support/CheckpointFixture.h"

#include "base/ByteOrder.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// SplitCheckpoint looks chunks up by these names and in this order, and JoinCheckpoint keeps the
// order it is given. A chunk whose name is not listed here would be lost from a split and rejoined
// image.
const char* const kChunkNames[] = {"StaticObjects", "Objects", "World", "GlobalState", "DialogSystem",
                                   "GameObjectives", "GameDependent", "PlayerData", "AI", "luaScriptManager",
                                   "MaterialReplacement", "TalkAnimDestroy", "Strings", "Flags"};

}  // namespace

// The base block goes first, because LoadState lets the base class read before it measures the
// rest. The padding bytes count up and wrap, so with 300 bytes of padding the one at index 256 is
// 0 again.
bool PaddedObject::SaveState(scStream& stream)
{
    if (!TestObject::SaveState(stream)) return false;
    for (uint32_t i = 0; i < padding; ++i)
        if (!stream.WriteByte(uint8_t(i))) return false;
    return true;
}

bool PaddedObject::LoadState(scStream& stream)
{
    if (!TestObject::LoadState(stream)) return false;
    // A run-time object comes back with whatever padding its record holds.
    padding = stream.GetMaxReadDataSize() - stream.GetDataSize();
    // Each byte must match the counting pattern of SaveState, so a record read from the wrong
    // position is refused instead of passing as padding.
    for (uint32_t i = 0; i < padding; ++i) {
        uint8_t byte = 0;
        if (!stream.ReadByte(byte) || byte != uint8_t(i)) return false;
    }
    return true;
}

void RegisterPaddedObjectClass()
{
    ObjectFactory::getInstance().RegisterFactoryMethod(kPaddedObjectClass, kPaddedObjectType, &PaddedObject::createNew);
}

void BuildCheckpointLevel(World& world, int count)
{
    // A count of 4 gives plain objects 1, 2 and 4, and object 3 with 10 bytes of padding.
    for (int id = 1; id <= count; ++id) {
        TestObject* object = nullptr;
        if (id % 3 == 0) {
            auto* padded = new PaddedObject();
            padded->padding = 10;
            object = padded;
        } else {
            object = new TestObject();
        }
        object->SetID(uint32_t(id));
        world.AddObjectToWorld(object, true);
        world.RegisterObjectToAdvanceTime(object);
    }
    // The ids above are set by hand. CheckpointFuzzSeeds calls GenerateID for its run-time object
    // only after this reset.
    BaseObject::ResetIDGenerator();
}

std::vector<uint8_t> SaveCheckpoint(World& world)
{
    SavedGame save;
    save.SetFileName("checkpoint");
    std::vector<uint8_t> buffer(kCheckpointStreamSize);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    // The order matters: the save is opened, the world writes its chunks, and Finalize completes
    // the image. The first step that fails skips the others and gives an empty result.
    if (save.InitializeForWriting() != 0 || !world.SaveState(save, stream) || save.Finalize() != 0) return {};
    uint32_t length = 0;
    const uint8_t* data = save.GetRWF()->getBuffer(length);
    // `data` points into a buffer reached through the local `save`, so the bytes are copied out
    // before it goes away.
    return std::vector<uint8_t>(data, data + length);
}

bool LoadCheckpoint(World& world, const std::vector<uint8_t>& image)
{
    static const uint8_t kEmpty = 0;
    if (image.size() > ReadWriteFile::GLOBAL_BUFFER_SIZE) return false;
    SavedGame save;
    // An empty vector may have a null data pointer, so a static byte stands in for it, with the
    // length still 0.
    if (save.InitializeForReading(image.empty() ? &kEmpty : image.data(), uint32_t(image.size())) != 0) return false;
    std::vector<uint8_t> buffer(kCheckpointStreamSize);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    const bool ok = world.LoadState(save, stream);
    save.Close();
    return ok;
}

CheckpointChunks SplitCheckpoint(const std::vector<uint8_t>& image)
{
    CheckpointChunks chunks;
    SavedGame save;
    if (save.InitializeForReading(image.data(), uint32_t(image.size())) != 0) return chunks;
    for (const char* name : kChunkNames) {
        // An absent chunk is skipped, so the result can hold fewer entries than the name list.
        if (!save.OpenChunk(name)) continue;
        std::vector<uint8_t> data(save.GetChunkSize());
        save.ReadArray(data.data(), int(data.size()));
        save.CloseChunk();
        chunks.emplace_back(name, std::move(data));
    }
    save.Close();
    return chunks;
}

std::vector<uint8_t> JoinCheckpoint(const CheckpointChunks& chunks)
{
    SavedGame save;
    if (save.InitializeForWriting() != 0) return {};
    // Sizes are taken from the vectors as they are now, so an edited chunk is stored with its new
    // length and the image around it stays well-formed.
    for (const auto& [name, data] : chunks)
        if (!save.SaveChunk(name.c_str(), data.data(), int(data.size()))) return {};
    if (save.Finalize() != 0) return {};
    uint32_t length = 0;
    const uint8_t* data = save.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(data, data + length);
}

std::vector<uint8_t>& ChunkData(CheckpointChunks& chunks, const std::string& name)
{
    for (auto& [chunk, data] : chunks)
        if (chunk == name) return data;
    // A missing name gives one shared empty vector. Writing to it changes no chunk, and the next
    // miss clears it again.
    static std::vector<uint8_t> none;
    none.clear();
    return none;
}

std::vector<NamedFile> CheckpointFuzzSeeds()
{
    std::vector<NamedFile> seeds;
    ObjectStatics statics;
    RegisterPaddedObjectClass();
    std::vector<uint8_t> image;
    {
        World world(true);
        BuildCheckpointLevel(world, 4);
        auto* runtime = new PaddedObject();
        runtime->padding = 300;  // a record with a 16-bit length
        runtime->SetFlag(BaseObject::FLAG_RUNTIME);
        runtime->GenerateID();
        world.AddObjectToWorld(runtime, false);
        world.TimerStart(5.0f);
        image = SaveCheckpoint(world);
    }
    seeds.push_back({"level.qes", image});
    CheckpointChunks chunks = SplitCheckpoint(image);
    {
        CheckpointChunks cut = chunks;
        std::vector<uint8_t>& objects = ChunkData(cut, "Objects");
        // Only the contents are halved. JoinCheckpoint stores the shorter size, so the damage
        // shows when the object records are read, not when the chunk is opened.
        objects.resize(objects.size() / 2);
        seeds.push_back({"cut_objects.qes", JoinCheckpoint(cut)});
    }
    {
        CheckpointChunks extra = chunks;
        ChunkData(extra, "Strings").push_back(0x41);
        seeds.push_back({"strings_leftover.qes", JoinCheckpoint(extra)});
    }
    {
        CheckpointChunks without;
        for (const auto& chunk : chunks)
            if (chunk.first != "World") without.push_back(chunk);
        seeds.push_back({"no_world.qes", JoinCheckpoint(without)});
    }
    return seeds;
}

std::vector<ObjectRecordView> ObjectRecords(const std::vector<uint8_t>& chunk)
{
    std::vector<ObjectRecordView> records;
    size_t at = 0;
    // A record starts with seven bytes: a 32-bit id, a 16-bit code and a length byte. Fewer bytes
    // than that at the end are ignored.
    while (at + 7 <= chunk.size()) {
        ObjectRecordView record{LoadLE32(&chunk[at]), LoadLE16(&chunk[at + 4]), {}};
        size_t length = chunk[at + 6];
        at += 7;
        // A length byte of 255 says that a 16-bit length follows. A block of 306 bytes is stored
        // as FF 32 01.
        if (length == 255) {
            if (at + 2 > chunk.size()) break;
            length = LoadLE16(&chunk[at]);
            at += 2;
        }
        if (at + length > chunk.size()) break;
        record.block.assign(chunk.begin() + long(at), chunk.begin() + long(at + length));
        at += length;
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<uint8_t> JoinObjectRecords(const std::vector<ObjectRecordView>& records)
{
    std::vector<uint8_t> chunk;
    for (const ObjectRecordView& record : records) {
        uint8_t head[9];
        StoreLE32(head, record.id);
        StoreLE16(head + 4, record.code);
        size_t head_size = 7;
        // 255 is the marker, so a block of exactly 255 bytes already needs the long form: 254
        // gives a 7-byte head, 255 a 9-byte one. Blocks must stay below 65536 bytes to fit the
        // 16-bit field.
        if (record.block.size() < 255) {
            head[6] = uint8_t(record.block.size());
        } else {
            head[6] = 255;
            StoreLE16(head + 7, uint16_t(record.block.size()));
            head_size = 9;
        }
        chunk.insert(chunk.end(), head, head + head_size);
        chunk.insert(chunk.end(), record.block.begin(), record.block.end());
    }
    return chunk;
}

std::vector<uint8_t> CheckpointWithBlockCut(const CheckpointChunks& chunks, const std::vector<ObjectRecordView>& records,
                                            size_t index, size_t length)
{
    std::vector<ObjectRecordView> cut_records = records;
    // `index` must be a valid position in `records`. A `length` above the block's size extends it
    // with zeros instead of cutting it.
    cut_records[index].block.resize(length);
    CheckpointChunks cut_chunks = chunks;
    ChunkData(cut_chunks, "Objects") = JoinObjectRecords(cut_records);
    return JoinCheckpoint(cut_chunks);
}

}  // namespace tvk::test
