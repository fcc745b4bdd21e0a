// Checks that the leak check at exit survives a dynamic TLS block that begins 16 bytes into a page.
//
// The address sanitizer's `__tls_get_addr` hook, unless `intercept_tls_get_addr=0`, takes such a
// block for one of an old C library's and reads a "header" from the 16 bytes before it: here that
// is the allocator's own chunk header, so the leak check later scans a range at a small bogus
// address and its tracer dies ("Tracer caught signal 11"), failing a program that passed. The GL
// drivers' modules keep small dynamic TLS blocks; one of them lands on such an address now and
// then. This program puts one there on purpose, under the options `make test` exports, and keeps
// the only pointer to an allocation in it: the leak check must still find that allocation reachable.
//
//   sanitizer_dtls_probe <module>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module with thread-local storage>\n", argv[0]);
        return 2;
    }
    const char* options = std::getenv("ASAN_OPTIONS");
    if (!options || !std::strstr(options, "intercept_tls_get_addr=0"))
        std::fprintf(stderr, "ASAN_OPTIONS lacks intercept_tls_get_addr=0 (`make test-asan` sets it): "
                             "the leak check at exit is expected to die\n");

    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto block_of = reinterpret_cast<void** (*)()>(dlsym(module, "ProbeThreadLocalBlock"));
    if (!block_of) {
        std::fprintf(stderr, "%s has no ProbeThreadLocalBlock\n", argv[1]);
        return 2;
    }

    // Chunks of this size class tile pages; once one ends a page, the next one (the TLS block)
    // usually begins 16 bytes into the next page, past its chunk header.
    constexpr std::uintptr_t kPage = 4096, kHeader = 16;
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    for (int i = 0; i < (1 << 16); ++i) {
        void* chunk = std::malloc(16);
        taken.push_back(chunk);
        if ((reinterpret_cast<std::uintptr_t>(chunk) & (kPage - 1)) == kPage - kHeader) break;
    }
    void** const tls = block_of();
    tls[0] = std::malloc(64);  // reachable from the TLS block alone
    const std::uintptr_t block = reinterpret_cast<std::uintptr_t>(tls);
    for (void* chunk : taken) std::free(chunk);

    if ((block & (kPage - 1)) != kHeader) {
        std::fprintf(stderr, "the TLS block landed at page offset %zu, not %zu: the probe proves nothing\n",
                     static_cast<size_t>(block & (kPage - 1)), static_cast<size_t>(kHeader));
        return 1;
    }
    std::printf("dynamic TLS block at page offset %zu; the leak check at exit follows\n",
                static_cast<size_t>(kHeader));
    return 0;
}
