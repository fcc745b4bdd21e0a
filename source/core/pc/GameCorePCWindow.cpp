// The PC game core's window: its rectangle, creation and window procedure, and the language lookup.
#include <algorithm>
#include <cstdint>

#include "core/Console.h"
#include "core/pc/GameCorePC.h"
#include "foundation/RegistryClass.h"
#include "platform/Window.h"

namespace {

// The window whose messages reach the game core (one game window per process).
GameCorePC* g_window_owner = nullptr;
// Set by a Shift key-down, cleared by a Shift key-up.
bool g_shift_held = false;

bool IsConsoleKey(uint32_t key)
{
    switch (key) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

}  // namespace

void GameCorePC::ComputeWindowRect(uint32_t width, uint32_t height, uint32_t style, RECT* rect) const
{
    if (!rect) return;
    const RECT area = tvk::platform::GetWorkArea();
    const int32_t work_width = area.right - area.left;
    const int32_t work_height = area.bottom - area.top;
    if (m_init_data.tile == 0) {
        // Sizes come from the command line as given (a number beyond 31 bits wraps negative): a
        // negative size counts as none, the sums are taken wide and the rectangle kept within what
        // its frame can still be added to.
        const auto centred = [](int64_t origin, int64_t work, int64_t size, bool low) {
            size = std::max<int64_t>(size, 0);
            const int64_t edge = origin + (low ? work - size : size + work) / 2;
            return int32_t(std::clamp<int64_t>(edge, INT32_MIN / 4, INT32_MAX / 4));
        };
        rect->left = centred(area.left, work_width, int32_t(width), true);
        rect->top = centred(area.top, work_height, int32_t(height), true);
        rect->right = centred(area.left, work_width, int32_t(width), false);
        rect->bottom = centred(area.top, work_height, int32_t(height), false);
        tvk::platform::AdjustWindowRect(rect, style);
        return;
    }
    // A quarter of the work area, whatever size was asked; numbers beyond 4 count as tile 1.
    const int32_t tile = m_init_data.tile >= 1 && m_init_data.tile <= 4 ? m_init_data.tile : 1;
    rect->left = area.left + (tile == 2 || tile == 4 ? work_width / 2 : 0);
    rect->top = area.top + (tile == 3 || tile == 4 ? work_height / 2 : 0);
    rect->right = rect->left + work_width / 2;
    rect->bottom = rect->top + work_height / 2;
}

bool GameCorePC::OpenWindow(const tvk::platform::WindowDesc& desc)
{
    g_window_owner = this;
    m_window = tvk::platform::CreateGameWindow(desc);
    if (!m_window) {
        g_window_owner = nullptr;
        return false;
    }
    m_render_window = m_window;
    return true;
}

bool GameCorePC::CreateGameWindow(int32_t width, int32_t height)
{
    tvk::platform::WindowDesc desc;
    desc.title = m_init_data.window_title;
    desc.proc = &GameCorePC::WindowProc;
    if (m_init_data.fullscreen) {
        desc.style = kFullscreenStyle;
        desc.x = desc.y = 0;
        desc.width = width;
        desc.height = height;
    } else {
        desc.style = kWindowedStyle;
        RECT rect{};
        ComputeWindowRect(uint32_t(width), uint32_t(height), desc.style, &rect);
        desc.x = rect.left;
        desc.y = rect.top;
        desc.width = rect.right - rect.left;
        desc.height = rect.bottom - rect.top;
    }
    return OpenWindow(desc);
}

bool GameCorePC::CreateEditorWindow(int32_t width, int32_t height)
{
    // Spanning desktops (wider than twice their height) centre it on the left display.
    const RECT area = tvk::platform::GetWorkArea();
    int32_t work_width = area.right - area.left;
    const int32_t work_height = area.bottom - area.top;
    if (work_width > 2 * work_height) work_width /= 2;
    tvk::platform::WindowDesc desc;
    desc.title = kEditorWindowTitle;
    desc.style = kEditorWindowStyle;
    desc.proc = &GameCorePC::WindowProc;
    desc.width = width;
    desc.height = height;
    desc.x = area.left + (work_width - width) / 2;
    desc.y = area.top + (work_height - height) / 2;
    if (!OpenWindow(desc)) return false;
    tvk::platform::ShowGameWindow(m_window, true);
    return true;
}

void GameCorePC::SetClientRect(int32_t x, int32_t y)
{
    RECT client{};
    tvk::platform::GetClientRect(m_window, &client);
    m_client_rect = {x, y, x + (client.right - client.left), y + (client.bottom - client.top)};
}

LRESULT GameCorePC::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    GameCorePC* core = g_window_owner;
    if (!core || core->m_window != window) return tvk::platform::DefWindowProc(window, message, wParam, lParam);
    Console* console = GetConsole();
    switch (message) {
    case WM_MOVE:
        core->SetClientRect(SignedLowWord(uintptr_t(lParam)), SignedHighWord(uintptr_t(lParam)));
        return 0;
    case WM_SIZE:
        core->m_client_rect.right = core->m_client_rect.left + int32_t(LowWord(uintptr_t(lParam)));
        core->m_client_rect.bottom = core->m_client_rect.top + int32_t(HighWord(uintptr_t(lParam)));
        return 0;
    case WM_SETFOCUS: {
        core->m_has_focus = true;
        const RECT& r = core->m_client_rect;
        tvk::platform::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if (console) console->SetWindow(window);
        return 0;
    }
    case WM_KILLFOCUS:
        core->m_has_focus = false;
        tvk::platform::ClipCursor(nullptr);
        if (console) console->SetWindow(nullptr);
        return 0;
    case WM_ACTIVATEAPP:
        if (wParam) tvk::platform::PostMessage(window, WM_SETFOCUS, 0, 0);
        return 0;
    case WM_SETCURSOR:
        if (console) {
            if (console->GetEnabled()) {
                tvk::platform::SetCursor(static_cast<tvk::platform::HCURSOR>(core->m_cursor));
                tvk::platform::ReleaseCapture();
            } else {
                tvk::platform::SetCursor(nullptr);
                tvk::platform::SetCapture(window);
            }
        }
        return 0;
    case WM_DESTROY:
    case WM_CLOSE:
        // The window goes only with the game core: closing it from outside has no effect.
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Console keys go to the console; every other key (the system keys too) is swallowed.
        if (wParam == VK_SHIFT) g_shift_held = true;
        else if (IsConsoleKey(uint32_t(wParam)) && console) Console::ControlInput(uint32_t(wParam), g_shift_held);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SHIFT) g_shift_held = false;
        return 0;
    case WM_CHAR:
        if (console) {
            const bool was_open = console->GetEnabled();
            console->CharInput(int(wParam));
            tvk::platform::SendMessage(window, WM_SETCURSOR, WPARAM(window), MakeLParam(HTCLIENT, int32_t(WM_CHAR)));
            if (was_open && !console->GetEnabled()) tvk::platform::SendMessage(window, WM_SETFOCUS, 0, 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (core->m_has_focus) {
            if (console && console->GetEnabled()) tvk::platform::ClipCursor(nullptr);
            else tvk::platform::ClipCursor(&core->m_client_rect);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // Towards the user (a delta of 0 or less) pages down.
        if (console)
            Console::ControlInput(WheelDelta(wParam) <= 0 ? VK_NEXT : VK_PRIOR, LowWord(wParam) == MK_SHIFT);
        return 0;
    default:
        return tvk::platform::DefWindowProc(window, message, wParam, lParam);
    }
}

bool GameCorePC::ReadRegistryLanguage(uint32_t& code)
{
    // Read-only: looking up the language never creates the key (nor the registry file).
    RegistryClass registry;
    if (!registry.OpenKey(HKEY_LOCAL_MACHINE, kRegistryKey, nullptr)) return false;
    uint32_t language = 0;
    if (registry.QueryValue(kLanguageValue, &language, sizeof language, nullptr) != sizeof language) return false;
    code = language;
    return true;
}

void GameCorePC::DetectCurrentLanguage()
{
    ReadRegistryLanguage(m_current_language);
    GameCore::DetectCurrentLanguage();
}
