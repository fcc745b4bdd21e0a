// The billboard grass chunk bodies ("BillboardGrassDataNG", "BillboardGrassDataWii"): the bounding
// quad, then per generator its owner mesh's id and up to 8 slots of 16-byte items.
#include <vector>

#include "base/ByteOrder.h"
#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "materials/surface/GrassChunkIO.h"
#include "objects/ObjectTypes.h"
#include "scene/Mesh.h"

namespace {

// The item's collection pointer has no place in the 16 bytes; loading supplies it again from the
// slot the item is saved under.
void PutBillboardItem(uint8_t* p, const BILLBOARD_GRASS_ITEM& item)
{
    tvk::StoreLEFloat(p, item.x);
    tvk::StoreLEFloat(p + 4, item.y);
    tvk::StoreLEFloat(p + 8, item.z);
    tvk::StoreLE16(p + 12, item.color);
    // The signed scale is stored as its bit pattern: -2 goes out as 0xFFFE, and the int16_t cast
    // in GetBillboardItem turns it back into -2.
    tvk::StoreLE16(p + 14, uint16_t(item.scale));
}

BILLBOARD_GRASS_ITEM GetBillboardItem(const uint8_t* p, GrassCollection* collection)
{
    BILLBOARD_GRASS_ITEM item;
    item.x = tvk::LoadLEFloat(p);
    item.y = tvk::LoadLEFloat(p + 4);
    item.z = tvk::LoadLEFloat(p + 8);
    item.color = tvk::LoadLE16(p + 12);
    item.scale = int16_t(tvk::LoadLE16(p + 14));
    item.collection = collection;
    return item;
}

// Ownerless generators are passed over, so the -1 that SaveGrassData writes for one does not lead
// back to it. If several generators share a mesh, the earliest in the list wins.
BillboardGrassGenerator* ListedBillboardGenerator(int32_t mesh_id)
{
    for (int32_t i = 0; i < BillboardGrassGenerator::GetGeneratorCount(); ++i) {
        BillboardGrassGenerator* g = BillboardGrassGenerator::GetGenerator(i);
        if (g->GetOwner() && int32_t(g->GetOwner()->GetID()) == mesh_id) return g;
    }
    return nullptr;
}

// The receiver of a mesh's saved items: the first listed generator of that mesh. The game reads the
// chunk while the ground's mesh file is still loading, and a mesh makes its generator only once it
// has a renderable object; so, as the mask-driven grass does, the game's loader makes the
// generator from the mesh's grass slots. Null when the id names no mesh or no slot holds a
// collection.
BillboardGrassGenerator* BillboardReceiver(int32_t mesh_id)
{
    if (BillboardGrassGenerator* listed = ListedBillboardGenerator(mesh_id)) return listed;
    // The editor fills only generators that are already listed; with none for this mesh,
    // LoadGrassData steps over the entry.
    if (g_is_editor_version) return nullptr;
    BaseObject* object = BaseObject::GetObjectFromID(uint32_t(mesh_id));
    if (!object || object->GetType() != OT_MESH) return nullptr;
    auto* mesh = static_cast<Mesh*>(object);
    for (int slot = 0; slot < Mesh::kGrassSlots; ++slot)
        if (GrassCollection* collection = mesh->GetGrassCollection(slot))
            mesh->SetBillboardGrassGenerator(slot, mesh->GetGrassMaskFile(slot), collection);
    return mesh->GetBillboardGrassGenerator();
}

}  // namespace

// These eight entry points only choose the target; the uint32_t argument is ignored. LoadNG and
// LoadWii also drop the result of Load, so their caller cannot tell a short read from a full one.
void BillboardGrassGenerator::SaveNG(UChunkFile* file, uint32_t) { Save(kNG, file); }
void BillboardGrassGenerator::SaveWii(UChunkFile* file, uint32_t) { Save(kWii, file); }
void BillboardGrassGenerator::LoadNG(UChunkFile* file, uint32_t) { Load(kNG, file); }
void BillboardGrassGenerator::LoadWii(UChunkFile* file, uint32_t) { Load(kWii, file); }
void BillboardGrassGenerator::SaveGrassDataNG(UChunkFile* file, uint32_t) { SaveGrassData(kNG, file); }
void BillboardGrassGenerator::SaveGrassDataWii(UChunkFile* file, uint32_t) { SaveGrassData(kWii, file); }
void BillboardGrassGenerator::LoadGrassDataNG(UChunkFile* file, uint32_t) { LoadGrassData(kNG, file); }
void BillboardGrassGenerator::LoadGrassDataWii(UChunkFile* file, uint32_t) { LoadGrassData(kWii, file); }

