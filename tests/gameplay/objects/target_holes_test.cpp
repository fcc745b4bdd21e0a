// Paper holes: the DXT1 blocks a hole texture keeps, default holes at the texture's edges and on
// holes already made, alpha decals (and those one pixel high or wide, or without pixels), sizes
// DXT1 cannot hold, and a paper mark's hole where the bullet struck; marks that are not paper keep
// no texture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "files/TGAClass.h"
#include "files/TextureStruct.h"
#include "gameplay/objects/TargetFixture.h"
#include "gameplay/objects/TargetHoles.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "weapons/wsBullet.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

// A w x h hole texture over a buffer of its own.
struct OwnTexture {
    // Eight bytes beyond the needed size are filled with 0xAB, so a write past the end can be
    // seen. The texture points into this object's own vector; a copy of the struct would still
    // point into the buffer of the one it was copied from.
    OwnTexture(int32_t w, int32_t h) : bytes(holes::BufferBytes(w, h) + 8, 0xAB)
    {
        texture = HoleTexture{bytes.data(), 0, w, h};
        holes::Clear(texture);
    }
    int32_t Count() const
    {
        // Asks IsHole for every pixel, so the tests count decoded pixels and not bytes. A pixel
        // written twice counts once.
        int32_t n = 0;
        for (int32_t y = 0; y < texture.height; ++y)
            for (int32_t x = 0; x < texture.width; ++x) n += holes::IsHole(texture, x, y);
        return n;
    }
    std::vector<uint8_t> bytes;
    HoleTexture texture;
};

TEST(TargetHoles, BuffersOnlyForWholeBlocks)
{
    // A DXT1 block covers 4 x 4 pixels in 8 bytes: 8 x 8 is 4 blocks or 32 bytes, and 4 x 12 is 3
    // blocks or 24. A side that is no multiple of 4, zero or negative gives 0.
    const struct {
        int32_t w, h;
        size_t bytes;
    } cases[] = {{8, 8, 32}, {256, 256, 32768}, {4, 12, 24}, {6, 8, 0}, {8, 10, 0}, {0, 4, 0}, {4, -4, 0}};
    for (const auto& c : cases) EXPECT_EQ(holes::BufferBytes(c.w, c.h), c.bytes) << c.w << " x " << c.h;
}

TEST(TargetHoles, ClearedBlocksAreWhiteAndAHolePixelIsIndexOne)
{
    OwnTexture t(8, 8);
    for (size_t block = 0; block < 4; ++block) {
        const uint8_t* b = t.bytes.data() + block * 8;
        // The first two bytes are the block's first colour, 0xFFFF, which is white in 5-6-5. The
        // second colour and all sixteen pixel indices are 0, so every pixel takes the first
        // colour.
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_EQ(b[1], 0xFF);
        for (int i = 2; i < 8; ++i) EXPECT_EQ(b[i], 0) << block << ", " << i;
    }
    EXPECT_EQ(t.bytes[32], 0xAB) << "nothing past the buffer";
    holes::WritePixel(t.texture, 5, 2);  // block 1, its row 2, its column 1
    // Block 1 starts at byte 8, its index rows follow 4 colour bytes, and row 2 is the third of
    // them. Column 1 uses bits 2 and 3, so index 1 there is 1 << 2 = 0x04.
    EXPECT_EQ(t.bytes[8 + 4 + 2], 0x04);
    holes::WritePixel(t.texture, 5, 2);
    EXPECT_EQ(t.bytes[8 + 4 + 2], 0x04) << "a hole stays a hole";
    // x = 8 is one past the last column. Without a bounds check it would land in another block,
    // and -1 would land before the row.
    holes::WritePixel(t.texture, 8, 0);
    holes::WritePixel(t.texture, -1, 3);
    EXPECT_EQ(t.Count(), 1) << "pixels outside are not written";
}

TEST(TargetHoles, DefaultHolesKeepToTheTexture)
{
    // The default hole is 3 x 3 around the given pixel, cut at the edges. At (0, 3) one column is
    // lost, leaving 6; at (8, 3) only column 7 is inside, leaving 3; at (-1, -1) only pixel (0, 0)
    // remains.
    const struct {
        int32_t x, y, holes;
    } cases[] = {{3, 3, 9}, {0, 3, 6}, {7, 7, 4}, {0, 0, 4}, {8, 3, 3}, {-1, -1, 1}, {-2, 3, 0}, {12, 12, 0}};
    for (const auto& c : cases) {
        OwnTexture t(8, 8);
        holes::WriteDefault(t.texture, c.x, c.y);
        EXPECT_EQ(t.Count(), c.holes) << c.x << ", " << c.y;
        // The second write covers the same pixels, so the count must not change.
        holes::WriteDefault(t.texture, c.x, c.y);
        EXPECT_EQ(t.Count(), c.holes) << "again at " << c.x << ", " << c.y;
    }
}

