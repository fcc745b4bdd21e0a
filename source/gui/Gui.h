// Gui.h: the GUI manager (`Gui`, the one object `g_gui`).
//
// The manager owns every page (read from the page files listed in "gui\gui.def" at `Init`), the
// GUI texture list ("gui\textures.xml") and the loaded fonts. It keeps the current page, which
// alone receives input, with its chain of history pages (each page at most once: a page made
// current again leaves its older place in the chain); a stack of up to three message pages
// (confirmation boxes); the edit field that typed keys go to (its key capture is in GuiInput.cpp);
// the frame's input messages, which its GUI controller (input/GuiController.h) queues from the
// bound GUI actions; and the tooltip. While it lives it is the script global "gui"
// (GuiScript.cpp). Game states and the game core call the page operations directly and address
// pages by name; page events reach the manager through the command words of `SetAttribute`
// ("show", "page", "back", "confirm", "edit" ...).
//
// Once per frame the game core calls `AdvanceTime` (after the input poll): the controller fills
// the queue, the messages go to the current page, every page advances, the tooltip follows the
// pointer and queued menu sounds play. The game-state manager's render pass ends with `Render`,
// which draws the pages of the three layers in list order, the tooltip and the cursor, on a
// virtual screen 720 units high (960 or 1280 wide) scaled to the renderer's back buffer.
//
// Threads: `Init` runs on the post-initialisation task while the main thread draws the loading
// page (`LoadingFrame`, once "legal_screen" exists). Pages are built whole before they are
// published; publishing, Init's later work on published pages and `LoadingFrame` take one lock,
// which is never held while waiting for the render thread. Memory events (`UpdateResources`) and
// the calls of `CallOnMainThread` (what a level's configuration script asks of the GUI on the
// map-loading task) from threads other than the main thread are queued and run, in order, by the
// next `AdvanceTime`, so no texture is released while it is drawn and no page changes while the
// loading page is drawn. Everything else runs on the main thread.
//
// While a camera animation plays (a skeletal clip with a camera, a page plane and its size), the
// standard pages and the tooltip are drawn on that plane as the camera sees it (the renderer's GUI
// mode 3), and the pointer reaches the current standard page where its ray meets the plane.
//
// The drawing primitives are in GuiDraw.cpp, the camera animation in GuiCameraAnimation.cpp, input,
// key names and tooltips in GuiInput.cpp, fonts in GuiFonts.cpp, textures and memory classes in
// GuiTextures.cpp, the list files in GuiLists.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiRecords.h"
#include "input/GuiMessage.h"
#include "script/ScriptHandle.h"

class Camera;
class csGuiController;
class csKeyBindings;
class GuiArea;
class GuiButton;
class GuiAnimationInstance;
class GuiEdit;
class GuiPage;
class GuiText;
class MediaPlayer;
class XMLElement;

class Gui : public tvk::GuiMessageQueue, public tvk::ScriptTracked {
public:
    using MessageCallback = void (*)(bool accepted);

    static constexpr int32_t kMessageLevels = 3;
    static constexpr int32_t kIconAreas = 24;
    static constexpr int32_t kKeyBindingSections = 15;
    // Flags of `ShowErrorMessage` beyond the button bits: the wide page; "yes" focused.
    static constexpr uint32_t kMessageWide = 0x10000;
    static constexpr uint32_t kMessageYesFirst = 0x20000;
    // Menu sound bits.
    static constexpr uint32_t kSoundPress = 1;
    static constexpr uint32_t kSoundSelection = 2;
    static constexpr uint32_t kSoundSuppress = 4;
    // Memory events; the first of them, and how long gameplay input stays locked after GUI input.
    static constexpr uint32_t kNoMemoryEvent = 0xFFFFFFFFu;
    static constexpr uint32_t kControlsLockMs = 200;
    static constexpr float kVirtualHeight = 720.0f;
    // Font and texture files.
    static constexpr uint32_t kFontCacheSize = 1024;
    static constexpr size_t kMaxFontName = 251;
    // Includes nest at most this deep (also the limit of nested events).
    static constexpr int32_t kMaxIncludeDepth = 16;
    // What one page may hold: areas and widgets, and included area files (of any nesting).
    static constexpr int32_t kMaxPageAreas = 16384;
    static constexpr int32_t kMaxPageIncludes = 256;

