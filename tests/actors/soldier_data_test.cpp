// The demo soldier as the build makes it: a mesh object per zone of the human zone table (the
// object's name key is the zone's key), the heart an inner zone drawn by nothing until it is shown,
// the biped's skeleton with a body per bone over the zones' meshes; and the actors' voice sounds,
// those the templates name and the cues the properties play, each a sound the engine decodes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/DamageZones.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/RenderBlock.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/Material.h"
#include "materials/ShaderXRAY.h"
#include "physics/PhySystemData.h"
#include "platform/PathResolver.h"
#include "render/scene/SceneRecords.h"
#include "sound/pc/SoundSourcePC.h"
#include "support/ActorFiles.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltDemoData = BinaryDir() / "demo_data";
constexpr const char* kSoldierMesh = "models\\actors\\soldier.msh";

// An axis-aligned box grown as points are added.
struct ZoneExtent {
    VECTOR3 min{1e9f, 1e9f, 1e9f};
    VECTOR3 max{-1e9f, -1e9f, -1e9f};

    void Add(const VECTOR3& p)
    {
        min = VECTOR3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
        max = VECTOR3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
    }
    bool Holds(const VECTOR3& p, float margin) const
    {
        return p.x >= min.x - margin && p.x <= max.x + margin && p.y >= min.y - margin && p.y <= max.y + margin &&
               p.z >= min.z - margin && p.z <= max.z + margin;
    }
    bool Within(const ZoneExtent& outer) const { return outer.Holds(min, 0.0f) && outer.Holds(max, 0.0f); }
};

ZoneExtent BlockExtent(const RENDER_BLOCK& block)
{
    ZoneExtent extent;
    for (int32_t i = 0; i < block.vertexCount; ++i) extent.Add(block.vertices[i].position);
    return extent;
}

