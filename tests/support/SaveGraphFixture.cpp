/*
 * Builds repeatable object graphs, writes them into a saved game and reads them back for
 * comparison. Build fills a graph from a seeded generator; SaveToImage wraps Save, which passes
 * the nodes' SaveState through one stream, and LoadFromImage wraps Load, which runs LoadState in
 * the same order. Strings, object entries and flags gather in the stream while the data chunks are
 * written, so the table chunks go out last, yet Load reads them first because the nodes take their
 * strings and flags from them. Equals then compares two graphs by node position.
 */
#include "support/SaveGraphFixture.h"

#include <unordered_map>

#include "files/ReadWriteFile.h"
#include "files/SaveStreamTables.h"
#include "files/SavedGame.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"

namespace tvk::test {
namespace {

constexpr const char* kGraphChunk = "Graph";
constexpr const char* kFirstNodesChunk = "NodesA";
constexpr const char* kSecondNodesChunk = "NodesB";

// A stored null reference is valid and gives a null `out`; an object of another class also casts
// to null but fails the read.
bool ReadNodeRef(scStream& stream, const TestNode*& out)
{
    const scClass* object = nullptr;
    if (!stream.ReadObject(&object)) return false;
    out = dynamic_cast<const TestNode*>(object);
    return out || !object;
}

// Loads a data chunk into the stream's buffer and resets the stream to its size.
bool LoadChunkIntoStream(SavedGame& save, scStream& stream, std::vector<uint8_t>& buffer, const char* chunk)
{
    int size = save.LoadChunk(chunk, buffer.data(), int(buffer.size()));
    if (size <= 0) return false;
    stream.Reset(uint32_t(size));
    return true;
}

}  // namespace

bool TestNode::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    uint32_t name_index = stream.AddString(name.c_str(), true);
    // Index 0 stands for no note, and LoadState turns it back into an empty text without a table
    // lookup.
    uint32_t note_index = note.empty() ? 0 : stream.AddString(note.c_str(), false);
    if (!stream.WriteDWord(name_index) || !stream.WritePackedWord(note_index) || !stream.WriteDWord(uint32_t(value)) ||
        !stream.WriteFloat(weight) || !stream.WritePackedWord(code) || !stream.WriteObject(parent) ||
        !stream.WritePackedWord(uint32_t(links.size())))
        return false;
    for (const TestNode* link : links)
        if (!stream.WriteObject(link)) return false;
    stream.WriteFlag(visible);
    stream.WriteFlag(active);
    return true;
}

bool TestNode::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    uint32_t name_index = 0, raw_value = 0;
    uint16_t note_index = 0, link_count = 0;
    if (!stream.ReadDWord(name_index) || !stream.ReadPackedWord(note_index)) return false;
    const char* name_text = stream.GetString(name_index);
    const char* note_text = note_index ? stream.GetString(note_index) : "";
    if (!name_text || !note_text) return false;
    name = name_text;
    note = note_text;
    if (!stream.ReadDWord(raw_value) || !stream.ReadFloat(weight) || !stream.ReadPackedWord(code) ||
        !ReadNodeRef(stream, parent) || !stream.ReadPackedWord(link_count))
        return false;
    value = int32_t(raw_value);
    links.assign(link_count, nullptr);
    for (const TestNode*& link : links)
        if (!ReadNodeRef(stream, link)) return false;
    return stream.ReadFlag(visible) && stream.ReadFlag(active);
}

