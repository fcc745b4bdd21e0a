// The script class "Renderer" through its global "renderer": argument checks and their exact
// messages, what the accepted calls set, the member look-up errors, the receiver check, how the
// renderer publishes and withdraws itself, and a fade set by a script reaching the picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/RendererHarness.h"
#include "support/ScriptCases.h"
#include "support/ScriptFixture.h"
#include "support/ScriptTestClasses.h"

namespace {

using tvk::test::ScriptCase;

// The engine's classes are declared before any state builds them.
struct RendererScriptRegistrations {
    // Doing the work in a constructor lets a class order it by member position: declared ahead of
    // the script state, it has finished before that state is built. Several tests in one process
    // repeat the call.
    RendererScriptRegistrations() { tvk::RunStaticRegistrations(); }
};

// Binds a renderer owned by the fixture, with no harness and no device set up, so these tests look
// at what the script calls store in the object rather than at a picture.
class RendererScriptTest : public ::testing::Test {
protected:
    // The constructor body runs once the members exist, so both the Lua state and the address
    // handed to it are valid here.
    RendererScriptTest() { ScriptBinding<Renderer>::PublishGlobal(state.L(), &renderer); }

    // The order of these three members matters. The classes are declared before the state is
    // built, and on the way out the renderer is destroyed first, while the Lua state it was
    // published in still exists.
    RendererScriptRegistrations registrations;
    tvk::test::ScriptTestState state;
    Renderer renderer;
};

TEST_F(RendererScriptTest, WrongArgumentsRaiseTheirExactTextsAndChangeNothing)
{
    // One text per setter covers a wrong count as well as a wrong type, so several rows below
    // share it.
    static const char* const kDof = "Renderer:SetDOFParam: Wrong Params! Expected Number, Number, Number!";
    static const char* const kHdr =
        "Renderer:SetHDRParam: Wrong Params! Expected Number, Number, Number, Number, Number, Boolean!";
    static const char* const kHurt = "Renderer:SetHurtFilterParam: Wrong Params! Expected Number, Number, Number!";
    // A row holds the script, whether it should succeed, and the expected text: the error message
    // on failure, or the returned value as a string on success.
    static const ScriptCase kCases[] = {
        {"renderer:SetDOFParam(1, 2)", false, kDof},
        {"renderer:SetDOFParam(1, 2, 3, 4)", false, kDof},
        {"renderer:SetDOFParam(1, 'far', 3)", false, kDof},
        {"renderer:SetHDRParam(0.5, 2, 4, 8, 8)", false, kHdr},
        {"renderer:SetHDRParam(0.5, 2, 4, 8, 8, 1)", false, kHdr},
        {"renderer:SetHDRParam(0.5, 2, 4, 8, 8, true, 1)", false, kHdr},
        {"renderer:SetHDRParam(0.5, 2, {}, 8, 8, true)", false, kHdr},
        {"renderer:SetHurtFilterParam(1, 2)", false, kHurt},
        {"renderer:SetHurtFilterParam(1, 2, 3, 4)", false, kHurt},
        {"renderer:SetTintFilterParam('x', 0.5)", false, "Renderer:SetTintFilterParam: Wrong Param! Expected Number!"},
        {"renderer:SetFadeFilterParam()", false, "Renderer:SetFadeFilterParam: Wrong Param! Expected Number!"},
        {"renderer:SetMotionFilterParam(true)", false, "Renderer:SetMotionFilterParam: Wrong Param! Expected Number!"},
        {"renderer:SetVisionFilterParam(nil, 1)", false, "Renderer:SetVisionFilterParam: Wrong Param! Expected Number!"},
        // A call with '.' passes the first argument where the object belongs.
        {"renderer.SetFadeFilterParam(0.5)", false, "bad argument #1 to 'SetFadeFilterParam' (Renderer expected, got number)"},
        {"renderer.RemoveAllFilters(testworld:Make('leaf'))", false,
         "bad argument #1 to 'RemoveAllFilters' (Renderer expected, got TestLeaf)"},
        // Look-up errors of the generic binding.
        {"return renderer.SetFogParam", false, "indexDispatcher: error - unknown index (SetFogParam)."},
        {"renderer.fade = 1", false, "indexDispatcher: error - unknown index (fade)."},
        {"return renderer[1]", false, "indexDispatcher: error - currently supported only string indexes (1)."},
        {"renderer[2] = 1", false, "indexDispatcher: error - currently supported only string indexes (2)."},
        // Accepted calls.
        {"return select('#', renderer:AddDynamicLight(1, 2))", true, "0"},
        {"return select('#', renderer:AddDynamicLight())", true, "0"},
        {"return renderer:IsCameraMirror()", true, "false"},
        {"return tostring(renderer)", true, "Renderer"},
    };
    // The rows run against the same renderer that the getters below read, so a value stored by a
    // rejected call would show up there.
    tvk::test::ExpectScriptCases(state, kCases);
    // Starting from -1 tells a getter that wrote 0 from one that wrote nothing.
    float minDepth = -1, maxDepth = -1, intensity = -1;
    renderer.GetDOFParam(minDepth, maxDepth, intensity);
    EXPECT_EQ(minDepth, 0.0f);
    EXPECT_EQ(intensity, 0.0f);
    float avg, darkening, brightening, blur, rays;
    renderer.GetHDRParam(avg, darkening, brightening, blur, rays);
    // The rejected SetHDRParam rows begin with 0.5, so a setter that stored its first value before
    // checking the rest would leave 0.5 here instead of 0.2.
    EXPECT_FLOAT_EQ(avg, 0.2f) << "no HDR value moved";
    float pulse = -1, colouring = -1, unused = 0;
    renderer.GetHurtFilterParam(pulse, colouring, unused);
    EXPECT_EQ(pulse, 0.0f);
    EXPECT_EQ(renderer.GetFadeFilterParam(), 0.0f);
    EXPECT_EQ(renderer.GetTintFilterParam(), 0.0f);
}

// The rows also fix what is tolerated: a numeric string counts as a number, so '10' is stored as
// 10, and the tint and fade setters ignore a surplus argument even when it is a string or a table.
TEST_F(RendererScriptTest, AcceptedCallsSetTheFilters)
{
    // The adaptation has moved on, so its reset shows.
    const_cast<float*>(renderer.GetHDRParams())[1] = 3.0f;
    // The 3 and 9 written here differ from the 1 and 0 checked later for the same two slots, so
    // those checks pass only if the accepted SetHDRParam call resets them.
    const_cast<float*>(renderer.GetHDRParams())[2] = 9.0f;
    static const ScriptCase kCases[] = {
        {"renderer:SetHDRParam(0.2, 2, 4, 8, 8, true)", true, ""},
        {"renderer:SetDOFParam('10', 50, 0.5)", true, ""},
        {"renderer:SetHurtFilterParam(0.25, 0.75, 9)", true, ""},
        {"renderer:SetTintFilterParam(0.5, 'x')", true, ""},
        {"renderer:SetFadeFilterParam(0.25, {})", true, ""},
        {"renderer:SetMotionFilterParam('0.125')", true, ""},
        {"renderer:SetVisionFilterParam(0.0625)", true, ""},
    };
    tvk::test::ExpectScriptCases(state, kCases);
    float v[5];
    renderer.GetHDRParam(v[0], v[1], v[2], v[3], v[4]);
    const float expected[5] = {0.2f, 2.0f, 4.0f, 8.0f, 8.0f};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;
    renderer.GetOrigHDRParam(v[0], v[1], v[2], v[3], v[4]);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << "base " << i;
    EXPECT_EQ(renderer.GetHDRParams()[1], 1.0f) << "exposure back to 1";
    EXPECT_EQ(renderer.GetHDRParams()[2], 0.0f) << "adaptation restarts";
    float minDepth, maxDepth, intensity;
    renderer.GetDOFParam(minDepth, maxDepth, intensity);
    // These inputs are whole numbers or binary fractions, which a float holds exactly, so plain
    // equality works; 0.2 among the HDR values is not, hence the tolerant comparison there.
    EXPECT_EQ(minDepth, 10.0f);
    EXPECT_EQ(maxDepth, 50.0f);
    EXPECT_EQ(intensity, 0.5f);
    float pulse, colouring, unused = 0;
    renderer.GetHurtFilterParam(pulse, colouring, unused);
    EXPECT_EQ(pulse, 0.25f);
    EXPECT_EQ(colouring, 0.75f);
    EXPECT_EQ(renderer.GetTintFilterParam(), 0.5f);
    EXPECT_EQ(renderer.GetFadeFilterParam(), 0.25f);
    EXPECT_EQ(renderer.GetMotionFilterParam(), 0.125f);
    EXPECT_EQ(renderer.GetVisionFilterParam(), 0.0625f);

    // The flag is changed from C++ and read back by script, which shows that the binding works on
    // this very object and not on a copy.
    renderer.SetCameraMirror(true);
    EXPECT_EQ(state.Run("return renderer:IsCameraMirror()").text, "true");
    // Tint is 0.5 and fade 0.25 at this point, so the zeros read next are the work of this call.
    EXPECT_TRUE(state.Run("renderer:RemoveAllFilters()").ok);
    EXPECT_EQ(renderer.GetTintFilterParam(), 0.0f);
    EXPECT_EQ(renderer.GetFadeFilterParam(), 0.0f);
    renderer.GetDOFParam(minDepth, maxDepth, intensity);
    EXPECT_EQ(intensity, 0.5f) << "depth of field stays";
}

// A class of this test only, declared with a method twice and with a name too long for an entry.
struct TwiceDeclared : tvk::ScriptTracked {
    int32_t first = 0, second = 0, longer = 0;
};
// Each of the three handlers counts in its own field, which lets the test see which function a
// script name really reached.
void TwiceFirst(TwiceDeclared& self, luaParams&) { ++self.first; }
void TwiceSecond(TwiceDeclared& self, luaParams&) { ++self.second; }
void TwiceLonger(TwiceDeclared& self, luaParams&) { ++self.longer; }

TEST(RendererScriptRegistration, AMethodDeclaredTwiceKeepsTheFirstAndOverlongNamesAreRefused)
{
    RendererScriptRegistrations registrations;
    const std::string longest(tvk::kMaxScriptMemberName, 'L'), tooLong(tvk::kMaxScriptMemberName + 1, 'L');
    // The descriptor belongs to the type, not to a state, so it outlives this test. The check
    // keeps a repeated run in the same process from declaring the methods again.
    if (!ScriptBinding<TwiceDeclared>::GetDescriptor()) {
        ScriptBinding<TwiceDeclared>::Register("TwiceDeclared")
            .DeclareMethod("Poke", &TwiceFirst)
            .DeclareMethod("Poke", &TwiceSecond)
            .DeclareMethod(longest.c_str(), &TwiceLonger)
            .DeclareMethod(tooLong.c_str(), &TwiceSecond);
    }
    // Built after the registration, because a state builds the classes that are declared by then.
    tvk::test::ScriptTestState state;
    TwiceDeclared object;
    // The pushed value lies on top of the Lua stack, from where lua_setglobal pops it and gives it
    // its name.
    ScriptBinding<TwiceDeclared>::Push(state.L(), &object, false);
    lua_setglobal(state.L(), "twice");
    EXPECT_TRUE(state.Run("twice:Poke()").ok);
    EXPECT_EQ(object.first, 1);
    EXPECT_EQ(object.second, 0);
    EXPECT_TRUE(state.Run(("twice:" + longest + "()").c_str()).ok);
    EXPECT_EQ(object.longer, 1) << "127 characters fit";
    // Cut to 127 characters, the refused name would also have answered to the one that fits.
    const tvk::test::ScriptTestState::Result refused = state.Run(("twice:" + tooLong + "()").c_str());
    EXPECT_FALSE(refused.ok);
    // The message repeats all 128 characters, so the look-up does not shorten the name it was
    // asked for.
    EXPECT_EQ(refused.text, "indexDispatcher: error - unknown index (" + tooLong + ").");
    // TwiceSecond stands behind both the repeated Poke and the refused name, so this one zero
    // covers both declarations.
    EXPECT_EQ(object.second, 0);
}

TEST(RendererScriptGlobal, TheRendererIsTheGlobalWhileItLivesAndCopiesDieWithIt)
{
    RendererScriptRegistrations registrations;
    tvk::test::ScriptRuntime runtime;
    EXPECT_EQ(runtime.Eval("return type(renderer)"), "nil");
    // There is no PublishGlobal call in this test: constructing the renderer is enough to make the
    // global appear.
    auto renderer = std::make_unique<Renderer>();
    EXPECT_EQ(runtime.Eval("return type(renderer)"), "userdata");
    // The global kept refers to the same userdata and stays when the renderer's own global is
    // withdrawn. The "false" is the answer of IsCameraMirror, not a failure.
    EXPECT_EQ(runtime.Eval("kept = renderer renderer:SetFadeFilterParam(0.5) return renderer:IsCameraMirror()"),
              "false");
    EXPECT_EQ(renderer->GetFadeFilterParam(), 0.5f);
    renderer.reset();
    EXPECT_EQ(runtime.Eval("return type(renderer)"), "nil");
    // The method is looked up on kept before pcall starts, so the look-up must still work and only
    // the call may fail. The error message follows the word, hence the comparison of five
    // characters.
    EXPECT_EQ(runtime.Eval("return pcall(kept.SetFadeFilterParam, kept, 1)").substr(0, 5), "false")
        << "a copy of the global must not reach a deleted renderer";
}

// A frame of the filter chain over a grey scene target, then its screenshot's mean brightness.
class RendererScriptPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<tvk::test::RendererHarness>(tvk::test::SmallDesktopPreset("sm3-d24s8"));
        // Written before Init, so that the setting is in place when the renderer starts up.
        h->host.settings["shadow_quality"] = "1";  // mode 5: the scene lies in normal target 0
        ASSERT_TRUE(h->Init());
    }
    // Returns the mean of the screenshot's bytes scaled to 0..1; an even picture of value 160
    // would give 160 / 255, about 0.63. The checks inside are EXPECT because ASSERT needs a
    // function returning void.
    double ShotBrightness()
    {
        Renderer& r = *h->renderer;
        EXPECT_TRUE(r.BeginRendering(h->window->get()));
        r.BeginRenderToNormal(0);
        r.GetD3DDevice()->Clear(tvk::gfx::Clear::Target, 0xFFA0A0A0u, 1.0f, 0);
        r.RenderFilter(0.0f);
        EXPECT_TRUE(r.EndRendering(h->window->get()));
        const uint32_t w = r.GetScreenWidth(), hgt = r.GetScreenHeight();
        std::vector<uint8_t> pixels(size_t(w) * hgt * 3);
        EXPECT_TRUE(r.MakeScreenShot(pixels.data(), 0, 0, w, hgt));
        double sum = 0;
        for (uint8_t p : pixels) sum += p;
        return sum / (255.0 * double(pixels.size()));
    }

    RendererScriptRegistrations registrations;
    tvk::test::ScriptRuntime runtime;  // made first: the renderer publishes itself in its state
    // Declared last and so destroyed first: the renderer goes while the script runtime still
    // exists.
    std::unique_ptr<tvk::test::RendererHarness> h;
};

TEST_F(RendererScriptPicture, AScriptedFadeHalvesTheShotAndRemovingTheFiltersRestoresIt)
{
    const double plain = ShotBrightness();
    // The shot is the divisor below, so a black or nearly black picture must stop the test here.
    ASSERT_GT(plain, 0.3);
    EXPECT_EQ(runtime.Eval("renderer:SetFadeFilterParam(0.5)"), "");
    // The fade is compared as a ratio to the plain shot, so the result does not depend on what the
    // rest of the filter chain does to the grey.
    EXPECT_NEAR(ShotBrightness() / plain, 0.5, 0.05);
    EXPECT_EQ(runtime.Eval("renderer:RemoveAllFilters()"), "");
    EXPECT_NEAR(ShotBrightness() / plain, 1.0, 0.02);
}

}  // namespace
