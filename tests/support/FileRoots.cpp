/*
 * Gives the file layer two temporary roots and clears its static state before they are set and
 * again before they go, so that nothing cached under one pair is used under another.
 */
#include "support/FileRoots.h"

#include "files/pc/FileIO.h"
#include "files/FileObject.h"
#include "platform/PathResolver.h"
#include "platform/Roots.h"

namespace tvk::test {
namespace {

void ResetFileLayer()
{
    FileObject::ResetStatics();
    FileIO::ResetStatics();
    platform::PathResolver::Invalidate();
}

}  // namespace

FileRoots::FileRoots()
{
    ResetFileLayer();
    platform::SetDataRoot(m_data.path().string());
    platform::SetUserRoot(m_user.path().string());
}

FileRoots::~FileRoots()
{
    // Runs before the two TempDir members are destroyed.
    ResetFileLayer();
    platform::ResetRoots();
}

FolderWatching::FolderWatching(bool watched) { platform::PathResolver::WatchFolders(watched); }

FolderWatching::~FolderWatching() { platform::PathResolver::WatchFolders(true); }

}  // namespace tvk::test
