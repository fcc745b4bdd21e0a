// Coronas, fogs and render-parameter volumes: current colours, defaults, textures that cannot be had,
// texture references of one and three bytes in save states, the volumes' weights and blend, and the
// script classes of every scene object (values, colour views, error texts).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "scene/AmbientLight.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/RenderParam.h"
#include "scene/SpotLight.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/MaterialFixture.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"
#include "support/SceneStates.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

// Puts the four channels in a vector, so that one EXPECT_EQ compares them exactly and prints all
// of them when one differs.
std::vector<float> Rgba(const COLOR& c) { return {c.r, c.g, c.b, c.a}; }

TEST(Corona, CurrentColoursAndTheEnvironmentVolume)
{
    // Declared before the objects under test, so that it is constructed before them and destroyed
    // after them; the other tests here keep the same order.
    ObjectStatics statics;
    Corona corona;
    EXPECT_EQ(Rgba(corona.GetCurrentColor()), std::vector<float>({0.666f, 0.666f, 0.666f, 1.0f}));
    corona.SetIntensity(2.0f);
    corona.SetColor(COLOR(1.0f, 0.5f, 0.0f, 1.0f));
    // Intensity and the factor 0.666 scale each colour channel: red is 2 * 1 * 0.666 = 1.332,
    // green 2 * 0.5 * 0.666 = 0.666, blue 0. The alpha stays 1. Exact comparison holds because
    // scaling by 2 or 0.5 does not round.
    EXPECT_EQ(Rgba(corona.GetCurrentColor()), std::vector<float>({1.332f, 0.666f, 0.0f, 1.0f}));
    corona.SetWiiIntensity(2.0f);
    corona.SetWiiColor(COLOR(0.5f, 0.25f, 1.0f, 0.5f));
    // The Wii colour has its own intensity and colour: 2 * 0.5 = 1, 2 * 0.25 = 0.5 and 2 * 1 = 2.
    // A brightness above 1 is kept, not clamped.
    EXPECT_EQ(Rgba(corona.GetCurrentWiiColor()), std::vector<float>({1.0f, 0.5f, 2.0f, 1.0f})) << "without 0.666";
    // A corona has no volume until it is an environment one, so callers must expect null here.
    // Switching the flag on is enough to get a box that reaches out to 1e7.
    EXPECT_EQ(corona.GetBoundingVolume(), nullptr);
    corona.SetEnvironment(true);
    ASSERT_NE(corona.GetBoundingVolume(), nullptr);
    EXPECT_EQ(corona.GetBoundingVolume()->max.x, 1e7f);
}

TEST(Fog, DefaultsAndCurrentColour)
{
    ObjectStatics statics;
    Fog fog;
    EXPECT_EQ(fog.GetRange(), 250.0f);
    EXPECT_EQ(fog.GetPS2Density(), 1.0f);
    EXPECT_EQ(fog.GetMaxFog(), 1.0f);
    // Worked from the default Range: 250 * 250 = 62500, and -8 / 62500 = -0.000128. A changed
    // default shows up here too.
    EXPECT_FLOAT_EQ(-8.0f / (fog.GetRange() * fog.GetRange()), -0.000128f);
    EXPECT_EQ(Rgba(fog.GetCurrentColor()), std::vector<float>({0.666f, 0.666f, 0.666f, 1.0f}));
    fog.SetIntensity(0.0f);
    // Intensity 0 blackens the three colour channels but leaves the alpha at 1, so intensity does
    // not scale the alpha.
    EXPECT_EQ(Rgba(fog.GetCurrentColor()), std::vector<float>({0.0f, 0.0f, 0.0f, 1.0f}));
    // The level record's texts reach the values through the properties.
    PropertyValueMap values;
    // Each value travels as a type and a text under its property's name. The text "80" has to
    // replace the default 250 as a float, and "true" has to arrive as a bool.
    values.Insert(baseString("Range"), OrrimPropertyValue{ORRIM_PROPERTY_FLOAT, baseString("80")});
    values.Insert(baseString("Clipping"), OrrimPropertyValue{ORRIM_PROPERTY_BOOL, baseString("true")});
    fog.setPropertiesValueMap(values);
    EXPECT_EQ(fog.GetRange(), 80.0f);
    EXPECT_TRUE(fog.GetClipping());
}