    // ---- Life cycle (static).
    // Creates `g_gui` once and loads everything; it draws through `canvas` when given (tests),
    // else through the renderer.
    static void Init(tvk::GuiCanvas* canvas = nullptr);
    // Hides every page and deletes the manager.
    static void Release();
    // "legal_screen" is not made current when it is read.
    static void SkipLegalScreen() { s_skip_legal_screen = true; }
    static void ResetStatics();
    // The script class "Gui" (gui/GuiScript.cpp); the manager is the global "gui" while it lives.
    static void DeclareScriptClass();

    Gui();
    ~Gui() override;
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // ---- Page registry.
    // A page built from a page file's root element; none when rejected.
    GuiPage* InsertPage(XMLElement* root);
    // Every path of the list text names a page file.
    void LoadXMLList(const char* text);
    // Every path of the list text names a list file of page files.
    void LoadINIList(const char* text);
    GuiPage* GetPage(const char* name) const;
    GuiPage* GetPage(int32_t index) const { return m_pages[size_t(index)]; }
    int32_t GetPageCount() const { return int32_t(m_pages.size()); }
    bool IsCurrentPage(const char* name) const;
    bool IsHistoryPage(const GuiPage* page) const;
    bool IsHistoryPage(const char* name) const { return IsHistoryPage(GetPage(name)); }
    bool IsVisiblePage(const GuiPage* page) const;
    bool IsVisiblePage(const char* name) const { return IsVisiblePage(GetPage(name)); }
    bool IsMessagePage(const GuiPage* page) const;

    // ---- Page switching.
    bool ShowPage(GuiPage* page);
    bool ShowPage(const char* name) { return ShowPage(GetPage(name)); }
    bool HidePage(GuiPage* page);
    bool HidePage(const char* name) { return HidePage(GetPage(name)); }
    bool SetCurrentPage(GuiPage* page, bool hide_old, bool show_new);
    bool SetCurrentPage(const char* name, bool hide_old, bool show_new);
    bool BackPage();
    void HideHistoryPages();
    void HideVisiblePages();
    void HideMessagePages();
    void PrioritizePage(GuiPage* page, int32_t priority);

    // ---- Message boxes (texts, event names and callbacks are borrowed while the box is open).
    bool ShowErrorMessage(const wchar16* text, uint32_t flags, GuiButton* button, bool safe, int32_t priority);
    bool ShowErrorMessage(const wchar16* text, uint32_t flags, const char* accept_event, const char* back_event,
                          bool safe, int32_t priority);
    bool ShowErrorMessage(const wchar16* text, uint32_t flags, MessageCallback callback, bool safe, int32_t priority);
    bool ShowErrorMessage(uint32_t text_id, uint32_t flags, GuiButton* button, int32_t priority);
    bool ShowErrorMessage(uint32_t text_id, uint32_t flags, const char* accept_event, const char* back_event,
                          int32_t priority);
    bool ShowErrorMessage(uint32_t text_id, uint32_t flags, MessageCallback callback, int32_t priority);
    int32_t GetMessageLevel() const { return m_message_level; }

    // ---- Input messages (tvk::GuiMessageQueue).
    void PushMessageArray(uint32_t type, int32_t a, int32_t b) override;
    void ClearMessageArray() override { m_messages.clear(); }
    bool IsMenuStickEnabled() const override { return m_menu_stick; }
    const std::vector<GUI_MESSAGE>& GetMessages() const { return m_messages; }

