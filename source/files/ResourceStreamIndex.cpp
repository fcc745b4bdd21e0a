/*
 * Keeps one process-wide borrowed index pointer; replacing it deletes nothing, and null means
 * none.
 */
#include "files/ResourceStreamIndex.h"

namespace tvk {

namespace {
ResourceStreamIndex* g_stream_index = nullptr;
}

void SetResourceStreamIndex(ResourceStreamIndex* index) { g_stream_index = index; }

ResourceStreamIndex* GetResourceStreamIndex() { return g_stream_index; }

}  // namespace tvk
