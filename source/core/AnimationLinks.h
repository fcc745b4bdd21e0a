// AnimationLinks.h: the game core's links to the animation.
//
// - Objects bound to the nodes of another object's skeleton go through the animable objects
//   (objects/AnimableSeam.h), and the clips that prefab parameters name are prefetched through the
//   animation manager (objects/AnimationPrefetchSeam.h: queued in load group 0, at once in the
//   editor, level 1).
// - The "loader" global's `LoadAnimation` preloads a clip of the level the same way.
// - Clip events reach particles and effects (anim/AnimEventSeam.h, unless a seam is installed
//   already): "particle" starts a dynamic emitter owned by the clip's owner and bound to its pin,
//   "set_time_speed" and "motion_blur" go to the effect manager, a "bullet" event's file is loaded
//   as a bullet template.
// - A level's animation: when the world goes, the mixers' load group of temporary special
//   animations, every descriptor (`AnimDescManager::destroyAll`) and the level's clips
//   (`AnimationManager::destroyLevel (1)`); a reset empties the special-animation table
//   (`asAnimationMixer::ResetStaticVariables`); checkpoints carry the destroyed temporary special
//   animations in the chunk "TalkAnimDestroy".
//
// The game core installs the links when it is constructed, before the world's own links, so that
// descriptors and clips go before the level's sounds that their events and entries hold; it
// removes them when it goes.
#pragma once

namespace tvk {

// The level of the world's clips in the animation manager.
inline constexpr unsigned kLevelClipLevel = 1;

void InstallAnimationLinks();
void RemoveAnimationLinks();

// The "loader" global's preload: the clip stays in the manager's cache.
void LoadLevelAnimation(const char* name, bool sync);

}  // namespace tvk