    // ---- Commands of page events.
    bool SetAttribute(const char* word, const char* value);

    // ---- Flags.
    void SetTimeEnabled(bool on);
    bool IsTimeEnabled() const { return m_time_enabled; }
    void ForceEnableFor15Frames();
    void SetAnimPauseEnabled(bool on) { m_anim_pause = on; }
    bool IsAnimPauseEnabled() const { return m_anim_pause; }
    void SetEditShiftEnabled(bool on) { m_edit_shift = on; }
    bool IsEditShiftEnabled() const { return m_edit_shift; }
    void SetMenuMouseEnabled(bool on) { m_menu_mouse = on; }
    bool IsMenuMouseEnabled() const { return m_menu_mouse; }
    void SetMenuStickEnabled(bool on) { m_menu_stick = on; }
    void SetMenuInputEnabled(bool on) { m_menu_input = on; }
    bool IsMenuInputEnabled() const { return m_menu_input; }
    void SetMenuSoundEnabled(bool on) { m_menu_sound = on; }
    bool IsMenuSoundEnabled() const { return m_menu_sound; }
    void SetMessageArrayEnabled(bool on) { m_message_processing = on; }
    bool IsMessageArrayEnabled() const { return m_message_processing; }
    // With menu sound on, adds the bits to the pending sounds.
    void PlayMenuSound(uint32_t bits);
    uint32_t GetPendingMenuSounds() const { return m_pending_sounds; }
    // The menu sound the last `AdvanceTime` chose to play (null: none).
    const char* GetLastMenuSound() const { return m_last_menu_sound; }

    // ---- Per frame.
    void AdvanceTime(float dt);
    void Render();
    // One frame of the loading page while post-initialisation runs (under the page lock).
    void LoadingFrame(float dt);

    // ---- Drawing (GuiDraw.cpp).
    void SetPhysicalViewport(uint32_t width, uint32_t height, float unused = 0.0f);
    float GetVirtualViewporWidth() const { return m_virtual_width; }
    float GetVirtualViewporHeight() const { return kVirtualHeight; }
    float GetScaleX() const { return m_scale_x; }
    float GetScaleY() const { return m_scale_y; }
    float GetAspect() const { return m_aspect; }
    // Takes the canvas's screen size (main thread: the renderer's viewport), then fits every page
    // to the screen.
    void SetCurrentQuad();
    // Fits every page to the virtual screen as it is (any thread, under the page lock).
    void FitPages();
    // A textured quad (none or an unloaded texture: untextured), optionally rotated; a second
    // layer of texture coordinates and colour with `uv2` / `color2`.
    void RenderQuad(const GUI_TEXTURE* texture, const VECTOR4& rect, const VECTOR4& uv, const COLOR& color,
                    bool vertical, const VECTOR4* rotation, int32_t blend);
    void RenderQuad(const GUI_TEXTURE* texture, const VECTOR4& rect, const VECTOR4& uv, const COLOR& color,
                    const VECTOR4& uv2, const COLOR& color2, bool vertical, const VECTOR4* rotation, int32_t blend);
    // A video's current frame in the quad's four scaled corners; nothing without a player.
    void RenderQuad(MediaPlayer* player, const VECTOR4& rect, const COLOR& color, int32_t blend);
    void RenderRect(const VECTOR4& rect, const COLOR& color);
    void RenderText(const VECTOR4& rect, const GUI_TEXT& line, const COLOR& color, const COLOR& outline,
                    GUI_FONT* font);
    void RenderIcon(const VECTOR4& rect, const GUI_ICON& icon, const COLOR& color);
    void RenderCursor();
    void RenderTooltip();
    void RenderBlurScreenshot();
    void RenderRotation3DBegin(const VECTOR4& rotation);
    void RenderRotation3DEnd(const VECTOR4& rotation);
    void RenderDepth3DBegin(float depth);
    void RenderDepth3DEnd(float depth);
    void GetUnsafeTextColor(const COLOR& in, COLOR& out) const;
    // The last background blur asked for (negative: none), for tests.
    float GetLastBlurIntensity() const { return m_last_blur; }

