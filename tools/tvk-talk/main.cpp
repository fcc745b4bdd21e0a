// tvk-talk: writes a talk file (".qts") and its phoneme track file from a small recipe, through the
// talk system's own phoneme import and writers, and reads the talk back through the engine's
// reader before it succeeds.
//
//   tvk-talk RECIPE ROOT TALK
//
// ROOT is the data root the files go to and TALK the talk file's path in it, as the game names it
// (such as sounds\voices\demo\line.qts); the phoneme track file goes beside the talk file
// (<talk without extension>_phn.trk). A recipe has one directive a line; '#' starts a comment and
// blank lines are ignored:
//
//   phonemes FILE          the phoneme timings, in the lip-sync analysis's text format ("phn",
//                          "energy" and "word" records), relative to the recipe's folder; once
//   expression NAME WEIGHT an expression laid over the talk: Joy, Sadness, Anger, Disgust,
//                          Surprise, Fear, Scream, Eye or Pain, and its weight; at most once
//   audio PATH             the voice as the talk file names it (such as sounds\voices\eng\line.wav);
//                          at most once
//
// Refused, as the engine would refuse or drop them: an unknown directive, a timing text that
// cannot be read or ends inside a record, timings without a phoneme of the table, an unknown
// expression, a path that does not fit the engine's path buffer. Exit status 0, or 1 with a
// message.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/CRC32.h"
#include "platform/PathResolver.h"
#include "platform/Roots.h"
#include "dialogue/TalkSystem.h"

namespace {

namespace fs = std::filesystem;

struct Recipe {
    std::string phonemes;
    std::string expression;
    float weight = 0.0f;
    std::string audio;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "tvk-talk: %s\n", message.c_str());
    return 1;
}

bool ParseRecipe(std::istream& in, Recipe& recipe, std::string& error)
{
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string directive;
        if (!(words >> directive)) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::string extra;
        if (directive == "phonemes" && recipe.phonemes.empty() && (words >> recipe.phonemes) && !(words >> extra)) continue;
        if (directive == "audio" && recipe.audio.empty() && (words >> recipe.audio) && !(words >> extra)) continue;
        if (directive == "expression" && recipe.expression.empty() && (words >> recipe.expression >> recipe.weight) &&
            !(words >> extra)) {
            if (tvk::FindTalkExpression(recipe.expression.c_str()) < 0) {
                error = where + "unknown expression \"" + recipe.expression + "\"";
                return false;
            }
            continue;
        }
        error = where + "a directive the recipe does not take, given twice or with wrong words: " + line;
        return false;
    }
    if (recipe.phonemes.empty()) error = "no phonemes";
    return error.empty();
}

std::string Base(const std::string& talk)
{
    const size_t dot = talk.find_last_of('.');
    const size_t separator = talk.find_last_of("\\/");
    return dot != std::string::npos && (separator == std::string::npos || dot > separator) ? talk.substr(0, dot) : talk;
}

int Keys(TalkSystem& talk) { return talk.GetPhonemeTrack(0).GetKeyPointCount() + talk.GetPhonemeTrack(1).GetKeyPointCount(); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return Fail("usage: tvk-talk RECIPE ROOT TALK");
    const fs::path recipePath = fs::absolute(argv[1]);
    const fs::path root = fs::absolute(argv[2]);
    const std::string talkPath = argv[3];
    std::ifstream in(recipePath);
    if (!in) return Fail("cannot read " + recipePath.string());
    Recipe recipe;
    std::string error;
    if (!ParseRecipe(in, recipe, error)) return Fail(recipePath.string() + ": " + error);
    const std::string trackPath = Base(talkPath) + "_phn.trk";
    for (const std::string* path : {&talkPath, &trackPath, static_cast<const std::string*>(&recipe.audio)})
        if (path->size() >= TalkSystem::PATH_SIZE) return Fail("a path longer than the engine reads: " + *path);

    std::error_code code;
    fs::create_directories(root, code);
    // The timings are read beside the recipe; everything is written into the root.
    tvk::platform::SetDataRoot(recipePath.parent_path().string());
    tvk::platform::SetUserRoot(root.string());
    tvk::platform::PathResolver::Invalidate();
    TalkSystem::SetLoadAudio(false);

    TalkSystem talk;
    if (!talk.ImportPhonemes(recipe.phonemes.c_str(), nullptr, nullptr))
        return Fail(recipe.phonemes + ": the timings cannot be read or end inside a record");
    const int keys = Keys(talk);
    if (keys == 0) return Fail(recipe.phonemes + ": no phoneme of the table");
    talk.SetPhonemeFile(trackPath.c_str());
    if (!recipe.expression.empty()) talk.SetExpression(tvk::FindTalkExpression(recipe.expression.c_str()), recipe.weight);
    if (!recipe.audio.empty()) talk.SetAudioFile(recipe.audio.c_str());
    if (!talk.Save(talkPath.c_str())) return Fail("cannot write " + talkPath + " in " + root.string());

    tvk::platform::SetDataRoot(root.string());
    tvk::platform::PathResolver::Invalidate();
    TalkSystem check;
    if (!check.Load(talkPath.c_str()) || Keys(check) != keys || check.GetExpressionIndex() != talk.GetExpressionIndex() ||
        check.GetExpressionWeight() != talk.GetExpressionWeight())
        return Fail("the engine does not read back " + talkPath);
    std::printf("%s: %d phonemes, %.3f s\n", talkPath.c_str(), keys, double(check.GetLength()));
    return 0;
}
