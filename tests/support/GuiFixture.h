// GuiFixture: the setting of a GUI test: a manager (`g_gui`) whose pages come from XML texts, a
// canvas that records what the GUI draws and loads (with the renderer's built-in font as its
// default glyphs), and a host that records the commands the GUI sends to the game core and
// answers them from tables.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/TextureStruct.h"
#include "gui/Gui.h"
#include "gui/GuiCanvas.h"
#include "input/GuiHost.h"

class CharManager;
class GuiPage;

namespace tvk::test {

class CanvasRecorder : public GuiCanvas {
public:
    CanvasRecorder();
    ~CanvasRecorder() override;

    struct Quad {
        P2T_VERTEX corners[4];
        COLOR color;
        TEXTURE_STRUCT* texture;
        uint32_t blend;
        // The GUI mode it was drawn in.
        int32_t mode;
    };
    struct Quad2 {
        P2TT_VERTEX corners[4];
        COLOR color, second;
        TEXTURE_STRUCT* texture;
        uint32_t blend;
    };
    struct Triangles {
        std::vector<VECTOR2> points;
        COLOR color;
    };
    struct Text {
        float x, y, scale_x, scale_y, extra;
        std::u16string text;
        COLOR color;
        CharManager* glyphs;
    };

    bool GetScreenSize(uint32_t& w, uint32_t& h) override;
    void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blend) override;
    void RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second, TEXTURE_STRUCT* texture,
                    uint32_t blend) override;
    void Render2DTriangles(const VECTOR2* points, uint32_t count, const COLOR& color) override;
    void TextUNICODE(float x, float y, float sx, float sy, float extra, const wchar16* text, const COLOR& color,
                     CharManager* glyphs) override;
    CharManager* DefaultGlyphs() override { return m_glyphs.get(); }
    int32_t GetGuiMode() override { return mode; }
    void SetGuiMode(int32_t m) override
    {
        mode = m;
        modes.push_back(m);
    }
    void SetRotation(const VECTOR4& r) override { rotations.push_back(r); }
    void SetDepth(float d) override { depths.push_back(d); }
    void SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection) override
    {
        view_projections.push_back({view, projection});
    }
    void RenderFilterGUI(float intensity) override { blurs.push_back(intensity); }
    TEXTURE_STRUCT* CreateGlyphTexture(uint32_t width, uint32_t height) override;
    TEXTURE_STRUCT* LoadTexture(const char* path, bool async, uint32_t group) override;
    void DestroyTexture(TEXTURE_STRUCT* texture) override;

    // Forgets the recorded draws.
    void ClearDraws();

    uint32_t width = 1280, height = 720;
    bool can_create_textures = true;
    int32_t mode = 0;
    std::vector<Quad> quads;
    std::vector<Quad2> quads2;
    std::vector<Triangles> triangles;
    std::vector<Text> texts;
    std::vector<int32_t> modes;
    std::vector<VECTOR4> rotations;
    std::vector<float> depths;
    std::vector<float> blurs;
    struct ViewProjection {
        MATRIX4 view, projection;
    };
    std::vector<ViewProjection> view_projections;
    // "load <path> sync|async", "create", "destroy <index>" in call order.
    std::vector<std::string> texture_calls;

private:
    std::unique_ptr<CharManager> m_glyphs;
    TEXTURE_STRUCT m_glyph_texture;
    // Textures handed out, owned here.
    std::vector<std::unique_ptr<TEXTURE_STRUCT>> m_textures;
};

class HostRecorder : public GuiHost {
public:
    HostRecorder() { GuiHost::Install(this); }
    ~HostRecorder() override { GuiHost::Install(nullptr); }

    bool SetCoreAttribute(const char* name, const char* value) override;
    bool GetCoreAttribute(const char* name, char* out) override;
    bool SetGameAttribute(const char* name, const char* value) override;
    bool GetGameAttribute(const char* name, char* out) override;
    bool SetStateParameter(const char* state, const char* name, const char* value) override;
    bool GetStateParameter(const char* state, const char* name, char* out, int limit) override;
    bool SetPlayerSetting(int32_t player, const char* name, const char* value) override;
    bool GetPlayerSetting(int32_t player, const char* name, char* out, int limit) override;
    bool HasPlayerData() override { return player_data; }
    bool GetConditionState(const char* name, int32_t* text_id) override;
    void SendStateEvent(const char* name, void*) override { trace.push_back(std::string("event ") + name); }
    void SetGuiInitialized() override { ++gui_initialized; }
    InputInterface* GetInputInterface() override { return input; }
    bool IsStreamCapture() override { return stream_capture; }

    // One line per command: "core state=Startup", "state LoadMap.MAP_FILE=x", "options 0.x=y".
    std::vector<std::string> trace;
    // Values the get operations answer, by "core name", "game name", "state <state>.<name>" (the
    // top state: "state .<name>") and "options <player>.<name>".
    std::map<std::string, std::string> values;
    // Condition answers: name -> {holds, text id}.
    std::map<std::string, std::pair<bool, int32_t>> conditions;
    bool player_data = true;
    bool stream_capture = false;
    std::atomic<int> gui_initialized{0};
    InputInterface* input = nullptr;

private:
    bool Answer(const std::string& key, char* out, size_t size);
};

// A DDS file of an opaque white A8R8G8B8 texture.
std::vector<uint8_t> TinyDds(uint32_t width = 4, uint32_t height = 4);

// A manager on the recording canvas and host, published as `g_gui` while the fixture lives.
class GuiFixture {
public:
    GuiFixture(uint32_t width = 1280, uint32_t height = 720);
    ~GuiFixture();

    // Builds a page from XML text (the declaration is added when missing) through `InsertPage`,
    // then fits it to the screen.
    GuiPage* AddPage(const std::string& xml);
    // `AdvanceTime` then `Render`, `frames` times.
    void Frames(int frames, float dt = 1.0f / 30.0f);
    // Works the manager's page commands over the pages as menus do: every page but the last is
    // made current in order, each running its events while current, then the first again (a ring
    // the history must not loop through); the last, outside it, is shown by command and the pages
    // are drawn; then every page is hidden by command and "back" is given until no page is current.
    void WalkPages(const std::vector<GuiPage*>& pages);

    HostRecorder host;
    CanvasRecorder canvas;
    std::unique_ptr<Gui> gui;
};

}  // namespace tvk::test