    // ---- The camera animation of 3-D menus (GuiCameraAnimation.cpp).
    // Plays the current page's (or the globals') animation of that name, whose skeletal clip
    // places a camera and the plane the standard pages are drawn on; with a page name that page's
    // "video" drives the clip. False, nothing changed, without the animation or its clip; true
    // and nothing changed when that animation already plays.
    bool PlayCameraAnimation(const char* name, const char* page_name);
    void StopCameraAnimation();
    // Advances a playing camera animation; once it ends its end event runs.
    void UpdateCameraAnimation(float dt);
    // The four matrices from the clip's nodes at the instance's time.
    void ComputeAnimatedCameraViewProjMatrix();
    bool IsCameraAnimationPlaying() const { return m_camera_playing; }
    const GuiAnimationInstance* GetCameraAnimation() const { return m_camera_animation.get(); }
    // Physical screen pixels to the world; the camera node; the plane matrix times the camera's
    // view; the camera's projection.
    const MATRIX4& GetPlaneMatrix() const { return m_plane_matrix; }
    const MATRIX4& GetCameraMatrix() const { return m_camera_matrix; }
    const MATRIX4& GetPageViewMatrix() const { return m_page_view_matrix; }
    const MATRIX4& GetProjectionMatrix() const { return m_projection_matrix; }
    tvk::GuiCanvas& Canvas() { return *m_canvas; }
    // Null restores the renderer's canvas.
    void SetCanvas(tvk::GuiCanvas* canvas) { m_canvas = canvas ? canvas : &m_renderer_canvas; }

    // ---- Input, key names, tooltips (GuiInput.cpp).
    void SetPhysicalMousePosition(int32_t dx, int32_t dy);
    void GetVirtualMousePosition(float& x, float& y) const;
    void GetPhysicalMousePosition(float& x, float& y) const
    {
        x = m_mouse_x;
        y = m_mouse_y;
    }
    // The pointer on the plane of a playing camera animation, in the plane's virtual pixels (the
    // virtual position without one); recomputed when the pointer moves.
    void ComputeTransformedMousePosition();
    void GetTransformedMousePosition(float& x, float& y) const
    {
        x = m_transformed_mouse_x;
        y = m_transformed_mouse_y;
    }
    // The edit field that receives typed characters: the old one loses its caret and its key
    // capture, the new one gets both. False when `edit` is already current.
    bool SetCurrentEdit(GuiEdit* edit);
    // The current page's edit area of that name; false without one.
    bool SetCurrentEdit(const char* name);
    GuiEdit* GetCurrentEdit() const { return m_current_edit; }
    void EditKeyEventCallbackBegin(GuiEdit* edit);
    void EditKeyEventCallbackEnd(GuiEdit* edit);
    static void EditKeyEventCallback(int32_t key, bool pressed);
    // The character a key of the key-name table types (0: none).
    static char TypedCharacter(int32_t key, bool shift);
    void ControlsKeyEventCallbackBegin(GuiPage* page, GuiButton* button);
    void ControlsKeyEventCallbackEnd(GuiPage* page, GuiButton* button);
    static void ControlsKeyEventCallback(int32_t key, bool pressed);
    int32_t GetKeyIndexActor(int32_t schema, const char* action) const;
    int32_t GetKeyIndexWeapon(int32_t schema, const char* action) const;
    int32_t GetKeyIndexGui(int32_t schema, const char* action) const;
    // True while gameplay input stays locked: a page or edit has input, or had it 200 ms ago.
    bool IsLockedControlsTime();
    GuiArea* GetTooltipTarget(GuiPage* page, float x, float y) const;
    GuiArea* GetTooltipTarget(GuiArea* area, float x, float y) const;
    GuiArea* GetTooltipArea() const { return m_tooltip_area; }

