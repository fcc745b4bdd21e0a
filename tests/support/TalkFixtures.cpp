/*
 * Builds a talk with known end times from morph key points, so that tests can check tracks, files
 * and expression against fixed numbers.
 */
#include "support/TalkFixtures.h"

#include "scene/TrackKeyPoints.h"
#include "dialogue/TalkSystem.h"

namespace tvk::test {

MorphKeyPoint* TalkKey(float start, const std::vector<TIME_POINT>& points, const char* target)
{
    // A plain new: the caller must hand the key on, as FillTalk does to a track.
    auto* key = new MorphKeyPoint;
    key->SetMorphTarget(target);
    key->SetReferenceMesh(tvk::kTalkHeadMesh);
    key->SetStartTime(start);
    for (const TIME_POINT& point : points) key->AddTimePoint(point);
    return key;
}

void FillTalk(TalkSystem& talk, const std::string& base)
{
    talk.GetPhonemeTrack(0).AddKeyPoint(TalkKey(0.0f, {{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 0.0f}}));
    talk.GetPhonemeTrack(1).AddKeyPoint(TalkKey(0.2f, {{0.0f, 0.0f}, {0.3f, 0.6f}, {0.6f, 0.0f}}, "head05p"));
    // Point times count from the key's start: this key ends at 1.4 + 1.0 = 2.4 s, and the one
    // before at 0.2 + 0.6 = 0.8 s, so they don't overlap.
    talk.GetPhonemeTrack(1).AddKeyPoint(TalkKey(1.4f, {{0.0f, 0.0f}, {1.0f, 0.0f}}, "head02p"));
    for (int i = 0; i < TalkSystem::EXPRESSION_TRACKS; ++i)
        talk.GetExpressionTrack(i).AddKeyPoint(TalkKey(0.0f, {{0.0f, 0.2f}, {0.5f, 0.0f}}, "head03e"));
    for (int i = 0; i < TalkSystem::GESTURE_TRACKS; ++i)
        talk.GetGestureTrack(i).AddKeyPoint(TalkKey(0.3f, {{0.0f, 1.0f}, {0.5f, 0.0f}}, "head08p"));
    talk.SetPhonemeFile((base + "_phn.trk").c_str());
    talk.SetExpressionFile((base + "_exp.trk").c_str());
    talk.SetGestureFile((base + "_ges.trk").c_str());
    talk.SetExpression(tvk::FindTalkExpression("Anger"), 0.5f);
}

}  // namespace tvk::test
