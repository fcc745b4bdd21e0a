// TalkSeam.h: what the talk system needs of the game around it (`tvk::TalkSeam`).
//
// A talk plays its voice in the folder of the current language and drives the face of its
// speaker. The language folder belongs to the game core and an actor's face to its animation
// mixer, both of which sit above the sound code; they reach it through the one implementation
// that the engine installs.
//
// With nothing installed the language folder is "\eng\" and no actor has an animable object (a
// talk then plays its voice only). `Install (nullptr)` resets the seam. Main thread, except
// `GetCurrentLanguageDir`, which a talk's loading task also reads.
#pragma once

class BaseObject;
class asAbstractAnimableObject;

namespace tvk {

class TalkSeam {
public:
    // The folder every voice path names, between backslashes.
    static constexpr const char* kDefaultLanguageDir = "\\eng\\";

    virtual ~TalkSeam() = default;

    // The current language folder between backslashes (five characters, such as "\ger\").
    virtual const char* GetCurrentLanguageDir() = 0;
    // The animable object of an actor's animation mixer; null while the actor is hidden, for a
    // local player, and for an object that is no actor.
    virtual asAbstractAnimableObject* GetActorAnimableObject(BaseObject& actor) = 0;

    static void Install(TalkSeam* seam) { s_installed = seam; }
    static TalkSeam* Installed() { return s_installed; }
    // The installed seam's language folder, else the default one.
    static const char* LanguageDir()
    {
        const char* dir = s_installed ? s_installed->GetCurrentLanguageDir() : nullptr;
        return dir ? dir : kDefaultLanguageDir;
    }

private:
    inline static TalkSeam* s_installed = nullptr;
};

}  // namespace tvk
