// CEditorAnimation.h: the editor's handle on a clip (`CEditorAnimation`): it rescales the clip's
// positions and writes the clip file back.
//
// A reference to the clip (copies share it). `SetScale` multiplies every position key by the new
// scale over the current one. `ExportAnimation` copies the clip's own file chunk by chunk into the
// target (or, without a target, into the clip's own name), with each node's positions as they are
// in memory (a delta clip's relative ones) and the header's scale record set to the clip's scale;
// other chunks and arrays are copied as they are. The output is written beside its name and takes
// its place only when whole, so a failed export leaves the old file as it was.
//
// Main thread.
#pragma once

#include "anim/asAnimation.h"
#include "files/SPtrReference.h"

class CEditorAnimation {
public:
    explicit CEditorAnimation(const SPtrReference<asAnimation>& clip) : m_clip(clip) {}

    float GetScale() const { return m_clip.isNull() ? 1.0f : m_clip->GetScale(); }
    void SetScale(float scale);
    // False when there is no clip, the source cannot be read or the output cannot be written whole.
    bool ExportAnimation(const char* target);

private:
    SPtrReference<asAnimation> m_clip;
};