// Every slot writes its count and then its item array, even when it is empty. LoadGrassData
// depends on this fixed pair when it skips a generator it cannot place.
void BillboardGrassGenerator::Save(int32_t target, UChunkFile* file)
{
    tvk::WriteGrassI32(file, kSlots);
    std::vector<uint8_t> bytes;
    for (const std::vector<BILLBOARD_GRASS_ITEM>& items : m_items[target]) {
        tvk::WriteGrassI32(file, int32_t(items.size()));
        bytes.assign(items.size() * kSavedItemBytes, 0);
        for (size_t i = 0; i < items.size(); ++i) PutBillboardItem(&bytes[i * kSavedItemBytes], items[i]);
        file->WriteArray(bytes.data(), int(bytes.size()));
    }
}

void BillboardGrassGenerator::SaveGrassData(int32_t target, UChunkFile* file)
{
    float min_x, min_z, max_x, max_z;
    GetBoundingQuad(target, min_x, min_z, max_x, max_z);
    for (float bound : {min_x, min_z, max_x, max_z}) tvk::WriteGrassF32(file, bound);
    tvk::WriteGrassI32(file, GetGeneratorCount());
    for (BillboardGrassGenerator* g : s_grass_generator_list) {
        // The id comes before the generator's body because the loader needs it to pick the
        // receiver before reading any slot. An entry without an owner still has a full body.
        tvk::WriteGrassI32(file, g->m_owner ? int32_t(g->m_owner->GetID()) : -1);
        g->Save(target, file);
    }
}

// Reads one generator's body into the target's shared tree. False means a count could not be read
// or the slot number was out of range, so the file position is no longer known and the caller must
// stop. Fewer slots than kSlots are accepted, and the remaining ones are left as they were.
bool BillboardGrassGenerator::Load(int32_t target, UChunkFile* file)
{
    int32_t slots = 0;
    if (!tvk::ReadGrassI32(file, slots) || slots < 0 || slots > kSlots) return false;
    GrassQuadTree& tree = Tree(target);
    std::vector<uint8_t> bytes;
    for (int32_t slot = 0; slot < slots; ++slot) {
        int32_t count = 0;
        if (!tvk::ReadGrassI32(file, count)) return false;
        // An item array that does not match its count is passed over: the slot keeps nothing.
        if (!tvk::ReadGrassRecords(file, count, kSavedItemBytes, bytes)) {
            file->SkipNextArray();
            continue;
        }
        // Counted before the collection is checked, so items that are read and then dropped for
        // lack of a collection are in the total too.
        if (target == kWii) s_grass_allocations_wii += count * kWiiItemBytes;
        GrassCollection* collection = m_collections[slot];
        // The array has already been consumed here, so leaving the slot out does not disturb the
        // reading of the next one.
        if (!collection) continue;
        std::vector<BILLBOARD_GRASS_ITEM>& items = m_items[target][slot];
        // Only the editor keeps the per-slot lists, which Save and Generate work from. In the game
        // the items go into the tree alone, and m_items stays as it was.
        if (g_is_editor_version) items.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const BILLBOARD_GRASS_ITEM item = GetBillboardItem(&bytes[size_t(i) * kSavedItemBytes], collection);
            if (g_is_editor_version) items[size_t(i)] = item;
            tree.Insert(item);
        }
    }
    return true;
}

// Rebuilds one target's tree from the chunk. Any failed read ends the load at once, and the items
// inserted up to that point stay in the tree.
void BillboardGrassGenerator::LoadGrassData(int32_t target, UChunkFile* file)
{
    // Has to come before the generators are read, since each Load adds its share to this total.
    if (target == kWii) s_grass_allocations_wii = 0;
    float bounds[4];
    // All four bounds are read before the tree is touched, so a chunk that ends here leaves the
    // old tree in place.
    for (float& bound : bounds)
        if (!tvk::ReadGrassF32(file, bound)) return;
    GrassQuadTree& tree = Tree(target);
    tree.Clear();
    // The editor covers a fixed square, the same one Generate sets up, so later generation is not
    // confined to the saved quad. The bounds are still read there to keep the file position right.
    if (g_is_editor_version) tree.Reset(-kEditorExtent, -kEditorExtent, kEditorExtent, kEditorExtent, kEditorDepth);
    else tree.Reset(bounds[0], bounds[1], bounds[2], bounds[3], kGameDepth);

    int32_t generators = 0;
    if (!tvk::ReadGrassI32(file, generators)) return;
    for (int32_t g = 0; g < generators; ++g) {
        int32_t mesh_id = 0;
        if (!tvk::ReadGrassI32(file, mesh_id)) return;
        if (BillboardGrassGenerator* found = BillboardReceiver(mesh_id)) {
            if (!found->Load(target, file)) return;
            continue;
        }
        int32_t slots = 0;
        if (!tvk::ReadGrassI32(file, slots) || slots < 0 || slots > kSlots) return;
        // Two arrays per slot, the count and the items: a body with 8 slots needs 16 skips to
        // reach the next generator's id.
        for (int32_t i = 0; i < 2 * slots; ++i) file->SkipNextArray();
    }
}