// Texture requests answered by a texture manager over the test renderer.
class SceneTextures : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the fixture is ready to take both
    // files before a test asks for a texture. The files are written with forward slashes in lower
    // case; the tests ask with backslashes and a capital, and expect the name back in lower case
    // with backslashes.
    SceneTextures()
    {
        fixture.write("materials/demo/haze.dds");
        fixture.write("materials/common/default.dds");
    }

    ObjectStatics statics;
    MaterialFixture fixture;
};

TEST_F(SceneTextures, ATextureThatCannotBeHadKeepsThePresentOne)
{
    Corona corona;
    const baseString before = corona.GetTextureFileName();
    // A new corona already has a texture, the common default, so there is a present one to keep
    // when a later request fails.
    EXPECT_STREQ(before.c_str(), "materials\\common\\default.dds");
    corona.SetTextureFileName("");
    EXPECT_STREQ(corona.GetTextureFileName().c_str(), before.c_str());
    Fog fog;
    // The counterpart to the failed request: this texture exists, so its name is taken over, in
    // lower case.
    fog.SetFogMapFileName("Materials\\demo\\haze.dds");
    EXPECT_STREQ(fog.GetFogMapFileName().c_str(), "materials\\demo\\haze.dds");
}

TEST_F(SceneTextures, TextureReferencesTakeOneByteUpTo254AndThreeBeyond)
{
    Fog fog;
    fog.SetFogMapFileName("Materials\\demo\\haze.dds");
    // The stream keeps the texts it is given, not copies: they live as long as the test.
    std::vector<std::string> presets;
    // All 300 texts are built before any c_str() is taken. Growing the vector afterwards could
    // move the strings and leave the stream with dangling pointers.
    for (uint32_t i = 0; i < 300; ++i) presets.push_back("s" + std::to_string(i));
    // The counts sit around the switch from one byte to three: 253 strings give the texture index
    // 254, the last that fits one byte, and 254 strings give 255, the first that needs three. 0
    // and 300 lie well to either side.
    for (uint32_t preset : {0u, 253u, 254u, 300u}) {
        bool ok = false;
        SavedPart part = SavePart(
            [&](scStream& stream) {
                // Strings added ahead of the fog's own push its texture name further down the
                // string table; this is how the test chooses the index that the state must store.
                for (uint32_t i = 0; i < preset; ++i) stream.AddString(presets[i].c_str(), false);
                return fog.SaveState(stream);
            },
            &ok);
        ASSERT_TRUE(ok) << preset;
        // Indices start at 1, so after `preset` strings the texture's name gets the next one: 0
        // gives 1, 300 gives 301.
        const uint32_t index = preset + 1;
        // The reference is the last thing in the fog's state, so it is found by counting back from
        // the end: one byte for index 254, three for 255 or 301. In the long form the first byte
        // is the marker 255, which is why 255 itself cannot be a one-byte index.
        const size_t reference = part.data.size() - (index < 255 ? 1 : 3);
        EXPECT_EQ(part.data[reference], index < 255 ? index : 255u) << preset;
        Fog restored;
        // Only the first byte of the reference was compared above; loading into a new fog shows
        // that the whole index leads back to the right name.
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return restored.LoadState(stream); })) << preset;
        EXPECT_STREQ(restored.GetFogMapFileName().c_str(), "materials\\demo\\haze.dds") << preset;
    }
    // An index whose string the save does not hold fails the load.
    bool ok = false;
    SavedPart part = SavePart([&](scStream& stream) { return fog.SaveState(stream); }, &ok);
    // With no strings added the reference is the single last byte, holding 1. Overwriting it
    // changes the index and nothing else, so the refusal can only come from the missing string.
    part.data.back() = 9;
    Fog broken;
    EXPECT_FALSE(LoadPart(part, [&](scStream& stream) { return broken.LoadState(stream); }));
}

