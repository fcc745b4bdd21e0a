// Material property sets: the file format's sections and commands, the look-ups with their
// redirects and random picks, the default sets and the names list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/MaterialPropertiesManager.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "objects/HitSeam.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "support/MaterialFixture.h"
#include "support/SoundFixtures.h"

namespace {

using SetRef = SPtrReference<MaterialProperties>;

// An uncompressed TGA of 2 x 2 pixels of the type (3 greyscale, 2 true colour).
std::string Tga(uint8_t type)
{
    // Greyscale takes one byte per pixel and true colour three.
    const uint8_t bits = type == 3 ? 8 : 24;
    // The TGA header has 18 bytes. Those left at zero mean no image ID, no colour map and an
    // origin of 0, and the high bytes of width and height are zero as well.
    std::string bytes(18, '\0');
    bytes[2] = char(type);
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = char(bits);
    // Bit 5 of the descriptor says that the rows run from top to bottom.
    bytes[17] = 0x20;
    // Four pixels take 4 * 8 / 8 = 4 bytes in greyscale and 4 * 24 / 8 = 12 in true colour.
    bytes += std::string(size_t(4 * bits / 8), '\x80');
    return bytes;
}

// Global because the loader hook is a plain function pointer and cannot carry a fixture with it.
std::vector<std::string> g_particles;
void RecordParticle(const char* name, uint32_t) { g_particles.emplace_back(name); }

class PropertySets : public ::testing::Test {
protected:
    PropertySets()
    {
        // The list outlives each test, so names left by an earlier one must go before the hook is
        // set.
        g_particles.clear();
        tvk::SetPropertySetParticleLoader(&RecordParticle);
        // The decal materials have to exist before a set is loaded, because a decal whose material
        // cannot be had is dropped.
        fixture.write("materials/decals/hole.mtl", "#Basic Material Properties\n{\n}\n");
        fixture.write("materials/decals/rim.mtl", "#Basic Material Properties\n{\n}\n");
        fixture.write("paper/hole.tga", Tga(3));
        fixture.write("paper/colour.tga", Tga(2));
    }
    ~PropertySets() override
    {
        // The hook and the gore switch are static state. Resetting them here, not at the end of a
        // test, also covers a test that stops at a failed ASSERT.
        tvk::SetPropertySetParticleLoader(nullptr);
        MaterialProperties::SetGoreEnabled(true);
    }
    // Writes the definition and loads it at once. To load the same name again with other text,
    // drop the reference and call destroyAll first, as the perforation loop does.
    SetRef Load(const char* name, const std::string& text)
    {
        fixture.write(std::string("propsets/") + name + ".def", text);
        return fixture.sets->load(name);
    }

