/*
 * Keeps the data root and the user root as absolute paths behind one mutex. Each is worked out
 * from the environment when first asked for, then kept until a setter replaces it or ResetRoots
 * clears it. An empty string marks a root not yet worked out.
 */
#include "platform/Roots.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace tvk::platform {
namespace {

std::mutex g_roots_mutex;
std::string g_data_root;
std::string g_user_root;

// Works on the text alone: links are not followed and the folder need not exist. Trailing slashes
// go, so callers can append "/" and a name, but "/" itself stays.
std::string Normalised(std::string path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) path = absolute.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string DefaultDataRoot()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("TVK_DATA_ROOT"); env && *env) return Normalised(env);
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return Normalised(ec ? std::string(".") : cwd.string());
}

std::string DefaultUserRoot()
{
    if (const char* env = std::getenv("TVK_USER_ROOT"); env && *env) return Normalised(env);
    // TVK_USER_ROOT is taken as it is, while this base gets a subfolder: "/x" gives "/x/talvek".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return Normalised(std::string(xdg) + "/talvek");
    const char* home = std::getenv("HOME");
    return Normalised(std::string(home && *home ? home : ".") + "/.local/share/talvek");
}

}  // namespace

const std::string& DataRoot()
{
    std::lock_guard<std::mutex> lock(g_roots_mutex);
    if (g_data_root.empty()) g_data_root = DefaultDataRoot();
    return g_data_root;
}

const std::string& UserRoot()
{
    std::lock_guard<std::mutex> lock(g_roots_mutex);
    if (g_user_root.empty()) g_user_root = DefaultUserRoot();
    return g_user_root;
}

void SetDataRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_roots_mutex);
    // An empty path restores the default at once, reading the environment again.
    g_data_root = path.empty() ? DefaultDataRoot() : Normalised(path);
}

void SetUserRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_roots_mutex);
    g_user_root = path.empty() ? DefaultUserRoot() : Normalised(path);
}

void ResetRoots()
{
    std::lock_guard<std::mutex> lock(g_roots_mutex);
    g_data_root.clear();
    g_user_root.clear();
}

}  // namespace tvk::platform