TEST_F(SceneTextures, ACoronasStateComesBackWithoutItsRenderValues)
{
    Corona corona;
    corona.SetSize(2.0f);
    corona.SetOffset(0.5f);
    corona.SetEnvironment(true);
    corona.SetIntensity(3.0f);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return corona.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    Corona restored;
    // The render values are set to something other than their defaults first; otherwise a load
    // that left them alone would pass as well as one that resets them.
    restored.SetRenderVisibility(4.0f);
    restored.SetOcclusionQueryFrame(0, 7);
    restored.SetRenderPosition(VECTOR3(0.5f));
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return restored.LoadState(stream); }));
    EXPECT_EQ(restored.GetSize(), 2.0f);
    EXPECT_EQ(restored.GetOffset(), 0.5f);
    EXPECT_TRUE(restored.GetEnvironment());
    // The current colour is not stale after a load: it follows the saved intensity, 3 * 0.666 =
    // 1.998.
    EXPECT_FLOAT_EQ(restored.GetCurrentColor().r, 3.0f * 0.666f);
    EXPECT_EQ(restored.GetRenderVisibility(), 0.0f);
    EXPECT_EQ(restored.GetOcclusionQueryFrame(0), Corona::NO_QUERY);
    EXPECT_EQ(restored.GetRenderPosition().x, 0.0f);
    EXPECT_STREQ(restored.GetTextureFileName().c_str(), corona.GetTextureFileName().c_str());
}

class Volumes : public ::testing::Test {
protected:
    // The sums and the blend are static, shared by all volumes, so they are reset before and after
    // each test to keep one test's totals out of the next.
    Volumes() { RenderParam::ResetStatics(); }
    ~Volumes() override { RenderParam::ResetStatics(); }
    // Places a volume on the x axis. The vector owns it and the returned pointer is only borrowed,
    // valid until `volumes` is cleared. The DOF minimum is the value the tests follow through the
    // blend.
    RenderParam* At(float x, float range, float dof_min)
    {
        auto* volume = new RenderParam();
        volume->SetPosition(VECTOR3(x, 0.0f, 0.0f));
        volume->SetRange(range);
        volume->SetDOFMinDepth(dof_min);
        volumes.emplace_back(volume);
        return volume;
    }
    // One frame's pass, in the order the sums need: begin starts the totals again, each volume
    // adds its share for this camera, and the results are read only after the end.
    void Blend(const VECTOR3& camera)
    {
        RenderParam::SumBegin();
        for (auto& volume : volumes) volume->Sum(camera);
        RenderParam::SumEnd();
    }

    ObjectStatics statics;
    std::vector<std::unique_ptr<RenderParam>> volumes;
};

TEST_F(Volumes, OneVolumeAppliesEverywhere)
{
    At(100.0f, 100.0f, 30.0f);
    Blend(VECTOR3(0.0f));
    // The camera is 100 away from a volume of Range 100. At exactly its Range a volume weighs one
    // half, plus the 0.001 that each volume has at the least.
    EXPECT_FLOAT_EQ(RenderParam::GetSum(), 0.501f) << "at its Range";
    // With a single volume the weight cancels out, 0.501 * 30 / 0.501 = 30, so its values apply in
    // full at whatever distance.
    EXPECT_FLOAT_EQ(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH], 30.0f);
    EXPECT_FLOAT_EQ(RenderParam::GetBlend()[RenderParamValues::CONTRAST_INTENSITY], 0.5f) << "the default";
}

TEST_F(Volumes, TwoVolumesAreAveragedByTheirWeights)
{
    At(0.0f, 50.0f, 10.0f);
    At(200.0f, 100.0f, 20.0f);  // the camera at twice its Range: 0.0625 + 0.001
    Blend(VECTOR3(0.0f));
    // The camera stands in the first volume, which gives the full 1.001; the second adds 0.0635,
    // together 1.0645.
    EXPECT_FLOAT_EQ(RenderParam::GetSum(), 1.001f + 0.0635f);
    // Worked through: (10.01 + 1.27) / 1.0645 is about 10.597, close to the near volume's 10 and
    // only slightly drawn towards 20.
    EXPECT_NEAR(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH], (1.001f * 10.0f + 0.0635f * 20.0f) / 1.0645f,
                1e-4f);
}