    tvk::test::MaterialFixture fixture;
};

TEST_F(PropertySets, BulletEffectSectionsChooseTheirRow)
{
    struct Case {
        const char* section;
        int row;
    };
    // Case does not matter, and the "BulletEffect" prefix may be left out. A digit after
    // closecombat is added to row 7, so 3 gives 10 and 9 gives 16, while a suffix that is no digit
    // stays at 7. The whole word counts: "bulletproof" is no bullet row and gives -1.
    const Case cases[] = {
        {"bullet", 0},        {"BulletEffectProjectile", 0}, {"impact", 1},        {"Blood", 2},
        {"bloodspray", 2},    {"explosion", 3},              {"electricshock", 4}, {"knife", 5},
        {"sabre", 6},         {"closecombat", 7},            {"CloseCombat3", 10}, {"bulleteffectclosecombat9", 16},
        {"closecombatX", 7},  {"movement", -1},              {"bulletproof", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MaterialProperties::EffectRowOfSection(c.section), c.row) << c.section;

    SetRef set = Load("rows", "#CloseCombat3\n{\nHitParticle = sparks\n}\n#closecombat\n{\nHitParticle = dust\n}\n");
    ASSERT_FALSE(set.isNull());
    EXPECT_STREQ(set->GetHitParticle(10, 0), "sparks");
    EXPECT_STREQ(set->GetHitParticle(7, 0), "dust");
    // The row holds one particle, so index 1 is past its end and gives null. Row 17, one past the
    // highest row in the table above, gives null too.
    EXPECT_EQ(set->GetHitParticle(7, 1), nullptr);
    EXPECT_EQ(set->GetHitParticle(17, 0), nullptr);
    // The hook is called in the order of the file, not of the rows: row 10 comes before row 7.
    EXPECT_EQ(g_particles, (std::vector<std::string>{"sparks", "dust"}));
}

TEST_F(PropertySets, CommandValuesAndTheirDefaults)
{
    struct Case {
        const char* perforate;
        float expected;
    };
    // Each command follows "perforate = 0.5", so the bare "perforate" is shown to write 0 over the
    // earlier value. Numbers outside 0 to 1 are clamped: 1.7 gives 1 and -0.2 gives 0.
    for (const Case& c : {Case{"perforate = 1.7", 1.0f}, Case{"perforate = -0.2", 0.0f}, Case{"perforate", 0.0f},
                          Case{"perforate = 0.25", 0.25f}}) {
        SetRef set = Load("perforation", std::string("#misc\n{\nperforate = 0.5\n") + c.perforate + "\n}\n");
        ASSERT_FALSE(set.isNull());
        EXPECT_FLOAT_EQ(set->GetPerforateFactor(), c.expected) << c.perforate;
        EXPECT_EQ(set->GetPriority(), 0);  // no "priority": 0
        // The next round writes other text under the same name. The test's reference goes first,
        // then the manager's sets, so that Load reads the file again.
        set.reset();
        fixture.sets->destroyAll();
    }

    SetRef set = Load("full",
                      "#bullet\n{\nHitDecal = materials/decals/hole\nHitDecal = materials/decals/absent\n"
                      "HitDecal = materials/decals/hole, 2, 3, false, true, false, materials/decals/rim\n}\n"
                      "#steps\n{\ntype = Gravel\nparticles = grit\ncamera_shake = 0.1, 0.2, 0.3, 4, 5\n}\n"
                      "#steps\n{\ntype = Grass\n}\n"
                      "#misc\n{\npriority = 7\ncollisionparticle = chips\ncollisionparticle = bark, 2.5\n"
                      "collisionimpulsemultiplier = 0.5\n}\n"
                      "#noisesystem\n{\nduration = 2\nmax_range = 30\n}\n"
                      "#targetpaper\n{\nalphadecal = paper/hole.tga, Sniper, 0.1, 0.2\nalphadecal = paper/hole.tga, "
                      "nonsense\nalphadecal = paper/hole.tga\nalphadecal = paper/colour.tga, Sniper\n"
                      "alphadecal = paper/absent.tga\n}\n"
                      "#movement\n{\nstep_decal_left = materials/decals/hole, 1\nstep_decal_left = "
                      "materials/decals/rim, 2\nstepparticles = puff\n}\n");
    ASSERT_FALSE(set.isNull());
    // "HitDecal" with a material name only: 10 to 10, random rotation and flag on, no secondary;
    // a decal whose material cannot be had is dropped.
    const BulletEffectData* bullet = set->GetBulletEffect(0);
    ASSERT_NE(bullet, nullptr);
    // Three HitDecal commands leave two entries: the one naming the absent material is dropped,
    // and index 1 is the third command.
    ASSERT_EQ(bullet->decals.size(), 2u);
    const DecalData& plain = *bullet->decals[0];
    EXPECT_FLOAT_EQ(plain.min_size, 10.0f);
    EXPECT_FLOAT_EQ(plain.max_size, 10.0f);
    EXPECT_TRUE(plain.random_rotation);
    EXPECT_TRUE(plain.decal_flag);
    EXPECT_TRUE(plain.secondary_material.isNull());
    const DecalData& full = *bullet->decals[1];
    EXPECT_FLOAT_EQ(full.max_size, 3.0f);
    EXPECT_FALSE(full.random_rotation);
    EXPECT_FALSE(full.decal_flag);
    EXPECT_FALSE(full.secondary_material.isNull());
    // The command gives no scale for the secondary material, so this is the default.
    EXPECT_FLOAT_EQ(full.secondary_scale, 0.5f);
    EXPECT_TRUE(set->HasDecals());

    float a, s, d, f, m;
    // Grass has a steps section without camera_shake, and Sand has no section at all. Both answer
    // -1, so a caller cannot tell the two apart by the values.
    set->GetStepCameraShake(CalcStringCRC32("Grass"), a, s, d, f, m);
    for (float value : {a, s, d, f, m}) EXPECT_EQ(value, -1.0f);
    set->GetStepCameraShake(CalcStringCRC32("Sand"), a, s, d, f, m);
    EXPECT_EQ(a, -1.0f);
    set->GetStepCameraShake(CalcStringCRC32("Gravel"), a, s, d, f, m);
    // The outputs follow the order of the command 0.1, 0.2, 0.3, 4, 5: a is the first and m the
    // fifth.
    EXPECT_FLOAT_EQ(a, 0.1f);
    EXPECT_FLOAT_EQ(m, 5.0f);
    EXPECT_STREQ(set->GetStepParticle(CalcStringCRC32("Gravel")), "grit");
    EXPECT_EQ(set->GetStepParticle(CalcStringCRC32("gravel")), nullptr);  // the type as written

    EXPECT_EQ(set->GetPriority(), 7);
    ASSERT_EQ(set->GetCollisionParticles().size(), 2u);
    // A particle given without a number gets -1. Repeated commands add entries here, unlike the
    // footprints below, where the last one wins.
    EXPECT_FLOAT_EQ(set->GetCollisionParticles()[0].value, -1.0f);
    EXPECT_FLOAT_EQ(set->GetCollisionParticles()[1].value, 2.5f);
    EXPECT_FLOAT_EQ(set->GetCollisionImpulseMultiplier(), 0.5f);
    ASSERT_NE(set->GetNoise(), nullptr);
    EXPECT_FLOAT_EQ(set->GetNoise()->duration, 2.0f);
    // The section sets duration and max_range only. Volume keeps its default of 1.
    EXPECT_FLOAT_EQ(set->GetNoise()->volume, 1.0f);
    EXPECT_FLOAT_EQ(set->GetNoise()->max_range, 30.0f);

    // Greyscale images only; "Sniper" is type 4, an unlisted name 0, none 7.
    ASSERT_EQ(set->GetAlphaDecals().size(), 3u);
    // Five alphadecal commands leave three entries, since the true colour image and the absent
    // file are dropped.
    EXPECT_EQ(set->GetAlphaDecals()[0].weapon_type, 4u);
    EXPECT_EQ(set->GetAlphaDecals()[1].weapon_type, 0u);
    EXPECT_EQ(set->GetAlphaDecals()[2].weapon_type, 7u);
    float size = 0.0f;
    TGAInfoStruct info;
    // One entry has type 4, so the random choice is certain. What varies is the size, drawn from
    // 0.1 up to but not including 0.2.
    ASSERT_TRUE(set->GetRandomAlphaDecal(4, size, info));
    EXPECT_GE(size, 0.1f);
    EXPECT_LT(size, 0.2f);
    EXPECT_EQ(info.width, 2);
    // No entry has type 12, and those of types 0 and 7 do not stand in for it.
    EXPECT_FALSE(set->GetRandomAlphaDecal(12, size, info));

    // The second footprint replaces the first.
    ASSERT_NE(set->GetPlayerStepDecalLeft(), nullptr);
    EXPECT_FLOAT_EQ(set->GetPlayerStepDecalLeft()->min_size, 2.0f);
    EXPECT_EQ(set->GetPlayerStepDecalRight(), nullptr);
    EXPECT_STREQ(set->GetRandomStepParticle(), "puff");
}

TEST_F(PropertySets, RedirectsAreFollowedAndCyclesEnd)
{
    fixture.write("propsets/metal.def", "#bullet\n{\nHitParticle = spark\n}\n");
    SetRef set = Load("painted", "#bullet\n{\nredirect = metal\nHitParticle = paint\n}\n#impact\n{\nHitParticle = chip\n}\n");
    ASSERT_FALSE(set.isNull());
    // The redirect's target is a set of its own, which must have finished loading before a look-up
    // can follow it.
    ASSERT_TRUE(fixture.settle());
    // The redirect wins over the row's own "paint". It holds for that row alone, so the impact row
    // still answers with its own "chip".
    EXPECT_STREQ(set->GetHitParticle(0, 0), "spark");
    EXPECT_STREQ(set->GetHitParticle(1, 0), "chip");

    // Two sets redirecting to each other: the look-up answers from the set it started at, and ends.
    fixture.write("propsets/ping.def", "#bullet\n{\nredirect = pong\nHitParticle = ping\n}\n");
    fixture.write("propsets/pong.def", "#bullet\n{\nredirect = ping\nHitParticle = pong\n}\n");
    SetRef ping = fixture.sets->load("ping");
    ASSERT_TRUE(fixture.settle());
    // The test loads ping by hand; pong is asked for by the redirect in ping.
    SetRef pong = fixture.sets->get("pong");
    ASSERT_FALSE(ping.isNull());
    ASSERT_FALSE(pong.isNull());
    EXPECT_STREQ(ping->GetHitParticle(0, 0), "ping");
    EXPECT_STREQ(pong->GetHitParticle(0, 0), "pong");
    // The random index has to end in the cycle as well. Neither set has a decal, so the answer is
    // null.
    EXPECT_EQ(ping->GetDecal(0, -1), nullptr);
}

TEST_F(PropertySets, GoreControlHidesEveryHitLookUp)
{
    SetRef set = Load("flesh", "#misc\n{\ngorecontrol = true\n}\n#blood\n{\nHitParticle = splash\n}\n");
    // Has the same row but no gorecontrol. It keeps answering with gore off, which shows that both
    // the switch and the set's own flag are needed to hide a hit.
    SetRef plain = Load("stone", "#blood\n{\nHitParticle = dust\n}\n");
    MaterialProperties::SetGoreEnabled(false);
    EXPECT_EQ(set->GetHitParticle(2, 0), nullptr);
    EXPECT_EQ(set->GetBulletHitSnd(2), nullptr);
    EXPECT_STREQ(plain->GetHitParticle(2, 0), "dust");
    // The switch is read at each look-up, so the set loaded earlier answers again without a
    // reload.
    MaterialProperties::SetGoreEnabled(true);
    EXPECT_STREQ(set->GetHitParticle(2, 0), "splash");
    // A negative index picks one of a non-empty row, none of an empty one.
    EXPECT_STREQ(set->GetHitParticle(2, -1), "splash");
    EXPECT_EQ(set->GetHitParticle(3, -1), nullptr);
}

TEST_F(PropertySets, DefaultSetsAndNames)
{
    fixture.write("propsets/no_decal.def", "#misc\n{\n}\n");
    // Asks for the "no_decal" set as well as the default one, so both are checked after settling.
    MaterialProperties::CreateDefault();
    ASSERT_TRUE(fixture.settle());
    ASSERT_FALSE(MaterialProperties::s_default.isNull());
    EXPECT_STREQ(MaterialProperties::s_default->GetName(), "default");
    EXPECT_FALSE(fixture.sets->get("no_decal").isNull());
    // A null material answers with the default set, which therefore has to be created first.
    EXPECT_EQ(MaterialProperties::ExtractMaterialProperties(nullptr).get(), MaterialProperties::s_default.get());

    // The names list holds every command of "PropertySets", past 64 of them.
    std::string list = "#PropertySets\n{\n";
    for (int i = 0; i < 80; ++i) list += "set" + std::to_string(i) + "\n";
    fixture.write("propsets/_propsets.def", list + "}\n");
    MaterialProperties::LoadNames();
    const char* const* names = nullptr;
    int count = 0;
    MaterialProperties::FillCallback(names, count);
    ASSERT_EQ(count, 80);
    // The last name sits at index 79, so the list is whole and keeps the order of the file.
    EXPECT_STREQ(names[79], "set79");
    MaterialProperties::DestroyNames();
    // Asked again because names was filled before the list was destroyed. count still holds 80, so
    // the 0 below must have been written by this call.
    MaterialProperties::FillCallback(names, count);
    EXPECT_EQ(count, 0);
}

TEST_F(PropertySets, EffectRangeAndVolume)
{
    tvk::HitCamera camera;
    camera.fov = 1.0f;
    // The last argument decides whether a point behind the camera is refused: z = -100 fails with
    // true and passes with false. Distance counts in either case, as 700 fails even with false.
    EXPECT_TRUE(MaterialProperties::IsInEffectRange(&camera, VECTOR3(0, 0, 100), true));
    EXPECT_FALSE(MaterialProperties::IsInEffectRange(&camera, VECTOR3(0, 0, -100), true));
    EXPECT_TRUE(MaterialProperties::IsInEffectRange(&camera, VECTOR3(0, 0, -100), false));
    EXPECT_FALSE(MaterialProperties::IsInEffectRange(&camera, VECTOR3(0, 0, 700), false));
    // The two values fit a linear fall-off, 1 - distance / 640: 320 units give 0.5 and 640 give
    // silence.
    EXPECT_FLOAT_EQ(MaterialProperties::BulletHitVolumeCorrection(VECTOR3(0, 0, 0), VECTOR3(320, 0, 0)), 0.5f);
    EXPECT_EQ(MaterialProperties::BulletHitVolumeCorrection(VECTOR3(0, 0, 0), VECTOR3(640, 0, 0)), 0.0f);
}

// Sounds of a set come from the sound controller; a redirected row answers with the redirect's.
TEST(PropertySetSounds, RedirectsAreFollowedForSounds)
{
    tvk::test::SoundRig rig;
    rig.Write("sounds/metal.xbw", tvk::test::ToneWaveFile(0.1f, 1, 22050));
    rig.Write("sounds/step.xbw", tvk::test::ToneWaveFile(0.1f, 1, 22050, 220.0f));
    rig.WriteText("propsets/metal.def", "#bullet\n{\nhitsound = sounds/metal.xbw\n}\n#movement\n{\nwalk = sounds/step.xbw\n}\n");
    // Has no sound of its own, so whatever GetBulletHitSnd returns for it came through the
    // redirect.
    rig.WriteText("propsets/painted.def", "#bullet\n{\nredirect = metal\n}\n");
    // Declared after the rig, whose loader it uses, so it is destroyed before it.
    MaterialPropertiesManager sets(*rig.harness().loader);
    SetRef painted = sets.load("painted");
    ASSERT_FALSE(painted.isNull());
    ASSERT_TRUE(rig.harness().settle());
    Sound* hit = painted->GetBulletHitSnd(0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetCategory(), 8u);
    EXPECT_EQ(hit->GetLifetime(), Sound::LIFETIME_LEVEL);
    SetRef metal = sets.get("metal");
    ASSERT_FALSE(metal.isNull());
    // Both sets must answer with the same Sound object, not with two loaded from one file.
    EXPECT_EQ(metal->GetBulletHitSnd(0), hit);
    ASSERT_NE(metal->GetWalkSnd(), nullptr);
    EXPECT_EQ(metal->GetWalkSnd()->GetCategory(), 2u);
    // The test lets go of its references first, so destroyAll does not run while they still hold
    // the sets.
    painted.reset();
    metal.reset();
    sets.destroyAll();
}

}  // namespace