TEST(TargetHoles, DecalsPunchTheirDarkPixelsScaledToTheirSize)
{
    uint8_t diagonal[] = {0, 255, 255, 127};  // dark on the diagonal (127 is below the threshold)
    TGAInfoStruct decal;
    decal.imageType = 3;
    decal.bitsPerPixel = 8;
    decal.width = 2;
    decal.height = 2;
    decal.data = diagonal;
    OwnTexture t(8, 8);
    // Half the bounds: 4 x 4 pixels from (2, 2); rows and columns 0, 0, 1, 1 of the decal.
    holes::WriteDecal(t.texture, 4, 4, 0.5f, 1.0f, 1.0f, decal);
    // Two of the four decal pixels are dark, and each is stretched to 2 x 2 texture pixels: 2 * 4
    // = 8.
    EXPECT_EQ(t.Count(), 8);
    for (int32_t p : {2, 3, 4, 5}) EXPECT_TRUE(holes::IsHole(t.texture, p, p)) << p;
    // Column 3, row 2 still samples decal pixel (0, 0), which is dark; column 4 on the same row
    // already samples the bright one beside it.
    EXPECT_TRUE(holes::IsHole(t.texture, 3, 2));
    EXPECT_FALSE(holes::IsHole(t.texture, 4, 2));
    // At the corner only the part inside is written.
    OwnTexture corner(8, 8);
    // The 4 x 4 area runs from -2 to 1 on both axes, so only 0 and 1 are inside. They sample the
    // decal's last pixel, 127, which is dark, hence 4 holes. The cut must not shift the sampling
    // back to the decal's first pixel.
    holes::WriteDecal(corner.texture, 0, 0, 0.5f, 1.0f, 1.0f, decal);
    EXPECT_EQ(corner.Count(), 4);
    EXPECT_TRUE(holes::IsHole(corner.texture, 0, 0));
    EXPECT_TRUE(holes::IsHole(corner.texture, 1, 1));
}

TEST(TargetHoles, DecalsOfOnePixelAndDecalsWithoutPixels)
{
    uint8_t first_dark[] = {0, 255, 255, 255};
    TGAInfoStruct decal;
    decal.bitsPerPixel = 8;
    decal.width = 2;
    decal.height = 2;
    decal.data = first_dark;
    // Bounds of 0.25 make that side 0.125 / 0.25 * 8 = 4 pixels long. In the second case the decal
    // is 1 wide and covers rows 2 to 5; rows 2 and 3 sample the dark first row, giving 2 holes,
    // one of them at (4, 3). The third case is the same turned on its side.
    const struct {
        float width, height;  // bounds; size 0.125 over an 8-pixel side is one pixel
        int32_t holes, x, y;  // and a hole
    } one_wide[] = {{1.0f, 1.0f, 1, 4, 4}, {1.0f, 0.25f, 2, 4, 3}, {0.25f, 1.0f, 2, 3, 4}};
    for (const auto& c : one_wide) {
        OwnTexture t(8, 8);
        holes::WriteDecal(t.texture, 4, 4, 0.125f, c.width, c.height, decal);
        EXPECT_EQ(t.Count(), c.holes) << c.width << " x " << c.height;
        EXPECT_TRUE(holes::IsHole(t.texture, c.x, c.y)) << "row or column 0 sampled: " << c.width << " x " << c.height;
    }
    TGAInfoStruct empty = decal;
    // The data pointer stays set, so it is the zero width alone that must lead to the default 3 x
    // 3 hole.
    empty.width = 0;
    OwnTexture t(8, 8);
    holes::WriteDecal(t.texture, 4, 4, 0.5f, 1.0f, 1.0f, empty);
    EXPECT_EQ(t.Count(), 9) << "the default hole";
    uint8_t dark[] = {0, 0, 0, 0};
    decal.data = dark;
    OwnTexture huge(8, 8);
    // The size in pixels is far more than an int32_t can hold, so the covered range has to be
    // limited before it becomes pixel numbers. All of 8 x 8 is then written.
    holes::WriteDecal(huge.texture, 4, 4, 1e30f, 1.0f, 1.0f, decal);
    EXPECT_EQ(huge.Count(), 64) << "a decal larger than anything covers the texture";
}

