// FileRoots.h: a fresh data root and user root for one test of the file layer.
//
// While it lives, tvk::platform::DataRoot() and UserRoot() point at two new temporary folders;
// when it goes, every static of the file layer (mounted archives, loose-file table, game mode,
// FileIO handles and streamer, cached listings) is reset and the roots return to their defaults.
#pragma once

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace tvk::test {

class FileRoots {
public:
    FileRoots();
    ~FileRoots();
    FileRoots(const FileRoots&) = delete;
    FileRoots& operator=(const FileRoots&) = delete;

    const TempDir& data() const { return m_data; }
    const TempDir& user() const { return m_user; }

private:
    TempDir m_data;
    TempDir m_user;
};

// While it lives, the path resolver watches folders for changes or, given false, checks them by
// their time stamps as it does a folder it cannot watch; afterwards it watches them again.
class FolderWatching {
public:
    explicit FolderWatching(bool watched);
    ~FolderWatching();
    FolderWatching(const FolderWatching&) = delete;
    FolderWatching& operator=(const FolderWatching&) = delete;
};

}  // namespace tvk::test
