// CoreSeams.h: what the game core and its game states need of the renderer, the sound
// controller and the world's destruction task, as small interfaces that each subsystem installs
// when it lands.
//
// With nothing installed a call does nothing and answers its neutral value (no frame can be
// drawn, no world is being destroyed), so the core runs its frame loop and game
// flow headless before those subsystems exist. `Install(nullptr)` resets a seam. Main thread,
// except where a method says otherwise.
#pragma once

#include <memory>
#include <utility>

#include "base/Types.h"
#include "foundation/math/Color.h"

class Task;
struct TEXTURE_STRUCT;
struct SDL_Window;

namespace tvk {

// The renderer's device set-up, frame and command queue.
class RenderSeam {
public:
    virtual ~RenderSeam() = default;

    // The calling thread becomes the render thread.
    virtual void SetRenderThread() = 0;
    // Creates the device for the window; false when it cannot.
    virtual bool Init(SDL_Window* window, bool windowed, int32_t width, int32_t height, int32_t refresh_rate) = 0;
    // True while the output is a window (also before the device exists), false for a full screen.
    virtual bool IsWindowed() = 0;
    // False when no frame can be drawn now (device lost or not ready).
    virtual bool BeginRendering(SDL_Window* window) = 0;
    // Presents the frame.
    virtual void EndRendering(SDL_Window* window) = 0;
    // Clears the colour target of the frame (ARGB).
    virtual void Clear(uint32_t argb) = 0;
    // A textured quad in screen pixels; corners clockwise from the top left, as x, y pairs.
    virtual void DrawQuad(const float corners[8], const COLOR& color, TEXTURE_STRUCT* texture) = 0;
    // Runs queued render commands until the queue is empty, or, unless `drain`, until 30 ms of the
    // system tick have passed (at least one command runs when any is queued).
    virtual void ProcessCommandsFromQueue(bool drain) = 0;

    static void Install(RenderSeam* seam) { s_installed = seam; }
    static RenderSeam* Installed() { return s_installed; }

private:
    inline static RenderSeam* s_installed = nullptr;
};

// The renderer's immediate 2-D drawing in screen pixels, with its fonts, as the console draws.
// Fonts are opaque handles owned by the renderer.
class ImmediateDrawSeam {
public:
    virtual ~ImmediateDrawSeam() = default;

    virtual void GetViewport(uint32_t& width, uint32_t& height) = 0;
    virtual void* DefaultFont() = 0;
    // Loads a font file (loose files only) at the size; null on failure, with `texture_failed`
    // set when only the font texture could not be created (worth trying again later).
    virtual void* LoadFont(const char* path, int32_t size, bool& texture_failed) = 0;
    // The glyph's size in pixels; false when the font has no such glyph.
    virtual bool GlyphSize(void* font, unsigned char character, float& width, float& height) = 0;
    // A filled quad; corners clockwise from the top left, as x, y pairs.
    virtual void DrawQuad(const float corners[8], const COLOR& color) = 0;
    virtual void DrawText(void* font, float x, float y, const char* text, const COLOR& color) = 0;

    static void Install(ImmediateDrawSeam* seam) { s_installed = seam; }
    static ImmediateDrawSeam* Installed() { return s_installed; }

private:
    inline static ImmediateDrawSeam* s_installed = nullptr;
};

// The sound controller, as the game states drive it.
class SoundControlSeam {
public:
    virtual ~SoundControlSeam() = default;

    virtual void AdvanceTime(float dt) = 0;
    // Category bit masks.
    virtual void EnableCategory(uint32_t mask) = 0;
    virtual void DisableCategory(uint32_t mask) = 0;
    virtual void MuteAllSounds(bool mute) = 0;
    virtual void SetGlobalMusicVolume(float volume) = 0;
    virtual void SetGlobalSoundVolume(float volume) = 0;

    static void Install(SoundControlSeam* seam) { s_installed = seam; }
    static SoundControlSeam* Installed() { return s_installed; }

private:
    inline static SoundControlSeam* s_installed = nullptr;
};

// The world's destruction task: the states that may leave a level behind start one and poll it.
class WorldDestructionSeam {
public:
    virtual ~WorldDestructionSeam() = default;

    using Callback = void (*)(void* context);

    // A new destruction task, already running with the given stack (the caller owns and deletes
    // it), or null when it cannot be started. `on_destroyed` (may be null) runs on the task's
    // thread once the world is gone.
    virtual Task* StartDestruction(int32_t stack_size, Callback on_destroyed, void* context) = 0;
    // True while a world is being destroyed (any thread may ask).
    virtual bool IsDestructing() = 0;

    static void Install(WorldDestructionSeam* seam) { s_installed = seam; }
    static WorldDestructionSeam* Installed() { return s_installed; }

private:
    inline static WorldDestructionSeam* s_installed = nullptr;
};

// The owner of the real implementation of a seam (the game core for its links to the renderer and
// the sound controller) installs it unless something is installed already (a test's stand-in),
// and removes it only while it is still the installed one.
template <class Seam, class Link, class... Args>
void InstallLink(std::unique_ptr<Link>& owner, Args&&... args)
{
    if (Seam::Installed()) return;
    owner = std::make_unique<Link>(std::forward<Args>(args)...);
    Seam::Install(owner.get());
}

template <class Seam, class Link>
void RemoveLink(std::unique_ptr<Link>& owner)
{
    if (owner && Seam::Installed() == owner.get()) Seam::Install(nullptr);
    owner.reset();
}

}  // namespace tvk
