/*
 * Lays a test's own files over the demo data by means of symbolic links. The root begins with one
 * link for each top-level entry, and both forms of write call Open first, so that the bytes land
 * in a real folder of the root and not through a link in the demo data.
 */
#include "support/DemoDataOverlay.h"

namespace tvk::test {

namespace fs = std::filesystem;

namespace {

fs::path DemoData() { return BinaryDir() / "demo_data"; }

void LinkEntries(const fs::path& from, const fs::path& to)
{
    // Links one level only: a subfolder becomes a single link.
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) fs::create_symlink(entry.path(), to / entry.path().filename());
}

}  // namespace

DemoDataOverlay::DemoDataOverlay() { LinkEntries(DemoData(), m_root.path()); }

void DemoDataOverlay::Open(const std::string& relative) const
{
    fs::path folder = m_root.path();
    fs::path demo = DemoData();
    for (const fs::path& name : fs::path(relative).parent_path()) {
        folder /= name;
        demo /= name;
        // Swaps the link for a real folder of links, so the neighbouring entries stay visible. For
        // "a/b/c.txt" this happens to a, then to a/b.
        if (fs::is_symlink(folder)) {
            fs::remove(folder);
            fs::create_directory(folder);
            LinkEntries(demo, folder);
        } else if (!fs::exists(folder)) {
            fs::create_directory(folder);
        }
    }
    // A file of the demo data of that name stays as it is: the link goes, not its target.
    fs::remove(m_root.path() / relative);
}

void DemoDataOverlay::write(const std::string& relative, const std::vector<uint8_t>& bytes) const
{
    Open(relative);
    m_root.write(relative, bytes);
}

void DemoDataOverlay::write(const std::string& relative, const std::string& text) const
{
    Open(relative);
    m_root.write(relative, text);
}

void DemoDataOverlay::copy(const std::string& relative, const fs::path& source) const { write(relative, ReadWholeFile(source)); }

}  // namespace tvk::test
