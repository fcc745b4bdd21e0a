// SaveGraphFixture.h: a graph of saveable test objects and its saved-game file.
//
// `TestNode` saves what real savers save: its root entry in the object table, strings by index
// (de-duplicated names, notes added without de-duplication), fixed-width numbers, a packed word,
// references to other nodes (its parent and links, always to nodes saved before it or to itself)
// and two flags. `TestGraph` writes a clock and its nodes into data chunks ("Graph", then the
// nodes split over "NodesA" and "NodesB", each from a reset stream so the tables span chunks),
// followed by the stream's "Strings" and "Flags" chunks, and loads all of it back with every
// check a real loader makes. Tests, the save-stream fuzz target and its seed corpus all build
// their files here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/TimeObject.h"
#include "base/Types.h"
#include "foundation/scClass.h"

class SavedGame;
class scStream;

namespace tvk::test {

class TestNode : public scClass {
public:
    std::string name;
    std::string note;  // empty: saved as the null string index
    int32_t value = 0;
    float weight = 0.0f;
    uint16_t code = 0;
    bool visible = false;
    bool active = false;
    const TestNode* parent = nullptr;
    std::vector<const TestNode*> links;

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
};

struct GraphShape {
    uint32_t nodes = 0;
    uint32_t max_links = 0;
    uint32_t distinct_names = 1;
    uint32_t seed = 1;
};

class TestGraph {
public:
    // The stream buffer of a save, as large as the checkpoint saver's.
    static constexpr uint32_t kStreamBufferSize = 262144;

    static TestGraph Build(const GraphShape& shape);

    // Writes the data chunks and the table chunks into a SavedGame initialised for writing.
    bool Save(SavedGame& save) const;
    // Replaces the graph by the one in a SavedGame initialised for reading; false when anything
    // is malformed.
    bool Load(SavedGame& save);

    // A complete file image (InitializeForWriting, Save, Finalize); empty on failure.
    std::vector<uint8_t> SaveToImage() const;
    bool LoadFromImage(const uint8_t* data, size_t size);

    bool Equals(const TestGraph& other) const;

    std::vector<std::unique_ptr<TestNode>> nodes;
    TimeObject clock;

private:
    bool LoadNodes(SavedGame& save, scStream& stream, std::vector<uint8_t>& buffer, const char* chunk,
                   size_t first, size_t end);
};

// The seed files of the save-stream fuzz target, by file name.
struct SeedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<SeedFile> SaveStreamSeeds();

}  // namespace tvk::test