// The renderer's side: buffers of the asked sizes, and the uploads.
class RecordingHoleStore : public HoleTextureStore {
public:
    // Becomes the current hole store on construction, and the destructor sets it back to none, so
    // one should exist at a time.
    RecordingHoleStore() { Install(this); }
    ~RecordingHoleStore() override { Install(nullptr); }
    uint8_t* Create(int32_t& id, int32_t width, int32_t height) override
    {
        // Half a byte per pixel is the DXT1 size. Each buffer is a separate allocation, so
        // pointers already returned stay valid when the vector grows.
        buffers.push_back(std::make_unique<uint8_t[]>(size_t(width) * size_t(height) / 2));
        // The first id is 11, because the size is taken after the new buffer was added. It
        // therefore differs from both 0 and the -1 of a mark without a texture.
        id = int32_t(buffers.size()) + 10;
        return buffers.back().get();
    }
    void Update(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        // Kept in the order id, x, y, width, height, which is what the expected lists compare
        // against.
        updates.push_back({id, x, y, width, height});
    }
    void Delete(int32_t id) override { deleted.push_back(id); }
    std::vector<std::unique_ptr<uint8_t[]>> buffers;
    std::vector<std::vector<int32_t>> updates;
    std::vector<int32_t> deleted;
};

// A sheet standing in the xy plane, 2 x 2 units, on a handler that does not move.
MeshDescription Sheet(const std::string& name, const std::string& material, float half_height = 1.0f)
{
    // QuadMesh supplies the rest of the mesh; its vertices and box are replaced together, because
    // the box has to match the standing sheet. A half height of 0 makes the box flat.
    MeshDescription mesh = QuadMesh(name, 1.0f);
    mesh.material = material;
    mesh.vertices = {MakeVertex(VECTOR3(-1, -half_height, 0), VECTOR3(0, 0, -1), 0, 4096),
                     MakeVertex(VECTOR3(-1, half_height, 0), VECTOR3(0, 0, -1), 0, 0),
                     MakeVertex(VECTOR3(1, half_height, 0), VECTOR3(0, 0, -1), 4096, 0),
                     MakeVertex(VECTOR3(1, -half_height, 0), VECTOR3(0, 0, -1), 4096, 4096)};
    mesh.box = BOUNDING_VOLUME(VECTOR3(-1, -half_height, 0), VECTOR3(1, half_height, 0));
    return mesh;
}

class TargetPaperTest : public ::testing::Test, public TargetWorld {
protected:
    TargetPaperTest()
    {
        // The targetpaper section is what makes a material paper, through the property set it
        // names. The decal is listed for the rifle only, so other weapons fall back to the default
        // hole.
        files.write("propsets/target_paper.def",
                    "#misc\n{\npriority = 1\n}\n#targetpaper\n{\nalphadecal = targets\\hole.tga, rifle, 0.5, 0.5\n}\n");
        WriteTga("hole.tga", 3, 2, 2, 4);  // grey 0, 40, 80, 120: dark all over
        files.write("materials/test/paper.mtl",
                    "#Basic Material Properties\n{\nPropset = target_paper\n}\n#Phong\n{\nDiffuseMap = targets\\paper.dds\n}\n");
        // Same shader as the paper but no property set, so the board differs from the paper only
        // in not being paper.
        files.write("materials/test/board.mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\nDiffuseMap = targets\\board.dds\n}\n");
        // The texture files hold just three letters and give no usable size, which is why Mark
        // sets the width and height itself.
        files.write("targets/paper.dds", "dds");
        files.write("targets/board.dds", "dds");
        files.write("targets/still_handlers.xml",
                    "<?xml version=\"1.0\"?><t><rack start_state=\"wait\"><base/><state name=\"wait\">"
                    "<target_active>true</target_active></state><handler name=\"arm\"/></rack></t>");
        MeshFileDescription paper, board, flat, torn;
        // The torn mesh has a piece named like a breakable part, so the paper really could break
        // if nothing held it back.
        torn.meshes = {Sheet("part_01", "materials\\test\\paper.mtl")};
        files.Write("targets/torn_paper.msh", torn);
        files.write("targets/breaking_paper_marks.xml",
                    "<?xml version=\"1.0\"?><m><target mesh=\"targets\\paper.msh\" "
                    "broken_mesh=\"targets\\torn_paper.msh\"/></m>");
        paper.meshes = {Sheet("sheet", "materials\\test\\paper.mtl")};
        board.meshes = {Sheet("sheet", "materials\\test\\board.mtl")};
        flat.meshes = {Sheet("sheet", "materials\\test\\paper.mtl", 0.0f)};
        files.Write("targets/paper.msh", paper);
        files.Write("targets/board.msh", board);
        files.Write("targets/flat_paper.msh", flat);
        // The file names follow the pattern that Mark builds from its argument: paper gives
        // paper_marks.xml. The breaking paper has its own file above because it also needs a
        // broken mesh.
        for (const char* mesh : {"paper", "board", "flat_paper"})
            files.write(std::string("targets/") + mesh + "_marks.xml",
                        std::string("<?xml version=\"1.0\"?><m><target mesh=\"targets\\") + mesh +
                            ".msh\"><hit_zones><hit_zone mesh_name=\"sheet\" score=\"10\"/></hit_zones></target></m>");
    }