// The random values come from one generator in a fixed order, so a shape gives the same graph each
// time; adding or moving a draw changes the values after it, and with them the seed files.
TestGraph TestGraph::Build(const GraphShape& shape)
{
    TestGraph graph;
    RndGen rnd(int32_t(shape.seed));
    // Zero names would make the modulo below divide by zero.
    uint32_t names = shape.distinct_names ? shape.distinct_names : 1;
    for (uint32_t i = 0; i < shape.nodes; ++i) {
        auto node = std::make_unique<TestNode>();
        // With 4 names, nodes 0 to 5 get an empty name, node_1, node_2, node_3, an empty name and
        // node_1, so names repeat and the empty one is covered too.
        node->name = (i % names == 0) ? std::string() : "node_" + std::to_string(i % names);
        if (i % 3 == 1) node->note = "note " + std::to_string(i / 3);
        node->value = rnd.GetIntRand(-100000, 100000);
        node->weight = rnd.GetFloatRand(-10.0f, 10.0f);
        node->code = uint16_t(rnd.GetIntRand(0, 600));  // both packed-word forms
        node->visible = rnd.GetIntRand(0, 2) == 1;
        node->active = rnd.GetIntRand(0, 3) != 0;
        // The upper bound is exclusive, so the index stays below i and picks a node already
        // stored; node 0 has none to pick from.
        if (i > 0 && rnd.GetIntRand(0, 4) != 0) node->parent = graph.nodes[uint32_t(rnd.GetIntRand(0, int32_t(i)))].get();
        uint32_t link_count = shape.max_links ? uint32_t(rnd.GetIntRand(0, int32_t(shape.max_links) + 1)) : 0;
        for (uint32_t l = 0; l < link_count; ++l) {
            uint32_t target = uint32_t(rnd.GetIntRand(0, int32_t(i) + 1));  // an earlier node or itself
            // The new node is not in graph.nodes yet, so a link to itself takes its address
            // directly. That address stays valid after the push_back, which moves the unique_ptr
            // and not the node.
            node->links.push_back(target == i ? node.get() : graph.nodes[target].get());
        }
        graph.nodes.push_back(std::move(node));
    }
    graph.clock.SetTimeValue(float(shape.seed) * 1.5f);
    graph.clock.SetTimeScale(0.5f);
    graph.clock.SetTimePause(shape.nodes % 2 == 1);
    return graph;
}

bool TestGraph::Save(SavedGame& save) const
{
    std::vector<uint8_t> buffer(kStreamBufferSize);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);

    stream.Reset(0);
    if (!stream.WritePackedWord(uint32_t(nodes.size())) || !clock.SaveState(stream) ||
        !save.SaveChunk(kGraphChunk, stream.GetData(), int(stream.GetDataSize())))
        return false;
    // Nine nodes split into 0 to 3 and 4 to 8; a single node leaves the first chunk empty. Load
    // derives the same split from the stored count.
    size_t half = nodes.size() / 2;
    const std::pair<const char*, std::pair<size_t, size_t>> chunks[] = {
        {kFirstNodesChunk, {0, half}}, {kSecondNodesChunk, {half, nodes.size()}}};
    for (const auto& [chunk, range] : chunks) {
        stream.Reset(0);
        for (size_t i = range.first; i < range.second; ++i)
            if (!nodes[i]->SaveState(stream)) return false;
        if (!save.SaveChunk(chunk, stream.GetData(), int(stream.GetDataSize()))) return false;
    }
    // Must follow the last node, since each SaveState still adds strings and flags.
    return SaveStreamTables(save, stream);
}

bool TestGraph::LoadNodes(SavedGame& save, scStream& stream, std::vector<uint8_t>& buffer, const char* chunk,
                          size_t first, size_t end)
{
    if (first == end) {  // an empty chunk
        if (!save.OpenChunk(chunk) || save.GetChunkSize() != 0) return false;
        return save.CloseChunk();
    }
    if (!LoadChunkIntoStream(save, stream, buffer, chunk)) return false;
    for (size_t i = first; i < end; ++i)
        if (!nodes[i]->LoadState(stream)) return false;
    return stream.GetDataSize() == stream.GetMaxReadDataSize();  // every byte used
}

