#include "support/FileFaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/pc/FileIO.h"

namespace tvk::test {

namespace {

// -1 while no fault is armed, else the FileStep.
std::atomic<int> g_step{-1};
std::atomic<int> g_skip{0};
std::atomic<int> g_times{-1};
std::atomic<int> g_failures{0};

bool ShouldFail(FileStep step)
{
    if (g_step.load() != int(step)) return false;
    if (g_skip.fetch_sub(1) > 0) return false;
    const int times = g_times.load();
    if (times >= 0 && g_failures.load() >= times) return false;
    g_failures.fetch_add(1);
    return true;
}

template <class Fn>
Fn Next(const char* name)
{
    void* symbol = ::dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "FileFaults: no next definition of %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

FileFaults::FileFaults(FileStep step, int skip, int times)
{
    g_failures = 0;
    g_skip = skip;
    g_times = times;
    g_step = int(step);
}

FileFaults::~FileFaults() { g_step = -1; }

int FileFaults::failures() const { return g_failures.load(); }

const char* FileStepName(FileStep step)
{
    switch (step) {
    case FileStep::Open: return "open";
    case FileStep::Write: return "write";
    case FileStep::Flush: return "flush";
    case FileStep::Rename: return "rename";
    }
    return "?";
}

bool KillMidWrite(const char* name, size_t size)
{
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        void* handle = FileIO::OpenFile(name, 1, 1);
        std::vector<uint8_t> bytes(size, 0x5A);
        uint32_t written = 0;
        bool wrote = handle != INVALID_FILE_HANDLE && FileIO::WriteFile(handle, bytes.data(), uint32_t(size), &written);
        if (wrote) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tvk::test

using tvk::test::FileStep;
using tvk::test::ShouldFail;

// The engine library's replacing writes: the temporary file is made with mkostemp, written with
// pwrite, flushed with fdatasync and renamed over the target with rename.
extern "C" int mkostemp(char* path, int flags)
{
    static auto next = tvk::test::Next<int (*)(char*, int)>("mkostemp");
    if (ShouldFail(FileStep::Open)) {
        errno = ENOSPC;
        return -1;
    }
    return next(path, flags);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    static auto next = tvk::test::Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fd > 2 && ShouldFail(FileStep::Write)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, count, offset);
}

extern "C" int fdatasync(int fd)
{
    static auto next = tvk::test::Next<int (*)(int)>("fdatasync");
    if (ShouldFail(FileStep::Flush)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static auto next = tvk::test::Next<int (*)(const char*, const char*)>("rename");
    if (ShouldFail(FileStep::Rename)) {
        errno = EIO;
        return -1;
    }
    return next(from, to);
}
