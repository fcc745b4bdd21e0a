// The blended particle pass checked by pixels: textured quads in their colours, alpha-blended or
// added, units without a texture and refracting units (kept out by the sort's buckets) not drawn,
// and every batch of a long run drawn.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/math/Transform.h"
#include "render/Renderer.h"
#include "render/scene/ParticlePasses.h"
#include "scene/Camera.h"
#include "support/RendererHarness.h"

namespace {

namespace Clear = tvk::gfx::Clear;
using tvk::gfx::Format;
using tvk::gfx::Pool;
using tvk::gfx::Texture;

constexpr uint32_t kBlack = 0xFF000000u;

class ParticlePasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<tvk::test::RendererHarness>();
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        r->GetD3DDevice()->Clear(Clear::Target | Clear::ZBuffer, kBlack, 1.0f, 0);
        camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
        r->SetCamera(&camera);
        r->SetViewProjMatrix(camera.GetViewMatrix(), camera.GetProjMatrix());
        white.texture = r->GetD3DDevice()->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
        white.width = white.height = 4;
        const std::vector<uint8_t> texels(4 * 4 * 4, 0xFF);
        r->UpdateTexture(&white, texels.data(), 4);
    }
    void TearDown() override
    {
        if (!r) return;
        r->SetTexture(2, static_cast<TEXTURE_STRUCT*>(nullptr));
        if (white.texture) static_cast<Texture*>(white.texture)->Release();
        r->SetCamera(nullptr);
        r->EndRendering(nullptr);
    }
    // A square of half size `h` about (x, y) at depth 10.
    ParticleRenderUnit Unit(float x, float y, uint32_t colour, int32_t blend, bool textured = true, float half = 0.3f)
    {
        ParticleRenderUnit u;
        u.corner0 = VECTOR3(x - half, y + half, 10.0f);
        u.corner1 = VECTOR3(x + half, y + half, 10.0f);
        u.corner2 = VECTOR3(x + half, y - half, 10.0f);
        u.corner3 = VECTOR3(x - half, y - half, 10.0f);
        u.colour = colour;
        u.blend = blend;
        u.texture = textured ? &white : nullptr;
        u.distance = 100.0f;
        return u;
    }
    // The back buffer's pixel where the world point (x, y, 10) is seen.
    uint32_t PixelAt(const std::vector<uint32_t>& pixels, float x, float y)
    {
        VECTOR4 clip;
        mtTransform4(camera.GetViewProjMatrix(), VECTOR4(x, y, 10.0f, 1.0f), clip);
        const uint32_t w = r->GetScreenWidth(), hgt = r->GetScreenHeight();
        const uint32_t px = uint32_t((0.5f * clip.x / clip.w + 0.5f) * float(w));
        const uint32_t py = uint32_t((0.5f - 0.5f * clip.y / clip.w) * float(hgt));
        return pixels[size_t(py) * w + px];
    }

    std::unique_ptr<tvk::test::RendererHarness> h;
    Renderer* r = nullptr;
    Camera camera;
    TEXTURE_STRUCT white;
};

TEST_F(ParticlePasses, TheBlendedPassDrawsTexturedQuadsBlendedOrAdded)
{
    std::vector<ParticleRenderUnit> units = {
        Unit(-2.0f, 0.0f, 0xFF00FF00u, 1),           // green, opaque alpha
        Unit(0.0f, 0.0f, 0xFF0000FFu, 1),            // blue, then red added over it
        Unit(0.0f, 0.0f, 0xFFFF0000u, 0),
        Unit(2.0f, 0.0f, 0x80FF0000u, 1),            // red at half alpha over black
        Unit(0.0f, 2.0f, 0xFFFFFFFFu, 1, false),     // no texture: not drawn
        Unit(0.0f, -2.0f, 0xFFFFFFFFu, ParticleRenderUnit::kRefractionBlend),
    };
    // Through the sort's ordinary bucket, as the frame draws them: the refracting unit stays out.
    r->SortParticles(units.data(), int32_t(units.size()), nullptr, 0);
    const tvk::ParticleTrain& train = r->GetParticleFrame().train;
    ASSERT_EQ(train.OrdinaryCount(0), 5);
    r->RenderParticlesNormal(units.data(), train.OrdinaryCount(0), train.OrdinaryBucket(0));
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    EXPECT_EQ(PixelAt(pixels, -2.0f, 0.0f), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, 0.0f, 0.0f) & 0xFFFFFFu, 0xFF00FFu) << "red added to blue";
    const uint32_t half = PixelAt(pixels, 2.0f, 0.0f);
    EXPECT_NEAR(double(half >> 16 & 0xFF), 128.0, 2.0);
    EXPECT_EQ(half & 0xFFFFu, 0u);
    EXPECT_EQ(PixelAt(pixels, 0.0f, 2.0f), kBlack) << "untextured";
    EXPECT_EQ(PixelAt(pixels, 0.0f, -2.0f), kBlack) << "refracting";
    EXPECT_EQ(PixelAt(pixels, 3.0f, 2.0f), kBlack) << "between the quads";
}

TEST_F(ParticlePasses, EveryBatchOfALongRunIsDrawn)
{
    // 70 agreeing units: batches of 64 and 6.
    std::vector<ParticleRenderUnit> units;
    for (int i = 0; i < 70; ++i) units.push_back(Unit(-3.5f + 0.1f * float(i), 0.0f, 0xFFFFFFFFu, 1, true, 0.04f));
    r->RenderParticlesNormal(units.data(), int32_t(units.size()), nullptr);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    for (int i : {0, 63, 64, 69}) EXPECT_EQ(PixelAt(pixels, -3.5f + 0.1f * float(i), 0.0f), 0xFFFFFFFFu) << i;
    EXPECT_EQ(PixelAt(pixels, 3.5f, 0.0f), kBlack) << "past the last unit";
}

}  // namespace
