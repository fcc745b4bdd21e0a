// The graphics device when memory runs out: every creation answers null (nothing escapes the
// device, nothing half-made stays), and the device goes on working. The test program's allocator
// refuses large blocks, so no test asks the machine for gigabytes.
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"
#include "support/GfxHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::GfxHarness;
using tvk::test::GfxRef;

TEST(GfxMemory, CreationsThatFindNoMemoryAnswerNull)
{
    std::unique_ptr<GfxHarness> h = GfxHarness::Create(32, 32);
    ASSERT_TRUE(h) << "no graphics device";
    Device& d = h->device();
    const uint32_t live = d.GetLiveResourceCount();
    {
        tvk::test::AllocationLimit limit(64u << 20);
        EXPECT_EQ(d.CreateVertexBuffer(0xFFFFFFF0u, Usage::WriteOnly, Pool::Managed), nullptr);
        EXPECT_EQ(d.CreateIndexBuffer(0x80000000u, 0, Format::Index32, Pool::SystemMem), nullptr);
        EXPECT_EQ(d.CreateTexture(16384, 16384, 0, 0, Format::A8R8G8B8, Pool::Managed), nullptr);
        EXPECT_EQ(d.CreateTexture(16384, 16384, 1, 0, Format::DXT1, Pool::Default), nullptr)
            << "the zeros a compressed level starts from";
        EXPECT_EQ(d.CreateCubeTexture(8192, 1, Usage::Dynamic, Format::A8R8G8B8, Pool::Default), nullptr);
        EXPECT_EQ(d.CreateOffscreenPlainSurface(16384, 16384, Format::A8R8G8B8, Pool::SystemMem), nullptr);
        EXPECT_EQ(d.GetRefusedCreations(), 6u);
        EXPECT_EQ(d.GetLiveResourceCount(), live) << "nothing half-made stays";
    }
    // The device goes on: small objects are made and draw.
    GfxRef<VertexBuffer> small(d.CreateVertexBuffer(64, Usage::WriteOnly, Pool::Managed));
    EXPECT_TRUE(small);
    d.Clear(Clear::Target | Clear::ZBuffer, 0xFF000000u, 1.0f, 0);
    h->FillRect(0, 0, 4, 4, 0xFFFF0000u);
    EXPECT_EQ(h->Pixel(1, 1), 0xFFFF0000u);
}

}  // namespace
