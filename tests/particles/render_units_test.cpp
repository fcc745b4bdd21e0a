// Render preparation: live particles as camera-facing quads.
#include <gtest/gtest.h>

#include <vector>

#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "support/ParticleFixture.h"

namespace {

using tvk::test::ParticleStatics;

// One particle of `particle` at `position` in a new shown zone; the zone's id.
int OneParticleAt(Particle& particle, const VECTOR3& position)
{
    // Flags are worked out from the particle's settings and holders before the record's size is
    // asked, so a test must finish setting up the particle before it calls this helper.
    Particle::ComputeFlags(false);
    const int id = Particle::RegisterZone(nullptr);
    // The record's size is known only at run time, so it is a zeroed byte buffer. EmitParticle
    // fills it in, and InsertParticle then puts it into the zone.
    std::vector<char> record(size_t(particle.GetDataSize()), 0);
    particle.EmitParticle(record.data(), position, position, VECTOR3(0, 0, 1), 0.0f, VECTOR3(1, 0, 0), 1.0f, id);
    particle.InsertParticle(record.data(), id);
    return id;
}

std::vector<ParticleRenderUnit> Units(const VECTOR3& camera)
{
    // The size is a number of render units, not of bytes, and has to be asked first because
    // ComputeAllFaces writes into a buffer of the caller's. Its return value is the number
    // written, which must match the number announced.
    std::vector<ParticleRenderUnit> units(static_cast<size_t>(Particle::GetAllParticleRenderSize()));
    EXPECT_EQ(Particle::ComputeAllFaces(units.data(), camera), int(units.size()));
    return units;
}

TEST(ParticleRenderUnits, ABareParticleIsAWhitePointQuad)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    // The value 2 leaves the particle unlit, so its colour reaches the unit unchanged. With 1 the
    // dark zone would halve it, as the lighting test shows.
    particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
    OneParticleAt(*particle, VECTOR3(1, 2, 3));
    const std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(units[0].blend, 0);
    EXPECT_EQ(units[0].texture, nullptr);
    // Without a size holder the quad shrinks to a point: the corner has the particle's own y of 2.
    // The texture coordinates still span 0 to 1.
    EXPECT_EQ(units[0].corner2.y, 2.0f);
    EXPECT_EQ(units[0].uv[1][0], 1.0f);
    EXPECT_EQ(units[0].uv[3][1], 1.0f);
    // The distance is kept squared: 1 + 4 + 9 = 14 for a particle at (1, 2, 3) seen from the
    // origin.
    EXPECT_FLOAT_EQ(units[0].distance, 14.0f);
}

TEST(ParticleRenderUnits, SizesFaceTheCameraUpright)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
    particle->SetSetting(Particle::ORIENTATION, 1);
    // Only the x size is given, and the height follows it. The size is measured from the centre,
    // so a size of 1 makes a quad 2 wide and 2 high, with corners at -1 and 1.
    tvk::test::SetHolder(*particle, Particle::SIZE_X, 4, {{"0", "1"}});
    OneParticleAt(*particle, VECTOR3(0, 0, 5));
    const std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_FLOAT_EQ(units[0].corner0.y, -1.0f);
    EXPECT_FLOAT_EQ(units[0].corner2.y, 1.0f);
    EXPECT_FLOAT_EQ(units[0].corner0.x, -1.0f);
    EXPECT_FLOAT_EQ(units[0].corner1.x, 1.0f);
    // The quad lies flat at the particle's depth, as the camera looks at it straight on.
    EXPECT_FLOAT_EQ(units[0].corner0.z, 5.0f);
}


