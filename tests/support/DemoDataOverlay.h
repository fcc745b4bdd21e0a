// DemoDataOverlay: a data root of a test's own that holds the build's demo data and the test's
// files beside them: a temporary folder of links to the demo data's files and folders, where the
// folders on the way to an added file are real folders of links (the demo data stays untouched).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

class DemoDataOverlay {
public:
    DemoDataOverlay();

    const std::filesystem::path& path() const { return m_root.path(); }
    // Adds (or replaces) a file; `relative` uses '/' and the folders' names as on disk.
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void write(const std::string& relative, const std::string& text) const;
    // Adds a copy of a file of this build's source tree.
    void copy(const std::string& relative, const std::filesystem::path& source) const;

private:
    // Makes the folders of `relative` real folders of the root.
    void Open(const std::string& relative) const;

    TempDir m_root;
};

}  // namespace tvk::test