TEST_F(Volumes, AVolumeWithoutRangeWeighsAlmostNothingButWhereItStands)
{
    // The first argument is the squared distance, the second the Range. At the volume itself the
    // weight is full even without a Range; elsewhere a Range of zero or below leaves just the
    // minimum.
    EXPECT_EQ(RenderParam::Weight(0.0f, 0.0f), 1.001f);
    EXPECT_EQ(RenderParam::Weight(4.0f, 0.0f), 0.001f);
    EXPECT_EQ(RenderParam::Weight(4.0f, -3.0f), 0.001f);
    At(0.0f, 0.0f, 10.0f);
    At(5.0f, 0.0f, 20.0f);
    Blend(VECTOR3(0.0f));
    // Distance 0 over Range 0 would be 0 / 0, which is not a number and would spread through the
    // sums into each blended value.
    EXPECT_FALSE(std::isnan(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH]));
    EXPECT_NEAR(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH], (1.001f * 10.0f + 0.001f * 20.0f) / 1.002f,
                1e-4f);
}

TEST_F(Volumes, WeightsAreFiniteForEveryRangeAndDistance)
{
    // Ranges whose square is 0 or infinite in single precision, denormal ones, and ones that are
    // not numbers, each at distances from 0 to infinite.
    const float ranges[] = {1e-30f, 1e-40f, 1e-45f, FLT_MIN, 1.0f,  1e19f, 1e30f,
                            FLT_MAX, INFINITY, NAN,   0.0f,    -1e-30f, -INFINITY};
    // These are squared distances, as Weight takes them, so 1e30 stands for a distance of 1e15.
    // With the 13 ranges they make 104 pairs.
    const float distances[] = {0.0f, 1e-40f, 1e-30f, 1.0f, 1e30f, FLT_MAX, INFINITY, NAN};
    for (float range : ranges)
        for (float d2 : distances) {
            const float w = RenderParam::Weight(d2, range);
            EXPECT_TRUE(std::isfinite(w)) << range << " " << d2;
            // The minimum keeps the total above zero as soon as one volume is summed, so the
            // average never divides by zero. A result that is not a number fails this comparison
            // too.
            EXPECT_GE(w, RenderParam::MIN_WEIGHT) << range << " " << d2;
            EXPECT_LE(w, 1.0f + RenderParam::MIN_WEIGHT) << range << " " << d2;
            // Distance 0 takes precedence over the Range: the weight is full even when the Range
            // is zero, negative or not a number.
            if (d2 == 0.0f) {
                EXPECT_EQ(w, 1.0f + RenderParam::MIN_WEIGHT) << range << ": at the volume";
            }
        }
    // The distance equals the Range here, since 1e-15 squared is 1e-30, so the usual half has to
    // come out although the numbers are tiny.
    EXPECT_FLOAT_EQ(RenderParam::Weight(1e-30f, 1e-15f), 0.501f) << "one half at a tiny Range";
    // The Range squared would be 1e60, beyond single precision, while the distance is only 1e15,
    // far inside the volume.
    EXPECT_FLOAT_EQ(RenderParam::Weight(1e30f, 1e30f), 1.001f) << "within a huge Range";
}

TEST_F(Volumes, ATinyVolumeSeenFromItsOwnPlaceBlendsFiniteValues)
{
    // 1e-30 squared is 1e-60, which becomes 0 in single precision: a positive Range that acts like
    // none once squared. The weights are 1.001 and 0.001.
    At(0.0f, 1e-30f, 10.0f);
    At(5.0f, 1e-30f, 20.0f);
    Blend(VECTOR3(0.0f));
    EXPECT_FLOAT_EQ(RenderParam::GetSum(), 1.002f);
    for (int i = 0; i < RenderParamValues::kCount; ++i)
        EXPECT_TRUE(std::isfinite(RenderParam::GetBlend()[i])) << i;
    EXPECT_NEAR(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH], (1.001f * 10.0f + 0.001f * 20.0f) / 1.002f,
                1e-4f);
}