    // The only mark of a still target with that mesh, its first texture w x h.
    TargetPartMark& Mark(const char* mesh, uint32_t w = 8, uint32_t h = 8)
    {
        // Also works for breaking_paper, since only the name of the marks file is built here and
        // not that of a mesh.
        const std::string marks = std::string("targets\\") + mesh + "_marks.xml";
        Target* t = Add(true, "targets\\still_handlers.xml", marks.c_str());
        files.settle();
        TargetPartMark& mark = *t->GetHandlers().at(0)->GetMarks().at(0);
        RenderableObject* renderable = mark.GetPartRenderableObject();
        if (!renderable) throw std::runtime_error("no renderable");
        SPtrReference<Material> material = renderable->GetMaterial(0, true);
        if (material.isNull() || !material->GetShader()) throw std::runtime_error("no material");
        // The cast relies on both test materials having a Phong section; a material with another
        // shader would make it invalid.
        TEXTURE_STRUCT* texture = static_cast<ShaderPhong*>(material->GetShader())->GetDiffuseMap();
        if (!texture) throw std::runtime_error("no texture");
        // Must happen before the first shot, because the hole texture is made at that hit and
        // takes its size from the diffuse map.
        texture->width = w;
        texture->height = h;
        return mark;
    }
    static void ShootAt(TargetPartMark& mark, const VECTOR3& at, BaseObject* source = nullptr)
    {
        DamageInfo info;
        if (source) info.SetSource(source);
        // The hit travels along +z, straight through the sheet in the xy plane, so x and y alone
        // place the hole. No struck block is set.
        info.SetHitPosition(at);
        info.SetDirection(VECTOR3(0, 0, 1));
        info.SetDamage(1.0f);
        mark.PointHit(info, nullptr);
    }

    // As a member it is built after the TargetWorld base and destroyed before it, so the store is
    // already uninstalled when the world and its marks go.
    RecordingHoleStore store;
};