bool TestGraph::Load(SavedGame& save)
{
    // Clearing comes first, so a failed load leaves an empty or partly filled graph, not the old
    // one.
    nodes.clear();
    std::vector<uint8_t> buffer(kStreamBufferSize);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    // Owns the text block the stream's strings point into, so it has to live until the last node
    // is read.
    std::unique_ptr<char[]> strings;
    if (!LoadStreamTables(save, stream, strings)) return false;

    uint16_t count = 0;
    if (!LoadChunkIntoStream(save, stream, buffer, kGraphChunk) || !stream.ReadPackedWord(count) ||
        !clock.LoadState(stream) || stream.GetDataSize() != stream.GetMaxReadDataSize())
        return false;
    for (uint16_t i = 0; i < count; ++i) nodes.push_back(std::make_unique<TestNode>());
    size_t half = nodes.size() / 2;
    // Each node reads two flags, so nine nodes must leave the cursor at 18 with no flag left over.
    bool ok = LoadNodes(save, stream, buffer, kFirstNodesChunk, 0, half) &&
              LoadNodes(save, stream, buffer, kSecondNodesChunk, half, nodes.size()) &&
              stream.GetFlagCursor() == stream.GetNumFlags();
    // The nodes' texts were copied out of the string block; nothing points into it any more.
    return ok;
}

std::vector<uint8_t> TestGraph::SaveToImage() const
{
    SavedGame save;
    if (save.InitializeForWriting() != 0 || !Save(save) || save.Finalize() != 0) return {};
    uint32_t length = 0;
    const uint8_t* data = save.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(data, data + length);
}

bool TestGraph::LoadFromImage(const uint8_t* data, size_t size)
{
    static const uint8_t kEmpty = 0;
    SavedGame save;
    // Checked before the cast to 32 bits, which could otherwise cut a huge size down to a small
    // one.
    if (size > ReadWriteFile::GLOBAL_BUFFER_SIZE) return false;
    // A null pointer, as an empty vector may give, is replaced by the address of one static byte;
    // the size is passed on unchanged.
    if (save.InitializeForReading(data ? data : &kEmpty, uint32_t(size)) != 0) return false;
    return Load(save);
}

bool TestGraph::Equals(const TestGraph& other) const
{
    if (nodes.size() != other.nodes.size()) return false;
    std::unordered_map<const TestNode*, size_t> mine, theirs;
    for (size_t i = 0; i < nodes.size(); ++i) {
        mine[nodes[i].get()] = i;
        theirs[other.nodes[i].get()] = i;
    }
    // Nodes of two graphs have different addresses, so references match when they lead to the same
    // position; null matches only null. Each reference must point into its own graph, or at()
    // throws.
    auto same_ref = [&](const TestNode* a, const TestNode* b) {
        if (!a || !b) return a == b;
        return mine.at(a) == theirs.at(b);
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TestNode& a = *nodes[i];
        const TestNode& b = *other.nodes[i];
        if (a.name != b.name || a.note != b.note || a.value != b.value || a.weight != b.weight || a.code != b.code ||
            a.visible != b.visible || a.active != b.active || !same_ref(a.parent, b.parent) ||
            a.links.size() != b.links.size())
            return false;
        for (size_t l = 0; l < a.links.size(); ++l)
            if (!same_ref(a.links[l], b.links[l])) return false;
    }
    return clock.GetTimeValue() == other.clock.GetTimeValue() && clock.GetTimeScale() == other.clock.GetTimeScale() &&
           clock.GetTimeSpeed() == other.clock.GetTimeSpeed() && clock.GetTimePause() == other.clock.GetTimePause();
}

std::vector<SeedFile> SaveStreamSeeds()
{
    const std::pair<const char*, GraphShape> shapes[] = {
        {"empty.qes", {0, 0, 1, 1}},
        {"one_node.qes", {1, 1, 1, 2}},
        {"small_graph.qes", {9, 3, 4, 3}},
        {"shared_names.qes", {40, 2, 5, 4}},
        {"many_strings.qes", {300, 2, 300, 5}},  // counts above 254 take three bytes
    };
    std::vector<SeedFile> seeds;
    for (const auto& [name, shape] : shapes) seeds.push_back({name, TestGraph::Build(shape).SaveToImage()});
    return seeds;
}

}  // namespace tvk::test
