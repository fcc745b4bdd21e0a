// RawGl.h: the raw OpenGL side of the graphics benchmarks: a window with its own GL 3.3 core
// context drawing into an off-screen colour texture with source-alpha blending, and a program
// linked from two GLSL texts.
#pragma once

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>

#include "platform/gfx/GfxWindow.h"

namespace tvk::bench {

struct RawGlTarget {
    std::unique_ptr<gfx::GfxWindow> window;
    SDL_GLContext context = nullptr;
    GLuint fbo = 0, colorTexture = 0;

    bool Create(uint32_t width, uint32_t height)
    {
        window = gfx::GfxWindow::Create(width, height);
        if (!window) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        context = SDL_GL_CreateContext(window->get());
        if (!context) return false;
        SDL_GL_MakeCurrent(window->get(), context);
        glGenTextures(1, &colorTexture);
        glBindTexture(GL_TEXTURE_2D, colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    ~RawGlTarget()
    {
        if (!context) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &colorTexture);
        SDL_GL_MakeCurrent(window->get(), nullptr);
        SDL_GL_DeleteContext(context);
    }
};

// Compiles and links the two stages; the program is made current with sampler s0 on unit 0.
inline GLuint LinkProgram(const char* vsText, const char* psText)
{
    GLuint vs = glCreateShader(GL_VERTEX_SHADER), ps = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(vs, 1, &vsText, nullptr);
    glShaderSource(ps, 1, &psText, nullptr);
    glCompileShader(vs);
    glCompileShader(ps);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(ps);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "s0"), 0);
    return program;
}

}  // namespace tvk::bench
