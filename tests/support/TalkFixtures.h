// TalkFixtures: talks for tests, fuzz seeds and the talk tool's checks.
//
// Key points are the engine's own (`MorphKeyPoint`); files are written by the talk system's own
// writers. `TalkLanguage` installs a talk seam with a chosen language folder while it lives.
#pragma once

#include <string>
#include <vector>

#include "scene/Track.h"
#include "dialogue/TalkSeam.h"

class MorphKeyPoint;
class TalkSystem;

namespace tvk::test {

// A morph key point of the "head" mesh starting at `start` with these time points.
MorphKeyPoint* TalkKey(float start, const std::vector<TIME_POINT>& points, const char* target = "head01p");

// Fills every track group: phoneme tracks end at 1.0 and 2.4 s, expression tracks at 0.5 s,
// gesture tracks at 0.8 s; expression "Anger" 0.5; track files beside `base` (base + "_phn.trk",
// "_exp.trk", "_ges.trk").
void FillTalk(TalkSystem& talk, const std::string& base);

class TalkLanguage : public TalkSeam {
public:
    explicit TalkLanguage(const char* folder) : m_folder(folder) { TalkSeam::Install(this); }
    ~TalkLanguage() override { TalkSeam::Install(nullptr); }
    TalkLanguage(const TalkLanguage&) = delete;
    TalkLanguage& operator=(const TalkLanguage&) = delete;

    const char* GetCurrentLanguageDir() override { return m_folder.c_str(); }
    asAbstractAnimableObject* GetActorAnimableObject(BaseObject&) override { return nullptr; }

private:
    std::string m_folder;
};

}  // namespace tvk::test
