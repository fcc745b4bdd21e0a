// DialogueLinks.h: the game core's dialogue system in the world's life.
//
// The world advances the dialogue once a frame (before the talk trash is emptied), resets it
// with the level (and so before a world goes), pauses its talk with the level, and keeps it in the
// checkpoint chunk "DialogSystem". The destroyed talk keys travel in "TalkAnimDestroy", ahead of
// the animation's part (core/AnimationLinks.h).
//
// The game core installs the links when it makes the dialogue system, before the animation's and
// the world's own links: the world calls its seams in installation order, so the dialogue advances
// before the talk trash is emptied and the talk keys lead their chunk. It removes them before it
// deletes the dialogue system.
#pragma once

class DialogSystem;

namespace tvk {

void InstallDialogueLinks(DialogSystem* dialog);
void RemoveDialogueLinks();

}  // namespace tvk
