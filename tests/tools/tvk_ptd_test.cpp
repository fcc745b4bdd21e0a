// tvk-ptd: particle definitions from recipes, through the engine's parameter layer and writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "particles/Emitters.h"
#include "particles/Particle.h"
#include "particles/TextureUV.h"
#include "platform/Roots.h"
#include "support/ParticleFixture.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunBuiltTool;
using tvk::test::TempDir;

// Turns recipes into particle definitions with the built tool, loads them through the engine's
// Particle class and saves them again, expecting the same bytes. A second test gives the tool one
// faulty recipe at a time and expects exit status 1, a message with the line at fault and no
// output file.
const std::filesystem::path kSource = TVK_SOURCE_DIR;

// Points both roots at a folder while it lives.
struct RootsAt {
    // Loads and saves resolve below this folder until the destructor resets the roots. Declare it
    // after the TempDir it points at, so that the roots are reset before the folder goes.
    explicit RootsAt(const std::string& root)
    {
        tvk::platform::SetDataRoot(root);
        tvk::platform::SetUserRoot(root);
    }
    ~RootsAt() { tvk::platform::ResetRoots(); }
};

// The path has to follow the name inside the recipe: "particles\demo\x" belongs in
// particles/demo/x.ptd. The tool refuses any other pairing, as the last refusal case shows.
std::string OutputOf(const TempDir& root, const char* name) { return (root.path() / "particles/demo" / (std::string(name) + ".ptd")).string(); }

TEST(TvkPtd, TheDemoDefinitionsRoundTripByteForByte)
{
    TempDir root;
    ASSERT_EQ(RunBuiltTool("tvk-tex", {(kSource / "data/textures/particles.tex").string(), root.path().string()}), 0);
    // The order matters: fire emits smoke and sparks, and the tool refuses a child it cannot find,
    // so both must be written before it.
    const char* names[] = {"smoke", "sparks", "fire"};
    std::vector<std::vector<uint8_t>> written;
    for (const char* name : names) {
        const std::string recipe = (kSource / "data/particles/demo" / (std::string(name) + ".recipe")).string();
        ASSERT_EQ(RunBuiltTool("tvk-ptd", {recipe, OutputOf(root, name)}), 0) << name;
        // Kept in memory because the engine's save below goes over the same files.
        written.push_back(tvk::test::ReadWholeFile(OutputOf(root, name)));
        ASSERT_FALSE(written.back().empty()) << name;
    }

    tvk::test::ParticleStatics statics;
    RootsAt roots(root.path().string());
    Particle* fire = Particle::LoadUnsafe("particles\\demo\\fire", true);
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->GetEmitterCount(), 2);
    EXPECT_STREQ(fire->GetEmitter(0)->GetEmitted()->GetName(), "particles\\demo\\smoke");
    EXPECT_STREQ(fire->GetEmitter(1)->GetEmitted()->GetName(), "particles\\demo\\sparks");
    EXPECT_TRUE(fire->GetFlags() & Particle::F_LIGHT);
    EXPECT_NE(fire->GetHolder(Particle::PICTURE_FRAMES), nullptr);
    Particle* sparks = fire->GetEmitter(1)->GetEmitted();
    EXPECT_EQ(sparks->GetSetting(Particle::BOUNCING), 1);
    EXPECT_TRUE(sparks->GetFlags() & Particle::F_VELOCITY);

    for (size_t i = 0; i < 3; ++i) {
        Particle* particle = Particle::LoadUnsafe((std::string("particles\\demo\\") + names[i]).c_str(), true);
        // Data root and user root are the same folder here, so the file read back next is the one
        // the engine has just saved, compared with the tool's bytes from before.
        ASSERT_EQ(particle->ParticleSave(particle->GetName()), 0) << names[i];
        EXPECT_EQ(tvk::test::ReadWholeFile(OutputOf(root, names[i])), written[i]) << names[i];
    }
}

TEST(TvkPtd, RefusesWhatTheParameterLayerRefuses)
{
    struct Case {
        const char* what;
        std::string recipe;
        const char* line;
    };
    const std::string head = "name \"particles\\demo\\x\"\n";
    const Case cases[] = {
        {"an unknown parameter", head + "set \"sped type\" \"uniform value\"\n", ":2:"},
        {"an unknown setting value", head + "set \"orientation\" \"sideways\"\n", ":2:"},
        {"an unknown child", head + "emitter \"dumb\" \"particles\\demo\\nothing\"\n", ":2:"},
        {"an unknown emitter type", head + "emitter \"clever\" \"particles\\demo\\x\"\n", ":2:"},
        {"rows of the wrong width", head + "set \"speed type\" \"uniform value\"\nrows \"speed\"\nrow \"0\"\n", ":4:"},
        {"a table that is disabled", head + "rows \"speed\"\n", ":2:"},
        {"a line before the name", "set \"speed type\" \"uniform value\"\n" + head, ":1:"},
        {"an output that is not the name", "name \"particles\\demo\\y\"\n", ":1:"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no output of an earlier one can upset the check that
        // nothing was written.
        TempDir root;
        const std::filesystem::path recipe = root.write("x.recipe", c.recipe);
        std::string output;
        const std::string command = tvk::test::ShellQuote((std::filesystem::path(TVK_BINARY_DIR) / "tvk-ptd").string()) + " " +
                                    tvk::test::ShellQuote(recipe.string()) + " " + tvk::test::ShellQuote(OutputOf(root, "x")) + " 2>&1";
        EXPECT_EQ(tvk::test::RunCommand(command, &output), 1) << c.what;
        EXPECT_NE(output.find(c.line), std::string::npos) << c.what << ": " << output;
        EXPECT_FALSE(std::filesystem::exists(OutputOf(root, "x"))) << c.what;
    }
}

}  // namespace
