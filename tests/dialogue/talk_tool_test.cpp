// tvk-talk: a recipe becomes a talk file the engine reads; what the engine would drop is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogue/TalkSystem.h"
#include "support/FileRoots.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

// The refusal cases below reuse these as good timings, so that their recipe alone is at fault. The
// energy and word records stand among the phn ones to be read past.
constexpr const char* kToolTimings =
    "phn 0 120 80 m\r\nenergy 0 60 70\r\nphn 120 400 90 AA\r\nphn 400 520 50 s\r\nword 0 520 mass\r\n";

TEST(TalkTool, ARecipeBecomesATalkTheEngineReads)
{
    tvk::test::TempDir recipes;
    recipes.write("line.txt", std::string(kToolTimings));
    recipes.write("line.recipe", std::string("# a line\nphonemes line.txt\nexpression Anger 0.5\naudio sounds\\voices\\eng\\line.wav\n"));
    tvk::test::FileRoots roots;
    std::string output;
    ASSERT_EQ(tvk::test::RunBuiltTool("tvk-talk", {(recipes.path() / "line.recipe").string(), roots.data().path().string(),
                                                   "sounds\\voices\\demo\\line.qts"},
                                      &output),
              0)
        << output;
    EXPECT_TRUE(std::filesystem::exists(roots.data().path() / "sounds/voices/demo/line_phn.trk"));
    // The recipe names a wav that this test never writes, so audio loading is off before Load. The
    // switch is static and outlives the talk, hence the line that turns it on again at the end.
    TalkSystem::SetLoadAudio(false);
    TalkSystem talk;
    ASSERT_TRUE(talk.Load("sounds\\voices\\demo\\line.qts"));
    // The two tracks hold 2 + 1 = 3 key points, one for each phn record.
    EXPECT_EQ(talk.GetPhonemeTrack(0).GetKeyPointCount(), 2);
    EXPECT_EQ(talk.GetPhonemeTrack(1).GetKeyPointCount(), 1);
    EXPECT_EQ(talk.GetExpressionIndex(), 2);
    EXPECT_FLOAT_EQ(talk.GetExpressionWeight(), 0.5f);
    // The last phoneme ends at 520, read as 0.52 s, and the talk runs 0.1 s longer.
    EXPECT_NEAR(talk.GetLength(), 0.62f, 1e-5f);
    TalkSystem::SetLoadAudio(true);
}

TEST(TalkTool, WhatTheEngineWouldDropIsRefused)
{
    struct Case {
        const char* what;
        std::string recipe;
        std::string timings;
    };
    // Each case writes its timings as t.txt, so the last row fails on the name none.txt although
    // good timings lie beside it.
    const Case cases[] = {
        {"timings cut inside a record", "phonemes t.txt\n", "phn 0 120 80 m\r\nphn 120 4"},
        {"no phoneme of the table", "phonemes t.txt\n", "phn 0 120 80 QQ\r\n"},
        {"unknown expression", "phonemes t.txt\nexpression Smile 1\n", kToolTimings},
        {"unknown directive", "phonemes t.txt\ngesture g.txt\n", kToolTimings},
        {"no phonemes", "audio a.wav\n", kToolTimings},
        {"missing timings", "phonemes none.txt\n", kToolTimings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tvk::test::TempDir dir;
        dir.write("t.txt", c.timings);
        dir.write("r.recipe", c.recipe);
        std::string output;
        EXPECT_EQ(tvk::test::RunBuiltTool("tvk-talk", {(dir.path() / "r.recipe").string(), (dir.path() / "out").string(),
                                                       "sounds\\voices\\x.qts"},
                                          &output),
                  1);
        // Besides status 1, no talk file may be left at the output path, which the status alone
        // would not show.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/sounds/voices/x.qts"));
    }
}

}  // namespace
