// A module with a small block of dynamic thread-local storage, loaded by dtls_probe.cpp. The
// dynamic linker allocates the block with malloc on the first access from each thread.
extern "C" __attribute__((visibility("default"))) void** ProbeThreadLocalBlock()
{
    static thread_local void* block[2];
    return block;
}