class SoldierDataTest : public ::testing::Test {
protected:
    SoldierDataTest()
    {
        // The built actor folder (mesh, templates, tables) and the materials with their textures.
        const fs::path data = fixture.materials.harness.roots.data().path();
        fs::create_directories(data / "Models");
        fs::copy(kBuiltDemoData / "Models" / "actors", data / "Models" / "actors", fs::copy_options::recursive);
        for (const char* folder : {"materials", "propsets"})
            fs::copy(kBuiltDemoData / folder, data / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        platform::PathResolver::Invalidate();
        soldier = fixture.Load(kSoldierMesh);
        zones = DamageZones::Get(kDemoDamageZonesFile, "Human_Zones");
    }

    // The number of the bone of that name, -1 when none (the file's own lookup ignores case, and
    // the bones "head" and "neck" share their names but for case with the zones' meshes).
    int32_t BoneNumber(const char* name) const
    {
        for (int32_t b = 0; b < soldier->GetBoneCount(); ++b)
            if (std::strcmp(soldier->GetObjectName(soldier->GetMeshCount() + b), name) == 0) return b;
        return -1;
    }
    // The model-space rest position of bone `b` (its matrix is the inverse bind pose).
    VECTOR3 BonePosition(int32_t b) const { return soldier->GetBoneMatrix(b)->GetTranslation() * -1.0f; }
    // How an actor's keyframed bodies stand at the rest pose: the body of bone `b` turned so that
    // its x axis points at its one child body (every bone has a body), else not turned.
    QUAT BodyTurn(int32_t b) const
    {
        const uint32_t key = soldier->GetObjectHeader(soldier->GetMeshCount() + b)->nameCRC;
        int32_t child = -1;
        int32_t children = 0;
        for (int32_t c = 0; c < soldier->GetBoneCount(); ++c) {
            if (soldier->GetObjectHeader(soldier->GetMeshCount() + c)->parentCRC != key) continue;
            child = c;
            ++children;
        }
        QUAT turn(0.0f, 0.0f, 0.0f, 1.0f);
        if (children != 1) return turn;
        mtMakeVector2VectorQuat(VECTOR3(1.0f, 0.0f, 0.0f), BonePosition(child) - BonePosition(b), turn);
        // A child straight against x gives no axis to turn about: the body stands as it is.
        const float length = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z + turn.w * turn.w);
        return length > 1e-6f ? turn * (1.0f / length) : QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const RENDER_BLOCK& Block(int32_t index) const { return *soldier->GetGeometrySet()->GetRenderBlock(index); }

    PhysicsScope physics;  // the bodies are read with the mesh file only while a physics world exists
    MeshFixture fixture;
    ActorCachesScope caches;
    MeshFile* soldier = nullptr;
    const DamageZones* zones = nullptr;
};

TEST_F(SoldierDataTest, EveryHumanZoneIsASkinnedObjectOfItsNameAroundItsBones)
{
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(zones, nullptr);
    ASSERT_GT(zones->GetCount(), 0);
    std::set<int32_t> zoneBlocks;
    for (int32_t z = 0; z < zones->GetCount(); ++z) {
        const uint32_t key = zones->GetZone(z).key;
        // A hit on a block gives the block's name key: it must be the zone's.
        const int32_t index = soldier->GetRenderBlockIndex(key);
        ASSERT_GE(index, 0) << "no mesh object for zone " << z;
        zoneBlocks.insert(index);
        const RENDER_BLOCK& block = Block(index);
        const char* name = soldier->GetObjectName(index);
        EXPECT_EQ(block.type, RBT_SKINNED) << name;
        EXPECT_GT(block.triangleCount, 0) << name;
        // Skinned to the bones it covers: each bone of its map lies in (or at the edge of) its mesh.
        const ZoneExtent extent = BlockExtent(block);
        ASSERT_GT(block.boneCount, 0) << name;
        for (int32_t entry = 0; entry < block.boneCount; ++entry) {
            const int32_t bone = int32_t(block.boneMap[entry]);
            ASSERT_LT(bone, soldier->GetBoneCount()) << name;
            EXPECT_TRUE(extent.Holds(BonePosition(bone), 0.12f))
                << name << " follows " << soldier->GetObjectName(soldier->GetMeshCount() + bone) << ", away from its mesh";
        }
    }
    EXPECT_EQ(int32_t(zoneBlocks.size()), zones->GetCount()) << "one object per zone";
    EXPECT_EQ(soldier->GetMeshCount(), zones->GetCount()) << "no mesh object outside the zones";
}

TEST_F(SoldierDataTest, TheHeartIsAnInnerZoneInsideTheChestThatNothingDrawsUntilItIsShown)
{
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(zones, nullptr);
    ASSERT_TRUE(fixture.settle());
    ASSERT_EQ(zones->GetInnerList().GetCount(), 1);
    const uint32_t heartKey = zones->GetInnerList()[0];
    const DamageZonesParams* heart = zones->GetParams(heartKey);
    ASSERT_NE(heart, nullptr);
    EXPECT_TRUE(heart->visible_only);
    const int32_t heartBlock = soldier->GetRenderBlockIndex(heartKey);
    ASSERT_GE(heartBlock, 0);
    EXPECT_STREQ(soldier->GetObjectName(heartBlock), "Heart");
    EXPECT_TRUE(BlockExtent(Block(heartBlock)).Within(BlockExtent(Block(soldier->GetRenderBlockIndex("Torso")))))
        << "the heart sits inside the chest";

    for (int32_t i = 0; i < soldier->GetMeshCount(); ++i) {
        const char* name = soldier->GetObjectName(i);
        Material* material = Block(i).material.get();
        ASSERT_TRUE(material && !material->isLoading()) << name;
        const bool xray = material->GetShaderType() == ShaderXRAY::TYPE;
        // The heart's x-ray intensity starts below what the renderer draws; the actor raises it.
        EXPECT_EQ(xray, i == heartBlock) << name;
        if (xray) {
            const auto* shader = static_cast<const ShaderXRAY*>(material->GetShader());
            ASSERT_NE(shader, nullptr);
            EXPECT_LE(shader->GetXRAYIntensity(), kVisibleStrength);
            // Once shown, a fade by model height about the centre must leave the organ some colour.
            if (shader->GetRadius() != 0.0f) {
                const ZoneExtent organ = BlockExtent(Block(i));
                EXPECT_LT(std::fabs((organ.min.y + organ.max.y) * 0.5f - shader->GetCenter()), std::fabs(shader->GetRadius()))
                    << "the height fade blanks the organ";
            }
            EXPECT_GT(shader->GetXRAYColor().r, shader->GetXRAYColor().g) << "a red glow once shown";
            EXPECT_TRUE(shader->GetOnlyHunterSenseVisible());
        }
    }
}

TEST_F(SoldierDataTest, TheSkeletonIsTheBipedsWithABodyPerBoneOverItsZones)
{
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(zones, nullptr);
    // The biped's bones keep their numbers, rest positions and parents, so its clips drive the soldier.
    const fs::path data = fixture.materials.harness.roots.data().path();
    fs::create_directories(data / "Models" / "test");
    fs::copy_file(kBuiltDemoData / "Models" / "test" / "biped.msh", data / "Models" / "test" / "biped.msh");
    platform::PathResolver::Invalidate();
    MeshFile* biped = fixture.Load("models\\test\\biped.msh");
    ASSERT_NE(biped, nullptr);
    ASSERT_GE(soldier->GetBoneCount(), biped->GetBoneCount());
    for (int32_t b = 0; b < biped->GetBoneCount(); ++b) {
        const OBJECT_HEADER* ours = soldier->GetObjectHeader(soldier->GetMeshCount() + b);
        const OBJECT_HEADER* theirs = biped->GetObjectHeader(biped->GetMeshCount() + b);
        const char* name = biped->GetObjectName(biped->GetMeshCount() + b);
        EXPECT_EQ(ours->nameCRC, theirs->nameCRC) << name;
        EXPECT_EQ(ours->parentCRC, theirs->parentCRC) << name;
        const VECTOR3 delta = BonePosition(b) - biped->GetBoneMatrix(b)->GetTranslation() * -1.0f;
        EXPECT_LT(mtLength(delta), 1e-4f) << name;
    }

    // One body per bone, named after it; its parts, in the body's frame at the bone (turned towards
    // its one child), named after the zone whose mesh they cover, so that a part's name key is a
    // zone key too.
    const PhySystemData* bodies = soldier->getPhyData();
    ASSERT_NE(bodies, nullptr);
    ASSERT_EQ(int32_t(bodies->records.size()), soldier->GetBoneCount());
    std::set<std::string> bones;
    for (const PhyRigidBodyRecord& body : bodies->records) {
        const int32_t number = BoneNumber(body.name);
        ASSERT_GE(number, 0) << body.name << " moves no bone";
        EXPECT_TRUE(bones.insert(body.name).second) << body.name << " twice";
        EXPECT_GT(body.mass, 0.0f) << body.name;
        ASSERT_FALSE(body.parts.empty()) << body.name;
        const VECTOR3 bone = BonePosition(number);
        const QUAT turn = BodyTurn(number);
        for (const PhyShapePart& part : body.parts) {
            const uint32_t key = CalcStringCRC32(part.name);
            ASSERT_NE(zones->GetParams(key), nullptr) << body.name << "/" << part.name << " is no zone";
            const int32_t block = soldier->GetRenderBlockIndex(key);
            ASSERT_GE(block, 0) << part.name;
            // Boxes and capsules stand on their frames: the centre is half their height up.
            const float half = part.shapeType == PHY_SHAPE_BOX ? part.boxSize[1] * 0.5f : part.height * 0.5f;
            const VECTOR3 centre = bone + turn * (part.localFrame.GetTranslation() + part.localFrame.GetYVector() * half);
            EXPECT_TRUE(BlockExtent(Block(block)).Holds(centre, 0.02f)) << body.name << "/" << part.name << " off its mesh";
        }
    }
}

// The skin's body is what the demo soldiers wear: its bodies must be the soldier's, part for part.
TEST_F(SoldierDataTest, TheSkinsBodyHasTheSoldiersBodies)
{
    ASSERT_NE(soldier, nullptr);
    MeshFile* worn = fixture.Load("models\\actors\\skin\\soldier_body.msh");
    ASSERT_NE(worn, nullptr);
    const PhySystemData* ours = soldier->getPhyData();
    const PhySystemData* theirs = worn->getPhyData();
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(theirs->records.size(), ours->records.size());
    for (size_t r = 0; r < ours->records.size(); ++r) {
        const PhyRigidBodyRecord& a = ours->records[r];
        const PhyRigidBodyRecord& b = theirs->records[r];
        EXPECT_STREQ(b.name, a.name);
        EXPECT_EQ(b.mass, a.mass) << a.name;
        ASSERT_EQ(b.parts.size(), a.parts.size()) << a.name;
        for (size_t p = 0; p < a.parts.size(); ++p) {
            EXPECT_STREQ(b.parts[p].name, a.parts[p].name) << a.name;
            EXPECT_EQ(b.parts[p].shapeType, a.parts[p].shapeType) << a.name;
            SCOPED_TRACE(a.name);
            ExpectNear(b.parts[p].localFrame, a.parts[p].localFrame);
        }
    }
}

TEST_F(SoldierDataTest, ItStandsOnItsFeetFacingForwardWithItsSidesWhereTheirNamesSay)
{
    ASSERT_NE(soldier, nullptr);
    const auto extent = [&](const char* zone) {
        const int32_t index = soldier->GetRenderBlockIndex(zone);
        EXPECT_GE(index, 0) << zone;
        return index >= 0 ? BlockExtent(Block(index)) : ZoneExtent();
    };
    ZoneExtent whole;
    for (int32_t i = 0; i < soldier->GetMeshCount(); ++i) {
        const ZoneExtent part = BlockExtent(Block(i));
        whole.Add(part.min);
        whole.Add(part.max);
    }
    EXPECT_NEAR(whole.min.y, 0.0f, 0.01f) << "the soles on the ground at the origin";
    EXPECT_NEAR(extent("Head").max.y, whole.max.y, 1e-4f) << "the head on top";
    EXPECT_GT(whole.max.y, 1.6f);
    EXPECT_LT(whole.max.y, 2.0f);
    // From the feet up, each zone's middle above the one below it.
    const char* upward[] = {"LeftLeg", "Groin", "Torso", "Neck", "Head"};
    for (size_t i = 1; i < std::size(upward); ++i)
        EXPECT_GT(extent(upward[i]).min.y + extent(upward[i]).max.y, extent(upward[i - 1]).min.y + extent(upward[i - 1]).max.y)
            << upward[i] << " above " << upward[i - 1];
    // The right side at +x (where the biped's "_r" bones are), the left at -x; the feet point at +z.
    for (const char* side : {"RightArm", "RightLeg"}) EXPECT_GT(extent(side).min.x, 0.0f) << side;
    for (const char* side : {"LeftArm", "LeftLeg"}) EXPECT_LT(extent(side).max.x, 0.0f) << side;
    const int32_t foot = BoneNumber("foot_r");
    ASSERT_GE(foot, 0);
    EXPECT_GT(BonePosition(foot).z, 0.05f);
}

// The voice sounds: every "sounds\actors\" file a demo template names, and the cues the actor
// properties play, built as ".xbw" waves that decode to sound.
struct DecodedVoice {
    std::vector<int16_t> stereo;  // empty when the wave does not decode
    float seconds = 0.0f;
};

// The built wave of the engine's name of a sound (".wav" stands for the platform's ".xbw").
DecodedVoice DecodeVoice(const std::string& engineName)
{
    std::string relative = engineName.substr(0, engineName.size() - 4) + ".xbw";
    for (char& c : relative)
        if (c == '\\') c = '/';
    const std::vector<uint8_t> bytes = ReadWholeFile(kBuiltDemoData / relative);
    SoundSourcePC wave;
    DecodedVoice out;
    if (bytes.empty() || wave.LoadFromMemory(bytes.data(), uint32_t(bytes.size())) != 0) return out;
    const WaveFormatHeader& format = wave.GetFormat();
    const auto* pcm = reinterpret_cast<const int16_t*>(wave.GetBuffer());
    const size_t count = wave.GetSize() / 2;
    for (size_t i = 0; i < count; ++i) {
        out.stereo.push_back(pcm[i]);
        if (format.channels == 1) out.stereo.push_back(pcm[i]);
    }
    if (format.channels > 0 && format.sample_rate > 0) out.seconds = float(count / format.channels) / float(format.sample_rate);
    return out;
}

TEST(ActorVoices, EverySoundATemplateNamesIsBuiltAndDecodes)
{
    const std::regex path(R"(sounds\\actors\\[A-Za-z0-9_]+\.wav)", std::regex::icase);
    std::set<std::string> named;
    for (const char* templ : {kDemoSoldierTemplate, kDemoPlayerTemplate}) {
        std::string relative = templ;
        relative.replace(0, 6, "Models");
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::vector<uint8_t> bytes = ReadWholeFile(kBuiltDemoData / relative);
        ASSERT_FALSE(bytes.empty()) << templ;
        const std::string text(bytes.begin(), bytes.end());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it)
            named.insert(it->str());
    }
    // Deaths of both, the soldier's pick-up, the player's breathing.
    EXPECT_GE(named.size(), 5u);
    for (const std::string& name : named) {
        const DecodedVoice voice = DecodeVoice(name);
        ASSERT_FALSE(voice.stereo.empty()) << name;
        EXPECT_GT(ChannelRms(voice.stereo, 0), 300.0) << name << " is not silence";
    }
}

