/*
 * Puts its own mkostemp, pwrite, fdatasync and rename in front of the C library's. Each wrapper
 * asks ShouldFail whether its step is to fail now, and either sets errno and returns -1 or
 * forwards to the next definition. The state is global, so there is one fault and one stall at a
 * time: the fault lives in atomics, the stall under a mutex whose condition variable serves both
 * the held flush and the test waiting for it.
 */
#include "support/FileFaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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
    // fetch_sub returns the value from before the subtraction: with skip = 2 two calls see 2 and 1
    // and pass, and the third sees 0 and goes on to fail. Later calls see negative values and are
    // not skipped either.
    if (g_skip.fetch_sub(1) > 0) return false;
    const int times = g_times.load();
    if (times >= 0 && g_failures.load() >= times) return false;
    g_failures.fetch_add(1);
    return true;
}

// The flush stall: armed while a FileStall lives and has not let go.
std::mutex g_stall_mutex;
std::condition_variable g_stall_changed;
bool g_stall_armed = false;
int g_stall_held = 0;
std::string g_stall_name;

void HoldWhileStalled(int fd)
{
    std::unique_lock<std::mutex> lock(g_stall_mutex);
    if (!g_stall_armed) return;
    char link[64], target[4096] = {};
    // The wrapper has only a descriptor, so the path is read back from its link under /proc.
    // readlink writes no terminating zero, hence the explicit length below.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0 || std::string(target, size_t(length)).find(g_stall_name) == std::string::npos) return;
    // Not lowered on release, so WaitHolding still answers true for a flush that was held and has
    // since gone on.
    ++g_stall_held;
    g_stall_changed.notify_all();
    // Waiting gives up the mutex, without which neither Release nor another file's flush could get
    // past it.
    g_stall_changed.wait(lock, [] { return !g_stall_armed; });
}

template <class Fn>
Fn Next(const char* name)
{
    // RTLD_NEXT searches after this program's own definitions; a default lookup could find the
    // wrapper again and recurse.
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
    // The step is stored last, so a thread that sees the fault armed also sees its skip, times and
    // cleared count.
    g_step = int(step);
}

FileFaults::~FileFaults() { g_step = -1; }

int FileFaults::failures() const { return g_failures.load(); }

FileStall::FileStall(const char* name_part)
{
    std::lock_guard<std::mutex> lock(g_stall_mutex);
    g_stall_name = name_part;
    g_stall_armed = true;
    g_stall_held = 0;
}

FileStall::~FileStall() { Release(); }

bool FileStall::WaitHolding(double seconds) const
{
    std::unique_lock<std::mutex> lock(g_stall_mutex);
    return g_stall_changed.wait_for(lock, std::chrono::duration<double>(seconds), [] { return g_stall_held > 0; });
}

void FileStall::Release()
{
    std::lock_guard<std::mutex> lock(g_stall_mutex);
    g_stall_armed = false;
    g_stall_changed.notify_all();
}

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
        // SIGKILL cannot be caught, so no cleanup closes the handle. Reaching _exit means that the
        // open or the write failed; the parent then sees a normal exit and returns false.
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
using tvk::test::HoldWhileStalled;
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
    // Descriptors 0 to 2 are the standard streams; calls on them neither fail nor use up the skip
    // count.
    if (fd > 2 && ShouldFail(FileStep::Write)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, count, offset);
}

extern "C" int fdatasync(int fd)
{
    static auto next = tvk::test::Next<int (*)(int)>("fdatasync");
    // Stalls before the fault check, so a held flush meets whatever fault is armed once it is let
    // go.
    HoldWhileStalled(fd);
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
