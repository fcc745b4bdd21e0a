// DebugDrawRecorder.h: a debug-draw seam (foundation/DebugDraw.h) that records what the debug
// modules draw instead of drawing it. It installs itself for its lifetime.
#pragma once

#include <string>
#include <vector>

#include "foundation/DebugDraw.h"

namespace tvk::test {

// Each kind of draw call goes to its own vector in call order, so the order between lines, quads
// and texts is not kept.
class DebugDrawRecorder final : public DebugDrawSeam {
public:
    // Holds the caller's vertex pointer, not a copy: read the vertices only while the caller keeps
    // them alive and unchanged. Quads and texts are stored by value.
    struct Lines {
        Renderer* renderer;
        const P3C_VERTEX* vertices;
        uint32_t count;
    };
    struct Quad {
        VECTOR2 corners[4];
        COLOR color;
    };
    struct Text {
        float x, y, scale;
        std::string text;
        COLOR color;
    };

    explicit DebugDrawRecorder(uint32_t viewportWidth = 640) : m_width(viewportWidth) { Install(this); }
    ~DebugDrawRecorder() override
    {
        // If another recorder was installed in the meantime, it stays in place when this one ends.
        if (Installed() == this) Install(nullptr);
    }
    // The constructor installs this object's own address, which a copy would not share.
    DebugDrawRecorder(const DebugDrawRecorder&) = delete;
    DebugDrawRecorder& operator=(const DebugDrawRecorder&) = delete;

    void DrawLines(Renderer* renderer, const P3C_VERTEX* vertices, uint32_t count) override
    {
        lines.push_back({renderer, vertices, count});
    }
    void DrawQuad(const VECTOR2 corners[4], const COLOR& color) override
    {
        quads.push_back({{corners[0], corners[1], corners[2], corners[3]}, color});
    }
    void DrawText(float x, float y, float scale, const char* text, const COLOR& color) override
    {
        // The characters are copied into a std::string, so text must not be null.
        texts.push_back({x, y, scale, text, color});
    }
    uint32_t GetViewportWidth() override { return m_width; }

    void SetViewportWidth(uint32_t width) { m_width = width; }
    // Forgets the recorded calls; the viewport width and the installation stay.
    void Clear()
    {
        lines.clear();
        quads.clear();
        texts.clear();
    }

    std::vector<Lines> lines;
    std::vector<Quad> quads;
    std::vector<Text> texts;

private:
    uint32_t m_width;
};

}  // namespace tvk::test
