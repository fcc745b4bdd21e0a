// BenchScope.h: a benchmark run's hold on the engine's global state.
//
// Benchmarks run in a random interleaving, each of them several times, so no run may rely on
// global state that another set up or leave its own behind: a run sets up what it uses when it
// starts and puts back what it found when it ends. Expensive fixtures (files on disk, images in
// memory) may be made once and shared; engine state (roots, mounted archives, player data,
// installed seams) is taken per run through scopes such as this one.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/PathResolver.h"
#include "platform/Roots.h"

namespace tvk::bench {

// Points the data root and the user root at the given folders (an empty name leaves that root
// as found) and restores the roots found when it goes.
class RootsScope {
public:
    RootsScope(const std::string& data, const std::string& user)
        : m_data(tvk::platform::DataRoot()), m_user(tvk::platform::UserRoot())
    {
        if (!data.empty()) tvk::platform::SetDataRoot(data);
        if (!user.empty()) tvk::platform::SetUserRoot(user);
        tvk::platform::PathResolver::Invalidate();
    }
    ~RootsScope()
    {
        tvk::platform::SetDataRoot(m_data);
        tvk::platform::SetUserRoot(m_user);
        tvk::platform::PathResolver::Invalidate();
    }
    RootsScope(const RootsScope&) = delete;
    RootsScope& operator=(const RootsScope&) = delete;

private:
    std::string m_data;
    std::string m_user;
};

// Dates a root's folders an hour back, as the folders of an installed game are. The listing cache
// cannot trust a folder changed moments ago (its time stamp cannot prove that nothing changed
// since), so files written just before a run would otherwise have every missed lookup of the run's
// first moments read their folder again.
inline void AgeFolders(const std::filesystem::path& root)
{
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec))
        if (entry.is_directory(ec)) std::filesystem::last_write_time(entry.path(), old, ec);
    std::filesystem::last_write_time(root, old, ec);
    tvk::platform::PathResolver::Invalidate();
}

}  // namespace tvk::bench