TEST_F(Volumes, NoVolumeLeavesTheLastBlend)
{
    At(0.0f, 10.0f, 12.0f);
    Blend(VECTOR3(0.0f));
    // Destroys the volumes, so the next pass sums nothing. The total is then 0 and the value reads
    // 0, not the 12 of the pass before.
    volumes.clear();
    Blend(VECTOR3(0.0f));
    EXPECT_EQ(RenderParam::GetSum(), 0.0f);
    EXPECT_EQ(RenderParam::GetBlend()[RenderParamValues::DOF_MIN_DEPTH], 0.0f) << "the sums started again";
}

class SceneScripts : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the script state already exists when the classes
    // are registered, and before any test publishes an object.
    SceneScripts() { RunStaticRegistrations(); }
    // Makes a C++ object a script global. The test goes on owning it: some are locals, others are
    // deleted by hand. lua_setglobal pops the pushed value, so the stack ends as it began.
    template <class T>
    void Publish(T* object, const char* name)
    {
        ScriptBinding<T>::Push(runtime.state(), object, false);
        lua_setglobal(runtime.state(), name);
    }
    std::string Eval(const std::string& code) { return runtime.Eval(code); }

    ObjectStatics statics;
    ScriptRuntime runtime;
};

TEST_F(SceneScripts, ValuesAndTheirErrorTexts)
{
    PointLight point;
    SpotLight spot;
    Camera camera;
    Corona corona;
    Fog fog;
    RenderParam volume;
    Publish(&point, "point");
    Publish(&spot, "spot");
    Publish(&camera, "camera");
    Publish(&corona, "corona");
    Publish(&fog, "fog");
    Publish(&volume, "volume");
    // Rows run in order on the same objects, so a row sees what earlier ones stored. Points worth
    // knowing: a point light's Color reads as a copy, so changing c.g leaves the light at 0;
    // WiiFogFunction cuts 3.7 to 3; MaxFog accepts the text '0.5' as a number; and WiiIntensity's
    // error names setIntensity.
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"point.Intensity = 2 return point.Intensity", "2"},
        {"point.Intensity = 'x'", "error: setIntensity: Wrong parameter, expected float!"},
        {"point.Color = COLOR:new(1, 0, 0, 1) local c = point.Color c.g = 1 return point.Color.g", "0"},
        {"point.Color = 3", "error: setColor: Wrong parameter, expected COLOR!"},
        {"point.Range = 4 return point.Range", "4"},
        {"point.Range = {}", "error: setRange: Wrong parameter, expected float!"},
        {"point.DistanceAttenuation = 1", "error: setDistanceAttenuation: Wrong parameter, expected bool!"},
        {"point.TextureProjection = true return point.TextureProjection", "true"},
        {"spot.Angle = 'wide'", "error: setAngle: Wrong parameter, expected float!"},
        {"spot.Angle = 30 return spot.Angle", "30"},
        {"camera.Fov = 'x'", "error: setFov: Wrong Param! Expected Number!"},
        {"camera:StartShaking(1, 2)", "error: StartShaking: Wrong Params! Expected Number, Number, Number!"},
        {"camera:StartShakingEx(1, 2, 3, 4)",
         "error: StartShakingEx: Wrong Params! Expected Number, Number, Number, Number, Number!"},
        {"camera.Fov = 1 return camera.Fov", "1"},
        {"corona.Environment = 1", "error: setEnvironment: Wrong parameter, expected bool!"},
        {"corona.WiiIntensity = nil", "error: setIntensity: Wrong parameter, expected float!"},
        {"corona.Size = 'big'", "error: setSize: Wrong parameter, expected float!"},
        {"corona.Offset = {}", "error: setOffset: Wrong parameter, expected float!"},
        {"fog.Clipping = 0", "error: setClipping: Wrong parameter, expected bool!"},
        {"fog.WiiFogFunction = 'x'", "error: setWiiFogFunction: Wrong parameter, expected integer!"},
        {"fog.WiiFogFunction = 3.7 return fog.WiiFogFunction", "3"},
        {"fog.MaxFog = '0.5' return fog.MaxFog", "0.5"},
        {"fog.PS2Density = false", "error: setPS2Density: Wrong parameter, expected float!"},
        {"fog.UseFogMap = 'yes'", "error: setUseFogMap: Wrong parameter, expected bool!"},
        {"volume.Range = 'far'", "error: RenderParam.Range: Wrong Param! Expected Number!"},
        {"volume.ContrastIntensity = nil", "error: RenderParam.ContrastIntensity: Wrong Param! Expected Number!"},
        {"volume.HDRBlurPower = 3 return volume.HDRBlurPower", "3"},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code;
    // The last row's write is checked on the C++ side as well, so the script cannot merely be
    // reading back a value of its own.
    EXPECT_EQ(volume.GetHDRBlurPower(), 3.0f);
    lua_settop(runtime.state(), 0);
}