TEST(ActorVoices, TheYellHeartAndHunterSenseCuesAreBuiltAndDecode)
{
    struct Cue {
        const char* name;
        float least, most;  // seconds
    };
    // Yells are short; the loops (heart, breath, hunter sense held on) last a second or two.
    const Cue cues[] = {
        {"soldier_hit_light_01", 0.1f, 0.5f}, {"soldier_hit_light_02", 0.1f, 0.5f}, {"soldier_hit_heavy_01", 0.3f, 1.0f},
        {"soldier_hit_heavy_02", 0.3f, 1.0f}, {"player_hit_light_01", 0.1f, 0.5f},  {"player_hit_heavy_01", 0.3f, 1.0f},
        {"player_heartbeat", 0.5f, 2.0f},     {"player_heart_breath", 0.5f, 2.5f},  {"player_breath", 0.5f, 2.5f},
        {"player_hs_on", 0.2f, 1.5f},         {"player_hs_off", 0.2f, 1.5f},        {"player_hs_loop", 0.5f, 3.0f},
    };
    for (const Cue& cue : cues) {
        const std::string name = std::string("sounds\\actors\\") + cue.name + ".wav";
        const DecodedVoice voice = DecodeVoice(name);
        ASSERT_FALSE(voice.stereo.empty()) << name;
        EXPECT_GT(ChannelRms(voice.stereo, 0), 300.0) << name << " is not silence";
        EXPECT_GE(voice.seconds, cue.least) << name;
        EXPECT_LE(voice.seconds, cue.most) << name;
    }
}

// The heart beat a local player's actor loads ("Sounds/misc/heart01.xbw"): a loop of a second or
// so of sound.
TEST(ActorVoices, TheLocalPlayersHeartBeatIsBuiltAndDecodes)
{
    std::string name = Actor::kHeartBeatSound;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const DecodedVoice voice = DecodeVoice(name);
    ASSERT_FALSE(voice.stereo.empty()) << name;
    EXPECT_GT(ChannelRms(voice.stereo, 0), 300.0) << name << " is not silence";
    EXPECT_GE(voice.seconds, 0.5f);
    EXPECT_LE(voice.seconds, 2.0f);
}

}  // namespace
}  // namespace tvk::test
