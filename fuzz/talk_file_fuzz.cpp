// Fuzz target: a talk file and one track file from one input: a 32-bit little-endian length, that
// many bytes of talk file text ("sounds\voices\fuzz\t.qts"), and the rest as the track file
// "sounds\voices\fuzz\t_phn.trk", which the talk file may name for any of its groups. Whatever the
// load answers, the talk is ready, a failed load leaves no key point, and the talk then plays,
// mutes, stops and clears without touching anything outside its tracks.
#include <cstring>

#include "dialogue/TalkSystem.h"
#include "support/TestSupport.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

int KeyPoints(TalkSystem& talk)
{
    int count = 0;
    for (int i = 0; i < TalkSystem::PHONEME_TRACKS; ++i) count += talk.GetPhonemeTrack(i).GetKeyPointCount();
    for (int i = 0; i < TalkSystem::EXPRESSION_TRACKS; ++i) count += talk.GetExpressionTrack(i).GetKeyPointCount();
    for (int i = 0; i < TalkSystem::GESTURE_TRACKS; ++i) count += talk.GetGestureTrack(i).GetKeyPointCount();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const uint32_t length = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if (length > size - 4) return 0;
    tvk::test::WriteFuzzInput("talk_file", "sounds/voices/fuzz/t.qts", data + 4, length);
    tvk::test::WriteFuzzInput("talk_file", "sounds/voices/fuzz/t_phn.trk", data + 4 + length, size - 4 - length);
    TalkSystem::SetLoadAudio(false);
    TalkSystem talk;
    const bool loaded = talk.Load("sounds\\voices\\fuzz\\t.qts");
    Require(talk.IsReady());
    Require(loaded || KeyPoints(talk) == 0);
    Require(!loaded || talk.FileExists());
    const float length_s = talk.GetLength();
    Require(length_s >= TalkSystem::LENGTH_MARGIN);
    talk.Start(true);
    for (int i = 0; i < 6; ++i) talk.AdvanceTime(0.1f);
    talk.SetMuteStatus(2);
    talk.SetTime(0.2f);
    talk.SetMuteStatus(0);
    talk.Stop(false);
    talk.New();
    Require(KeyPoints(talk) == 0);
    TalkSystem::SetLoadAudio(true);
    return 0;
}