TEST_F(SceneScripts, AColourViewUpdatesItsObjectAndDiesWithIt)
{
    // Allocated by hand so that they can be deleted in mid-test while scripts still hold views of
    // their colours.
    auto* fog = new Fog();
    auto* corona = new Corona();
    Publish(fog, "fog");
    Publish(corona, "corona");
    // fogColor is a script global, so the view outlives this call and is still there after the fog
    // is deleted.
    EXPECT_EQ(Eval("fogColor = fog.Color fogColor.r = 0.5 return fog.Color.r"), "0.5");
    // 0.5 * 0.666 = 0.333: a write to one channel of the view also refreshes the colour derived
    // from it.
    EXPECT_FLOAT_EQ(fog->GetCurrentColor().r, 0.5f * 0.666f) << "writing through the view recomputes";
    EXPECT_EQ(Eval("wii = corona.WiiColor wii.b = 0.25 return corona.WiiColor.b"), "0.25");
    EXPECT_FLOAT_EQ(corona->GetCurrentWiiColor().b, 0.25f);
    EXPECT_EQ(Eval("local c = COLOR:new(1, 1, 1, 1) c.r = 0 return fog.Color.r"), "0.5") << "a copy is its own";
    delete fog;
    // The view remains in the script after its object is gone; reading and writing a channel must
    // both end in this error.
    EXPECT_EQ(Eval("return fogColor.r"), "error: COLOR: Attempt to use a deleted object.");
    EXPECT_EQ(Eval("fogColor.g = 1"), "error: COLOR: Attempt to use a deleted object.");
    delete corona;
    lua_settop(runtime.state(), 0);
}

// ---- Fuzz seeds ----------------------------------------------------------------------------------

TEST(SceneStateSeeds, TheCorpusIsTheBuildersAndEverySeedLoadsWhole)
{
    ObjectStatics statics;
    for (const NamedInput& seed : SceneStateSeeds()) {
        SCOPED_TRACE(seed.name);
        // The stored seed must match, byte for byte, what the builders make now, so a change to
        // the state's layout shows up here.
        EXPECT_EQ(SyncSeedFile("scene_state", seed.name, seed.bytes), seed.bytes);
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part));
        // Encoding the decoded part must give the same bytes, which shows that decoding dropped
        // nothing.
        EXPECT_EQ(EncodeSavedPart(part), seed.bytes);
        SceneStateObjects loaded;
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return loaded.Load(stream); }));
        // Spot checks on one seed, one value per kind of object, so that a load which succeeds but
        // puts values in the wrong place is noticed. The fog's 250 equals its default.
        if (seed.name == "changed.bin") {
            EXPECT_FALSE(loaded.directional.IsActive());
            EXPECT_EQ(loaded.spot.GetAngle(), 30.0f);
            EXPECT_EQ(loaded.fog.GetRange(), 250.0f);
            EXPECT_EQ(loaded.volume.GetRange(), 20.0f);
            EXPECT_EQ(loaded.camera.GetPosition().z, -8.0f);
        }
        // A state cut anywhere fails, and never reads past its end.
        for (size_t cut = 1; cut < part.data.size(); cut += 7) {
            // A new set of objects for each cut, so that nothing from an earlier, partly finished
            // load carries over.
            SceneStateObjects other;
            // Drops the last `cut` bytes: 1, 8, 15 and so on, which keeps the number of loads down
            // while still cutting inside many different fields.
            const std::vector<uint8_t> shorter(part.data.begin(), part.data.end() - cut);
            EXPECT_FALSE(LoadPart(part, shorter, [&](scStream& stream) { return other.Load(stream); })) << cut;
        }
    }
}

}  // namespace
}  // namespace tvk::test
