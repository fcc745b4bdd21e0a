/*
 * Runs the GUI without a renderer or a game behind it. The canvas recorder stores each draw call
 * and texture request, and the host recorder logs what the GUI sets and answers what it asks from
 * maps the test fills. GuiFixture ties a Gui to the canvas and publishes it as the global manager,
 * so only one fixture can be in use at a time. Tests add pages from XML, advance frames and then
 * inspect the recorded lists.
 */
#include "support/GuiFixture.h"

#include <cstring>

#include "files/XMLClass.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiPageFile.h"
#include "platform/gfx/DdsFile.h"
#include "render/CharManager.h"
#include "render/SystemFont.h"

namespace tvk::test {

// ---- CanvasRecorder ----------------------------------------------------------------------------

CanvasRecorder::CanvasRecorder()
{
    // The glyph manager gets one 512 x 512 texture, owned by the recorder, and the built-in system
    // font.
    TEXTURE_STRUCT* textures[] = {&m_glyph_texture};
    const std::vector<uint8_t>& font = SystemFontImage();
    m_glyphs = std::make_unique<CharManager>(1, 512, 512, textures, font.data(), uint32_t(font.size()));
}

CanvasRecorder::~CanvasRecorder() = default;

bool CanvasRecorder::GetScreenSize(uint32_t& w, uint32_t& h)
{
    w = width;
    h = height;
    return true;
}

void CanvasRecorder::RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture,
                                uint32_t blend)
{
    // Corners are copied because the array belongs to the caller. The canvas's current mode is
    // stored with the quad, so later mode changes do not alter the record.
    Quad quad{};
    std::memcpy(quad.corners, corners, sizeof quad.corners);
    quad.color = color;
    quad.texture = texture;
    quad.blend = blend;
    quad.mode = mode;
    quads.push_back(quad);
}

void CanvasRecorder::RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second,
                                TEXTURE_STRUCT* texture, uint32_t blend)
{
    Quad2 quad{};
    std::memcpy(quad.corners, corners, sizeof quad.corners);
    quad.color = color;
    quad.second = second;
    quad.texture = texture;
    quad.blend = blend;
    quads2.push_back(quad);
}

void CanvasRecorder::Render2DTriangles(const VECTOR2* points, uint32_t count, const COLOR& color)
{
    // count is in triangles, so 3 * count points are read.
    triangles.push_back({std::vector<VECTOR2>(points, points + 3 * count), color});
}

void CanvasRecorder::TextUNICODE(float x, float y, float sx, float sy, float extra, const wchar16* text,
                                 const COLOR& color, CharManager* glyphs)
{
    std::u16string copy;
    // Copies up to the terminator; null text is recorded as an empty string.
    for (const wchar16* c = text; c && *c; ++c) copy += char16_t(*c);
    texts.push_back({x, y, sx, sy, extra, copy, color, glyphs});
}

TEXTURE_STRUCT* CanvasRecorder::CreateGlyphTexture(uint32_t w, uint32_t h)
{
    // Clearing can_create_textures lets a test see how the GUI copes without a glyph texture;
    // LoadTexture ignores the flag.
    if (!can_create_textures) return nullptr;
    m_textures.push_back(std::make_unique<TEXTURE_STRUCT>());
    m_textures.back()->width = w;
    m_textures.back()->height = h;
    texture_calls.push_back("create");
    return m_textures.back().get();
}

// Reads no file: any path yields a new texture, with only the call logged.
TEXTURE_STRUCT* CanvasRecorder::LoadTexture(const char* path, bool async, uint32_t)
{
    texture_calls.push_back(std::string("load ") + path + (async ? " async" : " sync"));
    m_textures.push_back(std::make_unique<TEXTURE_STRUCT>());
    return m_textures.back().get();
}

// Only logs, and keeps the object alive, so indices stay fixed: the first texture made is "destroy
// 0" whenever it goes. Null and textures this canvas did not create leave no entry.
void CanvasRecorder::DestroyTexture(TEXTURE_STRUCT* texture)
{
    if (!texture) return;
    for (size_t i = 0; i < m_textures.size(); ++i)
        if (m_textures[i].get() == texture) texture_calls.push_back("destroy " + std::to_string(i));
}

// The texture log and the textures stay, so their numbering continues across clears.
void CanvasRecorder::ClearDraws()
{
    quads.clear();
    quads2.clear();
    triangles.clear();
    texts.clear();
    modes.clear();
    view_projections.clear();
    rotations.clear();
    depths.clear();
    blurs.clear();
}

// ---- HostRecorder ------------------------------------------------------------------------------

bool HostRecorder::Answer(const std::string& key, char* out, size_t size)
{
    auto it = values.find(key);
    if (it == values.end()) return false;
    // strncpy leaves no terminator when the value fills the buffer, so the last byte is set by
    // hand. With size 5, "abcdef" comes out as "abcd".
    std::strncpy(out, it->second.c_str(), size - 1);
    out[size - 1] = 0;
    return true;
}

// Goes to the trace only. GetCoreAttribute keeps answering from values, so a test that wants the
// new value read back must store it there itself. Game attributes and state parameters work the
// same way.
bool HostRecorder::SetCoreAttribute(const char* name, const char* value)
{
    trace.push_back(std::string("core ") + name + "=" + (value ? value : ""));
    return true;
}

bool HostRecorder::GetCoreAttribute(const char* name, char* out) { return Answer(std::string("core ") + name, out, 256); }