TEST(ParticleRenderUnits, ARotationThatIsNoNumberLeavesTheQuadUnturned)
{
    // A file's NaN or infinite rotation has no angle: the quad keeps its upright size instead of
    // turning by whatever an undefined float-to-integer conversion gives (or collapsing).
    for (const char* rotation : {"nan", "inf", "-inf"}) {
        // The statics are made anew on each pass, so one rotation's particle is gone before the
        // next is built.
        ParticleStatics statics;
        Particle* particle = Particle::CreateParticle();
        particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
        particle->SetSetting(Particle::ORIENTATION, 1);
        tvk::test::SetHolder(*particle, Particle::SIZE_X, 4, {{"0", "1"}});
        tvk::test::SetHolder(*particle, Particle::ROTATION, 4, {{"0", rotation}});
        OneParticleAt(*particle, VECTOR3(0, 0, 5));
        const std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
        ASSERT_EQ(units.size(), 1u) << rotation;
        // These are the corners of the upright quad with no rotation at all. A collapsed quad
        // would give 0, and a turned one other values.
        EXPECT_FLOAT_EQ(units[0].corner0.x, -1.0f) << rotation;
        EXPECT_FLOAT_EQ(units[0].corner0.y, -1.0f) << rotation;
        EXPECT_FLOAT_EQ(units[0].corner2.y, 1.0f) << rotation;
        EXPECT_FLOAT_EQ(units[0].corner1.x, 1.0f) << rotation;
    }
}
TEST(ParticleRenderUnits, OpacityFadesCloseAndPremultipliesBlendZero)
{
    ParticleStatics statics;
    struct Case {
        const char* what;
        const char* closeRange;
        const char* opacity;
        const char* blend;
        uint32_t colour;
    };
    // The particle is 1 away and the close range is 2, so the 0.25 below is the squared distance
    // over the squared range, 1 / 4. Results are cut, not rounded: 39.8 packs as 0x27 and 127.5 as
    // 0x7F. With blend 0 the fade goes into red, green and blue and alpha stays 0xFF; with blend 1
    // it goes into alpha alone.
    const Case cases[] = {
        // (3 - 2 x 0.25) x 0.0625 = 0.15625 of 255 is 39.
        {"close transparency", "2", "1", "one - one", 0xFF272727u},
        {"blend 0 premultiplies", nullptr, "0.5", "one - one", 0xFF7F7F7Fu},
        {"blend 1 keeps the colour", nullptr, "0.5", "srcalpha - invsrcalpha", 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        // Clears the previous case's particle and zone; otherwise its unit would be counted too
        // and the size would not be 1.
        Particle::Armageddon();
        Particle* particle = Particle::CreateParticle();
        particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
        // A null close range means no holder at all, so the particle does not fade near the
        // camera.
        if (c.closeRange) tvk::test::SetHolder(*particle, Particle::CLOSE_TRANSPARENCY, 4, {{"0", c.closeRange}});
        tvk::test::SetHolder(*particle, Particle::OPACITY, 1, {{"0", c.opacity}});
        tvk::test::SetHolder(*particle, Particle::BLEND_MODE, 0, {{"0", c.blend}});
        OneParticleAt(*particle, VECTOR3(0, 0, 1));
        const std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
        ASSERT_EQ(units.size(), 1u) << c.what;
        EXPECT_EQ(units[0].colour, c.colour) << c.what;
    }
}

TEST(ParticleRenderUnits, LightingHalvesInTheDarkAndClampsBrightColours)
{
    ParticleStatics statics;
    Particle* dark = Particle::CreateParticle();
    // The value 1 asks for light from the zone. No light reaches this one, so 255 is halved and
    // cut to 127, or 0x7F, while alpha stays full.
    dark->SetSetting(Particle::LIT_BY_LIGHTS, 1);
    OneParticleAt(*dark, VECTOR3(0, 0, 1));
    std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].colour, 0xFF7F7F7Fu) << "a black zone halves every channel";
    // Zone ids start at 1 but indices at 0, so zone 1 here and index 0 on the next line are the
    // same zone. Its lightNeed flag tells that a particle in it wants light.
    EXPECT_EQ(units[0].zoneId, 1) << "dynamically lit particles name their zone";
    EXPECT_TRUE(Particle::GetIndexZone(0)->lightNeed);

    // An unlit colour above 1 is clamped before packing instead of spilling into alpha.
    Particle::Armageddon();
    Particle* bright = Particle::CreateParticle();
    bright->SetSetting(Particle::LIT_BY_LIGHTS, 2);
    tvk::test::SetHolder(*bright, Particle::COLOR_SLOT, 0, {{"0", "( 2 0.5 0.5 1 )"}});
    OneParticleAt(*bright, VECTOR3(0, 0, 1));
    units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u);
    // Red 2 is held at 1 and packs as 0xFF; each 0.5 gives 127.5, cut to 0x7F.
    EXPECT_EQ(units[0].colour, 0xFFFF7F7Fu);
    // An unlit particle names no zone, which is written as -1.
    EXPECT_EQ(units[0].zoneId, -1);

    // An undefined channel (a file's NaN) packs as 0.
    Particle::Armageddon();
    Particle* undefined = Particle::CreateParticle();
    undefined->SetSetting(Particle::LIT_BY_LIGHTS, 2);
    tvk::test::SetHolder(*undefined, Particle::COLOR_SLOT, 0, {{"0", "( nan 0.5 0.5 1 )"}});
    OneParticleAt(*undefined, VECTOR3(0, 0, 1));
    units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u);
    // Only the channel without a value drops to 0: green, blue and alpha pack as usual.
    EXPECT_EQ(units[0].colour, 0xFF007F7Fu);
}

TEST(ParticleRenderUnits, RefractionAddsAUnitAndHiddenZonesDrawNothing)
{
    ParticleStatics statics;
    Particle* particle = Particle::CreateParticle();
    particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
    tvk::test::SetHolder(*particle, Particle::UVS, 0, {{"0", "", "0", "0", "1", "1"}});
    tvk::test::SetHolder(*particle, Particle::REFRACTION_UVS, 0, {{"0", "", "0", "0", "1", "1"}});
    const int id = OneParticleAt(*particle, VECTOR3(0, 0, 1));
    std::vector<ParticleRenderUnit> units = Units(VECTOR3(0, 0, 0));
    // The one live particle gives two units, the ordinary quad first and the refraction quad after
    // it.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].blend, 0);
    EXPECT_EQ(units[1].blend, ParticleRenderUnit::kRefractionBlend);

    Particle::HideZone(id);
    EXPECT_EQ(Particle::GetAllParticleRenderSize(), 0);
    // Pausing a zone that is hidden must not bring it back into the count; only ShowZone does
    // that.
    Particle::PauseZone(id);
    EXPECT_EQ(Particle::GetAllParticleRenderSize(), 0);
    Particle::ShowZone(id);
    // The holder is taken away while the particle is alive. The next count drops from 2 to 1, so
    // units follow the holders present when they are counted, not those present at emission.
    particle->SetHolder(Particle::UVS, nullptr);
    units = Units(VECTOR3(0, 0, 0));
    ASSERT_EQ(units.size(), 1u) << "refraction alone gives one unit";
    EXPECT_EQ(units[0].blend, ParticleRenderUnit::kRefractionBlend);
}

}  // namespace