TEST_F(TargetPaperTest, APaperMarkTakesAHoleWhereItIsShot)
{
    TargetPartMark& mark = Mark("paper");
    EXPECT_EQ(mark.GetAlphaTextureID(), -1) << "no texture before the first hit";
    ShootAt(mark, VECTOR3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(mark.GetAlphaTextureID(), 11);
    // Held by reference, so the same variable shows the holes of the later shots too.
    const HoleTexture& holes = mark.GetHoleTexture();
    EXPECT_EQ(holes.width, 8);
    EXPECT_EQ(holes.height, 8);
    // u = v = 0.5: column 4, row 4.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(holes::IsHole(holes, x, y), x >= 3 && x <= 5 && y >= 3 && y <= 5) << x << ", " << y;
    ASSERT_EQ(store.updates.size(), 1u);
    EXPECT_EQ(store.updates[0], (std::vector<int32_t>{11, 0, 0, 8, 8})) << "the whole texture again";
    // Top left (v = 1 is row 0) and off the sheet to the right (column 8: only its left neighbours).
    ShootAt(mark, VECTOR3(-1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(holes::IsHole(holes, 0, 0));
    EXPECT_TRUE(holes::IsHole(holes, 1, 1));
    // x = 1 is the sheet's right edge: 1.0 * 8 gives column 8, one past the texture. The default
    // hole still reaches column 7 in rows 3 to 5.
    ShootAt(mark, VECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(holes::IsHole(holes, 7, 4));
    EXPECT_EQ(store.buffers.size(), 1u) << "one texture for every hit";
}

TEST_F(TargetPaperTest, ABulletFromAWeaponWithADecalPunchesTheDecal)
{
    // The rifle's decal is dark all over and covers 2 x 2 pixels, so 4 holes; the pistol has no
    // decal here and makes the default 3 x 3, so 9.
    const struct {
        wsItemType type;
        int32_t holes;
    } cases[] = {{WS_ITEM_RIFLE, 4}, {WS_ITEM_PISTOL, 9}};  // the paper's decal is the rifle's
    for (const auto& c : cases) {
        // A new mark per weapon, since holes add up on a mark and would mix the two counts.
        TargetPartMark& mark = Mark("paper");
        wsWeapon weapon;
        weapon.SetItemType(c.type);
        wsBullet bullet;
        bullet.SetFiringWeapon(&weapon);
        ShootAt(mark, VECTOR3(0.0f, 0.0f, 0.0f), &bullet);
        int32_t holes = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) holes += holes::IsHole(mark.GetHoleTexture(), x, y);
        // Size 0.5 over bounds of 2 on 8 pixels: 2 x 2 from (3, 3).
        EXPECT_EQ(holes, c.holes) << c.type;
        // Pixel (3, 3) is the first corner of both shapes: the decal covers 3 to 4 and the default
        // hole 3 to 5.
        EXPECT_TRUE(holes::IsHole(mark.GetHoleTexture(), 3, 3)) << c.type;
    }
}

TEST_F(TargetPaperTest, MarksWithoutAUsableTextureTakeNoHole)
{
    const struct {
        const char* mesh;
        uint32_t w, h;
        size_t made;
    } cases[] = {
        {"board", 8, 8, 0},       // not paper: tries again at every hit, never makes one
        {"paper", 6, 8, 0},       // DXT1 needs whole 4 x 4 blocks
        {"paper", 8, 0, 0},
    };
    for (const auto& c : cases) {
        // The store is shared by all cases, so its buffers are cleared to count those of one case
        // alone. The updates are left to gather and are checked once after the loop.
        store.buffers.clear();
        TargetPartMark& mark = Mark(c.mesh, c.w, c.h);
        ShootAt(mark, VECTOR3(0.0f, 0.0f, 0.0f));
        // The second shot shows that a failed first attempt does not leave the mark with a
        // half-made texture.
        ShootAt(mark, VECTOR3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(mark.GetAlphaTextureID(), -1) << c.mesh << " " << c.w << " x " << c.h;
        EXPECT_EQ(store.buffers.size(), c.made) << c.mesh;
    }
    EXPECT_TRUE(store.updates.empty());
}

TEST_F(TargetPaperTest, PaperBreaksOnlyBeforeItsFirstHole)
{
    // One blast serves both marks and may still carry the break flag of the first, so the test
    // asks each mark whether it is broken and not the blast.
    DamageInfo blast;
    blast.SetExplosionCenter(0.0f, 0.0f, 0.0f);
    blast.SetExplosionValueA(100.0f);
    blast.SetExplosionValueB(10.0f);
    TargetPartMark& whole = Mark("breaking_paper");
    whole.VolumetricHit(blast);
    EXPECT_TRUE(whole.IsBroken()) << "an explosion before any bullet";
    TargetPartMark& holed = Mark("breaking_paper");
    ShootAt(holed, VECTOR3(0.0f, 0.0f, 0.0f));
    // Makes sure the shot really produced a hole texture; otherwise the blast below would test
    // plain paper again.
    ASSERT_GE(holed.GetAlphaTextureID(), 0);
    holed.VolumetricHit(blast);
    EXPECT_FALSE(holed.IsBroken()) << "paper that took a bullet keeps its holes";
    // The shown mesh must stay the whole one as well, since the holes were placed on that sheet.
    EXPECT_NE(holed.GetMeshFile(), holed.GetBrokenMesh());
}

TEST_F(TargetPaperTest, PaperWithFlatBoundsTakesNoHole)
{
    // The box has no height, so a position on the sheet cannot be turned into a texture row: that
    // would divide by zero. The texture is still created, but nothing is written into it.
    TargetPartMark& mark = Mark("flat_paper");
    ShootAt(mark, VECTOR3(0.0f, 0.0f, 0.0f));
    ASSERT_GE(mark.GetAlphaTextureID(), 0) << "it is paper";
    OwnTexture blank(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_FALSE(holes::IsHole(mark.GetHoleTexture(), x, y)) << x << ", " << y;
    // With no hole written there is nothing to upload, so the store must not have been asked for
    // an update.
    EXPECT_TRUE(store.updates.empty());
}

}  // namespace
}  // namespace tvk::test