    // ---- Fonts (GuiFonts.cpp).
    GUI_FONT* LoadFont(const char* name);
    GUI_FONT* GetFont(const char* name) const;
    GUI_FONT* GetFont(int32_t index) const { return m_fonts[size_t(index)].get(); }
    int32_t GetFontCount() const { return int32_t(m_fonts.size()); }
    bool ForgetFont(const char* name);
    bool ReloadFont(const char* name);
    // Fills the glyph cache of every font (after post-initialisation).
    void PreallocFonts();

    // ---- Textures and memory classes (GuiTextures.cpp).
    void LoadTexturesXml();
    GUI_TEXTURE* GetTexture(const char* name) const;
    GUI_TEXTURE* GetTexture(int32_t index) const { return m_textures[size_t(index)].get(); }
    int32_t GetTextureCount() const { return int32_t(m_textures.size()); }
    bool ForgetTexture(const char* name);
    bool ReloadTexture(const char* name, bool async, uint32_t load_group);
    void UpdateResources(uint32_t event);
    static int32_t DecideResourceForgetReload(uint32_t event, uint32_t classes);
    uint32_t GetLastMemoryEvent() const { return m_last_memory_event; }
    // Runs the call at once on the main thread; another thread's call waits, in order with the
    // memory events, for the next `AdvanceTime` (so it must own what it refers to).
    void CallOnMainThread(std::function<void()> call);

    // ---- Accessors.
    csGuiController* GetController() const { return m_controller.get(); }
    GuiPage* GetCurrentPage() const { return m_current; }
    GuiPage* GetPageSystem() const { return m_system_page; }
    GuiPage* GetPageStyles() const { return m_system_page; }
    GuiPage* GetPageHUD() const { return m_hud_page; }
    GuiPage* GetPageKeyboard() const { return m_keyboard_page; }
    GuiPage* GetPageBackground() const { return m_background_page; }
    GuiPage* GetPageBackgroundIngame() const { return m_background_ingame_page; }
    GuiArea* GetCursorArea() const { return m_cursor_area; }
    GuiArea* GetAreaPrev() const { return m_area_prev; }
    GuiArea* GetAreaNext() const { return m_area_next; }
    GuiArea* GetAreaBack() const { return m_area_back; }
    GuiArea* GetAreaFore() const { return m_area_fore; }
    bool GetHighlightUnsafeText() const { return m_highlight_unsafe; }

private:
    struct MessageLevel {
        const wchar16* text = nullptr;
        GuiButton* button = nullptr;
        const char* accept_event = nullptr;
        const char* back_event = nullptr;
        MessageCallback callback = nullptr;
    };

    void ReadConfig();
    // Sets (or clears) the global "gui" of the script manager's state.
    void PublishScriptGlobal(bool publish);
    // The viewport fields for a screen and a virtual aspect; the pointer goes to the centre.
    void SetViewport(uint32_t width, uint32_t height, float aspect);
    // The page's roles by its name, and the system areas of "$globals".
    void TakeRoles(GuiPage* page);
    GuiPage* MessagePage(int32_t level, bool wide) const;
    bool OpenMessage(const wchar16* text, uint32_t flags, const MessageLevel& answer, bool safe, int32_t priority);
    bool AnswerMessage(bool accepted);
    void DeliverMessages();
    void PlayPendingSounds();
    void HidePages(const std::vector<GuiPage*>& pages);
    // Takes the page out of the current page's history chain, joining its neighbours.
    void UnlinkFromHistory(const GuiPage* page);
    // Runs the memory events and calls other threads queued.
    void RunQueuedCalls();
    void ApplyMemoryEvent(uint32_t event);
    void UpdateTooltip(float dt);
    // The camera of the camera animation at its node, with its near and far planes and its
    // one-frame field of view asked for.
    Camera& PlaceCamera();
    std::unique_ptr<CharManager> MakeGlyphCache(const char* name, TEXTURE_STRUCT*& texture);