bool HostRecorder::SetGameAttribute(const char* name, const char* value)
{
    trace.push_back(std::string("game ") + name + "=" + (value ? value : ""));
    return true;
}

bool HostRecorder::GetGameAttribute(const char* name, char* out) { return Answer(std::string("game ") + name, out, 256); }

bool HostRecorder::SetStateParameter(const char* state, const char* name, const char* value)
{
    trace.push_back(std::string("state ") + (state ? state : "") + "." + name + "=" + (value ? value : ""));
    return true;
}

bool HostRecorder::GetStateParameter(const char* state, const char* name, char* out, int limit)
{
    // limit counts characters without the terminator, hence the extra one.
    return Answer(std::string("state ") + (state ? state : "") + "." + name, out, size_t(limit) + 1);
}

// Unlike the other setters, this also stores the value, so GetPlayerSetting returns it afterwards.
// Without player_data both calls fail and nothing is logged.
bool HostRecorder::SetPlayerSetting(int32_t player, const char* name, const char* value)
{
    if (!player_data) return false;
    trace.push_back("options " + std::to_string(player) + "." + name + "=" + (value ? value : ""));
    values["options " + std::to_string(player) + "." + name] = value ? value : "";
    return true;
}

bool HostRecorder::GetPlayerSetting(int32_t player, const char* name, char* out, int limit)
{
    return player_data && Answer("options " + std::to_string(player) + "." + name, out, size_t(limit) + 1);
}

bool HostRecorder::GetConditionState(const char* name, int32_t* text_id)
{
    auto it = conditions.find(name ? name : "");
    // An unknown condition reads as false and leaves text_id untouched.
    if (it == conditions.end()) return false;
    if (text_id) *text_id = it->second.second;
    return it->second.first;
}

std::vector<uint8_t> TinyDds(uint32_t width, uint32_t height)
{
    // Every byte is 0xFF, which makes each pixel opaque white.
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xFF);
    const uint8_t* levels[] = {pixels.data()};
    return gfx::WriteDds(gfx::Format::A8R8G8B8, width, height, 1, 1, levels);
}

// ---- GuiFixture --------------------------------------------------------------------------------

GuiFixture::GuiFixture(uint32_t width, uint32_t height)
{
    canvas.width = width;
    canvas.height = height;
    // Statics are reset before the manager is constructed, so nothing from an earlier Gui reaches
    // it.
    Gui::ResetStatics();
    gui = std::make_unique<Gui>();
    gui->SetCanvas(&canvas);
    gui->SetPhysicalViewport(width, height);
    g_gui = gui.get();
}

// When g_gui no longer points to the fixture's manager, the pointer is let go without a delete,
// which would otherwise free it a second time.
GuiFixture::~GuiFixture()
{
    // A game core under test may have released the manager already.
    if (g_gui == gui.get()) {
        // g_gui is cleared only afterwards, so code run by the manager's destructor can still
        // reach it.
        gui.reset();
        g_gui = nullptr;
    } else {
        (void)gui.release();
    }
    Gui::ResetStatics();
}

GuiPage* GuiFixture::AddPage(const std::string& xml)
{
    // rfind with position 0 tests only the start of the text, so an XML declaration is added just
    // when the page lacks one. Text that does not parse returns null.
    const std::string text = xml.rfind("<?xml", 0) == 0 ? xml : "<?xml version=\"1.0\"?>\n" + xml;
    XMLClass document;
    if (document.Read(std::string_view(text), 0) != 0) return nullptr;
    GuiPage* page = gui->InsertPage(&document);
    gui->SetCurrentQuad();
    return page;
}

// Time moves before each render, so Frames(2, 0.1f) draws at 0.1 and 0.2 seconds.
void GuiFixture::Frames(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) {
        gui->AdvanceTime(dt);
        gui->Render();
    }
}

// Drives pages through the paths a menu uses: running events, showing, hiding and going back. An
// empty list does nothing.
void GuiFixture::WalkPages(const std::vector<GuiPage*>& pages)
{
    if (pages.empty()) return;
    // A null or nameless page sends an empty value.
    const auto command = [this](const char* word, GuiPage* page) {
        gui->SetAttribute(word, page && page->GetName() ? page->GetName() : "");
    };
    // Stops before the last page, which is only shown below; with a single page no events run.
    for (size_t p = 0; p + 1 < pages.size(); ++p) {
        gui->SetCurrentPage(pages[p], true, true);
        // Events may switch pages themselves; each runs on its own page.
        for (size_t e = 0; e < pages[p]->GetEventArray().size(); ++e) pages[p]->GetEventArray()[e]->Run(pages[p]);
    }
    command("page", pages.front());
    command("show", pages.back());
    Frames(2, 0.1f);
    // The answers are discarded; the calls are made just to exercise the lookup.
    for (GuiPage* page : pages) (void)gui->IsHistoryPage(page);
    // Hides from last to first; testing before the decrement keeps the unsigned index from
    // wrapping at zero.
    for (size_t p = pages.size(); p-- > 0;) command("hide", pages[p]);
    // The page count bounds the loop, in case "back" never leaves the GUI without a current page.
    for (int i = 0; i <= gui->GetPageCount() && gui->GetCurrentPage(); ++i) command("back", nullptr);
    command("hide_history_pages", nullptr);
    Frames(1, 0.1f);
}

}  // namespace tvk::test