    static bool s_skip_legal_screen;
    static bool s_pending_boot_video;

    std::vector<GuiPage*> m_pages;
    std::vector<std::unique_ptr<GUI_TEXTURE>> m_textures;
    std::vector<std::unique_ptr<GUI_FONT>> m_fonts;
    std::vector<GUI_MESSAGE> m_messages;
    GuiPage* m_system_page = nullptr;
    GuiPage* m_hud_page = nullptr;
    GuiPage* m_keyboard_page = nullptr;
    GuiPage* m_background_page = nullptr;
    GuiPage* m_background_ingame_page = nullptr;
    GuiPage* m_message_pages[kMessageLevels][2] = {};
    GuiArea* m_cursor_area = nullptr;
    GuiArea* m_icon_areas[kIconAreas] = {};
    GuiArea* m_area_prev = nullptr;
    GuiArea* m_area_next = nullptr;
    GuiArea* m_area_back = nullptr;
    GuiArea* m_area_fore = nullptr;
    GuiPage* m_current = nullptr;
    GuiEdit* m_current_edit = nullptr;
    MessageLevel m_levels[kMessageLevels];
    int32_t m_message_level = -1;

    // Viewport and mouse.
    uint32_t m_physical_width = 0, m_physical_height = 0;
    float m_aspect = 0.75f;
    float m_virtual_width = 960.0f;
    float m_scale_x = 1.0f, m_scale_y = 1.0f;
    float m_mouse_x = 0.0f, m_mouse_y = 0.0f;
    float m_virtual_mouse_x = 0.0f, m_virtual_mouse_y = 360.0f;
    float m_transformed_mouse_x = 0.0f, m_transformed_mouse_y = 360.0f;

    // The camera animation and the camera its node places (made when first needed).
    bool m_camera_playing = false;
    std::unique_ptr<GuiAnimationInstance> m_camera_animation;
    std::unique_ptr<Camera> m_camera;
    MATRIX4 m_plane_matrix = MATRIX4::IdentityMatrix;
    MATRIX4 m_camera_matrix = MATRIX4::IdentityMatrix;
    MATRIX4 m_page_view_matrix = MATRIX4::IdentityMatrix;
    MATRIX4 m_projection_matrix = MATRIX4::IdentityMatrix;

    int32_t m_forced_time_frames = 0;
    bool m_time_requested = false;
    bool m_time_enabled = true;
    bool m_anim_pause = false;
    bool m_edit_shift = false;
    bool m_menu_mouse = true;
    bool m_menu_stick = true;
    bool m_menu_input = true;
    bool m_menu_sound = false;
    bool m_message_processing = true;
    std::unique_ptr<csGuiController> m_controller;
    csKeyBindings* m_key_bindings[kKeyBindingSections] = {};
    uint32_t m_controls_locked_until = 0;
    uint32_t m_pending_sounds = 0;
    uint32_t m_last_memory_event = kNoMemoryEvent;
    GuiArea* m_tooltip_area = nullptr;
    GuiText* m_tooltip_text = nullptr;
    float m_tooltip_wrap = 0.0f;
    GuiArea* m_tooltip_target = nullptr;
    bool m_highlight_unsafe = false;
    int32_t m_saved_gui_mode = 0;
    float m_last_blur = -1.0f;
    const char* m_last_menu_sound = nullptr;

    tvk::RendererCanvas m_renderer_canvas;
    tvk::GuiCanvas* m_canvas = &m_renderer_canvas;

    // Guards the page list's publication against the loading-page frames of the main thread.
    std::mutex m_page_lock;
    // Memory events and calls from other threads, run by AdvanceTime.
    std::mutex m_event_lock;
    std::vector<std::function<void()>> m_queued_calls;

    friend class GuiTestAccess;
};

extern Gui* g_gui;
